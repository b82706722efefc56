// generator/layout.h: the ground program as a run keeps it for propagation:
// the rules' atoms laid out flat, the constraints as dense records with
// their counters, and per atom one cache line of the lists an event walks.
// Built at the start of a run from the ground records and the occurrence
// lists (layout.cpp), released at its end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/blockpool.h"
#include "core/flatlists.h"
#include "core/groundprogram.h"
#include "generator/records.h"

namespace veltra {

// The words of a constraint's record, from its handle on: openPos and
// openNeg (as the counters of a weak constraint; those of the ground records
// stay unused), its index, the numbers of positive and of negative literals,
// then the literals' atoms, the positive ones first.
enum : uint32_t {
    CONSTRAINT_OPENPOS,
    CONSTRAINT_OPENNEG,
    CONSTRAINT_INDEX,
    CONSTRAINT_POSITIVE,
    CONSTRAINT_NEGATIVE,
    CONSTRAINT_ATOMS
};
static_assert(CONSTRAINT_ATOMS >= 4, "handle / 4 tells the records apart");

// The lists of an atom's event block, in block order.
enum : uint32_t {
    EVENTS_HEAD,
    EVENTS_POSCONSTRAINT,
    EVENTS_NEGCONSTRAINT,
    EVENTS_POSBODY,
    EVENTS_NEGBODY,
    EVENTS_KINDS
};

// The list of kind in an atom's event block.
inline LISTVIEW<uint32_t> eventList(const uint32_t* run, uint32_t kind) {
    return LISTVIEW<uint32_t>{run + run[kind], run + run[kind + 1]};
}

struct PROGRAMLAYOUT {
    // The rules' atoms, read without the two indirections of a ground
    // record's head and body: rule k's atoms are ruleAtoms from
    // ruleShapes[k].start on, its head atoms, then its positive body atoms,
    // then its negated ones, each in the record's order.
    struct RULESHAPE {
        uint32_t start, heads, positive, negative;
    };
    std::vector<RULESHAPE> ruleShapes;
    std::vector<int32_t> ruleAtoms;
    // A copy of a rule's shape rides in its record's free words (the start,
    // and the three counts in 10, 11 and 11 bits), so that a handler that
    // holds the record reaches its atoms without waiting for the shape
    // table too; a rule with a count too large for them is marked
    // SHAPEAPART and read from the table (as is the one rule whose counts
    // pack to that mark).
    static constexpr uint32_t SHAPEAPART = UINT32_MAX;
    static uint32_t packedCounts(const RULESHAPE& s) {
        if (s.heads >= (1u << 10) || s.positive >= (1u << 11) || s.negative >= (1u << 11)) return SHAPEAPART;
        return s.heads | s.positive << 10 | s.negative << 21;
    }
    static RULESHAPE unpackedShape(uint32_t start, uint32_t counts) {
        return RULESHAPE{start, counts & 1023u, (counts >> 10) & 2047u, counts >> 21};
    }

    // Memory that starts at a cache-line boundary, so that a record or a
    // block can be kept within one line (large tables on huge pages where
    // the system gives them).
    template <typename T>
    using LINEALIGNED = LARGEALLOCATOR<T>;

