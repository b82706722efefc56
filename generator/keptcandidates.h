// generator/keptcandidates.h: possibly-true literals kept across levels,
// each atom's share of a computation redone only when something it read
// changed (the functions are in keptcandidates.cpp).
#pragma once
#include <cassert>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/blockpool.h"
#include "core/cost.h"
#include "generator/records.h"
#include "generator/reuserecords.h"

namespace veltra {

class MODELGENERATOR;
struct INTERPRETATION;
struct INVARIANTFINDING;
struct PACKEDKEY;
struct PTCANDIDATES;

// Entry positions per unit: the literal, the twin head atom, the negative literal.
constexpr uint32_t entriesPerUnit = 3;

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
    uint64_t position;  // unit * entriesPerUnit + 0 literal, 1 twin head atom, 2 negative literal
    int32_t own[HEURISTICINFO::counterCount], complement[HEURISTICINFO::counterCount];
};
// A heap slot; its key lies at the slot's place in heapKeys, so that
// sifting compares slots without reading the entries.
struct KEPTSLOT {
    uint64_t position;
    int32_t id;
};
// The key of a kept entry, fixed when a run starts: packed where the
// criteria allow it (plan), else rankingKey's numbers.
struct KEPTKEY {
    size_t width = 0;  // key numbers per entry
    bool packed = false;
    std::unique_ptr<PACKEDKEY> plan;
};

class KEPTCANDIDATES {
public:
    // A run's start: whether it may keep them (with the reuse on and
    // criteria that rank by key), and the key of their entries.
    void startRun(const MODELGENERATOR& g, bool reuseOn, bool withCosts, uint32_t costSlots);
    // The reuse stopped: the kept units end, unless a pass runs (which
    // finishes over every remaining unit and ends them itself).
    void reuseStopped() {
        if (!u.inPass) reset();
    }
    bool wanted() const { return u.wanted; }
    bool active() const { return u.active; }
    // A pass redoes units; position: the unit being redone.
    bool inPass() const { return u.inPass; }
    int32_t position() const { return u.position; }
    // The last computation went on in passes without kept units.
    bool endedInPasses() const { return u.endedInPasses; }
    // Every unit dirty, from the interpretation as it is.
    void start(MODELGENERATOR& g, const INTERPRETATION& I);
    // The candidates from the kept units, the dirty ones redone. False when
    // the level is inconsistent.
    bool compute(MODELGENERATOR& g, PTCANDIDATES& list, INTERPRETATION& I);
    // The unit of atom is redone at the next computation (or later in this pass).
    void markUnit(int32_t atom) {
        assert(atom >= 0 && size_t(atom) < u.looked.size());
        u.dirtyUnits[size_t(atom) >> 6] |= uint64_t(1) << (atom & 63);
    }
    // A kept record of atom was dropped: its unit, and that of its twin's owner.
    void recordDropped(int32_t atom) {
        if (!u.active) return;
        markUnit(atom);
        // A twin head atom's record is taken by the unit that ranked it.
        if (u.twinOwner[size_t(atom)] >= 0) markUnit(u.twinOwner[size_t(atom)]);
    }
    // Something atom's unit read changed: its counting share and its unit.
    void readerChanged(int32_t atom) {
        if (!u.active) return;
        if (!u.countDirty[size_t(atom)]) {
            u.countDirty[size_t(atom)] = 1;
            u.countDirtyList.push_back(atom);
        }
        markUnit(atom);
    }
    // Whether the positive literal of x counts as tried in the running pass.
    bool triedPositiveInPass(int32_t x) const {
        // Units before the one being redone are final for this computation.
        const int32_t p = u.position;
        return (x < p && (u.looked[size_t(x)] & 1)) || (u.twinOwner[size_t(x)] >= 0 && u.twinOwner[size_t(x)] < p);
    }
    // The unit being redone ranked an entry at its position sub.
    void keepEntry(MODELGENERATOR& g, int sub, int32_t atom, bool negative, const HEURISTICINFO& record,
                   const HEURISTICINFO* complement);
    // The unit being redone took h as the twin head atom of its atom a.
    void setTwin(int32_t a, int32_t h) { u.twin[size_t(a)] = h; }
    // A lookahead ran and its record was not kept: its unit is volatile.
    void noteUnkeptLookahead() { u.unkeptLookahead = true; }
    bool unkeptLookahead() const { return u.unkeptLookahead; }
    void setUnkeptLookahead(bool unkept) { u.unkeptLookahead = unkept; }
    size_t entryCount() const { return u.heap.size(); }
    // The bookkeeping of the units between computations.
    bool brokenInvariant(const MODELGENERATOR& g, INVARIANTFINDING& f) const;
    // A test's damage to the kept units (reusecheck.h).
    void damage(int what);

private:
    struct UNITS {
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
        std::vector<int32_t> entryOf;  // entriesPerUnit per unit; -1 none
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
    void reset() { u = UNITS(); }
    bool redoUnit(MODELGENERATOR& g, PTCANDIDATES& list, int32_t atom, uint32_t& failed, INTERPRETATION& I);
    // The counting pass and the average filter, before the lookahead pass.
    void recountDirtyUnits(MODELGENERATOR& g, const INTERPRETATION& I);
    // The lookahead pass over the dirty units; false when the level is inconsistent.
    bool lookaheadPass(MODELGENERATOR& g, PTCANDIDATES& list, uint32_t& failed, bool& reuseStopped,
                       INTERPRETATION& I);
    // Every lookahead failed: the passes go on without kept units.
    bool finishInPasses(MODELGENERATOR& g, PTCANDIDATES& list, INTERPRETATION& I);
    void recountUnit(MODELGENERATOR& g, int32_t atom, const INTERPRETATION& I);
    int32_t nextDirtyUnit(int32_t from) const;
    void dropEntry(int32_t entry);
    bool keyBetter(const __int128* x, uint64_t xPosition, const __int128* y, uint64_t yPosition) const;
    void sift(uint32_t index);
    void fillFromEntries(PTCANDIDATES& list);
    void keyOf(const MODELGENERATOR& g, const HEURISTICINFO& record, const HEURISTICINFO* complement,
               __int128* key) const;
    bool costRaisesKeptCost(const INTERPRETATION& I);
    void keepEntryCosts(int32_t entry, const HEURISTICINFO& record, const HEURISTICINFO* complement);
    void markCostlyRecords(const MODELGENERATOR& g, const INTERPRETATION& I);

    UNITS u;
    KEPTKEY keyShape;          // the ranking key of the entries
    uint32_t costSlotCount = 0;  // cost slots per entry record, fixed for the run
};

}  // namespace veltra
