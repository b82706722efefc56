// checker/sat/cdcl.h: an incremental clause-learning satisfiability solver,
// asked again and again under assumptions that mostly extend one another, with
// clauses added between solves and by a model check from inside a solve.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/tunables.h"

namespace veltra {

using SATLITERAL = int32_t;  // 2v: variable v true; 2v + 1: v false; the complement is l ^ 1
inline SATLITERAL positiveLiteral(int32_t variable) { return 2 * variable; }
inline SATLITERAL negativeLiteral(int32_t variable) { return 2 * variable + 1; }
inline int32_t variableOf(SATLITERAL literal) { return literal >> 1; }

enum class SATRESULT : uint8_t { UNSATISFIABLE, SATISFIABLE, UNKNOWN };

class CDCLSOLVER;

// Asked on every total assignment that satisfies all clauses.
struct CDCLMODELCHECK {
    virtual ~CDCLMODELCHECK() = default;
    // True: the model is accepted and solve returns SATISFIABLE. False: the
    // check added (by solver.addClause) at least one clause that the model
    // falsifies, and the search goes on; when none did, solve returns UNKNOWN
    // rather than offer the same model again.
    virtual bool acceptModel(CDCLSOLVER& solver) = 0;
    // Asked before each search decision, once propagation found no
    // conflict: true to go on; false when it added (by solver.addClause) a
    // clause that the assignment falsifies or makes unit, which the solver
    // then propagates.
    virtual bool checkPartial(CDCLSOLVER& solver) {
        (void)solver;
        return true;
    }
};

// Work since the solver was made, all solves together.
struct CDCLSTATISTICS {
    uint64_t conflicts = 0;
    uint64_t decisions = 0;       // literals decided: assumptions not yet true, and search decisions
    uint64_t propagations = 0;    // literals whose watch lists were visited
    uint64_t restarts = 0;
    uint64_t learntClauses = 0;   // learnt clauses made, units included
    uint64_t shrunkClauses = 0;   // learnt clauses whose assumption-level literals gave way to assumptions
    uint64_t deletedClauses = 0;  // learnt clauses dropped by reductions
    uint64_t reductions = 0;      // reductions of the learnt clauses
    uint64_t keptLearntWords = 0; // arena words of the learnt clauses the last reduction kept
    uint64_t collections = 0;     // compactions of the clause arena
    uint64_t modelChecks = 0;     // calls of acceptModel
    uint64_t reusedLevels = 0;    // assumption levels kept from the last solve
    uint64_t reusedModels = 0;    // solves that found the assignment left by the last still a model
    uint64_t lemmaUses = 0;       // literals implied and conflicts found by clauses given by addLemma
    // Work in memory touches, a measure of time that does not depend on the
    // machine: watch entries and clause literals visited by propagation,
    // reason literals read by analyses, sum terms passed.
    uint64_t ticks = 0;
};

struct CDCLSETTINGS {
    // Keep the trail between solves: a solve keeps the decision levels of the
    // assumptions it shares with the last solve, and answers at once when the
    // assignment the last one left is total and makes every assumption true.
    // False: each solve starts from the root (for comparisons).
    bool reuseTrail = true;
    // Conflicts before the first reduction of the learnt clauses, and how much
    // each reduction moves the next one further away.
    uint64_t firstReduce = tunables::firstReduce;
    uint64_t reduceIncrement = tunables::reduceIncrement;
    // The words the learnt clauses may always take (core/tunables.h).
    size_t learntFloorWords = tunables::learntFloorWords;
    // The decay of variable activities at the first conflict (from clear or
    // the solver's making); it grows to tunables::finalVariableDecay.
    double firstVariableDecay = tunables::firstVariableDecay;
    // tunables::shrinkWalkSpanPerLiteral (0: always the heap; tests).
    size_t shrinkWalkSpanPerLiteral = tunables::shrinkWalkSpanPerLiteral;
};

// A clause is an offset into the arena (CDCLSOLVER::arena): a header of
// clauseHeader words (size; flags and LBD; activity; where the last search
// for a new watch ended, or the new offset during a collection), then its
// literals. The literals of a clause that is a reason for its first
// literal's truth stay in place while that holds (propagation keeps the true
// literal first), which marks it locked. A clause of two literals is not in
// the arena: as a reason it is binaryReason with the entry the implied
// literal's list holds for the clause (see CDCLBINARY), as a conflict
// binaryConflict (its literals in CDCLSOLVER::conflictPair).
using CDCLREF = uint32_t;
constexpr CDCLREF noClause = UINT32_MAX;
constexpr CDCLREF binaryReason = CDCLREF(1) << 31;
constexpr CDCLREF binaryConflict = noClause - 1;
// The reason of a literal the weighted sum made false, and a conflict of the
// sum: their literals are read from the trail when an analysis asks.
constexpr CDCLREF sumReason = noClause - 2;
constexpr CDCLREF sumConflict = noClause - 3;
inline bool inArena(CDCLREF c) { return c < binaryReason; }
// The reason of a literal implied by the two-literal clause it shares with
// other (otherFirst: other comes first in the clause).
inline CDCLREF binaryReasonOf(SATLITERAL other, bool otherFirst) {
    return binaryReason | CDCLREF(other) << 1 | CDCLREF(otherFirst);
}

// A watch of a clause of three or more literals on one of its first two
// literals: the clause and one of its literals (blocker) whose truth satisfies
// it without a look at the clause.
struct CDCLWATCH {
    CDCLREF clause;
    SATLITERAL blocker;
};
static_assert(sizeof(CDCLWATCH) == 8, "a watch is two words");
// Appends a watch where it goes: one built aside and copied would be read
// back as one double word from two word stores, which stalls the store
// forwarding of most processors.
inline void addWatch(std::vector<CDCLWATCH>& list, CDCLREF clause, SATLITERAL blocker) {
    list.emplace_back();
    list.back().clause = clause;
    list.back().blocker = blocker;
}

// A clause of two literals lives only in the list of each of its literals,
// as one word: the other literal, shifted left, with the low bit set when the
// other literal comes first in the clause (the order a conflict analysis
// reads it in).
using CDCLBINARY = uint32_t;

// Variables by activity, highest first: a binary max-heap with each
// variable's position. Holds every unassigned variable and possibly some
// assigned ones, which the decision skips.
struct CDCLHEAP {
    std::vector<int32_t> heap;
    std::vector<int32_t> position;  // per variable: index in heap, -1 when absent

