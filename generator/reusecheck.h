// generator/reusecheck.h: the checked build's test of what the search keeps
// across levels instead of recomputing it. A sample of the reused lookahead
// records and of the candidate lists built from kept units is compared with
// a fresh propagation; a difference is an internal error naming it (the
// functions are in reusecheck.cpp).
#pragma once
#include <cstdint>
#include <string>

#include "core/tunables.h"
#include "generator/records.h"
#include "generator/workcounters.h"

namespace veltra {

class MODELGENERATOR;
struct INTERPRETATION;
struct PTCANDIDATES;

// Which calls of one check run, amortised as the invariant check is: the
// checks of one kind may spend one share of the search's own work (in
// units of an atom a lookahead assigned or a computation visited, and of a
// lookahead run). A check runs at a forced call and at the others while the
// credit covers its cost; one the credit did not cover leaves a debt. The
// checks so cost at most that share of the work plus the forced ones: every
// call whose number is a power of two where a check costs a propagation (a
// record's), the second call only where it costs a whole computation (a
// list's; the first one keeps nothing yet).
struct SAMPLEDCHECK {
    static constexpr int64_t share = tunables::reuseCheckShareOneIn;
    bool powersOfTwo = true;  // the forced calls: those whose number is a power of two, else the second
    uint64_t calls = 0;
    uint64_t workSeen = 0;
    int64_t credit = 0;  // in units of work / share
    // Whether this call checks, work being the search's work so far; charges
    // cost when it does.
    bool due(uint64_t work, int64_t cost) {
        ++calls;
        if (work > workSeen) credit += int64_t(work - workSeen);  // (a new run may count from 0)
        workSeen = work;
        const bool forced = powersOfTwo ? (calls & (calls - 1)) == 0 : calls == 2;
        if (!forced && credit < cost * share) return false;
        credit -= cost * share;
        return true;
    }
    // The cost of the last check was found to be cost, not expected.
    void correct(int64_t expected, int64_t cost) { credit -= (cost - expected) * share; }
};

struct REUSECHECKS {
    // A reused record's check costs its propagation, the atoms it assigns;
    // a kept list's check a computation without kept units, whose cost is
    // known only afterwards (the last one's stands for the next).
    SAMPLEDCHECK records{true}, lists{false};
    int64_t lastListCost = 0;  // 0: no list checked yet
    // The atoms the lookaheads assigned and the lookaheads run, counted in
    // the checked build only (a check's own are not).
    uint64_t lookaheadWork = 0;
    WORKCOUNTERS workBefore;  // the work counters before a record's propagation run to compare
    // The search's work so far.
    uint64_t searchWork(const WORKCOUNTERS& work) const { return lookaheadWork + work.possiblyTrueAtomsVisited; }
};

// The first difference between a kept record and the fresh one ("" when
// they agree): the counter or cost slot, with both values.
std::string recordDifference(const HEURISTICINFO& kept, const HEURISTICINFO& fresh);

// After the propagation that a reused record of slot stands for was run
// anyway (ok: it did not fail): an internal error when it differs from the
// record (kept as the reuse's reusedRecord); the work it did is not counted.
void checkReusedRecord(MODELGENERATOR& generator, uint32_t slot, bool ok);

// KEPTCANDIDATES::compute; in the checked build a sample of the lists it
// builds (of computations that asserted nothing) is compared with a
// computation without kept units or reused records, whose work is not
// counted and whose changes are undone.
bool checkedKeptPossiblyTrue(MODELGENERATOR& generator, PTCANDIDATES& list, INTERPRETATION& interpretation);

// Damage to the kept state as a fault would do it, for the tests that show
// the checks name it: every kept record or entry claims one atom decided
// more (and its check is made due), a record's own-atom watch is lost, or
// the units' sums or heap are off.
enum REUSEDAMAGE {
    DAMAGE_RECORD_COUNTS,
    DAMAGE_ENTRY_COUNTS,
    DAMAGE_OWN_WATCH,
    DAMAGE_LITERALS,
    DAMAGE_LOOKAHEADS,
    DAMAGE_HEAP
};
void damageKeptState(MODELGENERATOR& generator, REUSEDAMAGE what);

}  // namespace veltra
