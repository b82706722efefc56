// input/statements.cpp: statements, terms, built-ins and weights as the
// grammar actions build them.
#include "input/statements.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "core/options.h"
#include "input/bodyaggregates.h"
#include "input/objects.h"
#include "input/parse.h"
#include "input/program.h"

namespace veltra {

namespace {

bool maxIntSet() { return OPTIONS.maxInt != -1; }

}  // namespace

// Equal literals have equal signatures.
static uint64_t signature(const LITERAL& literal) {
    // The predicate with the negation bit, then the arity and each argument's kind and index mixed
    // in; different literals may still share a signature.
    uint64_t h = (uint64_t(uint32_t(literal.predicate)) << 1) | literal.negated;
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 0x100000001b3ULL + 0x9e3779b97f4a7c15ULL; };
    if (const TERMLIST* terms = literal.terms()) {
        mix(terms->size());
        for (const TERM& t : *terms) mix((uint64_t(uint32_t(t.kind)) << 32) | uint32_t(t.index));
    }
    return h;
}

void BODYBUILDER::add(const LITERAL& literal) {
    // A new signature means no equal literal is present, so the literal is added without a search;
    // a known signature may be a collision, so addToBody compares exactly.
    if (signatures.insert(signature(literal)).second)
        body.addLiteral(literal);
    else
        addToBody(body, literal);
}

TERM termFromName(const char* name) {
    TERM value;
    // A named constant's value wins over reading the name as a symbol or variable.
    if (lookupNamedConstant(name, value)) return value;
    return termFromIdentifier(name);
}

// No entry in variableNames: each "_" is a distinct variable and counts toward MAXVARIABLES.
TERM anonymousVariable() { return variableTerm(static_cast<int32_t>(nextVariable++)); }

TERM maxintTerm() {
    if (!maxIntSet()) {
        reportCountedParseError("#maxint used but no upper integer bound (option -N) given");
        // Setting 0 reports the missing bound once; later uses see a bound and return 0.
        OPTIONS.maxInt = 0;
    }
    return integerTerm(OPTIONS.maxInt);
}

void maxintStatement(const TERM& value) {
    if (maxIntSet()) {
        // Not counted: a second #maxint is a warning and the first one stands.
        reportParseError("Cannot redefine #maxint. Ignoring this definition");
        return;
    }
    if (value.kind != TERM_INTEGER) {
        reportCountedParseError("syntax error in #maxint statement");
        return;
    }
    OPTIONS.maxInt = integerValue(value);
    // The bound may not be below a number read earlier: after 10 appears in the input, #maxint =
    // 5. is an error.
    if (OPTIONS.maxInt < OPTIONS.maxIntegerInInput)
        reportCountedParseError("#maxint must not be less than the maximum integer (" + std::to_string(OPTIONS.maxIntegerInInput) +
                      ") occurring in input");
}

void queryStatement(CONJUNCTION* body) {
    std::unique_ptr<CONJUNCTION> newQuery(body);
    if (query) {
        std::cout << "Query ";
        printLiterals(std::cout, *newQuery, ", ") << " replaces ";
        printLiterals(std::cout, *query, ", ") << ".\n";
        query.reset();
    }
    processBodyAggregates(*newQuery);
    if (!isBodySafe(*newQuery))
        reportCountedParseError("Query is not safe");
    else if (nextVariable > MAXVARIABLES)
        reportCountedParseError("Query contains too many variables");
    // The query is kept even after an error; the counted error is what ends the run.
    query = std::move(newQuery);
    resetVariables();
}

RULEPARTS* intervalFacts(const char* name, const TERM& lower, const TERM& upper) {
    auto* parts = new RULEPARTS;
    if (lower.kind != TERM_INTEGER || upper.kind != TERM_INTEGER) {
        reportCountedParseError("integer range boundaries must be numeric constants");
        // The parts run from 1 to 0, which is empty, so ruleStatement makes no fact.
        return parts;
    }
    int64_t from = integerValue(lower), to = integerValue(upper);
    // After a reported error the program is not run: one fact still names the
    // predicate for the checks of later statements, the rest would only cost
    // time (a bound misread after an error can span the whole integer range).
    if (parseErrorCount > 0) to = std::min(to, from);
    parts->intervalName = name;
    parts->intervalFrom = from;
    parts->intervalTo = to;
    return parts;
}

