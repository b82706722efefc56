// generator/lookaheadcache.h: lookahead reuse, the search's one way of not
// propagating an assumption again: the interface the lookaheads, propagation
// and the kept candidates use (the functions are in lookaheadcache.cpp).
//
// The life of a record (one slot per assumption: atom false, true,
// must-be-true, slotOf):
//
//   lookahead ran ──keep──▶ KEPT ──watches listed──▶ WATCHED ──standingRecord──▶ reused
//        ▲                   │ (policy: size class,       │
//        │                   │  budget, failures;         ├─ an atom it read changed
//        │                   │  deltas and cost fit)      │  (sync) ─────────────────▶ DROPPED
//        │                   ▼                            ├─ a large count / rule / constraint
//        │               not kept: its unit is volatile   │  changed (deltas re-tested):
//        │                                                │  still in room ▶ WATCHED, else ▶ DROPPED
//        │                                                └─ cost rose past its headroom ▶ DROPPED
//        └──────── DROPPED: its unit is redone at the next computation, and the
//                  lookahead runs again (the record's slot gets a new version)
//
//   At the end of each computation the records of many reads kept in the
//   computation before are JUDGED (did they outlive it?), and reuse as a
//   whole weighs itself: too little reused, and it stops for the run.
//
// A record stands for its propagation while nothing the propagation read has
// changed. A propagation reads only the rules and constraints of the atoms
// it assigns (their counters and atoms, the support counts of their head
// atoms) and the supporting rules of the atoms whose single support it
// forced; counters and support counts change only with the values of atoms
// of those rules. So each kept record is listed with the atoms it assigned
// or whose support it forced, and a change of an atom's value or support
// count outside a lookahead (found on the interpretation's log and on the
// support trail, when made and when undone) drops the records listed with
// every atom that shares a rule or constraint with it (weak constraints
// included), or an aggregate: the aggregate atoms and elements of an
// aggregate function are neighbours. A propagation that ran the unfounded-set
// step (which reads a whole component) is not kept.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/interpretation.h"
#include "generator/records.h"
#include "generator/reusecheck.h"
#include "generator/reusedeltas.h"
#include "generator/reusepolicy.h"
#include "generator/reuserecords.h"

namespace veltra {

class MODELGENERATOR;
struct INVARIANTFINDING;

class LOOKAHEADREUSE {
public:
    // Whether records are kept in this run.
    bool on() const { return on_; }
    // A run's start: on as the settings allow, every table sized.
    void start(MODELGENERATOR& g);
    // Stops keeping records for the run and releases their memory.
    void stop(MODELGENERATOR& g);
    // After each computation of candidates: judges the records of many
    // reads and stops the reuse when it saves too little.
    void weigh(MODELGENERATOR& g);
    // Drops the records that read what the interpretation's log and the
    // support trail changed since the last call (and is still changed).
    void sync(MODELGENERATOR& g, const INTERPRETATION& I);
    // Notes for the next sync what leaving a level is about to undo (level
    // already lowered).
    void levelUndoing(MODELGENERATOR& g, const INTERPRETATION& I);
    // The log and the support trail were cut back to these sizes.
    void levelUndone(size_t atomLogSize, size_t supportTrailSize) {
        if (atomLogSynced > atomLogSize) atomLogSynced = atomLogSize;
        if (supportTrailSynced > supportTrailSize) supportTrailSynced = supportTrailSize;
    }

    // Does a record stand for the assumption of slot (atom undefined)?
    // Its counters then, its costs put into record; null otherwise.
    const int32_t* standingRecord(MODELGENERATOR& g, uint32_t slot, const INTERPRETATION& I,
                                  HEURISTICINFO& record);
    // A lookahead's propagation starts from the trails and cost as they are.
    void lookaheadStarts(const MODELGENERATOR& g, const INTERPRETATION& I);
    // Its assumption is made: what the propagation reads from here on is
    // recorded for its record.
    void recordReads() {
        recordingReads = on_;
        readComponent = false;
        forcedSupportAtoms.clear();
    }
    // The propagation is run again from its start (to note its reasons).
    void lookaheadRestarts() { forcedSupportAtoms.clear(); }
    void lookaheadEnds() { recordingReads = false; }
    // Propagation: the single support of atom was forced.
    void noteForcedSupport(int32_t atom) {
        assert(!recordingReads || on_);
        if (recordingReads) forcedSupportAtoms.push_back(atom);
    }
    // Propagation: the unfounded-set step ran (its record is not kept).
    void noteComponentRead() {
        if (recordingReads) readComponent = true;
    }
    // Keep this result: the record of the propagation that succeeded, whose
    // assignments start at logStart, as slot's, when it is worth keeping and
    // can be; false when it was not kept.
    bool keep(MODELGENERATOR& g, uint32_t slot, size_t logStart, const INTERPRETATION& I);

