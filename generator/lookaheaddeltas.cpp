// generator/lookaheaddeltas.cpp: the deltas that keep lookahead records
// across changes of large counts, rules and constraints: what a record's
// propagation changed of each, kept with it while every test of the item
// stays out of reach, and the watches that retest the records when the item
// changes.
#include <algorithm>

#include "generator/modelgenerator.h"

namespace veltra {

using WATCH = LOOKAHEADCACHE::WATCH;
using COUNTDELTA = LOOKAHEADCACHE::COUNTDELTA;
using APARTDELTA = LOOKAHEADCACHE::APARTDELTA;
using WATCHGROUPS = LOOKAHEADCACHE::WATCHGROUPS;

bool MODELGENERATOR::countRoom(int32_t g, int64_t T0, int64_t P0, int64_t raised, int64_t lowered,
                               const INTERPRETATION& I) const {
    // Within the propagation the least value rises from T0 to T1 and the
    // greatest falls from P0 to P1; every test of updateAggregatesOf and of
    // the #count and #sum cases of the aggregate atom handlers must fail at
    // every pair in between (for #sum, with any element's value v, at most
    // vmax: the first undecided element from the greatest down stops the
    // forcing scan when it fails).
    const int64_t T1 = T0 + raised, P1 = P0 - lowered;
    const AGGREGATEFUNCTION& f = aggregateFunction(g);
    const bool sum = f.kind == AGG_SUM;
    const int64_t vmax = sum ? integerValue(f.set().elements.back().value) : 0;
    for (int32_t x : aggregateAtoms[size_t(g)]) {
        const AGGREGATEATOMINFO& info = aggregates.aggregateAtomInfo[size_t(aggregates.aggregateAtomSlot[size_t(x)])];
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

bool MODELGENERATOR::keepCountDelta(uint32_t slot, size_t logStart, const INTERPRETATION& I) {
    // An aggregate atom of an aggregate kept apart that the propagation
    // assigned read its bounds in its handler.
    for (size_t i = logStart; i < I.atomLog.size(); ++i) {
        const int32_t g = aggregateOfAtom(I.atomLog[i].atom);
        if (g >= 0 && cache.countKeptApart(g)) return false;
    }
    // The aggregates kept apart that the propagation changed, each with its
    // bounds before (its first snapshot), for now in raised and lowered.
    std::vector<COUNTDELTA>& changes = cache.countScratch;
    changes.clear();
    if (++cache.countStamp == 0) {
        std::fill(cache.countMark.begin(), cache.countMark.end(), 0);
        cache.countStamp = 1;
    }
    const std::vector<AGGREGATESNAPSHOT>& trail = aggregateTrail.entries;
    for (size_t i = cache.lookaheadTrailStart; i < trail.size(); ++i) {
        const AGGREGATESNAPSHOT& e = trail[i];
        if (!e.function || !cache.countKeptApart(e.aggregate)) continue;
        uint32_t& mark = cache.countMark[size_t(e.aggregate)];
        if (mark == cache.countStamp) continue;
        mark = cache.countStamp;
        changes.push_back(COUNTDELTA{e.aggregate, e.lower, e.upper});
    }
    for (COUNTDELTA& d : changes) {
        const AGGREGATEFUNCTION& f = aggregateFunction(d.aggregate);
        const int64_t T0 = d.raised, P0 = d.lowered;
        d.raised = f.lower - T0;
        d.lowered = P0 - f.upper;
        // Within a propagation the least value only rises, the greatest only falls.
        assert(d.raised >= 0 && d.lowered >= 0);
        if (!countRoom(d.aggregate, T0, P0, d.raised, d.lowered, I)) return false;
    }
    std::copy(changes.begin(), changes.end(), cache.countBlock(slot, uint32_t(changes.size())));
    return true;
}

LOOKAHEADCACHE::COUNTDELTA* LOOKAHEADCACHE::countBlock(uint32_t slot, uint32_t size) {
    COUNTDELTAS& d = slotCounts[slot];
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

// A full list is first rid of the watches of records dropped or replaced
// since, as makeWatchRoom does, so that it stays proportional to the
// records that keep the same change (a live watch is always in its
// record's group).
void LOOKAHEADCACHE::addGroupWatch(std::vector<WATCH>& list, uint32_t slot) {
    assert(slotValid(slot));
    if (list.size() == list.capacity() && list.size() >= 16)
        list.erase(std::remove_if(list.begin(), list.end(), [&](WATCH w) { return !watchLive(w); }), list.end());
    list.push_back(slotStates[slot]);
}

void MODELGENERATOR::dropGroup(std::vector<WATCH>& watches) {
    for (WATCH w : watches) {
        if (!cache.watchLive(w)) continue;
        const uint32_t slot = cache.watchSlot(w);
        assert(cache.slotValid(slot));
        cache.slotStates[slot] ^= 1;
        if (kept.active) keptRecordDropped(int32_t(slot / 3));
    }
    watches.clear();
}

void MODELGENERATOR::addCountWatches(uint32_t slot) {
    for (const COUNTDELTA& d : cache.countDeltas(slot)) {
        assert(d.aggregate >= 0 && d.raised >= 0 && d.lowered >= 0);
        cache.addGroupWatch(cache.countWatchers[size_t(d.aggregate)].of(d.raised, d.lowered), slot);
    }
}

void MODELGENERATOR::retestCountWatchers(const INTERPRETATION& I) {
    for (int32_t g : cache.changedCounts) {
        const AGGREGATEFUNCTION& f = aggregateFunction(g);
        for (WATCHGROUPS::GROUP& group : cache.countWatchers[size_t(g)].groups) {
            if (!group.watches.empty() && !countRoom(g, f.lower, f.upper, group.first, group.second, I))
                dropGroup(group.watches);
        }
    }
    cache.changedCounts.clear();
}

void MODELGENERATOR::startApart() {
    const size_t n = groundAtomCount, ruleCount = groundRules->size();
    const size_t constraintCount = layout.constraintHandles.size();
    cache.apartRules.clear();
    cache.apartConstraints.clear();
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
        const PROGRAMLAYOUT::RULESHAPE& shape = layout.ruleShapes[k];
        const uint32_t size = shape.heads + shape.positive + shape.negative;
        if (size <= LOOKAHEADCACHE::RULEAPART) continue;
        const int32_t* atoms = layout.ruleAtoms.data() + shape.start;
        bool apart = distinct(atoms, size);
        for (uint32_t i = 0; i < shape.heads && apart && gusActive; ++i) {
            const int32_t c = gdg->componentOfSlot(atoms[i]);
            apart = c < 0 || !componentQualifiesForGUS(c);
        }
        if (apart) {
            if (cache.apartNumber.empty()) cache.apartNumber.assign(ruleCount, -1);
            cache.apartNumber[k] = int32_t(cache.apartRules.size());
            cache.apartRules.push_back(k);
        }
    }
    for (uint32_t k = 0; k < constraintCount; ++k) {
        const uint32_t* c = layout.constraintAt(layout.constraintHandles[k]);
        const uint32_t size = c[CONSTRAINT_POSITIVE] + c[CONSTRAINT_NEGATIVE];
        if (size > LOOKAHEADCACHE::RULEAPART && distinct(c + CONSTRAINT_ATOMS, size))
            cache.apartConstraints.push_back(layout.constraintHandles[k]);
    }
    const size_t count = cache.apartRules.size() + cache.apartConstraints.size();
    if (!cache.apartConstraints.empty()) {
        cache.apartConstraintNumber.assign(constraintCount, -1);
        for (size_t i = 0; i < cache.apartConstraints.size(); ++i)
            cache.apartConstraintNumber[layout.constraintAt(cache.apartConstraints[i])[CONSTRAINT_INDEX]] =
                int32_t(cache.apartRules.size() + i);
    }
    FLATLISTSBUILDER<int32_t, uint32_t> of(cache.apartRulesOf, count != 0 ? n : 0);
    for (size_t j = 0; j < count; ++j) forApartAtoms(int32_t(j), [&](int32_t a) { of.count(size_t(a)); });
    of.layOut();
    for (size_t j = 0; j < count; ++j) forApartAtoms(int32_t(j), [&](int32_t a) { of.add(size_t(a), int32_t(j)); });
    cache.apartWatchers.assign(count, {});
    cache.apartTouchMark.assign(count, 0);
    cache.apartTouchStamp = 0;
    cache.apartClass.assign(count, 0);
    cache.apartHeadChanged.assign(count, 0);
    cache.changedApart.clear();
    cache.slotApart.assign(count != 0 ? 3 * n : 0, APARTDELTA());
}

// What the units of the item's atoms read of it. A rule: nothing while its
// positive body has an open atom and it has three open literals or more (no
// head atom possibly true through it, no negated body atom either, no binary
// occurrence, no twin head atom); else its counters, for any change to redo
// the units. A constraint: nothing while it is satisfied or has three open
// literals or more; else its open literals (a binary occurrence at two).
uint8_t MODELGENERATOR::apartClassOf(int32_t j) const {
    if (size_t(j) >= cache.apartRules.size()) {
        const uint32_t h = cache.apartConstraints[size_t(j) - cache.apartRules.size()];
        const uint32_t* c = layout.constraintAt(h);
        const uint32_t open = c[CONSTRAINT_OPENPOS] + c[CONSTRAINT_OPENNEG];
        return layout.constraintSatisfiedAt(h) || open > 2 ? 1 : uint8_t(0x80 | open);
    }
    GROUNDRULE& r = ruleAt(cache.apartRules[size_t(j)]);
    const uint32_t open = undefinedLiterals(r);
    if (openPosBody(r) != 0 && open > 2) return 1;
    return uint8_t(0x80 | std::min<uint32_t>(open, 3) | ruleStatus(r) << 2 | uint32_t(openNegBody(r) == 0) << 4 |
                   uint32_t(openHead(r) == 2) << 5 | uint32_t(soleTrueHead(r) != 0) << 6);
}

bool MODELGENERATOR::apartSatisfied(int32_t j) const {
    if (size_t(j) >= cache.apartRules.size())
        return layout.constraintSatisfiedAt(cache.apartConstraints[size_t(j) - cache.apartRules.size()]) != 0;
    return (ruleStatus(ruleAt(cache.apartRules[size_t(j)])) & 1) != 0;
}

bool MODELGENERATOR::apartRoom(const APARTDELTA& delta) const {
    if (delta.whole) return false;
    if (delta.satisfied) return apartSatisfied(delta.item);
    if (size_t(delta.item) >= cache.apartRules.size()) {
        // A constraint tests its open literals only below two.
        const uint32_t h = cache.apartConstraints[size_t(delta.item) - cache.apartRules.size()];
        const uint32_t* c = layout.constraintAt(h);
        return !layout.constraintSatisfiedAt(h) && c[CONSTRAINT_OPENPOS] + c[CONSTRAINT_OPENNEG] >= 2 + delta.bodyDrop;
    }
    GROUNDRULE& r = ruleAt(cache.apartRules[size_t(delta.item)]);
    const uint32_t head = delta.headDrop, body = delta.bodyDrop;
    return ruleStatus(r) == 0 && openHead(r) >= 1 + head && bodyUndefined(r) >= 1 + body &&
           undefinedLiterals(r) >= 2 + head + body;
}

void MODELGENERATOR::keepApartDelta(uint32_t slot, size_t logStart, const INTERPRETATION& I) {
    // The items kept apart the propagation read: those with an atom it
    // assigned, and the rules it read by forcing a head atom's single
    // support (their atoms' values: the record falls with any change).
    cache.apartTouched.clear();
    if (++cache.apartTouchStamp == 0) {
        std::fill(cache.apartTouchMark.begin(), cache.apartTouchMark.end(), 0);
        cache.apartTouchStamp = 1;
    }
    auto touch = [&](int32_t j) {
        if (cache.apartTouchMark[size_t(j)] == cache.apartTouchStamp) return;
        cache.apartTouchMark[size_t(j)] = cache.apartTouchStamp;
        cache.apartTouched.push_back(j);
    };
    bool whole = false;
    if (!cache.apartNumber.empty())
        for (int32_t a : cache.forcedSupportAtoms)
            for (uint32_t k : eventList(layout.eventRun(a), EVENTS_HEAD))
                if (cache.apartNumber[k] >= 0) {
                    touch(cache.apartNumber[k]);
                    whole = true;
                }
    for (size_t i = logStart; i < I.atomLog.size(); ++i)
        for (int32_t j : cache.apartRulesOf[size_t(I.atomLog[i].atom)]) touch(j);
    // The record keeps its change of each item (addApartWatch reads them
    // here); where a test of one acted, it falls with any change of them, as
    // with any rule or constraint.
    cache.apartDeltas.clear();
    for (size_t i = 0; i < cache.apartTouched.size() && !whole; ++i) {
        APARTDELTA d;
        d.item = cache.apartTouched[i];
        whole = !apartChange(d);
        cache.apartDeltas.push_back(d);
    }
    APARTDELTA delta;
    if (!whole && !cache.apartDeltas.empty())
        delta = cache.apartDeltas.front();
    else if (!cache.apartTouched.empty())
        delta.item = cache.apartTouched.front();
    delta.whole = whole;
    cache.slotApart[slot] = delta;
}

// The change of the record's propagation to item delta.item, into delta;
// false when it cannot be kept (a test of the item acted, or a true head
// atom's support was read).
bool MODELGENERATOR::apartChange(APARTDELTA& delta) const {
    // Cells before the lookahead: the first change of each on the trail, or
    // the cell now.
    const auto& entries = counterTrail.entries;
    auto before = [&](const uint32_t* cell) {
        for (size_t i = cache.lookaheadCounterStart; i < entries.size(); ++i)
            if (entries[i].cell == cell) return entries[i].old;
        return *cell;
    };
    // The counters only fall within a propagation (until the item is
    // satisfied, when they stop): every test met them between their values
    // before and now, and meets them as far below the values of a later run.
    if (size_t(delta.item) >= cache.apartRules.size()) {
        const uint32_t h = cache.apartConstraints[size_t(delta.item) - cache.apartRules.size()];
        const uint32_t* c = layout.constraintAt(h);
        const uint32_t* word = &layout.constraintSatisfiedBits[PROGRAMLAYOUT::satisfiedWord(h)];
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
    GROUNDRULE& r = ruleAt(cache.apartRules[size_t(delta.item)]);
    const uint32_t status = before(&ruleStatus(r));
    if (status == 2) return false;
    if (status != 0) {
        delta.satisfied = 1;
        return true;
    }
    if (openHead(r) < 1 || bodyUndefined(r) < 1 || undefinedLiterals(r) < 2) return false;
    assert(before(&openHead(r)) >= openHead(r));
    assert(before(&openPosBody(r)) - before(&mustBeTruePosBody(r)) + before(&openNegBody(r)) >= bodyUndefined(r));
    delta.headDrop = before(&openHead(r)) - openHead(r);
    delta.bodyDrop =
        before(&openPosBody(r)) - before(&mustBeTruePosBody(r)) + before(&openNegBody(r)) - bodyUndefined(r);
    return true;
}

// Right after keepApartDelta. Records that fall with any change go to group
// (-2, 0) of every item they read; the others, in each item they read, to
// group (-1, 0) where it was satisfied when they were made, else to their
// drops.
void MODELGENERATOR::addApartWatch(uint32_t slot) {
    const APARTDELTA d = cache.slotApart[slot];
    assert(d.item >= 0 && cache.slotValid(slot));
    auto add = [&](int32_t j, int64_t first, int64_t second) {
        cache.addGroupWatch(cache.apartWatchers[size_t(j)].of(first, second), slot);
    };
    if (d.whole) {
        for (int32_t j : cache.apartTouched) add(j, -2, 0);
        return;
    }
    for (const APARTDELTA& e : cache.apartDeltas) add(e.item, e.satisfied ? -1 : int64_t(e.headDrop), e.bodyDrop);
}

void MODELGENERATOR::retestApartWatchers() {
    for (int32_t j : cache.changedApart) {
        bool dropAll = cache.apartHeadChanged[size_t(j)] != 0;
        cache.apartHeadChanged[size_t(j)] = 0;
        const uint8_t now = apartClassOf(j);
        if (now != cache.apartClass[size_t(j)]) {
            // The units read the item: walked as any rule or constraint.
            cache.apartClass[size_t(j)] = now;
            forApartAtoms(j, [this](int32_t a) { neighbourChanged(a); });
            dropAll = true;
        }
        for (WATCHGROUPS::GROUP& group : cache.apartWatchers[size_t(j)].groups) {
            if (group.watches.empty()) continue;
            APARTDELTA d;
            d.item = j;
            d.whole = group.first == -2;
            d.satisfied = group.first == -1;
            d.headDrop = group.first < 0 ? 0 : uint32_t(group.first);
            d.bodyDrop = uint32_t(group.second);
            if (dropAll || !apartRoom(d)) dropGroup(group.watches);
        }
    }
    cache.changedApart.clear();
}

}  // namespace veltra
