// tests/unit/checker/cdcl_test.cpp: the incremental clause-learning solver
// against brute force on random small clause sets, alone and in long runs of
// solves with changing assumptions, clauses added between solves and by a
// model check; budgets, and large or hard sets with known answers.
#include "checker/sat/cdcl.h"
#include "checker/sat/satsolver.h"
#include "core/tunables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

namespace veltra {
namespace {

// Clauses and assumptions in DIMACS form: variables 1..n, -v the negative literal.
using CLAUSE = std::vector<int32_t>;
using CNF = std::vector<CLAUSE>;

SATLITERAL literalOf(int32_t dimacs) { return dimacs > 0 ? 2 * (dimacs - 1) : 2 * (-dimacs - 1) + 1; }
int32_t dimacsOf(SATLITERAL l) { return (l & 1) ? -((l >> 1) + 1) : (l >> 1) + 1; }

std::vector<SATLITERAL> literalsOf(const CLAUSE& clause) {
    std::vector<SATLITERAL> out;
    for (int32_t l : clause) out.push_back(literalOf(l));
    return out;
}

bool holds(uint32_t assignment, int32_t dimacs) {
    bool value = (assignment >> (std::abs(dimacs) - 1)) & 1;
    return dimacs > 0 ? value : !value;
}

bool satisfies(uint32_t assignment, const CNF& cnf, const CLAUSE& units) {
    for (int32_t l : units)
        if (!holds(assignment, l)) return false;
    for (const CLAUSE& clause : cnf) {
        bool sat = false;
        for (int32_t l : clause) sat = sat || holds(assignment, l);
        if (!sat) return false;
    }
    return true;
}

// Models of the clauses (n at most 16) that make every unit true.
int64_t countModels(int32_t n, const CNF& cnf, const CLAUSE& units) {
    int64_t count = 0;
    for (uint32_t a = 0; a < (1u << n); ++a) count += satisfies(a, cnf, units) ? 1 : 0;
    return count;
}

CNF randomCnf(std::mt19937& random, int32_t n, int32_t clauses, int32_t longest, int32_t shortest = 1) {
    std::uniform_int_distribution<int32_t> variable(1, n), length(shortest, longest), sign(0, 1);
    CNF cnf;
    for (int32_t c = 0; c < clauses; ++c) {
        CLAUSE clause;
        for (int32_t k = length(random); k > 0; --k) clause.push_back(sign(random) ? variable(random) : -variable(random));
        cnf.push_back(clause);
    }
    return cnf;
}

CLAUSE randomAssumptions(std::mt19937& random, int32_t n, int32_t count) {
    std::uniform_int_distribution<int32_t> variable(1, n), sign(0, 1);
    CLAUSE out;
    for (int32_t i = 0; i < count; ++i) out.push_back(sign(random) ? variable(random) : -variable(random));
    return out;
}

void addVariables(CDCLSOLVER& solver, int32_t n) {
    while (solver.variableCount() < n) solver.addVariable();
}

uint32_t modelOf(const CDCLSOLVER& solver, int32_t n) {
    uint32_t a = 0;
    for (int32_t v = 0; v < n; ++v) a |= uint32_t(solver.modelValue(v)) << v;
    return a;
}

// The answer against brute force: a model satisfies every clause and
// assumption; a failed set is a subset of the assumptions that the clauses
// refute on their own.
void expectAnswer(const CDCLSOLVER& solver, SATRESULT result, int32_t n, const CNF& cnf, const CLAUSE& assumptions) {
    const bool expected = countModels(n, cnf, assumptions) > 0;
    ASSERT_NE(result, SATRESULT::UNKNOWN);
    ASSERT_EQ(result == SATRESULT::SATISFIABLE, expected);
    if (expected) {
        EXPECT_TRUE(satisfies(modelOf(solver, n), cnf, assumptions));
        return;
    }
    CLAUSE failed;
    for (SATLITERAL l : solver.failedAssumptions()) failed.push_back(dimacsOf(l));
    for (int32_t l : failed) EXPECT_NE(std::find(assumptions.begin(), assumptions.end(), l), assumptions.end());
    EXPECT_EQ(countModels(n, cnf, failed), 0);
    if (solver.rootUnsatisfiable()) {
        EXPECT_TRUE(failed.empty());
        EXPECT_EQ(countModels(n, cnf, {}), 0);
    }
}

TEST(CdclSolver, RandomClauseSetsAgreeWithBruteForce) {
    for (uint32_t seed = 1; seed <= 1500; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const int32_t n = 3 + int32_t(seed % 11);
        const int32_t clauses = int32_t(random() % uint32_t(5 * n));
        const CNF cnf = randomCnf(random, n, clauses, 2 + int32_t(seed % 3));
        const CLAUSE assumptions = randomAssumptions(random, n, int32_t(random() % 5));
        CDCLSOLVER solver;
        addVariables(solver, n);
        for (const CLAUSE& clause : cnf) solver.addClause(literalsOf(clause));
        const std::vector<SATLITERAL> assumed = literalsOf(assumptions);
        expectAnswer(solver, solver.solve(assumed), n, cnf, assumptions);
    }
}

// One solver through forty steps: assumptions grow, shrink or change at the
// end, and clauses (a unit now and then) and variables arrive between solves,
// each answer checked against brute force and against a solver that starts
// every solve from the root.
void runIncrementalSolves(uint32_t seed, const CDCLSETTINGS& settings) {
    std::mt19937 random(seed);
    int32_t n = 5 + int32_t(seed % 8);
    CNF cnf = randomCnf(random, n, 2 * n, 3, 2);
    CDCLSOLVER solver, fresh;
    solver.settings = settings;
    fresh.settings = settings;
    fresh.settings.reuseTrail = false;
    addVariables(solver, n);
    addVariables(fresh, n);
    for (const CLAUSE& clause : cnf) {
        solver.addClause(literalsOf(clause));
        fresh.addClause(literalsOf(clause));
    }
    CLAUSE assumptions;
    for (int32_t step = 0; step < 40; ++step) {
        SCOPED_TRACE(step);
        const uint32_t move = random() % 8;
        if (move <= 1 || assumptions.empty()) {
            CLAUSE more = randomAssumptions(random, n, 1 + int32_t(random() % 3));
            assumptions.insert(assumptions.end(), more.begin(), more.end());
        } else if (move == 2) {
            assumptions.resize(assumptions.size() - std::min<size_t>(assumptions.size(), 1 + random() % 3));
        } else if (move == 3) {
            assumptions.back() = -assumptions.back();
        } else if (move == 4 && n < 13) {
            ++n;
            addVariables(solver, n);
            addVariables(fresh, n);
        } else {
            const CLAUSE clause = randomCnf(random, n, 1, 4, random() % 8 == 0 ? 1 : 2)[0];
            cnf.push_back(clause);
            solver.addClause(literalsOf(clause));
            fresh.addClause(literalsOf(clause));
        }
        const std::vector<SATLITERAL> assumed = literalsOf(assumptions);
        const SATRESULT result = solver.solve(assumed);
        expectAnswer(solver, result, n, cnf, assumptions);
        EXPECT_EQ(fresh.solve(assumed), result);
    }
}

TEST(CdclSolver, IncrementalSolvesAgreeWithBruteForce) {
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        runIncrementalSolves(seed, CDCLSETTINGS());
    }
}

// Weighted sums against brute force: random clauses, two sums of random
// terms (some a literal and its complement, some given twice) and random
// assumptions, the limits falling between solves as a run of branch and
// bound lowers them; in one run of three a model check blocks every other
// model, so that the analysis meets the sums' reasons beside learnt and
// added clauses.
struct BLOCKEVERYOTHER : CDCLMODELCHECK {
    int32_t n = 0;
    uint32_t seen = 0;
    std::vector<std::vector<SATLITERAL>> blocked;
    bool acceptModel(CDCLSOLVER& solver) override {
        if (++seen % 2 == 0) return true;
        std::vector<SATLITERAL> block;
        for (int32_t v = 0; v < n; ++v) block.push_back(2 * v + (solver.modelValue(v) ? 1 : 0));
        solver.addClause(block);
        blocked.push_back(block);
        return false;
    }
};

TEST(CdclSolver, WeightedSumsUnderFallingLimitsAgreeWithBruteForce) {
    struct SUM {
        std::vector<SATLITERAL> terms;
        std::vector<uint64_t> weights;
        uint64_t limit = 0;
        int32_t index = -1;
    };
    for (uint32_t seed = 1; seed <= 1000; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const int32_t n = 4 + int32_t(seed % 9);
        CNF cnf = randomCnf(random, n, int32_t(random() % uint32_t(3 * n)), 3, 2);
        CDCLSOLVER solver;
        BLOCKEVERYOTHER check;
        check.n = n;
        if (seed % 3 == 0) solver.setModelCheck(&check);
        addVariables(solver, n);
        for (const CLAUSE& clause : cnf) solver.addClause(literalsOf(clause));
        std::vector<SUM> sums(1 + seed % 2);
        for (SUM& sum : sums) {
            for (int32_t k = int32_t(random() % uint32_t(2 * n)) + 1; k > 0; --k) {
                sum.terms.push_back(SATLITERAL(random() % uint32_t(2 * n)));
                sum.weights.push_back(random() % 4 == 0 ? 0 : 1 + random() % 9);
            }
            for (uint64_t w : sum.weights) sum.limit += w;
            sum.limit -= std::min<uint64_t>(sum.limit, random() % 4);
            sum.index = solver.addSum(sum.terms.data(), sum.weights.data(), sum.terms.size(), sum.limit);
        }
        auto within = [&](uint32_t a) {
            for (const SUM& sum : sums) {
                uint64_t reached = 0;
                for (size_t i = 0; i < sum.terms.size(); ++i)
                    reached += holds(a, dimacsOf(sum.terms[i])) ? sum.weights[i] : 0;
                if (reached > sum.limit) return false;
            }
            return true;
        };
        for (int32_t step = 0; step < 12; ++step) {
            SCOPED_TRACE(step);
            SUM& sum = sums[random() % sums.size()];
            if (random() % 2 == 0 && sum.limit > 0) {
                sum.limit -= 1 + random() % std::min<uint64_t>(sum.limit, 6);
                solver.lowerSumLimit(sum.index, sum.limit);
            }
            const CLAUSE assumptions = randomAssumptions(random, n, int32_t(random() % 4));
            const SATRESULT result = solver.solve(literalsOf(assumptions));
            ASSERT_NE(result, SATRESULT::UNKNOWN);
            // The formula as the solve left it: with what the check blocked.
            CNF all = cnf;
            for (const auto& b : check.blocked) {
                CLAUSE clause;
                for (SATLITERAL l : b) clause.push_back(dimacsOf(l));
                all.push_back(clause);
            }
            auto exists = [&](const CLAUSE& units) {
                for (uint32_t a = 0; a < (1u << n); ++a)
                    if (satisfies(a, all, units) && within(a)) return true;
                return false;
            };
            ASSERT_EQ(result == SATRESULT::SATISFIABLE, exists(assumptions));
            if (result == SATRESULT::SATISFIABLE) {
                const uint32_t model = modelOf(solver, n);
                EXPECT_TRUE(satisfies(model, all, assumptions));
                EXPECT_TRUE(within(model));
                for (const SUM& s : sums) {
                    uint64_t reached = 0;
                    for (size_t i = 0; i < s.terms.size(); ++i)
                        reached += holds(model, dimacsOf(s.terms[i])) ? s.weights[i] : 0;
                    EXPECT_EQ(solver.sumOfTrue(s.index), reached);
                }
            } else {
                CLAUSE failed;
                for (SATLITERAL l : solver.failedAssumptions()) failed.push_back(dimacsOf(l));
                EXPECT_FALSE(exists(failed));
                if (solver.rootUnsatisfiable()) {
                    EXPECT_TRUE(failed.empty());
                }
            }
        }
    }
}

// A fresh solver's answer for the clauses under the assumptions.
// The solver's model satisfies the assumptions and every clause.
void expectModelSatisfies(const CDCLSOLVER& solver, const CNF& cnf, const CLAUSE& assumptions) {
    for (int32_t l : assumptions) EXPECT_EQ(solver.modelValue(std::abs(l) - 1), l > 0);
    for (const CLAUSE& clause : cnf) {
        bool sat = false;
        for (int32_t l : clause) sat = sat || solver.modelValue(std::abs(l) - 1) == (l > 0);
        EXPECT_TRUE(sat);
    }
}

SATRESULT solveAfresh(int32_t n, const CNF& cnf, const CLAUSE& assumptions) {
    CDCLSOLVER reference;
    addVariables(reference, n);
    for (const CLAUSE& clause : cnf) reference.addClause(literalsOf(clause));
    return reference.solve(literalsOf(assumptions));
}

// Random 3-SAT of 60 to 100 variables near the threshold, too large for brute
// force, in runs of solves as above, with a reduction of the learnt clauses
// after every conflict: deletions and collections of the arena meet reasons
// and assumption levels on the trail all the time. Each answer is checked
// against a fresh solver: a model must satisfy the clauses and assumptions,
// and the failed assumptions alone must be refuted.
TEST(CdclSolver, IncrementalSolvesUnderConstantReductionsAgreeWithFreshSolvers) {
    uint64_t deleted = 0, collections = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const int32_t n = 60 + int32_t(seed % 41);
        CNF cnf = randomCnf(random, n, int32_t(4.26 * n), 3, 3);
        CDCLSOLVER solver;
        solver.settings.firstReduce = 1;
        solver.settings.reduceIncrement = 0;
        addVariables(solver, n);
        for (const CLAUSE& clause : cnf) solver.addClause(literalsOf(clause));
        CLAUSE assumptions;
        for (int32_t step = 0; step < 60; ++step) {
            SCOPED_TRACE(step);
            const uint32_t move = random() % 6;
            if (move <= 1 || assumptions.empty()) {
                CLAUSE more = randomAssumptions(random, n, 1 + int32_t(random() % 3));
                assumptions.insert(assumptions.end(), more.begin(), more.end());
            } else if (move == 2) {
                assumptions.resize(assumptions.size() - std::min<size_t>(assumptions.size(), 1 + random() % 4));
            } else if (move == 3) {
                assumptions.back() = -assumptions.back();
            } else {
                const CLAUSE clause = randomCnf(random, n, 1, 4, 3)[0];
                cnf.push_back(clause);
                solver.addClause(literalsOf(clause));
            }
            const SATRESULT result = solver.solve(literalsOf(assumptions));
            ASSERT_EQ(result, solveAfresh(n, cnf, assumptions));
            if (result == SATRESULT::SATISFIABLE) {
                expectModelSatisfies(solver, cnf, assumptions);
            } else {
                CLAUSE failed;
                for (SATLITERAL l : solver.failedAssumptions()) failed.push_back(dimacsOf(l));
                for (int32_t l : failed) EXPECT_NE(std::find(assumptions.begin(), assumptions.end(), l), assumptions.end());
                EXPECT_EQ(solveAfresh(n, cnf, failed), SATRESULT::UNSATISFIABLE);
            }
        }
        deleted += solver.statistics().deletedClauses;
        collections += solver.statistics().collections;
    }
    EXPECT_GT(deleted, 1000u);
    EXPECT_GT(collections, 10u);
}

