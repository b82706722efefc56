// core/budget.h: the vocabulary of the search's self-throttling policies:
// how much work a technique may spend (SHARE, CAP), how its limits move with
// its success (LIMIT, DELAY) and when it is given up (TRIAL). Their figures
// are rows of core/tunables.h; each is a few integer operations inline.
#pragma once
#include <algorithm>
#include <cstdint>

namespace veltra {

// Work a technique may spend over a run: a floor, one part in divisor of a
// reference work (the search's own), and what it earned by paying (work it
// spared), so that where it never pays it costs a bounded share of the run.
struct SHARE {
    uint64_t floor;    // work always allowed
    uint64_t divisor;  // the reference work's share is one part in divisor
    constexpr uint64_t allowance(uint64_t reference, uint64_t earned) const {
        return floor + reference / divisor + earned;
    }
};

// A bound on what a technique keeps (literals of learnt nogoods or clauses),
// so that its memory stays bounded over a run.
struct CAP {
    uint64_t most;
    constexpr bool allows(uint64_t kept, uint64_t more) const { return kept + more <= most; }
};

// A limit (conflicts, an interval in occasions) within [LEAST, MOST]: it
// doubles while the technique it bounds falls short, and moves halfway back
// to LEAST (rounded down) when the technique does not; from LEAST = 1 that is
// plain halving.
template <class T, T FIRST, T LEAST, T MOST>
struct LIMIT {
    static_assert(0 < LEAST && LEAST <= FIRST && FIRST <= MOST, "a limit's bounds");
    T value = FIRST;
    void reset() { value = FIRST; }
    void grow() { value = std::min<T>(MOST, value * 2); }
    void shrink() { value = std::max<T>(LEAST, value / 2 + LEAST / 2); }
};

// A technique run on every every.value-th occasion only: the interval grows
// while it does not pay and shrinks when it pays (or grows at each run, where
// a run is itself the test of whether it pays again).
template <class T, T FIRST, T LEAST, T MOST>
struct DELAY {
    T skipped = 0;  // occasions since it last ran
    LIMIT<T, FIRST, LEAST, MOST> every;
    void reset() {
        skipped = 0;
        every.reset();
    }
    // Counts an occasion; true when the technique runs at it.
    bool due() {
        if (++skipped < every.value) return false;
        skipped = 0;
        return true;
    }
};

// A technique that must pay its way: once its occasions (walks, conflicts)
// reach trial, it is given up where they came to more than price per
// success (levels skipped, refutations).
struct TRIAL {
    uint64_t trial;  // occasions before it is judged
    uint64_t price;  // occasions one success may cost
    constexpr bool reached(uint64_t occasions) const { return occasions >= trial; }
    constexpr bool overpriced(uint64_t occasions, uint64_t successes) const { return occasions > price * successes; }
    constexpr bool failed(uint64_t occasions, uint64_t successes) const {
        return reached(occasions) && overpriced(occasions, successes);
    }
};

}  // namespace veltra
