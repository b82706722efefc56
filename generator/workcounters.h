// generator/workcounters.h: counts of the search's work that the statistics
// do not report; tests read them to see that a shortcut saves what it
// should and that the search did what it did before.
#pragma once
#include <cstdint>

namespace veltra {

// Counts that only tests read and that hot loops would write (marked
// "checked build" below) are kept only in the checked build, where the
// invariants are checked (VELTRA_CHECK_INVARIANTS): Release stays at 0 and
// pays nothing for them. Tests reading them skip elsewhere.
#ifdef VELTRA_CHECK_INVARIANTS
inline constexpr bool countingTestWork = true;
#else
inline constexpr bool countingTestWork = false;
#endif

struct WORKCOUNTERS {
    // Rules examined by the choice without heuristics (checked build).
    uint64_t choiceRulesScanned = 0;
    // Lookahead propagations actually run (lookaheadsPerformed also counts
    // the reused ones).
    uint64_t lookaheadsRun = 0;
    uint64_t watchesKept = 0;  // watches added for kept lookahead records
    // Set elements passed by the scans forcing an aggregate atom's elements
    // (#count, #sum and #times; #max and #min making a range false).
    uint64_t aggregateElementsScanned = 0;
    // Atoms visited by the counting and lookahead passes of the
    // possibly-true computations (with kept units: the units redone).
    uint64_t possiblyTrueAtomsVisited = 0;
    uint64_t levelsSkipped = 0;  // levels left without trying their remaining choices
    uint64_t conflictWalks = 0;  // failures whose levels were collected
    uint64_t nogoodsLearned = 0, nogoodPrunes = 0;
    uint64_t gusAtomsVisited = 0;  // atoms the unfounded-set steps visited (checked build)
    uint64_t eventsHandled = 0;    // events propagated, lookaheads' included (checked build)
    // Atoms the lookaheads run assigned, and those the lookaheads performed
    // assigned (kept records and units counted with what they stand for):
    // what reuse saves, weighed by the propagations' sizes.
    uint64_t lookaheadAtomsRun = 0, lookaheadAtomsPerformed = 0;
    // Kept records that replaced an earlier record of their literal, and
    // (counted in the checked build only) those of them whose counts came
    // out as before: reruns that a finer test of what changed could have
    // spared. (A slot whose version wrapped around counts as never kept.)
    uint64_t recordsRedone = 0, recordsRedoneAlike = 0;
    // The computations of candidates after which reuse weighed itself and
    // stopped keeping records (0: it did not).
    uint64_t reuseStoppedAfter = 0;
    // Atoms the search's own branches assigned, counted as they are undone.
    uint64_t pathAtoms = 0;
    // A digest of the level sets of the failed lookaheads (the checked
    // build's; 0 elsewhere).
    uint64_t lookaheadFailureDigest = 0;
};

}  // namespace veltra
