// generator/reusedeltas.h: what keeps a lookahead record standing across
// changes that would otherwise drop it: its change of a large count, of a
// large rule or constraint, and its cost (the functions are in
// lookaheaddeltas.cpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/blockpool.h"
#include "core/flatlists.h"
#include "generator/reuserecords.h"

namespace veltra {

class MODELGENERATOR;
struct INTERPRETATION;
struct INVARIANTFINDING;
struct COSTVECTOR;

// A #count, or a #sum of values at least 0, of more than reuseCountApart
// elements is not a neighbourhood (a change of any of its atoms would drop
// every record that changed its value): a record keeps, for each such
// aggregate its propagation changed, how far it raised the aggregate's least
// value (the true elements) and lowered its greatest (the elements not
// false), and stands while no test of those aggregates' atoms can act
// between the bounds now and with the record's change (room; each
// aggregate's tests read its own bounds only). Records that assigned an
// aggregate atom of one are not kept. Per aggregate, the records that keep a
// change of it are grouped by the change; when its bounds or an aggregate
// atom of it change, the groups are tested again.
class COUNTDELTAS {
public:
    struct COUNTDELTA {
        int32_t aggregate = -1;
        int64_t raised = 0, lowered = 0;
    };
    // A run's start: the aggregates kept apart found; none: off.
    void start(const MODELGENERATOR& g, size_t slots);
    void release();
    bool on() const { return !slotCounts.empty(); }
    // Whether aggregate is kept apart.
    bool keptApart(int32_t aggregate) const { return keptApart_[size_t(aggregate)] != 0; }
    // Aggregate (kept apart) changed since the last sync.
    void noteChanged(int32_t aggregate) { changedCounts.push_back(aggregate); }
    // A lookahead starts with trailStart entries on the aggregate trail.
    void lookaheadStarts(size_t trailStart) { lookaheadTrailStart = trailStart; }
    // Keeps in slot the changes of the propagation whose assignments start
    // at logStart; false when the record cannot be kept.
    bool keep(const MODELGENERATOR& g, uint32_t slot, size_t logStart, const INTERPRETATION& I);
    // Watches slot's kept record in the group of each of its changes.
    void addWatches(uint32_t slot, RECORDTABLE& records);
    // Retests the groups of the aggregates changed since the last sync.
    void retest(MODELGENERATOR& g, const INTERPRETATION& I, RECORDTABLE& records);
    // Whether slot's changes stay within their room now.
    bool inRoom(const MODELGENERATOR& g, uint32_t slot, const INTERPRETATION& I) const;
    // Every valid record is in the group of each of its changes.
    bool watchesBroken(const RECORDTABLE& records, INVARIANTFINDING& f) const;
    // Whether every test of aggregate g's atoms fails at every pair of
    // bounds between (lowerBefore, upperBefore) and the same raised and
    // lowered.
    bool room(const MODELGENERATOR& g, int32_t aggregate, int64_t lowerBefore, int64_t upperBefore, int64_t raised,
              int64_t lowered, const INTERPRETATION& I) const;

private:
    // Per slot: its record's changes, countPool[begin, begin + size), in a
    // block of 1 << sizeClass entries; blocks are reused through one free
    // list per class, so the pool stays proportional to the slots' largest
    // changes.
    struct SLOTBLOCK {
        uint32_t begin = 0, size = 0;
        int32_t sizeClass = -1;  // -1: no block
    };
    LISTVIEW<COUNTDELTA> deltasOf(uint32_t slot) const {
        const SLOTBLOCK& d = slotCounts[slot];
        return LISTVIEW<COUNTDELTA>{countPool.data() + d.begin, countPool.data() + d.begin + d.size};
    }
    // Room for size changes in the slot's block (its old ones are lost).
    COUNTDELTA* block(uint32_t slot, uint32_t size);

