// generator/lookaheadcache.cpp: lookahead records kept across levels. A
// record stands for its propagation while nothing the propagation read has
// changed: the sync drops the records that read an atom whose value or
// support count changed, and the deltas keep records across changes of
// large counts, rules and constraints that stay clear of every test.
#include <algorithm>
#include <iterator>

#include "core/finish.h"
#include "generator/heuristics.h"
#include "generator/modelgenerator.h"

namespace veltra {

using WATCH = LOOKAHEADCACHE::WATCH;
using WATCHLIST = LOOKAHEADCACHE::WATCHLIST;
using QUIET = LOOKAHEADCACHE::QUIET;
using LOOKAHEADSLOT = LOOKAHEADCACHE::LOOKAHEADSLOT;

void MODELGENERATOR::weighReuse() {
    // Whether records of many reads are worth keeping, after each computation.
    cache.judgeKeptRecords();
    cache.failuresBefore = inconsistentLookaheads;
    cache.runBefore = work.lookaheadsRun;
    // Keeping records and units stops for the run when it costs more than it
    // saves. What it saves is weighed by the atoms the reused lookaheads
    // stand for, not by their number: where only small propagations repeat
    // (a plan's first level), most lookaheads may be reused and save next to
    // nothing. It stops when under one atom in eight was reused over the
    // last 64 computations, or at first looks after the 4th and the 16th,
    // under one in 16 and one in 64 since the first (which has nothing to
    // reuse), so that a short search that reuses little does not keep them
    // to the end. Not while the kept units visit fewer than an eighth of the
    // atoms that computations without them would (two per atom each: their
    // cost grows with the program, the records' with the lookaheads run).
    // The counts since the marks, window computations ago:
    auto reusedTooLittle = [&](uint64_t runMark, uint64_t performedMark, uint64_t visitedMark, uint64_t window,
                               uint64_t oneIn) {
        const uint64_t run = work.lookaheadAtomsRun - runMark, performed = work.lookaheadAtomsPerformed - performedMark,
                       visited = work.possiblyTrueAtomsVisited - visitedMark;
        const bool unitsSpare = kept.active && visited * 8 < window * 2 * uint64_t(groundAtomCount);
        return run * oneIn > performed * (oneIn - 1) && !unitsSpare;
    };
    const uint64_t computations = ++cache.reuseComputations;
    bool stop = false;
    if (computations == 1) {
        cache.firstRun = work.lookaheadAtomsRun;
        cache.firstPerformed = work.lookaheadAtomsPerformed;
        cache.firstVisited = work.possiblyTrueAtomsVisited;
    } else if (computations == 4) {
        stop = reusedTooLittle(cache.firstRun, cache.firstPerformed, cache.firstVisited, 3, 16);
    } else if (computations == 16) {
        stop = reusedTooLittle(cache.firstRun, cache.firstPerformed, cache.firstVisited, 15, 64);
    } else if (computations % 64 == 0) {
        stop = reusedTooLittle(cache.reuseRunMark, cache.reusePerformedMark, cache.reuseVisitedMark, 64, 8);
        cache.reuseRunMark = work.lookaheadAtomsRun;
        cache.reusePerformedMark = work.lookaheadAtomsPerformed;
        cache.reuseVisitedMark = work.possiblyTrueAtomsVisited;
    }
    if (stop) {
        work.reuseStoppedAfter = computations;
        stopLookaheadCache();
    }
}

// The costs of a kept record, when no bound test of its propagation could
// succeed from the cost now: the record then stands for the propagation.
bool MODELGENERATOR::reuseCostRecord(uint32_t slot, const INTERPRETATION& I) {
    const uint64_t* costs = cache.slotCosts.data() + size_t(slot) * 2 * cache.costSlotCount;
    std::vector<uint64_t>& resulting = currentInfo.resultingCost->values;
    for (uint32_t i = 0; i < cache.costSlotCount; ++i) resulting[i] = I.cost.values[i] + costs[i];
    if (someWeakConstraintCanExceed(*currentInfo.resultingCost)) return false;
    std::vector<uint64_t>& satisfied = currentInfo.satisfiedWeakCost->values;
    for (uint32_t i = 0; i < cache.costSlotCount; ++i) satisfied[i] = costs[cache.costSlotCount + i];
    return true;
}

void MODELGENERATOR::keepCostRecord(uint32_t slot, const INTERPRETATION& I) {
    uint64_t* costs = cache.slotCosts.data() + size_t(slot) * 2 * cache.costSlotCount;
    for (uint32_t i = 0; i < cache.costSlotCount; ++i) {
        costs[i] = I.cost.values[i] - cache.lookaheadStartCost[i];
        costs[cache.costSlotCount + i] = currentInfo.satisfiedWeakCost->values[i];
    }
}

void MODELGENERATOR::startLookaheadCache() {
    const size_t n = groundAtomCount;
    // A watch has room for a slot number below 2^31.
    // Records with costs keep two values per cost slot: up to four slots.
    const bool costs = currentInfo.resultingCost && currentInfo.satisfiedWeakCost;
    cache.on = settings.reuseLookaheads && settings.useHeuristics &&
               (!costs || currentInfo.resultingCost->size() <= 4) && 3 * uint64_t(n) < (uint64_t(1) << 31);
    // Records with costs are ranked criterion by criterion, not by key.
    kept = KEPTCANDIDATES();
    kept.wanted = cache.on && (costs ? criteriaRankByKeyWithCosts(heuristicCriteria, combineKinds, settings.complementPT)
                                     : criteriaRankByKey(heuristicCriteria));
    // The record layout lasts the run: a pass of kept units that runs on
    // after the reuse stopped ranks as it began.
    cache.costSlotCount = cache.on && costs ? uint32_t(currentInfo.resultingCost->size()) : 0;
    // Without costs the key packs where every criterion allows it; the
    // head-cycle counters stay 0 without rules in cyclic disjunctive
    // components.
    bool headCycles = false;
    for (const GROUNDRULE& r : *groundRules) headCycles = headCycles || r.notHeadCycle == 0;
    for (int32_t a = 0; a < groundAtomCount && !headCycles; ++a) headCycles = inHeadCycleComponent(a);
    if (!keyShape.plan) keyShape.plan = std::make_unique<PACKEDKEY>();
    keyShape.packed = cache.costSlotCount == 0 &&
                      planPackedKey(heuristicCriteria, combineKinds, settings.complementPT, headCycles, *keyShape.plan);
    keyShape.width = keyShape.packed ? keyShape.plan->words() : rankingKeyWidth(heuristicCriteria, cache.costSlotCount);
    if (!cache.on) return;
    cache.slotCosts.assign(size_t(3) * n * 2 * cache.costSlotCount, 0);
    cache.weakSeen.assign(groundWeakConstraints->size(), 0);
    cache.aggregateSeen.assign(programHasAggregates ? aggregateAtoms.size() : 0, 0);
    cache.keptApart.assign(cache.aggregateSeen.size(), 0);
    bool anyKeptApart = false;
    for (size_t g = 0; g < cache.keptApart.size(); ++g) {
        // A #sum of values at least 0 whose bounds cannot saturate.
        const AGGREGATEFUNCTION& f = aggregateFunction(int32_t(g));
        const std::vector<GROUNDSETELEMENT>& set = f.set().elements;  // ordered by value
        if (set.size() <= LOOKAHEADCACHE::COUNTAPART) continue;
        cache.keptApart[g] = f.kind == AGG_COUNT || (f.kind == AGG_SUM && integerValue(set.front().value) >= 0 &&
                                                     f.lower >= 0 && f.upper < (int64_t(1) << 61));
        anyKeptApart |= cache.keptApart[g] != 0;
    }
    cache.quietGuards.clear();
    if (!aggregates.extremeMemberships.items.empty()) {
        cache.quietGuards.assign(cache.aggregateSeen.size(), QUIET{BOUNDLIMIT, BOUNDLIMIT, -BOUNDLIMIT});
        for (size_t g = 0; g < cache.quietGuards.size(); ++g) {
            const int32_t kind = aggregateFunction(int32_t(g)).kind;
            if (kind != AGG_MAX && kind != AGG_MIN) continue;
            QUIET& q = cache.quietGuards[g];
            if (kind == AGG_MIN) q = QUIET{-BOUNDLIMIT, -BOUNDLIMIT, BOUNDLIMIT};
            for (int32_t a : aggregateAtoms[g]) {
                const AGGREGATEATOMINFO& info = aggregates.aggregateAtomInfo[aggregates.aggregateAtomSlot[a]];
                const int64_t L = info.lowerGuard, U = info.upperGuard;
                if (kind == AGG_MAX)
                    q = QUIET{std::min(q.reach, L), std::min(q.bound, U), std::max(q.settle, L)};
                else
                    q = QUIET{std::max(q.reach, U), std::max(q.bound, L), std::min(q.settle, U)};
            }
        }
    }
    cache.syncedTrue.clear();
    cache.extremesChanged.clear();
    // Without an aggregate kept apart no record keeps a change.
    cache.slotCounts.assign(anyKeptApart ? 3 * n : 0, LOOKAHEADCACHE::COUNTDELTAS());
    cache.countPool.clear();
    cache.freeCountBlocks.clear();
    cache.countMark.assign(anyKeptApart ? cache.aggregateSeen.size() : 0, 0);
    cache.countStamp = 0;
    cache.countWatchers.assign(anyKeptApart ? cache.aggregateSeen.size() : 0, {});
    cache.changedCounts.clear();
    startApart();
    cache.largeRecordBudget = 16 * n + (size_t(1) << 20);
    cache.watchSlotBits = 1;
    while ((uint64_t(1) << cache.watchSlotBits) < 3 * uint64_t(n)) ++cache.watchSlotBits;
    cache.lookaheadSlots.assign(3 * n, LOOKAHEADSLOT());
    for (LOOKAHEADCACHE::SIZECLASS& c : cache.sizeClasses) c = LOOKAHEADCACHE::SIZECLASS();
    cache.keptNow.clear();
    cache.keptBefore.clear();
    cache.slotStates.resize(3 * n);
    for (uint32_t slot = 0; slot < 3 * n; ++slot) cache.slotStates[slot] = slot ^ 1;
    cache.watchLists.clear();
    cache.watchLists.resize(n);
    cache.listArena.clear();
    cache.reuseComputations = 0;
    cache.failuresBefore = inconsistentLookaheads;
    cache.runBefore = work.lookaheadsRun;
    cache.reuseRunMark = work.lookaheadAtomsRun;
    cache.reusePerformedMark = work.lookaheadAtomsPerformed;
    cache.reuseVisitedMark = work.possiblyTrueAtomsVisited;
    cache.changePending.assign(n, 0);
    cache.ruleSeen.assign(groundRules->size(), 0);
    cache.constraintSeen.assign(groundConstraints->size(), 0);
    cache.syncStamp = 0;
    cache.pendingChanges.clear();
    cache.syncedValue.clear();
    cache.syncedSupport.clear();
    cache.watchStamp = 0;
    cache.atomLogSynced = 0;
    cache.supportTrailSynced = 0;
}

void MODELGENERATOR::stopLookaheadCache() {
    cache.on = false;
    // A pass that is running finishes over every remaining unit and ends
    // the kept units itself.
    if (!kept.inPass) kept = KEPTCANDIDATES();
    decltype(cache.lookaheadSlots)().swap(cache.lookaheadSlots);
    std::vector<uint32_t>().swap(cache.slotStates);
    decltype(cache.keptNow)().swap(cache.keptNow);
    decltype(cache.keptBefore)().swap(cache.keptBefore);
    std::vector<WATCHLIST>().swap(cache.watchLists);
    cache.listArena.clear();
    std::vector<int32_t>().swap(cache.keptReaders);
    std::vector<uint8_t>().swap(cache.changePending);
    std::vector<uint32_t>().swap(cache.ruleSeen);
    std::vector<uint32_t>().swap(cache.constraintSeen);
    std::vector<uint32_t>().swap(cache.weakSeen);
    std::vector<uint32_t>().swap(cache.aggregateSeen);
    decltype(cache.slotCounts)().swap(cache.slotCounts);
    decltype(cache.countPool)().swap(cache.countPool);
    decltype(cache.freeCountBlocks)().swap(cache.freeCountBlocks);
    std::vector<uint32_t>().swap(cache.countMark);
    std::vector<uint8_t>().swap(cache.keptApart);
    decltype(cache.countWatchers)().swap(cache.countWatchers);
    cache.changedCounts.clear();
    decltype(cache.slotApart)().swap(cache.slotApart);
    std::vector<int32_t>().swap(cache.apartNumber);
    std::vector<uint32_t>().swap(cache.apartRules);
    std::vector<uint32_t>().swap(cache.apartConstraints);
    std::vector<uint32_t>().swap(cache.apartTouchMark);
    std::vector<int32_t>().swap(cache.apartConstraintNumber);
    cache.apartRulesOf.clear();
    decltype(cache.apartWatchers)().swap(cache.apartWatchers);
    std::vector<uint8_t>().swap(cache.apartClass);
    std::vector<uint8_t>().swap(cache.apartHeadChanged);
    cache.changedApart.clear();
    decltype(cache.slotCosts)().swap(cache.slotCosts);
    std::vector<int32_t>().swap(cache.pendingChanges);
    std::vector<TRUTHVALUE>().swap(cache.syncedValue);
    std::vector<int32_t>().swap(cache.syncedSupport);
}

namespace {

// Drops the records still watched; returns through dropped the atoms of
// those that were valid.
template <typename DROPPED>
void dropWatchers(LOOKAHEADCACHE& cache, const LOOKAHEADCACHE::WATCH* watches, uint32_t size, DROPPED dropped) {
    std::vector<uint32_t>& states = cache.slotStates;
    for (uint32_t i = 0; i < size; ++i) {
        const uint32_t slot = cache.watchSlot(watches[i]);
        assert(slot < states.size());
        uint32_t& s = states[slot];
        if (s == watches[i]) {
            dropped(int32_t(slot / 3));
            s ^= 1;
        }
    }
}

}  // namespace

uint32_t* LOOKAHEADCACHE::BLOCKARENA::take(uint32_t sizeClass) {
    if (freeBlocks.size() > sizeClass && !freeBlocks[sizeClass].empty()) {
        uint32_t* block = freeBlocks[sizeClass].back();
        freeBlocks[sizeClass].pop_back();
        return block;
    }
    const size_t words = size_t(4) << sizeClass;
    if (left < words) {
        // A fresh slab (the rest of the last one, less than the block, stays
        // unused). Slabs double up to LARGEBLOCK, so that a small program
        // keeps to small pages; a larger block has a slab of its own.
        const size_t bytes = std::max(slabBytes, words * sizeof(uint32_t));
        slabBytes = std::min(2 * slabBytes, LARGEBLOCK);
        slabs.emplace_back(static_cast<uint32_t*>(allocateLarge(bytes)), bytes);
        next = slabs.back().first;
        left = bytes / sizeof(uint32_t);
    }
    uint32_t* block = next;
    next += words;
    left -= words;
    return block;
}

void LOOKAHEADCACHE::BLOCKARENA::give(uint32_t* block, uint32_t sizeClass) {
    if (freeBlocks.size() <= sizeClass) freeBlocks.resize(sizeClass + 1);
    freeBlocks[sizeClass].push_back(block);
}

void LOOKAHEADCACHE::BLOCKARENA::clear() {
    for (const auto& slab : slabs) releaseLarge(slab.first, slab.second);
    slabs.clear();
    freeBlocks.clear();
    next = nullptr;
    left = 0;
    slabBytes = size_t(1) << 16;
}

// A full list is first rid of the watches of records dropped or recomputed
// since, so lists stay proportional to live records. A list still more than
// half full after that doubles, so that each compaction is paid for by at
// least half as many additions.
void LOOKAHEADCACHE::makeWatchRoom(WATCHLIST& list) {
    const uint32_t n = list.size;
    bool grow = true;
    if (n >= 16) {
        WATCH* watches = list.watches;
        uint32_t k = 0;
        for (uint32_t i = 0; i < n; ++i)
            if (watchLive(watches[i])) watches[k++] = watches[i];
        list.size = k;
        grow = 2 * k > n;
    }
    if (grow) {
        const uint32_t capacity = n == 0 ? 4 : 2 * n;
        WATCH* grown = listArena.take(uint32_t(__builtin_ctz(capacity)) - 2);
        std::copy(list.watches, list.watches + list.size, grown);
        if (n != 0) listArena.give(list.watches, uint32_t(__builtin_ctz(n)) - 2);
        list.watches = grown;
        list.capacity = capacity;
    }
    assert(list.size < list.capacity && (list.capacity & (list.capacity - 1)) == 0);
}

void MODELGENERATOR::neighbourChanged(int32_t y) {
    WATCHLIST& list = cache.watchLists[y];
    if (list.size != 0) {
        dropWatchers(cache, list.watches, list.size, [this](int32_t a) {
            if (kept.active) keptRecordDropped(a);
        });
        list.size = 0;
    }
    if (kept.active) {
        if (!kept.countDirty[y]) {
            kept.countDirty[y] = 1;
            kept.countDirtyList.push_back(y);
        }
        markKeptUnit(y);
    }
}

void MODELGENERATOR::neighbourhoodChanged(int32_t x) {
    // Every atom that shares a rule or constraint with x: its kept records
    // read x (or a support count that x changed), and so does its unit.
    auto changed = [this](int32_t y) { neighbourChanged(y); };
    // A rule or constraint is walked once per sync, however many of its
    // atoms changed; a rule kept apart is tested after the walk instead.
    auto visitRules = [&](LISTVIEW<uint32_t> list, bool heads) {
        for (uint32_t k : list) {
            uint32_t& seen = cache.ruleSeen[k];
            assert(seen <= cache.syncStamp);
            if (!cache.apartNumber.empty() && cache.apartNumber[k] >= 0) {
                const int32_t j = cache.apartNumber[k];
                if (heads) cache.apartHeadChanged[size_t(j)] = 1;
                if (seen != cache.syncStamp) cache.changedApart.push_back(j);
                seen = cache.syncStamp;
                continue;
            }
            if (seen == cache.syncStamp) continue;
            seen = cache.syncStamp;
            const PROGRAMLAYOUT::RULESHAPE& shape = layout.ruleShapes[k];
            const int32_t* atoms = layout.ruleAtoms.data() + shape.start;
            for (uint32_t i = 0; i < shape.heads + shape.positive + shape.negative; ++i) changed(atoms[i]);
        }
    };
    auto visitConstraints = [&](LISTVIEW<uint32_t> list) {
        for (uint32_t h : list) {
            const uint32_t* c = layout.constraintAt(h);
            uint32_t& seen = cache.constraintSeen[c[CONSTRAINT_INDEX]];
            assert(seen <= cache.syncStamp);
            if (seen == cache.syncStamp) continue;
            seen = cache.syncStamp;
            if (!cache.apartConstraintNumber.empty() && cache.apartConstraintNumber[c[CONSTRAINT_INDEX]] >= 0) {
                cache.changedApart.push_back(cache.apartConstraintNumber[c[CONSTRAINT_INDEX]]);
                continue;
            }
            const uint32_t literals = c[CONSTRAINT_POSITIVE] + c[CONSTRAINT_NEGATIVE];
            for (uint32_t i = 0; i < literals; ++i) changed(int32_t(c[CONSTRAINT_ATOMS + i]));
        }
    };
    auto visitWeakConstraints = [&](const OCCURRENCES<int32_t>& lists) {
        if (lists.items.empty()) return;
        for (int32_t w : lists[size_t(x)]) {
            uint32_t& seen = cache.weakSeen[size_t(w)];
            assert(seen <= cache.syncStamp);
            if (seen == cache.syncStamp) continue;
            seen = cache.syncStamp;
            for (const GROUNDLITERAL& l : (*groundWeakConstraints)[size_t(w)].body.literals) changed(l.atom);
        }
    };
    // An aggregate's state is read by the propagations that assigned one
    // of its elements or aggregate atoms, and changes with any of them.
    auto aggregate = [&](int32_t g) {
        uint32_t& seen = cache.aggregateSeen[size_t(g)];
        assert(seen <= cache.syncStamp);
        if (seen == cache.syncStamp) return;
        seen = cache.syncStamp;
        if (cache.countKeptApart(g)) {
            cache.changedCounts.push_back(g);
            return;
        }
        for (const GROUNDSETELEMENT& e : aggregateFunction(g).set().elements) changed(e.atom);
        for (int32_t a : aggregateAtoms[size_t(g)]) changed(a);
    };
    changed(x);
    visitWeakConstraints(posWeakOccurrences);
    visitWeakConstraints(negWeakOccurrences);
    if (!cache.aggregateSeen.empty()) {
        if (size_t(x) < aggregateMemberships.size())
            for (const AGGREGATEMEMBERSHIP& m : aggregateMemberships[size_t(x)])
                if (!quietElement(m)) aggregate(m.aggregate);
        if (!aggregates.extremeMemberships.items.empty())
            for (int32_t g : aggregates.extremeMemberships[size_t(x)]) cache.extremesChanged.push_back(g);
        if (aggregateOfAtom(x) >= 0) aggregate(aggregateOfAtom(x));
    }
    const uint32_t* run = layout.eventRun(x);
    visitRules(eventList(run, EVENTS_HEAD), true);
    visitRules(eventList(run, EVENTS_POSBODY), false);
    visitRules(eventList(run, EVENTS_NEGBODY), false);
    visitConstraints(eventList(run, EVENTS_POSCONSTRAINT));
    visitConstraints(eventList(run, EVENTS_NEGCONSTRAINT));
}

bool MODELGENERATOR::quietElement(const AGGREGATEMEMBERSHIP& m) const {
    const int32_t g = m.aggregate;
    if (cache.quietGuards.empty() || m.value.kind != TERM_INTEGER ||
        (cache.syncedTrue[size_t(g)] == 0) != (aggregates.trueElements[size_t(g)] == 0))
        return false;
    const int64_t v = integerValue(m.value);
    const QUIET& q = cache.quietGuards[size_t(g)];
    switch (aggregateFunction(g).kind) {
        case AGG_MAX:
            return v <= q.bound && (v < q.reach || std::min(cache.syncedKnown[size_t(g)], knownExtreme(g)) >= q.settle);
        case AGG_MIN:
            return v >= q.bound && (v > q.reach || std::max(cache.syncedKnown[size_t(g)], knownExtreme(g)) <= q.settle);
        default:
            return false;
    }
}

int64_t MODELGENERATOR::knownExtreme(int32_t g) const {
    // The true maximum is the least value a #max can take, the true minimum
    // the greatest a #min can. Without a true element there is neither: the
    // aggregate may have no value, which every atom of it reads; the
    // extreme is then beyond every guard on the other side.
    const AGGREGATEFUNCTION& f = aggregateFunction(g);
    if (f.kind == AGG_MAX) return f.lower == INT_MIN ? INT64_MIN : f.lower;
    return f.upper == INT_MAX ? INT64_MAX : f.upper;
}

void MODELGENERATOR::pendChange(int32_t atom) {
    if (cache.changePending[atom]) return;
    cache.changePending[atom] = 1;
    cache.pendingChanges.push_back(atom);
}

void MODELGENERATOR::syncLookaheadCache(const INTERPRETATION& I) {
    if (cache.syncedValue.empty()) {
        // The first sync: nothing was kept before it.
        cache.syncedValue = I.values;
        cache.syncedSupport = supportCount;
        cache.syncedTrue = aggregates.trueElements;
        cache.syncedKnown.assign(cache.quietGuards.size(), 0);
        for (size_t g = 0; g < cache.quietGuards.size(); ++g) cache.syncedKnown[g] = knownExtreme(int32_t(g));
        for (size_t j = 0; j < cache.apartClass.size(); ++j) cache.apartClass[j] = apartClassOf(int32_t(j));
    }
    for (; cache.atomLogSynced < I.atomLog.size(); ++cache.atomLogSynced)
        if (I.atomLog[cache.atomLogSynced].atom >= 0) pendChange(I.atomLog[cache.atomLogSynced].atom);
    const auto& entries = supportTrail.entries;
    for (; cache.supportTrailSynced < entries.size(); ++cache.supportTrailSynced)
        pendChange(int32_t(entries[cache.supportTrailSynced].cell - supportCount.data()));
    // Only what differs from the last sync counts: an atom changed and
    // restored since (a branch undone, a completed candidate) left every
    // counter and support count it touched as it was.
    if (cache.pendingChanges.empty()) return;
    if (++cache.syncStamp == 0) {
        std::fill(cache.ruleSeen.begin(), cache.ruleSeen.end(), 0);
        std::fill(cache.constraintSeen.begin(), cache.constraintSeen.end(), 0);
        std::fill(cache.weakSeen.begin(), cache.weakSeen.end(), 0);
        std::fill(cache.aggregateSeen.begin(), cache.aggregateSeen.end(), 0);
        cache.syncStamp = 1;
    }
    for (int32_t x : cache.pendingChanges) {
        assert(cache.changePending[x]);
        cache.changePending[x] = 0;
        if (I.values[x] == cache.syncedValue[x] && supportCount[x] == cache.syncedSupport[x]) continue;
        cache.syncedValue[x] = I.values[x];
        cache.syncedSupport[x] = supportCount[x];
        neighbourhoodChanged(x);
    }
    cache.pendingChanges.clear();
    assert(cache.atomLogSynced == I.atomLog.size() && cache.supportTrailSynced == entries.size());
    for (int32_t g : cache.extremesChanged) {
        cache.syncedTrue[size_t(g)] = aggregates.trueElements[size_t(g)];
        cache.syncedKnown[size_t(g)] = knownExtreme(g);
    }
    cache.extremesChanged.clear();
    if (!cache.changedCounts.empty()) retestCountWatchers(I);
    if (!cache.changedApart.empty()) retestApartWatchers();
}

void MODELGENERATOR::dropUndoneLookaheads(const INTERPRETATION& I) {
    for (size_t i = I.atomLog.size(); i-- > 0;) {
        if (I.atomLog[i].atom < 0) break;
        pendChange(I.atomLog[i].atom);
    }
    if (level < supportTrail.topLevel) {
        const auto& entries = supportTrail.entries;
        for (size_t i = supportTrail.startAbove(level); i < entries.size(); ++i)
            pendChange(int32_t(entries[i].cell - supportCount.data()));
    }
}

void MODELGENERATOR::keepLookahead(uint32_t slot, const INTERPRETATION& I, size_t logStart) {
    LOOKAHEADSLOT& record = cache.lookaheadSlots[slot];
    const uint32_t version = (cache.slotStates[slot] >> cache.watchSlotBits) + 1;
    const LOOKAHEADSLOT before = record;
    currentInfo.getCounters(record.counters);
    if (version != 1) {
        ++work.recordsRedone;
        work.recordsRedoneAlike += std::equal(record.counters, std::end(record.counters), before.counters);
    }
    cache.slotStates[slot] = cache.watchOf(slot, version);
    if (++cache.watchStamp == 0) {
        for (WATCHLIST& list : cache.watchLists) list.mark = 0;
        cache.watchStamp = 1;
    }
    // The atoms read, once each. Their watch lists lie far apart: the list
    // headers and then the list ends are requested for all of them before
    // any list grows, so that the loads overlap instead of waiting in turn.
    for (size_t i = logStart; i < I.atomLog.size(); ++i) __builtin_prefetch(&cache.watchLists[I.atomLog[i].atom], 1);
    cache.keptReaders.clear();
    auto reader = [&](int32_t y) {
        WATCHLIST& list = cache.watchLists[y];
        assert(list.mark <= cache.watchStamp);
        if (list.mark == cache.watchStamp) return;
        list.mark = cache.watchStamp;
        cache.keptReaders.push_back(y);
        __builtin_prefetch(list.watches + list.size, 1);
    };
    for (size_t i = logStart; i < I.atomLog.size(); ++i) reader(I.atomLog[i].atom);
    for (int32_t a : cache.forcedSupportAtoms) reader(a);
    // The assumed atom is the first read: a change of it drops the record.
    assert(!cache.keptReaders.empty() && cache.keptReaders.front() == int32_t(slot / 3));
    for (int32_t y : cache.keptReaders) cache.addWatch(cache.watchLists[y], slot, version);
    cache.noteKept(slot, cache.keptReaders.size());
    work.watchesKept += cache.keptReaders.size();
}

}  // namespace veltra
