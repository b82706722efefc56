// generator/keptcandidates.h: possibly-true literals kept across levels,
// each atom's share of a computation redone only when something it read
// changed (the functions are in keptcandidates.cpp).
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/blockpool.h"
#include "core/cost.h"
#include "generator/records.h"

namespace veltra {

struct PACKEDKEY;

// Possibly-true literals kept across levels (with kept lookahead records
// and criteria that rank by one number per entry). Each atom's share of
// a computation (its unit: its weights and possibly-true tests in the
// counting pass, its lookaheads, tried marks and ranked entries in the
// lookahead pass) is kept and redone only when something it read
// changed: an atom of a rule or constraint it occurs in changed value or
// support count, a kept record it used was dropped, the average filter
// moved across its weight, or an earlier unit changed which of the
// literals it reads count as tried. A computation redoes the dirty units
// in index order and takes the best entries of a heap of every kept one;
// since the ranking keeps the best entries (equal ones the later first),
// the list, the lookaheads counted and the choice are those of a full
// computation.
struct KEPTENTRY {
    int32_t atom;
    uint8_t negative, hasComplement;
    uint64_t position;  // unit * 3 + 0 literal, 1 twin head atom, 2 negative literal
    int32_t own[HEURISTICINFO::counterCount], complement[HEURISTICINFO::counterCount];
};
// A heap slot; its key lies at the slot's place in heapKeys, so that
// sifting compares slots without reading the entries.
struct KEPTSLOT {
    uint64_t position;
    int32_t id;
};
struct KEPTCANDIDATES {
    bool wanted = false;  // this run may keep them
    bool active = false;
    bool inPass = false;
    int32_t position = -1;  // unit being redone during a pass
    std::vector<uint8_t> countDirty;
    std::vector<int32_t> countDirtyList;
    // One bit per unit to redo. A pass takes them in index order from
    // the unit after position on; a unit marked at or before position
    // waits for the next computation.
    std::vector<uint64_t> dirtyUnits;
    std::vector<uint8_t> positivePT, negativePT;  // at the counting pass
    std::vector<int32_t> positiveCount, negativeCount;
    uint64_t literals = 0, weightSum = 0, average = 0;
    bool averageKnown = false;
    std::vector<uint8_t> looked, isVolatile;  // looked: bit 0 the literal, bit 1 its negation
    std::vector<int32_t> twin, twinOwner, volatileUnits;
    std::vector<uint32_t> unitConsistent;
    std::vector<uint64_t> unitLookaheads, lookaheadTree;  // lookaheadTree: prefix sums (Fenwick)
    uint64_t totalLookaheads = 0, totalConsistent = 0, lookedUnits = 0;
    // Per unit, the atoms its lookaheads assigned when last redone; their sum.
    std::vector<uint64_t> unitAtoms;
    uint64_t totalAtoms = 0;
    std::vector<int32_t> entryOf;  // 3 per unit; -1 none
    std::vector<KEPTENTRY, LARGEALLOCATOR<KEPTENTRY>> entries;
    std::vector<int32_t> freeEntries;
    std::vector<KEPTSLOT, LARGEALLOCATOR<KEPTSLOT>> heap;      // best entry first
    std::vector<__int128, LARGEALLOCATOR<__int128>> heapKeys;  // criteria per heap slot
    std::vector<uint32_t> heapIndex;                           // per entry
    std::vector<uint32_t> frontier;                            // scratch of the best few
    std::vector<__int128> scratchKey, siftKey;
    uint8_t refreshed = 0;         // bit per entry position of the unit being redone: ranked again
    // The last computation went on in passes without kept units, whose
    // tried marks and weights stand as such passes left them.
    bool endedInPasses = false;
    bool unkeptLookahead = false;  // a lookahead ran and its record was not kept
    // With weak constraints. Every entry ranks as if made at the cost of
    // the computation (passBase): its own and its complement's resulting
    // cost less passBase and weight satisfied, per entry in entryCosts.
    // The cost rising within a pass puts the units after it at a higher
    // base (mixedBases: the next computation ranks every unit again);
    // costSeen and boundSeen: what the kept records' headroom was last
    // checked against.
    std::vector<uint64_t> passBase, costSeen;
    std::vector<uint64_t, LARGEALLOCATOR<uint64_t>> entryCosts;  // 4 * costSlotCount per entry
    bool mixedBases = false;
    uint64_t boundSeen = 0;
    COSTVECTOR headroomCost;  // markCostlyKeptRecords' scratch
};

// The key of a kept entry, fixed when a run starts: packed where the
// criteria allow it (plan), else rankingKey's numbers.
struct KEPTKEY {
    size_t width = 0;  // key numbers per entry
    bool packed = false;
    std::unique_ptr<PACKEDKEY> plan;
};

}  // namespace veltra