    bool contains(int32_t v) const { return position[size_t(v)] >= 0; }
    bool empty() const { return heap.empty(); }
    void grow(int32_t variables) { position.resize(size_t(variables), -1); }
    void insert(int32_t v, const double* activity);
    void raise(int32_t v, const double* activity);  // after v's activity grew
    void update(int32_t v, const double* activity);  // after v's activity changed
    int32_t pop(const double* activity);

private:
    void up(int32_t i, const double* activity);
    void down(int32_t i, const double* activity);
};

// The solver. Decision level i + 1, for i below the number of assumptions of
// the current solve, is the level of assumption i (empty when the assumption
// was already true); levels above them are search decisions. Every clause is
// permanent but the learnt ones, which reductions may drop (never while a
// reason). No call throws; none recurses deeper than a constant.
class CDCLSOLVER {
public:
    CDCLSETTINGS settings;

    int32_t addVariable();  // a new unassigned variable; returns its number, from 0
    // Room for n variables in all, so that adding them moves no watch list.
    void reserveVariables(int32_t n);
    int32_t variableCount() const { return int32_t(levels.size()); }
    // Back to a solver as made, with its settings and model check, then
    // given that many variables: every clause, sum and statistic goes, but
    // not the memory, so that a solver loaded again and again with clause
    // sets of like size allocates nothing once it has held the largest.
    void clear(int32_t variables);
    // The polarity tried first when v is decided, until a backtrack saves another.
    void setPhase(int32_t v, bool value) { phases[size_t(v)] = value ? 1 : 0; }
    // Decisions go to the most active variable; a conflict raises the
    // activity of its variables by a bump that grows as activities decay (1
    // at the first). relativeActivity: v's activity over the current bump,
    // what a later solver over v starts from to follow this one's course.
    void setActivity(int32_t v, double a) {
        activity[size_t(v)] = a;
        order.update(v, activity.data());
    }
    double relativeActivity(int32_t v) const { return activity[size_t(v)] / variableIncrement; }
    // Asked on each model of a solve; null (the default): every model is accepted.
    void setModelCheck(CDCLMODELCHECK* check) { modelCheck = check; }

