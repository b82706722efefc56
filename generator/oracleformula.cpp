// generator/oracleformula.cpp: what the oracle reads of the generator: the
// formula every answer set satisfies, built from the ground program with the
// values the initial propagation decided, and the search's own work, against
// which the oracle's spending is weighed.
#include <algorithm>

#include "checker/modelchecker.h"
#include "core/tunables.h"
#include "generator/modelgenerator.h"
#include "generator/oracle.h"

namespace veltra {

// ---------------------------------------------------------------------------
// The formula.

// The formula over the ground program, with the atoms the initial
// propagation decided as units (the assigned atoms the atomLog does not
// hold: it records from the first choice level on).
void REFUTATIONORACLE::build(const INTERPRETATION& I) {
    built_ = true;
    atomCount = int32_t(I.values.size());
    if (solver) {
        costConflictsBefore += solver->statistics().conflicts;
        ticksBefore += solver->statistics().ticks;
        conflictsBefore += solver->statistics().conflicts;
        modelChecksBefore += solver->statistics().modelChecks;
    }
    solver = std::make_unique<CDCLSOLVER>();
    formulaLiterals = 0;
    solver->settings.reuseTrail = g->settings.reuseTrail;
    // The atoms, a body variable per rule of several body literals and at
    // most one support variable per head atom of a disjunctive rule.
    size_t variables = size_t(atomCount);
    for (const GROUNDRULE& r : *g->groundRules)
        variables += (r.body && r.body->literals.size() > 1 ? 1 : 0) + (r.head->size() > 1 ? r.head->size() : 0);
    solver->reserveVariables(int32_t(std::min(variables, size_t(INT32_MAX))));
    for (int32_t a = 0; a < atomCount; ++a) solver->setPhase(solver->addVariable(), false);
    solver->setModelCheck(this);
    readProgram();
    logged.assign(size_t(atomCount), 0);
    for (const ATOMLOGENTRY& e : I.atomLog)
        if (e.atom >= 0 && e.oldValue == TV_UNDEFINED) logged[size_t(e.atom)] = 1;
    encode();
    encodeAggregates(I);
    encodeCosts(I);
    ownTicks += uint64_t(atomCount) + ruleAtoms.size();
    for (int32_t a = 0; a < atomCount; ++a) {
        const int32_t v = I.values[a];
        if (v == TV_UNDEFINED || logged[size_t(a)]) continue;
        const SATLITERAL unit = v == TV_FALSE ? negativeLiteral(a) : positiveLiteral(a);
        addClause(std::vector<SATLITERAL>{unit});
    }
    releaseMemory(logged);
    assumptions.clear();
    assumptionPosition.clear();
    levelOfAtom.assign(size_t(atomCount), 0);
    validPrefix = 0;
    validLevel = 1;
    witness.assign(size_t(atomCount), 0);
    haveWitness = false;
    disagreements = 0;
    conflictBudget.reset();
    anchor = 0;
    gap.reset();
    gapFloor.reset();
    lemmaLiterals = 0;
    longLemmas = 0;
    lemmasPay = true;
    value.assign(size_t(atomCount), 0);
    pending.assign(ruleHeads.size(), 0);
    trueHead.assign(ruleHeads.size(), -1);
    partialTests.reset();
    startSources();
    founded.assign(size_t(atomCount), 0);
    inSet.assign(size_t(atomCount), 0);
    ruleSeen.assign(ruleHeads.size(), 0);
    memberVariable.assign(size_t(atomCount), -1);
    contextSlot.assign(size_t(atomCount), -1);
    minimality.clear();
    const uint64_t passes =
        std::min(tunables::oracleMostFloorPasses, formulaLiterals / tunables::oracleLiteralsPerFloorPass);
    const uint64_t small = std::clamp(tunables::oracleFloorTicksPerLiteral * formulaLiterals,
                                      tunables::oracleLeastFloorTicks, tunables::oracleFloorTicks);
    spending.floor = std::max(small, passes * formulaLiterals);
}

void REFUTATIONORACLE::readProgram() {
    const std::vector<GROUNDRULE>& program = *g->groundRules;
    const size_t n = program.size();
    ruleStart.assign(1, 0);
    ruleHeads.resize(n);
    rulePositive.resize(n);
    ruleAtoms.clear();
    for (size_t k = 0; k < n; ++k) {
        const GROUNDRULE& r = program[k];
        for (ATOMID h : *r.head) ruleAtoms.push_back(h);
        ruleHeads[k] = uint32_t(r.head->size());
        rulePositive[k] = r.body ? uint32_t(r.body->firstNegative) : 0;
        if (r.body)
            for (const GROUNDLITERAL& l : r.body->literals) ruleAtoms.push_back(l.atom);
        ruleStart.push_back(uint32_t(ruleAtoms.size()));
    }
    FLATLISTSBUILDER<uint32_t, uint32_t> heads(headRules, size_t(atomCount));
    FLATLISTSBUILDER<uint32_t, uint32_t> positive(positiveRules, size_t(atomCount));
    for (size_t k = 0; k < n; ++k) {
        const int32_t* a = ruleAtoms.data() + ruleStart[k];
        for (uint32_t i = 0; i < ruleHeads[k]; ++i) heads.count(a[i]);
        for (uint32_t i = 0; i < rulePositive[k]; ++i) positive.count(a[ruleHeads[k] + i]);
    }
    heads.layOut();
    positive.layOut();
    for (size_t k = 0; k < n; ++k) {
        const int32_t* a = ruleAtoms.data() + ruleStart[k];
        for (uint32_t i = 0; i < ruleHeads[k]; ++i) heads.add(a[i], uint32_t(k));
        for (uint32_t i = 0; i < rulePositive[k]; ++i) positive.add(a[ruleHeads[k] + i], uint32_t(k));
    }

    isAggregate.assign(size_t(atomCount), 0);
    component.assign(size_t(atomCount), -1);
    for (int32_t a = 0; a < atomCount; ++a) {
        isAggregate[a] = g->isAggregateAtom(a) ? 1 : 0;
        component[a] = g->gdg->componentOfSlot(a);
    }
    GDG& gdg = *g->gdg;
    if (!gdg.flagsComputed()) gdg.computeComponentFlags();
    headCycleComponent.assign(gdg.componentCount(), 0);
    headCycles = false;
    for (size_t c = 0; c < gdg.componentCount(); ++c)
        if (gdg.isComponentCyclic(int32_t(c)) && gdg.disjunctive[c]) headCycleComponent[c] = 1, headCycles = true;
}

// Every rule as a clause; each rule's body behind one literal that implies
// it; each atom that is not an aggregate: true only with a rule that
// supports it (body true, every other head atom false); the constraints.
void REFUTATIONORACLE::encode() {
    const size_t n = ruleHeads.size();
    bodyLiteral.assign(n, TRUE_LITERAL);
    for (size_t k = 0; k < n; ++k) {
        const int32_t* a = ruleAtoms.data() + ruleStart[k];
        const uint32_t bodyStart = ruleHeads[k], end = ruleStart[k + 1] - ruleStart[k];
        auto bodyAt = [&](uint32_t i) {
            return i < bodyStart + rulePositive[k] ? positiveLiteral(a[i]) : negativeLiteral(a[i]);
        };
        // The rule: a head atom true, or a body literal false.
        clause.clear();
        for (uint32_t i = 0; i < end; ++i) clause.push_back(i < bodyStart ? positiveLiteral(a[i]) : bodyAt(i) ^ 1);
        addClause(clause);
        if (end - bodyStart == 1) {
            bodyLiteral[k] = bodyAt(bodyStart);
        } else if (end > bodyStart) {
            const SATLITERAL body = newVariable();
            bodyLiteral[k] = body;
            for (uint32_t i = bodyStart; i < end; ++i) {
                clause.assign({body ^ 1, bodyAt(i)});
                addClause(clause);
            }
        }
    }
    for (int32_t a = 0; a < atomCount; ++a) {
        if (isAggregate[a]) continue;
        // A single supporting rule: a implies its body and that its other
        // head atoms are false, without a variable for the support.
        if (headRules[size_t(a)].size() == 1) {
            const uint32_t k = headRules[size_t(a)][0];
            const int32_t* atoms = ruleAtoms.data() + ruleStart[k];
            if (bodyLiteral[k] != TRUE_LITERAL) addClause(std::vector<SATLITERAL>{negativeLiteral(a), bodyLiteral[k]});
            for (uint32_t i = 0; i < ruleHeads[k]; ++i)
                if (atoms[i] != a) addClause(std::vector<SATLITERAL>{negativeLiteral(a), negativeLiteral(atoms[i])});
            continue;
        }
        clause.assign(1, negativeLiteral(a));
        bool fact = false;
        for (uint32_t k : headRules[size_t(a)]) {
            const int32_t* atoms = ruleAtoms.data() + ruleStart[k];
            if (ruleHeads[k] == 1) {
                if (bodyLiteral[k] == TRUE_LITERAL) fact = true;
                clause.push_back(bodyLiteral[k]);
                continue;
            }
            // A disjunctive rule supports a only with its other head atoms false.
            const SATLITERAL support = newVariable();
            std::vector<SATLITERAL> implied;
            if (bodyLiteral[k] != TRUE_LITERAL) implied.push_back(bodyLiteral[k]);
            for (uint32_t i = 0; i < ruleHeads[k]; ++i)
                if (atoms[i] != a) implied.push_back(negativeLiteral(atoms[i]));
            for (SATLITERAL l : implied) {
                const std::vector<SATLITERAL> binary{support ^ 1, l};
                addClause(binary);
            }
            clause.push_back(support);
        }
        if (!fact) addClause(clause);
    }
    for (const GROUNDCONSTRAINT& c : *g->groundConstraints) {
        clause.clear();
        const auto& ls = c.body.literals;
        for (size_t i = 0; i < ls.size(); ++i)
            clause.push_back(i < c.body.firstNegative ? negativeLiteral(ls[i].atom) : positiveLiteral(ls[i].atom));
        addClause(clause);
    }
}

// ---------------------------------------------------------------------------
// The search's work.

// The atoms the search propagated (on its path and in lookaheads) and the
// model checker's work since the run began.
uint64_t REFUTATIONORACLE::searchTicks() const {
    const uint64_t atoms = uint64_t(g->lookaheadsPerformed) + g->work.lookaheadAtomsPerformed + g->work.pathAtoms;
    return tunables::ticksPerSearchAtom * atoms + tunables::ticksPerCheckWork * (checkWork - checkWorkAtStart);
}

}  // namespace veltra
