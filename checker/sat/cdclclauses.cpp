// checker/sat/cdclclauses.cpp: the clause side of the incremental solver:
// variables, the clause arena, clauses added at any time (fitted into the
// current assignment), and the periodic reduction of the learnt clauses with
// the collection of the arena that follows it.
#include <algorithm>
#include <cassert>
#include <climits>
#include <cstring>

#include "checker/sat/cdcl.h"

namespace veltra {

int32_t CDCLSOLVER::addVariable() {
    const int32_t v = variableCount();
    values.push_back(0);
    values.push_back(0);
    if (lists.size() < values.size()) lists.resize(values.size());
    levels.push_back(-1);
    reasons.push_back(noClause);
    sumOfReason.push_back(-1);
    positions.push_back(0);
    activity.push_back(0.0);
    phases.push_back(0);
    marks.push_back(0);
    order.grow(v + 1);
    order.insert(v, activity.data());
    if (trail.capacity() < size_t(v) + 1) trail.reserve(2 * size_t(v) + 16);
    return v;
}

void CDCLSOLVER::reserveVariables(int32_t n) {
    const size_t v = size_t(n), l = 2 * v;
    values.reserve(l);
    lists.reserve(l);
    levels.reserve(v);
    reasons.reserve(v);
    sumOfReason.reserve(v);
    positions.reserve(v);
    activity.reserve(v);
    phases.reserve(v);
    marks.reserve(v);
    order.heap.reserve(v);
    order.position.reserve(v);
    trail.reserve(v);
}

void CDCLSOLVER::clear(int32_t variables) {
    const size_t n = size_t(variables);
    for (size_t l = 0; l < values.size(); ++l) {
        lists[l].binaries.clear();
        lists[l].watches.clear();
    }
    if (lists.size() < 2 * n) lists.resize(2 * n);
    values.assign(2 * n, 0);
    levels.assign(n, -1);
    reasons.assign(n, noClause);
    sumOfReason.assign(n, -1);
    positions.assign(n, 0);
    activity.assign(n, 0.0);
    phases.assign(n, 0);
    marks.assign(n, 0);
    // Equal activities: variables in order make a heap.
    order.heap.resize(n);
    order.position.resize(n);
    for (int32_t v = 0; v < variables; ++v) order.heap[size_t(v)] = order.position[size_t(v)] = v;
    trail.clear(), trail.reserve(n);
    model.clear(), levelStarts.clear(), assumptions.clear(), arena.clear(), learnts.clear(), failed.clear();
    sums.clear(), sumOccurrences.clear();
    modelIsTrail = summing = unsatisfiable = false;
    propagated = lowWater = wasted = 0;
    conflictSum = -1;
    variableIncrement = clauseIncrement = 1.0;
    variableDecay = settings.firstVariableDecay;
    recentCount = recentNext = 0;
    recentSum = lbdSum = lbdCount = nextReduce = reduceInterval = 0;
    trailAverage = 0;
    stats = CDCLSTATISTICS();
}

float CDCLSOLVER::activityOf(CDCLREF c) const {
    float a;
    std::memcpy(&a, &arena[c + 2], sizeof a);
    return a;
}

void CDCLSOLVER::setActivity(CDCLREF c, float a) { std::memcpy(&arena[c + 2], &a, sizeof a); }

CDCLREF CDCLSOLVER::storeClause(const SATLITERAL* literals, uint32_t count, bool learntClause, uint32_t lbd) {
    assert(count >= 3);
    assert(arena.size() + clauseHeader + count < size_t(binaryReason));
    const CDCLREF c = CDCLREF(arena.size());
    arena.push_back(int32_t(count));
    arena.push_back(int32_t((lbd << lbdShift) | (learntClause ? learntFlag : 0) | (storingLemma ? lemmaFlag : 0)));
    arena.push_back(0);  // activity 0.0f
    arena.push_back(2);  // the search for a new watch starts after the watched two
    arena.insert(arena.end(), literals, literals + count);
    if (learntClause) learnts.push_back(c);
    return c;
}

void CDCLSOLVER::watchClause(CDCLREF c) {
    const SATLITERAL* lits = literalsOf(c);
    addWatch(lists[size_t(lits[0])].watches, c, lits[1]);
    addWatch(lists[size_t(lits[1])].watches, c, lits[0]);
}

void CDCLSOLVER::watchBinary(SATLITERAL first, SATLITERAL second) {
    // A tagged reason stays below binaryConflict.
    assert(first < (SATLITERAL(1) << 30) - 2 && second < (SATLITERAL(1) << 30) - 2);
    lists[size_t(first)].binaries.push_back(CDCLBINARY(second) << 1);
    lists[size_t(second)].binaries.push_back(CDCLBINARY(first) << 1 | 1);
}

const SATLITERAL* CDCLSOLVER::reasonLiterals(CDCLREF c, int32_t v, SATLITERAL (&pair)[2], uint32_t& size) const {
    size = 2;
    if (inArena(c)) {
        size = clauseSize(c);
        return literalsOf(c);
    }
    if (c == binaryConflict) return conflictPair;
    if (c == sumReason || c == sumConflict) return sumReasonLiterals(c == sumReason ? v : -1, size);
    // v's literal is the true one; the entry says where the other stands.
    const SATLITERAL implied = values[size_t(v) << 1] == 1 ? v << 1 : (v << 1 | 1);
    const SATLITERAL other = SATLITERAL((c & ~binaryReason) >> 1);
    pair[0] = (c & 1) ? other : implied;
    pair[1] = (c & 1) ? implied : other;
    return pair;
}

bool CDCLSOLVER::locked(CDCLREF c) const {
    const SATLITERAL first = literalsOf(c)[0];
    return valueOf(first) == 1 && reasons[size_t(first >> 1)] == c;
}

// Sorted, the literals are watched alike however they came.
bool CDCLSOLVER::addClause(const SATLITERAL* literals, size_t count) {
    sorted.assign(literals, literals + count);
    std::sort(sorted.begin(), sorted.end());
    return addClauseInOrder(sorted.data(), sorted.size());
}

bool CDCLSOLVER::addLemma(const SATLITERAL* literals, size_t count) {
    storingLemma = true;
    const bool consistent = addClause(literals, count);
    storingLemma = false;
    return consistent;
}

// A repeated literal or a complementary pair shows in a look at the literals
// kept so far in a short clause, by marks (sign + 1) in a long one, where
// such looks would cost a square. Loading from the root, no literal is fixed
// (the trail is empty) and each literal costs a look at its mark at most.
bool CDCLSOLVER::addClauseInOrder(const SATLITERAL* literals, size_t count) {
    if (unsatisfiable) return false;
    incoming.clear();
    const bool shortClause = count <= 8, anyFixed = !trail.empty();
    bool satisfied = false;
    for (size_t i = 0; i < count && !satisfied; ++i) {
        const SATLITERAL l = literals[i];
        assert(l >= 0 && (l >> 1) < variableCount());
        const int8_t fixed = anyFixed ? rootValue(l) : 0;
        bool repeated = fixed == -1;
        satisfied = fixed == 1;
        if (shortClause) {
            for (SATLITERAL k : incoming) repeated |= k == l, satisfied |= k == (l ^ 1);
        } else {
            uint8_t& mark = marks[size_t(l >> 1)];
            repeated |= mark == 1 + (l & 1);
            satisfied |= !repeated && mark != 0;
            if (!repeated) mark = uint8_t(1 + (l & 1));
        }
        if (!repeated && !satisfied) incoming.push_back(l);
    }
    if (!shortClause)
        for (size_t i = 0; i < count; ++i) marks[size_t(literals[i] >> 1)] = 0;
    return satisfied || addSimplified();
}

// The clause in incoming, no literal fixed at the root. Its two watched
// literals are the ones that stay non-false longest under backtracking: true
// or unassigned ones first, then false ones by decreasing level. From those
// two the clause is satisfied or open (nothing to do), unit (undo the levels
// above the one where it became unit, and propagate there), or false (undo
// the levels above the one where it became false; false with two literals of
// that level it is a conflict to analyse there, false with one it is unit a
// level lower).
bool CDCLSOLVER::addSimplified() {
    const size_t count = incoming.size();
    if (count == 0) {
        unsatisfiable = true;
        return false;
    }
    if (count == 1) {
        backtrack(0);
        assign(incoming[0], noClause);
        return settle();
    }
    // At the root every literal is open (those fixed were dropped): the
    // first two are as good as any, and a bulk load costs no ranking.
    auto rank = [this](SATLITERAL l) {
        const int8_t v = valueOf(l);
        return v == 1 ? INT_MAX : v == 0 ? INT_MAX - 1 : levels[size_t(l >> 1)];
    };
    for (size_t slot = 0; slot < 2 && decisionLevel() > 0; ++slot) {
        size_t best = slot;
        for (size_t i = slot + 1; i < count; ++i)
            if (rank(incoming[i]) > rank(incoming[best])) best = i;
        std::swap(incoming[slot], incoming[best]);
    }
    const SATLITERAL first = incoming[0], second = incoming[1];
    CDCLREF c = binaryReasonOf(second, false);  // first's reason, for two literals
    if (count == 2) {
        watchBinary(first, second);
    } else {
        c = storeClause(incoming.data(), uint32_t(count), false, 0);
        watchClause(c);
    }
    // A satisfied clause whose other literals are all false may have become
    // unit below the level of its true literal. It is left so: should that
    // literal become false after a backtrack, its watch finds the conflict.
    if (valueOf(second) != -1 || valueOf(first) == 1) return true;
    const int32_t top = levels[size_t(first >> 1)], next = levels[size_t(second >> 1)];
    if (valueOf(first) == 0 || top > next) {
        backtrack(next);
        assign(first, c);
        return settle();
    }
    backtrack(top);
    if (count == 2) {
        conflictPair[0] = first;
        conflictPair[1] = second;
        c = binaryConflict;
    }
    learnFrom(c);
    return settle();
}

// Learnt clauses of LBD at most learntKeptLbd stay, and so does every clause
// of LBD at most learntUsedLbd that took part in a conflict analysis since the
// last reduction (core/tunables.h); of
// the others the better half (lower LBD, then higher activity) stays. While
// the learnt clauses that stay would take more words than
// tunables::learntWordsPerClauseWord times the other clauses (or
// settings.learntFloorWords), the worst of those kept too go, so that the
// solver's memory stays within a small factor of its formula's. Reasons
// always stay.
void CDCLSOLVER::reduceLearnts() {
    ++stats.reductions;
    std::vector<CDCLREF> candidates, kept;
    candidates.reserve(learnts.size());
    size_t learntWords = 0;
    for (CDCLREF c : learnts) {
        learntWords += clauseHeader + clauseSize(c);
        const bool used = (arena[c + 1] & usedFlag) != 0;
        arena[c + 1] &= ~usedFlag;
        if (locked(c)) continue;
        (lbdOf(c) <= tunables::learntKeptLbd || (used && lbdOf(c) <= tunables::learntUsedLbd) ? kept : candidates).push_back(c);
    }
    auto worseFirst = [this](CDCLREF a, CDCLREF b) {
        if (lbdOf(a) != lbdOf(b)) return lbdOf(a) > lbdOf(b);
        return activityOf(a) < activityOf(b);
    };
    std::sort(candidates.begin(), candidates.end(), worseFirst);
    size_t drop = std::min(candidates.size(), learnts.size() / 2);
    auto remove = [&](CDCLREF c) {
        arena[c + 1] |= deletedFlag;
        const size_t words = clauseHeader + clauseSize(c);
        wasted += words;
        learntWords -= words;
        ++stats.deletedClauses;
    };
    for (size_t i = 0; i < drop; ++i) remove(candidates[i]);
    const size_t cap = std::max(settings.learntFloorWords,
                                tunables::learntWordsPerClauseWord * (arena.size() - wasted - learntWords));
    if (learntWords > cap) {
        // The candidates left and the protected ones, worst first.
        kept.insert(kept.end(), candidates.begin() + ptrdiff_t(drop), candidates.end());
        std::sort(kept.begin(), kept.end(), worseFirst);
        for (size_t i = 0; i < kept.size() && learntWords > cap; ++i, ++drop) remove(kept[i]);
    }
    stats.keptLearntWords = learntWords;
    if (drop == 0) return;
    learnts.erase(std::remove_if(learnts.begin(), learnts.end(),
                                 [this](CDCLREF c) { return (arena[c + 1] & deletedFlag) != 0; }),
                  learnts.end());
    dropWatchesOfDeleted();
    if (wasted > arena.size() / tunables::collectWhenWastedOneIn) collectGarbage();
}

// Only clauses of three or more literals are ever deleted.
void CDCLSOLVER::dropWatchesOfDeleted() {
    for (WATCHLISTS& at : lists) {
        std::vector<CDCLWATCH>& list = at.watches;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [this](const CDCLWATCH& w) { return (arena[w.clause + 1] & deletedFlag) != 0; }),
                   list.end());
    }
}

