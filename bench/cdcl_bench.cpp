// Solve time of the incremental clause-learning solver (checker/sat/cdcl.h):
// random 3-SAT near the threshold, beside the model checker's solver on the
// same clauses, and runs of solves whose assumptions extend one another, with
// and without keeping the trail between solves. Given a folder, it also
// writes each random clause set there in DIMACS form, for other solvers.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "checker/sat/cdcl.h"
#include "checker/sat/satsolver.h"

using namespace veltra;

namespace {

using CLAUSE = std::vector<int32_t>;  // DIMACS literals: v + 1, -(v + 1)

SATLITERAL literalOf(int32_t dimacs) { return dimacs > 0 ? 2 * (dimacs - 1) : 2 * (-dimacs - 1) + 1; }

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::vector<CLAUSE> randomThreeSat(uint32_t seed, int32_t n, double ratio) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int32_t> variable(1, n), sign(0, 1);
    std::vector<CLAUSE> cnf;
    for (int32_t i = 0; i < int32_t(n * ratio); ++i) {
        CLAUSE clause;
        while (clause.size() < 3) {
            const int32_t v = variable(random);
            bool repeated = false;
            for (int32_t l : clause) repeated = repeated || l == v || l == -v;
            if (!repeated) clause.push_back(sign(random) ? v : -v);
        }
        cnf.push_back(clause);
    }
    return cnf;
}

void writeDimacs(const std::string& path, int32_t n, const std::vector<CLAUSE>& cnf) {
    FILE* out = std::fopen(path.c_str(), "w");
    if (out == nullptr) return;
    std::fprintf(out, "p cnf %d %zu\n", n, cnf.size());
    for (const CLAUSE& clause : cnf) {
        for (int32_t l : clause) std::fprintf(out, "%d ", l);
        std::fprintf(out, "0\n");
    }
    std::fclose(out);
}

// The model checker's solver on the same clauses (satState loaded directly).
double timeCheckerSolver(int32_t n, const std::vector<CLAUSE>& cnf, bool& result) {
    satState.variableCount = n;
    satState.clauseCount = int32_t(cnf.size());
    satState.clauseStart.assign(1, 0);
    satState.clauseLiterals.clear();
    for (const CLAUSE& clause : cnf) {
        for (int32_t l : clause) satState.clauseLiterals.push_back(l > 0 ? l - 1 : n + (-l - 1));
        satState.clauseStart.push_back(int32_t(satState.clauseLiterals.size()));
    }
    auto start = std::chrono::steady_clock::now();
    result = satSolveClauses(nullptr);
    return secondsSince(start);
}

void runRandom(int32_t n, uint32_t seed, const char* folder) {
    const std::vector<CLAUSE> cnf = randomThreeSat(seed, n, 4.26);
    if (folder != nullptr) writeDimacs(std::string(folder) + "/r" + std::to_string(n) + "-" + std::to_string(seed) + ".cnf", n, cnf);
    auto start = std::chrono::steady_clock::now();
    CDCLSOLVER solver;
    for (int32_t v = 0; v < n; ++v) solver.addVariable();
    for (const CLAUSE& clause : cnf) {
        std::vector<SATLITERAL> literals;
        for (int32_t l : clause) literals.push_back(literalOf(l));
        solver.addClause(literals);
    }
    const SATRESULT result = solver.solve(nullptr, 0);
    const double seconds = secondsSince(start);
    bool checker = false;
    const double checkerSeconds = timeCheckerSolver(n, cnf, checker);
    const CDCLSTATISTICS& s = solver.statistics();
    std::printf("3-SAT n=%d seed %2u  %-5s %8.3f s  %8llu conflicts %6llu restarts  (checker's solver %.3f s%s)\n", n,
                seed, result == SATRESULT::SATISFIABLE ? "SAT" : result == SATRESULT::UNSATISFIABLE ? "UNSAT" : "?",
                seconds, (unsigned long long)s.conflicts, (unsigned long long)s.restarts, checkerSeconds,
                checker != (result == SATRESULT::SATISFIABLE) ? ", DISAGREES" : "");
    std::fflush(stdout);
}

