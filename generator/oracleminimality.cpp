// generator/oracleminimality.cpp: the oracle's test whether a component with
// head cycles holds an unfounded set with a true atom under an assignment. A
// solver per component is built at its first test and kept for the run: the
// assignment comes as assumptions, so the clauses a test learns about the
// component serve every later test.
#include <cassert>

#include "generator/modelgenerator.h"
#include "generator/oracle.h"

namespace veltra {

// The test's variables: per member a, "a is in the set" (tried true first),
// "a is a true member of the set" and "a is true and outside the set"; per
// atom whose value the clauses read, "true" and next to it "false" (never
// both), fixed by the assumptions. Its clauses: a member in the set is not
// false; some true member is in the set; and per rule with a member h in its
// head, h is in the set only when the rule cannot support it: its body is
// false (a positive body atom false or a negated one true), a positive body
// atom is in the set, or another head atom is true and outside the set (any
// true one outside the component).
REFUTATIONORACLE::MINIMALITYTEST& REFUTATIONORACLE::minimalityTest(int32_t c) {
    if (minimality.empty()) minimality.resize(g->gdg->componentCount());
    std::unique_ptr<MINIMALITYTEST>& slot = minimality[size_t(c)];
    if (slot) return *slot;
    slot = std::make_unique<MINIMALITYTEST>();
    MINIMALITYTEST& t = *slot;
    t.solver.settings.reuseTrail = g->settings.reuseTrail;
    CDCLSOLVER& s = t.solver;
    // The "true" variable of x's pair, made at its first use.
    auto contextOf = [&](int32_t x) {
        if (contextSlot[size_t(x)] < 0) {
            contextSlot[size_t(x)] = int32_t(t.context.size());
            t.context.push_back(x);
            const int32_t v = s.addVariable();
            s.addVariable();
            t.contextVar.push_back(v);
            s.addClause(std::vector<SATLITERAL>{negativeLiteral(v), negativeLiteral(v + 1)});
        }
        return t.contextVar[size_t(contextSlot[size_t(x)])];
    };
    std::vector<int32_t> outside;  // per member
    std::vector<SATLITERAL> some;
    for (int32_t a : g->gdg->components[size_t(c)]) {
        memberVariable[size_t(a)] = int32_t(t.members.size());
        t.members.push_back(a);
        const int32_t u = s.addVariable();
        s.setPhase(u, true);
        t.memberVar.push_back(u);
    }
    for (size_t i = 0; i < t.members.size(); ++i) {
        const int32_t u = t.memberVar[i], x = contextOf(t.members[i]);
        s.addClause(std::vector<SATLITERAL>{negativeLiteral(u), negativeLiteral(x + 1)});
        const int32_t trueMember = s.addVariable();
        s.addClause(std::vector<SATLITERAL>{negativeLiteral(trueMember), positiveLiteral(u)});
        s.addClause(std::vector<SATLITERAL>{negativeLiteral(trueMember), positiveLiteral(x)});
        some.push_back(positiveLiteral(trueMember));
        const int32_t out = s.addVariable();
        s.addClause(std::vector<SATLITERAL>{negativeLiteral(out), positiveLiteral(x)});
        s.addClause(std::vector<SATLITERAL>{negativeLiteral(out), negativeLiteral(u)});
        outside.push_back(out);
    }
    s.addClause(some);
    std::vector<uint32_t> touched;
    std::vector<SATLITERAL> literals;
    for (int32_t a : t.members)
        for (uint32_t k : headRules[size_t(a)]) {
            if (ruleSeen[k]) continue;
            ruleSeen[k] = 1;
            touched.push_back(k);
            const int32_t* atoms = ruleAtoms.data() + ruleStart[k];
            const uint32_t bodyStart = ruleHeads[k], end = ruleStart[k + 1] - ruleStart[k];
            for (uint32_t i = 0; i < bodyStart; ++i) {
                const int32_t h = atoms[i], hm = memberVariable[size_t(h)];
                if (hm < 0) continue;
                literals.assign(1, negativeLiteral(t.memberVar[size_t(hm)]));
                for (uint32_t j = bodyStart; j < end; ++j) {
                    const int32_t b = atoms[j];
                    if (j >= bodyStart + rulePositive[k]) {
                        literals.push_back(positiveLiteral(contextOf(b)));
                        continue;
                    }
                    literals.push_back(positiveLiteral(contextOf(b) + 1));
                    if (memberVariable[size_t(b)] >= 0)
                        literals.push_back(positiveLiteral(t.memberVar[size_t(memberVariable[size_t(b)])]));
                }
                for (uint32_t j = 0; j < bodyStart; ++j) {
                    const int32_t o = atoms[j], om = memberVariable[size_t(o)];
                    if (o == h) continue;
                    literals.push_back(om >= 0 ? positiveLiteral(outside[size_t(om)]) : positiveLiteral(contextOf(o)));
                }
                s.addClause(literals);
            }
        }
    for (uint32_t k : touched) ruleSeen[k] = 0;
    for (int32_t a : t.members) memberVariable[size_t(a)] = -1;
    for (int32_t x : t.context) contextSlot[size_t(x)] = -1;
    return t;
}

bool REFUTATIONORACLE::foundMinimalComponent(int32_t c) {
    if (!componentMinimal(c)) return false;
    for (int32_t a : g->gdg->components[size_t(c)])
        if (value[size_t(a)] >= 0) founded[size_t(a)] = 1;
    return true;
}

// Whether the atoms of component c (cyclic, with a disjunctive edge) that
// are not false hold no unfounded set with a true atom; when they hold one,
// its loop formula is learned.
bool REFUTATIONORACLE::componentMinimal(int32_t c) {
    bool someTrue = false;
    for (int32_t a : g->gdg->components[size_t(c)])
        if (value[size_t(a)] > 0) {
            someTrue = true;
            break;
        }
    if (!someTrue) return true;
    ++counters.minimalityChecks;
    MINIMALITYTEST& t = minimalityTest(c);
    t.assumptions.clear();
    for (size_t i = 0; i < t.context.size(); ++i) {
        const int8_t v = value[size_t(t.context[i])];
        const int32_t x = t.contextVar[i];
        t.assumptions.push_back(v > 0 ? positiveLiteral(x) : negativeLiteral(x));
        t.assumptions.push_back(v < 0 ? positiveLiteral(x + 1) : negativeLiteral(x + 1));
    }
    const uint64_t before = t.solver.statistics().ticks;
    const SATRESULT result = t.solver.solve(t.assumptions, -1);
    ownTicks += t.solver.statistics().ticks - before;
    if (result != SATRESULT::SATISFIABLE) return true;
    unfounded.clear();
    for (size_t i = 0; i < t.members.size(); ++i)
        if (t.solver.modelValue(t.memberVar[i])) unfounded.push_back(t.members[i]);
    assert(!unfounded.empty());
    learnLoopFormula(unfounded);
    return false;
}

}  // namespace veltra
