// generator/offerindex.h: the rules that may offer a choice to the search
// without heuristics, as set bits (the functions are in search.cpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace veltra {

// The choice without heuristics keeps the rules that may offer a choice
// (open, positive body true) as set bits, so that finding the first one
// skips decided rules instead of rescanning them from the first rule. A
// bit is set when a rule's positive body becomes true, cleared when a
// scan finds that the rule offers nothing (it cannot offer again deeper
// down unless its positive body becomes true again), and set again when
// the level of that scan is left.
struct OFFERINDEX {
    std::vector<uint64_t> bits;     // one bit per ground rule
    std::vector<uint64_t> summary;  // one bit per non-zero word of bits
    std::vector<uint32_t> cleared;  // rules cleared by scans, oldest first
    bool active = false;

    // No rule marked, for ruleCount rules.
    void reset(size_t ruleCount);
    void mark(size_t rule) {
        bits[rule >> 6] |= uint64_t(1) << (rule & 63);
        summary[rule >> 12] |= uint64_t(1) << ((rule >> 6) & 63);
    }
    // Clears rule's bit, noted on cleared.
    void clear(size_t rule);
    // Marks again the rules cleared since cleared had count entries.
    void restore(size_t count) {
        while (cleared.size() > count) {
            mark(cleared.back());
            cleared.pop_back();
        }
    }
    // The first marked rule from 'from' on, ruleCount when there is none.
    size_t next(size_t from, size_t ruleCount) const;
};

}  // namespace veltra