ATOM builtinAtom(int32_t builtin, const std::vector<TERM>& terms) {
    assert(builtin < predicateTable.count && predicateTable.kinds[builtin] == KIND_BUILTIN);
    return ATOM(builtin, terms);
}

void arithmeticCheck() {
    if (!maxIntSet()) reportCountedParseError("arithmetics is only supported if #maxint has been set");
}

ATOM maxintArithmetic(int32_t builtin, const TERM& y, const TERM& z) {
    if (!maxIntSet()) reportCountedParseError("#maxint used but no upper integer bound (option -N) given");
    TERM bound = integerTerm(OPTIONS.maxInt);
    return builtinAtom(builtin, makeTermList(y, &z, &bound));
}

void ruleStatement(RULEPARTS& parts, bool strict) {
    auto make = [strict](RULE& rule) {
        if (!strict) {
            makeRule(rule);
            return;
        }
        // Strict rules go to object 0, and the current object is restored afterwards.
        int32_t object = currentObject;
        currentObject = 0;
        makeRule(rule);
        currentObject = object;
        strictRulesUsed = true;
    };
    for (RULE& rule : parts.rules) make(rule);
    // When from is greater than to, no fact is made; p(1..3) makes p(1), p(2) and p(3), each
    // through makeRule in turn.
    for (int64_t i = parts.intervalFrom; i <= parts.intervalTo; ++i) {
        std::vector<TERM> argument{integerTerm(static_cast<int32_t>(i))};
        std::vector<ATOM> head;
        head.emplace_back(parts.intervalName.c_str(), &argument, KIND_UNKNOWN);
        RULE rule(&head, nullptr);
        make(rule);
    }
}

int64_t weightNumber(int32_t integerPart, const char* fraction) {
    int64_t weight = int64_t(integerPart) * 1000;
    if (fraction) {
        std::string digits = fraction;
        // 2.1234 keeps "123" with a warning; padding turns 2.5 into "500", so the weight is 2000 +
        // 500 = 2500.
        if (digits.size() > 3) {
            reportParseError("Number has more precision than supported. Truncated");
            digits.resize(3);
        }
        digits.resize(3, '0');
        weight += std::strtol(digits.c_str(), nullptr, 10);
    }
    if (weight > maxStoredWeight) {
        reportCountedParseError("Weight exceeds the largest supported value 2147483.647");
        // -1 marks the error; weightTerm turns it into null.
        return -1;
    }
    return weight;
}

TERM* weightTerm(int64_t weight) { return weight < 0 ? nullptr : new TERM(integerTerm(static_cast<int32_t>(weight))); }

std::pair<TERM, TERM>* weightLevel(int32_t format, TERM* weight, TERM* level) {
    // Both are freed on every return; the returned pair holds copies.
    std::unique_ptr<TERM> w(weight), l(level);
    // The first weak constraint fixes the format for all later ones.
    if (weightFormat == 0) {
        weightFormat = format;
    } else if (weightFormat != format) {
        reportCountedParseError("Weak constraint has different weight-format than others");
        return nullptr;
    }
    bool written = format >= 3;  // formats 3 and 4 give a weight
    // Formats 3 and 4 need a weight, so a weight rejected earlier gives null. In other formats the
    // weight is 1000, which is 1 in units of 1/1000, and a missing level is 1.
    if (written && !w) return nullptr;
    return new std::pair<TERM, TERM>(written ? *w : integerTerm(1000), l ? *l : integerTerm(1));
}

void abandonStatement() {
    resetVariables();
    // An object body left open ends here, so later statements go to the default object.
    currentObject = 0;
}

}  // namespace veltra