// The model checker's look-ahead search alone (an implementation of its own,
// never asking clause learning) on the clauses with the assumptions as units.
bool checkerSatisfiable(int32_t n, const CNF& cnf, const CLAUSE& units) {
    const int64_t saved = satState.decideAfterBacktracks;
    satState.decideAfterBacktracks = -1;
    satState.variableCount = n;
    satState.clauseCount = int32_t(cnf.size() + units.size());
    satState.clauseStart.assign(1, 0);
    satState.clauseLiterals.clear();
    auto add = [n](int32_t l) { satState.clauseLiterals.push_back(l > 0 ? l - 1 : n + (-l - 1)); };
    for (const CLAUSE& clause : cnf) {
        for (int32_t l : clause) add(l);
        satState.clauseStart.push_back(int32_t(satState.clauseLiterals.size()));
    }
    for (int32_t l : units) {
        add(l);
        satState.clauseStart.push_back(int32_t(satState.clauseLiterals.size()));
    }
    const bool satisfiable = satSolveClauses(nullptr);
    satState.decideAfterBacktracks = saved;
    return satisfiable;
}

// The next list of assumptions, as a search's next question would have it:
// a few dropped from its end now and then (always past most), then fewer
// than adds appended, each a trigger but one in four times another.
void nextAssumptions(std::mt19937& random, CLAUSE& assumptions, size_t most, uint32_t adds,
                     std::uniform_int_distribution<int32_t>& trigger, std::uniform_int_distribution<int32_t>& other) {
    std::uniform_int_distribution<int32_t> sign(0, 1);
    if (assumptions.size() > most || (!assumptions.empty() && random() % 3 == 0))
        assumptions.resize(assumptions.size() - 1 - random() % std::min<size_t>(assumptions.size(), 4));
    for (uint32_t k = random() % adds; k > 0; --k) {
        const int32_t v = random() % 4 == 0 ? other(random) : trigger(random);
        assumptions.push_back(sign(random) ? v : -v);
    }
}