// Blocks of blockSize variables in implication chains, block i implied by
// assumption a_i, a trap t_i refuted with a_i, and beside them random 3-SAT
// clauses below the threshold over variables of their own. Step k assumes
// a_1 .. a_k and then, by kind: t_k too (refuted), nothing more (a model;
// a_i and the blocks are tried true first, so the last model fits the next
// step), or both, the refutation first.
enum class STEPS { REFUTATIONS, MODELS, BOTH };

void runIncremental(STEPS kind, int32_t blocks, int32_t blockSize, int32_t freeVariables, bool reuse) {
    CDCLSOLVER solver;
    solver.settings.reuseTrail = reuse;
    const int32_t n = 2 * blocks + blocks * blockSize + freeVariables;
    for (int32_t v = 0; v < n; ++v) solver.addVariable();
    for (int32_t v = 0; v < 2 * blocks + blocks * blockSize; ++v) solver.setPhase(v, v < blocks || v >= 2 * blocks);
    auto add = [&solver](const CLAUSE& clause) {
        std::vector<SATLITERAL> literals;
        for (int32_t l : clause) literals.push_back(literalOf(l));
        solver.addClause(literals);
    };
    for (int32_t i = 1; i <= blocks; ++i) {
        const int32_t base = 2 * blocks + (i - 1) * blockSize + 1;
        add({-i, base});
        for (int32_t k = 0; k + 1 < blockSize; ++k) add({-(base + k), base + k + 1});
        add({-(blocks + i), -(base + blockSize - 1)});
    }
    const int32_t freeBase = 2 * blocks + blocks * blockSize;
    for (CLAUSE clause : randomThreeSat(7, freeVariables, 3.0)) {
        for (int32_t& l : clause) l = l > 0 ? l + freeBase : l - freeBase;
        add(clause);
    }
    std::vector<SATLITERAL> assumptions;
    int32_t solves = 0, wrong = 0;
    auto start = std::chrono::steady_clock::now();
    for (int32_t k = 1; k <= blocks; ++k) {
        assumptions.push_back(literalOf(k));
        if (kind != STEPS::MODELS) {
            assumptions.push_back(literalOf(blocks + k));
            wrong += solver.solve(assumptions) == SATRESULT::UNSATISFIABLE ? 0 : 1;
            assumptions.pop_back();
            ++solves;
        }
        if (kind != STEPS::REFUTATIONS) {
            wrong += solver.solve(assumptions) == SATRESULT::SATISFIABLE ? 0 : 1;
            ++solves;
        }
    }
    const double seconds = secondsSince(start);
    const CDCLSTATISTICS& s = solver.statistics();
    const char* name = kind == STEPS::REFUTATIONS ? "refutations" : kind == STEPS::MODELS ? "models" : "both";
    std::printf("incremental %-11s %5d solves, %6d variables, trail %-5s %8.3f s %8.1f us/solve %11llu propagations"
                " %8llu levels kept %5llu models kept%s\n",
                name, solves, n, reuse ? "kept" : "reset", seconds, 1e6 * seconds / solves,
                (unsigned long long)s.propagations, (unsigned long long)s.reusedLevels,
                (unsigned long long)s.reusedModels, wrong == 0 ? "" : ", WRONG ANSWERS");
    std::fflush(stdout);
}

}  // namespace

// Arguments: [folder for DIMACS files, "" for none] [seeds per size, 4 by
// default] [largest n, 350 by default].
int main(int argc, char** argv) {
    const char* folder = argc > 1 && argv[1][0] != 0 ? argv[1] : nullptr;
    const uint32_t seeds = argc > 2 ? uint32_t(std::strtoul(argv[2], nullptr, 10)) : 4;
    const int32_t largest = argc > 3 ? int32_t(std::strtol(argv[3], nullptr, 10)) : 350;
    for (int32_t n = 250; n <= largest; n += 50)
        for (uint32_t seed = 1; seed <= seeds; ++seed) runRandom(n, seed, folder);
    for (STEPS kind : {STEPS::REFUTATIONS, STEPS::MODELS, STEPS::BOTH})
        for (bool reuse : {true, false}) runIncremental(kind, 1000, 100, 1000, reuse);
    return 0;
}
