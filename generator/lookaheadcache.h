// generator/lookaheadcache.h: lookahead records kept across levels, the
// watches that drop a record when something its propagation read changes,
// and the deltas that let a record stand across changes of large aggregates,
// rules and constraints (the functions are in lookaheadcache.cpp and
// lookaheaddeltas.cpp).
#pragma once
#include <cassert>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "core/blockpool.h"
#include "core/flatlists.h"
#include "core/interpretation.h"
#include "generator/records.h"
#include "generator/reusecheck.h"

namespace veltra {

// Lookahead results kept across levels: the record of each assumption
// (atom false, true, must-be-true), reused while nothing its propagation
// read has changed. A propagation reads only the rules and constraints
// of the atoms it assigns (their counters and atoms, the support counts
// of their head atoms) and the supporting rules of the atoms whose single
// support it forced; counters and support counts change only with the
// values of atoms of those rules. So each kept record is listed with the
// atoms it assigned or whose support it forced, and a change of an
// atom's value or support count outside a lookahead (found on the
// interpretation's log and on supportTrail, when made and when undone)
// drops the records listed with every atom that shares a rule or
// constraint with it (weak constraints included), or an aggregate: the
// aggregate atoms and elements of an aggregate function are neighbours.
// A propagation that ran the unfounded-set step (which reads a whole
// component) is not kept.
//
// With weak constraints a record also keeps, per cost slot, the cost its
// propagation added and the weight of the weak constraints it satisfied.
// The propagation reads the cost and its bound only in tests of whether
// a weak constraint could push the cost over the bound; a record is kept
// and reused only while none of those tests can succeed (the heaviest
// weak constraint of each slot cannot exceed the bound from the cost
// with the record's added), so that they all failed when it was made
// and would all fail again.
struct LOOKAHEADCACHE {
    bool on = false;  // records are kept in this run (see weighReuse)
    struct LOOKAHEADSLOT {
        int32_t counters[HEURISTICINFO::counterCount];
    };
    static_assert(sizeof(LOOKAHEADSLOT) == 48, "LOOKAHEADSLOT is twelve 32-bit words");
    // A watch, one word: the slot in the low watchSlotBits bits, the
    // record's version above them (its low bits: a watch of a version as
    // many versions back as those bits count passes for the current one, and
    // at worst drops a valid record, which is then computed again alike).
    using WATCH = uint32_t;
    uint32_t watchSlotBits = 31;
    WATCH watchOf(uint32_t slot, uint32_t version) const { return slot | version << watchSlotBits; }
    uint32_t watchSlot(WATCH w) const { return w & ((uint32_t(1) << watchSlotBits) - 1); }
    // Whether the record w names is its slot's valid one.
    bool watchLive(WATCH w) const {
        assert(watchSlot(w) < slotStates.size());
        return slotStates[watchSlot(w)] == w;
    }
    bool slotValid(uint32_t slot) const {
        assert(slot < slotStates.size());
        return watchSlot(slotStates[slot]) == slot;
    }
    std::vector<LOOKAHEADSLOT, LARGEALLOCATOR<LOOKAHEADSLOT>> lookaheadSlots;  // 3 per atom
    // Per slot: the watch of its record while that is valid, the same with
    // the slot's lowest bit flipped while not (version 0 at first); apart
    // from the records, so that watch upkeep reads one small array.
    std::vector<uint32_t> slotStates;
    // Blocks of 4 << k words (k their size class) for the watch lists,
    // carved from large slabs that never move and reused through one free
    // list per class: the lists grow by the hundred thousand and are read
    // at random, and the general allocator would scatter them over small
    // pages after searching its fragmented bins for each.
    struct BLOCKARENA {
        std::vector<std::pair<uint32_t*, size_t>> slabs;  // with their sizes in bytes
        std::vector<std::vector<uint32_t*>> freeBlocks;   // per size class
        uint32_t* next = nullptr;
        size_t left = 0;                     // words left after next in the last slab
        size_t slabBytes = size_t(1) << 16;  // of the next slab: doubling up to LARGEBLOCK
        BLOCKARENA() = default;
        BLOCKARENA(const BLOCKARENA&) = delete;
        BLOCKARENA& operator=(const BLOCKARENA&) = delete;
        ~BLOCKARENA() { clear(); }
        uint32_t* take(uint32_t sizeClass);
        void give(uint32_t* block, uint32_t sizeClass);
        void clear();
    };
    BLOCKARENA listArena;
    // Per atom: the records that assigned it and (in the same cache line)
    // the last keepLookahead that listed it.
    struct WATCHLIST {
        WATCH* watches = nullptr;  // a block of listArena: capacity 4 << k watches, size class k
        uint32_t size = 0, capacity = 0;
        uint32_t mark = 0;  // watchStamp of the last registration
    };
    static_assert(sizeof(void*) != 8 || sizeof(WATCHLIST) == 24, "WATCHLIST is three words");
    std::vector<WATCHLIST> watchLists;
    // Appends in place while the list has room (no call: one per atom a
    // kept record assigned); a full list goes through makeWatchRoom first.
    // pre: the watch names its slot's valid record.
    void addWatch(WATCHLIST& list, uint32_t slot, uint32_t version) {
        assert(slotStates[slot] == watchOf(slot, version));
        if (list.size == list.capacity) makeWatchRoom(list);
        assert(list.size < list.capacity);
        list.watches[list.size++] = watchOf(slot, version);
    }
    void makeWatchRoom(WATCHLIST& list);
    std::vector<int32_t> keptReaders;  // keepLookahead's scratch: the atoms read
    uint32_t watchStamp = 0;
    size_t atomLogSynced = 0, supportTrailSynced = 0;  // log entries already looked at
    // Atoms whose value or support count may differ from the last sync (the
    // values and support counts then kept in syncedValue, syncedSupport).
    std::vector<uint8_t> changePending;
    std::vector<int32_t> pendingChanges, syncedSupport;
    std::vector<TRUTHVALUE> syncedValue;
    std::vector<uint32_t> ruleSeen, constraintSeen;  // per rule, constraint: last sync that walked it
    std::vector<uint32_t> weakSeen;                  // per weak constraint, likewise
    std::vector<uint32_t> aggregateSeen;             // per aggregate index, likewise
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
    // A #count, or a #sum of values at least 0, of more than COUNTAPART
    // elements is not a neighbourhood (a change of any of its atoms would
    // drop every record that changed its value): a record keeps, for each
    // such aggregate its propagation changed, how far it raised the
    // aggregate's least value (the true elements) and lowered its greatest
    // (the elements not false), and stands while no test of those
    // aggregates' atoms can act between the bounds now and with the
    // record's change (countRoom; each aggregate's tests read its own bounds
    // only). Records that assigned an aggregate atom of one are not kept.
    // countWatchers: per aggregate, the records that keep a change of it
    // (watches as in watchLists); when its bounds or an aggregate atom of it
    // change, they are tested again.
    struct COUNTDELTA {
        int32_t aggregate = -1;
        int64_t raised = 0, lowered = 0;
    };
    // Per slot: its record's changes, countPool[begin, begin + size), in a
    // block of 1 << sizeClass entries; blocks are reused through one free
    // list per class, so the pool stays proportional to the slots' largest
    // changes.
    struct COUNTDELTAS {
        uint32_t begin = 0, size = 0;
        int32_t sizeClass = -1;  // -1: no block
    };
    std::vector<COUNTDELTAS, LARGEALLOCATOR<COUNTDELTAS>> slotCounts;  // per slot
    std::vector<COUNTDELTA, LARGEALLOCATOR<COUNTDELTA>> countPool;
    std::vector<std::vector<uint32_t>> freeCountBlocks;  // per size class: block starts
    LISTVIEW<COUNTDELTA> countDeltas(uint32_t slot) const {
        const COUNTDELTAS& d = slotCounts[slot];
        return LISTVIEW<COUNTDELTA>{countPool.data() + d.begin, countPool.data() + d.begin + d.size};
    }
    // Room for size changes in the slot's block (its old ones are lost).
    COUNTDELTA* countBlock(uint32_t slot, uint32_t size);
    // keepCountDelta's scratch: the changes found, and per aggregate the
    // countStamp of the last record that found it.
    std::vector<COUNTDELTA> countScratch;
    std::vector<uint32_t> countMark;
    uint32_t countStamp = 0;
    // Watches of records grouped by the change they keep (two numbers): a
    // retest depends on nothing else, so a group stands or falls whole and
    // costs one test while it stands.
    struct WATCHGROUPS {
        struct GROUP {
            int64_t first, second;
            std::vector<WATCH> watches;
        };
        std::vector<GROUP> groups;
        std::map<std::pair<int64_t, int64_t>, uint32_t> index;  // (first, second) -> group
        uint32_t last = 0;                                      // the group found last
        std::vector<WATCH>& of(int64_t first, int64_t second) {
            if (last < groups.size() && groups[last].first == first && groups[last].second == second)
                return groups[last].watches;
            const auto [at, added] = index.emplace(std::make_pair(first, second), uint32_t(groups.size()));
            if (added) groups.push_back(GROUP{first, second, {}});
            last = at->second;
            return groups[last].watches;
        }
    };
    std::vector<WATCHGROUPS> countWatchers;
    void addGroupWatch(std::vector<WATCH>& list, uint32_t slot);
    static constexpr size_t COUNTAPART = 16;
    std::vector<uint8_t> keptApart;  // per aggregate index, set when the run starts
    bool countKeptApart(int32_t aggregate) const { return keptApart[size_t(aggregate)] != 0; }
    std::vector<int32_t> changedCounts;  // the counts changed since the last sync
    size_t lookaheadTrailStart = 0;      // aggregateTrail entries before the running lookahead
    // Likewise a rule or a constraint of more than RULEAPART atoms, each
    // occurring once (for a rule, none in the head in a component of the
    // unfounded-set step): a change of any of its atoms would drop every
    // record that assigned one. A propagation reads such a rule only through
    // tests of its counters (whether it is open, has fewer than two open
    // literals, no open head, no undefined body literal, its body all true),
    // through the support counts and values of its head atoms once it
    // satisfied the rule, and through its atoms' values when it forced one
    // of its head atoms' single support; such a constraint, through whether
    // it is satisfied and the test of fewer than two open literals. A record
    // that assigned atoms of such items keeps, for each, how far its
    // propagation lowered its open head atoms and undefined body literals
    // (a constraint's open literals): made while the item was open, it
    // stands while the item is open and those counters less that stay clear
    // of every test; made while it was satisfied (a rule by a false body
    // literal), while it stays so (it then does nothing there). Each item
    // is tested apart: the propagation did nothing through any of them, so
    // it runs alike while every one stays clear. A change of a rule's head
    // atom drops them all. A record that forced a single support through
    // one, or met a test of one of its items on the way, falls with any
    // change of them, as with any rule. The units of the item's atoms read
    // it only near its tests (apartClassOf); while it is far from them
    // before and after a change, they stand too.
    struct APARTDELTA {
        int32_t item = -1;                    // number among the items kept apart; -1: none
        uint32_t headDrop = 0, bodyDrop = 0;  // how far its open head and undefined body fell
        uint8_t satisfied = 0;                // made while it was satisfied
        uint8_t whole = 0;                    // falls with any change of the items it read
    };
    static constexpr uint32_t RULEAPART = 16;
    std::vector<APARTDELTA, LARGEALLOCATOR<APARTDELTA>> slotApart;  // per slot, while some item is kept apart
    // Numbers: the rules kept apart first, then the constraints.
    std::vector<int32_t> apartNumber;            // per rule: its number, or -1 (empty: none kept apart)
    std::vector<int32_t> apartConstraintNumber;  // per constraint index, likewise
    std::vector<uint32_t> apartRules;            // per number: the rule
    std::vector<uint32_t> apartConstraints;      // per number less the rules': the constraint's handle
    OCCURRENCES<int32_t> apartRulesOf;           // per atom: the numbers of the items it occurs in
    // Per number: the records that keep its change, by their drops (those
    // made while it was satisfied: group (-1, 0)).
    std::vector<WATCHGROUPS> apartWatchers;
    std::vector<uint8_t> apartClass;        // per number: apartClassOf at the last sync
    std::vector<uint8_t> apartHeadChanged;  // per number: a rule's head atom changed since the last sync
    std::vector<int32_t> changedApart;      // numbers whose atoms changed since the last sync
    size_t lookaheadCounterStart = 0;       // counterTrail entries before the running lookahead
    std::vector<int32_t> apartTouched;      // keepApartDelta's scratch: the items the record read
    std::vector<APARTDELTA> apartDeltas;    // keepApartDelta's scratch: their changes, for addApartWatch
    std::vector<uint32_t> apartTouchMark;   // per number: apartTouchStamp when listed there
    uint32_t apartTouchStamp = 0;
    // With weak constraints: per slot, the cost added and the weight
    // satisfied, costSlotCount values each; the cost when the running
    // lookahead started.
    std::vector<uint64_t, LARGEALLOCATOR<uint64_t>> slotCosts;
    uint32_t costSlotCount = 0;
    std::vector<uint64_t> lookaheadStartCost;
    uint32_t syncStamp = 0;
    // The share of the lookaheads' atoms reused, weighed after every 64
    // computations since the marks; too small a share stops the reuse for
    // the run, unless the kept units spare most of the passes over every atom.
    uint64_t reuseComputations = 0, reuseRunMark = 0, reusePerformedMark = 0, reuseVisitedMark = 0;
    // The same counts after the first computation, which has nothing to
    // reuse yet: first looks weigh the 3 and the 15 after it.
    uint64_t firstRun = 0, firstPerformed = 0, firstVisited = 0;
    // A record costs a watch per atom it read. Records that read more than
    // LARGERECORD atoms are kept only while their watches fit a budget
    // linear in the atoms (beyond it their units are redone instead), so
    // lookaheads that each reach most of a large program do not leave a
    // quadratic table of watches.
    static constexpr size_t LARGERECORD = 1024;
    size_t largeRecordBudget = 0;
    // A record that read many atoms (a lookahead along a long chain) is
    // dropped by a change anywhere near any of them, often before any
    // computation could reuse it: then its watches cost and save nothing.
    // Per size class (the log2 of the atoms read, from SHORTLIVEDFROM on):
    // of the records kept lately and still valid when their computation
    // ended, those still valid when the next one ended. Every such record
    // is judged then, whether it lives on or not (were only the dropped ones
    // counted, as they fall, a class whose records live would hardly be
    // heard of). In a class where fewer than one in eight outlived the next
    // computation, only one record in sixteen is kept (to go on measuring);
    // the units of the others are redone at the next computation, as they
    // would have been.
    static constexpr uint32_t SHORTLIVEDFROM = 6, SIZECLASSES = 32, SIZEWINDOW = 512;
    struct SIZECLASS {
        uint32_t judged = 0, outlived = 0, sampled = 0;
        bool keep = true;
    };
    SIZECLASS sizeClasses[SIZECLASSES];
    // The records of those classes kept in this computation, and those of
    // the one before still valid when it ended, with the watch of each.
    struct KEPTRECORD {
        WATCH watch;
        uint32_t sizeClass;
    };
    std::vector<KEPTRECORD> keptNow, keptBefore;
    static uint32_t sizeClassOf(size_t reads) {
        uint32_t c = 0;
        while (c + 1 < SIZECLASSES && (size_t(2) << c) <= reads) ++c;
        return c;
    }
    // Whether a record that read about reads atoms is kept. While failed
    // lookaheads are common in the running computation (failing), their
    // complements change its assignment again and again, and records of
    // many reads hardly outlive it: none is kept then (their units are
    // redone at the next computation, as they would have been).
    bool keepsRecordOf(size_t reads, bool failing) {
        const uint32_t c = sizeClassOf(reads);
        if (c < SHORTLIVEDFROM) return true;
        if (failing) return false;
        if (sizeClasses[c].keep) return true;
        return (++sizeClasses[c].sampled & 15) == 0;
    }
    // The failed lookaheads and the lookaheads run before the running
    // computation.
    uint32_t failuresBefore = 0;
    uint64_t runBefore = 0;
    void noteKept(uint32_t slot, size_t reads) {
        const uint32_t c = sizeClassOf(reads);
        if (c >= SHORTLIVEDFROM) keptNow.push_back(KEPTRECORD{slotStates[slot], c});
    }
    // At the end of a computation: the records kept in the one before are
    // judged, and this one's still valid wait for the next. Those already
    // dropped within their own computation (by the complements of failed
    // lookaheads) are not judged: what dropped them says nothing of what
    // the next choice leaves.
    void judgeKeptRecords() {
        for (const KEPTRECORD& r : keptBefore) {
            SIZECLASS& k = sizeClasses[r.sizeClass];
            ++k.judged;
            if (watchLive(r.watch)) ++k.outlived;
            if (k.judged < SIZEWINDOW) continue;
            k.keep = 8 * k.outlived >= k.judged;
            k.judged /= 2;
            k.outlived /= 2;
        }
        keptBefore.clear();
        for (const KEPTRECORD& r : keptNow)
            if (watchLive(r.watch)) keptBefore.push_back(r);
        keptNow.clear();
    }
    // While a lookahead runs whose record may be kept: recordingReads set,
    // readComponent set once it ran the unfounded-set step, and the atoms
    // whose single support it forced.
    bool recordingReads = false;
    bool readComponent = false;
    std::vector<int32_t> forcedSupportAtoms;
    // The record a reuse stood for, kept while the propagation it stands
    // for is run anyway to compare (verifyReuse, and the checked build's
    // sample: checks).
    HEURISTICINFO reusedRecord;
    REUSECHECKS checks;
};

}  // namespace veltra