// Shaped like the oracle's questions: each of 20 trigger variables implies
// five others, random three-literal clauses tie those to 20 free variables,
// and each solve assumes a changing list of triggers and a few other
// literals. Conflicts then learn clauses with several literals on one
// assumption level, which give way to the few assumptions behind them. Every
// verdict is checked against the model checker's look-ahead search, every
// model against the clauses, every failed set by that search too.
TEST(CdclSolver, LongAssumptionListsOverImpliedLiteralsAgreeWithTheCheckersSolver) {
    const int32_t triggers = 20, fanOut = 5, implied = triggers * fanOut, free = 20;
    const int32_t n = triggers + implied + free;
    uint64_t shrunk = 0;
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        CNF cnf;
        for (int32_t t = 1; t <= triggers; ++t) {
            const int32_t base = triggers + (t - 1) * fanOut + 1;
            for (int32_t k = 0; k < fanOut; ++k) cnf.push_back({-t, base + k});
        }
        for (CLAUSE clause : randomCnf(random, implied + free, int32_t(4.0 * (implied + free)), 3, 3)) {
            for (int32_t& l : clause) l = l > 0 ? l + triggers : l - triggers;
            cnf.push_back(clause);
        }
        CDCLSOLVER solver;
        solver.settings.firstReduce = 50;
        addVariables(solver, n);
        for (const CLAUSE& clause : cnf) solver.addClause(literalsOf(clause));
        CLAUSE assumptions;
        std::uniform_int_distribution<int32_t> trigger(1, triggers), other(triggers + 1, n);
        for (int32_t step = 0; step < 30; ++step) {
            SCOPED_TRACE(step);
            nextAssumptions(random, assumptions, 8, 4, trigger, other);
            const SATRESULT result = solver.solve(literalsOf(assumptions));
            ASSERT_EQ(result == SATRESULT::SATISFIABLE, checkerSatisfiable(n, cnf, assumptions));
            if (result == SATRESULT::SATISFIABLE) {
                expectModelSatisfies(solver, cnf, assumptions);
                continue;
            }
            CLAUSE failed;
            for (SATLITERAL l : solver.failedAssumptions()) failed.push_back(dimacsOf(l));
            for (int32_t l : failed) EXPECT_NE(std::find(assumptions.begin(), assumptions.end(), l), assumptions.end());
            EXPECT_FALSE(checkerSatisfiable(n, cnf, failed));
        }
        shrunk += solver.statistics().shrunkClauses;
    }
    EXPECT_GT(shrunk, 500u);
}

