// input/bodyaggregates.cpp: aggregate atoms from their guarded forms, and the
// rewriting of aggregate conjunctions into one auxiliary atom each.
#include "input/bodyaggregates.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "core/finish.h"
#include "input/parse.h"
#include "input/program.h"

namespace veltra {

namespace {

// Relies on the built-in predicates numbered up to BUILTIN_GE being the comparisons.
bool isComparison(const LITERAL& l) { return predicateTable.isBuiltin(l.predicate) && l.predicate <= BUILTIN_GE; }

// Positive, neither an aggregate nor a comparison.
bool isBinding(const LITERAL& l) { return !l.negated && !l.isAggregate() && !isComparison(l); }

// Negative, a comparison, or an aggregate that assigns nothing.
bool isDemanding(const LITERAL& l) {
    // Such literals bind nothing, so checkAggregateSafety requires each of their variables to
    // appear in some binding literal.
    if (l.negated) return true;
    if (const AGGREGATEATOM* a = l.aggregate()) return !a->assignment;
    return isComparison(l);
}

const TERMLIST& argumentsOf(const ATOM& atom) { return atom.arguments(); }

bool hasArgument(const ATOM& atom, const TERM& t) {
    const TERMLIST& args = argumentsOf(atom);
    return std::find(args.begin(), args.end(), t) != args.end();
}

bool occursInBinding(const CONJUNCTION& conjunction, const TERM& t) {
    for (const LITERAL& l : conjunction.literals)
        if (isBinding(l) && hasArgument(l, t)) return true;
    return false;
}

bool contains(const std::vector<TERM>& terms, const TERM& t) {
    return std::find(terms.begin(), terms.end(), t) != terms.end();
}

bool literalLess(const LITERAL& a, const LITERAL& b) { return compareAtoms(a, b) < 0; }
bool literalEqual(const LITERAL& a, const LITERAL& b) { return compareAtoms(a, b) == 0; }

// The literals of one sign in compareAtoms order, without duplicates.
std::vector<LITERAL> sortedPart(const CONJUNCTION& conjunction, bool negated) {
    std::vector<LITERAL> part;
    for (const LITERAL& l : conjunction.literals)
        if (bool(l.negated) == negated) part.push_back(l);
    std::stable_sort(part.begin(), part.end(), literalLess);
    part.erase(std::unique(part.begin(), part.end(), literalEqual), part.end());
    return part;
}

// Inserts a positive literal at its sorted place unless an equal one is there.
void insertSorted(CONJUNCTION& r, const LITERAL& literal) {
    // Only the positive prefix [0, firstNegative) is searched. Incrementing firstNegative after
    // the insert keeps it pointing at the first negative literal.
    auto first = r.literals.begin();
    auto last = first + static_cast<std::ptrdiff_t>(r.firstNegative);
    auto at = std::lower_bound(first, last, literal, literalLess);
    if (at != last && literalEqual(*at, literal)) return;
    r.literals.insert(at, literal);
    ++r.firstNegative;
}

// The variable numbering of one auxiliary name: order of first appearance.
class RENUMBERING {
public:
    // Uses a linear search. Variables 7, 3, 7 number as 0, 1, 0, so conjunctions that differ only
    // in variable indices give the same name.
    int32_t number(int32_t variable) {
        for (size_t i = 0; i < seen_.size(); ++i)
            if (seen_[i] == variable) return static_cast<int32_t>(i);
        seen_.push_back(variable);
        return static_cast<int32_t>(seen_.size() - 1);
    }

private:
    std::vector<int32_t> seen_;
};

void appendTermToName(const TERM& t, std::string& name, RENUMBERING& renumbering) {
    switch (t.kind) {
    // Symbols are encoded by table index, integers by value, and variables by their renumbered
    // position. Terms of any other kind all give '?'.
    case TERM_SYMBOL: name += '$' + std::to_string(t.index); break;
    case TERM_INTEGER: name += '#' + std::to_string(integerValue(t)); break;
    case TERM_VARIABLE: name += '_' + std::to_string(renumbering.number(t.index)); break;
    default: name += '?'; break;
    }
}

// The aggregate's conjunction is already the single atom the grounder needs.
bool keepsOwnConjunction(const CONJUNCTION& r, const std::vector<TERM>& elementTerms) {
    // True only for a single literal whose variables are all element terms. Such a conjunction
    // needs no auxiliary atom.
    if (r.size() != 1) return false;
    for (const TERM& t : argumentsOf(r.literals[0]))
        if (t.isVariable() && !contains(elementTerms, t)) return false;
    return true;
}

}  // namespace

// Every result is inclusive. An exclusive constant lower guard v becomes v+1 and an exclusive
// upper one becomes v-1, so 2 < agg reads as 3 <= agg. INT32_MAX as an exclusive lower guard and 0
// as an exclusive upper guard are rejected instead.
GUARD makeGuard(const TERM& term, bool inclusive, bool isLower) {
    const char* error = nullptr;
    if (term.isVariable()) return GUARD{term, inclusive};
    if (term.kind != TERM_INTEGER) {
        error = "A guard should be a number or a variable";
    } else {
        int32_t v = integerValue(term);
        if (v < 0) {
            error = isLower ? "Lower guard should be greater-or-equal than 0" : "Upper guard should be greater-or-equal than 0";
        } else if (inclusive) {
            return GUARD{term, true};
        } else if (isLower) {
            if (v == INT32_MAX)
                error = "Lower guard should be less than MAXINT";
            else
                return GUARD{integerTerm(v + 1), true};
        } else {
            if (v == 0)
                error = "Upper guard should be greater than 0";
            else
                return GUARD{integerTerm(v - 1), true};
        }
    }
    // After a counted error, a placeholder symbol guard is returned so that parsing can go on.
    reportCountedParseError(error);
    return GUARD{symbolTerm("#invalid_guard#"), true};
}

ATOM makeAggregateAtom(const GUARD& lower, const GUARD& upper, AGGREGATEDESCRIPTION& description) {
    const char* keyword = aggregateKeywords[description.kind];
    // An unsupported kind gets a counted error and a KIND_UNKNOWN atom with no aggregate.
    std::unique_ptr<AGGREGATEFUNCTION> function = makeAggregateFunction(description.kind);
    if (!function) {
        reportCountedParseError(std::string("Unsupported aggregate predicate ") + keyword);
        return ATOM(keyword, nullptr, KIND_UNKNOWN);
    }
    function->elementTerms = description.elementTerms;
    function->body = description.body;
    function->groundSet = std::make_unique<GROUNDSET>();
    // The raw aggregate passes to the returned ATOM. It is deleted only if registering the keyword
    // as an arity-0 aggregate predicate fails.
    auto* aggregate = new AGGREGATEATOM;
    aggregate->function = std::move(function);
    aggregate->lowerGuard = lower.term;
    aggregate->lowerInclusive = lower.inclusive;
    aggregate->upperGuard = upper.term;
    aggregate->upperInclusive = upper.inclusive;
    // Only "X = aggregate" (or X <= aggregate <= X) gives X the value.
    aggregate->assignment =
        lower.term.isVariable() && upper.term == lower.term && lower.inclusive && upper.inclusive;
    auto [predicate, ok] = addPredicate(predicateTable, NAME(keyword), 0, KIND_AGGREGATE);
    if (!ok) {
        delete aggregate;
        internalError("ATOM constructor");
    }
    return ATOM(predicate, aggregate);
}

// Each element term must appear in the aggregate's own conjunction and nowhere in the outer body,
// neither as an argument of a plain literal nor as a guard of any aggregate, including this one.
bool aggregatedVariablesAreFree(const ATOM& aggregate, const CONJUNCTION& body) {
    const AGGREGATEFUNCTION& fn = aggregate.aggregate()->fn();
    // The grounder reads the aggregated value as the binding of the first
    // element term, so it must be a variable.
    if (fn.elementTerms.empty() || !fn.elementTerms[0].isVariable()) return false;
    for (const TERM& t : fn.elementTerms) {
        bool found = false;
        for (const LITERAL& l : fn.body.literals) found = found || hasArgument(l, t);
        if (!found) return false;
        for (const LITERAL& l : body.literals) {
            if (const AGGREGATEATOM* a = l.aggregate()) {
                if (a->lowerGuard == t || a->upperGuard == t) return false;
            } else if (hasArgument(l, t)) {
                return false;
            }
        }
    }
    return true;
}

bool checkAggregateSafety(const CONJUNCTION& body, const CONJUNCTION& conjunction, CONJUNCTION& result) {
    // result is reset first, so it stays empty when the check fails.
    result = CONJUNCTION();
    for (const LITERAL& l : conjunction.literals) {
        if (!isDemanding(l)) continue;
        // Each variable of a negated, comparison or non-assigning aggregate literal must appear in
        // a binding literal of the outer body or of the conjunction.
        for (const TERM& t : argumentsOf(l))
            if (t.isVariable() && !occursInBinding(body, t) && !occursInBinding(conjunction, t)) {
                reportCountedParseError("Aggregate conjunction is not safe");
                return false;
            }
    }
    // Positives come first, then negatives, each sorted and deduplicated, with firstNegative
    // marking the boundary.
    result.literals = sortedPart(conjunction, false);
    result.firstNegative = result.literals.size();
    for (LITERAL& l : sortedPart(conjunction, true)) result.literals.push_back(std::move(l));
    return true;
}

bool rewriteAggregateConjunction(const CONJUNCTION& body, const CONJUNCTION& conjunction, CONJUNCTION& result) {
    if (!checkAggregateSafety(body, conjunction, result)) return false;
    // Variables of demanding literals that result does not bind itself are each given the first
    // outer binding literal containing them. For example, {not q(X)} within body p(X) becomes
    // p(X), not q(X), so the auxiliary rule is safe on its own.
    std::vector<TERM> unbound;
    for (const LITERAL& l : result.literals) {
        if (!isDemanding(l)) continue;
        for (const TERM& t : argumentsOf(l))
            if (t.isVariable() && !occursInBinding(result, t) && !contains(unbound, t)) unbound.push_back(t);
    }
    for (const TERM& t : unbound)
        for (const LITERAL& l : body.literals)
            if (isBinding(l) && hasArgument(l, t)) {
                insertSorted(result, l);
                break;
            }
    return true;
}

// Element terms, then each literal with its sign and predicate number, then the argument count and
// arguments, share one renumbering. Aggregates that match up to variable renaming therefore map to
// one auxiliary predicate.
std::string makeAuxiliaryName(const ATOM& aggregate, const CONJUNCTION& rewritten, const std::vector<TERM>& arguments) {
    const AGGREGATEFUNCTION& fn = aggregate.aggregate()->fn();
    RENUMBERING renumbering;
    std::string name = "aux#";
    for (const TERM& t : fn.elementTerms) appendTermToName(t, name, renumbering);
    for (const LITERAL& l : rewritten.literals) {
        if (l.negated) name += '!';
        name += '~' + std::to_string(l.predicate);
        for (const TERM& t : argumentsOf(l)) appendTermToName(t, name, renumbering);
    }
    name += '|' + std::to_string(arguments.size());
    for (const TERM& t : arguments) appendTermToName(t, name, renumbering);
    return name;
}

bool makeAuxiliaryAtom(const ATOM& aggregate, const CONJUNCTION& body, const CONJUNCTION& rewritten, ATOM& out) {
    const AGGREGATEFUNCTION& fn = aggregate.aggregate()->fn();
    // The variables the conjunction shares with the rest of the body, in
    // order of first appearance, then the element terms.
    std::vector<TERM> arguments;
    // Arguments are taken from the aggregate's unrewritten conjunction. A variable counts as
    // shared if a plain outer literal has it as an argument or an assignment aggregate assigns it.
    for (const LITERAL& l : fn.body.literals)
        for (const TERM& t : argumentsOf(l)) {
            if (!t.isVariable() || contains(fn.elementTerms, t) || contains(arguments, t)) continue;
            bool shared = false;
            for (const LITERAL& b : body.literals) {
                if (const AGGREGATEATOM* a = b.aggregate())
                    shared = shared || (a->assignment && a->lowerGuard == t);
                else
                    shared = shared || hasArgument(b, t);
            }
            if (shared) arguments.push_back(t);
        }
    arguments.insert(arguments.end(), fn.elementTerms.begin(), fn.elementTerms.end());
    std::string name = makeAuxiliaryName(aggregate, rewritten, arguments);
    // isNew is read before out is built, and tells the caller whether a defining rule is still
    // needed.
    bool isNew = predicateTable.find(NAME(name)) < 0;
    out = ATOM(name.c_str(), &arguments, KIND_IDB);
    return isNew;
}

void processBodyAggregates(CONJUNCTION& body) {
    // Variable naming is saved so it can be restored after each defining rule is made and again at
    // the end.
    std::map<std::string, int32_t> savedNames = variableNames;
    uint32_t savedNext = nextVariable;
    for (LITERAL& l : body.literals) {
        if (!l.isAggregate()) continue;
        // A failing check reports an error and leaves that aggregate unrewritten, and the loop
        // goes on to the next one.
        if (!aggregatedVariablesAreFree(l, body)) {
            reportCountedParseError("Variables to be aggregated over must be free");
            continue;
        }
        AGGREGATEFUNCTION& fn = *l.aggregate()->function;
        CONJUNCTION r;
        if (!rewriteAggregateConjunction(body, fn.body, r)) continue;
        if (keepsOwnConjunction(r, fn.elementTerms)) continue;
        ATOM out;
        // Only a new auxiliary predicate gets a defining rule aux :- r. A reused one is shared as
        // it is.
        if (makeAuxiliaryAtom(l, body, r, out)) {
            RULE definition;
            definition.head = std::make_unique<std::vector<ATOM>>(1, out);
            definition.body = std::make_unique<CONJUNCTION>(std::move(r));
            makeRule(definition);
            variableNames = savedNames;
            nextVariable = savedNext;
        }
        // The aggregate's conjunction is replaced by the single positive auxiliary literal, whose
        // arguments include the element terms.
        fn.body = CONJUNCTION();
        fn.body.addLiteral(LITERAL(std::move(out), false));
    }
    variableNames = std::move(savedNames);
    nextVariable = savedNext;
}

}  // namespace veltra
