// generator/nogoods.h: failures kept as nogoods of the choices they depend
// on, so that a branch that meets the same choices again fails at once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace veltra {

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

// The nogoods of a run (their functions are in nogoods.cpp).
struct NOGOODS {
    std::vector<NOGOODLITERAL> levelChoices;  // per level: the choice that opened it
    std::vector<NOGOODLITERAL> literals;
    std::vector<uint32_t> starts;                // nogood k: literals [starts[k], starts[k + 1])
    std::vector<std::vector<uint32_t>> watches;  // per atom: nogoods watching it
    size_t scanned = 0;                          // atomLog entries tested
    std::vector<int32_t> scratch;
};

}  // namespace veltra