// The assumptions behind a learnt clause, and behind a failed assumption,
// are found by walking the trail back or by a heap of trail positions: the
// two must reach the same decisions in the same order, so that solvers that
// differ only in the way make the same solves. Deep chains under each
// trigger make the trail span long, so both ways are taken under the usual
// setting too.
TEST(CdclSolver, WalkAndHeapFindTheSameAssumptionsBehindAClause) {
    const int32_t triggers = 30, depth = 40, free = 30;
    const int32_t n = triggers * (depth + 1) + free;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        CNF cnf;
        // Trigger t implies a chain of depth literals.
        for (int32_t t = 1; t <= triggers; ++t) {
            int32_t previous = t;
            for (int32_t k = 0; k < depth; ++k) {
                const int32_t next = triggers + (t - 1) * depth + k + 1;
                cnf.push_back({-previous, next});
                previous = next;
            }
        }
        // Three-literal clauses over chain ends, middles and free variables.
        std::uniform_int_distribution<int32_t> any(triggers + 1, n), sign(0, 1);
        for (int32_t c = 0; c < 4 * (triggers + free); ++c) {
            CLAUSE clause;
            for (int32_t k = 0; k < 3; ++k) clause.push_back(sign(random) ? any(random) : -any(random));
            cnf.push_back(clause);
        }
        CDCLSOLVER heap, walk, usual;
        heap.settings.shrinkWalkSpanPerLiteral = 0;
        walk.settings.shrinkWalkSpanPerLiteral = SIZE_MAX / uint64_t(n);
        for (CDCLSOLVER* solver : {&heap, &walk, &usual}) {
            solver->settings.firstReduce = 50;
            addVariables(*solver, n);
            for (const CLAUSE& clause : cnf) solver->addClause(literalsOf(clause));
        }
        CLAUSE assumptions;
        std::uniform_int_distribution<int32_t> trigger(1, triggers);
        for (int32_t step = 0; step < 40; ++step) {
            SCOPED_TRACE(step);
            nextAssumptions(random, assumptions, 12, 5, trigger, any);
            const SATRESULT result = heap.solve(literalsOf(assumptions));
            ASSERT_EQ(walk.solve(literalsOf(assumptions)), result);
            ASSERT_EQ(usual.solve(literalsOf(assumptions)), result);
            EXPECT_EQ(walk.failedAssumptions(), heap.failedAssumptions());
            EXPECT_EQ(usual.failedAssumptions(), heap.failedAssumptions());
            if (result == SATRESULT::UNSATISFIABLE) {
                CLAUSE failed;
                for (SATLITERAL l : heap.failedAssumptions()) failed.push_back(dimacsOf(l));
                EXPECT_FALSE(checkerSatisfiable(n, cnf, failed));
            }
        }
        for (const CDCLSOLVER* solver : {&walk, &usual}) {
            EXPECT_EQ(solver->statistics().conflicts, heap.statistics().conflicts);
            EXPECT_EQ(solver->statistics().shrunkClauses, heap.statistics().shrunkClauses);
            EXPECT_EQ(solver->statistics().ticks, heap.statistics().ticks);
        }
    }
}

