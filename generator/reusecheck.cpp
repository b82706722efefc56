// generator/reusecheck.cpp: reused lookahead records and the candidate lists
// of kept units compared with what a fresh propagation finds. The checked
// build (VELTRA_CHECK_INVARIANTS) runs a sample of them; verifyReuse runs
// every reused record.
#include <algorithm>
#include <iterator>
#include <sstream>

#include "core/finish.h"
#include "generator/heuristics.h"
#include "generator/modelgenerator.h"
#include "generator/reusecheck.h"

namespace veltra {

namespace {

// HEURISTICINFO's counters in their order.
const char* const counterNames[] = {"madeTrue",       "madeTrueSupport2",      "madeTrueSupport3",
                                    "madeMustBeTrue", "madeMustBeTrueSupport2", "madeMustBeTrueSupport3",
                                    "itemsSatisfied", "itemsSatisfiedClosed",   "itemsClosed",
                                    "atomsDecided",   "headCycleRulesSupported", "madeTrueInHeadCycles"};
static_assert(std::size(counterNames) == HEURISTICINFO::counterCount, "a name per counter");

// The first difference of two cost vectors of a record, onto out.
bool costsDiffer(const char* name, const COSTPOINTER& kept, const COSTPOINTER& fresh, std::ostream& out) {
    if (!kept && !fresh) return false;
    if (!kept || !fresh) {
        out << name << (kept ? " kept" : " fresh") << " only";
        return true;
    }
    const std::vector<uint64_t>& k = kept->values;
    const std::vector<uint64_t>& f = fresh->values;
    for (size_t i = 0; i < std::max(k.size(), f.size()); ++i) {
        const uint64_t a = i < k.size() ? k[i] : 0, b = i < f.size() ? f[i] : 0;
        if (a != b || k.size() != f.size()) {
            out << name << " of cost slot " << i << " kept " << a << ", fresh " << b;
            return true;
        }
    }
    return false;
}

std::string assumptionOf(uint32_t slot) {
    static const char* const assumed[] = {"false", "true", "must-be-true"};
    return "atom " + std::to_string(slot / 3) + " assumed " + assumed[slot % 3];
}

std::string literalOf(const PTCANDIDATE& e) { return (e.negative ? "not atom " : "atom ") + std::to_string(e.atom); }

// A computation of the possibly-true literals without kept units or reused
// records, from the interpretation as it is.
struct FRESHLIST {
    PTCANDIDATES list;
    bool ok = false;
    bool asserted = false;  // a failed lookahead's complement was asserted
    uint32_t lookaheads = 0, choicePoints = 0;
    int64_t cost = 0;  // its work, as REUSECHECKS::searchWork counts it
};

// Everything the computation changes outside its list and the
// interpretation is set back afterwards, so that the search goes on as if it
// had not run: the counters, the scratch of the computation without kept
// units, and the sources of the unfounded-set step (which outlive an undo).
void computeFresh(MODELGENERATOR& g, const PTCANDIDATES& like, INTERPRETATION& I, FRESHLIST& f) {
    const WORKCOUNTERS work = g.work;
    const uint32_t performed = g.lookaheadsPerformed, points = g.choicePoints, failures = g.inconsistentLookaheads,
                   prunings = g.pruningLookaheads;
    const uint64_t lookaheadWork = g.cache.checks.lookaheadWork;
    const bool unkept = g.kept.unkeptLookahead;
    const std::vector<bool> triedPositive = g.ptTriedPositive, triedNegative = g.ptTriedNegative;
    const std::vector<int32_t> positiveWeight = g.ptPositiveWeight, negativeWeight = g.ptNegativeWeight;
    UNFOUNDEDSTEP gus;
    if (g.gusActive) gus = g.gus;
    const size_t logSize = I.atomLog.size();

    f.list.generator = like.generator;
    f.list.interpretation = like.interpretation;
    f.list.capacity = like.capacity;
    std::fill(g.ptTriedPositive.begin(), g.ptTriedPositive.end(), false);
    std::fill(g.ptTriedNegative.begin(), g.ptTriedNegative.end(), false);
    std::fill(g.ptPositiveWeight.begin(), g.ptPositiveWeight.end(), 0);
    std::fill(g.ptNegativeWeight.begin(), g.ptNegativeWeight.end(), 0);
    g.cache.on = false;
    f.ok = g.computePossiblyTrue(f.list, I);
    g.cache.on = true;
    f.asserted = I.atomLog.size() != logSize;
    f.lookaheads = g.lookaheadsPerformed - performed;
    f.choicePoints = g.choicePoints - points;
    f.cost = int64_t(g.cache.checks.searchWork(g.work) - g.cache.checks.searchWork(work));

    g.work = work;
    g.cache.checks.lookaheadWork = lookaheadWork;
    g.lookaheadsPerformed = performed;
    g.choicePoints = points;
    g.inconsistentLookaheads = failures;
    g.pruningLookaheads = prunings;
    g.kept.unkeptLookahead = unkept;
    g.ptTriedPositive = triedPositive;
    g.ptTriedNegative = triedNegative;
    g.ptPositiveWeight = positiveWeight;
    g.ptNegativeWeight = negativeWeight;
    if (g.gusActive) g.gus = gus;
}

std::string complementDifference(const PTCANDIDATE& kept, const PTCANDIDATE& fresh) {
    if (!kept.complementInfo && !fresh.complementInfo) return "";
    if (!kept.complementInfo || !fresh.complementInfo)
        return kept.complementInfo ? "a complement record kept only" : "a complement record fresh only";
    const std::string d = recordDifference(*kept.complementInfo, *fresh.complementInfo);
    return d.empty() ? d : "its complement's " + d;
}

// The first difference between the list from kept units (with the
// lookaheads and choice points it counted) and the fresh one.
std::string listDifference(const PTCANDIDATES& list, uint32_t lookaheads, uint32_t choicePoints,
                           const FRESHLIST& f) {
    std::ostringstream out;
    if (!f.ok || f.asserted) {
        out << "a lookahead of the fresh computation failed";
    } else if (lookaheads != f.lookaheads) {
        out << "lookaheads counted " << lookaheads << ", fresh " << f.lookaheads;
    } else if (choicePoints != f.choicePoints) {
        out << "choice points counted " << choicePoints << ", fresh " << f.choicePoints;
    } else if (list.entryCount != f.list.entryCount) {
        out << "entries " << list.entryCount << ", fresh " << f.list.entryCount;
    } else {
        for (size_t i = 0; i < list.candidates.size(); ++i) {
            const PTCANDIDATE& k = *list.candidates[i];
            const PTCANDIDATE& x = *f.list.candidates[i];
            if (k.atom != x.atom || k.negative != x.negative) {
                out << "entry " << i << " is " << literalOf(k) << ", fresh " << literalOf(x);
                break;
            }
            std::string d = recordDifference(k.literalInfo, x.literalInfo);
            if (d.empty()) d = complementDifference(k, x);
            if (!d.empty()) {
                out << "entry " << i << " (" << literalOf(k) << "): " << d;
                break;
            }
        }
    }
    return out.str();
}

}  // namespace

std::string recordDifference(const HEURISTICINFO& kept, const HEURISTICINFO& fresh) {
    std::ostringstream out;
    for (int i = 0; i < HEURISTICINFO::counterCount; ++i)
        if (kept.counter(i) != fresh.counter(i)) {
            out << counterNames[i] << " kept " << kept.counter(i) << ", fresh " << fresh.counter(i);
            return out.str();
        }
    if (!costsDiffer("resultingCost", kept.resultingCost, fresh.resultingCost, out))
        costsDiffer("satisfiedWeakCost", kept.satisfiedWeakCost, fresh.satisfiedWeakCost, out);
    return out.str();
}

bool keptRecordInRoom(const MODELGENERATOR& g, uint32_t slot, const INTERPRETATION& I) {
    const LOOKAHEADCACHE& cache = g.cache;
    if (!cache.slotCounts.empty())
        for (const LOOKAHEADCACHE::COUNTDELTA& d : cache.countDeltas(slot)) {
            const AGGREGATEFUNCTION& f = g.aggregateFunction(d.aggregate);
            if (!g.countRoom(d.aggregate, f.lower, f.upper, d.raised, d.lowered, I)) return false;
        }
    // Of a record that read several items kept apart, the first (the
    // others' changes are in their watch groups only).
    if (!cache.slotApart.empty() && cache.slotApart[slot].item >= 0 && !cache.slotApart[slot].whole)
        return g.apartRoom(cache.slotApart[slot]);
    return true;
}

void checkReusedRecord(MODELGENERATOR& g, uint32_t slot, bool ok) {
    g.work = g.cache.checks.workBefore;
    std::string difference;
    if (!ok)
        difference = "the propagation failed";
    else if (g.cache.readComponent)
        difference = "the propagation ran the unfounded-set step";
    else
        difference = recordDifference(g.cache.reusedRecord, g.currentInfo);
    if (difference.empty()) return;
    const std::string tag =
        "a reused lookahead record differs from its propagation: " + assumptionOf(slot) + ", " + difference;
    internalError(tag.c_str());
}

bool checkedKeptPossiblyTrue(MODELGENERATOR& g, PTCANDIDATES& list, INTERPRETATION& I) {
    const size_t logSize = I.atomLog.size();
    const uint32_t performed = g.lookaheadsPerformed, points = g.choicePoints, failures = g.inconsistentLookaheads;
    const bool ok = g.computeKeptPossiblyTrue(list, I);
    // A computation that asserted the complement of a failed lookahead ranked
    // its units on different interpretations: such a list is not compared.
    if (!ok || !g.kept.active || !g.cache.on || I.atomLog.size() != logSize || g.inconsistentLookaheads != failures)
        return ok;
    // Before the first check the work so far, most of it the first
    // computation (which redid every unit), stands for a computation's cost.
    REUSECHECKS& checks = g.cache.checks;
    const uint64_t work = checks.searchWork(g.work);
    const int64_t expected = checks.lastListCost != 0 ? checks.lastListCost : int64_t(work);
    if (!checks.lists.due(work, expected)) return true;
    FRESHLIST fresh;
    computeFresh(g, list, I, fresh);
    checks.lists.correct(expected, fresh.cost);
    checks.lastListCost = fresh.cost;
    const std::string difference =
        listDifference(list, g.lookaheadsPerformed - performed, g.choicePoints - points, fresh);
    if (difference.empty()) return true;
    const std::string tag = "kept candidates differ from a fresh computation at level " + std::to_string(g.level) +
                            ": " + difference;
    internalError(tag.c_str());
}

}  // namespace veltra
