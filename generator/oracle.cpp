// generator/oracle.cpp: the refutation oracle: its questions, the search's
// assignment as assumptions to the formula every answer set satisfies
// (oracleformula.cpp), and the test that turns a model of the formula that
// is no answer set into a clause it violates.
#include "generator/oracle.h"

#include <algorithm>
#include <cassert>

#include "checker/modelchecker.h"
#include "core/budget.h"
#include "core/interpretation.h"
#include "core/tunables.h"

namespace veltra {

namespace {

// The conflicts of the search it learns as clauses.
constexpr CAP lemmaCap{tunables::learntLiteralsCap};
constexpr TRIAL lemmaTrial{tunables::oracleLemmaTrial, tunables::oracleLemmasPerUse};

}  // namespace

// ---------------------------------------------------------------------------
// The run, and the formula's variables and clauses.

SATLITERAL REFUTATIONORACLE::newVariable() {
    const int32_t v = solver->addVariable();
    solver->setPhase(v, false);
    return positiveLiteral(v);
}

void REFUTATIONORACLE::addClause(const std::vector<SATLITERAL>& literals, bool lemma) {
    if (lemma)
        solver->addLemma(literals.data(), literals.size());
    else
        solver->addClause(literals.data(), literals.size());
    formulaLiterals += literals.size();
}

void REFUTATIONORACLE::start(MODELGENERATOR& generator, bool askEverywhere) {
    g = &generator;
    on = true;
    everywhere = askEverywhere;
    built_ = false;
    retired = false;
    control.active = false;
    failures = 0;
    policy.start();
    answerSetsFound = 0;
    checkWorkAtStart = checkWork;
    ticksBefore = ownTicks = conflictsBefore = modelChecksBefore = 0;
}

void REFUTATIONORACLE::stop() {
    retire();
    counters.spentTicks += spentTicks();
    counters.searchTicks += searchTicks();
    counters.sparedTicks += policy.spared();
    counters.conflicts += conflictsBefore;
    counters.modelChecks += modelChecksBefore;
    on = false;
    g = nullptr;
}

void REFUTATIONORACLE::retire() {
    retired = true;
    control.active = false;
    if (solver) {
        ticksBefore += solver->statistics().ticks;
        conflictsBefore += solver->statistics().conflicts;
        modelChecksBefore += solver->statistics().modelChecks;
    }
    solver.reset();
    minimality.clear();
    releaseMemory(ruleStart, ruleHeads, rulePositive, ruleAtoms, bodyLiteral);
    headRules.clear(), positiveRules.clear(), negativeRules.clear();
    releaseMemory(isAggregate, component, headCycleComponent);
    releaseMemory(assumptions, assumptionPosition, levelOfAtom);
    releaseMemory(witness, value, pending, trueHead);
    releaseMemory(founded, inSet, ruleSeen, queue, unfounded);
    releaseMemory(memberVariable, contextSlot, clause);
    releaseMemory(needsSource, source, unsourced, inUnsourced);
    releaseMemory(sourceStack, sourceQueue);
}

// ---------------------------------------------------------------------------
// Questions.

void REFUTATIONORACLE::popAssumption() {
    const SATLITERAL l = assumptions.back();
    if (haveWitness && witness[size_t(variableOf(l))] != ((l & 1) == 0)) --disagreements;
    assumptions.pop_back();
    assumptionPosition.pop_back();
}

// The assumptions follow the atomLog: those read from entries that were
// undone go, the entries made since are read (an atom once, when it left
// undefined; its value then says true or false for good in this branch).
void REFUTATIONORACLE::syncAssumptions(const INTERPRETATION& I) {
    while (!assumptionPosition.empty() && assumptionPosition.back() >= validPrefix) popAssumption();
    int32_t level = validLevel;
    const std::vector<ATOMLOGENTRY>& log = I.atomLog;
    for (size_t i = validPrefix; i < log.size(); ++i) {
        const ATOMLOGENTRY& e = log[i];
        if (e.atom < 0) {
            ++level;
            continue;
        }
        if (e.oldValue != TV_UNDEFINED) continue;
        const bool isTrue = I.values[e.atom] != TV_FALSE;
        const SATLITERAL l = isTrue ? positiveLiteral(e.atom) : negativeLiteral(e.atom);
        assumptions.push_back(l);
        assumptionPosition.push_back(uint32_t(i));
        levelOfAtom[size_t(e.atom)] = level;
        if (haveWitness && witness[size_t(e.atom)] != isTrue) ++disagreements;
    }
    validPrefix = log.size();
    validLevel = level;
}

bool REFUTATIONORACLE::refutes(const INTERPRETATION& I, int32_t level, int32_t& failLevel) {
    if (retired) return false;
    if (!built_) {
        if (failures < tunables::oracleFailuresBeforeBuild && !everywhere) return false;
        build(I);
    }
    ++counters.questions;
    // Within what its refutations spared, a share of the search's own work
    // and a floor: where its questions do not pay, it costs a bounded share
    // of the run.
    const uint64_t spent = spentTicks();
    const uint64_t allowance = spending.allowance(searchTicks(), policy.spared());
    if (!everywhere && spent + uint64_t(tunables::oracleLeastTickBudget) > allowance) {
        ++counters.overSpent;
        return false;
    }
    if (costSlot >= 0 && costsNeedNewFormula()) build(I);
    syncAssumptions(I);
    // Back above the known answer set: the path has left it.
    if (level <= anchor) {
        anchor = level - 1;
        gap.value = gapFloor.value;
    }
    if (haveWitness && disagreements == 0) {
        ++counters.witnessAnswers;
        anchor = level;
        return false;
    }
    if (level - anchor < gap.value && !everywhere) {
        ++counters.unasked;
        return false;
    }
    if (!everywhere && underControl(level)) {
        ++counters.controlled;
        return false;
    }
    const int32_t decision = everywhere ? ORACLE_ASK : policy.decide(level, searchTicks());
    if (decision != ORACLE_ASK) {
        ++counters.unpaid;
        if (decision == ORACLE_CONTROL) control = CONTROL{true, level, searchTicks(), policy.controlCap(level)};
        // Past a long stretch of questions that did not pay, and more spent
        // than spared, the oracle stops for the run.
        if (policy.opportunitiesSincePaid() > tunables::oracleStopAfter && spent > policy.spared()) {
            counters.stoppedAfter = counters.questions;
            retire();
        }
        return false;
    }
    // A question that the allowance leaves less than such a question costs
    // would run out: it waits for the allowance to grow.
    const float expected = policy.questionEstimate(level, nullptr);
    if (!everywhere && expected > 0 && float(spent) + expected > float(allowance)) {
        ++counters.overSpent;
        return false;
    }
    ++counters.solves;
    // Within the level's budget and what the allowance leaves.
    int64_t tickBudget = int64_t(allowance - spent);
    if (policy.tickBudget(level) >= 0) tickBudget = std::min(tickBudget, policy.tickBudget(level));
    const SATRESULT result =
        solver->solve(assumptions.data(), assumptions.size(), conflictBudget.value, everywhere ? -1 : tickBudget);
    if (lemmasPay && lemmaTrial.failed(longLemmas, solver->statistics().lemmaUses)) {
        lemmasPay = false;
        counters.lemmasStoppedAfter = counters.lemmas;
    }
    policy.questionAnswered(level, spentTicks() - spent, result == SATRESULT::UNSATISFIABLE);
    if (result == SATRESULT::UNKNOWN) {
        ++counters.unknown;
        conflictBudget.grow();
        gap.reset();
        return false;
    }
    conflictBudget.shrink();
    if (result == SATRESULT::SATISFIABLE) {
        for (int32_t a = 0; a < atomCount; ++a) witness[size_t(a)] = solver->modelValue(a) ? 1 : 0;
        haveWitness = true;
        disagreements = 0;
        witnessSum = costSlot >= 0 ? solver->sumOfTrue(costSum) : 0;
        anchor = level;
        gap.grow();
        gapFloor.grow();
        return false;
    }
    ++counters.refutations;
    gap.reset();
    gapFloor.reset();
    failLevel = 1;
    for (SATLITERAL l : solver->failedAssumptions()) failLevel = std::max(failLevel, levelOfAtom[size_t(variableOf(l))]);
    return true;
}

bool REFUTATIONORACLE::underControl(int32_t level) {
    if (!control.active) return false;
    if (level < control.level) {
        control.active = false;  // the search left its subtree by a jump
        return false;
    }
    if (searchTicks() - control.start < control.cap) return true;
    policy.controlCutShort(control.level, control.cap);
    control.active = false;
    return false;
}

void REFUTATIONORACLE::subtreeSearched(int32_t level, const MARK& start) {
    if (!built_ || retired) return;
    const uint64_t ticks = searchTicks() - start.searchTicks;
    if (!control.active || level < control.level) return;
    // Inside a control every subtree is searched alone.
    if (answerSetsFound == start.answerSets && searchTicks() - control.start < control.cap) policy.subtreeFailed(level, ticks);
    if (level == control.level) {
        control.active = false;
        policy.controlEnded(level);
    }
}

void REFUTATIONORACLE::learnLemma(const std::vector<int32_t>& atoms, const INTERPRETATION& I) {
    if (!wantsLemmas() || !lemmaCap.allows(lemmaLiterals, atoms.size())) return;
    lemmaLiterals += atoms.size();
    ++counters.lemmas;
    if (atoms.size() >= 3) ++longLemmas;
    clause.clear();
    for (int32_t a : atoms) clause.push_back(I.values[size_t(a)] == TV_FALSE ? positiveLiteral(a) : negativeLiteral(a));
    addClause(clause, true);
}

// ---------------------------------------------------------------------------
// The model test.

void REFUTATIONORACLE::readAssignment(const CDCLSOLVER& s, bool total) {
    ownTicks += uint64_t(atomCount);
    for (int32_t a = 0; a < atomCount; ++a)
        value[size_t(a)] = total ? (s.modelValue(a) ? 1 : -1) : s.value(positiveLiteral(a));
}

bool REFUTATIONORACLE::bodyFalse(uint32_t k) const {
    const int32_t* a = ruleAtoms.data() + ruleStart[k];
    const uint32_t bodyStart = ruleHeads[k], end = ruleStart[k + 1] - ruleStart[k];
    for (uint32_t i = bodyStart; i < end; ++i)
        if (value[size_t(a[i])] == (i < bodyStart + rulePositive[k] ? -1 : 1)) return true;
    return false;
}

bool REFUTATIONORACLE::acceptModel(CDCLSOLVER& s) {
    readAssignment(s, true);
    return unfoundedFree();
}

bool REFUTATIONORACLE::checkPartial(CDCLSOLVER& s) {
    if (!propagateSources(s)) return false;
    if (!headCycles || !partialTests.due()) return true;
    ++counters.partialChecks;
    readAssignment(s, false);
    const bool free = unfoundedFree();
    if (free) {
        partialTests.every.grow();
    } else {
        ++counters.partialFindings;
        partialTests.every.shrink();
    }
    return free;
}

// Whether the atoms not false are founded: by the fixpoint of the rules
// whose body is not false and whose positive body atoms are founded, each
// founding its heads that are not false while none is true, or its only
// true head atom. Atoms the fixpoint leaves lie in some lowest component.
// There they form an unfounded set, whose loop formula is learned, unless
// the component has a head cycle (two atoms of one head in it): then a
// satisfiability test decides; when it finds no unfounded set, the
// component's atoms count as founded and the fixpoint goes on above it.
// Under a total assignment the fixpoint founds exactly the true atoms that
// some rule supports (its only true head atom); under a partial one the
// learned formula makes every atom of the set false.
bool REFUTATIONORACLE::unfoundedFree() {
    std::fill(founded.begin(), founded.end(), 0);
    for (;;) {
        ownTicks += uint64_t(atomCount) + ruleAtoms.size();
        foundAtoms();
        unfounded.clear();
        int32_t lowest = INT32_MAX;
        for (int32_t a = 0; a < atomCount; ++a)
            if (value[size_t(a)] >= 0 && !isAggregate[size_t(a)] && !founded[size_t(a)]) {
                unfounded.push_back(a);
                lowest = std::min(lowest, component[size_t(a)]);
            }
        if (unfounded.empty()) return true;
        if (lowest >= 0)
            unfounded.erase(std::remove_if(unfounded.begin(), unfounded.end(),
                                           [&](int32_t a) { return component[size_t(a)] != lowest; }),
                            unfounded.end());
        if (lowest < 0 || !headCycleComponent[size_t(lowest)]) {
            learnLoopFormula(unfounded);
            return false;
        }
        if (!foundMinimalComponent(lowest)) return false;
    }
}

// The fixpoint of unfoundedFree from the atoms already founded.
void REFUTATIONORACLE::foundAtoms() {
    const uint32_t cannot = UINT32_MAX;
    const size_t n = ruleHeads.size();
    auto foundHeads = [&](uint32_t k) {
        const int32_t* a = ruleAtoms.data() + ruleStart[k];
        for (uint32_t i = 0; i < ruleHeads[k]; ++i)
            if (value[size_t(a[i])] >= 0 && !founded[size_t(a[i])] &&
                (value[size_t(a[i])] > 0 || trueHead[k] < 0)) {
                founded[size_t(a[i])] = 1;
                queue.push_back(a[i]);
            }
    };
    // The counts are all taken before any atom is founded here (atoms
    // founded already are left out of them): each founding then lowers
    // them once.
    queue.clear();
    for (uint32_t k = 0; k < n; ++k) {
        pending[k] = cannot;
        const int32_t* a = ruleAtoms.data() + ruleStart[k];
        int32_t head = -1, trueCount = 0;
        bool open = false;
        for (uint32_t i = 0; i < ruleHeads[k]; ++i) {
            const int8_t v = value[size_t(a[i])];
            if (v > 0 && a[i] != head) ++trueCount, head = a[i];
            if (v >= 0 && !founded[size_t(a[i])]) open = true;
        }
        trueHead[k] = head;
        if (trueCount > 1 || !open || bodyFalse(k)) continue;
        uint32_t count = 0;
        for (uint32_t i = 0; i < rulePositive[k]; ++i) {
            const int32_t b = a[ruleHeads[k] + i];
            if (!isAggregate[size_t(b)] && !founded[size_t(b)]) ++count;
        }
        pending[k] = count;
    }
    for (uint32_t k = 0; k < n; ++k)
        if (pending[k] == 0) foundHeads(k);
    for (size_t q = 0; q < queue.size(); ++q)
        for (uint32_t k : positiveRules[size_t(queue[q])])
            if (pending[k] != cannot && pending[k] != 0 && --pending[k] == 0) foundHeads(k);
}

// The loop formula of an unfounded set U: an atom of U is true only when a
// rule supports U from outside (a head atom in U, no positive body atom in
// U, its body true and its head atoms outside U false). Where some atom of U
// is true, only that atom's part is learned: it is what the assignment
// violates, and the others' parts come when a later assignment needs them.
void REFUTATIONORACLE::learnLoopFormula(const std::vector<int32_t>& set) {
    assert(!set.empty());
    ++counters.loopFormulas;
    for (int32_t a : set) inSet[size_t(a)] = 1;
    std::vector<SATLITERAL> external;
    std::vector<uint32_t> touched;
    for (int32_t a : set)
        for (uint32_t k : headRules[size_t(a)]) {
            if (ruleSeen[k]) continue;
            ruleSeen[k] = 1;
            touched.push_back(k);
            const int32_t* atoms = ruleAtoms.data() + ruleStart[k];
            bool inside = false;
            for (uint32_t i = 0; i < rulePositive[k] && !inside; ++i) inside = inSet[size_t(atoms[ruleHeads[k] + i])];
            if (inside) continue;
            std::vector<SATLITERAL> conditions;
            if (bodyLiteral[k] != TRUE_LITERAL) conditions.push_back(bodyLiteral[k]);
            for (uint32_t i = 0; i < ruleHeads[k]; ++i)
                if (!inSet[size_t(atoms[i])]) conditions.push_back(negativeLiteral(atoms[i]));
            assert(!conditions.empty());  // a fact of U would found it
            if (conditions.size() == 1) {
                external.push_back(conditions[0]);
                continue;
            }
            const SATLITERAL support = newVariable();
            for (SATLITERAL l : conditions) {
                const std::vector<SATLITERAL> binary{support ^ 1, l};
                addClause(binary);
            }
            external.push_back(support);
        }
    for (uint32_t k : touched) ruleSeen[k] = 0;
    for (int32_t a : set) inSet[size_t(a)] = 0;
    if (set.size() == 1) {
        external.push_back(negativeLiteral(set[0]));
        addClause(external);
        return;
    }
    // A true atom of U (the model's, or the partial assignment's) learns
    // its own clause, which the assignment violates: no variable whose
    // implications every atom of U would propagate at each assignment.
    for (int32_t a : set)
        if (solver->value(positiveLiteral(a)) > 0) {
            external.push_back(negativeLiteral(a));
            addClause(external);
            return;
        }
    // None true (a set of open atoms): one literal stands for "some atom of
    // U is true".
    const SATLITERAL some = newVariable();
    external.push_back(some ^ 1);
    addClause(external);
    for (int32_t a : set) {
        const std::vector<SATLITERAL> binary{negativeLiteral(a), some};
        addClause(binary);
    }
}

}  // namespace veltra
