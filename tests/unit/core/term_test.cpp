// Terms, the constant and integer tables, and the predicate table.
#include <gtest/gtest.h>

#include <climits>
#include <sstream>

#include "core/predicatetable.h"
#include "core/predicatetable.h"
#include "core/term.h"

using namespace veltra;

namespace {

// Renders a term through printTerm so the tests can compare its text.
std::string show(const TERM& t) {
    std::ostringstream out;
    printTerm(out, t);
    return out.str();
}

// A variable prints as an underscore followed by its number, and a default-made term prints as
// NullConst.
TEST(Term, PrintsEveryKind) {
    EXPECT_EQ(show(variableTerm(7)), "_7");
    EXPECT_EQ(show(symbolTerm("term_test_c")), "term_test_c");
    EXPECT_EQ(show(integerTerm(-42)), "-42");
    EXPECT_EQ(show(TERM()), "NullConst");
}

// Symbols are ordered by when they were first interned, not by spelling, so b, interned first,
// sorts before a. Across kinds, the order is variable, symbol, integer, then the null term.
TEST(Term, OrderIsKindThenFirstAppearanceThenValue) {
    TERM b = symbolTerm("term_order_b");  // seen first
    TERM a = symbolTerm("term_order_a");
    EXPECT_LT(compareTerms(b, a), 0);
    EXPECT_LT(compareTerms(variableTerm(59), b), 0);
    EXPECT_LT(compareTerms(a, integerTerm(-5)), 0);
    EXPECT_LT(compareTerms(integerTerm(-5), integerTerm(3)), 0);
    EXPECT_LT(compareTerms(integerTerm(3), TERM()), 0);
    EXPECT_EQ(compareTerms(integerTerm(3), integerTerm(3)), 0);
    EXPECT_EQ(compareTerms(TERM(), TERM()), 0);
}

// The two extremes are 2^32 − 1 apart, which would overflow an int if the comparison subtracted
// them. The signs must still come out right both ways.
TEST(Term, ComparisonOfExtremeValuesDoesNotOverflow) {
    TERM lo = integerTerm(INT_MIN), hi = integerTerm(INT_MAX);
    EXPECT_LT(compareTerms(lo, hi), 0);
    EXPECT_GT(compareTerms(hi, lo), 0);
}

// The count check assumes 987654 has not been interned earlier in this process. The second call
// must reuse the first index instead of adding an entry.
TEST(Term, IntegersAreNumberedOncePerValue) {
    int32_t before = numberTable.count;
    TERM x = integerTerm(987654);
    TERM y = integerTerm(987654);
    EXPECT_EQ(x.index, y.index);
    EXPECT_EQ(numberTable.count, before + 1);
    EXPECT_EQ(integerValue(x), 987654);
}

// Integer codes start just past the symbols. With N symbols interned, 5 has code N + 5, a variable
// has code 0, and a symbol's code is its own index.
TEST(Term, TermCodeOfIntegerFollowsSymbolCount) {
    TERM five = integerTerm(5);
    EXPECT_EQ(termCode(five), uint32_t(symbolTable.count) + 5);
    EXPECT_EQ(termCode(variableTerm(3)), 0u);
    TERM s = symbolTerm("term_code_s");
    EXPECT_EQ(termCode(s), uint32_t(s.index));
}

// addPredicate returns the predicate's index and whether the call agreed with what was already
// recorded. A second arity is refused and leaves the first one in place.
TEST(PredicateTable, ArityClashKeepsFirstArity) {
    PREDICATETABLE table;
    auto [p, ok] = addPredicate(table, NAME("p"), 2, 0);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(addPredicate(table, NAME("p"), 3, 2).second);
    EXPECT_EQ(table.arities[p], 2);
}

// An unknown kind is upgraded by the first known one. After that, unknown is still accepted, but a
// different known kind is refused.
TEST(PredicateTable, FirstKnownKindSticks) {
    PREDICATETABLE table;
    int32_t p = addPredicate(table, NAME("p"), 1, KIND_UNKNOWN).first;
    EXPECT_TRUE(addPredicate(table, NAME("p"), 1, KIND_IDB).second);
    EXPECT_EQ(table.kinds[p], KIND_IDB);
    EXPECT_TRUE(addPredicate(table, NAME("p"), 1, KIND_UNKNOWN).second);
    EXPECT_FALSE(addPredicate(table, NAME("p"), 1, KIND_EDB).second);
    EXPECT_EQ(table.kinds[p], KIND_IDB);
}

TEST(PredicateTable, InternalNames) {
    struct {
        const char* name;
        int32_t kind;
        bool internal;
    } cases[] = {
        {"aux#12", 2, true},   {"aux12", 2, false}, {"#query", 2, true},   {"__prec", 2, true},
        {"_p", 2, false},      {"\"_x\"", 2, true}, {"\"x_\"", 2, false}, {"#int", KIND_BUILTIN, false},
        {"p", 1, false},
    };
    // Every case uses arity 0 and a distinct name, so each call adds a new predicate and only the
    // internal flag is under test.
    PREDICATETABLE table;
    for (const auto& c : cases) {
        int32_t p = addPredicate(table, NAME(c.name), 0, c.kind).first;
        EXPECT_EQ(table.internal[p], c.internal) << c.name;
    }
}

// This uses the global predicate and symbol tables, which registerBuiltins fills in a fixed order.
// Symbol 0 is the default object.
TEST(PredicateTable, BuiltinsHoldTheFirstTenIndices) {
    registerBuiltins();
    const char* names[] = {"==", "!=", "<", ">", "<=", ">=", "#int", "#succ", "+", "*"};
    const int32_t arities[] = {2, 2, 2, 2, 2, 2, 1, 2, 3, 3};
    for (int32_t i = 0; i < 10; ++i) {
        EXPECT_EQ(predicateTable.name(i).str(), names[i]);
        EXPECT_EQ(predicateTable.kinds[i], KIND_BUILTIN);
        EXPECT_EQ(predicateTable.arities[i], arities[i]);
        EXPECT_FALSE(predicateTable.internal[i]);
    }
    EXPECT_EQ(symbolTable.key(0).str(), "#defaultobject");
}

TEST(PredicateTable, RenameKeepsOldNameAndIndex) {
    PREDICATETABLE table;
    int32_t p = addPredicate(table, NAME("\"_proj\""), 1, KIND_IDB).first;
    addPredicate(table, NAME("pred0"), 0, KIND_IDB);
    // Renaming to a name already in the table is refused.
    EXPECT_FALSE(renamePredicate(table, p, NAME("pred0")));
    EXPECT_TRUE(renamePredicate(table, p, NAME("pred1")));
    EXPECT_EQ(table.name(p).str(), "pred1");
    // After the rename, the old name still finds the same index, and the internal flag is kept.
    EXPECT_EQ(table.find(NAME("\"_proj\"")), p);
    EXPECT_TRUE(table.internal[p]);
}

// An internal predicate may be shown under another name, which survives a
// rename; an ordinary one is always shown under its own.
TEST(PredicateTable, ShownNames) {
    PREDICATETABLE table;
    int32_t hidden = addPredicate(table, NAME("__with0_w"), 1, KIND_IDB).first;
    int32_t plain = addPredicate(table, NAME("w"), 1, KIND_EDB).first;
    int32_t other = addPredicate(table, NAME("__with1_v"), 1, KIND_IDB).first;
    EXPECT_EQ(table.shownName(hidden), "__with0_w");
    // A shown name is used only for an internal predicate, so the one given to the plain predicate
    // w has no effect.
    table.shownNames.emplace(hidden, "w");
    table.shownNames.emplace(plain, "x");
    EXPECT_EQ(table.shownName(hidden), "w");
    EXPECT_EQ(table.shownName(plain), "w");
    EXPECT_EQ(table.shownName(other), "__with1_v");
    EXPECT_TRUE(renamePredicate(table, hidden, NAME("pred0")));
    EXPECT_EQ(table.shownName(hidden), "w");
    // Shown names are not lookup keys: w still finds the plain predicate.
    EXPECT_EQ(table.find(NAME("w")), plain);
}

}  // namespace
