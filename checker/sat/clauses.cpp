// checker/sat/clauses.cpp: the solver's entry, the clause encoding of ground
// rules and constraints, and the occurrence lists.
#include <algorithm>
#include <cassert>

#include "checker/sat/satinternal.h"
#include "checker/sat/satsolver.h"

namespace veltra {

SATSOLVER satState;
CDCLSOLVER satLearner;

namespace {

// State carried between calls with keys (the model checker's atoms), since
// the clause sets of one model generator run are over the same atoms each
// time: per key, the activity its variable had at the end of the last such
// call relative to the bump of that moment (so it decays across calls as
// within one), and its value in the last model found, 1 for keys never in
// one. keys: those of the current call's variables, null when it has none (a
// fresh start, as every call before the first with keys).
struct KEPTSTATE {
    std::vector<double> activity;
    std::vector<uint8_t> phase;
    const int32_t* keys = nullptr;
};
KEPTSTATE kept;
std::vector<double> startActivity;        // scratch of loadLearner, per variable
std::vector<SATLITERAL> learnerLiterals;  // scratch of loadLearner: clauseLiterals recoded

// Loads the clauses of satState into satLearner, their literals recoded in
// one pass. Activities start as the number of clauses a variable occurs in,
// scaled to at most 1 (the first bump), so that the first decisions go to the
// variables of most clauses, plus what its key carried; phases are true
// (atoms in the unfounded set first) or the key's value in the last model.
// False when the clauses are unsatisfiable at the root.
bool loadLearner(const SATSOLVER& s) {
    CDCLSOLVER& learner = satLearner;
    const int32_t n = s.variableCount;
    learner.settings.firstVariableDecay = tunables::checkerVariableDecay;
    learner.clear(n);
    startActivity.assign(size_t(n), 0.0);
    learnerLiterals.resize(s.clauseLiterals.size());
    for (size_t p = 0; p < s.clauseLiterals.size(); ++p) {
        const int32_t code = s.clauseLiterals[p];
        learnerLiterals[p] = s.isPositive(code) ? positiveLiteral(code) : negativeLiteral(code - n);
        startActivity[size_t(s.variableOf(code))] += 1.0;
    }
    double most = 1.0;
    for (double count : startActivity) most = std::max(most, count);
    const int32_t* keys = kept.keys;
    if (keys && n > 0) {
        const size_t size = size_t(*std::max_element(keys, keys + n)) + 1;
        if (size > kept.phase.size()) kept.activity.resize(size, 0.0), kept.phase.resize(size, 1);
    }
    for (int32_t v = 0; v < n; ++v) {
        learner.setActivity(v, startActivity[size_t(v)] / most + (keys ? kept.activity[size_t(keys[v])] : 0.0));
        learner.setPhase(v, keys ? kept.phase[size_t(keys[v])] != 0 : true);
    }
    for (size_t c = 0; c + 1 < s.clauseStart.size(); ++c) {
        const SATLITERAL* first = learnerLiterals.data() + s.clauseStart[c];
        if (!learner.addClauseInOrder(first, size_t(s.clauseStart[c + 1] - s.clauseStart[c]))) return false;
    }
    return true;
}

// With keys: each variable's activity goes to its key, relative to the
// current bump; after a model, its value too. The values a refutation or a
// stop leaves behind say nothing of the next model.
void keepLearnerState(SATRESULT answer) {
    const int32_t* keys = kept.keys;
    if (!keys) return;
    for (int32_t v = 0; v < satLearner.variableCount(); ++v) {
        kept.activity[size_t(keys[v])] = satLearner.relativeActivity(v);
        if (answer == SATRESULT::SATISFIABLE) kept.phase[size_t(keys[v])] = satLearner.modelValue(v);
    }
}

// Appends the literal codes of the clause of one rule (head atoms positive,
// body literals negative) or constraint (its literals negative).
void gatherBodyLiterals(const GROUNDCONJUNCTION& body, const std::vector<int32_t>& variableOfAtom, int32_t n,
                        std::vector<int32_t>& out) {
    for (const GROUNDLITERAL& l : body.literals) {
        assert(variableOfAtom[l.atom] > 0);
        out.push_back(n + variableOfAtom[l.atom] - 1);
    }
}

void gatherRuleLiterals(const GROUNDRULE& rule, const std::vector<int32_t>& variableOfAtom, int32_t n,
                        std::vector<int32_t>& out) {
    if (rule.head)
        for (ATOMID a : *rule.head) {
            assert(variableOfAtom[a] > 0);
            out.push_back(variableOfAtom[a] - 1);
        }
    if (rule.body) gatherBodyLiterals(*rule.body, variableOfAtom, n, out);
}

// Sizes every per-variable, per-literal and list array for n variables, m
// clauses and literalTotal literal occurrences. resize() keeps capacity, so
// later calls of the same size allocate nothing.
void sizeArrays(SATSOLVER& s, int32_t n, int32_t m, size_t literalTotal) {
    size_t vars = size_t(n), codes = 2 * size_t(n);
    s.value.assign(vars, 0);
    s.alternative.assign(vars, -1);
    s.free.assign(vars + 1, 1);
    s.free[vars] = 0;  // the variable of shortLiterals' padding
    s.satisfiedPosition.assign(vars, 0);
    s.shortenedPosition.assign(vars, 0);
    s.probeStamp.assign(vars, 0);
    s.binaryCount.assign(codes, 0);
    s.longCount.assign(codes, 0);
    s.score.assign(codes, 0);
    s.scoreWeight.assign(codes + 1, 0);  // entry 2n: the padding of shortLiterals
    s.weightsFilled = false;
    s.occurrenceStart.assign(codes + 1, 0);
    s.clauseLength.resize(size_t(m));
    s.shortLiterals.resize(4 * size_t(m));
    s.savedLength.resize(size_t(m));
    s.trail.resize(vars);
    s.candidateList.resize(vars);
    s.satisfiedList.resize(size_t(m));
    s.shortenedList.resize(literalTotal + 1);
    s.unitList.resize(std::max(literalTotal, size_t(m)) + 1);
    s.trailTop = s.satisfiedCount = s.shortenedCount = s.unitCount = s.candidateCount = 0;
    s.probeCounter = 0;
    s.falsifiedClause = false;
    s.passCursor[0] = s.passCursor[1] = s.passCursor[2] = 0;
}

// Lengths, two-literal counts, occurrence lists and the root propagation of
// the clauses in clauseStart and clauseLiterals over variableCount variables.
// Returns 1, or -1 on a conflict at the root.
int loadClauses(SATSOLVER& s) {
    const int32_t n = s.variableCount;
    const int32_t m = int32_t(s.clauseStart.size()) - 1;
    s.clauseCount = m;
    sizeArrays(s, n, m, s.clauseLiterals.size());

    // Lengths, two-literal counts, occurrence totals, root units.
    bool emptyClause = false;
    for (int32_t c = 0; c < m; ++c) {
        int32_t length = s.clauseStart[c + 1] - s.clauseStart[c];
        s.clauseLength[c] = length;
        int32_t* slots = s.shortLiterals.data() + 4 * size_t(c);
        for (int32_t k = 0; k < 4; ++k) slots[k] = k < length ? s.clauseLiterals[size_t(s.clauseStart[c] + k)] : 2 * n;
        if (length > 4) slots[0] = 2 * n + 1;
        if (length == 0) emptyClause = true;
        if (length == 1) s.unitList[s.unitCount++] = c;
        for (const int32_t *p = s.literalsBegin(c), *e = s.literalsEnd(c); p != e; ++p) {
            ++s.occurrenceStart[*p + 1];
            if (length == 2) ++s.binaryCount[*p];
        }
    }

    // Occurrence lists: prefix sums, then every clause appended to the list
    // of each literal it contains, in clause order (score is the fill cursor).
    int32_t codes = 2 * n;
    for (int32_t l = 0; l < codes; ++l) s.occurrenceStart[l + 1] += s.occurrenceStart[l];
    s.occurrences.resize(s.clauseLiterals.size());
    for (int32_t l = 0; l < codes; ++l) s.score[l] = s.occurrenceStart[l];
    for (int32_t c = 0; c < m; ++c)
        for (const int32_t *p = s.literalsBegin(c), *e = s.literalsEnd(c); p != e; ++p)
            s.occurrences[s.score[*p]++] = c;

    // A clause without literals can never be satisfied.
    if (emptyClause) return -1;
    if (satPropagate() < 0) return -1;
    int32_t active = 0;
    for (int32_t c = 0; c < m; ++c) active += s.clauseLength[c] != 0;
    s.clausesToSatisfy = active;
    return 1;
}

// The search over loaded clauses: true when they are satisfiable.
bool searchLoaded(SATSOLVER& s, bool modelWanted) {
    // Root assignments are permanent: the search never pops them, and the
    // clauses they satisfied stay inactive.
    s.satisfiedCount = 0;
    s.trailTop = 0;
    s.shortenedCount = 0;
    s.threshold = s.variableCount / 6;
    s.modelWanted = modelWanted;
    satSearch();
    return s.proved || (!s.refuted && s.satisfiedCount == s.clausesToSatisfy);
}

// Solves the clauses in clauseStart and clauseLiterals as decideAfterBacktracks
// says, clause learning with the keys given (null: none): by default clause
// learning first, its ticks limited to firstGrant(), then the search when it
// did not answer within them. When satisfiable and model is given, it is
// overwritten with one byte per variable: 1 when the answering side made the
// variable true.
bool solveGathered(SATSOLVER& s, std::vector<uint8_t>* model, const int32_t* keys) {
    kept.keys = keys;
    s.backtracks = s.searchWork = s.lookaheadWork = 0;
    s.decideStarted = s.decideAfterBacktracks == 0;
    s.decided = s.decideStarted ? satDecide(true, s.firstGrant()) : -1;
    s.refuted = s.decided == 0;
    s.proved = s.decided == 1;
    const bool learnt = s.decided >= 0;
    if (learnt ? s.refuted : loadClauses(s) < 0 || !searchLoaded(s, model != nullptr)) return false;
    if (model) {
        model->resize(size_t(s.variableCount));
        for (int32_t v = 0; v < s.variableCount; ++v)
            (*model)[size_t(v)] = learnt ? satLearner.modelValue(v) : !s.free[size_t(v)] && s.value[size_t(v)];
    }
    return true;
}

// The solver's state is process-wide: solves never nest.
struct SOLVING {
    static bool active;
    SOLVING() {
        assert(!active);
        active = true;
    }
    ~SOLVING() { active = false; }
};
bool SOLVING::active = false;

// Numbers the marked atoms and writes the clauses into clauseStart and
// clauseLiterals.
void gatherClauses(const std::vector<GROUNDRULE>& rules, const std::vector<GROUNDCONSTRAINT>& constraints,
                   const ATOMFLAGS* set, std::vector<int32_t>& variableOfAtom) {
    SATSOLVER& s = satState;
    const ATOMFLAGS& marked = *set;

    // Variables: the marked atoms in ascending index.
    variableOfAtom.assign(marked.size(), 0);
    int32_t n = 0;
    for (size_t i = 0; i < marked.size(); ++i)
        if (marked[i]) variableOfAtom[i] = ++n;
    s.variableCount = n;

    // Clause literals, flat, in clause order.
    int32_t m = int32_t(rules.size() + constraints.size());
    s.clauseStart.resize(size_t(m) + 1);
    s.clauseLiterals.clear();
    int32_t c = 0;
    for (const GROUNDRULE& rule : rules) {
        s.clauseStart[c++] = int32_t(s.clauseLiterals.size());
        gatherRuleLiterals(rule, variableOfAtom, n, s.clauseLiterals);
    }
    for (const GROUNDCONSTRAINT& constraint : constraints) {
        s.clauseStart[c++] = int32_t(s.clauseLiterals.size());
        gatherBodyLiterals(constraint.body, variableOfAtom, n, s.clauseLiterals);
    }
    s.clauseStart[m] = int32_t(s.clauseLiterals.size());
}

}  // namespace

int satBuildClauses(const std::vector<GROUNDRULE>& rules, const std::vector<GROUNDCONSTRAINT>& constraints,
                    const ATOMFLAGS* set, std::vector<int32_t>& variableOfAtom) {
    gatherClauses(rules, constraints, set, variableOfAtom);
    return loadClauses(satState);
}

bool satSolve(const std::vector<GROUNDRULE>& rules, const std::vector<GROUNDCONSTRAINT>& constraints,
              const ATOMFLAGS* set, ATOMFLAGS* model) {
    SOLVING solving;
    std::vector<int32_t> variableOfAtom;
    gatherClauses(rules, constraints, set, variableOfAtom);
    std::vector<uint8_t> variableModel;
    if (!solveGathered(satState, model ? &variableModel : nullptr, nullptr)) return false;
    if (model) {
        model->assign(set->size(), 0);
        for (size_t i = 0; i < variableOfAtom.size(); ++i)
            if (variableOfAtom[i] > 0) (*model)[i] = variableModel[size_t(variableOfAtom[i] - 1)];
    }
    return true;
}

bool satSolveClauses(std::vector<uint8_t>* model, const int32_t* keys) {
    SOLVING solving;
    const bool result = solveGathered(satState, model, keys);
    kept.keys = nullptr;
    return result;
}

void satForgetKeys() {
    kept.activity.clear();
    kept.phase.clear();
}

int satDecide(bool start, int64_t tickLimit) {
    if (start && !loadLearner(satState)) return 0;
    const int64_t spent = int64_t(satLearner.statistics().ticks);
    const SATRESULT answer = satLearner.solve(nullptr, 0, -1, std::max(tickLimit - spent, int64_t(0)));
    keepLearnerState(answer);
    return answer == SATRESULT::SATISFIABLE ? 1 : answer == SATRESULT::UNSATISFIABLE ? 0 : -1;
}

}  // namespace veltra
