// generator/unfounded.cpp: the unfounded-set step: for one cyclic component
// without internal disjunction, the atoms that no rule can found any longer
// become false (or the propagation fails when one of them is already true).
//
// The founded atoms are kept between steps as source pointers (their state:
// unfoundedstep.h): a step only re-sources the atoms whose source rule
// stopped founding them, and those that depended on them. The greatest
// unfounded set is unique, so the atoms falsified, and their order (member
// order), are those of a computation from scratch over the whole component,
// which is kept to check it.
#include <algorithm>

#include "core/finish.h"
#include "generator/modelgenerator.h"

namespace veltra {

namespace {

// Scratch values of a member atom during a step from scratch.
enum : int32_t { GUS_UNFOUNDED = 0, GUS_FALSE = 1, GUS_FOUNDED = 8 };

// The head atom of a rule in component c (gusComponent per atom); a rule of
// the leading run of an atom of c has exactly one.
int32_t headInComponent(LISTVIEW<int32_t> heads, const std::vector<int32_t>& component, int32_t c) {
    for (int32_t h : heads)
        if (component[h] == c) return h;
    return -1;
}

}  // namespace

bool MODELGENERATOR::componentQualifiesForGUS(int32_t c) const {
    return c >= 0 && gdg->isComponentCyclic(c) && !gdg->disjunctive[c];
}

// Whether rule can found its head atom p of component c under I: its body is
// not false and no head atom outside c is true or must-be-true.
bool MODELGENERATOR::canFound(GROUNDRULE& rule, int32_t c, const INTERPRETATION& I) const {
    const uint32_t status = ruleStatus(rule);
    if ((status & 1) && rule.body) return false;
    if ((status & 2) == 0 && mustBeTrueHead(rule) == 0) return true;
    for (int32_t h : headAtoms(rule))
        if (gdg->componentOfSlot(h) != c && isTrueOrMustBeTrue(I.values[h])) return false;
    return true;
}

// The positive body atoms of rule, from the flat copy.
LISTVIEW<int32_t> MODELGENERATOR::positiveBodyAtoms(const GROUNDRULE& rule) const {
    const PROGRAMLAYOUT::RULESHAPE s = shapeOf(rule);
    const int32_t* first = layout.ruleAtoms.data() + s.start + s.heads;
    return LISTVIEW<int32_t>{first, first + s.positive};
}

// ---------------------------------------------------------------------------
// Source pointers.

// At the start of a run no atom has a source: every member of a qualifying
// component (aggregate atoms count as founded and take no part) is listed.
void MODELGENERATOR::resetUnfoundedSources() {
    const int32_t n = groundAtomCount;
    gus.source.assign(size_t(n), nullptr);
    gus.rank.assign(size_t(n), 0);
    gus.atomState.assign(size_t(n), 0);
    gus.memberPosition.assign(size_t(n), -1);
    gus.component.assign(size_t(n), -1);
    gus.waiting.assign(groundRules->size(), 0);
    gus.waitingRules.clear();
    gus.parkedCount = 0;
    gus.pendingAtoms.resize(gusComponentCount);
    for (uint32_t c = 0; c < gusComponentCount; ++c) {
        std::vector<int32_t>& pending = gus.pendingAtoms[c];
        pending.clear();
        if (!componentQualifiesForGUS(int32_t(c))) continue;
        int32_t position = 0;
        for (int32_t p : gdg->components[c]) {
            const int32_t k = position++;
            if (p >= n || isAggregateAtom(p)) continue;
            gus.memberPosition[p] = k;
            gus.component[p] = int32_t(c);
            gus.atomState[p] = GUS_LISTED;
            pending.push_back(p);
        }
    }
    // Each member's rules, flat: those with it in the head, with their
    // positive body atoms inside its component; those of its positive body
    // occurrences' leading run, with their head atom inside.
    gus.headStart.assign(size_t(n) + 1, 0);
    gus.bodyStart.assign(size_t(n) + 1, 0);
    gus.headRules.clear();
    gus.bodyRules.clear();
    GROUNDRULE* const firstRule = groundRules->data();
    for (int32_t p = 0; p < n; ++p) {
        gus.headStart[size_t(p)] = uint32_t(gus.headRules.size());
        gus.bodyStart[size_t(p)] = uint32_t(gus.bodyRules.size());
        const int32_t c = gus.component[p];
        if (c < 0) continue;
        for (GROUNDRULE* r : headOccurrences[p]) {
            gus.headRules.push_back(int32_t(r - firstRule));
            const size_t count = gus.headRules.size();
            gus.headRules.push_back(0);
            for (const int32_t b : positiveBodyAtoms(*r))
                if (gus.component[b] == c) gus.headRules.push_back(b);
            gus.headRules[count] = int32_t(gus.headRules.size() - count - 1);
        }
        LISTVIEW<GROUNDRULE*> leading = posBodyOccurrences[p];
        for (uint32_t k = 0, run = posBodySplit[size_t(p)]; k < run; ++k) {
            gus.bodyRules.push_back(int32_t(leading[k] - firstRule));
            gus.bodyRules.push_back(headInComponent(headAtoms(*leading[k]), gus.component, c));
        }
    }
    gus.headStart[size_t(n)] = uint32_t(gus.headRules.size());
    gus.bodyStart[size_t(n)] = uint32_t(gus.bodyRules.size());
    // Only a rule with a member among several head atoms can stop being a
    // source when another of them is assigned.
    for (const PROGRAMLAYOUT::RULESHAPE& shape : layout.ruleShapes) {
        if (shape.heads < 2) continue;
        const int32_t* heads = layout.ruleAtoms.data() + shape.start;
        if (std::none_of(heads, heads + shape.heads, [this](int32_t h) { return gus.component[h] >= 0; })) continue;
        for (uint32_t i = 0; i < shape.heads; ++i) gus.atomState[heads[i]] |= GUS_COHEAD;
    }
}

void MODELGENERATOR::queueForResourcing(int32_t atom) {
    if (gus.atomState[atom] & GUS_LISTED) return;
    gus.atomState[atom] |= GUS_LISTED;
    gus.pendingAtoms[gdg->componentOfSlot(atom)].push_back(atom);
}

// Before a level is undone: the parked atoms it made false are listed
// again, for they will be undefined.
void MODELGENERATOR::unparkUndoneAtoms(const INTERPRETATION& I) {
    for (size_t k = I.atomLog.size(); gus.parkedCount != 0 && k-- > 0;) {
        const int32_t p = I.atomLog[k].atom;
        if (p < 0) break;
        if (!(gus.atomState[p] & GUS_PARKED)) continue;
        gus.atomState[p] &= uint8_t(~GUS_PARKED);
        --gus.parkedCount;
        queueForResourcing(p);
    }
}

// A true or must-be-true head atom stops a rule from founding its head atoms
// in other components; a rule with one head atom founds only that one.
void MODELGENERATOR::noteHeadAssigned(int32_t atom) {
    if (!(gus.atomState[atom] & GUS_COHEAD)) return;
    for (GROUNDRULE* r : headOccurrences[atom])
        if (shapeOf(*r).heads > 1) noteSourceRuleChanged(*r);
}

// The rank of a sourced atom exceeds the ranks of its source's positive
// body atoms inside the component. An atom p that lost its source takes at
// once a rule that can found it whose body atoms there have sources and
// ranks below p's: none of them depends on p, and the atoms founded through
// p keep their sources. True when it found one.
bool MODELGENERATOR::resourceBelowRank(int32_t p, int32_t c, const INTERPRETATION& I) {
    const int32_t rank = gus.rank[p];
    const int32_t* at = gus.headRules.data() + gus.headStart[size_t(p)];
    const int32_t* const end = gus.headRules.data() + gus.headStart[size_t(p) + 1];
    while (at != end) {
        GROUNDRULE* const r = groundRules->data() + at[0];
        const int32_t* const inside = at + 2;
        at = inside + at[1];
        // The body atoms first: they lie in small arrays, the rule's
        // counters in its record.
        bool usable = true;
        for (const int32_t* b = inside; b != at; ++b)
            if (!(gus.atomState[*b] & GUS_SOURCED) || gus.rank[*b] >= rank) {
                usable = false;
                break;
            }
        if (!usable || !canFoundMember(*r, p, c, I)) continue;
        gus.source[p] = r;
        gus.atomState[p] |= GUS_SOURCED;
        return true;
    }
    return false;
}

// The atoms of gusLost from position from on have lost their source for
// good: so do the atoms whose source has one of them in its positive body
// and that find no other one below their rank, in turn.
void MODELGENERATOR::loseSources(int32_t c, size_t from, const INTERPRETATION& I) {
    for (size_t i = from; i < gus.lost.size(); ++i) {
        const int32_t q = gus.lost[i];
        if constexpr (countingTestWork) ++work.gusAtomsVisited;
        const int32_t* const end = gus.bodyRules.data() + gus.bodyStart[size_t(q) + 1];
        for (const int32_t* at = gus.bodyRules.data() + gus.bodyStart[size_t(q)]; at != end; at += 2) {
            GROUNDRULE* const r = groundRules->data() + at[0];
            const int32_t h = at[1];
            if (gus.source[h] != r || !(gus.atomState[h] & GUS_SOURCED)) continue;
            gus.atomState[h] &= uint8_t(~GUS_SOURCED);
            if constexpr (countingTestWork) ++work.gusAtomsVisited;
            if (!resourceBelowRank(h, c, I)) gus.lost.push_back(h);
        }
    }
}

// Finds sources for the non-false atoms of gusLost: a rule that can found
// the atom and waits for no body atom without source is taken at once; one
// that waits counts the body atoms it waits for, and is taken when the last
// of them gets its source, if it can found the atom (the founded atoms pass
// once through gusAtomQueue).
void MODELGENERATOR::findSources(int32_t c, const INTERPRETATION& I) {
    GROUNDRULE* const firstRule = groundRules->data();
    auto takeSource = [&](int32_t h, GROUNDRULE* r, int32_t rank) {
        gus.rank[h] = rank;
        gus.source[h] = r;
        gus.atomState[h] |= GUS_SOURCED;
        gusAtomQueue.push(EVENT{GUS_FOUNDED, h});
    };
    for (const int32_t p : gus.lost) {
        if ((gus.atomState[p] & GUS_SOURCED) || I.values[p] == TV_FALSE) continue;
        // A rule with no positive body atom inside c is preferred: a source
        // through other members makes a chain that a later loss would have
        // to walk again.
        GROUNDRULE* founded = nullptr;
        int32_t foundedRank = 0;
        const int32_t* at = gus.headRules.data() + gus.headStart[size_t(p)];
        const int32_t* const end = gus.headRules.data() + gus.headStart[size_t(p) + 1];
        while (at != end) {
            GROUNDRULE* const r = firstRule + at[0];
            const int32_t* const inside = at + 2;
            at = inside + at[1];
            int32_t waiting = 0, rank = 0;
            for (const int32_t* b = inside; b != at; ++b) {
                if (!(gus.atomState[*b] & GUS_SOURCED)) ++waiting;
                rank = std::max(rank, gus.rank[*b] + 1);
            }
            if (waiting != 0) {
                // Whether it can found p is asked when its count runs out.
                gus.waiting[size_t(r - firstRule)] = waiting;
                gus.waitingRules.push_back(r);
                continue;
            }
            if ((founded && inside != at) || !canFoundMember(*r, p, c, I)) continue;
            founded = r;
            foundedRank = rank;
            if (inside == at) break;
        }
        if (founded) takeSource(p, founded, foundedRank);
        // Atoms founded now found further rules before any other count is
        // taken, so that no founded atom is both left out of a count and
        // subtracted from it.
        while (!gusAtomQueue.empty()) {
            const int32_t q = gusAtomQueue.pop().atom;
            if constexpr (countingTestWork) ++work.gusAtomsVisited;
            const int32_t* const bodyEnd = gus.bodyRules.data() + gus.bodyStart[size_t(q) + 1];
            for (const int32_t* pair = gus.bodyRules.data() + gus.bodyStart[size_t(q)]; pair != bodyEnd; pair += 2) {
                int32_t& waiting = gus.waiting[size_t(pair[0])];
                if (waiting == 0 || --waiting != 0) continue;
                const int32_t h = pair[1];
                if ((gus.atomState[h] & GUS_SOURCED) || !canFoundMember(firstRule[pair[0]], h, c, I)) continue;
                // Every body atom inside has its source now.
                int32_t rank = 0;
                for (const int32_t b : positiveBodyAtoms(firstRule[pair[0]]))
                    if (gus.component[b] == c) rank = std::max(rank, gus.rank[b] + 1);
                takeSource(h, firstRule + pair[0], rank);
            }
        }
    }
    for (GROUNDRULE* r : gus.waitingRules) gus.waiting[size_t(r - firstRule)] = 0;
    gus.waitingRules.clear();
}

// ---------------------------------------------------------------------------
// The step.

bool MODELGENERATOR::computeUnfoundedSet(int32_t c, INTERPRETATION& I) {
    assert(gusAtomQueue.empty());
    gus.unfounded.clear();
    if (!settings.gusIncremental) {
        foundComponentFromScratch(c, I);
        for (int32_t p : gdg->components[c])
            if (p < groundAtomCount && gusScratch.values[p] == GUS_UNFOUNDED && !isAggregateAtom(p))
                gus.unfounded.push_back(p);
        return falsifyUnfoundedAtoms(c, I);
    }
    std::vector<int32_t>& pending = gus.pendingAtoms[c];
    if (!pending.empty()) {
        // Listed atoms whose source no longer founds them lose it, and so
        // do the atoms founded through them; atoms listed without a source
        // founded nothing since.
        gus.lost.clear();
        for (const int32_t p : pending) {
            if constexpr (countingTestWork) ++work.gusAtomsVisited;
            gus.atomState[p] &= uint8_t(~GUS_LISTED);
            if ((gus.atomState[p] & GUS_SOURCED) && canFoundMember(*gus.source[p], p, c, I)) continue;
            if (gus.atomState[p] & GUS_SOURCED) {
                gus.atomState[p] &= uint8_t(~GUS_SOURCED);
                if (!resourceBelowRank(p, c, I)) gus.lost.push_back(p);
            } else {
                gus.unfounded.push_back(p);
            }
        }
        pending.clear();
        loseSources(c, 0, I);
        gus.lost.insert(gus.lost.end(), gus.unfounded.begin(), gus.unfounded.end());
        gus.unfounded.clear();
        findSources(c, I);
        // What is left without a source is unfounded and stays listed; a
        // false atom is parked until backtracking undoes its value.
        for (const int32_t p : gus.lost) {
            if (gus.atomState[p] & GUS_SOURCED) continue;
            if (I.values[p] == TV_FALSE) {
                gus.atomState[p] |= GUS_PARKED;
                ++gus.parkedCount;
                continue;
            }
            gus.atomState[p] |= GUS_LISTED;
            pending.push_back(p);
            gus.unfounded.push_back(p);
        }
        std::sort(gus.unfounded.begin(), gus.unfounded.end(),
                  [&](int32_t a, int32_t b) { return gus.memberPosition[a] < gus.memberPosition[b]; });
    }
    if (settings.gusCrossCheck && gusCheckFailed(c, I)) internalError("incremental unfounded set differs");
    return falsifyUnfoundedAtoms(c, I);
}

// The unfounded atoms of gusUnfounded, in member order, become false, the
// set their reason; a true or must-be-true one is a conflict of the set and
// that atom (those before it stay false).
bool MODELGENERATOR::falsifyUnfoundedAtoms(int32_t c, INTERPRETATION& I) {
    const REASON why = keepUnfoundedSet(c, I);
    for (const int32_t p : gus.unfounded) {
        if (I.values[p] != TV_UNDEFINED) {  // true or must-be-true
            if (why.kind == REASON_UNFOUNDED) {
                backjump.unfoundedRecords[size_t(why.data)].conflict = p;
                backjump.conflictSeeds.assign({why, REASON{REASON_ATOM, p}});
            } else {
                backjump.conflictSeeds.clear();
            }
            return false;
        }
        setFalse(p, I, why);
    }
    return true;
}

// ---------------------------------------------------------------------------
// The step from scratch.

// gusScratch of every member of c: 1 false, 8 founded, 0 unfounded. The
// founded atoms are those reachable from rules whose positive body inside c
// is empty, through rules whose positive body atoms inside c are founded.
void MODELGENERATOR::foundComponentFromScratch(int32_t c, const INTERPRETATION& I) {
    for (int32_t p : gdg->components[c]) {
        if (p >= groundAtomCount) continue;
        if constexpr (countingTestWork) ++work.gusAtomsVisited;
        LISTVIEW<GROUNDRULE*> heads = headOccurrences[p];
        if (I.values[p] == TV_FALSE) {
            gusScratch.values[p] = GUS_FALSE;
            for (GROUNDRULE* r : heads) gusPending(*r) = 0;
            continue;
        }
        gusScratch.values[p] = GUS_UNFOUNDED;
        for (GROUNDRULE* r : heads) {
            gusPending(*r) = 0;
            if (gusScratch.values[p] == GUS_FOUNDED || !canFound(*r, c, I)) continue;
            // The rule waits for its positive body atoms inside c.
            int32_t waiting = 0;
            if (r->body) {
                const GROUNDCONJUNCTION& body = *r->body;
                for (size_t i = 0; i < body.firstNegative; ++i) {
                    const int32_t b = body.literals[i].atom;
                    if (gdg->componentOfSlot(b) == c && !isAggregateAtom(b)) ++waiting;
                }
            }
            gusPendingBody(*r) = waiting;
            if (waiting == 0) {
                gusScratch.values[p] = GUS_FOUNDED;
                gusAtomQueue.push(EVENT{GUS_FOUNDED, p});
            } else {
                gusPending(*r) = 1;
            }
        }
    }
    // Founded atoms found further rules; a rule of an atom's leading run
    // has a head atom in the atom's component.
    while (!gusAtomQueue.empty()) {
        const int32_t q = gusAtomQueue.pop().atom;
        LISTVIEW<GROUNDRULE*> leading = posBodyOccurrences[q];
        const uint32_t run = posBodySplit.empty() ? 0 : posBodySplit[q];
        for (uint32_t k = 0; k < run; ++k) {
            GROUNDRULE& r = *leading[k];
            if (gusPending(r) != 1) continue;
            if (--gusPendingBody(r) != 0) continue;
            const int32_t h = headInComponent(headAtoms(r), gus.component, c);
            if (gusScratch.values[h] != GUS_FOUNDED) {
                gusScratch.values[h] = GUS_FOUNDED;
                gusAtomQueue.push(EVENT{GUS_FOUNDED, h});
            }
        }
    }
}

// Whether gusUnfounded differs from the unfounded atoms found from scratch.
bool MODELGENERATOR::gusCheckFailed(int32_t c, const INTERPRETATION& I) {
    foundComponentFromScratch(c, I);
    size_t k = 0;
    for (int32_t p : gdg->components[c]) {
        if (p >= groundAtomCount || gusScratch.values[p] != GUS_UNFOUNDED || isAggregateAtom(p)) continue;
        if (k == gus.unfounded.size() || gus.unfounded[k] != p) return true;
        ++k;
    }
    return k != gus.unfounded.size();
}

}  // namespace veltra
