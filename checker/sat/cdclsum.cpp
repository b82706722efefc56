// checker/sat/cdclsum.cpp: the weighted sums of the incremental solver,
// bounds on the weights of their true literals propagated beside the
// clauses, with reasons read from the trail when an analysis asks for them.
#include <algorithm>
#include <cassert>

#include "checker/sat/cdcl.h"

namespace veltra {

int32_t CDCLSOLVER::addSum(const SATLITERAL* literals, const uint64_t* weights, size_t count, uint64_t limit) {
    assert(!checking);
    const int32_t index = int32_t(sums.size());
    sums.emplace_back();
    WEIGHTEDSUM& sum = sums.back();
    // The terms, each literal once with its weights added, heaviest first.
    for (size_t i = 0; i < count; ++i) {
        assert(literals[i] >= 0 && variableOf(literals[i]) < variableCount());
        if (weights[i] != 0) sum.terms.push_back({literals[i], weights[i]});
    }
    std::sort(sum.terms.begin(), sum.terms.end(),
              [](const SUMTERM& a, const SUMTERM& b) { return a.literal < b.literal; });
    size_t kept = 0;
    for (const SUMTERM& t : sum.terms) {
        if (kept > 0 && sum.terms[kept - 1].literal == t.literal) {
            sum.terms[kept - 1].weight += t.weight;
        } else {
            sum.terms[kept++] = t;
        }
    }
    sum.terms.resize(kept);
    std::stable_sort(sum.terms.begin(), sum.terms.end(),
                     [](const SUMTERM& a, const SUMTERM& b) { return a.weight > b.weight; });
    if (sumOccurrences.size() < 2 * size_t(variableCount())) sumOccurrences.resize(2 * size_t(variableCount()));
    for (const SUMTERM& t : sum.terms) sumOccurrences[size_t(t.literal)].push_back({index, t.weight});
    summing = true;
    backtrack(0);
    // The terms already true at the root.
    for (SATLITERAL l : trail)
        if (const std::vector<SUMOCCURRENCE>* in = termOf(l))
            if (in->back().sum == index) {
                sum.reached += in->back().weight;
                sum.trueTerms.push_back({l, in->back().weight});
            }
    sum.limit = limit;
    settleSum(index);
    return index;
}

bool CDCLSOLVER::lowerSumLimit(int32_t index, uint64_t limit) {
    WEIGHTEDSUM& sum = sums[size_t(index)];
    assert(!checking && limit <= sum.limit);
    if (unsatisfiable) return false;
    sum.limit = limit;
    backtrack(0);
    return settleSum(index);
}

// At the root, after the sum was added or its limit fell: the sum is
// checked again from its first term, and what follows is propagated.
bool CDCLSOLVER::settleSum(int32_t index) {
    if (unsatisfiable) return false;
    assert(decisionLevel() == 0);
    if (propagateSum(index) != noClause) {
        unsatisfiable = true;
        return false;
    }
    return settle();
}

// A true term was reached on the trail: every open term heavier than what
// the limit leaves becomes false; a sum past the limit is a conflict.
CDCLREF CDCLSOLVER::propagateSum(int32_t index) {
    const WEIGHTEDSUM& sum = sums[size_t(index)];
    if (sum.reached > sum.limit) {
        conflictSum = index;
        return sumConflict;
    }
    const uint64_t slack = sum.limit - sum.reached;
    ++stats.ticks;
    for (const SUMTERM& t : sum.terms) {
        if (t.weight <= slack) break;
        ++stats.ticks;
        if (valueOf(t.literal) == 0) {
            assign(t.literal ^ 1, sumReason);
            sumOfReason[size_t(variableOf(t.literal))] = index;
        }
    }
    return noClause;
}

// v's true literal first (the complement of a term), then the complements
// of the earliest true terms before it on the trail whose weights with its
// own pass the limit; for a conflict (v < 0), the earliest true terms whose
// weights pass it. The limit has not changed since: it falls only at the root.
const SATLITERAL* CDCLSOLVER::sumReasonLiterals(int32_t v, uint32_t& size) const {
    sumLiterals.clear();
    const WEIGHTEDSUM& sum = sums[size_t(v >= 0 ? sumOfReason[size_t(v)] : conflictSum)];
    uint64_t reached = 0;
    uint32_t before = UINT32_MAX;
    if (v >= 0) {
        const SATLITERAL implied = valueOf(positiveLiteral(v)) == 1 ? positiveLiteral(v) : negativeLiteral(v);
        sumLiterals.push_back(implied);
        const int32_t index = sumOfReason[size_t(v)];
        for (const SUMOCCURRENCE& o : sumOccurrences[size_t(implied ^ 1)])
            if (o.sum == index) reached = o.weight;
        before = positions[size_t(v)];
    }
    for (const SUMTERM& t : sum.trueTerms) {
        if (reached > sum.limit || positions[size_t(variableOf(t.literal))] >= before) break;
        reached += t.weight;
        sumLiterals.push_back(t.literal ^ 1);
    }
    assert(reached > sum.limit);
    size = uint32_t(sumLiterals.size());
    return sumLiterals.data();
}

}  // namespace veltra
