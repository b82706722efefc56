// generator/aggregates.h: what the search keeps about aggregates beside the
// bounds of the aggregate functions themselves: the aggregate atoms' guards,
// the counts that let a #times or a #max/#min skip a rescan, where the
// scans forcing a set's elements resume, and the registration of one
// indexing (the functions are in aggregates.cpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "generator/records.h"

namespace veltra {

struct INTERPRETATION;

struct AGGREGATESTATE {
    // Per atom, fixed at construction: index into aggregateAtomInfo, -1 for
    // other atoms.
    std::vector<int32_t> aggregateAtomSlot;
    std::vector<AGGREGATEATOMINFO> aggregateAtomInfo;
    // Per aggregate index, for #times: the factor of the elements that were
    // true before the run (the upper bound without the ground set), used to
    // recompute a saturated upper bound.
    std::vector<int64_t> timesBase;
    // Per aggregate index, for #times: elements of the ground set with a
    // value of at least 2 that are not false. From 62 on the product is
    // certainly saturated (with a base of at least 1).
    std::vector<int32_t> timesFactors;
    // Per aggregate index, for #max and #min: the elements of its set whose
    // atom is true (must-be-true does not count), kept as atoms are assigned
    // and as levels are undone. The false aggregate atom's handler asks
    // whether there is one at every event of the set.
    std::vector<int32_t> trueElements;
    OCCURRENCES<int32_t> extremeMemberships;  // per atom: the #max and #min sets it is an element of
    void countTrueElement(int32_t atom) {
        if (extremeMemberships.items.empty()) return;
        for (int32_t g : extremeMemberships[atom]) ++trueElements[g];
    }
    // Before the atoms of the level are restored: an atom made true on the
    // level leaves the count of its sets.
    void uncountUndoneTrueElements(const INTERPRETATION& interpretation);
    // Per aggregate index: how many elements of its set, counted from the
    // last one (the order of the #sum and #times scans), are known to be
    // decided. The scans forcing the elements of an aggregate atom resume
    // there instead of passing the decided elements again at every event of
    // the set (n events each rescanning n elements). Past the aggregates, one
    // entry per aggregate-atom slot (rangeDecided): 1 once every element of
    // the #max or #min set whose value lies between the atom's guards is
    // decided, for the scan that makes them false. A level's changes are
    // saved on decidedTrail and restored when it is undone.
    struct DECIDEDSAVE {
        int32_t aggregate;
        int32_t level;
        uint32_t suffix;  // before the level changed it
    };
    std::vector<uint32_t> decidedSuffix;
    std::vector<uint32_t> decidedSavedAt;  // per aggregate: trail position of its latest save
    std::vector<DECIDEDSAVE> decidedTrail;
    int32_t rangeDecided(int32_t slot) const { return int32_t(aggregateSeen.size()) + slot; }
    // Sets the suffix of aggregate at the search's level, saved first.
    void setDecidedSuffix(int32_t aggregate, size_t suffix, int32_t level);
    // Restores the suffixes changed above level.
    void undoDecidedSuffixes(int32_t level);
    // Registration scratch of one indexing: aggregates met, (aggregate, atom)
    // pairs, per aggregate index and per aggregate-atom slot whether met.
    std::vector<int32_t> registeredAggregates;
    std::vector<std::pair<int32_t, int32_t>> registeredAtoms;
    std::vector<uint8_t> aggregateSeen;
    std::vector<uint8_t> aggregateAtomSeen;
    // The start of a run's indexing: nothing registered, every count zero,
    // for the given number of aggregate indices.
    void startRun(size_t aggregates);
};

}  // namespace veltra
