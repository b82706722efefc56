// generator/records.h: the records the model generator is built from: undo
// trails, event queues, the heuristic record of a propagation, the counters
// it keeps in ground rules and constraints, and per-atom occurrence lists.
#pragma once
#include <algorithm>
#include <cassert>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/cost.h"
#include "core/flatlists.h"
#include "core/groundprogram.h"

namespace veltra {

// The entries of an undo trail: a flat buffer whose appended entries are
// not constructed first (a vector's emplace_back writes each one twice), and
// whose room can be made once for a run of pushes.
template <class ENTRY>
class TRAILENTRIES {
public:
    TRAILENTRIES() = default;
    TRAILENTRIES(TRAILENTRIES&& other) noexcept { swap(other); }
    TRAILENTRIES& operator=(TRAILENTRIES&& other) noexcept {
        TRAILENTRIES(std::move(other)).swap(*this);
        return *this;
    }

    ENTRY* data() { return store.get(); }
    const ENTRY* data() const { return store.get(); }
    size_t size() const { return size_t(top - store.get()); }
    bool empty() const { return top == store.get(); }
    const ENTRY& operator[](size_t i) const { return store[i]; }
    const ENTRY* begin() const { return store.get(); }
    const ENTRY* end() const { return top; }
    // pre: n <= size().
    void resize(size_t n) { top = store.get() + n; }
    // An entry at the end, its fields for the caller to write.
    ENTRY& append() {
        if (top == limit) grow(1);
        return *top++;
    }
    // pre: room(n) made since the last append beyond it.
    ENTRY& appendInRoom() {
        assert(top < limit);
        return *top++;
    }
    // Room for n more entries.
    void room(size_t n) {
        if (size_t(limit - top) < n) grow(n);
    }

private:
    std::unique_ptr<ENTRY[]> store;
    ENTRY* top = nullptr;
    ENTRY* limit = nullptr;

    void swap(TRAILENTRIES& other) noexcept {
        std::swap(store, other.store);
        std::swap(top, other.top);
        std::swap(limit, other.limit);
    }
    [[gnu::noinline]] void grow(size_t n) {
        const size_t used = size(), capacity = size_t(limit - store.get());
        const size_t wanted = std::max(std::max(2 * capacity, used + n), size_t(256));
        std::unique_ptr<ENTRY[]> bigger(new ENTRY[wanted]);
        std::copy(store.get(), top, bigger.get());
        store = std::move(bigger);
        top = store.get() + used;
        limit = store.get() + wanted;
    }
};

// An undo trail of cells of one type: (cell, old value) pairs, and where
// each level's entries start, opened lazily: levels are opened only when
// something is logged at them (the ones skipped start where the next does).
template <class CELL>
struct UNDOTRAIL {
    struct ENTRY {
        CELL* cell;
        CELL old;
    };
    static_assert(sizeof(void*) != 8 || sizeof(ENTRY) == 16, "an undo entry is two words");
    TRAILENTRIES<ENTRY> entries;
    std::vector<size_t> levelStarts;  // one per level 0 to topLevel
    int32_t topLevel = -1;

    // pre: level >= topLevel or the caller undoes first.
    void push(int32_t level, CELL* cell) {
        openLevel(level);
        pushOnTop(cell);
    }
    // The levels up to level opened, so that pushOnTop logs at it.
    void openLevel(int32_t level) {
        while (topLevel < level) {
            levelStarts.push_back(entries.size());
            ++topLevel;
        }
    }
    void pushOnTop(CELL* cell) { write(entries.append(), cell); }
    // openLevel and room for n pushes made in one step: the pushes of a run
    // whose length is known test neither.
    void openRoom(int32_t level, size_t n) {
        openLevel(level);
        entries.room(n);
    }
    void pushInRoom(CELL* cell) { write(entries.appendInRoom(), cell); }
    // Where the entries logged above level start (pre: level < topLevel).
    size_t startAbove(int32_t level) const { return levelStarts[size_t(level) + 1]; }
    // Restores every cell changed above level.
    void undoTo(int32_t level) {
        if (level >= topLevel) return;
        const size_t start = startAbove(level);
        restoreFrom(start);
        entries.resize(start);
        levelStarts.resize(size_t(level) + 1);
        topLevel = level;
    }
    // Restores every cell ever logged and empties the trail.
    void unwind() {
        restoreFrom(0);
        entries.resize(0);
        levelStarts.clear();
        topLevel = -1;
    }

private:
    // Stored field by field: a two-word entry built aside and copied whole
    // would wait for its halves to be written first.
    static void write(ENTRY& e, CELL* cell) {
        e.cell = cell;
        e.old = *cell;
    }
    // Restores the cells of the entries from start on, the last first.
    void restoreFrom(size_t start) {
        const ENTRY* const stop = entries.data() + start;
        for (const ENTRY* p = entries.end(); p != stop;) {
            --p;
            *p->cell = p->old;
        }
    }
};

// The bookkeeping of one aggregate function before a change: bounds, the
// subclass fields (extra1 and extra2, set back by setExtra) and the
// generator's count of large #times factors (0 for the other kinds).
struct AGGREGATESNAPSHOT {
    AGGREGATEFUNCTION* function;  // null: level marker, level in lower
    int32_t aggregate;
    int32_t factors;
    int64_t lower, upper, extra1, extra2;
};
static_assert(sizeof(void*) != 8 || sizeof(AGGREGATESNAPSHOT) == 48, "AGGREGATESNAPSHOT stays six words");
struct AGGREGATETRAIL {
    std::vector<AGGREGATESNAPSHOT> entries;
    int32_t topLevel = -1;
    std::vector<int32_t>* factorCounts = nullptr;  // per aggregate index

