// generator/reusecheck.cpp: reused lookahead records and the candidate lists
// of kept units compared with what a fresh propagation finds. The checked
// build (VELTRA_CHECK_INVARIANTS) runs a sample of them; verifyReuse runs
// every reused record.
#include <algorithm>
#include <iterator>
#include <sstream>

#include "core/finish.h"
#include "generator/heuristics.h"
#include "generator/invariantfinding.h"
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
    static const char* const assumed[slotsPerAtom] = {"false", "true", "must-be-true"};
    return "atom " + std::to_string(atomOfSlot(slot)) + " assumed " + assumed[kindOfSlot(slot)];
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
    const uint64_t lookaheadWork = g.reuse.checks().lookaheadWork;
    const bool unkept = g.kept.unkeptLookahead();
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
    g.reuse.suspend(true);
    f.ok = g.computePossiblyTrue(f.list, I);
    g.reuse.suspend(false);
    f.asserted = I.atomLog.size() != logSize;
    f.lookaheads = g.lookaheadsPerformed - performed;
    f.choicePoints = g.choicePoints - points;
    f.cost = int64_t(g.reuse.checks().searchWork(g.work) - g.reuse.checks().searchWork(work));

    g.work = work;
    g.reuse.checks().lookaheadWork = lookaheadWork;
    g.lookaheadsPerformed = performed;
    g.choicePoints = points;
    g.inconsistentLookaheads = failures;
    g.pruningLookaheads = prunings;
    g.kept.setUnkeptLookahead(unkept);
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


void checkReusedRecord(MODELGENERATOR& g, uint32_t slot, bool ok) {
    g.work = g.reuse.checks().workBefore;
    std::string difference;
    if (!ok)
        difference = "the propagation failed";
    else if (g.reuse.propagationReadComponent())
        difference = "the propagation ran the unfounded-set step";
    else
        difference = recordDifference(g.reuse.reusedRecord(), g.currentInfo);
    if (difference.empty()) return;
    const std::string tag =
        "a reused lookahead record differs from its propagation: " + assumptionOf(slot) + ", " + difference;
    internalError(tag.c_str());
}

