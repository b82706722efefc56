// generator/rules.cpp: rule-level propagation: what a rule with one open
// literal, a rule whose body became false or whose head became true, and an
// atom left with a single supporting rule force.
#include "generator/modelgenerator.h"

namespace veltra {

// What a propagation reads here defines what a kept lookahead record depends on (lookaheadcache.h).
bool MODELGENERATOR::propagateRule(GROUNDRULE& r, INTERPRETATION& I) {
    const PROGRAMLAYOUT::RULESHAPE shape = shapeOf(r);
    const int32_t* atoms = layout.ruleAtoms.data() + shape.start;
    const LISTVIEW<int32_t> hs{atoms, atoms + shape.heads};
    // The first undefined atom of the positive (or negated) body.
    auto firstUndefined = [&](bool positive) -> int32_t {
        const int32_t* from = atoms + shape.heads + (positive ? 0 : shape.positive);
        const int32_t* to = positive ? from + shape.positive : from + shape.negative;
        for (; from != to; ++from)
            if (I.values[*from] == TV_UNDEFINED) return *from;
        return -1;
    };
    const REASON why{REASON_RULE, ruleIndex(r)};
    if (mustBeTruePosBody(r) == 0) {
        // Every positive body atom is true or undefined.
        if (openHead(r) == 1) {
            for (ATOMID h : hs) {
                int32_t v = I.values[h];
                if (v != TV_UNDEFINED && v != TV_MUSTBETRUE) continue;
                if (v == TV_UNDEFINED)
                    setTrueDirectly(h, I, why);
                else
                    setSupported(h, I, why);
                if (inHeadCycleComponent(h)) ++currentInfo.madeTrueInHeadCycles;
                break;
            }
            return true;
        }
        if (openPosBody(r) == 1) {
            if (int32_t a = firstUndefined(true); a >= 0) setFalse(a, I, why);
            return true;
        }
        if (openNegBody(r) == 1) {
            if (int32_t a = firstUndefined(false); a >= 0) setMustBeTrue(a, I, why);
            return true;
        }
        backjump.conflictSeeds.push_back(why);
        return false;  // the body is true and every head atom false
    }
    // The body still waits for must-be-true atoms: what follows is only
    // must-be-true.
    if (openHead(r) == 1) {
        for (ATOMID h : hs)
            if (I.values[h] == TV_UNDEFINED) {
                setMustBeTrue(h, I, why);
                break;
            }
        return true;
    }
    if (openPosBody(r) - mustBeTruePosBody(r) == 1) {
        if (int32_t a = firstUndefined(true); a >= 0) setFalse(a, I, why);
        return true;
    }
    if (openNegBody(r) == 1) {
        if (int32_t a = firstUndefined(false); a >= 0) setMustBeTrue(a, I, why);
        return true;
    }
    backjump.conflictSeeds.push_back(why);
    return false;
}

// The ends of loseSupport where h is left with one supporting rule or none.
// Apart, so that the common path calls nothing and takes no frame of its own
// where it is inlined.
[[gnu::noinline]] bool MODELGENERATOR::supportRunsOut(int32_t h, int32_t v, INTERPRETATION& I) {
    if (supportCount[h] == 1) return !isTrueOrMustBeTrue(v) || forceSingleSupport(h, I);
    if (v == TV_UNDEFINED) setFalse(h, I, REASON{REASON_SUPPORT, h});
    if (v != TV_MUSTBETRUE) return true;
    noteConflict(REASON_SUPPORT, h);
    return false;
}

template <bool IN_ROOM, bool GUS>
[[gnu::always_inline]] inline bool MODELGENERATOR::loseSupport(int32_t h, INTERPRETATION& I) {
    const int32_t left = supportCount[h] - 1;
    if constexpr (IN_ROOM)
        setSupportInRoom(h, left);
    else
        setSupport(h, left);
    const int32_t v = I.values[h];
    if (GUS && v != TV_FALSE) queueAtomForGUS(h);
    if (left == 0 || left == 1) return supportRunsOut(h, v, I);
    if (v == TV_MUSTBETRUE) {
        if (left == 2) {
            ++currentInfo.madeMustBeTrueSupport2;
            ++currentInfo.madeTrueSupport3;
        } else if (left == 3) {
            ++currentInfo.madeMustBeTrueSupport3;
        }
    }
    return true;
}

// Inlined into the loop over an atom's rules, which a false atom runs for
// many rules per event. The trails have room for two counters and one
// support count of this rule and of each after it in the list (listed).
// GUS: the unfounded-set step is on (the loop tests it once).
template <bool GUS>
[[gnu::always_inline]] inline bool MODELGENERATOR::onRuleBodyFalse(GROUNDRULE& r, size_t listed, INTERPRETATION& I) {
    if constexpr (GUS) noteSourceRuleChanged(r);
    const int32_t sole = soleHeadAtom(r);
    if (ruleStatus(r) != 0) {
        if (ruleStatus(r) == 2) setCounterInRoom(ruleStatus(r), 3);
        if (soleTrueHead(r) != 0) {
            const int32_t h = sole >= 0 ? sole : headAtoms(r)[soleTrueHead(r) - 1];
            setSupportInRoom(h, supportCount[h] - 1);
            if constexpr (GUS) queueAtomForGUS(h);
            if (supportCount[h] == 0) {  // a true atom lost its last support
                noteConflict(REASON_SUPPORT, h);
                return false;
            }
            setCounterInRoom(soleTrueHead(r), 0);
        }
        return true;
    }
    if (openHead(r) == 0 || bodyUndefined(r) == 0) ++currentInfo.itemsSatisfiedClosed;
    ++currentInfo.itemsSatisfied;
    setCounterInRoom(ruleStatus(r), 1);
    if (sole >= 0) return loseSupport<true, GUS>(sole, I);
    const LISTVIEW<int32_t> hs = headAtoms(r);
    // Room for this rule's head atoms and one for each rule after it.
    supportTrail.entries.room(hs.size() + listed - 1);
    for (int32_t h : hs)
        if (!loseSupport<true, GUS>(h, I)) return false;
    return true;
}

bool MODELGENERATOR::ruleBodyFalseForList(LISTVIEW<uint32_t> ruleList, INTERPRETATION& I) {
    // The table read once: a store through a one-byte truth value may alias
    // anything, and it would be loaded again for every rule.
    GROUNDRULE* const rules = ruleRecords;
    // The rules' records, requested for the whole list at once: the rules of
    // an atom's body lie far apart.
    for (uint32_t k : ruleList) __builtin_prefetch(&rules[k], 1);
    // The level opened and the room made once for the list: nothing the
    // loop calls logs on these trails.
    size_t listed = ruleList.size();
    counterTrail.openRoom(level, 2 * listed);
    supportTrail.openRoom(level, listed);
    if (gusActive) {
        for (uint32_t k : ruleList)
            if (!onRuleBodyFalse<true>(rules[k], listed--, I)) return false;
    } else {
        for (uint32_t k : ruleList)
            if (!onRuleBodyFalse<false>(rules[k], listed--, I)) return false;
    }
    return true;
}

bool MODELGENERATOR::onRuleHeadTrue(GROUNDRULE& r, int32_t atom, INTERPRETATION& I) {
    if (const int32_t sole = soleHeadAtom(r); sole >= 0) {
        assert(sole == atom);
        setCounter(soleTrueHead(r), 1);
        return true;
    }
    const LISTVIEW<int32_t> hs = headAtoms(r);
    for (size_t k = 0; k < hs.size(); ++k) {
        if (hs[k] == atom)
            setCounter(soleTrueHead(r), static_cast<uint32_t>(k + 1));
        else if (!loseSupport<false, true>(hs[k], I))
            return false;
    }
    return true;
}

bool MODELGENERATOR::forceSingleSupport(int32_t a, INTERPRETATION& I) {
    // The supporting rule's atoms are read: a record kept of this propagation is watched by a too.
    reuse.noteForcedSupport(a);
    // The rule that supports a: open, or with a its sole true head atom
    // (found from where the record says its atoms start).
    GROUNDRULE* found = nullptr;
    for (uint32_t k : eventList(layout.eventRun(a), EVENTS_HEAD)) {
        GROUNDRULE& r = ruleAt(k);
        const uint32_t sole = soleTrueHead(r);
        if (sole == 0 ? ruleStatus(r) == 0 : layout.ruleAtoms[shapeStart(r) + sole - 1] == a) {
            found = &r;
            break;
        }
    }
    assert(found);
    if (!found) return true;
    GROUNDRULE& r = *found;
    // Every value forced and every conflict found rests on a and the rules
    // with a in the head.
    const REASON why{REASON_SUPPORT, a};
    auto fail = [&]() {
        backjump.conflictSeeds.push_back(why);
        return false;
    };
    if (mustBeTrueHead(r) >= 2) return fail();
    const PROGRAMLAYOUT::RULESHAPE shape = shapeOf(r);
    const int32_t* heads = layout.ruleAtoms.data() + shape.start;
    const int32_t* positive = heads + shape.heads;
    const int32_t* negative = positive + shape.positive;
    const int32_t* end = negative + shape.negative;
    for (const int32_t* p = positive; p != end; ++p) {
        const int32_t v = I.values[*p];
        if (p < negative ? v == TV_FALSE : isTrueOrMustBeTrue(v)) return fail();
    }
    for (const int32_t* p = heads; p != positive; ++p) {
        if (*p == a) continue;
        int32_t v = I.values[*p];
        if (isTrueOrMustBeTrue(v)) return fail();
        if (v == TV_UNDEFINED) setFalse(*p, I, why);
    }
    for (const int32_t* p = positive; p != negative; ++p) {
        int32_t v = I.values[*p];
        if (v == TV_FALSE) return fail();
        if (v == TV_UNDEFINED) setMustBeTrue(*p, I, why);
    }
    for (const int32_t* p = negative; p != end; ++p) {
        int32_t v = I.values[*p];
        if (isTrueOrMustBeTrue(v)) return fail();
        if (v == TV_UNDEFINED) setFalse(*p, I, why);
    }
    return true;
}

bool MODELGENERATOR::falsifyLastWeakLiteral(int32_t weak, INTERPRETATION& I) {
    GROUNDWEAKCONSTRAINT& w = (*groundWeakConstraints)[weak];
    const auto& ls = w.body.literals;
    if (openPos(w) == 1) {
        for (size_t i = 0; i < w.body.firstNegative; ++i)
            if (I.values[ls[i].atom] == TV_UNDEFINED) {
                setFalse(ls[i].atom, I);
                break;
            }
        return true;
    }
    if (openNeg(w) == 1) {
        for (size_t i = w.body.firstNegative; i < ls.size(); ++i)
            if (I.values[ls[i].atom] == TV_UNDEFINED) {
                setMustBeTrue(ls[i].atom, I);
                break;
            }
        return true;
    }
    return false;
}

}  // namespace veltra