    std::vector<uint8_t> keptApart_;  // per aggregate index, set when the run starts
    std::vector<SLOTBLOCK, LARGEALLOCATOR<SLOTBLOCK>> slotCounts;  // per slot
    std::vector<COUNTDELTA, LARGEALLOCATOR<COUNTDELTA>> countPool;
    std::vector<std::vector<uint32_t>> freeCountBlocks;  // per size class: block starts
    // keep's scratch: the changes found, and per aggregate the countStamp
    // of the last record that found it.
    std::vector<COUNTDELTA> countScratch;
    std::vector<uint32_t> countMark;
    uint32_t countStamp = 0;
    std::vector<WATCHGROUPS> countWatchers;  // per aggregate
    std::vector<int32_t> changedCounts;      // the counts changed since the last sync
    size_t lookaheadTrailStart = 0;          // aggregate trail entries before the running lookahead
};

// Likewise a rule or a constraint of more than reuseItemApart atoms, each
// occurring once (for a rule, none in the head in a component of the
// unfounded-set step): a change of any of its atoms would drop every record
// that assigned one. A propagation reads such a rule only through tests of
// its counters (whether it is open, has fewer than two open literals, no
// open head, no undefined body literal, its body all true), through the
// support counts and values of its head atoms once it satisfied the rule,
// and through its atoms' values when it forced one of its head atoms' single
// support; such a constraint, through whether it is satisfied and the test
// of fewer than two open literals. A record that assigned atoms of such
// items keeps, for each, how far its propagation lowered its open head atoms
// and undefined body literals (a constraint's open literals): made while the
// item was open, it stands while the item is open and those counters less
// stay clear of every test; made while it was satisfied (a rule by a false
// body literal), while it stays so (it then does nothing there). Each item
// is tested apart: the propagation did nothing through any of them, so it
// runs alike while every one stays clear. A change of a rule's head atom
// drops them all. A record that forced a single support through one, or met
// a test of one of its items on the way, falls with any change of them, as
// with any rule. The units of the item's atoms read it only near its tests
// (classOf); while it is far from them before and after a change, they
// stand too.
class APARTDELTAS {
public:
    struct APARTDELTA {
        int32_t item = -1;                    // number among the items kept apart; -1: none
        uint32_t headDrop = 0, bodyDrop = 0;  // how far its open head and undefined body fell
        uint8_t satisfied = 0;                // made while it was satisfied
        uint8_t whole = 0;                    // falls with any change of the items it read
    };
    // A run's start: the items kept apart numbered, the rules first.
    void start(const MODELGENERATOR& g, size_t slots);
    void release();
    bool on() const { return !slotApart.empty(); }
    // The number of rule k, of the constraint of index k; -1: not kept apart.
    int32_t ruleNumber(uint32_t k) const { return apartNumber.empty() ? -1 : apartNumber[k]; }
    int32_t constraintNumber(uint32_t k) const {
        return apartConstraintNumber.empty() ? -1 : apartConstraintNumber[k];
    }
    // An atom of item j changed (first: the first time in this sync; head:
    // a head atom of a rule).
    void noteChanged(int32_t j, bool first, bool head) {
        if (head) apartHeadChanged[size_t(j)] = 1;
        if (first) changedApart.push_back(j);
    }
    bool anyChanged() const { return !changedApart.empty(); }
    // The first sync: each item's class as it is.
    void syncClasses(const MODELGENERATOR& g);
    // A lookahead starts with counterStart entries on the counter trail.
    void lookaheadStarts(size_t counterStart) { lookaheadCounterStart = counterStart; }
    // Keeps in slot the record's change of each item it read (from logStart
    // on, and through the atoms whose single support it forced).
    void keep(const MODELGENERATOR& g, uint32_t slot, size_t logStart, const INTERPRETATION& I,
              const std::vector<int32_t>& forced);
    // Right after keep: slot's record watched in the items it read.
    void addWatch(uint32_t slot, RECORDTABLE& records);
    // Retests the items changed since the last sync; the atoms of an item
    // whose class changed are changed for the records and units that read them.
    void retest(MODELGENERATOR& g, RECORDTABLE& records);
    // Whether slot's first item stays within its room now.
    bool inRoom(const MODELGENERATOR& g, uint32_t slot) const;

private:
    template <class VISIT>
    void forAtoms(const MODELGENERATOR& g, int32_t number, VISIT&& visit) const;
    uint8_t classOf(const MODELGENERATOR& g, int32_t number) const;
    bool satisfied(const MODELGENERATOR& g, int32_t number) const;
    bool room(const MODELGENERATOR& g, const APARTDELTA& delta) const;
    bool change(const MODELGENERATOR& g, APARTDELTA& delta) const;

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
    std::vector<uint8_t> apartClass;        // per number: classOf at the last sync
    std::vector<uint8_t> apartHeadChanged;  // per number: a rule's head atom changed since the last sync
    std::vector<int32_t> changedApart;      // numbers whose atoms changed since the last sync
    size_t lookaheadCounterStart = 0;       // counter trail entries before the running lookahead
    std::vector<int32_t> apartTouched;      // keep's scratch: the items the record read
    std::vector<APARTDELTA> apartDeltas;    // keep's scratch: their changes, for addWatch
    std::vector<uint32_t> apartTouchMark;   // per number: apartTouchStamp when listed there
    uint32_t apartTouchStamp = 0;
};

// With weak constraints a record also keeps, per cost slot, the cost its
// propagation added and the weight of the weak constraints it satisfied.
// The propagation reads the cost and its bound only in tests of whether a
// weak constraint could push the cost over the bound; a record is kept and
// reused only while none of those tests can succeed (the heaviest weak
// constraint of each slot cannot exceed the bound from the cost with the
// record's added), so that they all failed when it was made and would all
// fail again.
class COSTRECORDS {
public:
    // A run's start with costSlots cost slots per record (0: no costs).
    void start(size_t slots, uint32_t costSlots);
    void release();
    uint32_t costSlots() const { return costSlotCount; }
    // A lookahead starts from cost.
    void lookaheadStarts(const COSTVECTOR& cost);
    // slot's costs into record (cost added to the cost now), when no bound
    // test could succeed from there: the record then stands.
    bool reuse(const MODELGENERATOR& g, uint32_t slot, const INTERPRETATION& I, HEURISTICINFO& record) const;
    // Keeps what the propagation that made record added since it started.
    void keep(uint32_t slot, const INTERPRETATION& I, const HEURISTICINFO& record);
    // The cost slot's record added, costSlots() values.
    const uint64_t* added(uint32_t slot) const { return slotCosts.data() + size_t(slot) * 2 * costSlotCount; }

private:
    // Per slot, the cost added and the weight satisfied, costSlotCount values
    // each; the cost when the running lookahead started.
    std::vector<uint64_t, LARGEALLOCATOR<uint64_t>> slotCosts;
    uint32_t costSlotCount = 0;
    std::vector<uint64_t> lookaheadStartCost;
};

}  // namespace veltra
