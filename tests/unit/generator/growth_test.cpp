// The work of the search grows with what changes, not with the whole
// problem: counted on the work counters of the generator (lookahead
// propagations actually run, rules examined by the choice without
// heuristics) for n independent choices "a_i v b_i." and for twice as many.
// Each level decides one choice, so a step that rescanned everything at
// every level would grow fourfold. The same for the first colouring of a
// graph whose size doubles, and the watches kept for lookahead records when
// one disjunctive head grows; a long plan, a king graph's colouring, even
// loops under --pospts, timetables under counts per room and slot, and
// cautious and brave queries on colourings of random graphs.
#include <cstdio>
#include <sstream>
#include <string>

#include "analysis/rewrite.h"
#include "driver/options.h"
#include "tests/unit/support/search.h"
#include "tests/unit/support/child.h"
#include "tests/unit/support/ground.h"

namespace veltra {

namespace {

struct WORK {
    uint64_t lookaheadsRun = 0, lookaheadsPerformed = 0, choiceRulesScanned = 0, choicePoints = 0,
             atomsVisited = 0, watchesKept = 0, eventsHandled = 0, reuseStoppedAfter = 0, recordsRedone = 0,
             recordsRedoneAlike = 0;
};

enum SHAPE {
    INDEPENDENT_CHOICES, PATH_COLOURING, COUNTED_PATH_COLOURING, LONG_HEAD, WEIGHTED_CHOICES, ONE_COUNT, ONE_SUM,
    ONE_MAX, ONE_MIN, LONG_BODY, LONG_CONSTRAINT, LONG_RULES, SWITCH_PLAN, KING_GRID, EVEN_LOOPS, EVEN_LOOPS_POSPTS,
    TIMETABLE, CAUTIOUS_COLOURING, BRAVE_COLOURING, CLIQUE_COLOURING, BLOCKS_PLAN
};

bool stopAtFirst(MODELGENERATOR*, const ATOMSET&, const INTERPRETATION*) { return false; }

// The work of the search for the first answer set of a program of size n,
// counted in a child process that prints it.
WORK firstAnswerSetWork(int n, bool heuristics, SHAPE shape = INDEPENDENT_CHOICES) {
    const CHILDRUN run = runCaptured([n, heuristics, shape] {
        std::string text;
        if (shape == INDEPENDENT_CHOICES) {
            for (int i = 1; i <= n; ++i) text += "a" + std::to_string(i) + " v b" + std::to_string(i) + ".\n";
        } else if (shape == WEIGHTED_CHOICES) {
            // Independent choices with weak constraints on two levels.
            for (int i = 1; i <= n; ++i) {
                const std::string a = "a" + std::to_string(i), b = "b" + std::to_string(i);
                text += a + " v " + b + ".\n:~ " + a + ". [" + std::to_string(i % 3 + 1) + ":1]\n";
                if (i % 7 == 0) text += ":~ " + b + ". [1:2]\n";
            }
        } else if (shape == ONE_COUNT || shape == ONE_SUM || shape == ONE_MAX || shape == ONE_MIN) {
            // Independent choices under one count (at most half of them a),
            // one sum (the a's at most a quarter of n squared), or one #max
            // or #min whose guard only the greatest or least element reaches.
            for (int i = 1; i <= n; ++i)
                text += "a(" + std::to_string(i) + ") v b(" + std::to_string(i) + ").\n";
            if (shape == ONE_COUNT)
                text += ":- #count{X: a(X)} > " + std::to_string(n / 2) + ".\n";
            else if (shape == ONE_SUM)
                text += ":- #sum{X: a(X)} > " + std::to_string(n * n / 4) + ".\n";
            else if (shape == ONE_MAX)
                text += "ok :- #max{X: a(X)} >= " + std::to_string(n) + ".\n";
            else
                text += ":- #min{X: a(X)} < 2.\n";
        } else if (shape == LONG_RULES) {
            // Choices in n / 5 rules of 20 body atoms each, drawn at
            // random (a fixed sequence): each atom in about four of them.
            for (int i = 0; i < n; ++i) text += "p(" + std::to_string(i) + ") v q(" + std::to_string(i) + ").\n";
            uint64_t x = 12345;
            auto draw = [&x, n]() {
                x = x * 6364136223846793005ULL + 1442695040888963407ULL;
                return int((x >> 33) % uint64_t(n));
            };
            for (int k = 0; k < n / 5; ++k) {
                text += "h(" + std::to_string(k) + ") :- ";
                for (int i = 0; i < 20; ++i) text += (i ? ", p(" : "p(") + std::to_string(draw()) + ")";
                text += ".\n:- h(" + std::to_string(k) + "), q(" + std::to_string(draw()) + ").\n";
            }
        } else if (shape == TIMETABLE) {
            // n courses in n / 50 rooms, one of 10 slots each, at most 6 of
            // a room's courses in a slot (a #count of 50 elements per room
            // and slot), and about n / 2 pairs of courses (in any rooms) in
            // different slots: a lookahead on a course's slot moves the count
            // of its room and those of the rooms of the courses it excludes.
            uint64_t x = 12345;
            auto draw = [&x, n]() {
                x = x * 6364136223846793005ULL + 1442695040888963407ULL;
                return int((x >> 33) % uint64_t(n));
            };
            for (int s = 1; s <= 10; ++s) text += "slot(" + std::to_string(s) + ").\n";
            for (int c = 0; c < n; ++c) text += "in(" + std::to_string(c) + "," + std::to_string(c % (n / 50)) + ").\n";
            for (int k = 0; k < n; ++k) {
                const int a = draw(), b = draw();
                if (a < b) text += "conflict(" + std::to_string(a) + "," + std::to_string(b) + ").\n";
            }
            text += "at(C,1) v at(C,2) v at(C,3) v at(C,4) v at(C,5) v at(C,6) v at(C,7) v at(C,8) v at(C,9) v "
                    "at(C,10) :- in(C,R).\n"
                    ":- in(_,R), slot(S), #count{C: at(C,S), in(C,R)} > 6.\n"
                    ":- conflict(C1,C2), at(C1,S), at(C2,S).\n";
        } else if (shape == CAUTIOUS_COLOURING || shape == BRAVE_COLOURING) {
            // A 3-colouring of a random graph of n nodes and 1.5 n edges,
            // under the constraints the query set-up adds: for a cautious
            // query of col(1,r) a counter-example is sought, for a brave one
            // of col(1,r), col(2,g), col(3,b) a witness.
            uint64_t x = 12345;
            auto draw = [&x, n]() {
                x = x * 6364136223846793005ULL + 1442695040888963407ULL;
                return int((x >> 33) % uint64_t(n)) + 1;
            };
            for (int i = 1; i <= n; ++i) text += "node(" + std::to_string(i) + ").\n";
            for (int k = 0; k < 3 * n / 2; ++k) {
                const int a = draw(), b = draw();
                if (a != b) text += "edge(" + std::to_string(a) + "," + std::to_string(b) + ").\n";
            }
            text += "col(X,r) v col(X,g) v col(X,b) :- node(X).\n:- edge(X,Y), col(X,C), col(Y,C).\n";
            text += shape == CAUTIOUS_COLOURING ? ":- col(1,r).\n" : ":- not col(1,r).\n:- not col(2,g).\n:- not col(3,b).\n";
        } else if (shape == LONG_BODY || shape == LONG_CONSTRAINT) {
            // Independent choices in one rule body or constraint, every
            // other one negated.
            std::string body;
            for (int i = 1; i <= n; ++i) {
                const std::string k = std::to_string(i);
                text += "a" + k + " v b" + k + ".\n";
                body += std::string(i > 1 ? ", " : "") + (i % 2 ? "a" : "not b") + k;
            }
            text += (shape == LONG_BODY ? "ok :- " : ":- ") + body + ".\n";
        } else if (shape == SWITCH_PLAN) {
            // A plan of n steps for one switch, as the planning frontend
            // writes it: toggle or not at each step, inertia, the switch off
            // at first and on at the end. A lookahead reads the steps near
            // it; the counting pass over every atom is what would grow.
            for (int t = 0; t < n; ++t) text += "next(" + std::to_string(t) + "," + std::to_string(t + 1) + ").\n";
            text += "toggle(T) v notoggle(T) :- next(T,U).\n"
                    "on(U) :- next(T,U), toggle(T), off(T).\noff(U) :- next(T,U), toggle(T), on(T).\n"
                    "on(U) :- next(T,U), on(T), not off(U).\noff(U) :- next(T,U), off(T), not on(U).\n"
                    ":- on(T), off(T).\noff(0).\ngoal :- on(" + std::to_string(n) + ").\n:- not goal.\n";
        } else if (shape == KING_GRID) {
            // The 4-colouring of an n x n king graph (every 2 x 2 block a
            // clique): a choice colours a node, propagation much of a row.
            for (int r = 0; r < n; ++r)
                for (int c = 0; c < n; ++c) {
                    const int x = r * n + c;
                    text += "node(" + std::to_string(x) + ").\n";
                    auto edge = [&text, x](int y) {
                        text += "edge(" + std::to_string(x) + "," + std::to_string(y) + ").\n";
                    };
                    if (c + 1 < n) edge(x + 1);
                    if (r + 1 < n) edge(x + n);
                    if (r + 1 < n && c + 1 < n) edge(x + n + 1);
                    if (r + 1 < n && c > 0) edge(x + n - 1);
                }
            text += "col(X,1) v col(X,2) v col(X,3) v col(X,4) :- node(X).\n:- edge(X,Y), col(X,C), col(Y,C).\n";
        } else if (shape == EVEN_LOOPS || shape == EVEN_LOOPS_POSPTS) {
            // n independent even loops; under --pospts their positive
            // literals are the candidates.
            for (int i = 1; i <= n; ++i) {
                const std::string k = std::to_string(i);
                text += "a" + k + " :- not b" + k + ".\nb" + k + " :- not a" + k + ".\n";
            }
        } else if (shape == BLOCKS_PLAN) {
            // n blocks and a plan of n steps, one move at a time: three
            // blocks stacked at first, two of them swapped at the end. A
            // choice of move changes the towers of every later step.
            for (int b = 1; b <= n; ++b) text += "block(" + std::to_string(b) + "). loc(" + std::to_string(b) + ").\n";
            text += "loc(0).\n";
            for (int t = 0; t < n; ++t) {
                const std::string now = std::to_string(t);
                text += "step(" + now + "). next(" + now + "," + std::to_string(t + 1) + ").\n";
            }
            text += "move(B,L,T) v nomove(B,L,T) :- block(B), loc(L), B != L, step(T).\n"
                    ":- move(B,L,T), move(C,M,T), B < C.\n:- move(B,L,T), move(B,M,T), L < M.\n"
                    "moved(B,T) :- move(B,L,T).\non(B,L,U) :- move(B,L,T), next(T,U).\n"
                    "on(B,L,U) :- on(B,L,T), next(T,U), not moved(B,T).\n"
                    ":- move(B,L,T), on(C,B,T).\n:- move(B,L,T), block(L), on(C,L,T).\n:- move(B,L,T), on(B,L,T).\n"
                    "on(1,0,0). on(2,1,0). on(3,2,0).\n";
            const std::string last = std::to_string(n);
            text += ":- not on(1,2," + last + ").\n:- not on(2,3," + last + ").\n:- not on(3,0," + last + ").\n";
            for (int b = 4; b <= n; ++b) {
                text += "on(" + std::to_string(b) + ",0,0).\n";
                text += ":- not on(" + std::to_string(b) + ",0," + last + ").\n";
            }
        } else if (shape == CLIQUE_COLOURING) {
            // n nodes, all adjacent, and n colours: every choice changes
            // atoms that every lookahead reads.
            for (int i = 1; i <= n; ++i) text += "node(" + std::to_string(i) + ").\n";
            text += "col(X,1)";
            for (int c = 2; c <= n; ++c) text += " v col(X," + std::to_string(c) + ")";
            text += " :- node(X).\n:- node(X), node(Y), X < Y, col(X,C), col(Y,C).\n";
        } else if (shape == LONG_HEAD) {
            // One head of n atoms: every lookahead on one of them falsifies
            // all the others. Beside it n / 4 independent choices, whose
            // records are kept.
            for (int i = 1; i <= n; ++i) text += (i > 1 ? " v h" : "h") + std::to_string(i);
            text += ".\n";
            for (int i = 1; i <= n / 4; ++i) text += "a" + std::to_string(i) + " v b" + std::to_string(i) + ".\n";
        } else {
            // A path: node i is adjacent to i + 1; every level leaves a
            // choice for the nodes not coloured yet.
            for (int i = 1; i <= n; ++i) {
                text += "node(" + std::to_string(i) + ").\n";
                if (i < n) text += "edge(" + std::to_string(i) + "," + std::to_string(i + 1) + ").\n";
            }
            text += "col(X,r) v col(X,g) v col(X,b) :- node(X).\n:- edge(X,Y), col(X,C), col(Y,C).\n";
            // One aggregate per node, which the search reads.
            if (shape == COUNTED_PATH_COLOURING) text += ":- node(X), #count{C: col(X,C)} > 1.\n";
        }
        groundProgram(text);
        OPTIONS.useHeuristics = heuristics;
        OPTIONS.negativePT = shape != EVEN_LOOPS_POSPTS;
        const uint32_t slots = uint32_t(costLevels.size());
        COSTVECTOR bound(slots), initial(slots);
        bound.unbounded.assign(slots, 1);
        // With costs: the first answer set reported as it is found (as
        // under --wctrace), the default criteria, which compare costs.
        const bool weak = !groundWeakConstraints.empty();
        // The families of the bench run as a run of the driver does: its
        // criteria and combination kinds, the unfounded-set step.
        const bool asDriver =
            shape == TIMETABLE || shape == CAUTIOUS_COLOURING || shape == BRAVE_COLOURING || shape == BLOCKS_PLAN;
        const std::vector<uint32_t> criteria = {0, 2, 4, 15, 37, 7, 8, 9, 10, 11},
                                    kinds(criteria.size(), asDriver ? combineComplementPT : 0);
        const bool listed = weak || asDriver;
        MODELGENERATOR g(&groundRules, &groundConstraints, &groundWeakConstraints, nullptr, &edbFacts, &trueAtoms,
                         nullptr, &bound, CHECK_MODEL_CHECKING_ON | (asDriver ? uint32_t(CHECK_USE_GUS) : 0u), stopAtFirst,
                         nullptr, aggregatesPresent, &initial, weak, weak, weak, false, slots,
                         uint32_t(aggregateCount), listed ? &criteria : nullptr, listed ? &kinds : nullptr);
        g.computeAnswerSets();
        std::printf("%llu %llu %llu %llu %llu %llu %llu %llu %llu %llu\n", (unsigned long long)g.work.lookaheadsRun,
                    (unsigned long long)g.lookaheadsPerformed, (unsigned long long)g.work.choiceRulesScanned,
                    (unsigned long long)g.choicePoints, (unsigned long long)g.work.possiblyTrueAtomsVisited,
                    (unsigned long long)g.work.watchesKept, (unsigned long long)g.work.eventsHandled,
                    (unsigned long long)g.work.reuseStoppedAfter, (unsigned long long)g.work.recordsRedone,
                    (unsigned long long)g.work.recordsRedoneAlike);
        std::fflush(stdout);
    });
    EXPECT_EQ(run.status, 0) << run.err;
    WORK work;
    std::istringstream(run.out) >> work.lookaheadsRun >> work.lookaheadsPerformed >> work.choiceRulesScanned >>
        work.choicePoints >> work.atomsVisited >> work.watchesKept >> work.eventsHandled >> work.reuseStoppedAfter >>
        work.recordsRedone >> work.recordsRedoneAlike;
    return work;
}

// The atoms the unfounded-set steps visit while d_1, ..., d_n are chosen in
// turn in a ring of n atoms p_i, each founded by its predecessor on the ring
// or by its own c_i (d_i v c_i): every choice takes one source away and runs
// the step on the whole ring, and the last one leaves the ring unfounded.
// incremental false: the step from scratch.
uint64_t unfoundedWork(int n, bool incremental) {
    const CHILDRUN run = runCaptured([n, incremental] {
        std::string text = "p1 :- p" + std::to_string(n) + ".\n";
        for (int i = 1; i <= n; ++i) {
            const std::string k = std::to_string(i);
            if (i > 1) text += "p" + k + " :- p" + std::to_string(i - 1) + ".\n";
            text += "p" + k + " :- c" + k + ".\nd" + k + " v c" + k + ".\n";
        }
        groundProgram(text);
        COSTVECTOR initial(0);
        MODELGENERATOR g(&groundRules, &groundConstraints, &groundWeakConstraints, nullptr, &edbFacts, &trueAtoms,
                         nullptr, nullptr, CHECK_MODEL_CHECKING_ON | CHECK_USE_GUS, nullptr, nullptr, false,
                         &initial, false, false, false, false, 0, 0, nullptr, nullptr);
        g.settings.gusIncremental = incremental;
        INTERPRETATION I;
        bool ok = g.startRun(I);
        I.recording = true;
        for (int i = 1; ok && i <= n; ++i) {
            g.enterLevel(I);
            g.assignChoice(atomIndex("d" + std::to_string(i)), TV_ASSUMED, I);
            ok = g.propagateEvents(I);
        }
        const bool ringFalse =
            I.values[atomIndex("p1")] == TV_FALSE && I.values[atomIndex("p" + std::to_string(n))] == TV_FALSE;
        std::printf("%d %llu\n", int(ok && ringFalse), (unsigned long long)g.work.gusAtomsVisited);
        std::fflush(stdout);
    });
    EXPECT_EQ(run.status, 0) << run.err;
    int done = 0;
    uint64_t visited = 0;
    std::istringstream(run.out) >> done >> visited;
    EXPECT_EQ(done, 1) << "the choices ended in a conflict or left the ring founded";
    return visited;
}

// The set elements the aggregate scans pass while one choice, c, forces the
// elements of an aggregate: all n true, or, where c also makes one element
// true (the rule made), the other n - 1 false. Each forced element's event
// looks at the aggregate atom again, and a scan from the start would pass
// the n elements again every time.
uint64_t aggregateForcingWork(int n, const std::string& aggregate, const std::string& made = "") {
    const CHILDRUN run = runCaptured([n, aggregate, made] {
        std::string text;
        for (int i = 1; i <= n; ++i) text += "e(" + std::to_string(i) + ").\n";
        text += "s(X) v t(X) :- e(X).\nc v d.\n:- c, " + aggregate + ".\n" + made;
        groundProgram(text);
        COSTVECTOR initial(0);
        MODELGENERATOR g(&groundRules, &groundConstraints, &groundWeakConstraints, nullptr, &edbFacts, &trueAtoms,
                         nullptr, nullptr, CHECK_MODEL_CHECKING_ON, nullptr, nullptr, false, &initial, false, false,
                         false, false, 0, 0, nullptr, nullptr);
        INTERPRETATION I;
        bool ok = g.startRun(I);
        I.recording = true;
        g.enterLevel(I);
        g.assignChoice(atomIndex("c"), TV_ASSUMED, I);
        ok = ok && g.propagateEvents(I);
        int forced = 0;
        for (int i = 1; i <= n; ++i) {
            const int32_t v = I.values[atomIndex("s(" + std::to_string(i) + ")")];
            forced += made.empty() ? v >= TV_MUSTBETRUE : v == TV_FALSE;
        }
        std::printf("%d %llu\n", ok ? forced : -1, (unsigned long long)g.work.aggregateElementsScanned);
        std::fflush(stdout);
    });
    EXPECT_EQ(run.status, 0) << run.err;
    int forced = 0;
    uint64_t scanned = 0;
    std::istringstream(run.out) >> forced >> scanned;
    EXPECT_EQ(forced, made.empty() ? n : n - 1) << aggregate;
    return scanned;
}

}  // namespace

TEST(Growth, AggregateScansPassEachDecidedElementOnce) {
    for (const char* shape : {"#count{X : s(X)} < ", "#sum{X : s(X)} < "}) {
        auto work = [shape](int n) {
            // The bound is reached only with every element true.
            const int bound = std::string(shape).find("#sum") == 0 ? n * (n + 1) / 2 : n;
            return aggregateForcingWork(n, shape + std::to_string(bound));
        };
        const uint64_t small = work(500), large = work(1000);
        EXPECT_GT(small, 0u) << shape;
        EXPECT_LE(large, 2 * small + 16) << shape;
    }
}

// The greatest element true but 1, or the least at n, leaves every other
// element false: the range between the guards is made false once.
TEST(Growth, ExtremeScansMakeTheRangeFalseOnce) {
    for (const char* shape : {"#max", "#min"}) {
        auto work = [shape](int n) {
            const bool max = std::string(shape) == "#max";
            const std::string end = max ? "1" : std::to_string(n);
            return aggregateForcingWork(n, std::string(shape) + "{X : s(X)} " + (max ? "> 1" : "< " + end),
                                        "s(" + end + ") :- c.\n");
        };
        const uint64_t small = work(500), large = work(1000);
        EXPECT_GT(small, 0u) << shape;
        EXPECT_LE(large, 2 * small + 16) << shape;
    }
}

TEST(Growth, UnfoundedSetStepVisitsWhatLostItsSource) {
    if (!countingTestWork) GTEST_SKIP() << "the atoms visited are counted in the checked build only";
    const uint64_t small = unfoundedWork(200, true), large = unfoundedWork(400, true);
    EXPECT_GT(small, 0u);
    EXPECT_LE(large, 2 * small + 16);
    // The step from scratch visits the whole ring each time.
    EXPECT_GE(unfoundedWork(400, false), 3 * unfoundedWork(200, false));
}

TEST(Growth, LookaheadsRunGrowLinearlyWithIndependentChoices) {
    const WORK small = firstAnswerSetWork(400, true), large = firstAnswerSetWork(800, true);
    // One level per choice.
    EXPECT_EQ(small.choicePoints, 400u);
    EXPECT_EQ(large.choicePoints, 800u);
    // Every level looks ahead on every open literal (the statistics count
    // each of them), but a literal whose neighbourhood did not change
    // reuses its record: the propagations actually run grow linearly.
    EXPECT_GE(large.lookaheadsPerformed, 3 * small.lookaheadsPerformed);
    EXPECT_GT(small.lookaheadsRun, 0u);
    EXPECT_LE(large.lookaheadsRun, 2 * small.lookaheadsRun + 16);
    EXPECT_LT(large.lookaheadsRun * 10, large.lookaheadsPerformed);
}

TEST(Growth, PossiblyTrueLiteralsAreNotRescannedAtEveryLevel) {
    // Independent choices: one level each; a level changes one rule, so
    // one unit of the possibly-true computation is redone, not all of them.
    const WORK small = firstAnswerSetWork(2000, true), large = firstAnswerSetWork(4000, true);
    EXPECT_EQ(large.choicePoints, 4000u);
    EXPECT_GE(large.lookaheadsPerformed, 3 * small.lookaheadsPerformed);
    EXPECT_GT(small.atomsVisited, 0u);
    EXPECT_LE(large.atomsVisited, 2 * small.atomsVisited + 16);
    // A colouring: each level redoes the units near the node coloured, and
    // the lookaheads whose propagation reached it.
    const WORK smallGraph = firstAnswerSetWork(500, true, PATH_COLOURING),
               largeGraph = firstAnswerSetWork(1000, true, PATH_COLOURING);
    EXPECT_EQ(largeGraph.choicePoints, 2 * smallGraph.choicePoints);
    EXPECT_LE(largeGraph.atomsVisited, 3 * smallGraph.atomsVisited);
    EXPECT_LE(largeGraph.lookaheadsRun, 3 * smallGraph.lookaheadsRun);
    EXPECT_LT(largeGraph.lookaheadsRun * 4, largeGraph.lookaheadsPerformed);
}

TEST(Growth, LookaheadsAreReusedBesideAggregates) {
    // The path colouring with one #count per node: a record reads the
    // aggregates of the nodes its propagation coloured, and is dropped
    // only when one of their atoms changes.
    const WORK small = firstAnswerSetWork(500, true, COUNTED_PATH_COLOURING),
               large = firstAnswerSetWork(1000, true, COUNTED_PATH_COLOURING);
    EXPECT_EQ(large.choicePoints, 2 * small.choicePoints);
    EXPECT_GT(small.lookaheadsRun, 0u);
    EXPECT_LE(large.lookaheadsRun, 3 * small.lookaheadsRun);
    EXPECT_LT(large.lookaheadsRun * 4, large.lookaheadsPerformed);
    EXPECT_LE(large.atomsVisited, 3 * small.atomsVisited);
}

namespace {

// Twice the items, one level each, every level looking ahead on every open
// literal: the lookaheads performed grow at least threefold, those run and
// the atoms visited twofold.
void expectLinearLookaheadWork(const WORK& small, const WORK& large) {
    EXPECT_GE(large.lookaheadsPerformed, 3 * small.lookaheadsPerformed);
    EXPECT_GT(small.lookaheadsRun, 0u);
    EXPECT_LE(large.lookaheadsRun, 2 * small.lookaheadsRun + 16);
    EXPECT_GT(small.atomsVisited, 0u);
    EXPECT_LE(large.atomsVisited, 2 * small.atomsVisited + 16);
}

}  // namespace

TEST(Growth, LookaheadsUnderOneLargeItemAreReused) {
    // Every choice changes the aggregate, rule or constraint that every
    // lookahead changes; the records stand while its value or counters stay
    // far from its tests. With weighted choices the records carry the cost a
    // lookahead added; ranked by key, the entries of units that did not
    // change stay in the heap.
    const std::pair<SHAPE, const char*> shapes[] = {{WEIGHTED_CHOICES, "weighted choices"},
                                                    {ONE_COUNT, "count"},
                                                    {ONE_SUM, "sum"},
                                                    {ONE_MAX, "max"},
                                                    {ONE_MIN, "min"},
                                                    {LONG_BODY, "rule"},
                                                    {LONG_CONSTRAINT, "constraint"}};
    for (const auto& [shape, name] : shapes) {
        SCOPED_TRACE(name);
        const WORK small = firstAnswerSetWork(1000, true, shape), large = firstAnswerSetWork(2000, true, shape);
        // Under the #min, a(1) is false once some a is true.
        EXPECT_EQ(small.choicePoints, shape == ONE_MIN ? 999u : 1000u);
        EXPECT_EQ(large.choicePoints, shape == ONE_MIN ? 1999u : 2000u);
        expectLinearLookaheadWork(small, large);
    }
}

TEST(Growth, LookaheadsBesideManyLongRulesAreReused) {
    // A lookahead reads several of the rules at once: its record keeps its
    // change of each and falls only when one of them comes near a test (a
    // record that fell with any change of them would run five times as
    // many).
    const WORK small = firstAnswerSetWork(1000, true, LONG_RULES), large = firstAnswerSetWork(2000, true, LONG_RULES);
    EXPECT_GT(small.lookaheadsRun, 0u);
    EXPECT_LT(large.lookaheadsRun * 32, large.lookaheadsPerformed);
    EXPECT_LE(large.lookaheadsRun, 3 * small.lookaheadsRun);
}

namespace {

// Twice the size, whose lookaheads performed grow at least threefold (more
// levels, more candidates each): those run, the events they handled and the
// atoms visited grow about twofold, and nine in ten performed are reused.
void expectLookaheadsRunWithWhatChanged(const WORK& small, const WORK& large) {
    EXPECT_GE(large.lookaheadsPerformed, 3 * small.lookaheadsPerformed);
    EXPECT_GT(small.lookaheadsRun, 0u);
    EXPECT_LE(2 * large.lookaheadsRun, 5 * small.lookaheadsRun);
    EXPECT_LT(large.lookaheadsRun * 10, large.lookaheadsPerformed);
    if (countingTestWork) {  // counted in the checked build only
        EXPECT_LE(2 * large.eventsHandled, 5 * small.eventsHandled);
    }
    EXPECT_LE(2 * large.atomsVisited, 5 * small.atomsVisited);
}

// A run that kept records again (redone > 0), nearly every one of which
// came out other than the record it replaced: the reruns are lookaheads
// whose result changed, not ones that a coarse test of what changed let
// fall. (Where a lookahead reads several long rules, about half the reruns
// come out alike, and in timetables two in five: those families are not
// held to this.) Only the checked build compares a rerun with the record
// it replaces; elsewhere the reruns are only counted.
void expectRerunsChangedTheirRecords(const WORK& work) {
    EXPECT_GT(work.recordsRedone, 0u);
    if (checkingInvariants) {
        EXPECT_LE(100 * work.recordsRedoneAlike, work.recordsRedone);
    }
}

}  // namespace

TEST(Growth, TimetableLookaheadsThatMoveSeveralCountsAreReused) {
    // One level per course. A lookahead that moves several counts keeps its
    // record while each stays clear of its tests; rerunning the lookaheads
    // that moved a count at every level would grow fourfold.
    const WORK small = firstAnswerSetWork(200, true, TIMETABLE), large = firstAnswerSetWork(400, true, TIMETABLE);
    EXPECT_EQ(small.choicePoints, 200u);
    EXPECT_EQ(large.choicePoints, 400u);
    expectLookaheadsRunWithWhatChanged(small, large);
}

TEST(Growth, QueriesOnColouringsRedoWhatTheirChoicesChanged) {
    // The choices grow with the graph; each level reruns the lookaheads near
    // the nodes it coloured, whatever the size.
    for (SHAPE shape : {CAUTIOUS_COLOURING, BRAVE_COLOURING}) {
        SCOPED_TRACE(shape == CAUTIOUS_COLOURING ? "cautious" : "brave");
        const WORK small = firstAnswerSetWork(2000, true, shape), large = firstAnswerSetWork(4000, true, shape);
        EXPECT_GT(small.choicePoints, 0u);
        EXPECT_LE(2 * large.choicePoints, 5 * small.choicePoints);
        expectLookaheadsRunWithWhatChanged(small, large);
        expectRerunsChangedTheirRecords(small);
        expectRerunsChangedTheirRecords(large);
    }
}

TEST(Growth, LookaheadRecordsKeepNoQuadraticTableOfWatches) {
    // A lookahead on a head atom reads all n of them; keeping every such
    // record would add n watches for each of n atoms.
    const WORK small = firstAnswerSetWork(2000, true, LONG_HEAD), large = firstAnswerSetWork(4000, true, LONG_HEAD);
    EXPECT_EQ(small.choicePoints, 1u + 500u);
    EXPECT_EQ(large.choicePoints, 1u + 1000u);
    EXPECT_GT(small.watchesKept, 0u);
    EXPECT_LE(large.watchesKept, 2 * small.watchesKept + 16);
}

TEST(Growth, ChoicesAlongALongPlanCostWhatChanged) {
    // One level per step; few of its lookaheads are reused (each level
    // looks at the next steps), but the kept units spare the passes over
    // the whole plan.
    const WORK small = firstAnswerSetWork(2000, true, SWITCH_PLAN), large = firstAnswerSetWork(4000, true, SWITCH_PLAN);
    EXPECT_EQ(small.choicePoints, 1999u);
    EXPECT_EQ(large.choicePoints, 3999u);
    EXPECT_GT(small.lookaheadsRun, 0u);
    EXPECT_LE(large.lookaheadsRun, 2 * small.lookaheadsRun + 16);
    EXPECT_GT(small.atomsVisited, 0u);
    EXPECT_LE(large.atomsVisited, 2 * small.atomsVisited + 64);
    expectRerunsChangedTheirRecords(large);
}

TEST(Growth, RecordsThatAreNeverReusedAreDroppedEarly) {
    // Nothing is reused in a clique's colouring: the records stop after the
    // first look, at the 4th computation, not the 64th.
    const WORK clique = firstAnswerSetWork(24, true, CLIQUE_COLOURING);
    EXPECT_GT(clique.choicePoints, 16u);
    EXPECT_EQ(clique.lookaheadsRun, clique.lookaheadsPerformed);
    EXPECT_EQ(clique.reuseStoppedAfter, 4u);
    // A plan's first levels: many lookaheads are reused, but they are the
    // small ones; those that move towers over the later steps run again.
    // Weighed by the atoms they stand for, the records save next to nothing
    // and stop at the first look.
    const WORK blocks = firstAnswerSetWork(8, true, BLOCKS_PLAN);
    EXPECT_LT(blocks.lookaheadsRun, blocks.lookaheadsPerformed);
    EXPECT_EQ(blocks.reuseStoppedAfter, 4u);
    // A long plan: its first computation runs a lookahead for every step
    // and the later ones reuse a few. Weighed from the first computation
    // on, the run would seem to reuse nothing and lose the records and kept
    // units that spare its passes over the whole plan.
    const WORK plan = firstAnswerSetWork(2000, true, SWITCH_PLAN);
    EXPECT_LT(plan.lookaheadsRun * 64, plan.lookaheadsPerformed * 63);
    EXPECT_EQ(plan.reuseStoppedAfter, 0u);
    // Where records are reused they stay too.
    EXPECT_EQ(firstAnswerSetWork(300, true, PATH_COLOURING).reuseStoppedAfter, 0u);
}

TEST(Growth, KingGraphColouringRedoesWhatItsChoicesReach) {
    // Twice the nodes (30 x 30 and 42 x 42): a choice point's lookaheads
    // propagate along a row, whose length grows with the side, but those
    // run and the units redone grow with the choice points.
    const WORK small = firstAnswerSetWork(30, true, KING_GRID), large = firstAnswerSetWork(42, true, KING_GRID);
    EXPECT_GT(small.choicePoints, 0u);
    EXPECT_LE(large.choicePoints, 3 * small.choicePoints);
    EXPECT_GT(small.lookaheadsRun, 0u);
    EXPECT_LE(large.lookaheadsRun, 3 * small.lookaheadsRun);
    EXPECT_LE(large.atomsVisited, 3 * small.atomsVisited);
    EXPECT_LT(large.lookaheadsRun * 4, large.lookaheadsPerformed);
    expectRerunsChangedTheirRecords(large);
}

TEST(Growth, EvenLoopsUnderPositiveCandidatesAreNotRescanned) {
    // One level per loop with either kind of candidate; under --pospts as
    // under the default, every level looks ahead on every open literal
    // (counted), reusing the records of the loops it did not touch.
    for (SHAPE shape : {EVEN_LOOPS, EVEN_LOOPS_POSPTS}) {
        SCOPED_TRACE(shape == EVEN_LOOPS ? "default" : "--pospts");
        const WORK small = firstAnswerSetWork(2000, true, shape), large = firstAnswerSetWork(4000, true, shape);
        EXPECT_EQ(small.choicePoints, 2000u);
        EXPECT_EQ(large.choicePoints, 4000u);
        expectLinearLookaheadWork(small, large);
    }
}

TEST(Growth, ChoiceWithoutHeuristicsResumesInsteadOfRescanning) {
    if (!countingTestWork) GTEST_SKIP() << "the rules scanned are counted in the checked build only";
    const WORK small = firstAnswerSetWork(2000, false), large = firstAnswerSetWork(4000, false);
    EXPECT_EQ(small.choicePoints, 2000u);
    EXPECT_EQ(large.choicePoints, 4000u);
    EXPECT_GT(small.choiceRulesScanned, 0u);
    EXPECT_LE(large.choiceRulesScanned, 2 * small.choiceRulesScanned + 16);
}

}  // namespace veltra
