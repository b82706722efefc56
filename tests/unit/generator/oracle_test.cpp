// The refutation oracle skips only subtrees without answer sets: on random
// programs (positive loops, disjunction with and without head cycles,
// constraints, #count and #sum, weak constraints, now and then a cost bound)
// the search finds the same answer sets in the same order with and without
// it. Small programs show it refuting what propagation alone cannot: a
// positive loop, a false 2QBF by saturation, an aggregate that no choice can
// satisfy.
#include <cstdio>
#include <sstream>

#include "analysis/rewrite.h"
#include "core/tunables.h"
#include "driver/options.h"
#include "generator/oraclepolicy.h"
#include "tests/unit/support/child.h"
#include "tests/unit/support/ground.h"
#include "tests/unit/support/randomprograms.h"
#include "tests/unit/support/search.h"

namespace veltra {

namespace {

std::string atomName(RANDOM& r, uint32_t atoms) { return "a" + std::to_string(r.below(atoms)); }

// Choices, rules with positive recursion and negation, constraints; now
// and then a head cycle, a #count or a #sum over the atoms (alone in a
// constraint or beside atoms), aggregates of every kind in rule bodies,
// weak constraints of one or two literals.
std::string randomProgram(RANDOM& r) {
    const uint32_t atoms = 6 + r.below(30);
    std::ostringstream text;
    for (uint32_t k = 2 + r.below(atoms / 2); k > 0; --k) {
        text << atomName(r, atoms) << " v " << atomName(r, atoms);
        if (r.below(3) == 0) text << " v " << atomName(r, atoms);
        text << ".\n";
    }
    for (uint32_t k = r.below(2 * atoms); k > 0; --k) {
        text << atomName(r, atoms);
        if (r.below(4) == 0) text << " v " << atomName(r, atoms);
        for (uint32_t i = 0, n = 1 + r.below(3); i < n; ++i)
            text << (i ? ", " : " :- ") << (r.below(4) == 0 ? "not " : "") << atomName(r, atoms);
        text << ".\n";
    }
    const bool aggregates = r.below(3) == 0;
    if (aggregates) text << "e(0..9).\nv(X) :- e(X), a" << r.below(atoms) << ".\n";
    for (uint32_t k = r.below(atoms / 2 + 1); k > 0; --k) {
        text << ":- ";
        if (aggregates && r.below(3) == 0) {
            const char* f = r.below(2) ? "#count" : "#sum";
            text << (r.below(3) == 0 ? "not " : "") << f << "{X: e(X), " << atomName(r, atoms) << ", X < "
                 << 1 + r.below(9) << "} " << (r.below(2) ? ">= " : "<= ") << r.below(12) << ", ";
        }
        for (uint32_t i = 0, n = 1 + r.below(2); i < n; ++i)
            text << (i ? ", " : "") << (r.below(3) == 0 ? "not " : "") << atomName(r, atoms);
        text << ".\n";
    }
    // Aggregates of every kind in rule bodies, with one or two guards, now
    // and then negated: the oracle ties each aggregate atom to its elements.
    if (aggregates)
        for (uint32_t k = r.below(4); k > 0; --k) {
            static const char* const kinds[] = {"#count", "#sum", "#min", "#max"};
            text << atomName(r, atoms) << " :- " << atomName(r, atoms) << ", " << (r.below(3) == 0 ? "not " : "");
            const uint32_t low = r.below(8);
            if (r.below(2)) text << low << " <= ";
            text << kinds[r.below(4)] << "{X: e(X), " << atomName(r, atoms) << ", X > " << r.below(5) << "}";
            text << (r.below(2) ? " <= " : " < ") << low + 1 + r.below(12) << ".\n";
        }
    // A #sum that the constraint alone decides before the first choice.
    if (aggregates && r.below(2) == 0)
        text << ":- " << (r.below(2) ? "not " : "") << "#sum{X: e(X), " << atomName(r, atoms) << "} "
             << (r.below(2) ? ">= " : "<= ") << r.below(30) << ".\n";
    if (r.below(4) == 0)
        for (uint32_t k = 1 + r.below(4); k > 0; --k) {
            text << ":~ ";
            for (uint32_t i = 0, n = 1 + r.below(2); i < n; ++i)
                text << (i ? ", " : "") << (i && r.below(3) == 0 ? "not " : "") << atomName(r, atoms);
            text << ". [" << 1 + r.below(3) << ":" << 1 + r.below(2) << "]\n";
        }
    return text.str();
}


struct OUTCOME {
    std::vector<std::vector<int32_t>> answerSets;  // in the order found
    std::vector<uint64_t> bestCost;
    ORACLECOUNTERS oracle;
    uint32_t choicePoints = 0;
    uint64_t searchAtoms = 0;  // lookaheads performed and the atoms they and the branches assigned
};

// oracle: 0 without it, 1 as the search asks it, 2 asked at every question.
// boundSeed: 0 for no cost bound, else a seed of one (some levels bounded).
// Without a bound, a search that ends without proving its best cost optimal
// runs again for every answer set of that cost, as the run does.
OUTCOME search(int oracle, uint32_t checkFlags, uint64_t boundSeed = 0) {
    OUTCOME out;
    collectedAnswerSets = &out.answerSets;
    collectLimit = 300;
    const uint32_t slots = uint32_t(costLevels.size());
    COSTVECTOR bound(slots), initial(slots);
    bound.unbounded.assign(slots, 1);
    RANDOM boundRandom{boundSeed};
    if (boundSeed != 0)
        for (uint32_t s = 0; s < slots; ++s)
            if (boundRandom.below(4) != 0) {
                bound.unbounded[s] = 0;
                bound.values[s] = boundRandom.below(7);
            }
    for (const GROUNDWEAKCONSTRAINT& w : violatedWeakConstraints)
        initial.values[size_t(costSlot(integerValue(w.level)))] += uint64_t(integerValue(w.weight));
    const bool weak = !groundWeakConstraints.empty() || !violatedWeakConstraints.empty();
    const std::vector<uint32_t> criteria = {0, 2, 4, 15, 37, 7, 8, 9, 10, 11}, combine(10, 0);
    GENERATORSETUP setup = groundProgramSetup();
    setup.costBound = &bound;
    setup.costBoundGiven = boundSeed != 0;
    setup.checkFlags = checkFlags;
    setup.modelHook = collectAnswerSet;
    setup.programHasAggregates = aggregatesPresent;
    setup.initialCost = &initial;
    setup.weakConstraintsPresent = setup.inputWeakConstraintsPresent = setup.wcTrace = weak;
    setup.levelCount = slots;
    setup.aggregateCount = uint32_t(aggregateCount);
    setup.criteria = &criteria;
    setup.combineList = &combine;
    MODELGENERATOR g(setup);
    g.settings.refutationOracle = oracle > 0;
    g.settings.oracleEverywhere = oracle == 2;
    g.computeAnswerSets();
    if (!g.optimumKnown && g.bestModel && out.answerSets.size() < collectLimit) g.searchAgainAtOptimum(initial);
    collectedAnswerSets = nullptr;
    if (g.bestModel)
        for (uint64_t v : g.bestModel->cost.values) out.bestCost.push_back(v);
    out.oracle = g.oracle.counters;
    out.choicePoints = g.choicePoints;
    out.searchAtoms = g.lookaheadsPerformed + g.work.lookaheadAtomsPerformed + g.work.pathAtoms;
    return out;
}

// The answer sets of text without the oracle, with it as the search asks
// it and with it asked at every question, in a fresh process; the
// refutations made with it.
uint64_t sameWithAndWithout(const std::string& text, uint64_t boundSeed = 0) {
    const CHILDRUN child = runCaptured([&text, boundSeed] {
        uint64_t refutations = 0;
        if (groundIfConsistent(text))
            for (uint32_t flags :
                 {uint32_t(CHECK_MODEL_CHECKING_ON), uint32_t(CHECK_MODEL_CHECKING_ON | CHECK_USE_GUS)}) {
                const OUTCOME b = search(0, flags, boundSeed);
                for (int oracle : {1, 2}) {
                    const OUTCOME a = search(oracle, flags, boundSeed);
                    if (a.answerSets != b.answerSets || a.bestCost != b.bestCost) {
                        std::printf("differs: oracle %d, flags %u, %zu answer sets against %zu\n", oracle, flags,
                                    a.answerSets.size(), b.answerSets.size());
                        endChild(0);
                    }
                    refutations += a.oracle.refutations;
                }
            }
        std::printf("%llu\n", (unsigned long long)refutations);
    });
    EXPECT_EQ(child.status, 0) << text << child.err;
    EXPECT_EQ(child.out.find("differs"), std::string::npos) << text << child.out;
    uint64_t refutations = 0;
    std::istringstream(child.out) >> refutations;
    return refutations;
}

// The oracle's counters and the choice points of one search of text, and
// the search's own work (atoms the lookaheads and the branches assigned).
OUTCOME searchOnce(const std::string& text, int oracle) {
    OUTCOME out;
    const CHILDRUN child = runCaptured([&] {
        if (!groundIfConsistent(text)) return;
        const OUTCOME o = search(oracle, CHECK_MODEL_CHECKING_ON | CHECK_USE_GUS);
        const ORACLECOUNTERS& c = o.oracle;
        std::printf("%zu %u %llu %llu %llu %llu %llu %llu %llu %llu %llu %llu %llu %llu %llu %llu\n", o.answerSets.size(),
                    o.choicePoints, (unsigned long long)c.refutations, (unsigned long long)c.loopFormulas,
                    (unsigned long long)c.minimalityChecks, (unsigned long long)c.overSpent,
                    (unsigned long long)c.unpaid, (unsigned long long)c.spentTicks, (unsigned long long)c.searchTicks,
                    (unsigned long long)c.sparedTicks, (unsigned long long)c.conflicts,
                    (unsigned long long)c.modelChecks, (unsigned long long)c.aggregatesEncoded,
                    (unsigned long long)o.searchAtoms, (unsigned long long)c.lemmas,
                    (unsigned long long)c.lemmasStoppedAfter);
    });
    EXPECT_EQ(child.status, 0) << child.err;
    size_t answerSets = 0;
    std::istringstream in(child.out);
    ORACLECOUNTERS& c = out.oracle;
    in >> answerSets >> out.choicePoints >> c.refutations >> c.loopFormulas >> c.minimalityChecks >> c.overSpent >>
        c.unpaid >> c.spentTicks >> c.searchTicks >> c.sparedTicks >> c.conflicts >> c.modelChecks >>
        c.aggregatesEncoded >> out.searchAtoms >> c.lemmas >> c.lemmasStoppedAfter;
    out.answerSets.resize(answerSets);
    return out;
}

}  // namespace

TEST(RefutationOracle, SameAnswerSetsInTheSameOrder) {
    const SEEDS seeds = randomSeeds(600, 120);
    uint64_t refutations = 0;
    for (unsigned seed = seeds.first; seed < seeds.end; ++seed) {
        RANDOM r{seed * 0x9E3779B97F4A7C15ULL};
        const std::string program = randomProgram(r);
        // Now and then under a cost bound.
        refutations += sameWithAndWithout(program, r.below(3) == 0 ? 1 + r.below(1000000) : 0);
        if (HasFailure()) {
            std::printf("seed %u\n", seed);
            break;
        }
    }
    // The programs give it something to refute.
    EXPECT_GT(refutations, 0u);
}

// A 2QBF by saturation: nx existential and ny universal variables, terms
// of one existential and three universal literals.
std::string qbf(uint64_t seed, int nx, int ny, int terms) {
    RANDOM r{seed};
    std::ostringstream text;
    for (int i = 1; i <= nx; ++i) text << "x(" << i << ") v nx(" << i << ").\n";
    for (int j = 1; j <= ny; ++j)
        text << "y(" << j << ") v ny(" << j << ").\ny(" << j << ") :- w.\nny(" << j << ") :- w.\n";
    for (int k = 0; k < terms; ++k) {
        text << "w :- ";
        for (int l = 0; l < 4; ++l)
            text << (l ? ", " : "") << (r.below(2) ? "n" : "") << (l ? "y(" : "x(") << 1 + r.below(uint32_t(l ? ny : nx))
                 << ")";
        text << ".\n";
    }
    text << ":- not w.\n";
    return text.str();
}

// A false one of 30 + 30 variables and 150 terms.
std::string falseQbf() { return qbf(7, 30, 30, 150); }

TEST(RefutationOracle, RefutesWhatPropagationCannot) {
    struct CASE {
        std::string what;
        std::string program;
        bool loopFormula;  // the refutation needs a loop formula
    };
    const CASE cases[] = {
        {"a cycle through every node of two groups with an edge from the first to the second only",
         "node(1..12).\n"
         "edge(X,Y) :- node(X), node(Y), X != Y, X <= 6, Y <= 6.\n"
         "edge(X,Y) :- node(X), node(Y), X != Y, X > 6, Y > 6.\n"
         "edge(6,7).\n"
         "in(X,Y) v out(X,Y) :- edge(X,Y).\n"
         ":- in(X,Y), in(X,Z), Y < Z.\n:- in(X,Y), in(Z,Y), X < Z.\n"
         "hasin(Y) :- in(X,Y).\nhasout(X) :- in(X,Y).\n"
         ":- node(X), not hasin(X).\n:- node(X), not hasout(X).\n"
         "reached(1).\nreached(Y) :- reached(X), in(X,Y).\n:- node(X), not reached(X).",
         true},
        {"seven pigeons in six holes",
         "p(X,1) v p(X,2) v p(X,3) v p(X,4) v p(X,5) v p(X,6) :- q(X). q(1..7).\n:- p(X,H), p(Y,H), X < Y.", false},
        {"a false 2QBF by saturation", falseQbf(), true},
        {"counts that no choice satisfies",
         "p(X) v q(X) :- e(X). e(1..9).\n:- #count{X : p(X)} >= 5.\n:- #count{X : q(X)} >= 5.", false},
    };
    for (const CASE& c : cases) {
        const OUTCOME with = searchOnce(c.program, 1), without = searchOnce(c.program, 0);
        EXPECT_EQ(with.answerSets.size(), 0u) << c.what;
        EXPECT_EQ(without.answerSets.size(), 0u) << c.what;
        EXPECT_GT(with.oracle.refutations, 0u) << c.what;
        // The subtrees it refutes are left unwalked.
        EXPECT_LT(with.choicePoints, without.choicePoints) << c.what;
        if (c.loopFormula) {
            EXPECT_GT(with.oracle.loopFormulas, 0u) << c.what;
        }
    }
}

// What the oracle spent stays within what its policy allows: the floor, a
// sixteenth of the search's own work, and what its refutations spared.
void expectWithinAllowance(const OUTCOME& o, const std::string& what) {
    const ORACLECOUNTERS& c = o.oracle;
    // A question may overshoot its budget by the work of one conflict and
    // a model test.
    EXPECT_LE(c.spentTicks, tunables::oracleFloorTicks + c.searchTicks / tunables::oracleSearchShareDivisor +
                                c.sparedTicks + c.spentTicks / 8)
        << what;
}

// Two #count conditions that contradict each other over 30 guesses (exactly
// 20 true, and between 25 and 27): no answer set. Every aggregate is a
// constraint of the oracle's solver, so no model it finds breaks a #count
// (before, a model broke one at a time, its conflicts ran to millions and the
// run took a minute instead of a tenth of a second). Over the same set the
// two ranges are disjoint, so their atoms exclude each other and the first
// question refutes the whole program. With the second set a subset of the
// first the contradiction is as hard for clause learning as it is for the
// search, so its questions do not pay: its conflicts and the models it
// checks stay within the share of the search's own work its policy allows.
TEST(RefutationOracle, QuestionsThatDoNotPayStayWithinTheirShare) {
    auto guesses = [](const std::string& secondSet) {
        return "g(1..30).\nt(I) :- g(I), not f(I).\nf(I) :- g(I), not t(I).\n"
               ":- not #count{I : t(I)} = 20.\nra :- 25 <= #count{I : " +
               secondSet + "} <= 27.\n:- not ra.\n";
    };
    const std::string sameSet = guesses("t(I)"), subset = guesses("t(I), I > 1");
    OUTCOME same, sub;
    for (const std::string& program : {sameSet, subset}) {
        const OUTCOME with = searchOnce(program, 1), without = searchOnce(program, 0);
        EXPECT_EQ(with.answerSets.size(), 0u) << program;
        EXPECT_EQ(without.answerSets.size(), 0u) << program;
        EXPECT_EQ(with.oracle.aggregatesEncoded, 2u) << program;
        // No model it finds breaks a #count.
        EXPECT_EQ(with.oracle.modelChecks, 0u) << program;
        expectWithinAllowance(with, program);
        (program == sameSet ? same : sub) = with;
    }
    // One refutation without a conflict: the whole program.
    EXPECT_EQ(same.oracle.refutations, 1u);
    EXPECT_EQ(same.oracle.conflicts, 0u);
    EXPECT_LT(same.oracle.spentTicks, same.oracle.searchTicks);
    // The questions that did not pay were left to the search.
    EXPECT_GT(sub.oracle.unpaid + sub.oracle.overSpent, 0u);
}

// Two aggregates over the same elements, each range at the edges of what
// the relations between them test (disjoint, touching, nested, equal,
// covering every value or not), each pair of atoms forced to each of its
// four combinations, an element true before the search: the oracle, asked
// at every question too, finds what the search alone finds.
TEST(RefutationOracle, SumsOverTheSameElementsKeepTheirAnswerSets) {
    const char* const pairs[][2] = {
        {"0 <= #count{I : t(I)} <= 2", "3 <= #count{I : t(I)} <= 6"},
        {"1 <= #count{I : t(I)} <= 2", "3 <= #count{I : t(I)} <= 5"},
        {"#count{I : t(I)} < 4", "#count{I : t(I)} > 2"},
        {"#count{I : t(I)} <= 2", "#count{I : t(I)} >= 4"},
        {"2 <= #count{I : t(I)} <= 4", "2 <= #count{I : t(I)} <= 4"},
        {"2 <= #count{I : t(I)} <= 4", "2 <= #count{I : t(I)} <= 5"},
        {"#count{I : t(I)} = 3", "1 <= #count{I : t(I)} <= 5"},
        {"#sum{W, I : t(I), w(I,W)} >= 7", "#sum{W, I : t(I), w(I,W)} <= 7"},
        {"3 <= #sum{W, I : t(I), w(I,W)} <= 5", "#sum{W, I : t(I), w(I,W)} > 5"},
    };
    const char* const combinations[] = {":- not h1.\n:- not h2.\n", ":- not h1.\n:- h2.\n", ":- h1.\n:- not h2.\n",
                                        ":- h1.\n:- h2.\n"};
    uint64_t refutations = 0;
    for (const auto& pair : pairs)
        for (const char* combination : combinations) {
            const std::string program = std::string("g(1..6).\nw(1,2). w(2,3). w(3,1). w(4,2). w(5,3). w(6,1).\n") +
                                        "t(1).\nt(I) :- g(I), I > 1, not f(I).\nf(I) :- g(I), not t(I).\n" +
                                        "h1 :- " + pair[0] + ".\nh2 :- " + pair[1] + ".\n" + combination;
            refutations += sameWithAndWithout(program);
        }
    EXPECT_GT(refutations, 0u);
}

// A #count over 29 elements with an upper guard, where the search alone
// finds 300 answer sets at once: the oracle's spending stays within its
// allowance, and it finds as many.
TEST(RefutationOracle, SpendsABoundedShareOfTheRun) {
    const std::string program =
        "p(X) v q(X) :- e(X). e(0..28).\n"
        ":- #count{X : p(X)} > 10.\n"
        ":- #count{X : q(X), X >= 24, X <= 26} = 3.\n"
        "a :- #count{X : p(X)} < 22.\n"
        ":- a, q(19).\n"
        ":- not #sum{X : q(X), X >= 12, X <= 15} = 2, q(23).\n"
        ":- not #max{X : p(X), X >= 13, X <= 13} > 21, q(7).\n";
    const OUTCOME with = searchOnce(program, 1), without = searchOnce(program, 0);
    EXPECT_EQ(with.answerSets.size(), 300u);
    EXPECT_EQ(without.answerSets.size(), 300u);
    EXPECT_EQ(with.oracle.aggregatesEncoded, 5u);
    expectWithinAllowance(with, program);
}

// Eight pigeons in seven holes (no answer set).
const char* const PIGEONS =
    "pigeon(1..8).\n"
    "in(P,1) v in(P,2) v in(P,3) v in(P,4) v in(P,5) v in(P,6) v in(P,7) :- pigeon(P).\n"
    ":- in(P,H), in(Q,H), P < Q.\n";

// Pigeonholes: a formula of some 1,100 literals, whose
// refutations climb a few levels and then run out, as clause learning finds
// pigeonholes as hard as the search does. A small formula's floor is small,
// so the climb costs the oracle less than the search spends on its own,
// where a floor of a million ticks let it spend more than twice as much.
TEST(RefutationOracle, ASmallFormulaStakesASmallFloor) {
    const OUTCOME with = searchOnce(PIGEONS, 1);
    EXPECT_EQ(with.answerSets.size(), 0u);
    EXPECT_GT(with.oracle.refutations, 0u);
    EXPECT_LT(with.oracle.spentTicks, with.oracle.searchTicks)
        << with.oracle.spentTicks << " against " << with.oracle.searchTicks;
    expectWithinAllowance(with, PIGEONS);
}

// The search's conflicts given to the oracle as clauses: on pigeonholes
// they hardly ever imply anything there, and once the trial has seen so,
// none is given any more (finding them cost a twelfth of the run); on 3-SAT
// clauses under two #count bounds (no answer set) they are used more often
// than given, and are given to the end.
TEST(RefutationOracle, LemmasAreGivenWhileTheyPay) {
    const OUTCOME holes = searchOnce(PIGEONS, 1);
    EXPECT_EQ(holes.answerSets.size(), 0u);
    EXPECT_GE(holes.oracle.lemmasStoppedAfter, tunables::oracleLemmaTrial);
    EXPECT_EQ(holes.oracle.lemmas, holes.oracle.lemmasStoppedAfter);

    RANDOM r{2};
    std::ostringstream sat;
    sat << "g(1..80).\nt(I) :- g(I), not f(I).\nf(I) :- g(I), not t(I).\n";
    for (int k = 0; k < 200; ++k) {
        sat << ":- ";
        for (int j = 0; j < 3; ++j) sat << (j ? ", " : "") << (r.below(2) ? "t(" : "f(") << 1 + r.below(80) << ")";
        sat << ".\n";
    }
    sat << ":- #count{I : t(I)} < 17.\n:- #count{I : t(I)} > 20.\n";
    const OUTCOME paying = searchOnce(sat.str(), 1);
    EXPECT_EQ(paying.answerSets.size(), 0u);
    EXPECT_GT(paying.oracle.lemmas, tunables::oracleLemmaTrial) << sat.str();
    EXPECT_EQ(paying.oracle.lemmasStoppedAfter, 0u) << sat.str();
}

// Under optimisation the oracle weighs the weak constraints against the
// bound, and a #sum fixed before the first choice bounds its elements: a
// knapsack of 20 items, where the search alone walks every packing that the
// costs of the items left out do not yet exclude, and a weighted cycle
// through 14 nodes (a hidden cycle and three more edges from each). The same
// answer sets in the same order, with far fewer choice points (the policy
// leaves some subtrees to the search, to weigh the questions).
TEST(RefutationOracle, RefutesWhatTheBoundExcludes) {
    RANDOM r{20261215};
    std::ostringstream knapsack, cycle;
    knapsack << "item(1..20).\n";
    for (int i = 1; i <= 20; ++i)
        knapsack << "w(" << i << "," << 1 + r.below(14) << "). v(" << i << "," << 1 + r.below(15) << ").\n";
    knapsack << "in(I) v out(I) :- item(I).\n:- #sum{X,I : in(I), w(I,X)} > 55.\n:~ out(I), v(I,V). [V:1]\n";
    cycle << "node(1..14).\n";
    for (int x = 1; x <= 14; ++x)
        for (int k = 0; k < 4; ++k) {
            const int y = k == 0 ? x % 14 + 1 : 1 + int(r.below(14));
            if (y != x) cycle << "edge(" << x << "," << y << "). cost(" << x << "," << y << "," << 1 + r.below(9) << ").\n";
        }
    cycle << "in(X,Y) v out(X,Y) :- edge(X,Y).\n:- in(X,Y), in(X,Z), Y < Z.\n:- in(X,Y), in(Z,Y), X < Z.\n"
             "reached(1).\nreached(Y) :- reached(X), in(X,Y).\n:- node(X), not reached(X).\n"
             ":~ in(X,Y), cost(X,Y,C). [C:1]\n";
    for (const std::string& program : {knapsack.str(), cycle.str()}) {
        EXPECT_GT(sameWithAndWithout(program), 0u) << program;
        const OUTCOME with = searchOnce(program, 1), without = searchOnce(program, 0);
        EXPECT_GT(with.answerSets.size(), 0u) << program;
        EXPECT_EQ(with.answerSets.size(), without.answerSets.size()) << program;
        EXPECT_LT(2 * with.choicePoints, without.choicePoints) << program;
    }
}

// Components with head cycles tested again and again under changing
// assignments, by one solver kept for the run: what a test learns must not
// hide the unfounded sets of later ones, nor invent any. 2QBFs with many
// answer sets and with none: the same answer sets in the same order with
// the oracle off, as the search asks it and at every question.
TEST(RefutationOracle, KeptMinimalityTestsAnswerAsFreshOnes) {
    struct CASE {
        std::string what;
        std::string program;
        size_t answerSets;
    };
    const CASE cases[] = {
        {"a true 2QBF of 5 + 4 variables", qbf(3, 5, 4, 40), 20},
        {"a true 2QBF of 6 + 5 variables", qbf(11, 6, 5, 40), 18},
        {"a false 2QBF of 10 + 10 variables, 40 terms", qbf(2, 10, 10, 40), 0},
        {"a false 2QBF of 10 + 10 variables, 60 terms", qbf(7, 10, 10, 60), 0},
    };
    for (const CASE& c : cases) {
        sameWithAndWithout(c.program);
        const OUTCOME everywhere = searchOnce(c.program, 2);
        EXPECT_EQ(everywhere.answerSets.size(), c.answerSets) << c.what;
        EXPECT_GT(everywhere.oracle.minimalityChecks, 5u) << c.what;
    }
}

// A control holds back every question below its level until the search has
// spent its cap there: it is run only once the search's work so far reaches
// that cap, or a program whose search is cheap and whose questions are dear
// (a large sudoku) would spend most of its run measuring. Until then a level
// that pays is asked, and one that does not is left to the search with its
// questions below.
TEST(OraclePolicy, ControlsWaitForTheSearchToHaveDoneTheirCap) {
    struct CASE {
        const char* what;
        bool refutes;      // the level pays (its subtrees cost more than its questions) or not
        uint64_t before;   // the search's work when the control would be due
        int32_t expected;  // the decision at that point
    };
    constexpr uint64_t question = 10000, subtree = 1000000;
    const uint64_t cap = uint64_t(tunables::oracleControlFactor * float(question));
    const CASE cases[] = {
        {"paying level, search below the cap", true, cap - 1, ORACLE_ASK},
        {"paying level, search at the cap", true, cap, ORACLE_CONTROL},
        {"unpaying level, search below the cap", false, cap - 1, ORACLE_SKIP},
        {"unpaying level, search at the cap", false, cap, ORACLE_CONTROL},
    };
    for (const CASE& c : cases) {
        ORACLEPOLICY policy;
        policy.start();
        const int32_t level = 5;
        // Half of its questions refute (enough for a level that does not pay
        // to be measured); its subtrees cost the search much (it pays) or
        // less than a question (it does not).
        for (int i = 0; i < 16; ++i) policy.questionAnswered(level, question, i % 2 == 0);
        policy.subtreeFailed(level, c.refutes ? subtree : question / 4);
        ASSERT_EQ(policy.controlCap(level), cap) << c.what;
        // A level that pays is asked until a control is due; one that does
        // not is left to the search at once.
        if (c.refutes) {
            for (uint32_t i = 1; i < tunables::oracleExploreEvery; ++i)
                ASSERT_EQ(policy.decide(level, 0), ORACLE_ASK) << c.what << ", question " << i;
        }
        EXPECT_EQ(policy.decide(level, c.before), c.expected) << c.what;
    }
}

// A control cut short says only that the subtree costs the search more than
// the cap. Where the level's questions refute too seldom for a subtree of
// the cap's cost to repay them, the level is judged not to pay; controls cut
// short again and again there must count ever more, until it is judged to
// pay. A control that ends within its cap starts the count over.
TEST(OraclePolicy, ControlsCutShortInARowCountEachMoreThanTheLast) {
    struct CASE {
        const char* what;
        int cutShort;        // controls cut short in a row at the level
        bool endedBetween;   // a control ended within its cap before the last cut
        bool pays;           // the level is then asked
    };
    const CASE cases[] = {
        {"one cut short", 1, false, false},
        {"two in a row", 2, false, true},
        {"two, one ended between", 2, true, false},
        {"many in a row", 30, false, true},
    };
    constexpr uint64_t question = 10000;
    for (const CASE& c : cases) {
        ORACLEPOLICY policy;
        policy.start();
        const int32_t level = 5;
        // Two questions in five refute: a subtree of the cap's cost (four
        // questions) spares less than the margin asks.
        for (int i = 0; i < 15; ++i) policy.questionAnswered(level, question, i % 5 < 2);
        const uint64_t cap = policy.controlCap(level);
        for (int k = 0; k < c.cutShort; ++k) {
            if (c.endedBetween && k == c.cutShort - 1) policy.controlEnded(level);
            policy.controlCutShort(level, cap);
        }
        EXPECT_EQ(policy.decide(level, 0) == ORACLE_ASK, c.pays) << c.what;
        EXPECT_GT(policy.tickBudget(level), 0) << c.what;
    }
}

}  // namespace veltra
