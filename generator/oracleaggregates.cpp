// generator/oracleaggregates.cpp: the oracle's aggregate atoms as native
// constraints of its solver, so that no model it finds breaks one. A #count
// or a #sum of values of at least 0 ties its atom to weighted sums over the
// elements in both directions; a #max or #min becomes the clauses it amounts
// to (a true element within the guards, none beyond the one it must not
// pass). #times and sums with negative values stay free: the formula is then
// weaker, never wrong. Sums over the same elements are related by clauses,
// so that two that contradict each other do so at once.
#include <algorithm>
#include <climits>

#include "core/tunables.h"
#include "generator/modelgenerator.h"
#include "generator/oracle.h"

namespace veltra {

namespace {

// The value of an element of a #sum, #max or #min set; false when it is not
// an integer.
bool integerElement(const GROUNDSETELEMENT& e, int64_t& value) {
    if (e.value.kind != TERM_INTEGER) return false;
    value = integerValue(e.value);
    return true;
}

}  // namespace

// Whether an atom holds in the interpretation the formula is built from
// (true or must-be-true): what the aggregate functions' bounds count.
bool REFUTATIONORACLE::trueWhenBuilt(const INTERPRETATION& I, int32_t atom) const {
    return isTrueOrMustBeTrue(I.values[size_t(atom)]);
}

void REFUTATIONORACLE::encodeAggregates(const INTERPRETATION& I) {
    for (int32_t x = 0; x < atomCount; ++x) {
        if (!isAggregate[size_t(x)]) continue;
        const int32_t gi = g->aggregateOfAtom(x);
        if (gi < 0) continue;
        const AGGREGATEFUNCTION& f = g->aggregateFunction(gi);
        const AGGREGATEATOMINFO& info = g->aggregates.aggregateAtomInfo[size_t(g->aggregates.aggregateAtomSlot[size_t(x)])];
        if (f.kind == AGG_COUNT || f.kind == AGG_SUM)
            encodeSumAtom(x, f, info, I);
        else if (f.kind == AGG_MAX || f.kind == AGG_MIN)
            encodeExtremeAtom(x, f, info, I);
    }
    relateParallelSums();
}

// Sums over the same elements with the same weights bound one sum S, so
// their atoms are related by what the ranges allow: two atoms whose ranges
// are disjoint are not both true, an atom whose range lies within another's
// implies it, and two whose ranges cover 0 to the total are not both
// false. Clause learning would otherwise refute a contradiction between two
// such #counts only through exponentially many conflicts. Every S from 0 to
// the total is taken as possible, so each clause holds in every model of
// the sums.
void REFUTATIONORACLE::relateParallelSums() {
    auto elements = [this](const SUMRANGE& r) { return sumElements.begin() + r.start; };
    auto less = [&](const SUMRANGE& a, const SUMRANGE& b) {
        if (a.count != b.count) return a.count < b.count;
        return std::lexicographical_compare(elements(a), elements(a) + a.count, elements(b), elements(b) + b.count);
    };
    std::sort(sumRanges.begin(), sumRanges.end(), less);
    for (size_t i = 0; i < sumRanges.size();) {
        size_t j = i + 1;
        while (j < sumRanges.size() && !less(sumRanges[i], sumRanges[j])) ++j;
        // Pairs grow with the square of a group: its first ranges only.
        const size_t last = std::min(j, i + tunables::oracleMostParallelSums);
        for (size_t a = i; a < last; ++a)
            for (size_t b = a + 1; b < last; ++b) {
                const SUMRANGE &A = sumRanges[a], &B = sumRanges[b];
                const SATLITERAL x = A.atom, y = B.atom;
                if (A.hi < B.lo || B.hi < A.lo) addClause(std::vector<SATLITERAL>{x ^ 1, y ^ 1});
                if (B.lo <= A.lo && A.hi <= B.hi) addClause(std::vector<SATLITERAL>{x ^ 1, y});
                if (A.lo <= B.lo && B.hi <= A.hi) addClause(std::vector<SATLITERAL>{x, y ^ 1});
                if (std::min(A.lo, B.lo) == 0 && std::max(A.hi, B.hi) == A.total &&
                    std::max(A.lo, B.lo) <= std::min(A.hi, B.hi) + 1)
                    addClause(std::vector<SATLITERAL>{x, y});
            }
        i = j;
    }
    releaseMemory(sumRanges);
    releaseMemory(sumElements);
}

// x holds iff lower <= base + S <= upper, S the weights of the true elements
// and base what the atoms true before the search that are not in the set
// add (the function's lower bound now, less the set's elements true now).
// With total the weights of all elements, lo and hi the guards on S:
//   x -> S <= hi        as  S + (total - hi) x <= total
//   x -> S >= lo        as  (total - S) + lo x <= total
//   -x -> S < lo or S > hi, through "below" and "above" where both guards
//   can fail, each a reified bound in the same form.
void REFUTATIONORACLE::encodeSumAtom(int32_t x, const AGGREGATEFUNCTION& f, const AGGREGATEATOMINFO& info,
                                     const INTERPRETATION& I) {
    if (isSaturated(f.lower) || isSaturated(f.upper)) return;
    sumLiterals.clear();
    sumWeights.clear();
    int64_t base = f.lower, total = 0;
    for (const GROUNDSETELEMENT& e : f.set()) {
        int64_t w = 1;
        if (f.kind == AGG_SUM && (!integerElement(e, w) || w < 0)) return;
        if (trueWhenBuilt(I, e.atom)) base -= w;
        if (__builtin_add_overflow(total, w, &total)) return;
        sumLiterals.push_back(positiveLiteral(e.atom));
        sumWeights.push_back(uint64_t(w));
    }
    ++counters.aggregatesEncoded;
    // In 128 bits: the guards may lie far outside what the elements reach.
    const __int128 lo = std::max<__int128>(0, __int128(info.lowerGuard) - base);
    const __int128 hi = std::min<__int128>(total, __int128(info.upperGuard) - base);
    const SATLITERAL atom = positiveLiteral(x);
    if (lo > hi) {
        addClause(std::vector<SATLITERAL>{atom ^ 1});
        return;
    }
    const bool lowerBinds = lo > 0, upperBinds = hi < total;
    if (!lowerBinds && !upperBinds) {
        addClause(std::vector<SATLITERAL>{atom});
        return;
    }
    SUMRANGE range{uint32_t(sumElements.size()), uint32_t(sumLiterals.size()), int64_t(lo), int64_t(hi), total, atom};
    for (size_t i = 0; i < sumLiterals.size(); ++i) sumElements.emplace_back(sumLiterals[i], sumWeights[i]);
    std::sort(sumElements.begin() + range.start, sumElements.end());
    sumRanges.push_back(range);
    // when -> S <= most, and when -> S >= least, with the elements' weights.
    auto atMost = [&](SATLITERAL when, __int128 most) {
        reifiedSum(when, uint64_t(total - most), false, uint64_t(total));
    };
    auto atLeast = [&](SATLITERAL when, __int128 least) { reifiedSum(when, uint64_t(least), true, uint64_t(total)); };
    if (upperBinds) atMost(atom, hi);
    if (lowerBinds) atLeast(atom, lo);
    if (!upperBinds) {
        atMost(atom ^ 1, lo - 1);
    } else if (!lowerBinds) {
        atLeast(atom ^ 1, hi + 1);
    } else {
        const SATLITERAL below = newVariable(), above = newVariable();
        addClause(std::vector<SATLITERAL>{atom, below, above});
        addClause(std::vector<SATLITERAL>{below ^ 1, atom ^ 1});
        addClause(std::vector<SATLITERAL>{above ^ 1, atom ^ 1});
        atMost(below, lo - 1);
        atLeast(above, hi + 1);
    }
}

// A sum over the elements of sumLiterals (or their complements) and when,
// weighing whenWeight, bounded by limit: with when true the elements' part
// stays within limit - whenWeight, with when false it is free.
void REFUTATIONORACLE::reifiedSum(SATLITERAL when, uint64_t whenWeight, bool complements, uint64_t limit) {
    termLiterals.clear();
    termWeights.clear();
    for (size_t i = 0; i < sumLiterals.size(); ++i) {
        termLiterals.push_back(complements ? sumLiterals[i] ^ 1 : sumLiterals[i]);
        termWeights.push_back(sumWeights[i]);
    }
    termLiterals.push_back(when);
    termWeights.push_back(whenWeight);
    solver->addSum(termLiterals.data(), termWeights.data(), termLiterals.size(), limit);
}

// A #max holds iff some true element (or the base) reaches the lower guard
// and none passes the upper one; a #min mirrored. Without a true element
// neither has a value and the atom is false. base is the extreme of the
// atoms true before the search that are not in the set: known when the
// function's extreme now lies beyond the set's true elements, irrelevant when
// an element true before the first choice (true for good) reaches it, and
// else unknown: the atom then stays free.
void REFUTATIONORACLE::encodeExtremeAtom(int32_t x, const AGGREGATEFUNCTION& f, const AGGREGATEATOMINFO& info,
                                         const INTERPRETATION& I) {
    const bool isMax = f.kind == AGG_MAX;
    // For a #min, values are negated: the same test then reads a #max.
    auto oriented = [isMax](int64_t v) { return isMax ? v : -v; };
    const int64_t lower = isMax ? info.lowerGuard : -info.upperGuard;
    const int64_t upper = isMax ? info.upperGuard : -info.lowerGuard;
    const int32_t extreme = isMax ? f.getTrueMax() : f.getTrueMin();
    const bool anyTrue = isMax ? extreme != INT_MIN : extreme != INT_MAX;
    int64_t setTrue = INT64_MIN, setTrueForGood = INT64_MIN;
    reaching.clear();
    beyond.clear();
    for (const GROUNDSETELEMENT& e : f.set()) {
        int64_t v = 0;
        if (!integerElement(e, v)) return;
        v = oriented(v);
        if (trueWhenBuilt(I, e.atom)) {
            setTrue = std::max(setTrue, v);
            if (!logged[size_t(e.atom)]) setTrueForGood = std::max(setTrueForGood, v);
        }
        if (v > upper)
            beyond.push_back(positiveLiteral(e.atom));
        else if (v >= lower)
            reaching.push_back(positiveLiteral(e.atom));
    }
    bool baseReaches = false;
    if (anyTrue) {
        const int64_t b = oriented(extreme);
        if (b > setTrue) {
            if (b > upper) {
                addClause(std::vector<SATLITERAL>{negativeLiteral(x)});
                return;
            }
            baseReaches = b >= lower;
        } else if (b != setTrueForGood) {
            return;
        }
    }
    ++counters.aggregatesEncoded;
    const SATLITERAL atom = positiveLiteral(x);
    // No element beyond the upper guard with the atom true.
    for (SATLITERAL l : beyond) addClause(std::vector<SATLITERAL>{atom ^ 1, l ^ 1});
    // Some element reaching the lower guard with the atom true.
    if (!baseReaches) {
        clause.assign(1, atom ^ 1);
        clause.insert(clause.end(), reaching.begin(), reaching.end());
        addClause(clause);
    }
    // The atom true when an element reaches the lower guard and none is
    // beyond: "some element beyond" is one literal.
    SATLITERAL someBeyond = -1;
    if (beyond.size() == 1) {
        someBeyond = beyond[0];
    } else if (beyond.size() > 1) {
        someBeyond = newVariable();
        clause.assign(1, someBeyond ^ 1);
        clause.insert(clause.end(), beyond.begin(), beyond.end());
        addClause(clause);
        for (SATLITERAL l : beyond) addClause(std::vector<SATLITERAL>{l ^ 1, someBeyond});
    }
    auto holdsUnlessBeyond = [&](SATLITERAL reached) {
        clause.assign(1, atom);
        if (reached >= 0) clause.push_back(reached ^ 1);
        if (someBeyond >= 0) clause.push_back(someBeyond);
        addClause(clause);
    };
    if (baseReaches) {
        holdsUnlessBeyond(-1);
    } else {
        for (SATLITERAL l : reaching) holdsUnlessBeyond(l);
    }
}

}  // namespace veltra
