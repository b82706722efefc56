// generator/reusepolicy.h: which lookahead records are worth keeping, and
// whether keeping them pays at all (the functions are in lookaheadcache.cpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/tunables.h"
#include "generator/reuserecords.h"
#include "generator/workcounters.h"

namespace veltra {

// A record costs a watch per atom it read. Records that read more than
// reuseLargeRecord atoms are kept only while their watches fit a budget
// linear in the atoms (beyond it their units are redone instead), so
// lookaheads that each reach most of a large program do not leave a
// quadratic table of watches.
//
// A record that read many atoms (a lookahead along a long chain) is dropped
// by a change anywhere near any of them, often before any computation could
// reuse it: then its watches cost and save nothing. Per size class (the log2
// of the atoms read, from reuseShortLivedFromClass on): of the records kept
// lately and still valid when their computation ended, those still valid
// when the next one ended. Every such record is judged then, whether it
// lives on or not (were only the dropped ones counted, as they fall, a class
// whose records live would hardly be heard of). In a class where fewer than
// one in reuseOutliveOneIn outlived the next computation, only one record in
// reuseSampleOneIn is kept (to go on measuring); the units of the others are
// redone at the next computation, as they would have been.
class KEEPINGPOLICY {
public:
    // A run's start: every class kept, the budget full, the counts of the
    // search so far as the marks the weighing starts from.
    void start(size_t atoms, uint32_t failures, const WORKCOUNTERS& work);
    // Frees the lists of records waiting to be judged.
    void release();
    // Whether the budget has room for a record of reads atoms read.
    bool affordable(size_t reads) const {
        return reads <= tunables::reuseLargeRecord || reads <= largeRecordBudget;
    }
    // A record of reads atoms was kept: its share of the budget.
    void spend(size_t reads) {
        if (reads > tunables::reuseLargeRecord) largeRecordBudget -= reads;
    }
    // Whether the running computation's failed lookaheads are common, from
    // the search's counts of failed and run lookaheads.
    bool failing(uint32_t failures, uint64_t run) const {
        return failuresCommon(failures - failuresBefore, run - runBefore);
    }
    // Whether failed lookaheads are common among run ones.
    static bool failuresCommon(uint64_t failed, uint64_t run) {
        return failed * tunables::reuseFailuresCommonOneIn > run;
    }
    // Whether a record that read about reads atoms is kept. While failed
    // lookaheads are common in the running computation (failing), records
    // of many reads hardly outlive it: none is kept then (their units are
    // redone at the next computation, as they would have been). Counts the
    // sample of a class that is off.
    bool keepsRecordOf(size_t reads, bool failing);
    // The record of watch w, of reads atoms read, was kept.
    void noteKept(WATCH w, size_t reads) {
        const uint32_t c = sizeClassOf(reads);
        if (c >= tunables::reuseShortLivedFromClass) keptNow.push_back(KEPTRECORD{w, c});
    }
    // At the end of a computation: the records kept in the one before are
    // judged, and this one's still valid wait for the next. Those already
    // dropped within their own computation (by the complements of failed
    // lookaheads) are not judged: what dropped them says nothing of what the
    // next choice leaves.
    void judgeKeptRecords(const RECORDTABLE& records);
    // After each computation (the records judged): whether keeping records
    // and units stops for the run, from the search's counts; unitsActive:
    // kept units were in use, atoms the program's.
    bool reusedTooLittle(const WORKCOUNTERS& work, bool unitsActive, size_t atoms);
    // The counts of the computation that begins.
    void computationStarts(uint32_t failures, uint64_t run) {
        failuresBefore = failures;
        runBefore = run;
    }
    // The computations weighed so far.
    uint64_t computations() const { return reuseComputations; }
    // Whether records of about reads atoms are kept (not only sampled).
    bool classKept(size_t reads) const { return sizeClasses[sizeClassOf(reads)].keep; }

private:
    static uint32_t sizeClassOf(size_t reads) {
        uint32_t c = 0;
        while (c + 1 < tunables::reuseSizeClasses && (size_t(2) << c) <= reads) ++c;
        return c;
    }
    struct SIZECLASS {
        uint32_t judged = 0, outlived = 0, sampled = 0;
        bool keep = true;
    };
    // The records of the classes of many reads kept in this computation, and
    // those of the one before still valid when it ended, with the watch of each.
    struct KEPTRECORD {
        WATCH watch;
        uint32_t sizeClass;
    };
    SIZECLASS sizeClasses[tunables::reuseSizeClasses];
    std::vector<KEPTRECORD> keptNow, keptBefore;
    size_t largeRecordBudget = 0;
    // The failed lookaheads and the lookaheads run before the running
    // computation.
    uint32_t failuresBefore = 0;
    uint64_t runBefore = 0;
    // The share of the lookaheads' atoms reused, weighed after every
    // reuseWindow computations since the marks.
    uint64_t reuseComputations = 0, reuseRunMark = 0, reusePerformedMark = 0, reuseVisitedMark = 0;
    // The same counts after the first computation, which has nothing to
    // reuse yet: the first looks weigh the computations after it.
    uint64_t firstRun = 0, firstPerformed = 0, firstVisited = 0;
};

}  // namespace veltra
