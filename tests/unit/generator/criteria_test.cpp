// The criteria table against a plain evaluation written out from the
// definitions of the criteria and combination kinds: every index, every
// kind, random records with and without costs, from ties to the ends of the
// counters' range; lists ranked into the candidate list; invalid indices
// refused when reached.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>

#include "generator/heuristics.h"

namespace veltra {

namespace {

using WIDE = __int128;
using UWIDE = unsigned __int128;

// A record in wide arithmetic, its counters named as in the definitions.
enum { MT, MT2, MT3, MBT, MBT2, MBT3, SAT, SATCLOSED, CLOSED, DECIDED, HCRULES, HCTRUE, FIELDS };
// Mirrors a record in 128-bit arithmetic so that sums, weighted sums and products of int32
// counters and uint64 costs cannot overflow; f is indexed by the enum above, and costs is true
// only when both cost vectors were present.
struct PLAIN {
    WIDE f[FIELDS] = {};
    bool costs = false;
    std::vector<UWIDE> resulting, satisfied;
};

// A null record gives all counters zero and no costs, which is how a missing complement record
// enters the combined criteria; the order of v must match the enum.
PLAIN plainOf(const HEURISTICINFO* x) {
    PLAIN p;
    if (!x) return p;
    const int32_t v[FIELDS] = {x->madeTrue,       x->madeTrueSupport2,       x->madeTrueSupport3,
                               x->madeMustBeTrue, x->madeMustBeTrueSupport2, x->madeMustBeTrueSupport3,
                               x->itemsSatisfied, x->itemsSatisfiedClosed,   x->itemsClosed,
                               x->atomsDecided,   x->headCycleRulesSupported, x->madeTrueInHeadCycles};
    std::copy(v, v + FIELDS, p.f);
    p.costs = x->resultingCost && x->satisfiedWeakCost;
    if (p.costs) {
        p.resulting.assign(x->resultingCost->values.begin(), x->resultingCost->values.end());
        p.satisfied.assign(x->satisfiedWeakCost->values.begin(), x->satisfiedWeakCost->values.end());
    }
    return p;
}

// The three differences madeTrue minus madeMustBeTrue, at support levels 1, 2 and 3, on which most
// weighted criteria rest.
WIDE d0(const PLAIN& x) { return x.f[MT] - x.f[MBT]; }
WIDE d1(const PLAIN& x) { return x.f[MT2] - x.f[MBT2]; }
WIDE d2(const PLAIN& x) { return x.f[MT3] - x.f[MBT3]; }
// The +1 keeps the divisor above zero: 5 supported head-cycle rules with 1 atom made true gives
// 5000 / 2 = 2500.
WIDE ratio(const PLAIN& x) { return WIDE(UWIDE(x.f[HCRULES]) * 1000 / (UWIDE(x.f[HCTRUE]) + 1)); }
int sgn(WIDE v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// Lies outside -1..1 so it cannot be confused with a comparison result, and plainIndex passes it
// through without negating it.
const int invalid = 99;  // the result of an invalid index

// Compares from the last level down, so the last level weighs most: {1, 5} against {9, 2} decides
// at index 1, where 5 > 2 gives 1. Vectors of different lengths tie.
int costOrder(const std::vector<UWIDE>& a, const std::vector<UWIDE>& b) {
    if (a.size() != b.size()) return 0;
    for (size_t i = a.size(); i-- > 0;)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

// Positive when a ranks above b under the base criterion. zeroRuleSplits is true when exactly one
// record has madeTrue zero, and criteria 1, 3 and 5 then tie.
int plainCriterion(uint32_t base, const PLAIN& a, const PLAIN& b) {
    const bool zeroRuleSplits = (a.f[MT] == 0) != (b.f[MT] == 0);
    switch (base) {
    case 0: return sgn(d0(a) - d0(b));
    case 1: return zeroRuleSplits ? 0 : sgn(d0(a) - d0(b));
    case 2: return sgn(d1(a) - d1(b));
    case 3: return zeroRuleSplits ? 0 : sgn(d1(a) - d1(b));
    case 4: return sgn(d2(a) - d2(b));
    case 5: return zeroRuleSplits ? 0 : sgn(d2(a) - d2(b));
    case 6: return sgn(a.f[SAT] - b.f[SAT]);
    // Negated, so the record with the lower resulting cost ranks higher; cost criteria tie unless
    // both records carry costs.
    case 7: return a.costs && b.costs ? -costOrder(a.resulting, b.resulting) : 0;
    case 8: return a.costs && b.costs ? costOrder(a.satisfied, b.satisfied) : 0;
    case 9: return sgn(a.f[MT] - b.f[MT]);
    case 10: return sgn(a.f[MT2] - b.f[MT2]);
    case 11: return sgn(a.f[MT3] - b.f[MT3]);
    case 12:
        // Chains criteria in this order, and the first that does not tie decides. A full tie gives
        // 1, not 0.
        for (uint32_t k : {0, 2, 4, 15, 7, 8, 9, 10, 11})
            if (int r = plainCriterion(k, a, b)) return r;
        return 1;
    case 13: return int(a.f[MT] != 0) - int(b.f[MT] != 0);
    case 14: return sgn((-d0(a) - 2 * d1(a) - d2(a)) - (-d0(b) - 2 * d1(b) - d2(b)));
    case 15: return sgn(a.f[SATCLOSED] - b.f[SATCLOSED]);
    case 16: return sgn((a.f[SATCLOSED] - a.f[CLOSED]) - (b.f[SATCLOSED] - b.f[CLOSED]));
    case 21: return sgn(a.f[DECIDED] - b.f[DECIDED]);
    case 29: return sgn((d0(a) - 24 * d1(a) - 4 * d2(a)) - (d0(b) - 24 * d1(b) - 4 * d2(b)));
    case 30: return sgn((d0(a) - 8 * d1(a) - 2 * d2(a)) - (d0(b) - 8 * d1(b) - 2 * d2(b)));
    case 31: return sgn((d0(a) - 3 * d1(a) - d2(a)) - (d0(b) - 3 * d1(b) - d2(b)));
    case 33: return sgn((4 * d0(a) - 5 * d1(a) - 2 * d2(a)) - (4 * d0(b) - 5 * d1(b) - 2 * d2(b)));
    case 34: return sgn((9 * d0(a) - 7 * d1(a) - 3 * d2(a)) - (9 * d0(b) - 7 * d1(b) - 3 * d2(b)));
    case 37: return sgn(ratio(a) - ratio(b));
    default: return invalid;
    }
}

// The hundreds and lower digits pick the base; an odd thousands digit reverses the result. For
// example, 1009 is base 9 reversed and 2009 is base 9 as is.
int plainIndex(uint32_t c, const PLAIN& a, const PLAIN& b) {
    const int r = plainCriterion(c % 1000, a, b);
    return r == invalid || (c / 1000) % 2 == 0 ? r : -r;
}

// Kind 2 for a = 2 and b = 3 gives 1024 * 6 + 5 = 6149; for a = -1 and b = 3 the sum 2 is not
// negative, so it gives 2 + 3072 = 3074; for a = -2 and b = 1 it gives -1. Kinds outside 0..8 give
// 0.
WIDE combineValues(int32_t kind, WIDE a, WIDE b) {
    const WIDE lo = std::min(a, b), hi = std::max(a, b);
    switch (kind) {
    case 0: return a + b;
    case 1: return a * b;
    case 2:
        if (a >= 0 && b >= 0) return 1024 * a * b + a + b;
        return a + b < 0 ? a + b : a + b - 1024 * a * b;
    case 3: return (a + 1) * (b + 1);
    case 4: return 2 * a + b;
    case 5: return lo;
    case 6: return hi;
    case 7: return 3 * lo + 2 * hi;
    case 8: return 4 * lo + 3 * hi;
    default: return 0;
    }
}

// x * s + y * t, or x * y (product), counter by counter and cost by cost;
// costs only when both records have them.
PLAIN joined(const PLAIN& x, const PLAIN& y, WIDE s, WIDE t, bool product) {
    PLAIN r;
    for (int i = 0; i < FIELDS; ++i) r.f[i] = product ? x.f[i] * y.f[i] : s * x.f[i] + t * y.f[i];
    r.costs = x.costs && y.costs;
    if (!r.costs) return r;
    for (size_t i = 0; i < std::min(x.resulting.size(), y.resulting.size()); ++i)
        r.resulting.push_back(product ? x.resulting[i] * y.resulting[i]
                                      : UWIDE(s) * x.resulting[i] + UWIDE(t) * y.resulting[i]);
    for (size_t i = 0; i < std::min(x.satisfied.size(), y.satisfied.size()); ++i)
        r.satisfied.push_back(product ? x.satisfied[i] * y.satisfied[i]
                                      : UWIDE(s) * x.satisfied[i] + UWIDE(t) * y.satisfied[i]);
    return r;
}

// Multiplies every counter and cost by k. Kind 2 uses it to weigh the product by 1024 before
// adding the sum.
PLAIN scaled(PLAIN x, WIDE k) {
    for (WIDE& v : x.f) v *= k;
    for (UWIDE& v : x.resulting) v *= UWIDE(k);
    for (UWIDE& v : x.satisfied) v *= UWIDE(k);
    return x;
}

// combineLookaheads: O the own record, Q the complement's.
PLAIN combinedRecord(int32_t kind, const PLAIN& o, const PLAIN& q, const std::vector<int32_t>& criteria) {
    // The first criterion of the list that does not tie decides which record is worse, comparing q
    // against o. If every criterion ties, o counts as the worse one.
    bool qWorse = false;
    for (int32_t c : criteria)
        if (int r = plainIndex(uint32_t(c), q, o)) {
            qWorse = r < 0;
            break;
        }
    const PLAIN& worse = qWorse ? q : o;
    const PLAIN& better = qWorse ? o : q;
    // Kinds 0 to 8 apply combineValues counter by counter and cost by cost. An unknown kind gives
    // an empty record with no costs.
    switch (kind) {
    case 0: return joined(o, q, 1, 1, false);
    case 1: return joined(o, q, 0, 0, true);
    case 2: return joined(scaled(joined(o, q, 0, 0, true), 1024), joined(o, q, 1, 1, false), 1, 1, false);
    case 3: {
        // The costs stay the plain products from joined, and only the counters become (o + 1) * (q
        // + 1).
        PLAIN r = joined(o, q, 0, 0, true);
        for (int i = 0; i < FIELDS; ++i) r.f[i] = (o.f[i] + 1) * (q.f[i] + 1);
        return r;
    }
    case 4: return joined(o, q, 2, 1, false);
    case 5: return worse;
    case 6: return better;
    case 7: return joined(worse, better, 3, 2, false);
    case 8: return joined(worse, better, 4, 3, false);
    default: return PLAIN();
    }
}

// A candidate's own record and its complement's; the complement is all zeros without costs when
// there is none.
struct ENTRY {
    PLAIN own, complement;
};

// The difference-based and weighted bases combine each record's derived value through
// combineValues, and so differ from evaluating the combined record. Every other base is evaluated
// by plainCriterion on the records built by combinedRecord.
int combinedCriterion(uint32_t c, int32_t kind, const ENTRY& a, const ENTRY& b,
                      const std::vector<int32_t>& criteria) {
    const uint32_t base = c % 1000;
    auto cx = [kind](const ENTRY& e, WIDE (*x)(const PLAIN&)) { return combineValues(kind, x(e.own), x(e.complement)); };
    auto weighted = [&](const ENTRY& e, WIDE w0, WIDE w1, WIDE w2) {
        return w0 * cx(e, d0) + w1 * cx(e, d1) + w2 * cx(e, d2);
    };
    const PLAIN ca = combinedRecord(kind, a.own, a.complement, criteria),
                cb = combinedRecord(kind, b.own, b.complement, criteria);
    // Criteria 1, 3 and 5 tie when exactly one combined record has madeTrue zero, judged on the
    // combined records and not on the two sides.
    const bool disagree = (ca.f[MT] == 0) != (cb.f[MT] == 0);
    int r = 0;
    switch (base) {
    case 0: r = sgn(cx(a, d0) - cx(b, d0)); break;
    case 1: r = disagree ? 0 : sgn(cx(a, d0) - cx(b, d0)); break;
    case 2: r = sgn(cx(a, d1) - cx(b, d1)); break;
    case 3: r = disagree ? 0 : sgn(cx(a, d1) - cx(b, d1)); break;
    case 4: r = sgn(cx(a, d2) - cx(b, d2)); break;
    case 5: r = disagree ? 0 : sgn(cx(a, d2) - cx(b, d2)); break;
    case 14: r = sgn(weighted(a, 1, 2, 1) - weighted(b, 1, 2, 1)); break;
    case 29: r = sgn(weighted(a, 1, 24, 4) - weighted(b, 1, 24, 4)); break;
    case 30: r = sgn(weighted(a, 1, 8, 2) - weighted(b, 1, 8, 2)); break;
    case 31: r = sgn(weighted(a, 1, 3, 1) - weighted(b, 1, 3, 1)); break;
    case 33: r = sgn(weighted(a, 4, 5, 2) - weighted(b, 4, 5, 2)); break;
    case 34: r = sgn(weighted(a, 9, 7, 3) - weighted(b, 9, 7, 3)); break;
    case 16: {
        auto balance = [](const PLAIN& x) { return x.f[SATCLOSED] - x.f[CLOSED]; };
        r = sgn(cx(a, balance) - cx(b, balance));
        break;
    }
    case 37: r = sgn(cx(a, ratio) - cx(b, ratio)); break;
    default: r = plainCriterion(base, ca, cb); break;
    }
    return r == invalid || (c / 1000) % 2 == 0 ? r : -r;
}

// Random records: counters from a range (small ones tie), the head-cycle
// counts not negative (they count rules and atoms), costs on two levels when
// asked for.
struct RECORDS {
    // A fixed seed makes every round reproducible, so a failing round number can be replayed.
    std::mt19937 random{20261213};
    // Sizes the record for two cost levels only when costs are asked for, then draws every counter
    // uniformly from -range to range.
    HEURISTICINFO make(int64_t range, bool costs) {
        std::uniform_int_distribution<int64_t> value(-range, range);
        HEURISTICINFO x(costs ? 2 : 0);
        for (int i = 0; i < HEURISTICINFO::counterCount; ++i) x.counter(i) = int32_t(value(random));
        for (int32_t* count : {&x.headCycleRulesSupported, &x.madeTrueInHeadCycles})
            *count = int32_t(std::abs(int64_t(*count)) % (int64_t(1) << 31));
        // Drops both cost pointers so that plainOf sees a record without costs.
        if (!costs) {
            x.resultingCost.reset();
            x.satisfiedWeakCost.reset();
            return x;
        }
        // Small ranges draw costs from 0 to 3 so that cost levels often tie; the other ranges use
        // the whole uint64 range.
        std::uniform_int_distribution<uint64_t> cost(0, range < 10 ? 3 : std::numeric_limits<uint64_t>::max());
        for (COSTPOINTER* v : {&x.resultingCost, &x.satisfiedWeakCost})
            for (uint64_t& level : (*v)->values) level = cost(random);
        return x;
    }
    // Rounds cycle through 2 (frequent ties), 1000, and the int32 maximum (the ends of the range).
    int64_t range(int round) { return round % 3 == 0 ? 2 : round % 3 == 1 ? 1000 : std::numeric_limits<int32_t>::max(); }
};

// The bases plainCriterion defines; every other base should be refused.
const uint32_t validBases[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 21, 29, 30, 31, 33, 34, 37};

// Ignores the thousands digit, which only reverses the order.
bool isValid(uint32_t c) { return std::find(std::begin(validBases), std::end(validBases), c % 1000) != std::end(validBases); }

// Saturates to int32; combined counters are expected at these bounds when the wide value leaves
// the range.
int32_t clamp32(WIDE v) {
    return int32_t(std::min<WIDE>(std::max<WIDE>(v, std::numeric_limits<int32_t>::min()),
                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

TEST(CriteriaTable, EveryCriterionAsDefinedOnRecords) {
    RECORDS records;
    // After x039 the step of 961 jumps to the next thousand (39 + 961 = 1000), so each of bases
    // 0..39 is tried plain and with thousands digits 1, 2 and 3.
    for (uint32_t c = 0; c < 3040; c += c % 1000 == 39 ? 961 : 1) {
        if (!isValid(c)) continue;
        SCOPED_TRACE(c);
        for (int round = 0; round < 300; ++round) {
            // Costs appear on even rounds, but every tenth round b lacks them, and every seventh
            // round b copies a to force full ties.
            const bool costs = round % 2 == 0;
            const HEURISTICINFO a = records.make(records.range(round), costs);
            HEURISTICINFO b = records.make(records.range(round), costs && round % 10 != 0);
            if (round % 7 == 0) copyRecord(b, a);
            ASSERT_EQ(compareByCriterion(c, a, b), plainIndex(c, plainOf(&a), plainOf(&b))) << "round " << round;
        }
    }
}

TEST(CriteriaTable, EveryCriterionAndKindAsDefinedOnEntries) {
    // Entries with and without complement records; a second criterion for
    // the kinds that pick the worse record.
    RECORDS records;
    for (uint32_t base : validBases)
        for (uint32_t c : {base, base + 1000, base + 2000})
            for (int32_t kind = -1; kind <= 10; ++kind) {
                SCOPED_TRACE(testing::Message() << "criterion " << c << " kind " << kind);
                // The list starts with c and continues with 9 and 7, so that kinds 5 to 8, which
                // pick the worse record, have further criteria after a tie.
                const std::vector<int32_t> criteria = {int32_t(c), 9, 7};
                for (int round = 0; round < 100; ++round) {
                    const bool costs = round % 2 == 0;
                    PTCANDIDATE a, b;
                    a.literalInfo = records.make(records.range(round), costs);
                    b.literalInfo = records.make(records.range(round), costs);
                    // The complement's range follows round / 2, so its scale differs from that of
                    // the own records.
                    const int64_t range = records.range(round / 2);
                    // Round % 5 == 0 leaves a without a complement and round % 5 == 1 leaves b
                    // without one.
                    if (round % 5 != 0) a.complementInfo = std::make_unique<HEURISTICINFO>(records.make(range, costs));
                    if (round % 5 != 1) b.complementInfo = std::make_unique<HEURISTICINFO>(records.make(range, costs));
                    const ENTRY x{plainOf(&a.literalInfo), plainOf(a.complementInfo.get())};
                    const ENTRY y{plainOf(&b.literalInfo), plainOf(b.complementInfo.get())};
                    ASSERT_EQ(compareByCombinedCriterion(c, kind, a, b, criteria),
                              combinedCriterion(c, kind, x, y, criteria))
                        << "round " << round;
                    const PLAIN expected = combinedRecord(kind, x.own, x.complement, criteria);
                    const HEURISTICINFO combined = combineLookaheads(kind, a, criteria);
                    for (int i = 0; i < HEURISTICINFO::counterCount; ++i)
                        ASSERT_EQ(combined.counter(i), clamp32(expected.f[i])) << "round " << round << " counter " << i;
                    // A combined record carries costs exactly when both of a's records were drawn
                    // with costs.
                    ASSERT_EQ(bool(combined.resultingCost), costs);
                    for (size_t i = 0; costs && i < 2; ++i) {
                        // Saturates wide cost values to uint64, and gives 0 for a level the
                        // expected vector lacks.
                        auto clamp64 = [](const std::vector<UWIDE>& v, size_t at) {
                            return at < v.size() ? uint64_t(std::min<UWIDE>(v[at], ~uint64_t(0))) : 0;
                        };
                        ASSERT_EQ(combined.resultingCost->values[i], clamp64(expected.resulting, i)) << round;
                        ASSERT_EQ(combined.satisfiedWeakCost->values[i], clamp64(expected.satisfied, i)) << round;
                    }
                    // Checks the scalar combination alone, on derived values that may be negative.
                    const WIDE u = d0(x.own), v = d1(y.own);
                    ASSERT_TRUE(combineCounts(kind, u, v) == combineValues(kind, u, v)) << "round " << round;
                }
            }
}

TEST(CriteriaTable, ListsRankAsDefined) {
    // Random lists, keyed or not (criteria 1, 3, 5 and 12 compare pairs),
    // ranked into a list of three as the list is defined.
    RECORDS records;
    std::mt19937& random = records.random;
    for (int round = 0; round < 2000; ++round) {
        std::vector<int32_t> criteria, kinds;
        // One to four criteria, each with a thousands digit from 0 to 2, and kinds from -1 to 9.
        for (size_t i = 0, n = 1 + random() % 4; i < n; ++i) {
            criteria.push_back(int32_t(validBases[random() % std::size(validBases)] + random() % 3 * 1000));
            kinds.push_back(int32_t(random() % 11) - 1);
        }
        const bool combine = random() % 3 != 0, costs = random() % 3 == 0;
        SCOPED_TRACE(testing::Message() << "round " << round);
        PTCANDIDATES list;
        list.capacity = 3;
        std::vector<std::pair<int32_t, ENTRY>> expected;
        for (int32_t atom = 0; atom < 8; ++atom) {
            // Ranges 1 to 3 keep the counters small, so that ties and non-transitive orders are
            // common.
            const HEURISTICINFO own = records.make(1 + round % 3, costs), other = records.make(1 + round % 3, costs);
            considerCandidate(list, atom, false, own, combine ? &other : nullptr, criteria, kinds, combine);
            const ENTRY e{plainOf(&own), plainOf(combine ? &other : nullptr)};
            auto order = [&](const ENTRY& x) {  // e against x
                for (size_t i = 0; i < criteria.size(); ++i)
                    if (int r = combine ? combinedCriterion(uint32_t(criteria[i]), kinds[i], e, x, criteria)
                                        : plainIndex(uint32_t(criteria[i]), e.own, x.own))
                        return r;
                return 0;
            };
            // Worse than the last one (the criteria need not be transitive):
            // at the end; else before the first one it is not worse than.
            size_t k = 0;
            // An entry that ranks below the current last one goes to the end even if it would beat
            // an earlier entry; otherwise it goes before the first entry it does not rank below.
            if (!expected.empty() && order(expected.back().second) < 0) k = expected.size();
            while (k < expected.size() && order(expected[k].second) < 0) ++k;
            expected.insert(expected.begin() + ptrdiff_t(k), {atom, e});
            // Only the first capacity entries are kept, so with 8 atoms and capacity 3 the best 3
            // in this order remain.
            if (expected.size() > list.capacity) expected.pop_back();
        }
        ASSERT_EQ(list.candidates.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(list.candidates[i]->atom, expected[i].first) << i;
    }
}

TEST(CriteriaTableDeathTest, InvalidIndicesAreRefusedWhenReached) {
    const HEURISTICINFO a, b;
    PTCANDIDATE x, y;
    for (uint32_t c : {17u, 20u, 22u, 28u, 32u, 35u, 36u, 38u, 999u, 1019u, 2032u, 3036u}) {
        SCOPED_TRACE(c);
        // The regex is anchored and uses the base only, so 2032 must report 32.
        const std::string message = "^" + std::to_string(c % 1000) + ": Invalid heuristic comparison index.\n$";
        EXPECT_EXIT(compareByCriterion(c, a, b), testing::ExitedWithCode(1), message);
        EXPECT_EXIT(compareByCombinedCriterion(c, 0, x, y, {0}), testing::ExitedWithCode(1), message);
    }
    // Only when reached: a criterion that decides first hides it, one that
    // ties does not; kinds that pick a record apply the list.
    const std::vector<int32_t> hidden = {9, 17}, kinds = {0, 0};
    // Under criterion 9, x's madeTrue of 1 decides the comparison before invalid base 17 is
    // reached.
    x.literalInfo.madeTrue = 1;
    EXPECT_EQ(compareByCombinedCriterion(9, 0, x, y, hidden), 1);
    // Kind 5 runs the criteria list to pick the worse record. With y against y, criterion 0 ties
    // and 17 is reached.
    EXPECT_EXIT(compareByCombinedCriterion(9, 5, y, y, {0, 17}), testing::ExitedWithCode(1), "^17: Invalid");
    PTCANDIDATES list;
    considerCandidate(list, 0, false, x.literalInfo, nullptr, hidden, kinds, false);
    considerCandidate(list, 1, false, y.literalInfo, nullptr, hidden, kinds, false);
    EXPECT_EQ(list.candidates.size(), 2u);
    // The third candidate ties with an entry already listed under criterion 9, so ranking it
    // reaches 17.
    EXPECT_EXIT(considerCandidate(list, 2, false, y.literalInfo, nullptr, hidden, kinds, false),
                testing::ExitedWithCode(1), "^17: Invalid");
}

}  // namespace veltra
