// The refutation oracle skips only subtrees without answer sets: on random
// programs (positive loops, disjunction with and without head cycles,
// constraints, #count and #sum, weak constraints) the search finds the same
// answer sets in the same order with and without it. Small programs show it
// refuting what propagation alone cannot: a positive loop, a false 2QBF by
// saturation, an aggregate that no choice can satisfy.
#include <cstdio>
#include <sstream>

#include "analysis/rewrite.h"
#include "driver/options.h"
#include "tests/unit/support/child.h"
#include "tests/unit/support/ground.h"
#include "tests/unit/support/randomprograms.h"
#include "tests/unit/support/search.h"

namespace veltra {

namespace {

std::string atomName(RANDOM& r, uint32_t atoms) { return "a" + std::to_string(r.below(atoms)); }

// Choices, rules with positive recursion and negation, constraints; now
// and then a head cycle, a #count or a #sum over the atoms, weak
// constraints.
std::string randomProgram(RANDOM& r) {
    const uint32_t atoms = 6 + r.below(14);
    std::ostringstream text;
    for (uint32_t k = 2 + r.below(6); k > 0; --k) {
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
    if (r.below(4) == 0)
        for (uint32_t k = 1 + r.below(4); k > 0; --k)
            text << ":~ " << atomName(r, atoms) << ". [" << 1 + r.below(3) << ":" << 1 + r.below(2) << "]\n";
    return text.str();
}

std::vector<std::vector<int32_t>>* found = nullptr;

bool collect(MODELGENERATOR*, const ATOMSET&, const INTERPRETATION* I) {
    std::vector<int32_t> m;
    for (int32_t a = 0; a < int32_t(I->values.size()); ++a)
        if (isTrueValue(I->values[a])) m.push_back(a);
    found->push_back(m);
    return found->size() < 300;
}

struct OUTCOME {
    std::vector<std::vector<int32_t>> answerSets;  // in the order found
    std::vector<uint64_t> bestCost;
    ORACLECOUNTERS oracle;
    uint32_t choicePoints = 0;
};

OUTCOME search(bool withOracle, uint32_t checkFlags) {
    OUTCOME out;
    found = &out.answerSets;
    const uint32_t slots = uint32_t(costLevels.size());
    COSTVECTOR bound(slots), initial(slots);
    bound.unbounded.assign(slots, 1);
    for (const GROUNDWEAKCONSTRAINT& w : violatedWeakConstraints)
        initial.values[size_t(costSlot(integerValue(w.level)))] += uint64_t(integerValue(w.weight));
    const bool weak = !groundWeakConstraints.empty() || !violatedWeakConstraints.empty();
    const std::vector<uint32_t> criteria = {0, 2, 4, 15, 37, 7, 8, 9, 10, 11}, combine(10, 0);
    GENERATORSETUP setup;
    setup.groundRules = &groundRules;
    setup.groundConstraints = &groundConstraints;
    setup.groundWeakConstraints = &groundWeakConstraints;
    setup.edbFacts = &edbFacts;
    setup.groundTrueAtoms = &trueAtoms;
    setup.costBound = &bound;
    setup.checkFlags = checkFlags;
    setup.modelHook = collect;
    setup.programHasAggregates = aggregatesPresent;
    setup.initialCost = &initial;
    setup.weakConstraintsPresent = setup.inputWeakConstraintsPresent = setup.wcTrace = weak;
    setup.levelCount = slots;
    setup.aggregateCount = uint32_t(aggregateCount);
    setup.criteria = &criteria;
    setup.combineList = &combine;
    MODELGENERATOR g(setup);
    g.settings.refutationOracle = withOracle;
    g.computeAnswerSets();
    found = nullptr;
    if (g.bestModel)
        for (uint64_t v : g.bestModel->cost.values) out.bestCost.push_back(v);
    out.oracle = g.oracle.counters;
    out.choicePoints = g.choicePoints;
    return out;
}

// The answer sets of text with and without the oracle, in a fresh process;
// the refutations made with it.
uint64_t sameWithAndWithout(const std::string& text) {
    const CHILDRUN child = runCaptured([&text] {
        uint64_t refutations = 0;
        if (groundIfConsistent(text))
            for (uint32_t flags :
                 {uint32_t(CHECK_MODEL_CHECKING_ON), uint32_t(CHECK_MODEL_CHECKING_ON | CHECK_USE_GUS)}) {
                const OUTCOME a = search(true, flags), b = search(false, flags);
                if (a.answerSets != b.answerSets || a.bestCost != b.bestCost) {
                    std::printf("differs: flags %u, %zu answer sets against %zu\n", flags, a.answerSets.size(),
                                b.answerSets.size());
                    endChild(0);
                }
                refutations += a.oracle.refutations;
            }
        std::printf("%llu\n", (unsigned long long)refutations);
    });
    EXPECT_EQ(child.status, 0) << text << child.err;
    EXPECT_EQ(child.out.find("differs"), std::string::npos) << text << child.out;
    uint64_t refutations = 0;
    std::istringstream(child.out) >> refutations;
    return refutations;
}

// The oracle's counters and the choice points of one search of text.
OUTCOME searchOnce(const std::string& text, bool withOracle) {
    OUTCOME out;
    const CHILDRUN child = runCaptured([&] {
        if (!groundIfConsistent(text)) return;
        const OUTCOME o = search(withOracle, CHECK_MODEL_CHECKING_ON | CHECK_USE_GUS);
        std::printf("%zu %u %llu %llu\n", o.answerSets.size(), o.choicePoints,
                    (unsigned long long)o.oracle.refutations, (unsigned long long)o.oracle.loopFormulas);
    });
    EXPECT_EQ(child.status, 0) << child.err;
    size_t answerSets = 0;
    unsigned long long refutations = 0, loops = 0;
    std::istringstream(child.out) >> answerSets >> out.choicePoints >> refutations >> loops;
    out.answerSets.resize(answerSets);
    out.oracle.refutations = refutations;
    out.oracle.loopFormulas = loops;
    return out;
}

}  // namespace

TEST(RefutationOracle, SameAnswerSetsInTheSameOrder) {
    const unsigned programs = randomProgramCount(600, 120);
    uint64_t refutations = 0;
    for (unsigned seed = 1; seed <= programs; ++seed) {
        RANDOM r{seed * 0x9E3779B97F4A7C15ULL};
        refutations += sameWithAndWithout(randomProgram(r));
        if (HasFailure()) {
            std::printf("seed %u\n", seed);
            break;
        }
    }
    // The programs give it something to refute.
    EXPECT_GT(refutations, 0u);
}

TEST(RefutationOracle, RefutesWhatPropagationCannot) {
    struct CASE {
        const char* what;
        const char* program;
        size_t answerSets;
        bool loopFormula;  // the refutation needs a loop formula
    };
    const CASE cases[] = {
        {"a cycle through every node of two groups with an edge from the first to the second only",
         "node(1..6).\n"
         "edge(X,Y) :- node(X), node(Y), X != Y, X <= 3, Y <= 3.\n"
         "edge(X,Y) :- node(X), node(Y), X != Y, X > 3, Y > 3.\n"
         "edge(3,4).\n"
         "in(X,Y) v out(X,Y) :- edge(X,Y).\n"
         ":- in(X,Y), in(X,Z), Y < Z.\n:- in(X,Y), in(Z,Y), X < Z.\n"
         "hasin(Y) :- in(X,Y).\nhasout(X) :- in(X,Y).\n"
         ":- node(X), not hasin(X).\n:- node(X), not hasout(X).\n"
         "reached(1).\nreached(Y) :- reached(X), in(X,Y).\n:- node(X), not reached(X).",
         0, true},
        {"pigeons in too few holes",
         "p(X,1) v p(X,2) v p(X,3) :- q(X). q(1..4).\n:- p(X,H), p(Y,H), X < Y.", 0, false},
        {"a false 2QBF by saturation: for x, some y falsifies both cubes",
         "x v nx. y v ny. y :- w. ny :- w. w :- x, y. w :- nx, ny. :- not w.", 0, true},
        {"a true 2QBF by saturation", "x v nx. y v ny. y :- w. ny :- w. w :- x, y. w :- x, ny. :- not w.", 1,
         false},
        {"an aggregate no choice satisfies",
         "p(X) v q(X) :- e(X). e(1..5).\n:- #count{X : p(X)} >= 3.\n:- #count{X : q(X)} >= 3.", 0, false},
    };
    for (const CASE& c : cases) {
        const OUTCOME with = searchOnce(c.program, true);
        EXPECT_EQ(with.answerSets.size(), c.answerSets) << c.what;
        if (c.answerSets == 0) {
            EXPECT_GT(with.oracle.refutations, 0u) << c.what;
            // Proved before the first choice.
            EXPECT_EQ(with.choicePoints, 0u) << c.what;
            EXPECT_GT(searchOnce(c.program, false).choicePoints, 0u) << c.what;
        }
        if (c.loopFormula) {
            EXPECT_GT(with.oracle.loopFormulas, 0u) << c.what;
        }
    }
}

}  // namespace veltra
