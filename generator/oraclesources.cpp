// generator/oraclesources.cpp: the oracle's unfounded-set propagation over
// the atoms of cyclic components without head cycles. Each such atom keeps
// a source: a rule whose body is not false, none of whose other head atoms
// is true, and whose positive body atoms in the atom's component have
// sources themselves. The assignments since the last test take the sources
// they break away; the atoms that find no new one form an unfounded set
// whose loop formula the solver learns, making them false. Sources stay
// valid when assignments are undone, so backtracking costs nothing.
#include <algorithm>
#include <cassert>

#include "generator/modelgenerator.h"
#include "generator/oracle.h"

namespace veltra {

void REFUTATIONORACLE::startSources() {
    const size_t atoms = size_t(atomCount);
    needsSource.assign(atoms, 0);
    source.assign(atoms, -1);
    inUnsourced.assign(atoms, 0);
    unsourced.clear();
    sourcing = false;
    GDG& gdg = *g->gdg;
    for (int32_t a = 0; a < atomCount; ++a) {
        const int32_t c = component[size_t(a)];
        if (isAggregate[size_t(a)] || c < 0 || headCycleComponent[size_t(c)] || !gdg.isComponentCyclic(c)) continue;
        needsSource[size_t(a)] = 1;
        sourcing = true;
        inUnsourced[size_t(a)] = 1;
        unsourced.push_back(a);
    }
    FLATLISTSBUILDER<uint32_t, uint32_t> negative(negativeRules, atoms);
    const size_t n = ruleHeads.size();
    for (size_t k = 0; k < n; ++k)
        for (uint32_t i = ruleStart[k] + ruleHeads[k] + rulePositive[k]; i < ruleStart[k + 1]; ++i)
            negative.count(ruleAtoms[i]);
    negative.layOut();
    for (size_t k = 0; k < n; ++k)
        for (uint32_t i = ruleStart[k] + ruleHeads[k] + rulePositive[k]; i < ruleStart[k + 1]; ++i)
            negative.add(ruleAtoms[i], uint32_t(k));
    trailSeen = 0;
}

// Atom lost its source: so do the atoms whose sources rest on it, through
// rules with it in the positive body and a head atom in its component.
void REFUTATIONORACLE::dropSource(int32_t atom) {
    if (source[size_t(atom)] < 0) return;
    std::vector<int32_t>& stack = sourceStack;
    stack.assign(1, atom);
    source[size_t(atom)] = -1;
    while (!stack.empty()) {
        const int32_t x = stack.back();
        stack.pop_back();
        ownTicks += 1 + positiveRules[size_t(x)].size();
        if (!inUnsourced[size_t(x)]) {
            inUnsourced[size_t(x)] = 1;
            unsourced.push_back(x);
        }
        for (uint32_t k : positiveRules[size_t(x)]) {
            const int32_t* a = ruleAtoms.data() + ruleStart[k];
            for (uint32_t i = 0; i < ruleHeads[k]; ++i) {
                const int32_t y = a[i];
                if (source[size_t(y)] == int32_t(k) && component[size_t(y)] == component[size_t(x)]) {
                    source[size_t(y)] = -1;
                    stack.push_back(y);
                }
            }
        }
    }
}

// Rule k's head atoms whose source it is lose it.
void REFUTATIONORACLE::ruleBlocked(uint32_t k, int32_t exceptAtom) {
    const int32_t* a = ruleAtoms.data() + ruleStart[k];
    for (uint32_t i = 0; i < ruleHeads[k]; ++i)
        if (a[i] != exceptAtom && source[size_t(a[i])] == int32_t(k)) dropSource(a[i]);
}

// Whether rule k can source atom y under the solver's assignment, but for
// the sources of its positive body atoms.
bool REFUTATIONORACLE::canSource(const CDCLSOLVER& s, uint32_t k, int32_t y) const {
    const int32_t* a = ruleAtoms.data() + ruleStart[k];
    for (uint32_t i = 0; i < ruleHeads[k]; ++i)
        if (a[i] != y && s.value(2 * a[i]) > 0) return false;
    const uint32_t bodyStart = ruleHeads[k], end = ruleStart[k + 1] - ruleStart[k];
    for (uint32_t i = bodyStart; i < end; ++i)
        if (s.value(2 * a[i]) == (i < bodyStart + rulePositive[k] ? -1 : 1)) return false;
    return true;
}

bool REFUTATIONORACLE::propagateSources(CDCLSOLVER& s) {
    if (!sourcing) return true;
    // What the assignments since the last test broke.
    trailSeen = std::min(trailSeen, s.takeTrailLowWater());
    for (size_t i = trailSeen; i < s.trailSize(); ++i) {
        const SATLITERAL l = s.trailLiteral(i);
        const int32_t v = variableOf(l);
        ++ownTicks;
        if (v >= atomCount) continue;
        if ((l & 1) == 0) {
            ownTicks += headRules[size_t(v)].size() + negativeRules[size_t(v)].size();
            for (uint32_t k : headRules[size_t(v)]) ruleBlocked(k, v);
            for (uint32_t k : negativeRules[size_t(v)]) ruleBlocked(k, -1);
        } else {
            ownTicks += positiveRules[size_t(v)].size();
            for (uint32_t k : positiveRules[size_t(v)]) ruleBlocked(k, -1);
        }
    }
    trailSeen = s.trailSize();
    if (unsourced.empty()) return true;

    // New sources: a rule can give one once every positive body atom of
    // the head atom's component has one. Each atom that finds one is
    // queued, and the rules with it in the positive body are tried again
    // for their head atoms of its component.
    sourceQueue.clear();
    auto trySource = [&](uint32_t k, int32_t y) {
        ++ownTicks;
        if (source[size_t(y)] >= 0 || s.value(2 * y) < 0 || !canSource(s, k, y)) return;
        const int32_t* a = ruleAtoms.data() + ruleStart[k];
        for (uint32_t i = 0; i < rulePositive[k]; ++i) {
            const int32_t b = a[ruleHeads[k] + i];
            if (component[size_t(b)] == component[size_t(y)] && needsSource[size_t(b)] && source[size_t(b)] < 0)
                return;
        }
        source[size_t(y)] = int32_t(k);
        sourceQueue.push_back(y);
    };
    for (int32_t y : unsourced)
        for (uint32_t k : headRules[size_t(y)]) trySource(k, y);
    for (size_t q = 0; q < sourceQueue.size(); ++q) {
        const int32_t x = sourceQueue[q];
        for (uint32_t k : positiveRules[size_t(x)]) {
            const int32_t* a = ruleAtoms.data() + ruleStart[k];
            for (uint32_t i = 0; i < ruleHeads[k]; ++i)
                if (component[size_t(a[i])] == component[size_t(x)] && needsSource[size_t(a[i])])
                    trySource(k, a[i]);
        }
    }

    // What is left without a source and not false is unfounded, one set
    // per component.
    size_t kept = 0;
    std::vector<int32_t>& open = unfounded;
    open.clear();
    for (int32_t y : unsourced) {
        if (source[size_t(y)] >= 0) {
            inUnsourced[size_t(y)] = 0;
            continue;
        }
        unsourced[kept++] = y;
        if (s.value(2 * y) >= 0) open.push_back(y);
    }
    unsourced.resize(kept);
    if (open.empty()) return true;
    std::sort(open.begin(), open.end(),
              [&](int32_t x, int32_t y) { return component[size_t(x)] < component[size_t(y)]; });
    std::vector<int32_t> set;
    for (size_t i = 0; i < open.size();) {
        size_t j = i;
        set.clear();
        while (j < open.size() && component[size_t(open[j])] == component[size_t(open[i])]) set.push_back(open[j++]);
        learnLoopFormula(set);
        i = j;
    }
    ++counters.sourceFindings;
    return false;
}

}  // namespace veltra
