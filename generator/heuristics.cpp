// generator/heuristics.cpp: the comparison criteria over lookahead records,
// the combination of a literal's record with its complement's, and the
// bounded candidate list they rank. What a criterion and a combination kind
// are comes from the tables of generator/criteria.h. The code of each row is
// generated from them at compile time (templates over the row, called
// through an array with one entry per row), and a criteria list is prepared
// once into the factors of the numbers that are linear in the counters, so
// that ranking reads no table at run time.
#include "generator/heuristics.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <iostream>
#include <limits>
#include <utility>

#include "core/finish.h"
#include "generator/criteria.h"

namespace veltra {

namespace {

using WIDEINT = __int128;
using WIDECOST = unsigned __int128;
using COSTFIELD = COSTPOINTER HEURISTICINFO::*;

constexpr int counterCount = HEURISTICINFO::counterCount;
constexpr int madeTrueAt = counterPosition(&HEURISTICINFO::madeTrue);
constexpr int headCycleRulesAt = counterPosition(&HEURISTICINFO::headCycleRulesSupported);
constexpr int madeTrueInHeadCyclesAt = counterPosition(&HEURISTICINFO::madeTrueInHeadCycles);

// ---------------------------------------------------------------------------
// Records as the criteria read them.

// A record's counters, and its cost vectors read from the record: the
// resulting cost less base on its first baseSlots levels, in wide
// arithmetic. No record reads as all zero without costs.
struct RECORDVIEW {
    int32_t c[counterCount];
    const HEURISTICINFO* record = nullptr;
    const uint64_t* base = nullptr;
    uint32_t baseSlots = 0;
};

void viewRecord(const HEURISTICINFO* x, RECORDVIEW& v, const uint64_t* base = nullptr, uint32_t baseSlots = 0) {
    x ? x->getCounters(v.c) : std::fill(v.c, v.c + counterCount, 0);
    v.record = x;
    v.base = base;
    v.baseSlots = baseSlots;
}

// A combined record: counters and costs wide enough for every combination,
// so that products and scaling never overflow.
struct WIDEINFO {
    WIDEINT c[counterCount] = {};
    bool hasCost = false;
    std::vector<WIDECOST> resultingCost, satisfiedWeakCost;
};

int64_t count(const RECORDVIEW& x, int i) { return x.c[i]; }
WIDEINT count(const WIDEINFO& x, int i) { return x.c[i]; }
bool hasCost(const RECORDVIEW& x) { return x.record && x.record->resultingCost && x.record->satisfiedWeakCost; }
bool hasCost(const WIDEINFO& x) { return x.hasCost; }
size_t costSize(const RECORDVIEW& x, COSTFIELD f) { return (x.record->*f)->size(); }
WIDECOST costAt(const RECORDVIEW& x, COSTFIELD f, size_t i) {
    const WIDECOST v = (x.record->*f)->values[i];
    return f == &HEURISTICINFO::resultingCost && i < x.baseSlots ? v - x.base[i] : v;
}
template <class W>  // WIDEINFO, const or not
auto& costsOf(W& x, COSTFIELD f) {
    return f == &HEURISTICINFO::resultingCost ? x.resultingCost : x.satisfiedWeakCost;
}
size_t costSize(const WIDEINFO& x, COSTFIELD f) { return costsOf(x, f).size(); }
WIDECOST costAt(const WIDEINFO& x, COSTFIELD f, size_t i) { return costsOf(x, f)[i]; }
constexpr COSTFIELD costFields[] = {&HEURISTICINFO::resultingCost, &HEURISTICINFO::satisfiedWeakCost};

void wideOf(const RECORDVIEW& x, WIDEINFO& w) {
    for (int i = 0; i < counterCount; ++i) w.c[i] = x.c[i];
    w.hasCost = hasCost(x);
    for (COSTFIELD f : costFields) {
        std::vector<WIDECOST>& to = costsOf(w, f);
        to.resize(w.hasCost ? costSize(x, f) : 0);
        for (size_t i = 0; i < to.size(); ++i) to[i] = costAt(x, f, i);
    }
}

void scaleWide(WIDEINFO& x, WIDEINT k) {
    for (WIDEINT& v : x.c) v *= k;
    for (WIDECOST& v : x.resultingCost) v *= WIDECOST(k);
    for (WIDECOST& v : x.satisfiedWeakCost) v *= WIDECOST(k);
}

// The sign of a - b. Numbers of a record's counters stay far inside 64
// bits; wide ones differ as in two's complement, wrapping (only the ratios
// of negative counts come near the ends of the range).
int compareNumbers(int64_t a, int64_t b) { return a > b ? 1 : (a < b ? -1 : 0); }
int compareNumbers(WIDEINT a, WIDEINT b) {
    const WIDEINT d = WIDEINT(WIDECOST(a) - WIDECOST(b));
    return d > 0 ? 1 : (d < 0 ? -1 : 0);
}

// Cost vectors of one field compared from the highest level down; vectors
// of different lengths tie.
template <class REC>
int compareCosts(const REC& a, const REC& b, COSTFIELD f) {
    const size_t n = costSize(a, f);
    if (n != costSize(b, f)) return 0;
    for (size_t i = n; i-- > 0;) {
        const WIDECOST x = costAt(a, f, i), y = costAt(b, f, i);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

// headCycleRulesSupported * 1000 / (madeTrueInHeadCycles + 1), unsigned; in
// 64 bits where that is exact.
WIDEINT headCycleRatio(WIDEINT supported, WIDEINT madeTrue) {
    const WIDECOST s = WIDECOST(supported), m = WIDECOST(madeTrue);
    if (m == 0) return WIDEINT(s * 1000);
    if (s >> 54 == 0 && m >> 63 == 0) return WIDEINT(uint64_t(s) * 1000 / (uint64_t(m) + 1));
    return WIDEINT(s * 1000 / (m + 1));
}

[[noreturn]] void invalidCriterion(uint32_t base) {
    std::cerr << base << ": Invalid heuristic comparison index.\n";
    finish(1);
}

// ---------------------------------------------------------------------------
// A criterion over one record, per row.

// A linear form over x's counters, unrolled: terms of factor 0 fold away.
template <class REC, size_t... J>
[[gnu::always_inline]] inline auto formValue(const COUNTERFORM& f, const REC& x, std::index_sequence<J...>) {
    using T = decltype(count(x, 0));
    return (T(0) + ... + (T(f.factor[J]) * count(x, int(J))));
}
template <class REC>
[[gnu::always_inline]] inline auto formValue(const COUNTERFORM& f, const REC& x) {
    return formValue(f, x, std::make_index_sequence<counterCount>());
}

template <uint32_t C, class REC, size_t... Q>
[[gnu::always_inline]] inline auto weighedValue(const REC& x, std::index_sequence<Q...>) {
    constexpr const CRITERION& row = criterionTable[C];
    using T = decltype(count(x, 0));
    return (T(0) + ... + (T(row.weight[Q]) * formValue(row.quantity[Q], x)));
}

// Row C's number for x (the criteria defined by a number).
template <uint32_t C, class REC>
[[gnu::always_inline]] inline auto aloneValue(const REC& x) {
    constexpr const CRITERION& row = criterionTable[C];
    using T = decltype(count(x, 0));
    if constexpr (row.form == FORM::RATIO)
        return headCycleRatio(count(x, headCycleRulesAt), count(x, madeTrueInHeadCyclesAt));
    else if constexpr (row.form == FORM::NONZERO)
        return T(formValue(row.quantity[0], x) != 0);
    else
        return weighedValue<C>(x, std::make_index_sequence<criterionTable[C].quantities>());
}

template <uint32_t C, class REC, size_t... I>
int compareInTurn(const REC& a, const REC& b, std::index_sequence<I...>);

// Row C's result for records a and b alone (above 0: a is better).
template <uint32_t C, class REC>
int compareAlone(const REC& a, const REC& b) {
    constexpr const CRITERION& row = criterionTable[C];
    if constexpr (row.form == FORM::INVALID) {
        invalidCriterion(C);
    } else if constexpr (row.form == FORM::COST) {
        if (!hasCost(a) || !hasCost(b)) return 0;
        const int r = compareCosts(a, b, row.costField);
        return row.lowerIsBetter ? -r : r;
    } else if constexpr (row.form == FORM::SEQUENCE) {
        return compareInTurn<C>(a, b, std::make_index_sequence<criterionTable[C].sequenceLength>());
    } else {
        if (row.zeroRule && (count(a, madeTrueAt) == 0) != (count(b, madeTrueAt) == 0)) return 0;
        return compareNumbers(aloneValue<C>(a), aloneValue<C>(b));
    }
}

template <uint32_t C, class REC, size_t... I>
int compareInTurn(const REC& a, const REC& b, std::index_sequence<I...>) {
    int r = 0;
    (void)(((r = compareAlone<criterionTable[C].sequence[I]>(a, b)) != 0) || ...);
    return r != 0 ? r : 1;
}

// ---------------------------------------------------------------------------
// Combination kinds, per row of their table.

// Kind K's join of a literal's value a with its complement's value b.
template <size_t K>
[[gnu::always_inline]] inline WIDEINT combineAs(WIDEINT a, WIDEINT b) {
    constexpr COMBINATION k = combinationOf(K);
    if constexpr (k.shape == SHAPE::SUM) {
        return k.first * a + k.second * b;
    } else if constexpr (k.shape == SHAPE::PICK) {
        const WIDEINT lo = a < b ? a : b, hi = a < b ? b : a;
        return k.first * lo + k.second * hi;
    } else if constexpr (k.shape == SHAPE::PRODUCT) {
        if constexpr (k.shifted) return (a + 1) * (b + 1);
        if constexpr (!k.plusBoth) return k.scale * a * b;
        if (a >= 0 && b >= 0) return k.scale * a * b + a + b;
        return a + b < 0 ? a + b : a + b - k.scale * a * b;
    } else {
        return 0;
    }
}

// f(kind's row index as a constant; combinationCount for kinds without a row).
template <class F, size_t... K>
auto onKind(int32_t kind, F&& f, std::index_sequence<K...>) {
    decltype(f(std::integral_constant<size_t, 0>())) r{};
    const bool found = ((kind == int32_t(K) && ((r = f(std::integral_constant<size_t, K>())), true)) || ...);
    if (!found) r = f(std::integral_constant<size_t, combinationCount>());
    return r;
}
template <class F>
auto onKind(int32_t kind, F&& f) {
    return onKind(kind, f, std::make_index_sequence<combinationCount>());
}

int compareAloneAt(uint32_t c, const RECORDVIEW& a, const RECORDVIEW& b);

// Whether q counts as worse than o under the criteria list (ties: o is worse).
bool complementIsWorse(const RECORDVIEW& o, const RECORDVIEW& q, const std::vector<int32_t>& criteria) {
    for (int32_t c : criteria)
        if (int r = compareAloneAt(uint32_t(c), q, o)) return r < 0;
    return false;
}

// out := join(x, y) counter by counter, and level by level for the costs
// when both have them (join of two WIDEINT, of two WIDECOST).
template <class JOIN>
void joinWide(const RECORDVIEW& x, const RECORDVIEW& y, JOIN join, WIDEINFO& out) {
    for (int i = 0; i < counterCount; ++i) out.c[i] = join(WIDEINT(x.c[i]), WIDEINT(y.c[i]));
    out.hasCost = hasCost(x) && hasCost(y);
    for (COSTFIELD f : costFields) {
        std::vector<WIDECOST>& to = costsOf(out, f);
        to.resize(out.hasCost ? std::min(costSize(x, f), costSize(y, f)) : 0);
        for (size_t i = 0; i < to.size(); ++i) to[i] = join(costAt(x, f, i), costAt(y, f, i));
    }
}

// The entry's own record o and complement record q joined by kind K.
template <size_t K>
void combineRecordsAs(const RECORDVIEW& o, const RECORDVIEW& q, const std::vector<int32_t>& criteria, WIDEINFO& out) {
    static constexpr COMBINATION k = combinationOf(K);
    // Weighted sums, and products, the costs as when not shifted.
    auto sum = [](auto a, auto b) { return decltype(a)(k.first) * a + decltype(a)(k.second) * b; };
    auto product = [](auto a, auto b) {
        using T = decltype(a);
        if constexpr (k.shifted && std::is_same_v<T, WIDEINT>) return (a + 1) * (b + 1);
        return T(k.scale) * a * b + (k.plusBoth ? a + b : T(0));
    };
    if constexpr (k.shape == SHAPE::SUM) {
        joinWide(o, q, sum, out);
    } else if constexpr (k.shape == SHAPE::PICK) {
        const bool complementWorse = complementIsWorse(o, q, criteria);
        const RECORDVIEW& worse = complementWorse ? q : o;
        const RECORDVIEW& better = complementWorse ? o : q;
        if constexpr (k.first == 0 || k.second == 0) {
            wideOf(k.second == 0 ? worse : better, out);
            if constexpr ((k.first | k.second) != 1) scaleWide(out, k.first | k.second);
        } else {
            joinWide(worse, better, sum, out);
        }
    } else if constexpr (k.shape == SHAPE::PRODUCT) {
        joinWide(o, q, product, out);
    } else {
        for (WIDEINT& v : out.c) v = 0;
        out.hasCost = false;
        out.resultingCost.clear();
        out.satisfiedWeakCost.clear();
    }
}

// ---------------------------------------------------------------------------
// A criterion over entries (a literal's record and its complement's), per row.

// One entry as the criteria read it, and its records combined by each kind
// asked for so far.
struct ENTRYVIEW {
    RECORDVIEW own, complement;
    uint32_t joined = 0;                      // bit k: combined[k] is up to date
    WIDEINFO combined[combinationCount + 1];  // the last: kinds without a row
};

void viewOf(const HEURISTICINFO& record, const HEURISTICINFO* complement, ENTRYVIEW& v,
            const uint64_t* base = nullptr, uint32_t baseSlots = 0) {
    viewRecord(&record, v.own, base, baseSlots);
    viewRecord(complement, v.complement, base, baseSlots);
    v.joined = 0;
}
void viewOf(const PTCANDIDATE& e, ENTRYVIEW& v) { viewOf(e.literalInfo, e.complementInfo.get(), v); }

// The entry's records combined by kind.
const WIDEINFO& combinedOf(ENTRYVIEW& v, int32_t kind, const std::vector<int32_t>& criteria) {
    const uint32_t slot = kind >= 0 && uint32_t(kind) < combinationCount ? uint32_t(kind) : combinationCount;
    WIDEINFO& out = v.combined[slot];
    if (!(v.joined >> slot & 1)) {
        v.joined |= 1u << slot;
        onKind(kind, [&](auto k) {
            combineRecordsAs<decltype(k)::value>(v.own, v.complement, criteria, out);
            return 0;
        });
    }
    return out;
}

bool viewsDisagree(int32_t kind, ENTRYVIEW& a, ENTRYVIEW& b, const std::vector<int32_t>& criteria) {
    const bool aZero = combinedOf(a, kind, criteria).c[madeTrueAt] == 0;
    return aZero != (combinedOf(b, kind, criteria).c[madeTrueAt] == 0);
}

template <uint32_t C, size_t K, size_t... Q>
[[gnu::always_inline]] inline WIDEINT jointSum(const ENTRYVIEW& v, std::index_sequence<Q...>) {
    constexpr const CRITERION& row = criterionTable[C];
    return (WIDEINT(0) + ... +
            (WIDEINT(row.jointWeight[Q]) *
             combineAs<K>(formValue(row.quantity[Q], v.own), formValue(row.quantity[Q], v.complement))));
}

// Row C's number for an entry under kind K, for rows that join quantities.
template <uint32_t C, size_t K>
[[gnu::always_inline]] inline WIDEINT jointValue(const ENTRYVIEW& v) {
    constexpr const CRITERION& row = criterionTable[C];
    static_assert(row.form == FORM::LINEAR || row.form == FORM::RATIO, "only numbers join by quantity");
    if constexpr (row.form == FORM::RATIO)
        return combineAs<K>(aloneValue<C>(v.own), aloneValue<C>(v.complement));
    else
        return jointSum<C, K>(v, std::make_index_sequence<criterionTable[C].quantities>());
}

// Row C's result for entries a and b under kind.
template <uint32_t C>
int compareJoint(int32_t kind, ENTRYVIEW& a, ENTRYVIEW& b, const std::vector<int32_t>& criteria) {
    constexpr const CRITERION& row = criterionTable[C];
    if constexpr (row.form == FORM::INVALID) {
        invalidCriterion(C);
    } else if constexpr (row.joint == JOINT::QUANTITIES) {
        if (row.zeroRule && viewsDisagree(kind, a, b, criteria)) return 0;
        return onKind(kind, [&](auto k) {
            constexpr size_t K = decltype(k)::value;
            return compareNumbers(jointValue<C, K>(a), jointValue<C, K>(b));
        });
    } else {
        return compareAlone<C>(combinedOf(a, kind, criteria), combinedOf(b, kind, criteria));
    }
}

// Row C's number for an entry: of its own record alone, or of its two
// records under kind. Records ranked by number carry no costs, so that the
// cost criteria tie (0).
template <uint32_t C>
WIDEINT entryValue(int32_t kind, ENTRYVIEW& v, bool combine, const std::vector<int32_t>& criteria) {
    constexpr const CRITERION& row = criterionTable[C];
    if constexpr (row.form == FORM::INVALID || row.form == FORM::COST || row.form == FORM::SEQUENCE) {
        return 0;
    } else if (!combine) {
        return aloneValue<C>(v.own);
    } else if constexpr (row.joint == JOINT::QUANTITIES) {
        return onKind(kind, [&](auto k) { return jointValue<C, decltype(k)::value>(v); });
    } else {
        return aloneValue<C>(combinedOf(v, kind, criteria));
    }
}

// The code of each row of the criteria table.
struct ROWCODE {
    int (*alone)(const RECORDVIEW&, const RECORDVIEW&);
    int (*joint)(int32_t kind, ENTRYVIEW&, ENTRYVIEW&, const std::vector<int32_t>& criteria);
    WIDEINT (*value)(int32_t kind, ENTRYVIEW&, bool combine, const std::vector<int32_t>& criteria);
};
template <size_t... C>
constexpr std::array<ROWCODE, sizeof...(C)> codeOfRows(std::index_sequence<C...>) {
    return {{ROWCODE{&compareAlone<C, RECORDVIEW>, &compareJoint<C>, &entryValue<C>}...}};
}
constexpr std::array<ROWCODE, criterionCount> criterionCode = codeOfRows(std::make_index_sequence<criterionCount>());

const ROWCODE& codeOf(uint32_t base) {
    if (base >= criterionCount) invalidCriterion(base);
    return criterionCode[base];
}

// Criterion index c (1000 and more reverse it) for two records, for two entries.
int compareAloneAt(uint32_t c, const RECORDVIEW& a, const RECORDVIEW& b) {
    const int r = codeOf(c % 1000).alone(a, b);
    return isReversed(c) ? -r : r;
}
int compareJointAt(uint32_t c, int32_t kind, ENTRYVIEW& a, ENTRYVIEW& b, const std::vector<int32_t>& criteria) {
    const int r = codeOf(c % 1000).joint(kind, a, b, criteria);
    return isReversed(c) ? -r : r;
}

// ---------------------------------------------------------------------------
// Criteria lists prepared for ranking.

// The factors of the number that criterion index c gives an entry of a
// list, counters 0 to 11 of its own record and 12 to 23 of its complement's
// (records without costs); false when that number is not linear in them.
bool linearFactors(uint32_t c, int32_t kind, bool combine, int64_t (&factor)[2 * counterCount]) {
    const CRITERION& row = criterionOf(c);
    std::fill(factor, factor + 2 * counterCount, 0);
    if (row.form == FORM::COST) return true;
    if (row.form != FORM::LINEAR) return false;
    const COMBINATION k = combinationOf(kind);
    int64_t own = 1, other = 0;
    if (combine && k.shape == SHAPE::NONE) return true;
    if (combine && k.shape != SHAPE::SUM) return false;
    if (combine) own = k.first, other = k.second;
    const int8_t* weight = combine && row.joint == JOINT::QUANTITIES ? row.jointWeight : row.weight;
    const int64_t sign = isReversed(c) ? -1 : 1;
    for (int t = 0; t < row.quantities; ++t)
        for (int j = 0; j < counterCount; ++j) {
            const int64_t f = sign * weight[t] * row.quantity[t].factor[j];
            factor[j] += own * f;
            factor[counterCount + j] += other * f;
        }
    return true;
}

// A list with its kinds, each position's criterion, kind and direction, and
// where the list ranks by number, the nonzero factors of the linear numbers.
struct LISTPLAN {
    std::vector<int32_t> criteria, kinds;
    bool combine = false;
    struct POSITION {
        uint32_t index, base;
        int32_t kind;
        bool linear;
        uint32_t firstTerm, endTerm;
    };
    std::vector<POSITION> positions;
    std::vector<PACKEDKEY::TERM> terms;
    bool keyed = true;  // every criterion ranks by one number per entry
};

bool rankedByNumber(const CRITERION& row) {
    return row.form != FORM::INVALID && row.form != FORM::SEQUENCE && !row.zeroRule;
}

// The list prepared; the last list asked for is kept.
const LISTPLAN& planOf(const std::vector<int32_t>& criteria, const std::vector<int32_t>& kinds, bool combine) {
    static LISTPLAN plan;
    static bool made = false;
    if (made && plan.combine == combine && plan.criteria == criteria && plan.kinds == kinds) return plan;
    made = true;
    plan = LISTPLAN();
    plan.criteria = criteria;
    plan.kinds = kinds;
    plan.combine = combine;
    for (size_t i = 0; i < criteria.size(); ++i) {
        const uint32_t c = uint32_t(criteria[i]);
        LISTPLAN::POSITION p{c, c % 1000, i < kinds.size() ? kinds[i] : 0, false, 0, 0};
        plan.keyed = plan.keyed && rankedByNumber(criterionOf(c));
        int64_t factor[2 * counterCount];
        p.linear = linearFactors(c, p.kind, combine, factor);
        p.firstTerm = uint32_t(plan.terms.size());
        for (int j = 0; j < 2 * counterCount && p.linear; ++j)
            if (factor[j] != 0) plan.terms.push_back(PACKEDKEY::TERM{j, int32_t(factor[j])});
        p.endTerm = uint32_t(plan.terms.size());
        plan.positions.push_back(p);
    }
    return plan;
}

// Views for the public entry points; one thread, and each use is done
// before another of the same view begins.
ENTRYVIEW& view(int i) {
    static ENTRYVIEW views[6];
    return views[i];
}

// Linear forms of 32-bit counters with small factors stay far inside 64 bits.
int64_t linearValue(const PACKEDKEY::TERM* term, const PACKEDKEY::TERM* end, const int32_t* counts) {
    int64_t sum = 0;
    for (; term != end; ++term) sum += int64_t(term->factor) * counts[term->counter];
    return sum;
}

// The numbers of a list that ranks by number, one per position.
void numbersOf(const LISTPLAN& plan, const HEURISTICINFO& record, const HEURISTICINFO* complement, __int128* key) {
    assert(plan.keyed);
    int32_t counts[2 * counterCount] = {};
    record.getCounters(counts);
    if (complement) complement->getCounters(counts + counterCount);
    ENTRYVIEW* v = nullptr;
    for (size_t i = 0; i < plan.positions.size(); ++i) {
        const LISTPLAN::POSITION& p = plan.positions[i];
        if (p.linear) {
            key[i] = linearValue(plan.terms.data() + p.firstTerm, plan.terms.data() + p.endTerm, counts);
            continue;
        }
        if (!v) {
            v = &view(4);
            viewOf(record, complement, *v);
        }
        const WIDEINT value = criterionCode[p.base].value(p.kind, *v, plan.combine, plan.criteria);
        key[i] = isReversed(p.index) ? -value : value;
    }
}

int32_t clamp32(WIDEINT v) {
    return int32_t(std::clamp<WIDEINT>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
uint64_t clamp64(WIDECOST v) { return uint64_t(std::min<WIDECOST>(v, std::numeric_limits<uint64_t>::max())); }

HEURISTICINFO fromWide(const WIDEINFO& w, const HEURISTICINFO& shape) {
    HEURISTICINFO x;
    int32_t c[counterCount];
    for (int i = 0; i < counterCount; ++i) c[i] = clamp32(w.c[i]);
    x.setCounters(c);
    for (COSTFIELD f : costFields) {
        if (!shape.resultingCost || !shape.satisfiedWeakCost) break;
        x.*f = std::make_unique<COSTVECTOR>((shape.*f)->size());
        const std::vector<WIDECOST>& from = costsOf(w, f);
        for (size_t i = 0; i < from.size() && i < (x.*f)->size(); ++i) (x.*f)->values[i] = clamp64(from[i]);
    }
    return x;
}

}  // namespace

// ---------------------------------------------------------------------------
// The entry points.

int compareByCriterion(uint32_t c, const HEURISTICINFO& a, const HEURISTICINFO& b) {
    RECORDVIEW x, y;
    viewRecord(&a, x);
    viewRecord(&b, y);
    return compareAloneAt(c, x, y);
}

WIDEINT combineCounts(int32_t kind, WIDEINT a, WIDEINT b) {
    return onKind(kind, [&](auto k) { return combineAs<decltype(k)::value>(a, b); });
}

HEURISTICINFO scaleInfo(const HEURISTICINFO& x, int32_t factor) {
    RECORDVIEW v;
    viewRecord(&x, v);
    WIDEINFO w;
    wideOf(v, w);
    scaleWide(w, factor);
    return fromWide(w, x);
}

HEURISTICINFO combineLookaheads(int32_t kind, const PTCANDIDATE& entry, const std::vector<int32_t>& criteria) {
    ENTRYVIEW& v = view(0);
    viewOf(entry, v);
    return fromWide(combinedOf(v, kind, criteria), entry.literalInfo);
}

bool combinedRecordsDisagree(int32_t kind, const PTCANDIDATE& a, const PTCANDIDATE& b,
                             const std::vector<int32_t>& criteria) {
    viewOf(a, view(0));
    viewOf(b, view(1));
    return viewsDisagree(kind, view(0), view(1), criteria);
}

int compareByCombinedCriterion(uint32_t c, int32_t kind, const PTCANDIDATE& a, const PTCANDIDATE& b,
                               const std::vector<int32_t>& criteria) {
    viewOf(a, view(0));
    viewOf(b, view(1));
    return compareJointAt(c, kind, view(0), view(1), criteria);
}

bool criteriaRankByKey(const std::vector<int32_t>& criteria) {
    for (int32_t c : criteria)
        if (!rankedByNumber(criterionOf(uint32_t(c)))) return false;
    return true;
}

bool criteriaRankByKeyWithCosts(const std::vector<int32_t>& criteria, const std::vector<int32_t>& combineKinds,
                                bool combine) {
    if (!criteriaRankByKey(criteria)) return false;
    for (size_t i = 0; i < criteria.size() && combine; ++i) {
        const SHAPE shape = combinationOf(i < combineKinds.size() ? combineKinds[i] : 0).shape;
        if (criterionOf(uint32_t(criteria[i])).form == FORM::COST && shape == SHAPE::PRODUCT) return false;
    }
    return true;
}

size_t rankingKeyWidth(const std::vector<int32_t>& criteria, uint32_t costSlots) {
    size_t width = 0;
    for (int32_t c : criteria) width += costSlots != 0 && criterionOf(uint32_t(c)).form == FORM::COST ? costSlots : 1;
    return width;
}

void rankingKey(const HEURISTICINFO& record, const HEURISTICINFO* complement, const std::vector<int32_t>& criteria,
                const std::vector<int32_t>& combineKinds, bool combine, __int128* key) {
    numbersOf(planOf(criteria, combineKinds, combine), record, complement, key);
}

void rankingKey(const HEURISTICINFO& record, const HEURISTICINFO* complement, const std::vector<int32_t>& criteria,
                const std::vector<int32_t>& combineKinds, bool combine, __int128* key, const uint64_t* base,
                uint32_t costSlots) {
    if (costSlots == 0) {
        rankingKey(record, complement, criteria, combineKinds, combine, key);
        return;
    }
    assert(!combine || complement);
    // The counters' numbers first, one per criterion, then each cost
    // criterion's place widened to its cost numbers.
    const LISTPLAN& plan = planOf(criteria, combineKinds, combine);
    const size_t n = plan.positions.size();
    static std::vector<__int128> numbers;
    numbers.resize(n);
    numbersOf(plan, record, complement, numbers.data());
    ENTRYVIEW& v = view(5);
    viewOf(record, complement, v, base, costSlots);
    size_t at = 0;
    for (size_t i = 0; i < n; ++i) {
        const LISTPLAN::POSITION& p = plan.positions[i];
        const CRITERION& row = criterionOf(p.index);
        if (row.form != FORM::COST) {
            key[at++] = numbers[i];
            continue;
        }
        const bool lowerIsBetter = row.lowerIsBetter != isReversed(p.index);
        auto put = [&](const auto& w) {
            const size_t size = hasCost(w) ? costSize(w, row.costField) : 0;
            for (uint32_t j = costSlots; j-- > 0;) {
                const __int128 value = j < size ? __int128(costAt(w, row.costField, j)) : 0;
                key[at++] = lowerIsBetter ? -value : value;
            }
        };
        if (combine)
            put(combinedOf(v, p.kind, criteria));
        else
            put(v.own);
    }
}

bool planPackedKey(const std::vector<int32_t>& criteria, const std::vector<int32_t>& combineKinds, bool combine,
                   bool headCycles, PACKEDKEY& plan) {
    plan = PACKEDKEY();
    plan.combine = combine;
    if (!criteriaRankByKey(criteria)) return false;
    for (size_t i = 0; i < criteria.size(); ++i) {
        const uint32_t c = uint32_t(criteria[i]);
        const int32_t kind = i < combineKinds.size() ? combineKinds[i] : 0;
        if (combine && combinationOf(kind).shape != SHAPE::SUM) return false;
        PACKEDKEY::COLUMN column;
        column.criterion = int32_t(c);
        column.kind = kind;
        int64_t factor[2 * counterCount];
        if (!linearFactors(c, kind, combine, factor)) {
            // The ratio reads only head-cycle counters, 0 without head cycles.
            if (criterionOf(c).form == FORM::RATIO && !headCycles) continue;
            plan.columns.push_back(column);
            continue;
        }
        column.linear = true;
        column.firstTerm = uint32_t(plan.terms.size());
        for (int j = 0; j < 2 * counterCount; ++j) {
            const int counter = j % counterCount;
            if (!headCycles && (counter == headCycleRulesAt || counter == madeTrueInHeadCyclesAt)) continue;
            if (factor[j] != 0) plan.terms.push_back(PACKEDKEY::TERM{j, int32_t(factor[j])});
        }
        column.endTerm = uint32_t(plan.terms.size());
        if (column.endTerm != column.firstTerm) plan.columns.push_back(column);
    }
    return true;
}

void packedKey(const PACKEDKEY& plan, const HEURISTICINFO& record, const HEURISTICINFO* complement, __int128* key) {
    int32_t counts[2 * counterCount] = {};
    record.getCounters(counts);
    if (complement) complement->getCounters(counts + counterCount);
    ENTRYVIEW* v = nullptr;
    // The numbers of the other forms that rank by number (nonzero, ratio)
    // fit 64 bits too under adding kinds.
    auto value = [&](const PACKEDKEY::COLUMN& column) -> int64_t {
        if (column.linear)
            return linearValue(plan.terms.data() + column.firstTerm, plan.terms.data() + column.endTerm, counts);
        if (!v) {
            v = &view(4);
            viewOf(record, complement, *v);
        }
        static const std::vector<int32_t> none;  // adding kinds pick no record
        const uint32_t c = uint32_t(column.criterion);
        const WIDEINT number = criterionCode[c % 1000].value(column.kind, *v, plan.combine, none);
        return int64_t(isReversed(c) ? -number : number);
    };
    const size_t n = plan.columns.size();
    if (n == 0) {
        key[0] = 0;
        return;
    }
    // The low half biased so that its unsigned order is the signed one.
    const WIDEINT half = WIDEINT(1) << 64;
    for (size_t i = 0; i < n; i += 2) {
        const int64_t high = value(plan.columns[i]);
        const int64_t low = i + 1 < n ? value(plan.columns[i + 1]) : 0;
        key[i / 2] = WIDEINT(high) * half + WIDEINT(uint64_t(low) ^ (uint64_t(1) << 63));
    }
}

void considerCandidate(PTCANDIDATES& list, int32_t atom, bool negative, const HEURISTICINFO& record,
                       const HEURISTICINFO* complement, const std::vector<int32_t>& criteria,
                       const std::vector<int32_t>& combineKinds, bool combine) {
    // The entry, in the spare.
    if (!list.spare) list.spare = std::make_unique<PTCANDIDATE>();
    PTCANDIDATE* e = list.spare.get();
    e->atom = atom;
    e->negative = negative;
    copyRecord(e->literalInfo, record);
    if (!complement) {
        e->complementInfo.reset();
    } else {
        if (!e->complementInfo) e->complementInfo = std::make_unique<HEURISTICINFO>();
        copyRecord(*e->complementInfo, *complement);
    }

    // E against x: by their numbers where the list ranks by number (records
    // without costs), else the first criterion that tells them apart, E
    // viewed once, each x once per comparison.
    const LISTPLAN& plan = planOf(criteria, combineKinds, combine);
    const bool keyed = plan.keyed && !record.resultingCost && !record.satisfiedWeakCost;
    if (keyed) {
        e->key.resize(plan.positions.size());
        numbersOf(plan, record, complement, e->key.data());
    }
    ENTRYVIEW& ev = view(2);
    ENTRYVIEW& xv = view(3);
    bool viewed = false;
    auto compare = [&](const PTCANDIDATE& x) {
        if (keyed && x.key.size() == e->key.size()) {
            for (size_t i = 0; i < e->key.size(); ++i)
                if (e->key[i] != x.key[i]) return e->key[i] > x.key[i] ? 1 : -1;
            return 0;
        }
        if (!viewed) viewOf(*e, ev);
        viewed = true;
        viewOf(x, xv);
        for (const LISTPLAN::POSITION& p : plan.positions) {
            const int r = combine ? compareJointAt(p.index, p.kind, ev, xv, criteria)
                                  : compareAloneAt(p.index, ev.own, xv.own);
            if (r != 0) return r;
        }
        return 0;
    };

    // Worse than every kept entry: at the end, while there is room.
    if (list.candidates.empty() || compare(*list.candidates.back()) < 0) {
        if (list.entryCount < list.capacity) {
            list.candidates.push_back(std::move(list.spare));
            ++list.entryCount;
        }
        return;
    }
    // Before the first entry it is not worse than; the last one drops
    // out when the list is full.
    size_t k = 0;
    while (k < list.candidates.size() && compare(*list.candidates[k]) < 0) ++k;
    list.candidates.insert(list.candidates.begin() + ptrdiff_t(k), std::move(list.spare));
    if (list.entryCount == list.capacity) {
        list.spare = std::move(list.candidates.back());
        list.candidates.pop_back();
    } else {
        ++list.entryCount;
    }
}

bool sameRecord(const HEURISTICINFO& a, const HEURISTICINFO& b) {
    int32_t x[counterCount], y[counterCount];
    a.getCounters(x);
    b.getCounters(y);
    for (int i = 0; i < counterCount; ++i)
        if (x[i] != y[i]) return false;
    auto same = [](const COSTPOINTER& p, const COSTPOINTER& q) {
        return !p == !q && (!p || p->values == q->values);
    };
    return same(a.resultingCost, b.resultingCost) && same(a.satisfiedWeakCost, b.satisfiedWeakCost);
}

void copyRecord(HEURISTICINFO& dst, const HEURISTICINFO& src) {
    int32_t c[counterCount];
    src.getCounters(c);
    dst.setCounters(c);
    auto copyCost = [](COSTPOINTER& d, const COSTPOINTER& s) {
        if (!s) {
            d.reset();
        } else if (d) {
            d->values = s->values;  // same size after the first use: no allocation
        } else {
            d = std::make_unique<COSTVECTOR>(*s);
        }
    };
    copyCost(dst.resultingCost, src.resultingCost);
    copyCost(dst.satisfiedWeakCost, src.satisfiedWeakCost);
}

}  // namespace veltra
