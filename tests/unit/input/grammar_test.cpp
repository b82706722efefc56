// Statements of the main input language: every form, as stored and printed,
// and the messages of the grammar actions.
#include <string>

#include "core/rule.h"
#include "driver/options.h"
#include "input/parse.h"
#include "input/program.h"
#include "tests/unit/support/program.h"

namespace veltra {
namespace {

// One case: the input text and the whole program text expected after parsing only that text, with
// variables printed as _0, _1, ... in order of first appearance.
struct FORMCASE {
    const char* text;
    const char* program;  // programText() afterwards
};

class Grammar : public INPUTTEST {};

// Each case starts from resetInputState, so earlier cases leave no facts or rules behind. A case
// passes only with empty stderr, zero counted errors and an exact match of programText(), and
// every failure message shows the case's input.
void expectForms(const FORMCASE* first, const FORMCASE* last) {
    for (const FORMCASE* c = first; c != last; ++c) {
        resetInputState();
        PARSERESULT r = parseUserText(c->text);
        EXPECT_EQ(r.stderrText, "") << c->text;
        EXPECT_EQ(r.errors, 0) << c->text;
        EXPECT_EQ(programText(), c->program) << c->text;
    }
}

// "|", ";", "<-", "non" and "~" are stored in the main spelling ("v", ":-", "not", "-"). An empty
// body stores a fact, a fact repeated in one text is stored once, and facts print before rules
// (the "d." case). Each "_" gets a fresh variable after the named ones, giving _2 and _3 in the
// last case.
TEST_F(Grammar, RulesFactsAndHeads) {
    const FORMCASE cases[] = {
        {"a v b :- c, not d.", "a v b :- c, not d.\n"},
        {"a | b :- c.", "a v b :- c.\n"},
        {"a ; b :- c.", "a v b :- c.\n"},
        {"a v b | c ; d.", "a v b v c v d.\n"},
        {"p(X) :- q(X).", "p(_0) :- q(_0).\n"},
        {"p(X, Y) <- q(Y, X), non r(X).", "p(_0,_1) :- q(_1,_0), not r(_0).\n"},
        {"p(a).", "p(a).\n"},
        {"p :- .", "p.\n"},
        {"p(\"quoted text\", 7).", "p(\"quoted text\",7).\n"},
        {"v(v).", "v(v).\n"},
        {"p(a). p(a). p(b).", "p(a).\np(b).\n"},
        // Positive literals first, repeated literals once.
        {"a :- not c, b, b, not c, not d.", "a :- b, not c, not d.\n"},
        {"a :- b. % a comment :- c.\nd.", "d.\na :- b.\n"},
        {"-p(X) :- q(X).", "-p(_0) :- q(_0).\n"},
        {"~p :- not -q.", "-p :- not -q.\n"},
        {"p(X, Y) :- q(X), r(_, _, Y).", "p(_0,_1) :- q(_0), r(_2,_3,_1).\n"},
    };
    expectForms(std::begin(cases), std::end(cases));
}

// An interval expands into one fact per value, so an empty range such as 3..1 stores nothing. A
// bound may be a #const name, and expanded facts merge with the predicate's other facts: in the
// last case p(2) is given twice and printed once.
TEST_F(Grammar, IntervalFacts) {
    const FORMCASE cases[] = {
        {"p(1..3).", "p(1).\np(2).\np(3).\n"},
        {"p(3..1).", ""},
        {"p(2..2).", "p(2).\n"},
        {"#const n = 2. p(1..n).", "p(1).\np(2).\n"},
        // Beside other facts of the predicate, in order, repeats once.
        {"p(0). p(1..2). q(1..2). p(2..3).", "p(0).\np(1).\np(2).\np(3).\nq(1).\nq(2).\n"},
    };
    expectForms(std::begin(cases), std::end(cases));
}

// Weights are stored as integers scaled by 1000: 1.5 becomes 1500, 0.005 becomes 5, and
// 2147483.647 becomes 2147483647. A missing weight counts as 1 (stored 1000) and a missing level
// as 1. A weight or level that is a variable is kept as a variable.
TEST_F(Grammar, ConstraintsWeakConstraintsAndQueries) {
    const FORMCASE cases[] = {
        {":- p(X), not q(X).", ":- p(_0), not q(_0).\n"},
        {":~ p(X), not q(X).", ":~ p(_0), not q(_0). [1000:1]\n"},
        {":~ p. [:3]", ":~ p. [1000:3]\n"},
        {":~ p. [2:]", ":~ p. [2000:1]\n"},
        {":~ p. [2:3]", ":~ p. [2000:3]\n"},
        {":~ p(W, L). [W:L]", ":~ p(_0,_1). [_0:_1]\n"},
        {":~ p. [1.5:1]", ":~ p. [1500:1]\n"},
        {":~ p. [0.05:1]", ":~ p. [50:1]\n"},
        {":~ p. [0.005:1]", ":~ p. [5:1]\n"},
        {":~ p. [2147483.647:1]", ":~ p. [2147483647:1]\n"},
        {"p(X), not q(X)?", "p(_0), not q(_0)?\n"},
        {"a?", "a?\n"},
    };
    expectForms(std::begin(cases), std::end(cases));
}

// Infix comparisons print in prefix form, "=" as "==" and "<>" as "!=". In the third case "==" and
// "=" give one literal, and so do "!=" and "<>". "X = Y + Z" is stored as +(Y,Z,X) with the result
// last, and #maxint is replaced by its value 9.
TEST_F(Grammar, BuiltIns) {
    const FORMCASE cases[] = {
        {"a :- p(X), X < 3.", "a :- p(_0), <(_0,3).\n"},
        {"a :- p(X, Y), X == Y, X != Y, X > Y, X <= Y, X >= Y.",
         "a :- p(_0,_1), ==(_0,_1), !=(_0,_1), >(_0,_1), <=(_0,_1), >=(_0,_1).\n"},
        {"a :- p(X, Y), <(X, Y), ==(X, Y), =(X, Y), !=(X, Y), <>(X, Y).",
         "a :- p(_0,_1), <(_0,_1), ==(_0,_1), !=(_0,_1).\n"},
        {"a :- p(X, Y), X = Y.", "a :- p(_0,_1), ==(_0,_1).\n"},
        {"#maxint = 9. a :- #int(X), #succ(X, Y), +(X, Y, Z), *(X, Y, Z).",
         "a :- #int(_0), #succ(_0,_1), +(_0,_1,_2), *(_0,_1,_2).\n"},
        {"#maxint = 9. a :- p(Y, Z), X = Y + Z, W = Y * Z.", "a :- p(_0,_1), +(_0,_1,_2), *(_0,_1,_3).\n"},
        {"#maxint = 9. a :- q(X), X = Y + Z, p(Y, Z).", "a :- q(_0), +(_1,_2,_0), p(_1,_2).\n"},
        {"#maxint = 9. a :- p(Y, Z), #maxint = Y + Z.", "a :- p(_0,_1), +(_0,_1,9).\n"},
        {"#maxint = 9. a :- p(#maxint).", "a :- p(9).\n"},
    };
    expectForms(std::begin(cases), std::end(cases));
}

// A strict lower bound n becomes n+1 and a strict upper bound n becomes n-1; a missing lower bound
// becomes 0 and a missing upper bound 2147483647. For example "2 > #count" gives 0..1 and "#count
// > 3" gives 4..2147483647. Variable guards stay as written.
TEST_F(Grammar, AggregateGuardForms) {
    // The stored guards of each form; an integer guard is always inclusive.
    const FORMCASE cases[] = {
        {"a :- 1 < #count{X : p(X)}.", "a :- 2 <= #count{_0 : p(_0)} <= 2147483647.\n"},
        {"a :- 1 <= #count{X : p(X)}.", "a :- 1 <= #count{_0 : p(_0)} <= 2147483647.\n"},
        {"a :- 2 = #count{X : p(X)}.", "a :- 2 <= #count{_0 : p(_0)} <= 2.\n"},
        {"a :- 2 >= #count{X : p(X)}.", "a :- 0 <= #count{_0 : p(_0)} <= 2.\n"},
        {"a :- 2 > #count{X : p(X)}.", "a :- 0 <= #count{_0 : p(_0)} <= 1.\n"},
        {"a :- #count{X : p(X)} < 2.", "a :- 0 <= #count{_0 : p(_0)} <= 1.\n"},
        {"a :- #count{X : p(X)} <= 2.", "a :- 0 <= #count{_0 : p(_0)} <= 2.\n"},
        {"a :- #count{X : p(X)} = 2.", "a :- 2 <= #count{_0 : p(_0)} <= 2.\n"},
        {"a :- #count{X : p(X)} >= 2.", "a :- 2 <= #count{_0 : p(_0)} <= 2147483647.\n"},
        {"a :- #count{X : p(X)} > 3.", "a :- 4 <= #count{_0 : p(_0)} <= 2147483647.\n"},
        {"a :- 1 < #count{X : p(X)} < 5.", "a :- 2 <= #count{_0 : p(_0)} <= 4.\n"},
        {"a :- 1 < #count{X : p(X)} <= 5.", "a :- 2 <= #count{_0 : p(_0)} <= 5.\n"},
        {"a :- 1 <= #count{X : p(X)} < 5.", "a :- 1 <= #count{_0 : p(_0)} <= 4.\n"},
        {"a :- 1 <= #count{X : p(X)} <= 5.", "a :- 1 <= #count{_0 : p(_0)} <= 5.\n"},
        {"a(Y) :- q(Y, Z), Y < #sum{X : p(X)} < Z.", "a(_0) :- q(_0,_1), _0 < #sum{_2 : p(_2)} < _1.\n"},
        {"a :- not 2 < #max{X : p(X)}.", "a :- not 3 <= #max{_0 : p(_0)} <= 2147483647.\n"},
        {"a :- #min{X : p(X)} > 1, #times{X : p(X)} > 1.",
         "a :- 2 <= #min{_0 : p(_0)} <= 2147483647, 2 <= #times{_0 : p(_0)} <= 2147483647.\n"},
    };
    expectForms(std::begin(cases), std::end(cases));
}

TEST_F(Grammar, MaxintStatement) {
    // A #maxint equal to the largest integer already read is accepted, and both the bound and the
    // largest input integer become 20.
    PARSERESULT r = parseUserText("#maxint = 20.\np(20).");
    EXPECT_EQ(r.errors, 0);
    EXPECT_EQ(OPTIONS.maxInt, 20);
    EXPECT_EQ(OPTIONS.maxIntegerInInput, 20);

    resetInputState();
    // A #maxint below an integer already read (50) is counted as an error, yet maxInt still takes
    // the new value 10.
    r = parseUserText("p(50).\n#maxint = 10.\n");
    EXPECT_EQ(r.stderrText,
              "program.dl: line 2: #maxint must not be less than the maximum integer (50) occurring in input.\n");
    EXPECT_EQ(r.errors, 1);
    EXPECT_EQ(OPTIONS.maxInt, 10);

    // "-N=10" set the bound before any input.
    resetInputState();
    // With the bound already set before input, 11 is out of range, and the later #maxint is
    // ignored, leaving 10. Both lines are printed but only one is counted, since errors is 1.
    OPTIONS.maxInt = 10;
    r = parseUserText("p(11).\n#maxint = 5.\n");
    EXPECT_EQ(r.stderrText,
              "program.dl: line 1: number outside of given integer range.\n"
              "program.dl: line 2: Cannot redefine #maxint. Ignoring this definition.\n");
    EXPECT_EQ(r.errors, 1);
    EXPECT_EQ(OPTIONS.maxInt, 10);

    resetInputState();
    r = parseUserText("#maxint = a.");
    EXPECT_EQ(r.stderrText, "program.dl: line 1: syntax error in #maxint statement.\n");
    EXPECT_EQ(r.errors, 1);
}

// Each case is parsed from a reset state. The truncation notice is printed but not counted (0
// errors). The weight format of the first weak constraint fixes the format for later ones. A weak
// constraint is unsafe when its weight or level variable appears in no positive body literal.
// Using #maxint without a bound gives two messages and two counts.
TEST_F(Grammar, MessagesOfActions) {
    struct CASE {
        const char* text;
        const char* stderrText;
        int errors;
    } cases[] = {
        {"p(a..3).", "program.dl: line 1: integer range boundaries must be numeric constants.\n", 1},
        {"p(-a).", "program.dl: line 1: Cannot use true negation for terms.\n", 1},
        {"a :- #int(X).", "program.dl: line 1: arithmetics is only supported if #maxint has been set.\n", 1},
        {"a :- #succ(X, Y).", "program.dl: line 1: arithmetics is only supported if #maxint has been set.\n", 1},
        {"a :- +(X, Y, Z).", "program.dl: line 1: arithmetics is only supported if #maxint has been set.\n", 1},
        {"a :- p(Y, Z), X = Y * Z.", "program.dl: line 1: arithmetics is only supported if #maxint has been set.\n", 1},
        {"a :- p(Y, Z), #maxint = Y + Z.",
         "program.dl: line 1: arithmetics is only supported if #maxint has been set.\n"
         "program.dl: line 1: #maxint used but no upper integer bound (option -N) given.\n",
         2},
        {"p(#maxint).", "program.dl: line 1: #maxint used but no upper integer bound (option -N) given.\n", 1},
        {":~ p. [1:1]\n:~ q. [2:]\n",
         "program.dl: line 2: Weak constraint has different weight-format than others.\n", 1},
        {":~ p.\n:~ q. [:2]\n", "program.dl: line 2: Weak constraint has different weight-format than others.\n", 1},
        {":~ p. [1.2345:1]", "program.dl: line 1: Number has more precision than supported. Truncated.\n", 0},
        {":~ p. [2147483.648:1]", "program.dl: line 1: Weight exceeds the largest supported value 2147483.647.\n", 1},
        {":~ p. [999999999:1]", "program.dl: line 1: Weight exceeds the largest supported value 2147483.647.\n", 1},
        {":~ p. [a:1]", "program.dl: line 1: A weight should be a number or a variable.\n", 1},
        {":~ p. [1:a]", "program.dl: line 1: A level should be a number or a variable.\n", 1},
        {":~ p. [1:0]", "program.dl: line 1: Level must be a positive integer..\n", 1},
        {":~ p(X). [W:1]", "program.dl: line 1: Weak constraint is not safe.\n", 1},
        {":~ p(X), not q(W). [W:1]", "program.dl: line 1: Weak constraint is not safe.\n", 1},
        {":~ p(X). [1:L]", "program.dl: line 1: Weak constraint is not safe.\n", 1},
        {"a :- #any{X : p(X)} > 1.", "program.dl: line 1: Unsupported aggregate predicate #any.\n", 1},
        {"a :- #avg{X : p(X)} > 1.", "program.dl: line 1: Unsupported aggregate predicate #avg.\n", 1},
    };
    for (const auto& c : cases) {
        resetInputState();
        PARSERESULT r = parseUserText(c.text);
        EXPECT_EQ(r.stderrText, c.stderrText) << c.text;
        EXPECT_EQ(r.errors, c.errors) << c.text;
    }
}

TEST_F(Grammar, WeightsWithErrorsStoreNothing) {
    // Only p and t are stored. q differs in weight format from the first constraint, r's weight is
    // too large, and s has level 0.
    parseUserText(":~ p. [1:1]\n:~ q. [2:]\n:~ r. [9999999:1]\n:~ s. [1:0]\n:~ t. [3:2]");
    EXPECT_EQ(weakConstraintsText(), ":~ p. [1000:1]\n:~ t. [3000:2]\n");
}

TEST_F(Grammar, SecondQueryReplacesTheFirst) {
    // The replacement notice goes to stdout and is not counted as an error. Only the last query is
    // kept.
    EXPECT_EQ(parseUserText("a? b?").stdoutText, "Query b replaces a.\n");
    resetInputState();
    PARSERESULT r = parseUserText("a, not b?\nc(X), not d(X)?\n");
    EXPECT_EQ(r.stdoutText, "Query c(_0), not d(_0) replaces a, not b.\n");
    EXPECT_EQ(r.errors, 0);
    EXPECT_EQ(queryText(), "c(_0), not d(_0)?\n");
}

TEST_F(Grammar, QueryChecks) {
    // An unsafe query is counted as an error but is still stored, as the existing comment below
    // notes.
    PARSERESULT r = parseUserText("not q(X)?");
    EXPECT_EQ(r.stderrText, "program.dl: line 1: Query is not safe.\n");
    EXPECT_EQ(r.errors, 1);
    EXPECT_EQ(queryText(), "not q(_0)?\n");  // stored all the same

    resetInputState();
    std::string body;
    // Builds p(X0), p(X1), ..., p(X60): 61 distinct variables, which is reported as too many.
    for (int i = 0; i < 61; ++i) body += (i ? ", p(X" : "p(X") + std::to_string(i) + ")";
    r = parseUserText(body + "?");
    EXPECT_EQ(r.stderrText, "program.dl: line 1: Query contains too many variables.\n");
    EXPECT_EQ(r.errors, 1);
}

TEST_F(Grammar, QueriesResetTheVariableNumbering) {
    // The rule's Y is numbered _0 and not _1, so the query's X does not shift the rule's
    // numbering.
    parseUserText("p(X)?\nq(Y) :- r(Y).");
    EXPECT_EQ(rulesText(), "q(_0) :- r(_0).\n");
}

TEST_F(Grammar, StrictRulesGoToTheDefaultObject) {
    // The rule ended by "!" is stored with the default object 0 (rulesText shows only a :- b),
    // while c :- d goes to object o, which is the second entry of objects. currentObject returns
    // to 0 after the closing brace.
    PARSERESULT r = parseUserText("o { a :- b! c :- d. }");
    EXPECT_EQ(r.errors, 0);
    EXPECT_TRUE(strictRulesUsed);
    EXPECT_EQ(rulesText(), "a :- b.\n");
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[1]->ownRules.size(), 1u);
    EXPECT_EQ(currentObject, 0);
}

TEST_F(Grammar, TrueNegatedPredicatesAreRecorded) {
    // Predicates are recorded in order of first appearance, -q before -p, and each only once,
    // although -q and -p occur twice.
    parseUserText("-q(a). -p(X) :- r(X). a :- not -p(b), -q(c).");
    ASSERT_EQ(trueNegatedPredicates.size(), 2u);
    EXPECT_EQ(predicateTable.name(trueNegatedPredicates[0]).str(), "-q");
    EXPECT_EQ(predicateTable.name(trueNegatedPredicates[1]).str(), "-p");
}

TEST_F(Grammar, ArityClashEndsTheRun) {
    // Each clash within one statement, so that no program container holds
    // atoms when the process ends.
    EXPECT_EXIT(parseUserText("p(a) :- p(a, b).", false), testing::ExitedWithCode(1),
                "^p, first used with arity 1, now seen with arity 2.\n$");
    EXPECT_EXIT(parseUserText("a :- -p(a), -p.", false), testing::ExitedWithCode(1),
                "^-p, first used with arity 1, now seen with arity 0.\n$");
}

TEST_F(Grammar, NamedConstantsReplaceTermsNotPredicates) {
    // "c" is replaced as an argument but not as the predicate name, and a #const may stand for a
    // symbolic constant such as e.
    PARSERESULT r = parseUserText("#const c = 5. #const d = e. c(c, d). a :- p(X), X < c.");
    EXPECT_EQ(r.errors, 0);
    EXPECT_EQ(programText(), "c(5,e).\na :- p(_0), <(_0,5).\n");
}

}  // namespace
}  // namespace veltra
