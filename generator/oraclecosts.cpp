// generator/oraclecosts.cpp: the oracle's costs. Under optimisation the weak
// constraints of the highest level the search may still violate each get a
// literal their body implies, weighted in a sum whose limit the bound sets:
// every answer set the search still wants keeps those weights within it, so
// a subtree whose every model passes it holds none.
#include <algorithm>

#include "generator/modelgenerator.h"
#include "generator/oracle.h"

namespace veltra {

void REFUTATIONORACLE::encodeCosts(const INTERPRETATION& I) {
    costSlot = -1;
    costLimit = UINT64_MAX;
    boundChangesSeen = g->boundChanges;
    witnessSum = 0;
    const std::vector<GROUNDWEAKCONSTRAINT>& weak = *g->groundWeakConstraints;
    if (weak.empty() || !g->bestCost || costsDropped) return;
    // The cost at the first choice: each slot's oldest change since then
    // recorded what it held.
    costBase = I.cost;
    std::vector<uint8_t> slotSeen(costBase.size(), 0);
    for (const COSTLOGENTRY& e : I.costLog)
        if (e.slot >= 0 && !slotSeen[size_t(e.slot)]) {
            slotSeen[size_t(e.slot)] = 1;
            costBase.values[size_t(e.slot)] = e.oldCost;
        }
    // The body literals of weak constraint w open at the first choice; none
    // when its body was false then (or when it weighs nothing).
    auto openBody = [&](size_t w) {
        clause.clear();
        if (g->weakWeight[w] == 0) return false;
        const GROUNDCONJUNCTION& body = weak[w].body;
        for (size_t i = 0; i < body.literals.size(); ++i) {
            const int32_t a = int32_t(body.literals[i].atom);
            const bool positive = i < body.firstNegative;
            const int32_t v = logged[size_t(a)] ? int32_t(TV_UNDEFINED) : int32_t(I.values[size_t(a)]);
            if (v == TV_UNDEFINED)
                clause.push_back(positive ? positiveLiteral(a) : negativeLiteral(a));
            else if ((v != TV_FALSE) != positive)
                return false;
        }
        return !clause.empty();  // empty: violated before the first choice, in costBase
    };
    for (size_t w = 0; w < weak.size(); ++w)
        if (openBody(w)) costSlot = std::max(costSlot, g->weakSlot[w]);
    if (costSlot < 0) return;
    std::vector<SATLITERAL> terms;
    std::vector<uint64_t> weights;
    for (size_t w = 0; w < weak.size(); ++w) {
        if (g->weakSlot[w] != costSlot || !openBody(w)) continue;
        SATLITERAL l = clause[0];
        if (clause.size() > 1) {
            l = newVariable();
            for (SATLITERAL& x : clause) x ^= 1;
            clause.push_back(l);
            addClause(clause);
        }
        terms.push_back(l);
        weights.push_back(g->weakWeight[w]);
    }
    costLimit = limitOfBound();
    costSum = solver->addSum(terms.data(), weights.data(), terms.size(), costLimit);
}

// The most the weights of costSlot may add to costBase before the bound
// rejects the cost whatever the other levels add (they only add): the
// bound's test is monotone in each level, so a binary search finds it.
uint64_t REFUTATIONORACLE::limitOfBound() const {
    auto tooHigh = [this](uint64_t x) { return g->costTooHighWith(costBase, costSlot, x); };
    uint64_t low = 0, high = uint64_t(1) << 62;
    if (!tooHigh(high)) return UINT64_MAX;
    if (tooHigh(low)) return 0;
    while (high - low > 1) {
        const uint64_t middle = low + (high - low) / 2;
        (tooHigh(middle) ? high : low) = middle;
    }
    return low;
}

bool REFUTATIONORACLE::costsNeedNewFormula() {
    return (g->boundChanges != boundChangesSeen && !followBound()) || costsCostTooMuch();
}

bool REFUTATIONORACLE::followBound() {
    boundChangesSeen = g->boundChanges;
    const uint64_t limit = limitOfBound();
    if (limit > costLimit) return false;
    if (limit < costLimit) {
        costLimit = limit;
        solver->lowerSumLimit(costSum, limit);
        if (witnessSum > limit) haveWitness = false;
    }
    return true;
}

bool REFUTATIONORACLE::costsCostTooMuch() {
    constexpr TRIAL costTrial{tunables::oracleCostTrialConflicts, tunables::oracleCostPrice};
    const uint64_t spent = costConflictsBefore + solver->statistics().conflicts;
    if (costTrialDone || !costTrial.reached(spent)) return false;
    costTrialDone = true;
    if (!costTrial.overpriced(spent, counters.refutations + 1)) return false;
    costsDropped = true;
    return true;
}

}  // namespace veltra