    // The constraints: constraint k is the record (CONSTRAINT_*) of
    // constraintData from its handle constraintHandles[k] on. Counters and
    // atoms share a cache line, far denser than the ground records. Whether
    // it is satisfied (as a weak constraint's first counter) lies apart, as
    // bit handle / 4 of constraintSatisfiedBits (a record has at least five
    // words): a false atom marks every constraint it is positive in, most of
    // them marked already, and that test then stays within a small array
    // that the first-level cache holds. A mark is logged on counterTrail as
    // its whole word: restored in reverse order, the words come back as they
    // were.
    std::vector<uint32_t, LINEALIGNED<uint32_t>> constraintData;
    std::vector<uint32_t> constraintHandles;
    std::vector<uint32_t> constraintSatisfiedBits;
    uint32_t* constraintAt(uint32_t handle) { return constraintData.data() + handle; }
    const uint32_t* constraintAt(uint32_t handle) const { return constraintData.data() + handle; }
    // The word and the bit of constraintSatisfiedBits for a handle.
    static size_t satisfiedWord(uint32_t handle) { return handle >> 7; }
    static uint32_t satisfiedBit(uint32_t handle) { return uint32_t(1) << ((handle >> 2) & 31); }
    // 1 when the constraint of handle is satisfied, else 0.
    uint32_t constraintSatisfiedAt(uint32_t handle) const {
        return (constraintSatisfiedBits[satisfiedWord(handle)] & satisfiedBit(handle)) != 0;
    }
    // Marks it satisfied without logging (indexing, before the first level).
    void markConstraintSatisfied(uint32_t handle) {
        constraintSatisfiedBits[satisfiedWord(handle)] |= satisfiedBit(handle);
    }
    // Calls visit(handle) for the constraints of handles not satisfied, in
    // list order, until it returns false (then false). Whether a constraint
    // of an atom is satisfied follows no pattern a branch predictor could
    // learn, so a block of handles is gathered first without a branch;
    // visit sees the marks as they were at the gathering.
    template <class VISIT>
    bool forUnsatisfiedConstraints(LISTVIEW<uint32_t> handles, VISIT visit) const {
        const uint32_t* const bits = constraintSatisfiedBits.data();
        constexpr ptrdiff_t BLOCK = 64;
        uint32_t gathered[BLOCK];
        for (const uint32_t* from = handles.begin(); from != handles.end();) {
            const uint32_t* const to = handles.end() - from > BLOCK ? from + BLOCK : handles.end();
            size_t count = 0;
            for (; from != to; ++from) {
                gathered[count] = *from;
                count += (bits[satisfiedWord(*from)] & satisfiedBit(*from)) == 0;
            }
            for (size_t i = 0; i < count; ++i)
                if (!visit(gathered[i])) return false;
        }
        return true;
    }

    // The lists the event handlers walk, per atom in a block of eventLists
    // of one cache line at a fixed place (no offset to load first): six
    // offsets counted from the block's start (where the first list starts,
    // then where each of the five ends), then the indices of the rules with
    // the atom in the head, the handles of the constraints with it positive,
    // with it negated, the indices of the rules with it in the positive
    // body, in the negated body, each as the occurrence lists order them
    // (eventList reads one). Lists too long for the block lie together
    // after all blocks.
    static constexpr size_t EVENTS_BLOCK = 64 / sizeof(uint32_t);
    std::vector<uint32_t, LINEALIGNED<uint32_t>> eventLists;
    const uint32_t* eventRun(int32_t atom) const { return eventLists.data() + size_t(atom) * EVENTS_BLOCK; }

    // Building (layout.cpp). The rules' atoms and shapes.
    void layOutRules(const std::vector<GROUNDRULE>& records);
    // The records of the constraints, placed atom by atom as the occurrence
    // lists name them; the lists' items become handles.
    void layOutConstraints(const std::vector<GROUNDCONSTRAINT>& records, OCCURRENCES<uint32_t>& positive,
                           OCCURRENCES<uint32_t>& negative, size_t atoms);
    // The event blocks from the occurrence lists (rules as pointers from
    // firstRule on, constraints by handle); lists an indexing left unbuilt
    // count as empty.
    void buildEventLists(size_t atoms, const GROUNDRULE* firstRule, const OCCURRENCES<GROUNDRULE*>& head,
                         const OCCURRENCES<uint32_t>& posConstraint, const OCCURRENCES<uint32_t>& negConstraint,
                         const OCCURRENCES<GROUNDRULE*>& posBody, const OCCURRENCES<GROUNDRULE*>& negBody);
    // Releases the storage of every table (the end of a run).
    void release();
};

}  // namespace veltra