    // Adds a permanent clause, at any time: before a solve, between solves and
    // inside acceptModel. Repeated literals and tautologies are fine. A clause
    // false or unit under the current assignment undoes only the levels above
    // the one where it becomes so, and propagates there (a clause false with
    // two literals of its top level is analysed there as a conflict); a
    // clause of one literal (after dropping those false at the root) is a
    // root fact, for which every level is undone. Conflicts met on the way
    // are learnt from at once. Returns false when the clauses are now
    // unsatisfiable (an empty clause makes them so).
    // pre: every literal's variable exists.
    bool addClause(const SATLITERAL* literals, size_t count);
    bool addClause(const std::vector<SATLITERAL>& literals) { return addClause(literals.data(), literals.size()); }
    // The same without sorting the literals: a clause loaded at the root
    // watches its first two, and a bulk load costs no sort.
    bool addClauseInOrder(const SATLITERAL* literals, size_t count);
    // A clause the caller knows to follow from the others (a lemma): added
    // as by addClause and, with three or more literals, counted in lemmaUses
    // whenever it implies a literal or is found false, so that the caller
    // can tell whether its lemmas pay.
    bool addLemma(const SATLITERAL* literals, size_t count);

    // Whether the clauses have a model making every assumption true, trying
    // them in order. UNKNOWN once the solve has analysed conflictBudget
    // conflicts and refuted models together (at the first for 0; negative:
    // no limit). The assignment stays after the answer, for the next solve
    // to keep the levels of the assumptions it shares; a total assignment
    // that makes the next assumptions true answers that solve at once (after
    // the model check).
    // pre: not called from acceptModel.
    // tickBudget bounds the ticks the solve may spend alike (negative: no limit).
    SATRESULT solve(const SATLITERAL* assumptions, size_t count, int64_t conflictBudget = -1, int64_t tickBudget = -1);
    SATRESULT solve(const std::vector<SATLITERAL>& given, int64_t conflictBudget = -1) {
        return solve(given.data(), given.size(), conflictBudget);
    }

    // The model, after SATISFIABLE and inside acceptModel, until the next solve.
    bool modelValue(int32_t v) const { return size_t(v) < model.size() && model[size_t(v)] == 1; }
    // After UNSATISFIABLE: assumptions whose conjunction with the clauses is
    // unsatisfiable, the one found false first; empty when the clauses alone are.
    const std::vector<SATLITERAL>& failedAssumptions() const { return failed; }
    bool rootUnsatisfiable() const { return unsatisfiable; }
    // 1 true, -1 false for good (implied by the clauses alone), 0 unknown.
    int8_t rootValue(SATLITERAL literal) const {
        return levels[size_t(literal >> 1)] == 0 ? values[size_t(literal)] : int8_t(0);
    }
    const CDCLSTATISTICS& statistics() const { return stats; }
    // A literal's value under the current assignment: 1 true, -1 false, 0 open.
    int8_t value(SATLITERAL literal) const { return values[size_t(literal)]; }
    // The true literals in order of assignment. takeTrailLowWater: the least
    // trail length since its last call; entries from there on may be new.
    size_t trailSize() const { return trail.size(); }
    SATLITERAL trailLiteral(size_t i) const { return trail[i]; }
    size_t takeTrailLowWater() {
        const size_t w = lowWater;
        lowWater = trail.size();
        return w;
    }
    // Weighted sums, each a bound on the weights of its true literals: they
    // add up to at most its limit. A literal whose weight would pass a limit
    // is made false; its reason (the true literals of the sum before it on
    // the trail whose weights bring the sum there) is read from the trail
    // only when an analysis asks for it, so a sum adds no clauses.
    // addSum: the literals and their weights (a literal given twice adds its
    // weights) and the limit; returns the sum's number. Like a clause, at any
    // time but inside acceptModel and checkPartial: the levels above the
    // root are undone.
    int32_t addSum(const SATLITERAL* literals, const uint64_t* weights, size_t count, uint64_t limit);
    // A limit may only fall (learnt clauses rest on it); the levels above the
    // root are undone. Both return false when the clauses are now
    // unsatisfiable.
    bool lowerSumLimit(int32_t sum, uint64_t limit);
    // The weights of a sum's true literals under the current assignment.
    uint64_t sumOfTrue(int32_t sum) const { return sums[size_t(sum)].reached; }

