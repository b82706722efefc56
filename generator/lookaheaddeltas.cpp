// generator/lookaheaddeltas.cpp: the deltas that keep lookahead records
// across changes of large counts, rules and constraints, and the costs a
// record keeps: what a record's propagation changed of each, kept with it
// while every test of the item stays out of reach, and the watches that
// retest the records when the item changes.
#include <algorithm>

#include "core/flatlists.h"
#include "core/tunables.h"
#include "generator/invariantfinding.h"
#include "generator/modelgenerator.h"

namespace veltra {

using COUNTDELTA = COUNTDELTAS::COUNTDELTA;
using APARTDELTA = APARTDELTAS::APARTDELTA;

// ---------------------------------------------------------------------------
// Large counts.

void COUNTDELTAS::start(const MODELGENERATOR& g, size_t slots) {
    const size_t aggregates = g.programHasAggregates ? g.aggregateAtoms.size() : 0;
    keptApart_.assign(aggregates, 0);
    bool anyKeptApart = false;
    for (size_t a = 0; a < aggregates; ++a) {
        // A #sum of values at least 0 whose bounds cannot saturate.
        const AGGREGATEFUNCTION& f = g.aggregateFunction(int32_t(a));
        const std::vector<GROUNDSETELEMENT>& set = f.set().elements;  // ordered by value
        if (set.size() <= tunables::reuseCountApart) continue;
        keptApart_[a] = f.kind == AGG_COUNT || (f.kind == AGG_SUM && integerValue(set.front().value) >= 0 &&
                                                f.lower >= 0 && f.upper < (int64_t(1) << 61));
        anyKeptApart |= keptApart_[a] != 0;
    }
    // Without an aggregate kept apart no record keeps a change.
    slotCounts.assign(anyKeptApart ? slots : 0, SLOTBLOCK());
    countPool.clear();
    freeCountBlocks.clear();
    countMark.assign(anyKeptApart ? aggregates : 0, 0);
    countStamp = 0;
    countWatchers.assign(anyKeptApart ? aggregates : 0, {});
    changedCounts.clear();
}

void COUNTDELTAS::release() {
    releaseMemory(slotCounts);
    releaseMemory(countPool);
    releaseMemory(freeCountBlocks);
    releaseMemory(countMark);
    releaseMemory(keptApart_);
    releaseMemory(countWatchers);
    changedCounts.clear();
}

bool COUNTDELTAS::room(const MODELGENERATOR& g, int32_t a, int64_t T0, int64_t P0, int64_t raised, int64_t lowered,
                       const INTERPRETATION& I) const {
    // Within the propagation the least value rises from T0 to T1 and the
    // greatest falls from P0 to P1; every test of updateAggregatesOf and of
    // the #count and #sum cases of the aggregate atom handlers must fail at
    // every pair in between (for #sum, with any element's value v, at most
    // vmax: the first undecided element from the greatest down stops the
    // forcing scan when it fails).
    const int64_t T1 = T0 + raised, P1 = P0 - lowered;
    const AGGREGATEFUNCTION& f = g.aggregateFunction(a);
    const bool sum = f.kind == AGG_SUM;
    const int64_t vmax = sum ? integerValue(f.set().elements.back().value) : 0;
    for (int32_t x : g.aggregateAtoms[size_t(a)]) {
        const AGGREGATEATOMINFO& info =
            g.aggregates.aggregateAtomInfo[size_t(g.aggregates.aggregateAtomSlot[size_t(x)])];
        const int64_t L = info.lowerGuard, U = info.upperGuard;
        const bool surelyFalse = U < L || P1 < L || U < T1;  // somewhere in between
        const bool surelyTrue = L <= T1 && P1 <= U;
        const int32_t v = I.values[size_t(x)];
        if (v == TV_UNDEFINED) {
            if (surelyFalse || surelyTrue) return false;
        } else if (v == TV_MUSTBETRUE) {
            if (surelyFalse || surelyTrue) return false;
            if (sum) {
                if (saturatingAdd(T1, vmax) > U || saturatingAdd(P1, -vmax) < L) return false;
            } else if ((T0 <= U && U <= T1) || (P1 <= L && L <= P0)) {
                return false;
            }
        } else if (v == TV_FALSE) {
            if (surelyTrue) return false;
            if (sum) {
                if (P1 <= U && saturatingAdd(T1, vmax) >= L) return false;
                if (!(T1 < L || saturatingAdd(P1, -vmax) > U)) return false;
            } else {
                if (T1 >= L && P1 - 1 <= U && U < P0) return false;
                if (P1 <= U && T0 < L && L <= T1 + 1) return false;
            }
        } else if (surelyFalse) {
            return false;
        }
    }
    return true;
}

bool COUNTDELTAS::keep(const MODELGENERATOR& g, uint32_t slot, size_t logStart, const INTERPRETATION& I) {
    // An aggregate atom of an aggregate kept apart that the propagation
    // assigned read its bounds in its handler.
    for (size_t i = logStart; i < I.atomLog.size(); ++i) {
        const int32_t a = g.aggregateOfAtom(I.atomLog[i].atom);
        if (a >= 0 && keptApart(a)) return false;
    }
    // The aggregates kept apart that the propagation changed, each with its
    // bounds before (its first snapshot), for now in raised and lowered.
    std::vector<COUNTDELTA>& changes = countScratch;
    changes.clear();
    if (++countStamp == 0) {
        std::fill(countMark.begin(), countMark.end(), 0);
        countStamp = 1;
    }
    const std::vector<AGGREGATESNAPSHOT>& trail = g.aggregateTrail.entries;
    for (size_t i = lookaheadTrailStart; i < trail.size(); ++i) {
        const AGGREGATESNAPSHOT& e = trail[i];
        if (!e.function || !keptApart(e.aggregate)) continue;
        uint32_t& mark = countMark[size_t(e.aggregate)];
        if (mark == countStamp) continue;
        mark = countStamp;
        changes.push_back(COUNTDELTA{e.aggregate, e.lower, e.upper});
    }
    for (COUNTDELTA& d : changes) {
        const AGGREGATEFUNCTION& f = g.aggregateFunction(d.aggregate);
        const int64_t T0 = d.raised, P0 = d.lowered;
        d.raised = f.lower - T0;
        d.lowered = P0 - f.upper;
        // Within a propagation the least value only rises, the greatest only falls.
        assert(d.raised >= 0 && d.lowered >= 0);
        if (!room(g, d.aggregate, T0, P0, d.raised, d.lowered, I)) return false;
    }
    std::copy(changes.begin(), changes.end(), block(slot, uint32_t(changes.size())));
    return true;
}

COUNTDELTA* COUNTDELTAS::block(uint32_t slot, uint32_t size) {
    SLOTBLOCK& d = slotCounts[slot];
    d.size = size;
    if (size == 0 || (d.sizeClass >= 0 && size <= uint32_t(1) << d.sizeClass)) return countPool.data() + d.begin;
    if (d.sizeClass >= 0) freeCountBlocks[size_t(d.sizeClass)].push_back(d.begin);
    d.sizeClass = 0;
    while (uint32_t(1) << d.sizeClass < size) ++d.sizeClass;
    if (freeCountBlocks.size() <= size_t(d.sizeClass)) freeCountBlocks.resize(size_t(d.sizeClass) + 1);
    std::vector<uint32_t>& free = freeCountBlocks[size_t(d.sizeClass)];
    if (!free.empty()) {
        d.begin = free.back();
        free.pop_back();
    } else {
        d.begin = uint32_t(countPool.size());
        countPool.resize(countPool.size() + (size_t(1) << d.sizeClass));
    }
    return countPool.data() + d.begin;
}

void COUNTDELTAS::addWatches(uint32_t slot, RECORDTABLE& records) {
    for (const COUNTDELTA& d : deltasOf(slot)) {
        assert(d.aggregate >= 0 && d.raised >= 0 && d.lowered >= 0);
        records.addGroupWatch(countWatchers[size_t(d.aggregate)].of(d.raised, d.lowered), slot);
    }
}

void COUNTDELTAS::retest(MODELGENERATOR& g, const INTERPRETATION& I, RECORDTABLE& records) {
    if (changedCounts.empty()) return;
    for (int32_t a : changedCounts) {
        const AGGREGATEFUNCTION& f = g.aggregateFunction(a);
        for (WATCHGROUPS::GROUP& group : countWatchers[size_t(a)].groups) {
            if (!group.watches.empty() && !room(g, a, f.lower, f.upper, group.first, group.second, I))
                records.dropGroup(group.watches, [&g](int32_t x) { g.kept.recordDropped(x); });
        }
    }
    changedCounts.clear();
}

bool COUNTDELTAS::inRoom(const MODELGENERATOR& g, uint32_t slot, const INTERPRETATION& I) const {
    for (const COUNTDELTA& d : deltasOf(slot)) {
        const AGGREGATEFUNCTION& f = g.aggregateFunction(d.aggregate);
        if (!room(g, d.aggregate, f.lower, f.upper, d.raised, d.lowered, I)) return false;
    }
    return true;
}

bool COUNTDELTAS::watchesBroken(const RECORDTABLE& records, INVARIANTFINDING& f) const {
    // Per slot: the count groups it was met in that match one of its changes.
    std::vector<uint32_t> groups(records.slotCount(), 0);
    for (size_t k = 0; k < countWatchers.size(); ++k)
        for (const WATCHGROUPS::GROUP& group : countWatchers[k].groups)
            for (WATCH w : group.watches) {
                if (!records.live(w)) continue;
                for (const COUNTDELTA& d : deltasOf(records.watchSlot(w)))
                    if (d.aggregate == int32_t(k) && d.raised == group.first && d.lowered == group.second)
                        ++groups[records.watchSlot(w)];
            }
    for (uint32_t slot = 0; slot < records.slotCount(); ++slot) {
        if (!records.valid(slot)) continue;
        const size_t changes = slotCounts.empty() ? 0 : deltasOf(slot).size();
        if (groups[slot] != changes)
            return f.broken("the count watches of the kept record in slot", slot, groups[slot], changes);
    }
    return false;
}

// ---------------------------------------------------------------------------
// Large rules and constraints.

template <class VISIT>
void APARTDELTAS::forAtoms(const MODELGENERATOR& g, int32_t number, VISIT&& visit) const {
    if (size_t(number) < apartRules.size()) {
        const PROGRAMLAYOUT::RULESHAPE& shape = g.layout.ruleShapes[apartRules[size_t(number)]];
        const int32_t* atoms = g.layout.ruleAtoms.data() + shape.start;
        for (uint32_t i = 0; i < shape.heads + shape.positive + shape.negative; ++i) visit(atoms[i]);
    } else {
        const uint32_t* c = g.layout.constraintAt(apartConstraints[size_t(number) - apartRules.size()]);
        for (uint32_t i = 0; i < c[CONSTRAINT_POSITIVE] + c[CONSTRAINT_NEGATIVE]; ++i)
            visit(int32_t(c[CONSTRAINT_ATOMS + i]));
    }
}

void APARTDELTAS::start(const MODELGENERATOR& g, size_t slots) {
    const size_t n = groundAtomCount, ruleCount = g.groundRules->size();
    const size_t constraintCount = g.layout.constraintHandles.size();
    apartRules.clear();
    apartConstraints.clear();
    std::vector<uint32_t> seenIn(n, 0);  // the last item (plus one) an atom was met in
    uint32_t items = 0;
    auto distinct = [&](auto atoms, uint32_t size) {
        ++items;
        bool once = true;
        for (uint32_t i = 0; i < size; ++i) {
            once &= seenIn[size_t(atoms[i])] != items;
            seenIn[size_t(atoms[i])] = items;
        }
        return once;
    };
    for (uint32_t k = 0; k < ruleCount; ++k) {
        const PROGRAMLAYOUT::RULESHAPE& shape = g.layout.ruleShapes[k];
        const uint32_t size = shape.heads + shape.positive + shape.negative;
        if (size <= tunables::reuseItemApart) continue;
        const int32_t* atoms = g.layout.ruleAtoms.data() + shape.start;
        bool isApart = distinct(atoms, size);
        for (uint32_t i = 0; i < shape.heads && isApart && g.gusActive; ++i) {
            const int32_t c = g.gdg->componentOfSlot(atoms[i]);
            isApart = c < 0 || !g.componentQualifiesForGUS(c);
        }
        if (isApart) {
            if (apartNumber.empty()) apartNumber.assign(ruleCount, -1);
            apartNumber[k] = int32_t(apartRules.size());
            apartRules.push_back(k);
        }
    }
    for (uint32_t k = 0; k < constraintCount; ++k) {
        const uint32_t* c = g.layout.constraintAt(g.layout.constraintHandles[k]);
        const uint32_t size = c[CONSTRAINT_POSITIVE] + c[CONSTRAINT_NEGATIVE];
        if (size > tunables::reuseItemApart && distinct(c + CONSTRAINT_ATOMS, size))
            apartConstraints.push_back(g.layout.constraintHandles[k]);
    }
    const size_t count = apartRules.size() + apartConstraints.size();
    if (!apartConstraints.empty()) {
        apartConstraintNumber.assign(constraintCount, -1);
        for (size_t i = 0; i < apartConstraints.size(); ++i)
            apartConstraintNumber[g.layout.constraintAt(apartConstraints[i])[CONSTRAINT_INDEX]] =
                int32_t(apartRules.size() + i);
    }
    FLATLISTSBUILDER<int32_t, uint32_t> of(apartRulesOf, count != 0 ? n : 0);
    for (size_t j = 0; j < count; ++j) forAtoms(g, int32_t(j), [&](int32_t a) { of.count(size_t(a)); });
    of.layOut();
    for (size_t j = 0; j < count; ++j) forAtoms(g, int32_t(j), [&](int32_t a) { of.add(size_t(a), int32_t(j)); });
    apartWatchers.assign(count, {});
    apartTouchMark.assign(count, 0);
    apartTouchStamp = 0;
    apartClass.assign(count, 0);
    apartHeadChanged.assign(count, 0);
    changedApart.clear();
    slotApart.assign(count != 0 ? slots : 0, APARTDELTA());
}

void APARTDELTAS::release() {
    releaseMemory(slotApart);
    releaseMemory(apartNumber);
    releaseMemory(apartRules);
    releaseMemory(apartConstraints);
    releaseMemory(apartTouchMark);
    releaseMemory(apartConstraintNumber);
    apartRulesOf.clear();
    releaseMemory(apartWatchers);
    releaseMemory(apartClass);
    releaseMemory(apartHeadChanged);
    changedApart.clear();
}

void APARTDELTAS::syncClasses(const MODELGENERATOR& g) {
    for (size_t j = 0; j < apartClass.size(); ++j) apartClass[j] = classOf(g, int32_t(j));
}

// What the units of the item's atoms read of it. A rule: nothing while its
// positive body has an open atom and it has three open literals or more (no
// head atom possibly true through it, no negated body atom either, no binary
// occurrence, no twin head atom); else its counters, for any change to redo
// the units. A constraint: nothing while it is satisfied or has three open
// literals or more; else its open literals (a binary occurrence at two).
uint8_t APARTDELTAS::classOf(const MODELGENERATOR& g, int32_t j) const {
    if (size_t(j) >= apartRules.size()) {
        const uint32_t h = apartConstraints[size_t(j) - apartRules.size()];
        const uint32_t* c = g.layout.constraintAt(h);
        const uint32_t open = c[CONSTRAINT_OPENPOS] + c[CONSTRAINT_OPENNEG];
        return g.layout.constraintSatisfiedAt(h) || open > 2 ? 1 : uint8_t(0x80 | open);
    }
    GROUNDRULE& r = g.ruleAt(apartRules[size_t(j)]);
    const uint32_t open = undefinedLiterals(r);
    if (openPosBody(r) != 0 && open > 2) return 1;
    return uint8_t(0x80 | std::min<uint32_t>(open, 3) | ruleStatus(r) << 2 | uint32_t(openNegBody(r) == 0) << 4 |
                   uint32_t(openHead(r) == 2) << 5 | uint32_t(soleTrueHead(r) != 0) << 6);
}

bool APARTDELTAS::satisfied(const MODELGENERATOR& g, int32_t j) const {
    if (size_t(j) >= apartRules.size())
        return g.layout.constraintSatisfiedAt(apartConstraints[size_t(j) - apartRules.size()]) != 0;
    return (ruleStatus(g.ruleAt(apartRules[size_t(j)])) & 1) != 0;
}

bool APARTDELTAS::room(const MODELGENERATOR& g, const APARTDELTA& delta) const {
    if (delta.whole) return false;
    if (delta.satisfied) return satisfied(g, delta.item);
    if (size_t(delta.item) >= apartRules.size()) {
        // A constraint tests its open literals only below two.
        const uint32_t h = apartConstraints[size_t(delta.item) - apartRules.size()];
        const uint32_t* c = g.layout.constraintAt(h);
        return !g.layout.constraintSatisfiedAt(h) &&
               c[CONSTRAINT_OPENPOS] + c[CONSTRAINT_OPENNEG] >= 2 + delta.bodyDrop;
    }
    GROUNDRULE& r = g.ruleAt(apartRules[size_t(delta.item)]);
    const uint32_t head = delta.headDrop, body = delta.bodyDrop;
    return ruleStatus(r) == 0 && openHead(r) >= 1 + head && bodyUndefined(r) >= 1 + body &&
           undefinedLiterals(r) >= 2 + head + body;
}

void APARTDELTAS::keep(const MODELGENERATOR& g, uint32_t slot, size_t logStart, const INTERPRETATION& I,
                       const std::vector<int32_t>& forced) {
    // The items kept apart the propagation read: those with an atom it
    // assigned, and the rules it read by forcing a head atom's single
    // support (their atoms' values: the record falls with any change).
    apartTouched.clear();
    if (++apartTouchStamp == 0) {
        std::fill(apartTouchMark.begin(), apartTouchMark.end(), 0);
        apartTouchStamp = 1;
    }
    auto touch = [&](int32_t j) {
        if (apartTouchMark[size_t(j)] == apartTouchStamp) return;
        apartTouchMark[size_t(j)] = apartTouchStamp;
        apartTouched.push_back(j);
    };
    bool whole = false;
    if (!apartNumber.empty())
        for (int32_t a : forced)
            for (uint32_t k : eventList(g.layout.eventRun(a), EVENTS_HEAD))
                if (apartNumber[k] >= 0) {
                    touch(apartNumber[k]);
                    whole = true;
                }
    for (size_t i = logStart; i < I.atomLog.size(); ++i)
        for (int32_t j : apartRulesOf[size_t(I.atomLog[i].atom)]) touch(j);
    // The record keeps its change of each item (addWatch reads them here);
    // where a test of one acted, it falls with any change of them, as with
    // any rule or constraint.
    apartDeltas.clear();
    for (size_t i = 0; i < apartTouched.size() && !whole; ++i) {
        APARTDELTA d;
        d.item = apartTouched[i];
        whole = !change(g, d);
        apartDeltas.push_back(d);
    }
    APARTDELTA delta;
    if (!whole && !apartDeltas.empty())
        delta = apartDeltas.front();
    else if (!apartTouched.empty())
        delta.item = apartTouched.front();
    delta.whole = whole;
    slotApart[slot] = delta;
}

// The change of the record's propagation to item delta.item, into delta;
// false when it cannot be kept (a test of the item acted, or a true head
// atom's support was read).
bool APARTDELTAS::change(const MODELGENERATOR& g, APARTDELTA& delta) const {
    // Cells before the lookahead: the first change of each on the trail, or
    // the cell now.
    const auto& entries = g.counterTrail.entries;
    auto before = [&](const uint32_t* cell) {
        for (size_t i = lookaheadCounterStart; i < entries.size(); ++i)
            if (entries[i].cell == cell) return entries[i].old;
        return *cell;
    };
    // The counters only fall within a propagation (until the item is
    // satisfied, when they stop): every test met them between their values
    // before and now, and meets them as far below the values of a later run.
    if (size_t(delta.item) >= apartRules.size()) {
        const uint32_t h = apartConstraints[size_t(delta.item) - apartRules.size()];
        const uint32_t* c = g.layout.constraintAt(h);
        const uint32_t* word = &g.layout.constraintSatisfiedBits[PROGRAMLAYOUT::satisfiedWord(h)];
        if ((before(word) & PROGRAMLAYOUT::satisfiedBit(h)) != 0) {
            delta.satisfied = 1;
            return true;
        }
        const uint32_t open = c[CONSTRAINT_OPENPOS] + c[CONSTRAINT_OPENNEG];
        if (open < 2) return false;
        assert(before(c + CONSTRAINT_OPENPOS) + before(c + CONSTRAINT_OPENNEG) >= open);
        delta.bodyDrop = before(c + CONSTRAINT_OPENPOS) + before(c + CONSTRAINT_OPENNEG) - open;
        return true;
    }
    GROUNDRULE& r = g.ruleAt(apartRules[size_t(delta.item)]);
    const uint32_t status = before(&ruleStatus(r));
    if (status == 2) return false;
    if (status != 0) {
        delta.satisfied = 1;
        return true;
    }
    if (openHead(r) < 1 || bodyUndefined(r) < 1 || undefinedLiterals(r) < 2) return false;
    assert(before(&openHead(r)) >= openHead(r));
    assert(before(&openPosBody(r)) - before(&mustBeTruePosBody(r)) + before(&openNegBody(r)) >=
           bodyUndefined(r));
    delta.headDrop = before(&openHead(r)) - openHead(r);
    delta.bodyDrop =
        before(&openPosBody(r)) - before(&mustBeTruePosBody(r)) + before(&openNegBody(r)) - bodyUndefined(r);
    return true;
}

// Right after keep. Records that fall with any change go to group (-2, 0)
// of every item they read; the others, in each item they read, to group
// (-1, 0) where it was satisfied when they were made, else to their drops.
void APARTDELTAS::addWatch(uint32_t slot, RECORDTABLE& records) {
    const APARTDELTA d = slotApart[slot];
    if (d.item < 0) return;
    assert(records.valid(slot));
    auto add = [&](int32_t j, int64_t first, int64_t second) {
        records.addGroupWatch(apartWatchers[size_t(j)].of(first, second), slot);
    };
    if (d.whole) {
        for (int32_t j : apartTouched) add(j, -2, 0);
        return;
    }
    for (const APARTDELTA& e : apartDeltas) add(e.item, e.satisfied ? -1 : int64_t(e.headDrop), e.bodyDrop);
}

void APARTDELTAS::retest(MODELGENERATOR& g, RECORDTABLE& records) {
    auto dropped = [&g](int32_t a) { g.kept.recordDropped(a); };
    for (int32_t j : changedApart) {
        bool dropAll = apartHeadChanged[size_t(j)] != 0;
        apartHeadChanged[size_t(j)] = 0;
        const uint8_t now = classOf(g, j);
        if (now != apartClass[size_t(j)]) {
            // The units read the item: walked as any rule or constraint.
            apartClass[size_t(j)] = now;
            forAtoms(g, j, [&g](int32_t a) { g.reuse.readerChanged(g, a); });
            dropAll = true;
        }
        for (WATCHGROUPS::GROUP& group : apartWatchers[size_t(j)].groups) {
            if (group.watches.empty()) continue;
            APARTDELTA d;
            d.item = j;
            d.whole = group.first == -2;
            d.satisfied = group.first == -1;
            d.headDrop = group.first < 0 ? 0 : uint32_t(group.first);
            d.bodyDrop = uint32_t(group.second);
            if (dropAll || !room(g, d)) records.dropGroup(group.watches, dropped);
        }
    }
    changedApart.clear();
}

// Of a record that read several items kept apart, the first (the others'
// changes are in their watch groups only).
bool APARTDELTAS::inRoom(const MODELGENERATOR& g, uint32_t slot) const {
    if (slotApart[slot].item >= 0 && !slotApart[slot].whole) return room(g, slotApart[slot]);
    return true;
}

// ---------------------------------------------------------------------------
// Costs.

void COSTRECORDS::start(size_t slots, uint32_t costSlots) {
    costSlotCount = costSlots;
    if (slots != 0) slotCosts.assign(slots * 2 * costSlotCount, 0);
}

void COSTRECORDS::release() { releaseMemory(slotCosts); }

void COSTRECORDS::lookaheadStarts(const COSTVECTOR& cost) {
    lookaheadStartCost.assign(cost.values.begin(), cost.values.end());
}

bool COSTRECORDS::reuse(const MODELGENERATOR& g, uint32_t slot, const INTERPRETATION& I,
                        HEURISTICINFO& record) const {
    const uint64_t* costs = added(slot);
    std::vector<uint64_t>& resulting = record.resultingCost->values;
    for (uint32_t i = 0; i < costSlotCount; ++i) resulting[i] = I.cost.values[i] + costs[i];
    if (g.someWeakConstraintCanExceed(*record.resultingCost)) return false;
    std::vector<uint64_t>& satisfied = record.satisfiedWeakCost->values;
    for (uint32_t i = 0; i < costSlotCount; ++i) satisfied[i] = costs[costSlotCount + i];
    return true;
}

void COSTRECORDS::keep(uint32_t slot, const INTERPRETATION& I, const HEURISTICINFO& record) {
    uint64_t* costs = slotCosts.data() + size_t(slot) * 2 * costSlotCount;
    for (uint32_t i = 0; i < costSlotCount; ++i) {
        costs[i] = I.cost.values[i] - lookaheadStartCost[i];
        costs[costSlotCount + i] = record.satisfiedWeakCost->values[i];
    }
}

}  // namespace veltra
