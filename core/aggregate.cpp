// core/aggregate.cpp: aggregate functions, their bounds and copies.
#include "core/aggregate.h"

#include <algorithm>
#include <iostream>

#include "core/groundprogram.h"

namespace veltra {

// Indexed by the AGG_ kind values, so this order must match the enum: keyword() reads
// aggregateKeywords[kind], for example kind AGG_SUM (5) gives "#sum".
const char* const aggregateKeywords[7] = {"#any", "#avg", "#count", "#max", "#min", "#sum", "#times"};

int compareElements(const GROUNDSETELEMENT& a, const GROUNDSETELEMENT& b) {
    if (int c = compareTerms(a.value, b.value)) return c;
    // Equal values put the larger atom first: for atoms 3 and 7, a.atom = 3 gives (1) - (0) = 1,
    // so 7 sorts before 3.
    return (a.atom < b.atom) - (a.atom > b.atom);  // larger atom first
}

void GROUNDSET::normalize() {
    std::sort(elements.begin(), elements.end(),
              [](const GROUNDSETELEMENT& a, const GROUNDSETELEMENT& b) { return compareElements(a, b) < 0; });
    // Only adjacent elements equal in both value and atom are dropped, which the sort makes
    // adjacent; one value under different atoms keeps every copy.
    elements.erase(std::unique(elements.begin(), elements.end(),
                               [](const GROUNDSETELEMENT& a, const GROUNDSETELEMENT& b) { return compareElements(a, b) == 0; }),
                   elements.end());
}

// Compares position by position, so this means set equality only when both sets are normalized.
bool GROUNDSET::operator==(const GROUNDSET& o) const {
    if (size() != o.size()) return false;
    for (size_t i = 0; i < size(); ++i)
        if (compareTerms(elements[i].value, o.elements[i].value) != 0 || elements[i].atom != o.elements[i].atom) return false;
    return true;
}

int64_t saturatingAdd(int64_t a, int64_t b) {
    int64_t r;
    // Addition overflows only when both operands share a sign, so the sign of a gives the
    // direction of the saturated result.
    if (__builtin_add_overflow(a, b, &r)) r = a > 0 ? BOUNDLIMIT : -BOUNDLIMIT;
    // The clamp also catches sums that do not overflow int64 but pass BOUNDLIMIT, such as
    // BOUNDLIMIT + 5, which becomes BOUNDLIMIT.
    return std::clamp(r, -BOUNDLIMIT, BOUNDLIMIT);
}

int64_t saturatingMul(int64_t a, int64_t b) {
    int64_t r;
    // The product is negative exactly when the operand signs differ, so that comparison picks the
    // saturated sign.
    if (__builtin_mul_overflow(a, b, &r)) r = ((a < 0) != (b < 0)) ? -BOUNDLIMIT : BOUNDLIMIT;
    return std::clamp(r, -BOUNDLIMIT, BOUNDLIMIT);
}

// Deep-copies an owned ground set so that the copy and the original never share one; an interned
// set is reached through groundSetIndex instead.
AGGREGATEFUNCTION::AGGREGATEFUNCTION(const AGGREGATEFUNCTION& other)
    : elementTerms(other.elementTerms),
      body(other.body),
      groundSetIndex(other.groundSetIndex),
      groundSet(other.groundSet ? std::make_unique<GROUNDSET>(*other.groundSet) : nullptr),
      lower(other.lower),
      upper(other.upper),
      kind(other.kind) {}

static const GROUNDSET emptyGroundSet;

// An owned set wins; otherwise groundSetIndex is bounds-checked against groundSetsByIndex, and a
// negative or too large index gives null.
const GROUNDSET* AGGREGATEFUNCTION::setOrNull() const {
    if (groundSet) return groundSet.get();
    if (groundSetIndex >= 0 && size_t(groundSetIndex) < groundSetsByIndex.size()) return &groundSetsByIndex[groundSetIndex]->first;
    return nullptr;
}

const GROUNDSET& AGGREGATEFUNCTION::set() const {
    const GROUNDSET* s = setOrNull();
    return s ? *s : emptyGroundSet;
}

int64_t AGGREGATEFUNCTION::integerCheck(const TERM& value) const {
    if (value.kind != TERM_INTEGER) {
        std::cerr << "Error: free variables inside the " << keyword()
                  << " aggregate must only be instantiated with integer values.\n";
        // Ends the whole run with status 1; no caller sees a non-integer value.
        std::exit(1);
    }
    return integerValue(value);
}

std::unique_ptr<AGGREGATEFUNCTION> makeAggregateFunction(int32_t kind) {
    std::unique_ptr<AGGREGATEFUNCTION> f;
    switch (kind) {
    case AGG_COUNT: f = std::make_unique<COUNTFUNCTION>(); break;
    case AGG_MAX: f = std::make_unique<MAXFUNCTION>(); break;
    case AGG_MIN: f = std::make_unique<MINFUNCTION>(); break;
    case AGG_SUM: f = std::make_unique<SUMFUNCTION>(); break;
    case AGG_TIMES: f = std::make_unique<TIMESFUNCTION>(); break;
    default: return nullptr;
    }
    // The kind is set here, and copyBase relies on it to cast to the matching class.
    f->kind = kind;
    // Sets the kind's starting bounds, for example INT_MIN throughout for #max, or lower 0 and
    // upper 1 for #times.
    f->reset();
    return f;
}

// A new object of this function's class with the base part copied.
static std::unique_ptr<AGGREGATEFUNCTION> copyBase(const AGGREGATEFUNCTION& from) {
    switch (from.kind) {
    // The static_cast is sound only while kind names the object's real class; the derived copy
    // constructor then copies the subclass fields as well.
    case AGG_COUNT: return std::make_unique<COUNTFUNCTION>(static_cast<const COUNTFUNCTION&>(from));
    case AGG_MAX: return std::make_unique<MAXFUNCTION>(static_cast<const MAXFUNCTION&>(from));
    case AGG_MIN: return std::make_unique<MINFUNCTION>(static_cast<const MINFUNCTION&>(from));
    case AGG_SUM: return std::make_unique<SUMFUNCTION>(static_cast<const SUMFUNCTION&>(from));
    case AGG_TIMES: return std::make_unique<TIMESFUNCTION>(static_cast<const TIMESFUNCTION&>(from));
    default: return nullptr;
    }
}

std::unique_ptr<AGGREGATEFUNCTION> AGGREGATEFUNCTION::clone() const { return copyBase(*this); }

std::unique_ptr<AGGREGATEFUNCTION> AGGREGATEFUNCTION::instantiate(const TERM* bindings) const {
    // Starts from a fresh function at its reset values, then copies the shared fields over it, so
    // clone() is not used here.
    std::unique_ptr<AGGREGATEFUNCTION> f = makeAggregateFunction(kind);
    if (!f) return nullptr;
    f->elementTerms = elementTerms;
    f->groundSetIndex = groundSetIndex;
    f->lower = lower;
    f->upper = upper;
    if (!body.empty()) f->body.addLiteral(LITERAL(ATOM(body.literals[0], bindings), false));
    if (groundSet) f->groundSet = std::make_unique<GROUNDSET>(*groundSet);
    // Carries the subclass extremes or product state over; for #count and #sum setExtra does
    // nothing.
    f->setExtra(extra1(), extra2());
    return f;
}

void SUMFUNCTION::setTruthValue(const TERM& value, bool isTrue) {
    // A true element raises the lower bound; a false one takes back the value that addUndefined
    // added to upper. For example, addUndefined(3) gives upper 3, then false gives upper 0.
    int64_t v = integerCheck(value);
    if (isTrue)
        lower = saturatingAdd(lower, v);
    else
        upper = saturatingAdd(upper, -v);
}

void MAXFUNCTION::addUndefined(const TERM& value) {
    int32_t v = static_cast<int32_t>(integerCheck(value));
    // For example, undefined 5 and 9 give upper 9 and lower INT_MIN; making 5 true then gives
    // lower 5.
    potentialMax = std::max(potentialMax, v);
    lower = trueMax;
    upper = std::max(potentialMax, trueMax);
}

void MAXFUNCTION::setTruthValue(const TERM& value, bool isTrue) {
    // A false element leaves potentialMax unchanged, so upper stays at the largest value ever
    // added.
    if (isTrue) trueMax = std::max(trueMax, static_cast<int32_t>(integerCheck(value)));
    lower = trueMax;
    upper = std::max(potentialMax, trueMax);
}

void MAXFUNCTION::setExtra(int64_t first, int64_t second) {
    potentialMax = static_cast<int32_t>(first);
    trueMax = static_cast<int32_t>(second);
}

void MINFUNCTION::addUndefined(const TERM& value) {
    int32_t v = static_cast<int32_t>(integerCheck(value));
    // INT_MIN works as "no value yet" here, so the first value always replaces it, for example 4
    // and then 2 give potentialMin 2.
    if (potentialMin == INT_MIN || v < potentialMin) potentialMin = v;
    lower = std::min(potentialMin, trueMin);
    // The upper bound stays at INT_MAX until an element becomes true.
    upper = trueMin;
}

void MINFUNCTION::setTruthValue(const TERM& value, bool isTrue) {
    if (isTrue) {
        int32_t v = static_cast<int32_t>(integerCheck(value));
        if (trueMin == INT_MAX || v < trueMin) trueMin = v;
    }
    lower = std::min(potentialMin, trueMin);
    upper = trueMin;
}

void MINFUNCTION::setExtra(int64_t first, int64_t second) {
    potentialMin = static_cast<int32_t>(first);
    trueMin = static_cast<int32_t>(second);
}

void TIMESFUNCTION::addUndefined(const TERM& value) {
    int64_t v = integerCheck(value);
    // Only positive values enlarge the upper bound; zeros are counted, and negative values change
    // neither bound.
    if (v > 0) upper = saturatingMul(upper, v);
    if (v == 0) ++undefinedZeros;
}

void TIMESFUNCTION::setTruthValue(const TERM& value, bool isTrue) {
    int64_t v = integerCheck(value);
    // The counter is decremented before the early return so that it stays exact even once the
    // product is fixed at 0.
    if (v == 0 && undefinedZeros > 0) --undefinedZeros;
    if (lower == 0 && upper == 0 && trueProduct == 0) return;  // certainly 0 already
    if (isTrue) {
        // Example: undefined 2 and 3 give upper 6; making 2 true with lower 0 gives trueProduct 2;
        // making 3 false gives upper 2.
        if (lower != 0)
            lower = saturatingMul(lower, v);
        else
            trueProduct = saturatingMul(trueProduct, v);
        // A true 0 makes every product 0, so the upper bound falls to 0.
        if (trueProduct == 0) upper = 0;
    } else if (v > 0) {
        // Only positive values were multiplied into the upper bound. A
        // saturated bound cannot be divided back; it stays an upper bound
        // until the generator recomputes it from the set.
        if (!isSaturated(upper)) upper /= v;
    } else if (v == 0 && undefinedZeros == 0) {
        lower = trueProduct;  // the last undefined 0 is gone
    }
}

void TIMESFUNCTION::finalizeBounds() {
    // Called once collection is done: with no undefined zero left, the true product becomes the
    // lower bound, as in the example above with lower 2.
    if (undefinedZeros == 0) lower = trueProduct;
    if (trueProduct == 0) upper = 0;
}

void TIMESFUNCTION::setExtra(int64_t first, int64_t second) {
    trueProduct = first;
    undefinedZeros = second;
}

AGGREGATEATOM::AGGREGATEATOM(const AGGREGATEATOM& other)
    : function(other.function ? other.function->clone() : nullptr),
      aggregateIndex(other.aggregateIndex),
      lowerGuard(other.lowerGuard),
      lowerInclusive(other.lowerInclusive),
      upperGuard(other.upperGuard),
      upperInclusive(other.upperInclusive),
      assignment(other.assignment) {}

// The integer value of a guard under bindings (a variable must be bound).
static int64_t guardValue(const TERM& g, const TERM* bindings) {
    // A variable guard is read from bindings at its index, so that slot must hold an integer.
    const TERM& t = g.kind == TERM_VARIABLE ? bindings[g.index] : g;
    return integerValue(t);
}

AGGREGATEATOM::AGGREGATEATOM(const AGGREGATEATOM& pattern, const TERM* bindings)
    : assignment(pattern.assignment) {
    if (pattern.lowerGuard.kind == TERM_VARIABLE || pattern.lowerGuard.kind == TERM_INTEGER) {
        // A strict lower guard becomes inclusive by adding 1, so "3 <" turns into 4; the result is
        // clamped into the int32 range.
        int64_t v = guardValue(pattern.lowerGuard, bindings) + (pattern.lowerInclusive ? 0 : 1);
        lowerGuard = integerTerm(static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)));
    } else {
        lowerGuard = pattern.lowerGuard;
    }
    if (pattern.upperGuard.kind == TERM_VARIABLE || pattern.upperGuard.kind == TERM_INTEGER) {
        // A strict upper guard loses 1, so "< 10" turns into 9; a null guard, being neither
        // variable nor integer, is copied unchanged.
        int64_t v = guardValue(pattern.upperGuard, bindings) - (pattern.upperInclusive ? 0 : 1);
        upperGuard = integerTerm(static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)));
    } else {
        upperGuard = pattern.upperGuard;
    }
    lowerInclusive = upperInclusive = 1;
    const AGGREGATEFUNCTION& f = pattern.fn();
    // pattern.fn() may be the interned function; the instantiated copy is always owned by this
    // atom.
    function = f.instantiate(bindings);
}

AGGREGATEFUNCTION& AGGREGATEATOM::fn() const {
    if (function) return *function;
    // Requires a valid aggregateIndex whenever no function is owned.
    return *aggregatesByIndex[aggregateIndex];
}

}  // namespace veltra