    void push(int32_t level, AGGREGATEFUNCTION* function, int32_t aggregate);
    void undoTo(int32_t level);
    void unwind();

private:
    void restore(const AGGREGATESNAPSHOT& s);
};

// A cost vector that is absent when there are no cost slots.
using COSTPOINTER = std::unique_ptr<COSTVECTOR>;

// What one propagation did, for the heuristics.
struct HEURISTICINFO {
    int32_t madeTrue = 0;                 // must-be-true atoms made true (value 4)
    int32_t madeTrueSupport2 = 0;         // of those, with supportCount 2
    int32_t madeTrueSupport3 = 0;         // of those, with supportCount 3
    int32_t madeMustBeTrue = 0;           // atoms made must-be-true
    int32_t madeMustBeTrueSupport2 = 0;   // of those, with supportCount 2
    int32_t madeMustBeTrueSupport3 = 0;   // of those, with supportCount 3
    int32_t itemsSatisfied = 0;           // rules and constraints satisfied
    int32_t itemsSatisfiedClosed = 0;     // of those, closed ones
    int32_t itemsClosed = 0;              // open rules without open head or undefined body
    int32_t atomsDecided = 0;             // atoms assigned
    int32_t headCycleRulesSupported = 0;  // head-cycle rules with true head and body
    int32_t madeTrueInHeadCycles = 0;     // atoms made true in cyclic disjunctive components
    COSTPOINTER resultingCost;            // cost after the propagation
    COSTPOINTER satisfiedWeakCost;        // weights of weak constraints satisfied, per slot

    HEURISTICINFO() = default;
    explicit HEURISTICINFO(size_t costSlots);
    HEURISTICINFO(const HEURISTICINFO& other);
    HEURISTICINFO& operator=(const HEURISTICINFO& other);
    void clearCounters();