bool checkedKeptPossiblyTrue(MODELGENERATOR& g, PTCANDIDATES& list, INTERPRETATION& I) {
    const size_t logSize = I.atomLog.size();
    const uint32_t performed = g.lookaheadsPerformed, points = g.choicePoints, failures = g.inconsistentLookaheads;
    const bool ok = g.kept.compute(g, list, I);
    // A computation that asserted the complement of a failed lookahead ranked
    // its units on different interpretations: such a list is not compared.
    if (!ok || !g.kept.active() || !g.reuse.on() || I.atomLog.size() != logSize || g.inconsistentLookaheads != failures)
        return ok;
    // Before the first check the work so far, most of it the first
    // computation (which redid every unit), stands for a computation's cost.
    REUSECHECKS& checks = g.reuse.checks();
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

void LOOKAHEADREUSE::toCompare(const HEURISTICINFO& record, const WORKCOUNTERS& work) {
    copyRecord(reusedRecord_, record);
    checks_.workBefore = work;
}

// ---------------------------------------------------------------------------
// The invariants of the kept records and units, and the damage tests do.

// Every valid record is watched by the atom it assumed (a change of that
// atom drops it). One pass over the watches.
bool RECORDTABLE::ownWatchBroken(INVARIANTFINDING& f) const {
    std::vector<uint8_t> own(slotStates.size(), 0);  // per slot: its record's watch met on its atom's list
    for (size_t a = 0; a < watchLists.size(); ++a) {
        const WATCHLIST& list = watchLists[a];
        if (list.size > list.capacity) return f.broken("the watches of atom", a, list.size, list.capacity);
        for (uint32_t i = 0; i < list.size; ++i)
            if (live(list.watches[i]) && size_t(atomOfSlot(watchSlot(list.watches[i]))) == a)
                own[watchSlot(list.watches[i])] = 1;
    }
    for (uint32_t slot = 0; slot < slotStates.size(); ++slot)
        if (valid(slot) && !own[slot]) return f.broken("the own-atom watch of the kept record in slot", slot, 0, 1);
    return false;
}

void RECORDTABLE::forgetFirstOwnWatch() {
    for (uint32_t slot = 0; slot < slotStates.size(); ++slot)
        if (valid(slot)) {
            watchLists[size_t(atomOfSlot(slot))].size = 0;
            return;
        }
}

void RECORDTABLE::inflateRecords() {
    for (uint32_t slot = 0; slot < slotStates.size(); ++slot)
        if (valid(slot)) ++lookaheadSlots[slot].counters[9];  // atomsDecided
}

// The kept records: watched by their own atoms, and one that keeps changes
// of large counts in the group of each change.
bool LOOKAHEADREUSE::brokenInvariant(INVARIANTFINDING& f) const {
    if (!on_) return false;
    return records.ownWatchBroken(f) || (counts.on() && counts.watchesBroken(records, f));
}

void LOOKAHEADREUSE::damage(int what) {
    switch (what) {
        case DAMAGE_RECORD_COUNTS:
            records.inflateRecords();
            checks_.records.credit = 1 << 30;
            break;
        case DAMAGE_ENTRY_COUNTS: checks_.lists.credit = 1 << 30; break;
        case DAMAGE_OWN_WATCH: records.forgetFirstOwnWatch(); break;
        default: break;
    }
}

// The bookkeeping of kept units between computations: the sums over units,
// the heap of entries and the twins, recomputed from the units.
bool KEPTCANDIDATES::brokenInvariant(const MODELGENERATOR&, INVARIANTFINDING& f) const {
    const UNITS& k = u;
    if (!k.active || k.inPass) return false;
    const size_t n = k.looked.size();
    uint64_t literals = 0, sum = 0, lookaheads = 0, consistent = 0, looked = 0, atoms = 0;
    for (size_t a = 0; a < n; ++a) {
        const uint64_t p = k.positivePT[a] ? uint32_t(k.positiveCount[a]) : 0;
        literals += uint64_t(k.positivePT[a]) + k.negativePT[a];
        sum += (k.positivePT[a] ? p : 0) + (k.negativePT[a] ? p + uint32_t(k.negativeCount[a]) : 0);
        lookaheads += k.unitLookaheads[a];
        atoms += k.unitAtoms[a];
        consistent += k.unitConsistent[a];
        looked += k.looked[a] != 0;
        if (k.twin[a] >= 0 && k.twinOwner[size_t(k.twin[a])] != int32_t(a))
            return f.broken("the owner of the twin head atom of unit", a, k.twinOwner[size_t(k.twin[a])], a);
    }
    if (k.literals != literals) return f.broken("the kept possibly-true literals", k.literals, literals);
    if (k.weightSum != sum) return f.broken("the kept weight sum", k.weightSum, sum);
    if (k.totalLookaheads != lookaheads) return f.broken("the kept lookaheads", k.totalLookaheads, lookaheads);
    if (k.totalAtoms != atoms) return f.broken("the atoms of the kept lookaheads", k.totalAtoms, atoms);
    if (k.totalConsistent != consistent) return f.broken("the kept consistent lookaheads", k.totalConsistent, consistent);
    if (k.lookedUnits != looked) return f.broken("the kept units that looked ahead", k.lookedUnits, looked);
    uint64_t prefix = 0;  // of the Fenwick tree over every unit
    for (size_t i = n; i > 0; i -= i & (~i + 1)) prefix += k.lookaheadTree[i];
    if (prefix != lookaheads) return f.broken("the kept lookaheads' prefix sum", prefix, lookaheads);
    if (k.heap.size() + k.freeEntries.size() != k.entries.size())
        return f.broken("the kept entries in the heap", k.heap.size(), k.entries.size() - k.freeEntries.size());
    for (size_t i = 0; i < k.heap.size(); ++i) {
        const int32_t id = k.heap[i].id;
        const KEPTENTRY& e = k.entries[size_t(id)];
        if (k.heapIndex[size_t(id)] != i) return f.broken("the heap place of kept entry", id, k.heapIndex[size_t(id)], i);
        if (e.position != k.heap[i].position || k.entryOf[e.position] != id)
            return f.broken("the position of kept entry", id, int64_t(e.position), int64_t(k.heap[i].position));
        const size_t w = keyShape.width;
        if (i > 0 && keyBetter(k.heapKeys.data() + i * w, e.position, k.heapKeys.data() + (i - 1) / 2 * w,
                                     k.heap[(i - 1) / 2].position))
            return f.broken("the heap order at kept entry", id, 0, 1);
    }
    return false;
}


void KEPTCANDIDATES::damage(int what) {
    switch (what) {
        case DAMAGE_ENTRY_COUNTS:
            for (KEPTENTRY& e : u.entries) ++e.own[9];  // atomsDecided
            break;
        case DAMAGE_LITERALS: ++u.literals; break;
        case DAMAGE_LOOKAHEADS: ++u.totalLookaheads; break;
        case DAMAGE_HEAP: std::swap(u.heap[0], u.heap[1]); break;
        default: break;
    }
}

void damageKeptState(MODELGENERATOR& g, REUSEDAMAGE what) {
    g.reuse.damage(what);
    g.kept.damage(what);
}

}  // namespace veltra