// Slides the live clauses down the arena in order, in place, so that the
// memory stays allocated and warm. First each live clause's header records
// its new offset (in the search position word, reset to its start after the
// move) and every reference is rewritten through it: watches, learnt list
// and the reasons of assigned variables (reasons are never deleted).
void CDCLSOLVER::collectGarbage() {
    ++stats.collections;
    size_t live = 0;
    for (size_t at = 0; at < arena.size();) {
        const size_t words = clauseHeader + size_t(arena[at]);
        if ((arena[at + 1] & deletedFlag) == 0) {
            arena[at + 1] |= movedFlag;
            arena[at + 3] = int32_t(live);
            live += words;
        }
        at += words;
    }
    auto forward = [this](CDCLREF c) {
        assert((arena[c + 1] & movedFlag) != 0);
        return CDCLREF(arena[c + 3]);
    };
    for (WATCHLISTS& at : lists)
        for (CDCLWATCH& w : at.watches) w.clause = forward(w.clause);
    for (CDCLREF& c : learnts) c = forward(c);
    for (SATLITERAL l : trail) {
        CDCLREF& reason = reasons[size_t(l >> 1)];
        if (inArena(reason)) reason = forward(reason);
    }
    size_t to = 0;
    for (size_t at = 0; at < arena.size();) {
        const size_t words = clauseHeader + size_t(arena[at]);
        if ((arena[at + 1] & deletedFlag) == 0) {
            assert(size_t(arena[at + 3]) == to);
            arena[at + 1] &= ~movedFlag;
            arena[at + 3] = 2;
            std::copy(arena.begin() + std::ptrdiff_t(at), arena.begin() + std::ptrdiff_t(at + words),
                      arena.begin() + std::ptrdiff_t(to));
            to += words;
        }
        at += words;
    }
    arena.resize(to);
    wasted = 0;
}

}  // namespace veltra
