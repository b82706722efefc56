// generator/reasonwalk.h: why each atom holds its value, and the walk that
// finds the levels a failure depends on by following reasons back to
// choices: the search then leaves the levels the failure does not depend on
// at once (backjump.cpp).
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "analysis/depgraph.h"
#include "generator/records.h"

namespace veltra {

struct INTERPRETATION;
struct PROGRAMLAYOUT;

// Why an atom holds its value, for backjumping: the choice levels a conflict
// depends on are found by following reasons back to choices. A value whose
// reason is unknown depends on every level up to its own.
//   REASON_RULE, REASON_CONSTRAINT: the other atoms of that rule or
//   constraint (data: its index); REASON_SUPPORT: atom data and the atoms of
//   the rules with data in the head (data lost its last support, or its
//   single support forced the value); REASON_COMPLEMENT: a failed branch or
//   lookahead, whose levels are levelSets[data]; REASON_ATOM: atom data
//   itself (conflicts only); REASON_UNFOUNDED: the unfounded set
//   unfoundedRecords[data] the value was falsified with (for each rule
//   with a head atom in it and no positive body atom in it, the literal
//   that kept the rule from founding).
enum : int32_t {
    REASON_UNKNOWN,
    REASON_CHOICE,
    REASON_COMPLEMENT,
    REASON_RULE,
    REASON_CONSTRAINT,
    REASON_SUPPORT,
    REASON_ATOM,
    REASON_UNFOUNDED
};
struct REASON {
    int32_t kind = REASON_UNKNOWN;
    int32_t data = 0;
};

// A set of choice levels: every level from 2 to prefix, and the levels at
// [begin, end) of levelSetLevels. Level 1 has no choice and is never listed.
// searched: the set rests on a branch that was searched to its end (an
// answer set found or a candidate set aside) rather than on a conflict: it
// holds for this search, but not wherever its choices meet again.
struct LEVELSET {
    int32_t prefix;
    uint32_t begin, end;
    bool searched;
};

// An unfounded set of the unfounded-set step, kept as a reason: its atoms
// are unfoundedRecordAtoms[begin, end), the step ran on component at level,
// with the atomLog at stamp (its first atom's assignStamp once false);
// conflict: its atom that was true or must-be-true, -1 if none. walked: the
// atomStamp of the last walk that met it; mark: that walk's unfoundedMark
// and closureMark of its atoms.
struct UNFOUNDEDRECORD {
    uint32_t begin, end;
    uint32_t stamp;
    int32_t level;
    int32_t component;
    int32_t conflict;
    uint32_t walked;
    uint32_t mark;
};

// The backjumping state of a run (the walk is in reasonwalk.cpp, the
// search's use of it in backjump.cpp).
struct BACKJUMPING {
    // Per atom the reason of its value, the level and the
    // atomLog position at which it was assigned (the first assignment when a
    // must-be-true atom became true; upgradeReasonOf holds why it did). A
    // level set is kept for each complement of a failed branch or lookahead,
    // while its level lasts. failPrefix and failLevels are the levels the
    // last failure depends on, conflictSeeds what the last conflict of
    // propagateEvents consisted of (empty: unknown).
    bool on = false;  // this run skips levels
    std::vector<REASON> reasonOf, upgradeReasonOf;
    std::vector<int32_t> assignLevel;
    std::vector<uint32_t> assignStamp;
    std::vector<REASON> conflictSeeds;
    std::vector<LEVELSET> levelSets;
    std::vector<int32_t> levelSetLevels;
    EVENTQUEUE pendingComplementSets;  // parallel to pendingComplements: level set or -1, atom
    int32_t failPrefix = 0;
    std::vector<int32_t> failLevels;
    std::vector<uint32_t> levelSeen, atomSeen;  // walk marks
    uint32_t levelStamp = 0, atomStamp = 0;
    std::vector<int32_t> walkStack;
    std::vector<std::pair<uint32_t, int32_t>> lemmaHeap;  // scratch of conflictLemma
    // The unfounded sets that are reasons, in assignment order. A record
    // whose first atom no longer holds the value it gave is dropped when the
    // next one is kept (the atoms of the others stay assigned).
    std::vector<UNFOUNDEDRECORD> unfoundedRecords;
    std::vector<int32_t> unfoundedRecordAtoms;
    // Per atom, the mark of a record the walk met: unfoundedMark while it is
    // in the record's set, closureMark while the walk needs it unfounded
    // (unfoundedMarkStamp: the last mark given).
    std::vector<uint32_t> unfoundedMark, closureMark;
    uint32_t unfoundedMarkStamp = 0;
    std::vector<int32_t> closureStack;
    // Off inside a lookahead whose reasons nothing will read (see
    // assumeAndPropagate): assignments then leave reasonOf, upgradeReasonOf,
    // assignLevel and assignStamp alone.
    bool notingReasons = true;
    bool failLearnable = false;  // failPrefix, failLevels come from a walk
    bool failSearched = false;   // they rest on a searched branch (see LEVELSET)
};

// One walk over the reasons of a run's values, as of the interpretation I
// at the current choice level. Each atom is expanded once; the levels met
// are marked, so that each is listed once in b.failLevels (b.failPrefix
// covers the levels from 2 up to it). Rules and constraints are read as the
// run keeps them (layout): heads, positive and negated body atoms in the
// records' order, without the records' indirections.
struct REASONWALK {
    BACKJUMPING& b;
    const INTERPRETATION& I;
    const PROGRAMLAYOUT& layout;
    const OCCURRENCES<GROUNDRULE*>& headOccurrences;  // per atom: the rules with it in the head
    const GROUNDRULE* ruleRecords;                     // rule k is ruleRecords[k]
    const GDG* gdg;                                    // its components, read by unfounded-set reasons
    int32_t level;

    // The marks of a walk made fresh: no atom or level met yet, none of
    // failLevels, an empty walkStack.
    void start();
    // What item names; self is the atom whose reason it is (-1 in a
    // conflict), limit the atomLog position of that atom's assignment.
    void expand(REASON item, int32_t self, uint32_t limit);
    // The reasons of the last conflict (b.conflictSeeds).
    void expandConflict();
    // The atoms the walk has met (b.walkStack) and those their reasons
    // name in turn, until none is left. A must-be-true atom that became
    // true also rests on what made it true.
    void expandAll();

private:
    void addLevel(int32_t l);
    void raisePrefix(int32_t l);
    void addSet(int32_t id);
    void visit(int32_t y, uint32_t limit);
    void visitRule(uint32_t k, uint32_t limit);
    template <class OTHER>
    int32_t lowestBlocker(uint32_t k, uint32_t limit, OTHER other) const;
    void visitBlocker(uint32_t k, int32_t h, uint32_t limit);
    void expandUnfounded(int32_t k, int32_t p);
};

}  // namespace veltra