    // Learnt clauses currently kept, and the arena's words.
    size_t arenaWords() const { return arena.size(); }

private:
    static constexpr uint32_t clauseHeader = 4;
    // The flags word: learnt, deleted, moved by a collection, used by a conflict
    // analysis since the last reduction, given by addLemma; the LBD above them.
    static constexpr int32_t learntFlag = 1, deletedFlag = 2, movedFlag = 4, usedFlag = 8, lemmaFlag = 16;
    static constexpr int32_t flagBits = 31, lbdShift = 5;

    // Per literal: its value (1 true, -1 false, 0 unassigned), and the
    // clauses watching it, visited when it becomes false: those of two
    // literals and the longer ones side by side, so that a visit finds both
    // lists in one read. Lists past the variables' are empty, kept by clear
    // for their capacity.
    std::vector<int8_t> values;
    struct WATCHLISTS {
        std::vector<CDCLBINARY> binaries;
        std::vector<CDCLWATCH> watches;
    };
    std::vector<WATCHLISTS> lists;

    // Per variable. levels and reasons hold meaning only while assigned;
    // levels is -1 while unassigned (backtracking resets it), so that
    // rootValue needs no other test.
    std::vector<int32_t> levels;
    std::vector<CDCLREF> reasons;  // noClause for a decision or a root unit
    std::vector<uint32_t> positions;  // index on the trail
    std::vector<double> activity;
    std::vector<uint8_t> phases;  // 1: true is tried first
    std::vector<uint8_t> marks;   // conflict analysis scratch, all 0 between analyses
    std::vector<uint8_t> model;   // the model of the last SATISFIABLE answer, 1 true
    bool modelIsTrail = false;    // model is the current assignment (no backtrack since)
    CDCLHEAP order;

    // The true literals in order of assignment; levelStarts[i] is the trail
    // length when level i + 1 began; the first propagated entries have had
    // their complements' watches visited.
    std::vector<SATLITERAL> trail;
    std::vector<int32_t> levelStarts;
    size_t propagated = 0;
    size_t lowWater = 0;  // see takeTrailLowWater
    // The assumptions of the current (or last) solve: level i + 1 decided
    // assumptions[i] for every level up to its size.
    std::vector<SATLITERAL> assumptions;

    // Clause storage: every clause of three or more literals, permanent and
    // learnt, in one array (one of two lives in the binaries lists alone); wasted
    // counts the words of deleted clauses.
    std::vector<SATLITERAL> arena;
    size_t wasted = 0;
    std::vector<CDCLREF> learnts;  // the learnt clauses of three or more literals

    // Scratch of the conflict analysis and of addClause.
    std::vector<SATLITERAL> learnt;
    std::vector<SATLITERAL> incoming;
    bool storingLemma = false;  // the clause being added comes from addLemma
    std::vector<SATLITERAL> sorted;  // addClause's copy
    std::vector<int32_t> analysed;  // variables marked by the analysis, to unmark
    std::vector<SATLITERAL> shrunk;  // the assumptions behind the clause's assumption-level literals
    std::vector<uint32_t> behind;    // decisionsBehind's heap of trail positions
    struct FRAME {
        int32_t variable;
        uint32_t next;  // index of the next reason literal to look at
    };
    std::vector<FRAME> stack;
    std::vector<uint32_t> levelStamps;  // per level: the stamp of the last LBD count that met it
    uint32_t stamp = 0;
    // Per level, while stamp equals clauseStamp: how many literals of the
    // clause being minimised lie there, and the least trail position of them.
    struct LEVELSEEN {
        uint32_t stamp;
        uint32_t count;
        uint32_t earliest;
    };
    std::vector<LEVELSEEN> clauseLevels;
    uint32_t clauseStamp = 0;
    std::vector<SATLITERAL> failed;
    SATLITERAL conflictPair[2] = {0, 0};  // the literals of the last binaryConflict

