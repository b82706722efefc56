// checker/sat/cdclsearch.cpp: the search of the incremental solver:
// assignment and backtracking with saved phases, propagation over watched
// literals, learning from conflicts, restarts by LBD averages, and the solve
// under assumptions that keeps the levels shared with the last solve.
#include <algorithm>
#include <cassert>

#include "checker/sat/cdcl.h"

namespace veltra {

using namespace tunables;

void CDCLSOLVER::assign(SATLITERAL literal, CDCLREF reason) {
    const int32_t v = literal >> 1;
    assert(values[size_t(literal)] == 0);
    values[size_t(literal)] = 1;
    values[size_t(literal ^ 1)] = -1;
    levels[size_t(v)] = decisionLevel();
    reasons[size_t(v)] = reason;
    positions[size_t(v)] = uint32_t(trail.size());
    trail.push_back(literal);
    if (summing)
        if (const std::vector<SUMOCCURRENCE>* in = termOf(literal))
            for (const SUMOCCURRENCE& o : *in) {
                WEIGHTEDSUM& sum = sums[size_t(o.sum)];
                sum.reached += o.weight;
                sum.trueTerms.push_back({literal, o.weight});
            }
}

// Keeps levels 1 .. level; the variables above go back to the heap with
// their values as saved phases.
void CDCLSOLVER::backtrack(int32_t level) {
    if (decisionLevel() <= level) return;
    const size_t start = size_t(levelStarts[size_t(level)]);
    for (size_t i = trail.size(); i-- > start;) {
        const SATLITERAL l = trail[i];
        const int32_t v = l >> 1;
        values[size_t(l)] = 0;
        values[size_t(l ^ 1)] = 0;
        levels[size_t(v)] = -1;
        phases[size_t(v)] = (l & 1) == 0;
        order.insert(v, activity.data());
        if (summing)
            if (const std::vector<SUMOCCURRENCE>* in = termOf(l))
                for (const SUMOCCURRENCE& o : *in) {
                    WEIGHTEDSUM& sum = sums[size_t(o.sum)];
                    assert(!sum.trueTerms.empty() && sum.trueTerms.back().literal == l);
                    sum.reached -= o.weight;
                    sum.trueTerms.pop_back();
                }
    }
    if (trail.size() > start) modelIsTrail = false;
    trail.resize(start);
    lowWater = std::min(lowWater, start);
    levelStarts.resize(size_t(level));
    propagated = std::min(propagated, start);
}

// Visits, for each trail literal not yet propagated, the clauses watching its
// complement: two-literal clauses first (their watch holds the other
// literal), then longer ones, whose false watched literal moves to position 1
// and is replaced by a non-false literal where there is one. Returns a
// falsified clause, or noClause once every literal is propagated.
CDCLREF CDCLSOLVER::propagate() {
    const int8_t* value = values.data();
    SATLITERAL* const clauses = arena.data();  // no clause is stored while propagating
    while (propagated < trail.size()) {
        const SATLITERAL falseLiteral = trail[propagated++] ^ 1;
        ++stats.propagations;
        WATCHLISTS& at = lists[size_t(falseLiteral)];
        stats.ticks += 1 + at.binaries.size() / 2 + at.watches.size();
        if (summing)
            if (const std::vector<SUMOCCURRENCE>* in = termOf(falseLiteral ^ 1))
                for (const SUMOCCURRENCE& o : *in) {
                    const CDCLREF c = propagateSum(o.sum);
                    if (c != noClause) return c;
                }
        for (const CDCLBINARY b : at.binaries) {
            const SATLITERAL other = SATLITERAL(b >> 1);
            const int8_t x = value[other];
            if (x == 1) continue;
            if (x == -1) {
                conflictPair[b & 1] = falseLiteral;
                conflictPair[1 - (b & 1)] = other;
                return binaryConflict;
            }
            assign(other, binaryReasonOf(falseLiteral, (b & 1) == 0));
        }
        std::vector<CDCLWATCH>& list = at.watches;
        CDCLWATCH* i = list.data();
        CDCLWATCH* j = i;
        CDCLWATCH* const end = i + list.size();
        CDCLREF conflict = noClause;
        while (i != end) {
            const CDCLWATCH w = *i++;
            if (value[w.blocker] == 1) {
                *j++ = w;
                continue;
            }
            SATLITERAL* lits = clauses + w.clause + clauseHeader;
            if (lits[0] == falseLiteral) {
                lits[0] = lits[1];
                lits[1] = falseLiteral;
            }
            const SATLITERAL first = lits[0];
            if (first != w.blocker && value[first] == 1) {
                *j++ = {w.clause, first};
                continue;
            }
            // A replacement for the false watch: the clause leaves this list.
            // The search resumes where the last one ended and wraps around,
            // so that a long clause whose front is false is not scanned anew
            // at each visit.
            const uint32_t size = uint32_t(clauses[w.clause]);
            SATLITERAL& saved = clauses[w.clause + 3];
            uint32_t k = uint32_t(saved);
            while (k < size && value[lits[k]] == -1) ++k;
            if (k == size) {
                k = 2;
                while (k < uint32_t(saved) && value[lits[k]] == -1) ++k;
                if (k == uint32_t(saved)) k = size;
            }
            stats.ticks += size / 8;
            if (k < size) {
                saved = SATLITERAL(k);
                lits[1] = lits[k];
                lits[k] = falseLiteral;
                addWatch(lists[size_t(lits[1])].watches, w.clause, first);
                continue;
            }
            // None: the clause is unit on its first literal, or false.
            *j++ = {w.clause, first};
            stats.lemmaUses += (clauses[w.clause + 1] & lemmaFlag) != 0;
            if (value[first] == -1) {
                conflict = w.clause;
                while (i != end) *j++ = *i++;
                break;
            }
            assign(first, w.clause);
        }
        list.resize(size_t(j - list.data()));
        if (conflict != noClause) return conflict;
    }
    return noClause;
}

// Propagates and learns from each conflict until nothing is left to
// propagate; false on a conflict at the root.
bool CDCLSOLVER::settle() {
    for (;;) {
        const CDCLREF conflict = propagate();
        if (conflict == noClause) return true;
        if (decisionLevel() == 0) {
            unsatisfiable = true;
            return false;
        }
        learnFrom(conflict);
    }
}

// pre: conflict is false, with at least one literal of the current level.
// Learns its first-UIP clause, jumps back to the level where that clause is
// unit and asserts it there.
void CDCLSOLVER::learnFrom(CDCLREF conflict) {
    ++stats.conflicts;
    uint32_t lbd = 0;
    const int32_t level = analyze(conflict, lbd);
    noteConflict(lbd);
    backtrack(level);
    ++stats.learntClauses;
    if (learnt.size() == 1) {
        assign(learnt[0], noClause);
    } else if (learnt.size() == 2) {
        watchBinary(learnt[0], learnt[1]);
        assign(learnt[0], binaryReasonOf(learnt[1], false));
    } else {
        const CDCLREF c = storeClause(learnt.data(), uint32_t(learnt.size()), true, lbd);
        watchClause(c);
        bumpClause(c);
        assign(learnt[0], c);
    }
    variableIncrement /= variableDecay;
    clauseIncrement /= clauseDecay;
    if (stats.conflicts % decayRaisePeriod == 0 && variableDecay < finalVariableDecay)
        variableDecay = std::min(finalVariableDecay, variableDecay + variableDecayStep);
}

// The LBD of the last restartWindow conflicts (a ring) and of all, and the
// usual trail length; a trail far longer than usual suggests the search is
// near a model, and empties the ring so that no restart comes soon.
void CDCLSOLVER::noteConflict(uint32_t lbd) {
    ++lbdCount;
    lbdSum += lbd;
    if (recentCount == restartWindow) {
        recentSum -= recentLbd[recentNext];
    } else {
        ++recentCount;
    }
    recentLbd[recentNext] = lbd;
    recentSum += lbd;
    recentNext = (recentNext + 1) % restartWindow;
    const double length = double(trail.size());
    trailAverage = lbdCount == 1 ? length : trailAverage + trailSmoothing * (length - trailAverage);
    if (lbdCount > blockingAfter && recentCount == restartWindow && length > blockingMargin * trailAverage)
        recentCount = 0, recentSum = 0;
}

bool CDCLSOLVER::restartDue() const {
    return recentCount == restartWindow &&
           double(recentSum) / restartWindow * restartMargin > double(lbdSum) / double(lbdCount);
}

// A restart goes back to the assumptions only, whose levels it would
// rebuild alike.
void CDCLSOLVER::restartOrReduce() {
    if (restartDue()) {
        recentCount = 0;
        recentSum = 0;
        if (size_t(decisionLevel()) > assumptions.size()) ++stats.restarts;
        backtrack(std::min(decisionLevel(), int32_t(assumptions.size())));
    }
    if (stats.conflicts >= nextReduce) {
        reduceLearnts();
        reduceInterval += settings.reduceIncrement;
        nextReduce = stats.conflicts + reduceInterval;
    }
}

SATLITERAL CDCLSOLVER::pickBranch() {
    while (!order.empty()) {
        const int32_t v = order.pop(activity.data());
        if (values[2 * size_t(v)] == 0) return 2 * v + (phases[size_t(v)] ? 0 : 1);
    }
    return -1;
}

void CDCLSOLVER::saveModel() {
    if (modelIsTrail && model.size() == size_t(variableCount())) return;
    modelIsTrail = true;
    model.resize(size_t(variableCount()));
    for (size_t v = 0; v < model.size(); ++v) model[v] = values[2 * v] == 1 ? 1 : 0;
}

// The assignment the last solve left is total and fully propagated, so it
// satisfies every clause; whether it makes the new assumptions true too.
bool CDCLSOLVER::modelStillHolds(const SATLITERAL* next, size_t count) const {
    if (trail.size() != size_t(variableCount()) || propagated != trail.size()) return false;
    for (size_t i = 0; i < count; ++i)
        if (valueOf(next[i]) != 1) return false;
    return true;
}

// Keeps the levels of the longest prefix of next that the levels on the
// trail decided, and backtracks above it.
void CDCLSOLVER::keepSharedLevels(const SATLITERAL* next, size_t count) {
    size_t shared = 0;
    if (settings.reuseTrail) {
        const size_t limit = std::min({size_t(decisionLevel()), assumptions.size(), count});
        while (shared < limit && assumptions[shared] == next[shared]) ++shared;
    }
    backtrack(int32_t(shared));
    stats.reusedLevels += shared;
    assumptions.resize(shared);
    assumptions.insert(assumptions.end(), next + shared, next + count);
}

// The model check on a total assignment: ACCEPTED, REFUTED (the check added
// clauses that undid part of the assignment; search on), or an answer for
// solve to return (a check that added nothing yields UNKNOWN).
CDCLSOLVER::CHECKOUTCOME CDCLSOLVER::checkModel() {
    saveModel();
    if (modelCheck == nullptr) return CHECKOUTCOME::ACCEPTED;
    ++stats.modelChecks;
    checking = true;
    const bool accepted = modelCheck->acceptModel(*this);
    checking = false;
    if (accepted) return CHECKOUTCOME::ACCEPTED;
    if (unsatisfiable) return CHECKOUTCOME::UNSATISFIABLE;
    // Any backtrack clears modelIsTrail; a new variable leaves the assignment partial.
    const bool untouched = modelIsTrail && trail.size() == size_t(variableCount());
    return untouched ? CHECKOUTCOME::UNCHANGED : CHECKOUTCOME::REFUTED;
}

SATRESULT CDCLSOLVER::solve(const SATLITERAL* next, size_t count, int64_t conflictBudget, int64_t tickBudget) {
    assert(!checking);
    failed.clear();
    if (unsatisfiable) return SATRESULT::UNSATISFIABLE;
    for (size_t i = 0; i < count; ++i) assert(next[i] >= 0 && (next[i] >> 1) < variableCount());
    if (nextReduce == 0) {
        reduceInterval = settings.firstReduce;
        nextReduce = stats.conflicts + reduceInterval;
    }
    if (settings.reuseTrail && modelStillHolds(next, count)) {
        // The assumption levels stay those of the last solve's assumptions.
        ++stats.reusedModels;
        const CHECKOUTCOME outcome = checkModel();
        if (outcome == CHECKOUTCOME::ACCEPTED) return SATRESULT::SATISFIABLE;
        if (outcome == CHECKOUTCOME::UNSATISFIABLE) return SATRESULT::UNSATISFIABLE;
        if (outcome == CHECKOUTCOME::UNCHANGED) return SATRESULT::UNKNOWN;
    }
    keepSharedLevels(next, count);
    return search(conflictBudget, tickBudget);
}

// The search loop: propagate; learn from a conflict; otherwise restart or
// reduce when due, then decide the next assumption or, past them, the most
// active unassigned variable; with none left, check the model.
SATRESULT CDCLSOLVER::search(int64_t conflictBudget, int64_t tickBudget) {
    const uint64_t limit = conflictBudget < 0 ? UINT64_MAX : stats.conflicts + uint64_t(conflictBudget);
    const uint64_t tickLimit = tickBudget < 0 ? UINT64_MAX : stats.ticks + uint64_t(tickBudget);
    // A check that refutes a model spends the budget as a conflict does: its
    // clause may undo levels without any conflict, and a check that learns
    // little would otherwise walk the models one by one without end.
    uint64_t refuted = 0;
    auto spent = [&]() { return stats.conflicts + refuted >= limit || stats.ticks >= tickLimit; };
    for (;;) {
        const CDCLREF conflict = propagate();
        if (conflict != noClause) {
            if (decisionLevel() == 0) {
                unsatisfiable = true;
                return SATRESULT::UNSATISFIABLE;
            }
            learnFrom(conflict);
            if (spent()) return SATRESULT::UNKNOWN;
            continue;
        }
        restartOrReduce();
        SATLITERAL decision;
        if (size_t(decisionLevel()) < assumptions.size()) {
            decision = assumptions[size_t(decisionLevel())];
            if (valueOf(decision) == -1) {
                analyzeFinal(decision);
                return SATRESULT::UNSATISFIABLE;
            }
            if (valueOf(decision) == 1) {
                openLevel();  // already true: an empty level keeps levels and assumptions aligned
                continue;
            }
        } else {
            if (modelCheck != nullptr && !modelCheck->checkPartial(*this)) {
                if (unsatisfiable) return SATRESULT::UNSATISFIABLE;
                continue;
            }
            if (stats.ticks >= tickLimit) return SATRESULT::UNKNOWN;
            decision = pickBranch();
            if (decision < 0) {
                const CHECKOUTCOME outcome = checkModel();
                if (outcome == CHECKOUTCOME::ACCEPTED) return SATRESULT::SATISFIABLE;
                if (outcome == CHECKOUTCOME::UNSATISFIABLE) return SATRESULT::UNSATISFIABLE;
                ++refuted;
                if (outcome == CHECKOUTCOME::UNCHANGED || spent()) return SATRESULT::UNKNOWN;
                continue;
            }
        }
        ++stats.decisions;
        openLevel();
        assign(decision, noClause);
    }
}

}  // namespace veltra
