// generator/lookahead.cpp: the possibly-true literals of a choice level and
// their lookaheads: each literal (and its complement) is assumed, propagated
// and undone, and what the propagation did ranks it; a failed lookahead
// proves the opposite literal, which is asserted at once.
#include <algorithm>

#include "core/finish.h"
#include "generator/heuristics.h"
#include "generator/modelgenerator.h"
#include "generator/reusecheck.h"

namespace veltra {

// ---------------------------------------------------------------------------
// Possibly-true literals.

bool MODELGENERATOR::isPositivePossiblyTrue(int32_t a, const INTERPRETATION& I) const {
    if (I.values[a] != TV_UNDEFINED) return false;
    if (programHasAggregates && isAggregateAtom(a)) {
        // An aggregate atom is worth trying when it feeds a recursion.
        const int32_t c = gdg->componentOfSlot(a);
        for (GROUNDRULE* r : posBodyOccurrences[a])
            for (ATOMID h : *r->head)
                if (h != a && gdg->componentOfSlot(h) == c) return true;
        return false;
    }
    for (uint32_t k : eventList(layout.eventRun(a), EVENTS_HEAD)) {
        GROUNDRULE& r = ruleAt(k);
        if (ruleStatus(r) == 0 && openPosBody(r) == 0 && openNegBody(r) == 0) return true;
    }
    return false;
}

bool MODELGENERATOR::positivePossiblyTrue(int32_t a, const INTERPRETATION& I) const {
    if (settings.negativePT) return isPositivePossiblyTrue(a, I);
    if (I.values[a] != TV_UNDEFINED) return false;
    for (uint32_t k : eventList(layout.eventRun(a), EVENTS_HEAD))
        if (ruleStatus(ruleAt(k)) == 0 && openPosBody(ruleAt(k)) == 0) return true;
    return false;
}

bool MODELGENERATOR::negativePossiblyTrue(int32_t a, const INTERPRETATION& I) const {
    return (settings.negativePT || negativeFallback) && negatedLiteralOpen(a, I);
}

bool MODELGENERATOR::negatedLiteralOpen(int32_t a, const INTERPRETATION& I) const {
    if (I.values[a] != TV_UNDEFINED) return false;
    for (uint32_t k : eventList(layout.eventRun(a), EVENTS_NEGBODY))
        if (ruleStatus(ruleAt(k)) == 0 && openPosBody(ruleAt(k)) == 0) return true;
    return false;
}

void MODELGENERATOR::countBinaryOccurrences(int32_t a, bool negativeSide) {
    const int32_t count = binaryOccurrences(a, negativeSide);
    if (!negativeSide)
        ptPositiveWeight[a] += count;
    else
        ptNegativeWeight[a] += count;
}

int32_t MODELGENERATOR::binaryOccurrences(int32_t a, bool negativeSide) const {
    int32_t count = 0;
    auto countRules = [this, &count](LISTVIEW<uint32_t> list) {
        for (uint32_t k : list)
            if (ruleStatus(ruleAt(k)) == 0 && undefinedLiterals(ruleAt(k)) == 2) ++count;
    };
    auto countConstraints = [this, &count](LISTVIEW<uint32_t> list) {
        layout.forUnsatisfiedConstraints(list, [&](uint32_t h) {
            const uint32_t* c = layout.constraintAt(h);
            count += c[CONSTRAINT_OPENPOS] + c[CONSTRAINT_OPENNEG] == 2;
            return true;
        });
    };
    const uint32_t* run = layout.eventRun(a);
    if (!negativeSide) {
        countRules(eventList(run, EVENTS_POSBODY));
        countConstraints(eventList(run, EVENTS_POSCONSTRAINT));
    } else {
        countRules(eventList(run, EVENTS_HEAD));
        countRules(eventList(run, EVENTS_NEGBODY));
        countConstraints(eventList(run, EVENTS_NEGCONSTRAINT));
    }
    return count;
}

bool MODELGENERATOR::computePossiblyTrue(PTCANDIDATES& list, INTERPRETATION& I) {
    list.clear();
    return possiblyTruePasses(list, true, I);
}

bool MODELGENERATOR::possiblyTruePasses(PTCANDIDATES& list, bool first, INTERPRETATION& I) {
    const int32_t n = int32_t(I.values.size());
    for (;;) {
        // Counting pass: the weights of the literals not tried yet.
        work.possiblyTrueAtomsVisited += 2 * uint64_t(n);
        uint64_t count = 0, sum = 0;
        for (int32_t a = 0; a < n; ++a) {
            if (!ptTriedPositive[a] && positivePossiblyTrue(a, I)) {
                countBinaryOccurrences(a, false);
                ++count;
                sum += uint64_t(uint32_t(ptPositiveWeight[a])) + uint32_t(ptNegativeWeight[a]);
            }
            if (!ptTriedNegative[a] && negativePossiblyTrue(a, I)) {
                countBinaryOccurrences(a, true);
                ++count;
                sum += uint64_t(uint32_t(ptPositiveWeight[a])) + uint32_t(ptNegativeWeight[a]);
            }
        }
        // From level 2 on only literals of at least average weight.
        uint64_t average = 0;
        if (count != 0 && level >= 2 && sum != 0) average = std::max<uint64_t>(sum / count, 1);

        // Lookahead pass.
        uint32_t consistent = 0, failed = 0;
        for (int32_t a = 0; a < n; ++a) {
            const uint64_t weight = uint64_t(uint32_t(ptPositiveWeight[a])) + uint32_t(ptNegativeWeight[a]);
            if (weight < average) continue;
            for (int side = 0; side < 2; ++side) {
                const bool negative = side == 1;
                if (negative ? ptTriedNegative[a] : ptTriedPositive[a]) continue;
                if (!(negative ? negativePossiblyTrue(a, I) : positivePossiblyTrue(a, I))) continue;
                if (first) {
                    ++choicePoints;
                    first = false;
                }
                if (!lookaheadLiteral(list, a, negative, consistent, failed, I)) return false;
            }
        }
        // Every lookahead failed: the interpretation changed, try again.
        if (consistent > 0 || failed == 0) return true;
    }
}

bool MODELGENERATOR::candidateStillPossiblyTrue(const PTCANDIDATE& e, const INTERPRETATION& I) const {
    if (!e.negative) return positivePossiblyTrue(e.atom, I);
    // A negative entry under --pospts comes from the fallback.
    return negatedLiteralOpen(e.atom, I);
}

void MODELGENERATOR::clearPossiblyTrueMarks() {
    std::fill(ptTriedPositive.begin(), ptTriedPositive.end(), false);
    std::fill(ptTriedNegative.begin(), ptTriedNegative.end(), false);
    std::fill(ptPositiveWeight.begin(), ptPositiveWeight.end(), 0);
    std::fill(ptNegativeWeight.begin(), ptNegativeWeight.end(), 0);
}

bool MODELGENERATOR::nextPossiblyTrueChoice(PTCANDIDATES& list, INTERPRETATION& I) {
    for (;;) {
        while (!list.candidates.empty() && !candidateStillPossiblyTrue(*list.candidates.front(), I)) list.remove(0);
        if (!list.candidates.empty()) return true;
        if (kept.wanted() && !kept.active() && reuse.on()) kept.start(*this, I);
        bool ok;
        const bool fromKeptUnits = kept.active();
        if (kept.active()) {
            if constexpr (checkingInvariants)
                ok = checkedKeptPossiblyTrue(*this, list, I);
            else
                ok = kept.compute(*this, list, I);
        } else {
            clearPossiblyTrueMarks();
            ok = computePossiblyTrue(list, I);
        }
        // Under --pospts a must-be-true atom whose last open rule waits only
        // for negated literals would be left unsupported, and the candidate
        // dropped with it: its negated literals become candidates too. After
        // kept units without a literal left (none possibly true), a
        // computation without them would have tried and weighed nothing.
        if (ok && list.candidates.empty() && !settings.negativePT && I.mustBeTrueCount > 0) {
            if (fromKeptUnits && !kept.endedInPasses()) clearPossiblyTrueMarks();
            negativeFallback = true;
            ok = computePossiblyTrue(list, I);
            negativeFallback = false;
        }
        if (reuse.on()) reuse.weigh(*this);
        if (!ok) {
            ++pruningLookaheads;
            return false;
        }
        if (list.candidates.empty()) {
            list.done = true;
            return true;
        }
    }
}

// ---------------------------------------------------------------------------
// Lookaheads.

bool MODELGENERATOR::lookaheadLiteral(PTCANDIDATES& list, int32_t a, bool negative, uint32_t& consistent,
                                      uint32_t& failed, INTERPRETATION& I) {
    // The literal and, with --complpt, its complement. In a pass over kept
    // units the unit's tried marks and entries are kept with it instead.
    if (!kept.inPass()) {
        if (negative)
            ptTriedNegative[a] = true;
        else
            ptTriedPositive[a] = true;
    }
    auto rank = [&](int sub, int32_t atom, bool neg, const HEURISTICINFO& record, const HEURISTICINFO* other) {
        if (kept.inPass())
            kept.keepEntry(*this, sub, atom, neg, record, other);
        else
            considerCandidate(list, atom, neg, record, other, heuristicCriteria, combineKinds, settings.complementPT);
    };
    HEURISTICINFO* complement = settings.complementPT ? &complementLookaheadInfo : nullptr;
    if (!lookaheadBothSides(a, negative, I, &lookaheadInfo, complement)) {
        ++failed;
        return applyPendingComplements(I);
    }
    ++consistent;
    rank(negative ? 2 : 0, a, negative, lookaheadInfo, complement);

    // The twin head atom: a's only supporting rule has a true body and one
    // other open head atom h; h true is equivalent to a false and vice versa.
    if (!settings.complementPT || negative || supportCount[a] != 1) return true;
    GROUNDRULE* r = nullptr;
    for (uint32_t k : eventList(layout.eventRun(a), EVENTS_HEAD)) {
        GROUNDRULE& x = ruleAt(k);
        const uint32_t sole = soleTrueHead(x);
        if ((ruleStatus(x) == 0 && sole == 0) || (sole != 0 && headAtoms(x)[sole - 1] == a)) {
            r = &x;
            break;
        }
    }
    if (!r || openHead(*r) != 2 || openPosBody(*r) + openNegBody(*r) != 0) return true;
    int32_t h = -1;
    for (int32_t x : headAtoms(*r))
        if (x != a && I.values[x] == TV_UNDEFINED) {
            h = x;
            break;
        }
    if (h < 0 || triedPositive(h)) return true;
    if (kept.inPass())
        kept.setTwin(a, h);
    else
        ptTriedPositive[h] = true;
    if (supportCount[h] != 1) {
        if (!lookaheadBothSides(h, false, I, nullptr, &lookaheadInfo)) {
            ++failed;
            return applyPendingComplements(I);
        }
        ++consistent;
    }
    rank(1, h, false, complementLookaheadInfo, &lookaheadInfo);
    return true;
}

bool MODELGENERATOR::lookaheadBothSides(int32_t a, bool negative, INTERPRETATION& I, HEURISTICINFO* first,
                                        HEURISTICINFO* second) {
    const size_t checkCount = checkAtomList.size();
    bool failed = false;
    if (first) {
        ++lookaheadsPerformed;
        failed = assumeAndPropagate(a, negative, !negative, I);
        if (!failed)
            copyRecord(*first, currentInfo);
        else
            ++inconsistentLookaheads;
    }
    if (second && !failed) {
        ++lookaheadsPerformed;
        failed = assumeAndPropagate(a, !negative, false, I);
        if (!failed)
            copyRecord(*second, currentInfo);
        else
            ++inconsistentLookaheads;
    }
    while (checkAtomList.size() > checkCount) {
        (*checkAtoms)[checkAtomList.back()] = 0;
        checkAtomList.pop_back();
    }
    return !failed;
}

namespace {

// Whether a lookahead notes its reasons from the start (else a failed one
// is run again noting them).
bool lookaheadNotesReasons(const MODELGENERATOR& g) {
    // Only a failed lookahead's reasons are read, by backjumping: without
    // the unfounded-set step (whose sources outlive an undo) a propagation
    // repeats exactly, so while failures are rare one that failed is undone
    // and run again noting them.
    const bool commonInRun = KEEPINGPOLICY::failuresCommon(g.inconsistentLookaheads, g.work.lookaheadsRun);
    return g.settings.lookaheadReasons == REASONS_ALWAYS ||
           (g.backjump.on && (g.gusActive || (g.settings.lookaheadReasons == REASONS_BY_FAILURE_SHARE && commonInRun)));
}

// A lookahead run assigned this many atoms.
void countLookaheadWork(MODELGENERATOR& g, size_t assigned) {
    if constexpr (checkingInvariants) g.reuse.countCheckedWork(assigned + 1);
    g.work.lookaheadAtomsRun += assigned;
    g.work.lookaheadAtomsPerformed += assigned;
}

// The checked build's digest of the level sets of failed lookaheads.
void digestFailureSet(MODELGENERATOR& g, int32_t failureSet) {
    if (failureSet < 0) return;
    const LEVELSET& s = g.backjump.levelSets[size_t(failureSet)];
    g.work.lookaheadFailureDigest = g.work.lookaheadFailureDigest * 1000003 + uint64_t(s.prefix);
    for (uint32_t i = s.begin; i < s.end; ++i)
        g.work.lookaheadFailureDigest = g.work.lookaheadFailureDigest * 1000003 + uint64_t(g.backjump.levelSetLevels[i]);
}

// Whether a kept record stands for the assumption of slot (its counters
// then in g.currentInfo), or stands but is to be compared with the
// propagation run anyway.
enum RECORDUSE { RECORD_NONE, RECORD_STANDS, RECORD_TO_COMPARE };
RECORDUSE useKeptRecord(MODELGENERATOR& g, int32_t a, uint32_t slot, const INTERPRETATION& I) {
    if (!g.reuse.on()) return RECORD_NONE;
    const int32_t* counters = g.reuse.standingRecord(g, slot, I, g.currentInfo);
    if (!counters) return RECORD_NONE;
    assert(I.values[a] == TV_UNDEFINED);
    assert(g.reuse.inRoom(g, slot, I));
    (void)a;
    g.currentInfo.setCounters(counters);
    g.work.lookaheadAtomsPerformed += uint64_t(g.currentInfo.atomsDecided);
    // The checked build runs a sample of the propagations anyway.
    bool sampled = false;
    if constexpr (checkingInvariants) sampled = g.reuse.sampledForCheck(g.work, g.currentInfo.atomsDecided + 1);
    if (!g.settings.verifyReuse && !sampled) return RECORD_STANDS;
    g.reuse.toCompare(g.currentInfo, g.work);
    return RECORD_TO_COMPARE;
}

}  // namespace

bool MODELGENERATOR::assumeAndPropagate(int32_t a, bool assumeFalse, bool setTrue, INTERPRETATION& I) {
    const uint32_t slot = slotOf(a, assumeFalse ? ASSUME_FALSE : setTrue ? ASSUME_TRUE : ASSUME_MUSTBETRUE);
    // A kept record of the same assumption stands for the propagation,
    // unless the propagation is run anyway to compare it with the record.
    const RECORDUSE use = useKeptRecord(*this, a, slot, I);
    if (use == RECORD_STANDS) return false;
    if (use == RECORD_NONE) ++work.lookaheadsRun;

    // The propagation of the assumption on a level of its own.
    size_t logStart = 0;  // where its assignments start on the log
    const bool ok = propagateAssumption(a, assumeFalse ? TV_FALSE : setTrue ? TV_ASSUMED : TV_MUSTBETRUE, logStart, I);
    if (use == RECORD_TO_COMPARE) {
        checkReusedRecord(*this, slot, ok);
        undoLookahead(I);
        return false;
    }
    countLookaheadWork(*this, I.atomLog.size() - logStart);

    // Keep this result when it is worth keeping; a failure's levels.
    if (!ok || !reuse.keep(*this, slot, logStart, I)) kept.noteUnkeptLookahead();
    const int32_t failureSet = ok ? -1 : lookaheadFailureSet(I);
    if constexpr (checkingInvariants) digestFailureSet(*this, failureSet);
    undoLookahead(I);

    // A failed assumption proves its complement.
    if (!ok) {
        pendingComplements.push(EVENT{assumeFalse ? TV_MUSTBETRUE : TV_FALSE, a});
        backjump.pendingComplementSets.push(EVENT{failureSet, a});
    }
    return !ok;
}

bool MODELGENERATOR::propagateAssumption(int32_t a, int32_t assumed, size_t& logStart, INTERPRETATION& I) {
    // A level of its own and a fresh record.
    I.pushMarkers();
    logStart = I.atomLog.size();
    ++level;
    currentInfo.clearCounters();
    if (currentInfo.resultingCost)
        std::fill(currentInfo.resultingCost->values.begin(), currentInfo.resultingCost->values.end(), 0);
    if (currentInfo.satisfiedWeakCost)
        std::fill(currentInfo.satisfiedWeakCost->values.begin(), currentInfo.satisfiedWeakCost->values.end(), 0);

    // The assumption and what follows.
    assert(I.values[a] == TV_UNDEFINED);
    reuse.lookaheadStarts(*this, I);
    backjump.notingReasons = lookaheadNotesReasons(*this);
    assignChoice(a, assumed, I);
    reuse.recordReads();
    bool ok = propagateEvents(I);
    if (!ok && backjump.on && !backjump.notingReasons) {
        // Run again from the start, noting the reasons of the failure.
        undoLookahead(I);
        I.pushMarkers();
        ++level;
        currentInfo.clearCounters();
        backjump.notingReasons = true;
        assignChoice(a, assumed, I);
        reuse.lookaheadRestarts();
        ok = propagateEvents(I);
        if (ok) internalError("a repeated lookahead did not fail again");
    }
    backjump.notingReasons = true;
    reuse.lookaheadEnds();
    if (currentInfo.resultingCost) currentInfo.resultingCost->values = I.cost.values;
    return ok;
}

bool MODELGENERATOR::applyPendingComplements(INTERPRETATION& I) {
    while (!pendingComplements.empty()) {
        const EVENT e = pendingComplements.pop();
        const int32_t set = backjump.pendingComplementSets.pop().value;
        const REASON why = set >= 0 ? REASON{REASON_COMPLEMENT, set} : REASON();
        const int32_t v = I.values[e.atom];
        if (v == TV_UNDEFINED) {
            if (e.value == TV_FALSE)
                setFalse(e.atom, I, why);
            else
                setMustBeTrue(e.atom, I, why);
        } else if ((e.value == TV_FALSE) != (v == TV_FALSE)) {
            pendingComplements.clear();
            backjump.pendingComplementSets.clear();
            backjump.conflictSeeds.assign({why, REASON{REASON_ATOM, e.atom}});
            return false;
        }
    }
    return propagateEvents(I);
}

}  // namespace veltra