    // The weighted sums: each with its terms heaviest first and its true
    // terms in trail order; per literal the sums it is a term of (sized when
    // a sum is added); per variable the sum that made it false, while its
    // reason is sumReason; the sum of the last sumConflict.
    struct SUMTERM {
        SATLITERAL literal;
        uint64_t weight;
    };
    struct SUMOCCURRENCE {
        int32_t sum;
        uint64_t weight;
    };
    struct WEIGHTEDSUM {
        std::vector<SUMTERM> terms;
        std::vector<SUMTERM> trueTerms;
        uint64_t reached = 0, limit = UINT64_MAX;
    };
    std::vector<WEIGHTEDSUM> sums;
    std::vector<std::vector<SUMOCCURRENCE>> sumOccurrences;
    std::vector<int32_t> sumOfReason;
    int32_t conflictSum = -1;
    bool summing = false;
    mutable std::vector<SATLITERAL> sumLiterals;  // the last reason or conflict of a sum
    const std::vector<SUMOCCURRENCE>* termOf(SATLITERAL l) const {
        return size_t(l) < sumOccurrences.size() && !sumOccurrences[size_t(l)].empty() ? &sumOccurrences[size_t(l)]
                                                                                        : nullptr;
    }
    CDCLREF propagateSum(int32_t sum);
    bool settleSum(int32_t sum);
    const SATLITERAL* sumReasonLiterals(int32_t v, uint32_t& size) const;

    // Decision heuristic and clause activities.
    double variableIncrement = 1.0;
    double variableDecay = settings.firstVariableDecay;  // grows over the first conflicts
    double clauseIncrement = 1.0;

    // Restarts: when the LBD average of the last conflicts (a ring) lies well above
    // the average of all, unless the trail is much longer than usual.
    uint32_t recentLbd[tunables::restartWindow] = {};
    int32_t recentCount = 0, recentNext = 0;
    uint64_t recentSum = 0, lbdSum = 0, lbdCount = 0;
    double trailAverage = 0;  // exponential average of the trail length at conflicts

    uint64_t nextReduce = 0;       // conflict count of the next reduction, 0 until the first
    uint64_t reduceInterval = 0;
    bool unsatisfiable = false;
    bool checking = false;  // inside acceptModel
    CDCLMODELCHECK* modelCheck = nullptr;
    CDCLSTATISTICS stats;

    // cdclclauses.cpp: storage, adding clauses, reductions, collection.
    uint32_t clauseSize(CDCLREF c) const { return uint32_t(arena[c]); }
    // The literals of a reason (of variable v) or a conflict, in the
    // clause's order; a binary clause's are written to pair.
    const SATLITERAL* reasonLiterals(CDCLREF c, int32_t v, SATLITERAL (&pair)[2], uint32_t& size) const;
    void watchBinary(SATLITERAL first, SATLITERAL second);
    SATLITERAL* literalsOf(CDCLREF c) { return arena.data() + c + clauseHeader; }
    const SATLITERAL* literalsOf(CDCLREF c) const { return arena.data() + c + clauseHeader; }
    bool isLearnt(CDCLREF c) const { return (arena[c + 1] & learntFlag) != 0; }
    uint32_t lbdOf(CDCLREF c) const { return uint32_t(arena[c + 1]) >> lbdShift; }
    void setLbd(CDCLREF c, uint32_t lbd) { arena[c + 1] = int32_t(lbd << lbdShift) | (arena[c + 1] & flagBits); }
    float activityOf(CDCLREF c) const;
    void setActivity(CDCLREF c, float a);
    CDCLREF storeClause(const SATLITERAL* literals, uint32_t count, bool learntClause, uint32_t lbd);
    void watchClause(CDCLREF c);
    bool addSimplified();
    bool locked(CDCLREF c) const;
    void reduceLearnts();
    void dropWatchesOfDeleted();
    void collectGarbage();