// Refuses every model by a clause excluding its values on the first shown
// variables (a unit when one is shown), collecting those values: they are
// the projections of the models, each once, and the solve ends refuted.
struct ENUMERATOR : CDCLMODELCHECK {
    int32_t shown = 0;
    std::set<uint32_t> projections;
    bool acceptModel(CDCLSOLVER& solver) override {
        EXPECT_TRUE(projections.insert(modelOf(solver, shown)).second) << "a projection came twice";
        std::vector<SATLITERAL> block;
        for (int32_t v = 0; v < shown; ++v) block.push_back(2 * v + (solver.modelValue(v) ? 1 : 0));
        solver.addClause(block);
        return false;
    }
};

TEST(CdclSolver, ModelCheckThatBlocksEveryModelEnumeratesThem) {
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const int32_t n = 4 + int32_t(seed % 9);
        const CNF cnf = randomCnf(random, n, int32_t(random() % uint32_t(3 * n)), 4);
        const CLAUSE assumptions = randomAssumptions(random, n, int32_t(random() % 3));
        CDCLSOLVER solver;
        ENUMERATOR check;
        check.shown = seed % 3 == 0 ? n : 1 + int32_t(random() % uint32_t(n));
        addVariables(solver, n);
        solver.setModelCheck(&check);
        for (const CLAUSE& clause : cnf) solver.addClause(literalsOf(clause));
        const SATRESULT result = solver.solve(literalsOf(assumptions));
        EXPECT_EQ(result, SATRESULT::UNSATISFIABLE);
        std::set<uint32_t> expected;
        for (uint32_t a = 0; a < (1u << n); ++a)
            if (satisfies(a, cnf, assumptions)) expected.insert(a & ((1u << check.shown) - 1));
        EXPECT_EQ(check.projections, expected);
        EXPECT_EQ(solver.statistics().modelChecks, expected.size());
    }
}

// The same by solves in a row, each model blocked between solves, under
// the assumptions or now and then only a prefix of them: the clause lands on
// a total assignment whose levels the next solve partly keeps. Every model
// under the assumptions comes once, then the assumptions fail.
TEST(CdclSolver, BlockingClausesBetweenSolvesEnumerateTheModels) {
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const int32_t n = 4 + int32_t(seed % 6);
        const CNF cnf = randomCnf(random, n, int32_t(random() % uint32_t(3 * n)), 4);
        const CLAUSE assumptions = randomAssumptions(random, n, 1 + int32_t(random() % 3));
        CDCLSOLVER solver;
        addVariables(solver, n);
        for (const CLAUSE& clause : cnf) solver.addClause(literalsOf(clause));
        std::set<uint32_t> blocked, found;
        for (;;) {
            const size_t used = random() % 4 == 0 ? random() % (assumptions.size() + 1) : assumptions.size();
            const CLAUSE partial(assumptions.begin(), assumptions.begin() + std::ptrdiff_t(used));
            const SATRESULT result = solver.solve(literalsOf(partial));
            ASSERT_NE(result, SATRESULT::UNKNOWN);
            if (result == SATRESULT::UNSATISFIABLE) {
                if (used == assumptions.size()) break;
                continue;
            }
            const uint32_t model = modelOf(solver, n);
            ASSERT_TRUE(satisfies(model, cnf, partial));
            ASSERT_TRUE(blocked.insert(model).second) << "a blocked model came again";
            if (satisfies(model, cnf, assumptions)) found.insert(model);
            CLAUSE block;
            for (int32_t v = 1; v <= n; ++v) block.push_back(holds(model, v) ? -v : v);
            solver.addClause(literalsOf(block));
        }
        EXPECT_EQ(int64_t(found.size()), countModels(n, cnf, assumptions));
    }
}

// x1 .. x100 are assumed; each x_i implies y_i; 50 more variables are
// free. A check adds, on the first model, a clause false at low assumption
// levels: false with one literal of its top level (unit one level lower), or
// with two (a conflict there). The levels below stay: after the first model
// (100 assumption levels and 50 decisions) the search decides again only the
// assumptions of levels it had to undo.
struct LOWCLAUSE : CDCLMODELCHECK {
    CLAUSE clause;
    int32_t calls = 0;
    bool acceptModel(CDCLSOLVER& solver) override {
        if (calls++ > 0) return true;
        EXPECT_TRUE(solver.addClause(literalsOf(clause)));
        return false;
    }
};

