// generator/heuristics.h: the ranking of lookahead records by comparison
// criteria, and the bounded list of possibly-true literals it fills.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "generator/records.h"

namespace veltra {

class MODELGENERATOR;
struct INTERPRETATION;

// One possibly-true literal with the records of its lookaheads.
struct PTCANDIDATE {
    int32_t atom = 0;
    bool negative = false;                          // the literal is "not atom"
    HEURISTICINFO literalInfo;                      // the literal made true
    std::unique_ptr<HEURISTICINFO> complementInfo;  // its complement made true; null under --nocomplpt
    // When every criterion of the list compares one value per entry: those
    // values, so that ranking compares them instead of the records.
    std::vector<__int128> key;
};

// One choice level's candidates, best first, at most capacity of them.
// A rejected or dropped entry becomes the spare whose records the next
// candidate overwrites, so ranking allocates only while the list grows.
struct PTCANDIDATES {
    MODELGENERATOR* generator = nullptr;
    INTERPRETATION* interpretation = nullptr;
    bool done = false;
    std::vector<std::unique_ptr<PTCANDIDATE>> candidates;  // best first; entryCount of them
    uint32_t capacity = 5;                                 // at least 1
    uint32_t entryCount = 0;
    std::unique_ptr<PTCANDIDATE> spare;  // a released entry, reused by the next candidate

    void clear() {
        candidates.clear();
        entryCount = 0;
    }
    // Removes entry i (kept as the spare).
    void remove(size_t i) {
        spare = std::move(candidates[i]);
        candidates.erase(candidates.begin() + ptrdiff_t(i));
        --entryCount;
    }
};

// Above 0 when a is better than b by criterion index c (0..37, 1000 and
// more reverse it), below 0 when worse, 0 when c does not tell them apart.
// An invalid index prints "N: Invalid heuristic comparison index." and ends
// the run with status 1.
int compareByCriterion(uint32_t c, const HEURISTICINFO& a, const HEURISTICINFO& b);
// The same for two entries, each judged by its own record combined with its
// complement's record by kind; criteria breaks worse/better ties (kinds 5-8).
int compareByCombinedCriterion(uint32_t c, int32_t kind, const PTCANDIDATE& a, const PTCANDIDATE& b,
                               const std::vector<int32_t>& criteria);
// A literal's own value a combined with its complement's value b; kinds
// above 8 give 0. Computed without overflow.
__int128 combineCounts(int32_t kind, __int128 a, __int128 b);
// The entry's two records combined into one (kinds above 8: all zero), as a
// record of 32-bit counters (values out of range are clamped).
HEURISTICINFO combineLookaheads(int32_t kind, const PTCANDIDATE& entry, const std::vector<int32_t>& criteria);
HEURISTICINFO scaleInfo(const HEURISTICINFO& x, int32_t factor);
bool combinedRecordsDisagree(int32_t kind, const PTCANDIDATE& a, const PTCANDIDATE& b,
                             const std::vector<int32_t>& criteria);
// Ranks a literal into the list: criteria with combineKinds while
// combine is set (--complpt), the literal's own records otherwise.
void considerCandidate(PTCANDIDATES& candidates, int32_t atom, bool negative, const HEURISTICINFO& record,
                       const HEURISTICINFO* complement, const std::vector<int32_t>& criteria,
                       const std::vector<int32_t>& combineKinds, bool combine);

// Whether every criterion of the list ranks records without costs by one
// number per entry; rankingKey then gives those numbers (one per
// criterion): entries compare as their keys do, lexicographically.
bool criteriaRankByKey(const std::vector<int32_t>& criteria);
void rankingKey(const HEURISTICINFO& record, const HEURISTICINFO* complement, const std::vector<int32_t>& criteria,
                const std::vector<int32_t>& combineKinds, bool combine, __int128* key);

// Records with costs (costSlots values each) rank by key too where the
// comparison of resulting costs only depends on their differences: the
// combinations that add (kinds 0 and 4 to 8), not those that multiply (1
// to 3). Criteria 7 and 8 then take costSlots numbers each, from the
// highest level down; rankingKey reads resulting costs less base, so that
// keys made from different bases compare as the records would (the base
// added to both records of an entry counts with the kind's weight).
// Entries ranked with combination have complement records.
bool criteriaRankByKeyWithCosts(const std::vector<int32_t>& criteria, const std::vector<int32_t>& combineKinds,
                                bool combine);
size_t rankingKeyWidth(const std::vector<int32_t>& criteria, uint32_t costSlots);
void rankingKey(const HEURISTICINFO& record, const HEURISTICINFO* complement, const std::vector<int32_t>& criteria,
                const std::vector<int32_t>& combineKinds, bool combine, __int128* key, const uint64_t* base,
                uint32_t costSlots);

// The ranking key of kept entries in few words, for lists whose criteria,
// with their kinds, each give a number of at most 64 bits from the counters
// of an entry's two records: a linear form of them under kinds 0 and 4 (of
// the own record alone without combination), or criterion 13 or 37.
// Criteria that give 0 for every record of the program are left out; two
// numbers share a word, the first in its high half, so that words compare
// lexicographically as the numbers do. Records carry no costs.
struct PACKEDKEY {
    struct TERM {
        int32_t counter;  // 0 to 11 the own record's, 12 to 23 the complement's
        int32_t factor;
    };
    struct COLUMN {
        int32_t criterion = 0, kind = 0;
        bool linear = false;
        uint32_t firstTerm = 0, endTerm = 0;  // the linear form's nonzero terms
    };
    std::vector<COLUMN> columns;
    std::vector<TERM> terms;
    bool combine = false;
    size_t words() const { return columns.empty() ? 1 : (columns.size() + 1) / 2; }
};
// False when the list does not pack (rankingKey's numbers apply).
// headCycles: whether the program has rules or atoms in cyclic disjunctive
// components; without them the head-cycle counters stay 0.
bool planPackedKey(const std::vector<int32_t>& criteria, const std::vector<int32_t>& combineKinds, bool combine,
                   bool headCycles, PACKEDKEY& plan);
void packedKey(const PACKEDKEY& plan, const HEURISTICINFO& record, const HEURISTICINFO* complement, __int128* key);

// Copies the counters and costs of src into dst; no allocation once dst has
// its cost vectors.
void copyRecord(HEURISTICINFO& dst, const HEURISTICINFO& src);
// Whether two records hold the same counters and costs.
bool sameRecord(const HEURISTICINFO& a, const HEURISTICINFO& b);

}  // namespace veltra
