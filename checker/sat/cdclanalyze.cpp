// checker/sat/cdclanalyze.cpp: conflict analysis of the incremental solver:
// the first-UIP clause, its minimisation by the reasons of its literals
// (depth-first over an explicit stack), its literals on assumption levels
// shrunk to the assumptions behind them, LBD counts, activities, and the
// assumptions behind a failed assumption.
#include <algorithm>
#include <cassert>

#include "checker/sat/cdcl.h"

namespace veltra {

namespace {

// Marks of the analysis: in the learnt clause (or on the path to its UIP),
// shown implied by the clause's literals, shown not to be.
constexpr uint8_t markSource = 1, markRemovable = 2, markFailed = 3;
constexpr double variableRescale = 1e100;
constexpr float clauseRescale = 1e20f;

}  // namespace

void CDCLSOLVER::bumpVariable(int32_t v) {
    double& a = activity[size_t(v)];
    a += variableIncrement;
    if (a > variableRescale) {
        for (double& x : activity) x /= variableRescale;
        variableIncrement /= variableRescale;
    }
    order.raise(v, activity.data());
}

void CDCLSOLVER::bumpClause(CDCLREF c) {
    const float a = activityOf(c) + float(clauseIncrement);
    setActivity(c, a);
    if (a > clauseRescale) {
        for (CDCLREF d : learnts) setActivity(d, activityOf(d) / clauseRescale);
        clauseIncrement /= double(clauseRescale);
    }
}

// The number of distinct levels among the literals, all assigned.
uint32_t CDCLSOLVER::countLevels(const SATLITERAL* literals, uint32_t count) {
    if (levelStamps.size() <= size_t(decisionLevel())) levelStamps.resize(size_t(decisionLevel()) + 1, 0);
    if (++stamp == 0) {
        std::fill(levelStamps.begin(), levelStamps.end(), 0);
        stamp = 1;
    }
    uint32_t distinct = 0;
    // The assumption levels count as one: they are remade alike at every
    // solve, so a clause over many of them is as good as over one.
    const int32_t assumed = int32_t(assumptions.size());
    for (uint32_t i = 0; i < count; ++i) {
        int32_t level = levels[size_t(literals[i] >> 1)];
        if (level > 1 && level <= assumed) level = 1;
        if (levelStamps[size_t(level)] != stamp) {
            levelStamps[size_t(level)] = stamp;
            ++distinct;
        }
    }
    return distinct;
}

// A learnt clause met as a reason gains activity, and a lower LBD when its
// literals now span fewer levels; one of LBD above learntKeptLbd is marked used, which
// keeps it through the next reduction while its LBD is small.
void CDCLSOLVER::touchLearnt(CDCLREF c) {
    bumpClause(c);
    const uint32_t old = lbdOf(c);
    if (old <= tunables::learntKeptLbd) return;
    const uint32_t now = countLevels(literalsOf(c), clauseSize(c));
    if (now < old) setLbd(c, now);
    arena[c + 1] |= usedFlag;
}

// Resolves the conflict with the reasons of its literals of the current
// level, latest on the trail first, until one literal of that level is left
// (the first UIP). learnt receives the clause, that literal's complement
// first; the variables of the other literals stay marked.
void CDCLSOLVER::resolveConflict(CDCLREF conflict) {
    const int32_t current = decisionLevel();
    learnt.clear();
    learnt.push_back(-1);
    int32_t open = 0;  // marked literals of the current level not yet resolved
    SATLITERAL resolved = -1;
    size_t index = trail.size();
    CDCLREF reason = conflict;
    for (;;) {
        assert(reason != noClause);
        if (inArena(reason) && isLearnt(reason)) touchLearnt(reason);
        SATLITERAL pair[2];
        uint32_t size = 0;
        const SATLITERAL* lits = reasonLiterals(reason, resolved >> 1, pair, size);
        stats.ticks += size;
        for (uint32_t k = 0; k < size; ++k) {
            const int32_t v = lits[k] >> 1;
            if (marks[size_t(v)] != 0 || levels[size_t(v)] == 0 || (resolved >= 0 && v == (resolved >> 1))) continue;
            marks[size_t(v)] = markSource;
            bumpVariable(v);
            if (levels[size_t(v)] >= current) {
                ++open;
            } else {
                learnt.push_back(lits[k]);
            }
        }
        do {
            resolved = trail[--index];
        } while (marks[size_t(resolved >> 1)] == 0);
        marks[size_t(resolved >> 1)] = 0;
        if (--open == 0) break;
        reason = reasons[size_t(resolved >> 1)];
    }
    learnt[0] = resolved ^ 1;
}

// The first-UIP clause of the conflict, minimised, in learnt: the asserting
// literal first, a literal of the backjump level second. Returns that level.
int32_t CDCLSOLVER::analyze(CDCLREF conflict, uint32_t& lbd) {
    resolveConflict(conflict);
    analysed.clear();
    for (size_t k = 1; k < learnt.size(); ++k) analysed.push_back(learnt[k] >> 1);
    minimize();
    for (int32_t v : analysed) marks[size_t(v)] = 0;
    analysed.clear();
    shrinkAssumed();

    int32_t level = 0;
    if (learnt.size() > 1) {
        size_t highest = 1;
        for (size_t k = 2; k < learnt.size(); ++k)
            if (levels[size_t(learnt[k] >> 1)] > levels[size_t(learnt[highest] >> 1)]) highest = k;
        std::swap(learnt[1], learnt[highest]);
        level = levels[size_t(learnt[1] >> 1)];
    }
    lbd = countLevels(learnt.data(), uint32_t(learnt.size()));
    return level;
}

// Drops the literals of learnt (but the first) that the others imply
// through reasons. What the clause has on each level cuts the walks short:
// propagation is complete at every level before the next decision, so a
// literal implied by the clause lies on one of its levels, after the
// clause's earliest literal there, and a literal alone on its level is not
// implied by literals of lower levels.
void CDCLSOLVER::minimize() {
    if (clauseLevels.size() <= size_t(decisionLevel())) clauseLevels.resize(size_t(decisionLevel()) + 1, {0, 0, 0});
    if (++clauseStamp == 0) {
        for (LEVELSEEN& seen : clauseLevels) seen.stamp = 0;
        clauseStamp = 1;
    }
    for (size_t k = 1; k < learnt.size(); ++k) {
        const int32_t v = learnt[k] >> 1;
        LEVELSEEN& seen = clauseLevels[size_t(levels[size_t(v)])];
        if (seen.stamp != clauseStamp) {
            seen = {clauseStamp, 1, positions[size_t(v)]};
        } else {
            ++seen.count;
            seen.earliest = std::min(seen.earliest, positions[size_t(v)]);
        }
    }
    size_t kept = 1;
    for (size_t k = 1; k < learnt.size(); ++k) {
        const SATLITERAL l = learnt[k];
        const int32_t v = l >> 1;
        if (reasons[size_t(v)] == noClause || clauseLevels[size_t(levels[size_t(v)])].count < 2 || !redundant(l))
            learnt[kept++] = l;
    }
    learnt.resize(kept);
}

// Whether the literal (of the learnt clause, with a reason) is implied by the
// clause's other literals and root facts: a depth-first walk over reasons
// that stops at marked literals, fails at a decision or a level outside the
// clause, and caches its verdicts in the marks.
bool CDCLSOLVER::redundant(SATLITERAL literal) {
    stack.clear();
    stack.push_back({literal >> 1, 0});
    while (!stack.empty()) {
        const int32_t v = stack.back().variable;
        SATLITERAL pair[2];
        uint32_t size = 0;
        const SATLITERAL* lits = reasonLiterals(reasons[size_t(v)], v, pair, size);
        if (stack.back().next == 0) stats.ticks += size;
        if (stack.back().next == size) {
            // Every antecedent of v is implied: so is v.
            if (stack.size() > 1) {
                marks[size_t(v)] = markRemovable;
                analysed.push_back(v);
            }
            stack.pop_back();
            continue;
        }
        const int32_t u = lits[stack.back().next++] >> 1;
        const uint8_t mark = marks[size_t(u)];
        if (u == v || levels[size_t(u)] == 0 || mark == markSource || mark == markRemovable) continue;
        const LEVELSEEN& seen = clauseLevels[size_t(levels[size_t(u)])];
        if (reasons[size_t(u)] == noClause || mark == markFailed || seen.stamp != clauseStamp ||
            positions[size_t(u)] < seen.earliest) {
            for (size_t s = 1; s < stack.size(); ++s) {
                marks[size_t(stack[s].variable)] = markFailed;
                analysed.push_back(stack[s].variable);
            }
            return false;
        }
        stack.push_back({u, 0});
    }
    return true;
}

// Follows the reasons of the marked variables at the trail positions in
// behind, latest first, appending each decision reached (xor flip) to out
// and clearing the marks. Over a short span it walks the trail
// back; over a long one a heap of positions visits the same variables in the
// same order at the cost of those alone. Past most visited: false, no mark left.
bool CDCLSOLVER::decisionsBehind(std::vector<SATLITERAL>& out, SATLITERAL flip, size_t most) {
    const auto [earliest, latest] = std::minmax_element(behind.begin(), behind.end());
    const size_t end = *latest + 1;
    const bool walk = end - *earliest <= settings.shrinkWalkSpanPerLiteral * behind.size();
    if (!walk) std::make_heap(behind.begin(), behind.end());
    size_t open = behind.size(), visited = 0;
    for (size_t i = end; open > 0;) {
        if (walk) {
            --i;
        } else {
            std::pop_heap(behind.begin(), behind.end());
            i = behind.back();
            behind.pop_back();
        }
        const SATLITERAL l = trail[i];
        const int32_t v = l >> 1;
        if (marks[size_t(v)] == 0) continue;
        marks[size_t(v)] = 0;
        --open;
        if (++visited > most) {  // walking, behind lists every mark made
            for (uint32_t p : behind) marks[size_t(trail[p] >> 1)] = 0;
            behind.clear();
            return false;
        }
        const CDCLREF reason = reasons[size_t(v)];
        if (reason == noClause) {
            out.push_back(l ^ flip);
            continue;
        }
        SATLITERAL pair[2];
        uint32_t size = 0;
        const SATLITERAL* lits = reasonLiterals(reason, v, pair, size);
        stats.ticks += size;
        for (uint32_t k = 0; k < size; ++k) {
            const int32_t u = lits[k] >> 1;
            if (u == v || marks[size_t(u)] != 0 || levels[size_t(u)] == 0) continue;
            marks[size_t(u)] = markSource;
            ++open;
            behind.push_back(positions[size_t(u)]);
            if (!walk) std::push_heap(behind.begin(), behind.end());
        }
    }
    behind.clear();
    return true;
}

// Literals of the learnt clause at assumption levels follow from the
// assumptions of those levels and below. When the assumptions they follow
// from are fewer, they replace them: under the assumptions of this solve the
// clause propagates alike, and it is shorter (often by a factor of ten when
// many literals hang off a few assumptions). Where finding them would visit
// more than tunables::shrinkMostVisitsPerLiteral variables per literal, the
// clause stays as it is: its assumptions would be many anyway.
void CDCLSOLVER::shrinkAssumed() {
    const int32_t assumed = int32_t(assumptions.size());
    behind.clear();
    for (size_t k = 1; k < learnt.size(); ++k) {
        const int32_t v = learnt[k] >> 1;
        if (levels[size_t(v)] > assumed) continue;
        marks[size_t(v)] = markSource;
        behind.push_back(positions[size_t(v)]);
    }
    const size_t before = behind.size();
    if (before == 0) return;
    shrunk.clear();
    // A single literal gives way to no fewer: its mark is only cleared.
    const size_t most = before < 2 ? 0 : tunables::shrinkMostVisitsPerLiteral * before;
    if (!decisionsBehind(shrunk, 1, most) || shrunk.size() >= before) return;
    ++stats.shrunkClauses;
    size_t kept = 1;
    for (size_t k = 1; k < learnt.size(); ++k)
        if (levels[size_t(learnt[k] >> 1)] > assumed) learnt[kept++] = learnt[k];
    learnt.resize(kept);
    learnt.insert(learnt.end(), shrunk.begin(), shrunk.end());
}

// pre: the assumption falsified is false. Walks the trail back from its end,
// following reasons from the assumption's variable; the decisions reached are
// assumptions (no search decision lies below an assumption level), and with
// the falsified one they form the failed set. Stops once nothing marked is
// left below, so that the walk spans only the levels involved.
void CDCLSOLVER::analyzeFinal(SATLITERAL falsified) {
    failed.clear();
    failed.push_back(falsified);
    const int32_t start = falsified >> 1;
    if (levels[size_t(start)] == 0) return;
    marks[size_t(start)] = markSource;
    behind.assign(1, positions[size_t(start)]);
    decisionsBehind(failed, 0, SIZE_MAX);  // the complement of falsified too, when assumed earlier
}

}  // namespace veltra
