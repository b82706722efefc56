// generator/index.cpp: indexing the ground program at the start of a run:
// occurrence lists in compressed rows, the counters of rules and constraints,
// support counts, aggregate memberships and the head-cycle marks.
#include <algorithm>

#include "generator/modelgenerator.h"

namespace veltra {

namespace {

// Per-atom occurrence lists in compressed rows with 32-bit offsets; each use runs count for every
// occurrence, then layOut, then one add or addLeading per counted occurrence, so both passes must
// visit the same occurrences.
template <class T>
using OCCURRENCEBUILDER = FLATLISTSBUILDER<T, uint32_t>;

// Compares the components the dependency graph gives the two slots.
bool sameComponent(const GDG& gdg, int32_t a, int32_t b) { return gdg.componentOfSlot(a) == gdg.componentOfSlot(b); }

// Whether rule belongs to the leading run of atom a: a head atom other than
// a lies in a's component.
bool inLeadingRun(const GDG& gdg, const GROUNDRULE& rule, int32_t a) {
    // a itself is skipped, so a rule whose only head atom is a is never in a's head leading run;
    // for p :- q with p and q in one component, the rule is in q's positive-body leading run.
    for (ATOMID h : *rule.head)
        if (h != a && sameComponent(gdg, h, a)) return true;
    return false;
}

// The head's counters of a rule whose counters are 0, its status and its
// sole true head so far. False when every head atom is false.
bool countHead(GROUNDRULE& r, const INTERPRETATION& I) {
    // A must-be-true head atom counts as open, not true, because its branch precedes isTrueValue;
    // only the first true head sets status 2 and its 1-based position, and a second true head
    // clears soleTrueHead (heads p, q both true: 1, then 0).
    bool open = false;
    const std::vector<ATOMID>& hs = *r.head;
    for (size_t k = 0; k < hs.size(); ++k) {
        int32_t v = I.values[hs[k]];
        if (v == TV_UNDEFINED) {
            ++openHead(r);
            open = true;
        } else if (v == TV_MUSTBETRUE) {
            ++mustBeTrueHead(r);
            ++openHead(r);
            open = true;
        } else if (isTrueValue(v)) {
            open = true;
            if (ruleStatus(r) == 0) {
                ruleStatus(r) = 2;
                soleTrueHead(r) = static_cast<uint32_t>(k + 1);
            } else {
                soleTrueHead(r) = 0;
            }
        }
    }
    return open;
}

// The body's counters, after countHead. False when no body literal is
// undefined or false (a must-be-true positive atom counts as true).
bool countBody(GROUNDRULE& r, const INTERPRETATION& I) {
    // A rule without body leaves the body counters at 0 and its result rests on the head alone.
    if (!r.body) return false;
    bool open = false;
    const auto& ls = r.body->literals;
    for (size_t i = 0; i < ls.size(); ++i) {
        int32_t v = I.values[ls[i].atom];
        if (i < r.body->firstNegative) {
            if (v == TV_UNDEFINED) {
                ++openPosBody(r);
                open = true;
            } else if (v == TV_MUSTBETRUE) {
                ++mustBeTruePosBody(r);
                ++openPosBody(r);
            } else if (v == TV_FALSE) {
                open = true;
                soleTrueHead(r) = 0;
                ruleStatus(r) |= 1;
            }
        } else if (v == TV_UNDEFINED) {
            ++openNegBody(r);
            open = true;
        } else if (v != TV_FALSE) {
            open = true;
            soleTrueHead(r) = 0;
            ruleStatus(r) |= 1;
        }
    }
    return open;
}

}  // namespace

// Returns false when the interpretation already violates a rule or a constraint; the constraints
// and the weak constraints are indexed only while no violation was found, but the event lists and
// aggregate lists are built either way.
bool MODELGENERATOR::initDataStructures(INTERPRETATION& I) {
    const int32_t n = groundAtomCount;
    supportCount.assign(n, 0);
    ptPositiveWeight.assign(n, 0);
    ptNegativeWeight.assign(n, 0);
    ptTriedPositive.assign(n, false);
    ptTriedNegative.assign(n, false);
    // Sized to the larger of the two aggregate counts so every aggregate id either one yields has
    // a slot.
    aggregates.startRun(std::max<size_t>(aggregateCount, aggregatesByIndex.size()));
    bool ok = indexRules(I);
    if (gusActive) resetUnfoundedSources();
    if (ok) ok = indexConstraints(I);
    // Needs the rule and constraint occurrence lists filled above; afterwards the per-atom
    // constraint lists are redundant.
    layout.buildEventLists(size_t(groundAtomCount), groundRules->data(), headOccurrences, posConstraintOccurrences,
                           negConstraintOccurrences, posBodyOccurrences, negBodyOccurrences);
    // The constraints are read through the event lists only.
    posConstraintOccurrences.clear();
    negConstraintOccurrences.clear();
    if (ok) indexWeakConstraints(I);
    buildAggregateLists(I);
    return ok;
}

bool MODELGENERATOR::indexRules(INTERPRETATION& I) {
    indexRuleOccurrences();
    layout.layOutRules(*groundRules);
    // layOutRules must run first: ruleShapes is indexed by rule position. soleHeadAtom is -1 for a
    // head of any size but 1.
    for (size_t k = 0; k < groundRules->size(); ++k) {
        GROUNDRULE& r = (*groundRules)[k];
        soleHeadAtom(r) = r.head->size() == 1 ? (*r.head)[0] : -1;
        shapeStart(r) = layout.ruleShapes[k].start;
        shapeCounts(r) = PROGRAMLAYOUT::packedCounts(layout.ruleShapes[k]);
    }
    // Counters and support counts against the interpretation; a violated
    // rule ends the indexing.
    for (GROUNDRULE& r : *groundRules)
        if (!countRule(r, I)) return false;
    return true;
}

// headSplit and posBodySplit hold, per atom, how many entries are leading; layOut reserves them at
// the front of each row. Negated body atoms get no split, and without gusActive both splits stay
// 0.
void MODELGENERATOR::indexRuleOccurrences() {
    const int32_t n = groundAtomCount;
    std::vector<GROUNDRULE>& allRules = *groundRules;
    // Count, lay out, fill. A rule in an atom's leading run (its
    // same-component rules) goes before the atom's split.
    headSplit.assign(n, 0);
    posBodySplit.assign(n, 0);
    OCCURRENCEBUILDER<GROUNDRULE*> head(headOccurrences, n), pos(posBodyOccurrences, n), neg(negBodyOccurrences, n);
    for (GROUNDRULE& r : allRules) {
        for (ATOMID h : *r.head) {
            head.count(h);
            // The same gusActive and leading-run test appears in the fill pass below; the counts
            // and the adds must agree.
            if (gusActive && inLeadingRun(*gdg, r, h)) ++headSplit[h];
        }
        if (!r.body) continue;
        const auto& ls = r.body->literals;
        for (size_t i = 0; i < ls.size(); ++i) {
            if (i < r.body->firstNegative) {
                pos.count(ls[i].atom);
                if (gusActive && inLeadingRun(*gdg, r, ls[i].atom)) ++posBodySplit[ls[i].atom];
            } else {
                neg.count(ls[i].atom);
            }
        }
    }
    head.layOut(&headSplit);
    pos.layOut(&posBodySplit);
    neg.layOut();
    for (GROUNDRULE& r : allRules) {
        for (ATOMID h : *r.head) {
            if (gusActive && inLeadingRun(*gdg, r, h))
                head.addLeading(h, &r);
            else
                head.add(h, &r);
        }
        if (!r.body) continue;
        const auto& ls = r.body->literals;
        for (size_t i = 0; i < ls.size(); ++i) {
            if (i >= r.body->firstNegative)
                neg.add(ls[i].atom, &r);
            else if (gusActive && inLeadingRun(*gdg, r, ls[i].atom))
                pos.addLeading(ls[i].atom, &r);
            else
                pos.add(ls[i].atom, &r);
        }
    }
}

// All seven counters restart at 0 because countHead and countBody only increment them; aggregate
// atoms in the body are registered here as a side effect.
bool MODELGENERATOR::countRule(GROUNDRULE& r, const INTERPRETATION& I) {
    std::fill(r.counters, r.counters + 7, 0u);
    if (r.body)
        for (const GROUNDLITERAL& l : r.body->literals)
            if (isAggregateAtom(l.atom)) registerAggregateAtom(l.atom);
    const bool headOpen = countHead(r, I);
    const bool bodyOpen = countBody(r, I);
    const std::vector<ATOMID>& hs = *r.head;
    // An open rule supports every head atom; one with a sole true head and a body not false
    // supports only that atom, once per position it occupies in the head. A rule with two true
    // heads, or a false body, supports nothing.
    if (soleTrueHead(r) == 0 && ruleStatus(r) == 0) {
        for (ATOMID h : hs) ++supportCount[h];
    } else if (soleTrueHead(r) != 0) {
        ATOMID sole = hs[soleTrueHead(r) - 1];
        for (ATOMID h : hs)
            if (h == sole) ++supportCount[h];
    }
    // False only when every head atom is false and no body literal is undefined or false, which
    // means the rule is violated.
    return headOpen || bodyOpen;
}

// The occurrence lists hold constraint indexes. A false positive atom or a negated atom that is
// neither undefined nor false satisfies a constraint; with no undefined literal and none
// satisfying, including an empty body, the indexing stops there and later constraints keep
// uncounted records.
bool MODELGENERATOR::indexConstraints(INTERPRETATION& I) {
    const int32_t n = groundAtomCount;
    const std::vector<GROUNDCONSTRAINT>& allConstraints = *groundConstraints;
    OCCURRENCEBUILDER<uint32_t> pos(posConstraintOccurrences, n), neg(negConstraintOccurrences, n);
    for (const GROUNDCONSTRAINT& c : allConstraints)
        for (size_t i = 0; i < c.body.literals.size(); ++i)
            (i < c.body.firstNegative ? pos : neg).count(c.body.literals[i].atom);
    pos.layOut();
    neg.layOut();
    for (size_t k = 0; k < allConstraints.size(); ++k) {
        const GROUNDCONJUNCTION& body = allConstraints[k].body;
        for (size_t i = 0; i < body.literals.size(); ++i)
            (i < body.firstNegative ? pos : neg).add(body.literals[i].atom, uint32_t(k));
    }
    layout.layOutConstraints(allConstraints, posConstraintOccurrences, negConstraintOccurrences, size_t(n));
    for (size_t k = 0; k < allConstraints.size(); ++k) {
        const GROUNDCONJUNCTION& body = allConstraints[k].body;
        uint32_t* c = layout.constraintAt(layout.constraintHandles[k]);
        bool violated = true;
        for (size_t i = 0; i < body.literals.size(); ++i) {
            int32_t a = body.literals[i].atom, v = I.values[a];
            if (isAggregateAtom(a)) registerAggregateAtom(a);
            if (v == TV_UNDEFINED) {
                ++c[i < body.firstNegative ? CONSTRAINT_OPENPOS : CONSTRAINT_OPENNEG];
                violated = false;
            } else if ((i < body.firstNegative) == (v == TV_FALSE)) {
                layout.markConstraintSatisfied(layout.constraintHandles[k]);
                violated = false;
            }
        }
        if (violated) return false;
    }
    return true;
}

// Same counting as for constraints, but a violated weak constraint is not a failure: its weight is
// added to the cost at its slot.
void MODELGENERATOR::indexWeakConstraints(INTERPRETATION& I) {
    const int32_t n = groundAtomCount;
    std::vector<GROUNDWEAKCONSTRAINT>& weak = *groundWeakConstraints;
    OCCURRENCEBUILDER<int32_t> pos(posWeakOccurrences, n), neg(negWeakOccurrences, n);
    for (const GROUNDWEAKCONSTRAINT& w : weak)
        for (size_t i = 0; i < w.body.literals.size(); ++i)
            (i < w.body.firstNegative ? pos : neg).count(w.body.literals[i].atom);
    pos.layOut();
    neg.layOut();
    for (size_t k = 0; k < weak.size(); ++k)
        for (size_t i = 0; i < weak[k].body.literals.size(); ++i)
            (i < weak[k].body.firstNegative ? pos : neg).add(weak[k].body.literals[i].atom, int32_t(k));

    for (size_t k = 0; k < weak.size(); ++k) {
        GROUNDWEAKCONSTRAINT& w = weak[k];
        std::fill(w.counters, w.counters + 3, 0u);
        bool violated = true;
        for (size_t i = 0; i < w.body.literals.size(); ++i) {
            int32_t a = w.body.literals[i].atom, v = I.values[a];
            if (isAggregateAtom(a)) registerAggregateAtom(a);
            if (v == TV_UNDEFINED) {
                ++(i < w.body.firstNegative ? openPos(w) : openNeg(w));
                violated = false;
            } else if ((i < w.body.firstNegative) == (v == TV_FALSE)) {
                constraintSatisfied(w) = 1;
                violated = false;
            }
        }
        if (violated) {
            int32_t slot = weakSlot[k];
            // The old slot value is logged before the addition so that undoing restores it.
            if (I.recording) I.costLog.push_back(COSTLOGENTRY{slot, I.cost.values[slot]});
            I.cost.values[slot] += weakWeight[k];
        }
    }
}

// Reads headOccurrences, so it needs indexRuleOccurrences to have run; only components that are
// both cyclic and disjunctive clear notHeadCycle, and component members not below groundAtomCount
// are skipped.
void MODELGENERATOR::markHeadCycleRules() {
    gdg->computeComponentFlags();
    for (size_t c = 0; c < gdg->componentCount(); ++c) {
        if (!gdg->isComponentCyclic(int32_t(c)) || !gdg->disjunctive[c]) continue;
        for (int32_t a : gdg->components[c])
            if (a < groundAtomCount)
                for (GROUNDRULE* r : headOccurrences[a]) r->notHeadCycle = 0;
    }
}

}  // namespace veltra