    // The counters above, madeTrue to madeTrueInHeadCycles, by position in
    // declaration order: code that walks all of them goes through these.
    // getCounters and setCounters copy all of them to or from an array in
    // that order, unrolled (lookaheads copy them on every step).
    static constexpr int counterCount = 12;
    int32_t& counter(int i);
    int32_t counter(int i) const;
    void getCounters(int32_t* out) const { getCounters(out, std::make_index_sequence<counterCount>()); }
    void setCounters(const int32_t* in) { setCounters(in, std::make_index_sequence<counterCount>()); }

private:
    template <size_t... I>
    void getCounters(int32_t* out, std::index_sequence<I...>) const;
    template <size_t... I>
    void setCounters(const int32_t* in, std::index_sequence<I...>);
};
// The counter fields in declaration order: the one list of them.
inline constexpr int32_t HEURISTICINFO::*heuristicCounters[HEURISTICINFO::counterCount] = {
    &HEURISTICINFO::madeTrue,       &HEURISTICINFO::madeTrueSupport2,        &HEURISTICINFO::madeTrueSupport3,
    &HEURISTICINFO::madeMustBeTrue, &HEURISTICINFO::madeMustBeTrueSupport2,  &HEURISTICINFO::madeMustBeTrueSupport3,
    &HEURISTICINFO::itemsSatisfied, &HEURISTICINFO::itemsSatisfiedClosed,    &HEURISTICINFO::itemsClosed,
    &HEURISTICINFO::atomsDecided,   &HEURISTICINFO::headCycleRulesSupported, &HEURISTICINFO::madeTrueInHeadCycles};
inline int32_t& HEURISTICINFO::counter(int i) { return this->*heuristicCounters[i]; }
inline int32_t HEURISTICINFO::counter(int i) const { return this->*heuristicCounters[i]; }
// Read whole before written (the array might alias the record), so that
// the copy moves blocks.
template <size_t... I>
void HEURISTICINFO::getCounters(int32_t* out, std::index_sequence<I...>) const {
    const int32_t v[] = {(this->*heuristicCounters[I])...};
    ((out[I] = v[I]), ...);
}
template <size_t... I>
void HEURISTICINFO::setCounters(const int32_t* in, std::index_sequence<I...>) {
    const int32_t v[] = {in[I]...};
    ((this->*heuristicCounters[I] = v[I]), ...);
}

// Counters the generator keeps in every GROUNDRULE (changed only through
// counterTrail during a run).
//   status: bit 0 a body literal is false, bit 1 a head atom is true; 0 open.
//   openHead: head atoms with value 0 or 2. openPosBody: positive body atoms
//   with value 0 or 2. openNegBody: negated body atoms with value 0.
//   mustBeTrueHead, mustBeTruePosBody: the atoms of value 2 among them.
//   soleTrueHead: 1-based head position of the only true head atom, 0 else.
inline uint32_t& ruleStatus(GROUNDRULE& r) { return r.counters[0]; }
inline uint32_t& openHead(GROUNDRULE& r) { return r.counters[1]; }
inline uint32_t& openPosBody(GROUNDRULE& r) { return r.counters[2]; }
inline uint32_t& openNegBody(GROUNDRULE& r) { return r.counters[3]; }
inline uint32_t& mustBeTrueHead(GROUNDRULE& r) { return r.counters[4]; }
inline uint32_t& mustBeTruePosBody(GROUNDRULE& r) { return r.counters[5]; }
inline uint32_t& soleTrueHead(GROUNDRULE& r) { return r.counters[6]; }
// Body literals whose atom is still undefined.
inline uint32_t bodyUndefined(GROUNDRULE& r) { return r.counters[2] - r.counters[5] + r.counters[3]; }
// Open literals, a must-be-true head atom counting as open.
inline uint32_t undefinedLiterals(GROUNDRULE& r) { return r.counters[1] + bodyUndefined(r); }
// The unfounded-set step's fields of a rule, rewritten by every step:
// gusPending 1 while the rule waits for gusPendingBody positive body atoms
// of the component under test to become founded.
inline uint8_t& gusPending(GROUNDRULE& r) { return r.flag1; }
inline int32_t& gusPendingBody(GROUNDRULE& r) { return r.word; }
// The rule's head atom when its head has exactly one, else -1. Most rules
// have one, and a body turning false reads it from the record's own line
// instead of through the rule's shape and atom list.
inline int32_t& soleHeadAtom(GROUNDRULE& r) { return r.word2; }
inline int32_t soleHeadAtom(const GROUNDRULE& r) { return r.word2; }
// The rule's shape as its record carries it (PROGRAMLAYOUT::packedCounts):
// where its atoms start in the layout, and its packed counts.
inline uint32_t& shapeStart(GROUNDRULE& r) { return r.word3; }
inline uint32_t shapeStart(const GROUNDRULE& r) { return r.word3; }
inline uint32_t& shapeCounts(GROUNDRULE& r) { return r.word4; }
inline uint32_t shapeCounts(const GROUNDRULE& r) { return r.word4; }

// Counters of a GROUNDCONSTRAINT (also of a weak constraint): satisfied is 1
// once a literal is false; openPos and openNeg count literals whose atom is
// undefined. satisfied 0 with no open literal is a violation.
inline uint32_t& constraintSatisfied(GROUNDCONSTRAINT& c) { return c.counters[0]; }
inline uint32_t& openPos(GROUNDCONSTRAINT& c) { return c.counters[1]; }
inline uint32_t& openNeg(GROUNDCONSTRAINT& c) { return c.counters[2]; }

// Per-atom lists, all in one flat array (compressed rows) with 32-bit
// offsets; start has atom count + 1 entries while a run lasts.
template <class T>
using OCCURRENCES = FLATLISTS<T, uint32_t>;

// One element membership of an atom: aggregate index and the value it adds.
struct AGGREGATEMEMBERSHIP {
    int32_t aggregate;
    TERM value;
};
static_assert(sizeof(AGGREGATEMEMBERSHIP) == 12, "AGGREGATEMEMBERSHIP is three 32-bit words");

// What the generator needs of one ground aggregate atom.
struct AGGREGATEATOMINFO {
    int32_t aggregate = -1;  // index into aggregatesByIndex
    int64_t lowerGuard = 0;  // inclusive
    int64_t upperGuard = 0;  // inclusive
};

// An event: the value just stored for an atom.
struct EVENT {
    int32_t value;
    int32_t atom;
};
static_assert(sizeof(EVENT) == 8, "EVENT is two 32-bit words");

// First in, first out over one growing array; the storage is reused once
// the queue runs empty, so events cost no allocation after warm-up.
struct EVENTQUEUE {
    std::vector<EVENT> events;
    size_t head = 0;

    bool empty() const { return head == events.size(); }
    void push(const EVENT& e) {
        EVENT& to = events.emplace_back();  // field by field, as in UNDOTRAIL::push
        to.value = e.value;
        to.atom = e.atom;
    }
    EVENT pop() {
        EVENT e = events[head++];
        if (head == events.size()) clear();
        return e;
    }
    void clear() {
        events.clear();
        head = 0;
    }
    size_t size() const { return events.size() - head; }
};

}  // namespace veltra
