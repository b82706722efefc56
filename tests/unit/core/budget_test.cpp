// The budget vocabulary: the exact courses of limits and delays (a run's
// course depends on every step), and the boundaries of shares, caps and
// trials.
#include "core/budget.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/tunables.h"

using namespace veltra;

namespace {

using CONFLICTS =
    LIMIT<int64_t, tunables::oracleFirstConflicts, tunables::oracleLeastConflicts, tunables::oracleMostConflicts>;

// With these tunables, the expected figures imply the limit starts and resets at 1000, has a least
// of 1000 and a most of 100000. Growing doubles it up to the most, so 64000 gives 100000 rather
// than 128000.
TEST(Limit, DoublesUpToTheMostAndMovesHalfwayBackToTheLeast) {
    CONFLICTS limit;
    std::vector<int64_t> grown;
    // The comma expression grows first and then records the new value, so each entry is the value
    // after one more step.
    for (int i = 0; i < 9; ++i) grown.push_back((limit.grow(), limit.value));
    EXPECT_EQ(grown, (std::vector<int64_t>{2000, 4000, 8000, 16000, 32000, 64000, 100000, 100000, 100000}));
    std::vector<int64_t> shrunk;
    while (shrunk.empty() || shrunk.back() != 1000) shrunk.push_back((limit.shrink(), limit.value));
    // Each shrink moves halfway back to the least, rounding down. For example, 100000 gives 50500,
    // and 13375 gives 7187. Once 1001 is reached, the next shrink lands on 1000, which ends the
    // loop.
    EXPECT_EQ(shrunk, (std::vector<int64_t>{50500, 25750, 13375, 7187, 4093, 2546, 1773, 1386, 1193, 1096, 1048,
                                             1024, 1012, 1006, 1003, 1001, 1000}));
    // Shrinking at the least leaves the value there.
    limit.shrink();
    EXPECT_EQ(limit.value, 1000);
    limit.grow();
    // Reset returns to the first value whatever growth came before it.
    limit.reset();
    EXPECT_EQ(limit.value, 1000);
}

// The expected values fit half the value plus half the least, each rounded down and never below
// the least. With a least of 1, 25 gives 12 and 1 stays 1. Growth is still capped at 100, so 64
// gives 100.
TEST(Limit, FromALeastOfOneShrinkingHalvesRoundingDown) {
    LIMIT<uint32_t, 32, 1, 100> limit;
    const std::vector<std::pair<bool, uint32_t>> steps = {
        {false, 16}, {false, 8}, {true, 16}, {false, 8}, {false, 4}, {false, 2}, {false, 1}, {false, 1},
        {true, 2},   {true, 4},  {true, 8},  {true, 16}, {true, 32}, {true, 64}, {true, 100}, {false, 50},
        {false, 25}, {false, 12}, {false, 6}, {false, 3}, {false, 1}};
    for (size_t i = 0; i < steps.size(); ++i) {
        // The flag of each step picks grow or shrink, and the index in the message names the step
        // that fails.
        steps[i].first ? limit.grow() : limit.shrink();
        EXPECT_EQ(limit.value, steps[i].second) << "step " << i;
    }
}

TEST(Delay, DueOnEveryIntervalthOccasionAsTheIntervalMoves) {
    DELAY<uint32_t, 4, 1, 16> delay;
    // Occasions are numbered from 1 within each call. The delay's own count carries over between
    // calls, so each call starts where the last due point left it.
    auto dueAt = [&delay](int occasions) {
        std::vector<int> due;
        for (int i = 1; i <= occasions; ++i)
            if (delay.due()) due.push_back(i);
        return due;
    };
    EXPECT_EQ(dueAt(12), (std::vector<int>{4, 8, 12}));
    delay.every.grow();  // 8
    EXPECT_EQ(dueAt(16), (std::vector<int>{8, 16}));
    delay.every.shrink();
    delay.every.shrink();  // 2
    // The interval is now 2 (8 halved twice), so occasions 2 and 4 are due. The fifth is counted
    // but not yet due.
    EXPECT_EQ(dueAt(5), (std::vector<int>{2, 4}));
    // One occasion counted before a reset is forgotten with it.
    delay.reset();
    EXPECT_EQ(delay.every.value, 4u);
    // After the reset, the leftover fifth occasion no longer counts, so with the interval back at
    // 4 only the fourth is due.
    EXPECT_EQ(dueAt(4), (std::vector<int>{4}));
    // Doubled at every run, as the oracle's retries of a level that does not pay.
    DELAY<uint32_t, 2, 2, 8> retry;
    std::vector<int> asked;
    for (int i = 1; i <= 40; ++i)
        if (retry.due()) asked.push_back(i), retry.every.grow();
    EXPECT_EQ(asked, (std::vector<int>{2, 6, 14, 22, 30, 38}));
}

// The allowance is the floor plus the reference divided by 16 (rounded down) plus what was earned.
// For example, 1600 gives 1000 + 100 + 7 = 1107, and 15 adds nothing.
TEST(Share, FloorPlusAPartOfTheReferencePlusWhatWasEarned) {
    constexpr SHARE share{1000, 16};
    const struct {
        uint64_t reference, earned, allowance;
    } cases[] = {{0, 0, 1000}, {15, 0, 1000}, {16, 0, 1001}, {1600, 7, 1107}, {uint64_t(1) << 40, 0, 1000 + (uint64_t(1) << 36)}};
    for (const auto& c : cases) EXPECT_EQ(share.allowance(c.reference, c.earned), c.allowance) << c.reference;
    static_assert(share.allowance(32, 1) == 1003, "usable in constant expressions");
}

// The cap allows an addition only while used plus added stays at or below the cap, so filling it
// exactly is allowed.
TEST(Cap, AllowsUpToTheMostInclusive) {
    constexpr CAP cap{tunables::learntLiteralsCap};
    EXPECT_TRUE(cap.allows(0, tunables::learntLiteralsCap));
    EXPECT_TRUE(cap.allows(tunables::learntLiteralsCap - 3, 3));
    EXPECT_FALSE(cap.allows(tunables::learntLiteralsCap - 3, 4));
    EXPECT_FALSE(cap.allows(tunables::learntLiteralsCap, 1));
}

TEST(Trial, JudgedOnlyPastItsOccasionsAndFailedAboveItsPrice) {
    constexpr TRIAL trial{tunables::backjumpTrialWalks, tunables::backjumpWalksPerSkip};
    const struct {
        uint64_t occasions, successes;
        bool failed;
    } cases[] = {
        {8191, 0, false},   // before the trial: never judged
        {8192, 0, true},    // nothing paid
        {8192, 31, true},   // 31 * 256 = 7936 < 8192
        {8192, 32, false},  // 32 * 256 = 8192: exactly at the price
        {8193, 32, true},
        {1u << 20, 4096, false},
    };
    // Each case prints its occasions and successes, so a failing boundary is easy to identify.
    for (const auto& c : cases)
        EXPECT_EQ(trial.failed(c.occasions, c.successes), c.failed) << c.occasions << " " << c.successes;
    // Being overpriced depends only on the price: 0 successes cannot pay for 10 occasions, even
    // though the trial has not been reached.
    EXPECT_TRUE(trial.overpriced(10, 0));
    EXPECT_FALSE(trial.reached(8191));
}

}  // namespace
