// generator/reuserecords.h: the kept lookahead records themselves, one slot
// per assumption, and the versioned watches through which a change of an atom
// a record read drops it (the functions are in lookaheadcache.cpp).
#pragma once
#include <cassert>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "core/blockpool.h"
#include "generator/records.h"
#include "generator/workcounters.h"

namespace veltra {

struct INTERPRETATION;
struct INVARIANTFINDING;

// Three assumptions per atom, each with a slot of its own: the atom false,
// true, must-be-true.
enum : uint32_t { ASSUME_FALSE = 0, ASSUME_TRUE = 1, ASSUME_MUSTBETRUE = 2 };
constexpr uint32_t slotsPerAtom = 3;
inline uint32_t slotOf(int32_t atom, uint32_t kind) { return uint32_t(atom) * slotsPerAtom + kind; }
inline int32_t atomOfSlot(uint32_t slot) { return int32_t(slot / slotsPerAtom); }
inline uint32_t kindOfSlot(uint32_t slot) { return slot % slotsPerAtom; }

// A watch, one word: the slot in the low bits, the record's version above
// them (its low bits: a watch of a version as many versions back as those
// bits count passes for the current one, and at worst drops a valid record,
// which is then computed again alike).
using WATCH = uint32_t;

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

// The records of one run and the watch list of each atom: the records that
// read it. A record is valid while its slot's state is its watch.
class RECORDTABLE {
public:
    struct LOOKAHEADSLOT {
        int32_t counters[HEURISTICINFO::counterCount];
    };
    static_assert(sizeof(LOOKAHEADSLOT) == 48, "LOOKAHEADSLOT is twelve 32-bit words");

    // Sizes the table for atoms atoms, every slot invalid, no watch.
    void start(size_t atoms);
    // Releases the table's memory.
    void release();
    uint32_t slotCount() const { return uint32_t(slotStates.size()); }
    // Whether slot holds a valid record.
    bool valid(uint32_t slot) const {
        assert(slot < slotStates.size());
        return watchSlot(slotStates[slot]) == slot;
    }
    // Whether the record w names is its slot's valid one.
    bool live(WATCH w) const {
        assert(watchSlot(w) < slotStates.size());
        return slotStates[watchSlot(w)] == w;
    }
    uint32_t watchSlot(WATCH w) const { return w & ((uint32_t(1) << watchSlotBits) - 1); }
    // The watch of slot's record (while it is valid).
    WATCH current(uint32_t slot) const { return slotStates[slot]; }
    const int32_t* counters(uint32_t slot) const { return lookaheadSlots[slot].counters; }
    // Makes slot's record valid under a new version and returns it; an
    // earlier record of the slot (version above 1) was computed again.
    uint32_t renew(uint32_t slot) {
        const uint32_t version = (slotStates[slot] >> watchSlotBits) + 1;
        slotStates[slot] = watchOf(slot, version);
        return version;
    }
    // Drops slot's record, when valid.
    void drop(uint32_t slot) {
        if (valid(slot)) slotStates[slot] ^= 1;
    }
    // Drops the record w names when it is still valid; whether it was.
    bool dropLive(WATCH w) {
        if (!live(w)) return false;
        slotStates[watchSlot(w)] ^= 1;
        return true;
    }
    // Keeps counters as slot's record, watched by the atoms the propagation
    // assigned from logStart on and those in forced (once each, the assumed
    // atom first); the number of atoms read. Counts the records kept again
    // (and, in the checked build, those that came out as before) in work.
    size_t keep(uint32_t slot, const HEURISTICINFO& record, const INTERPRETATION& I, size_t logStart,
                const std::vector<int32_t>& forced, WORKCOUNTERS& work);
    // Drops every record atom's list watches; dropped(a) for the assumed
    // atom a of each that was valid.
    template <class DROPPED>
    void dropWatchersOf(int32_t atom, DROPPED&& dropped) {
        WATCHLIST& list = watchLists[size_t(atom)];
        for (uint32_t i = 0; i < list.size; ++i) {
            const uint32_t slot = watchSlot(list.watches[i]);
            assert(slot < slotStates.size());
            uint32_t& s = slotStates[slot];
            if (s == list.watches[i]) {
                dropped(atomOfSlot(slot));
                s ^= 1;
            }
        }
        list.size = 0;
    }
    // Drops the records still watched in a group's list (dropped: as in
    // dropWatchersOf) and empties it.
    template <class DROPPED>
    void dropGroup(std::vector<WATCH>& watches, DROPPED&& dropped) {
        for (WATCH w : watches)
            if (dropLive(w)) dropped(atomOfSlot(watchSlot(w)));
        watches.clear();
    }
    // Adds slot's valid record to a group's list (rid of dead watches first
    // when full, as a watch list is).
    void addGroupWatch(std::vector<WATCH>& list, uint32_t slot);
    // Every valid record is watched by the atom it assumed.
    bool ownWatchBroken(INVARIANTFINDING& f) const;
    // A test's damage: the watch list of the first valid record's atom emptied.
    void forgetFirstOwnWatch();
    // A test's damage: every valid record claims one atom decided more.
    void inflateRecords();

private:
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
    // Per atom: the records that assigned it and (in the same cache line)
    // the last keep that listed it.
    struct WATCHLIST {
        WATCH* watches = nullptr;  // a block of listArena: capacity 4 << k watches, size class k
        uint32_t size = 0, capacity = 0;
        uint32_t mark = 0;  // watchStamp of the last registration
    };
    static_assert(sizeof(void*) != 8 || sizeof(WATCHLIST) == 24, "WATCHLIST is three words");

    WATCH watchOf(uint32_t slot, uint32_t version) const { return slot | version << watchSlotBits; }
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

    uint32_t watchSlotBits = 31;
    std::vector<LOOKAHEADSLOT, LARGEALLOCATOR<LOOKAHEADSLOT>> lookaheadSlots;  // slotsPerAtom per atom
    // Per slot: the watch of its record while that is valid, the same with
    // the slot's lowest bit flipped while not (version 0 at first); apart
    // from the records, so that watch upkeep reads one small array.
    std::vector<uint32_t> slotStates;
    BLOCKARENA listArena;
    std::vector<WATCHLIST> watchLists;
    std::vector<int32_t> keptReaders;  // keep's scratch: the atoms read
    uint32_t watchStamp = 0;
};

}  // namespace veltra