TEST(CdclSolver, ModelCheckAddsAClauseFalseAtALowLevel) {
    struct CASE {
        CLAUSE clause;
        std::set<int32_t> failed;
        uint64_t decidedAgain;
    };
    const int32_t assumed = 100;
    // y_i is variable 100 + i.
    const std::vector<CASE> cases = {
        {{-2, -3}, {2, 3}, 0},           // unit at level 2: x3 fails
        {{-3, -103}, {3}, 2},            // both literals at level 3: learns not x3, a root fact
        {{-5, -3, -104}, {3, 4, 5}, 0},  // top level 5 holds one literal: unit at level 4
    };
    for (const CASE& c : cases) {
        CDCLSOLVER solver;
        addVariables(solver, 2 * assumed + 50);
        for (int32_t i = 1; i <= assumed; ++i) solver.addClause(literalsOf({-i, assumed + i}));
        LOWCLAUSE check;
        check.clause = c.clause;
        solver.setModelCheck(&check);
        CLAUSE assumptions;
        for (int32_t i = 1; i <= assumed; ++i) assumptions.push_back(i);
        EXPECT_EQ(solver.solve(literalsOf(assumptions)), SATRESULT::UNSATISFIABLE);
        std::set<int32_t> failed;
        for (SATLITERAL l : solver.failedAssumptions()) failed.insert(dimacsOf(l));
        EXPECT_EQ(failed, c.failed);
        EXPECT_EQ(solver.statistics().decisions, 150 + c.decidedAgain);
        // Without the last failed assumption the clauses have a model again.
        CLAUSE rest;
        for (int32_t l : assumptions)
            if (l != *c.failed.rbegin()) rest.push_back(l);
        EXPECT_EQ(solver.solve(literalsOf(rest)), SATRESULT::SATISFIABLE);
        for (int32_t l : rest) EXPECT_TRUE(solver.modelValue(l - 1));
        bool clauseHolds = false;
        for (int32_t l : c.clause) clauseHolds = clauseHolds || solver.modelValue(std::abs(l) - 1) == (l > 0);
        EXPECT_TRUE(clauseHolds);
    }
}

// Uses are counted for lemmas only, each time one implies a literal or is
// found false: under -x1 and -x2 the clauses imply x3 and x4 without it;
// under x1 and x2 the lemma -x1 or -x2 or x4 implies x4; under -x4, x1 and
// x2 (a new first assumption: nothing kept from the last solve) it is false.
TEST(CdclSolver, LemmaUsesCountWhatLemmasImplyAndRefute) {
    CDCLSOLVER solver;
    addVariables(solver, 4);
    solver.addClause(literalsOf({1, 2, 3}));
    solver.addClause(literalsOf({-3, 4, 1}));
    const CLAUSE lemma = {-1, -2, 4};
    solver.addLemma(literalsOf(lemma).data(), lemma.size());
    EXPECT_EQ(solver.solve(literalsOf({-1, -2})), SATRESULT::SATISFIABLE);
    EXPECT_EQ(solver.statistics().lemmaUses, 0u);
    EXPECT_EQ(solver.solve(literalsOf({1, 2})), SATRESULT::SATISFIABLE);
    EXPECT_TRUE(solver.modelValue(3));
    EXPECT_EQ(solver.statistics().lemmaUses, 1u);
    EXPECT_EQ(solver.solve(literalsOf({-4, 1, 2})), SATRESULT::UNSATISFIABLE);
    EXPECT_EQ(solver.statistics().lemmaUses, 2u);
}

// The pigeonhole clauses: pigeon p in hole h is variable p * holes + h + 1.
CNF pigeonhole(int32_t pigeons, int32_t holes) {
    CNF cnf;
    for (int32_t p = 0; p < pigeons; ++p) {
        CLAUSE some;
        for (int32_t h = 0; h < holes; ++h) some.push_back(p * holes + h + 1);
        cnf.push_back(some);
    }
    for (int32_t h = 0; h < holes; ++h)
        for (int32_t p = 0; p < pigeons; ++p)
            for (int32_t q = p + 1; q < pigeons; ++q) cnf.push_back({-(p * holes + h + 1), -(q * holes + h + 1)});
    return cnf;
}

TEST(CdclSolver, PigeonholeSevenIntoSixIsUnsatisfiable) {
    CDCLSOLVER solver;
    addVariables(solver, 42);
    for (const CLAUSE& clause : pigeonhole(7, 6)) solver.addClause(literalsOf(clause));
    EXPECT_EQ(solver.solve(nullptr, 0), SATRESULT::UNSATISFIABLE);
    EXPECT_TRUE(solver.rootUnsatisfiable());
    EXPECT_TRUE(solver.failedAssumptions().empty());
    EXPECT_EQ(solver.solve(literalsOf({1})), SATRESULT::UNSATISFIABLE);
    EXPECT_FALSE(solver.addClause(literalsOf({1, 2})));
}