    // Whether slot holds a valid record.
    bool valid(uint32_t slot) const { return records.valid(slot); }
    uint32_t slotCount() const { return records.slotCount(); }
    // Cost slots per record (0: records keep no cost).
    uint32_t costSlots() const { return costs.costSlots(); }
    // The cost slot's record added.
    const uint64_t* costAdded(uint32_t slot) const { return costs.added(slot); }
    // The records that read atom go, and its unit is redone.
    void readerChanged(MODELGENERATOR& g, int32_t atom);

    // The checked build: whether the reuse of a record whose propagation
    // costs cost is compared with the propagation (work: the search's so far).
    bool sampledForCheck(const WORKCOUNTERS& work, int64_t cost) {
        return checks_.records.due(checks_.searchWork(work), cost);
    }
    // The record stands but its propagation runs to compare with it: the
    // record and the work counters before the propagation are kept.
    void toCompare(const HEURISTICINFO& record, const WORKCOUNTERS& work);
    // The checked build: a lookahead's work, as the checks weigh it.
    void countCheckedWork(uint64_t units) { checks_.lookaheadWork += units; }
    // The checks of the reuse (reusecheck.h): their state, and the record a
    // reuse stood for while the propagation is run anyway to compare.
    REUSECHECKS& checks() { return checks_; }
    HEURISTICINFO& reusedRecord() { return reusedRecord_; }
    bool propagationReadComponent() const { return readComponent; }
    // Whether slot's deltas stay within their room now (a reused record's must).
    bool inRoom(const MODELGENERATOR& g, uint32_t slot, const INTERPRETATION& I) const;
    // The bookkeeping of the records and their watches.
    bool brokenInvariant(INVARIANTFINDING& f) const;
    // A test's damage to the kept records (reusecheck.h).
    void damage(int what);
    // Switches the reuse off and on around a computation that must not use it.
    void suspend(bool off) { on_ = !off; }

private:
    // The value or support count of atom changed: drops the records listed
    // with it and with every atom that shares a rule or constraint with it.
    void neighbourhoodChanged(MODELGENERATOR& g, int32_t atom);
    void pendChange(int32_t atom) {
        if (changePending[size_t(atom)]) return;
        changePending[size_t(atom)] = 1;
        pendingChanges.push_back(atom);
    }
    void firstSync(const MODELGENERATOR& g, const INTERPRETATION& I);
    void startSync(const MODELGENERATOR& g);
    void startQuietGuards(const MODELGENERATOR& g);
    // A #max or #min element whose change changes no test (see quietGuards).
    bool quietElement(const MODELGENERATOR& g, const AGGREGATEMEMBERSHIP& m) const;

    bool on_ = false;
    RECORDTABLE records;    // the records and their watches
    KEEPINGPOLICY policy;   // which records are kept, and whether reuse pays
    COUNTDELTAS counts;     // changes of large counts a record keeps
    APARTDELTAS apart;      // changes of large rules and constraints a record keeps
    COSTRECORDS costs;      // the costs a record keeps

    // The sync. Atoms whose value or support count may differ from the last
    // sync (the values and support counts then kept in syncedValue,
    // syncedSupport); log entries already looked at.
    size_t atomLogSynced = 0, supportTrailSynced = 0;
    std::vector<uint8_t> changePending;
    std::vector<int32_t> pendingChanges, syncedSupport;
    std::vector<TRUTHVALUE> syncedValue;
    std::vector<uint32_t> ruleSeen, constraintSeen;  // per rule, constraint: last sync that walked it
    std::vector<uint32_t> weakSeen;                  // per weak constraint, likewise
    std::vector<uint32_t> aggregateSeen;             // per aggregate index, likewise
    uint32_t syncStamp = 0;
    // A #max element below every guard of its aggregate's atoms, or below
    // every upper guard while the greatest true element reaches every lower
    // guard (a #min element the other way round), moves no bound across a
    // guard: a change of it changes no test but the false aggregate atom's
    // question whether some element is true, which every propagation that
    // assigned an element reads. While the answer at the last sync and now
    // agree, such a change is no change of the aggregate's state.
    // QUIET, per aggregate (for #min mirrored): elements below reach are
    // quiet, those up to bound while the true maximum is at least settle at
    // both syncs; syncedTrue, syncedKnown: trueElements and the true
    // maximum (#min: minimum) at the last sync.
    struct QUIET {
        int64_t reach, bound, settle;
    };
    std::vector<QUIET> quietGuards;
    std::vector<int32_t> syncedTrue, extremesChanged;
    std::vector<int64_t> syncedKnown;

    // While a lookahead runs whose record may be kept: recordingReads set,
    // readComponent set once it ran the unfounded-set step, and the atoms
    // whose single support it forced.
    bool recordingReads = false;
    bool readComponent = false;
    std::vector<int32_t> forcedSupportAtoms;
    HEURISTICINFO reusedRecord_;
    REUSECHECKS checks_;
};

}  // namespace veltra
