// Which records of many reads the lookahead cache keeps: a size class is
// judged by how many of its records outlive the computation after the one
// that kept them.
#include <gtest/gtest.h>

#include "generator/reusepolicy.h"

namespace veltra {
namespace {

// A table of records and the policy only, with records kept and dropped by
// hand; reads = 100 puts every record in one size class of many reads.
struct SLOTS {
    RECORDTABLE records;
    KEEPINGPOLICY policy;
    static constexpr size_t reads = 100;
    explicit SLOTS(uint32_t count) {
        records.start(count / slotsPerAtom + 1);
        policy.start(count, 0, WORKCOUNTERS());
    }
    // Keeps a record of slot when the class is kept or samples it (not
    // while the computation's failed lookaheads are common).
    bool keep(uint32_t slot, bool failing = false) {
        if (!policy.keepsRecordOf(reads, failing)) return false;
        records.renew(slot);
        policy.noteKept(records.current(slot), reads);
        return true;
    }
    void drop(uint32_t slot) { records.drop(slot); }
    void judge() { policy.judgeKeptRecords(records); }
    bool classKept() const { return policy.classKept(reads); }
    // Computations whose records are valid when they end and dropped in the
    // next, from slot next on, until the class is off (four at most).
    void keepRecordsThatDieAtTheNextChoice(uint32_t& next) {
        for (int computation = 0; computation < 4 && classKept(); ++computation) {
            const uint32_t first = next;
            for (int i = 0; i < 512; ++i) keep(next++);
            judge();
            for (uint32_t slot = first; slot < next; ++slot) drop(slot);
        }
        judge();
    }
};

TEST(KeptRecordClasses, RecordsDroppedWithinTheirOwnComputationAreNotJudged) {
    // Failed lookaheads apply their complements within a computation and
    // drop many records kept in it; the records kept afterwards live on.
    // Only the latter say what keeping the class is worth.
    SLOTS s(4096);
    for (int round = 0; round < 4; ++round) {
        for (uint32_t slot = 0; slot < 1024; ++slot) s.keep(slot);
        for (uint32_t slot = 0; slot < 1024; ++slot) s.drop(slot);
        s.judge();
    }
    for (uint32_t slot = 1024; slot < 2048; ++slot) EXPECT_TRUE(s.keep(slot));
    for (int computation = 0; computation < 3; ++computation) s.judge();
    EXPECT_TRUE(s.classKept());
}

TEST(KeptRecordClasses, AClassWhoseRecordsDieAtTheNextChoiceIsSampledUntilTheyLive) {
    SLOTS s(1 << 15);
    // Records valid when their computation ends and dropped in the next:
    // the class is then kept one record in sixteen.
    uint32_t next = 0;
    s.keepRecordsThatDieAtTheNextChoice(next);
    ASSERT_FALSE(s.classKept());
    uint32_t kept = 0;
    for (int i = 0; i < 1600; ++i) kept += s.keep(next++);
    EXPECT_EQ(kept, 100u);
    // The sampled records now live on: the class is kept again as soon as
    // a window of them is judged, though no record of it is ever dropped.
    for (int computation = 0; computation < 8 && !s.classKept(); ++computation) {
        for (int i = 0; i < 1600; ++i) s.keep(next++);
        s.judge();
    }
    EXPECT_TRUE(s.classKept());
}

TEST(KeptRecordClasses, WhileFailuresAreCommonNoRecordOfManyReadsIsKept) {
    // Complements of failed lookaheads change the assignment within the
    // computation; records of few reads are kept all the same, and the
    // sampling of a class that is off goes on where it was.
    SLOTS s(1 << 13);
    EXPECT_TRUE(s.policy.keepsRecordOf(10, true));
    for (uint32_t slot = 0; slot < 64; ++slot) EXPECT_FALSE(s.keep(slot, true));
    s.judge();
    s.judge();
    EXPECT_TRUE(s.classKept());
    // The class turned off: its records die at the next choice (as above).
    uint32_t next = 64;
    s.keepRecordsThatDieAtTheNextChoice(next);
    ASSERT_FALSE(s.classKept());
    uint32_t kept = 0;
    for (uint32_t i = 0; i < 160; ++i, ++next) {
        EXPECT_FALSE(s.keep(next, true));
        kept += s.keep(next);
    }
    EXPECT_EQ(kept, 10u);
}

}  // namespace
}  // namespace veltra