// A budget too small for the pigeonhole clauses answers UNKNOWN; solves after
// it, with and without a budget and under other assumptions, still answer right.
TEST(CdclSolver, ExhaustedBudgetLeavesTheSolverUsable) {
    CDCLSOLVER solver;
    addVariables(solver, 42 + 1);
    // Variable 43 switches the pigeonhole clauses on.
    for (CLAUSE clause : pigeonhole(7, 6)) {
        clause.push_back(-43);
        solver.addClause(literalsOf(clause));
    }
    EXPECT_EQ(solver.solve(literalsOf({43}), 0), SATRESULT::UNKNOWN);
    EXPECT_EQ(solver.solve(literalsOf({43}), 20), SATRESULT::UNKNOWN);
    EXPECT_EQ(solver.solve(literalsOf({-43, 1, 7})), SATRESULT::SATISFIABLE);
    EXPECT_EQ(solver.solve(literalsOf({43}), 50), SATRESULT::UNKNOWN);
    EXPECT_EQ(solver.solve(literalsOf({43})), SATRESULT::UNSATISFIABLE);
    EXPECT_EQ(solver.failedAssumptions(), literalsOf({43}));
    EXPECT_FALSE(solver.rootUnsatisfiable());
    EXPECT_EQ(solver.solve(nullptr, 0), SATRESULT::SATISFIABLE);
    EXPECT_FALSE(solver.modelValue(42));
}

// A tick budget bounds a solve's work alike: each solve under it spends
// about what it allows (the work of one conflict or decision beyond it at
// most), answers UNKNOWN, and later solves with more answer right.
TEST(CdclSolver, TickBudgetBoundsTheWorkOfASolve) {
    CDCLSOLVER solver;
    addVariables(solver, 72);
    for (const CLAUSE& clause : pigeonhole(9, 8)) solver.addClause(literalsOf(clause));
    for (int64_t budget : {0, 1000, 20000}) {
        const uint64_t before = solver.statistics().ticks;
        EXPECT_EQ(solver.solve(nullptr, 0, -1, budget), SATRESULT::UNKNOWN) << budget;
        EXPECT_LT(solver.statistics().ticks - before, uint64_t(budget) + 2000) << budget;
    }
    EXPECT_EQ(solver.solve(nullptr, 0, -1, -1), SATRESULT::UNSATISFIABLE);
}

// Solves of random 3-SAT under long lists of assumptions, as the oracle
// asks them: the assumption levels count as one, so nearly every learnt
// clause has an LBD of at most 2 and would be kept for good (the run keeps
// 30,000 words of them). With a floor of 4,000 words every reduction keeps
// at most four times the other clauses' words, and every verdict agrees
// with a fresh solver's.
TEST(CdclSolver, LearntClausesStayWithinTheirCap) {
    std::mt19937 random(7);
    const int32_t n = 150;
    const CNF cnf = randomCnf(random, n, int32_t(4.26 * n), 3, 3);
    CDCLSOLVER solver;
    solver.settings.firstReduce = 200;
    solver.settings.reduceIncrement = 0;
    solver.settings.learntFloorWords = 4000;
    addVariables(solver, n);
    for (const CLAUSE& clause : cnf) solver.addClause(literalsOf(clause));
    const size_t cap = std::max<size_t>(4000, tunables::learntWordsPerClauseWord * solver.arenaWords());
    uint64_t most = 0;
    for (int step = 0; step < 3000; ++step) {
        const CLAUSE assumptions = randomAssumptions(random, n, 110);
        const SATRESULT result = solver.solve(literalsOf(assumptions));
        ASSERT_EQ(result, solveAfresh(n, cnf, assumptions)) << step;
        most = std::max(most, solver.statistics().keptLearntWords);
    }
    EXPECT_GT(solver.statistics().reductions, 10u);
    EXPECT_GT(most, cap / 2);
    EXPECT_LE(most, cap);
}

// a (1) implies x_1 .. x_n in a chain (variables 3 ..); b (2) with x_n
// implies c, and a, b, c together are refuted. Learning from that conflict
// minimises the literal of x_n along the whole chain back to a; the failed
// assumptions of "a and not x_n" lie at the two ends of the chain.
TEST(CdclSolver, ChainOfAHundredThousandImplications) {
    const int32_t n = 100000, a = 1, b = 2, first = 3, last = first + n - 1, c = last + 1;
    CDCLSOLVER solver;
    addVariables(solver, c);
    solver.addClause(literalsOf({-a, first}));
    for (int32_t x = first; x < last; ++x) solver.addClause(literalsOf({-x, x + 1}));
    solver.addClause(literalsOf({-b, -last, c}));
    solver.addClause(literalsOf({-a, -b, -c}));
    EXPECT_EQ(solver.solve(literalsOf({a})), SATRESULT::SATISFIABLE);
    EXPECT_TRUE(solver.modelValue(last - 1));
    EXPECT_EQ(solver.solve(literalsOf({a, -last})), SATRESULT::UNSATISFIABLE);
    EXPECT_EQ(std::set<SATLITERAL>(solver.failedAssumptions().begin(), solver.failedAssumptions().end()),
              std::set<SATLITERAL>({literalOf(a), literalOf(-last)}));
    EXPECT_EQ(solver.solve(literalsOf({a, b})), SATRESULT::UNSATISFIABLE);
    EXPECT_EQ(std::set<SATLITERAL>(solver.failedAssumptions().begin(), solver.failedAssumptions().end()),
              std::set<SATLITERAL>({literalOf(a), literalOf(b)}));
    EXPECT_EQ(solver.solve(literalsOf({b})), SATRESULT::SATISFIABLE);
    EXPECT_FALSE(solver.modelValue(a - 1));
    // The reverse chain: a false at the end forces every x false.
    EXPECT_EQ(solver.solve(literalsOf({-first})), SATRESULT::SATISFIABLE);
    EXPECT_FALSE(solver.modelValue(a - 1));
}

