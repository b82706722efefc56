// generator/nogoodstore.h: the nogoods a run keeps, each a set of choices no
// answer set lies below, and the watches that find one whose choices the
// search meets again.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace veltra {

struct INTERPRETATION;

// A failure whose levels a walk found holds for every interpretation
// with the choices of those levels: no answer set lies below them. It is
// kept as a nogood of those choices (atom and value), and a branch whose
// interpretation holds every literal of one is failed at once instead of
// searched again. Nogoods take no part in propagation or lookahead, so
// the heuristic sees what it saw without them and answer sets come in
// the same order; only subtrees without answer sets are skipped. Each
// nogood watches two literals (the latest choices first), found true
// through the atomLog entries made since the last test.
struct NOGOODLITERAL {
    int32_t atom, value;
};

// The nogoods of a run (which failures become nogoods: nogoods.cpp).
struct NOGOODSTORE {
    std::vector<NOGOODLITERAL> levelChoices;  // per level: the choice that opened it
    std::vector<NOGOODLITERAL> literals;
    std::vector<uint32_t> starts;                // nogood k: literals [starts[k], starts[k + 1])
    std::vector<std::vector<uint32_t>> watches;  // per atom: nogoods watching it
    size_t scanned = 0;                          // atomLog entries tested
    std::vector<int32_t> scratch;

    // A run begins with none.
    void clear();
    // Keeps the choices of levels (the latest first) as a nogood, with
    // atomCount atoms to watch; past the cap on their literals every nogood
    // is dropped first. False when some level has no choice kept.
    bool learn(const std::vector<int32_t>& levels, size_t atomCount);
    // The nogood whose every literal the interpretation holds, tested
    // through the atomLog entries made since the last test; -1 when none.
    int32_t violated(const INTERPRETATION& interpretation);
};

}  // namespace veltra