    // cdclsearch.cpp: assignment, propagation, decisions, restarts, solve.
    int32_t decisionLevel() const { return int32_t(levelStarts.size()); }
    int8_t valueOf(SATLITERAL l) const { return values[size_t(l)]; }
    void assign(SATLITERAL literal, CDCLREF reason);
    void openLevel() { levelStarts.push_back(int32_t(trail.size())); }
    void backtrack(int32_t level);
    CDCLREF propagate();
    bool settle();
    void learnFrom(CDCLREF conflict);
    bool restartDue() const;
    void restartOrReduce();
    void noteConflict(uint32_t lbd);
    SATLITERAL pickBranch();
    void keepSharedLevels(const SATLITERAL* next, size_t count);
    bool modelStillHolds(const SATLITERAL* next, size_t count) const;
    void saveModel();
    enum class CHECKOUTCOME : uint8_t { ACCEPTED, REFUTED, UNCHANGED, UNSATISFIABLE };
    CHECKOUTCOME checkModel();
    SATRESULT search(int64_t conflictBudget, int64_t tickBudget);

    // cdclanalyze.cpp: conflict analysis, minimisation, failed assumptions.
    int32_t analyze(CDCLREF conflict, uint32_t& lbd);
    void resolveConflict(CDCLREF conflict);
    void touchLearnt(CDCLREF c);
    void minimize();
    bool decisionsBehind(std::vector<SATLITERAL>& out, SATLITERAL flip, size_t most);
    void shrinkAssumed();
    bool redundant(SATLITERAL literal);
    uint32_t countLevels(const SATLITERAL* literals, uint32_t count);
    void analyzeFinal(SATLITERAL falsified);
    void bumpVariable(int32_t v);
    void bumpClause(CDCLREF c);
};

inline void CDCLHEAP::up(int32_t i, const double* activity) {
    const int32_t v = heap[size_t(i)];
    while (i > 0) {
        const int32_t parent = (i - 1) >> 1;
        const int32_t above = heap[size_t(parent)];
        if (activity[v] <= activity[above]) break;
        heap[size_t(i)] = above;
        position[size_t(above)] = i;
        i = parent;
    }
    heap[size_t(i)] = v;
    position[size_t(v)] = i;
}

inline void CDCLHEAP::down(int32_t i, const double* activity) {
    const int32_t size = int32_t(heap.size());
    const int32_t v = heap[size_t(i)];
    for (;;) {
        int32_t child = 2 * i + 1;
        if (child >= size) break;
        if (child + 1 < size && activity[heap[size_t(child + 1)]] > activity[heap[size_t(child)]]) ++child;
        const int32_t below = heap[size_t(child)];
        if (activity[below] <= activity[v]) break;
        heap[size_t(i)] = below;
        position[size_t(below)] = i;
        i = child;
    }
    heap[size_t(i)] = v;
    position[size_t(v)] = i;
}

inline void CDCLHEAP::insert(int32_t v, const double* activity) {
    if (contains(v)) return;
    heap.push_back(v);
    up(int32_t(heap.size()) - 1, activity);
}

inline void CDCLHEAP::raise(int32_t v, const double* activity) {
    if (contains(v)) up(position[size_t(v)], activity);
}

inline void CDCLHEAP::update(int32_t v, const double* activity) {
    if (!contains(v)) return;
    up(position[size_t(v)], activity);
    down(position[size_t(v)], activity);
}

inline int32_t CDCLHEAP::pop(const double* activity) {
    const int32_t top = heap.front();
    position[size_t(top)] = -1;
    const int32_t last = heap.back();
    heap.pop_back();
    if (!heap.empty()) {
        heap.front() = last;
        down(0, activity);
    }
    return top;
}

}  // namespace veltra