// Blocks of 50 variables, block i implied by assumption a_i, and a trap t_i
// refuted with a_i: the solves [a_1 .. a_k, t_k] for growing k each keep the
// k - 1 shared levels, so they propagate one block each, where solves from
// the root propagate them all.
TEST(CdclSolver, ExtendingAssumptionsKeepsTheSharedLevels) {
    const int32_t blocks = 100, size = 50;
    auto run = [&](bool reuse) {
        CDCLSOLVER solver;
        solver.settings.reuseTrail = reuse;
        // a_i: i; t_i: blocks + i; block i: 2 * blocks + i * size + 1 ..
        addVariables(solver, 2 * blocks + blocks * size);
        for (int32_t i = 1; i <= blocks; ++i) {
            const int32_t base = 2 * blocks + (i - 1) * size + 1;
            solver.addClause(literalsOf({-i, base}));
            for (int32_t k = 0; k + 1 < size; ++k) solver.addClause(literalsOf({-(base + k), base + k + 1}));
            solver.addClause(literalsOf({-(blocks + i), -(base + size - 1)}));
        }
        CLAUSE assumptions;
        for (int32_t k = 1; k <= blocks; ++k) {
            assumptions.push_back(k);
            CLAUSE trapped = assumptions;
            trapped.push_back(blocks + k);
            EXPECT_EQ(solver.solve(literalsOf(trapped)), SATRESULT::UNSATISFIABLE);
            EXPECT_EQ(solver.failedAssumptions().size(), 2u);
        }
        return solver.statistics();
    };
    const CDCLSTATISTICS kept = run(true), fresh = run(false);
    EXPECT_LT(kept.propagations, uint64_t(3 * blocks * size));
    EXPECT_GT(fresh.propagations, uint64_t(blocks * blocks * size / 3));
    EXPECT_GT(kept.reusedLevels, uint64_t(blocks * (blocks - 1) / 2 - blocks));
}

// A model that still satisfies the new assumptions answers at once; one
// that does not leads to a search that keeps the shared levels.
TEST(CdclSolver, ModelOfTheLastSolveAnswersWhileItFits) {
    CDCLSOLVER solver;
    addVariables(solver, 6);
    for (int32_t v = 0; v < 6; ++v) solver.setPhase(v, v % 2 == 0);
    solver.addClause(literalsOf({1, 2, 3}));
    ASSERT_EQ(solver.solve(nullptr, 0), SATRESULT::SATISFIABLE);
    for (int32_t v = 0; v < 6; ++v) EXPECT_EQ(solver.modelValue(v), v % 2 == 0);
    ASSERT_EQ(solver.solve(literalsOf({1, -2, 5})), SATRESULT::SATISFIABLE);
    EXPECT_EQ(solver.statistics().reusedModels, 1u);
    ASSERT_EQ(solver.solve(literalsOf({1, -2, 5, 2})), SATRESULT::UNSATISFIABLE);
    EXPECT_EQ(solver.failedAssumptions().size(), 2u);
    ASSERT_EQ(solver.solve(literalsOf({1, -2, 5, 4})), SATRESULT::SATISFIABLE);
    EXPECT_TRUE(solver.modelValue(3));
    // Clauses and variables added between solves: the root facts show.
    solver.addClause(literalsOf({-1}));
    EXPECT_EQ(solver.rootValue(literalOf(1)), -1);
    EXPECT_EQ(solver.rootValue(literalOf(2)), 0);
    const int32_t fresh = solver.addVariable();
    solver.addClause(literalsOf({-(fresh + 1), 2}));
    solver.addClause(literalsOf({fresh + 1}));
    EXPECT_EQ(solver.rootValue(literalOf(2)), 1);
    EXPECT_EQ(solver.rootValue(literalOf(3)), 0);
    ASSERT_EQ(solver.solve(literalsOf({-2})), SATRESULT::UNSATISFIABLE);
    EXPECT_EQ(solver.failedAssumptions(), literalsOf({-2}));
}

// Hard random 3-SAT near the threshold, with reductions and collections of
// the learnt clauses on the way: models check out, and refutations agree
// with a second solve under the opposite phases.
TEST(CdclSolver, RandomThreeSatNearTheThreshold) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const int32_t n = 120;
        CNF cnf;
        std::uniform_int_distribution<int32_t> variable(1, n), sign(0, 1);
        for (int32_t c = 0; c < int32_t(4.26 * n); ++c) {
            CLAUSE clause;
            for (int32_t k = 0; k < 3; ++k) clause.push_back(sign(random) ? variable(random) : -variable(random));
            cnf.push_back(clause);
        }
        CDCLSOLVER solver, opposite;
        solver.settings.firstReduce = 100;
        addVariables(solver, n);
        addVariables(opposite, n);
        for (int32_t v = 0; v < n; ++v) opposite.setPhase(v, true);
        for (const CLAUSE& clause : cnf) {
            solver.addClause(literalsOf(clause));
            opposite.addClause(literalsOf(clause));
        }
        const SATRESULT result = solver.solve(nullptr, 0);
        ASSERT_NE(result, SATRESULT::UNKNOWN);
        EXPECT_EQ(opposite.solve(nullptr, 0), result);
        if (result == SATRESULT::SATISFIABLE) {
            for (const CLAUSE& clause : cnf) {
                bool sat = false;
                for (int32_t l : clause) sat = sat || solver.modelValue(std::abs(l) - 1) == (l > 0);
                EXPECT_TRUE(sat);
            }
        }
    }
}

}  // namespace
}  // namespace veltra
