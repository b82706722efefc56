// generator/lookaheadcache.cpp: lookahead records kept across levels. A
// record stands for its propagation while nothing the propagation read has
// changed: the sync drops the records that read an atom whose value or
// support count changed; the policy decides which records are worth keeping.
#include <algorithm>
#include <climits>
#include <iterator>

#include "core/finish.h"
#include "core/flatlists.h"
#include "core/tunables.h"
#include "generator/heuristics.h"
#include "generator/modelgenerator.h"

namespace veltra {

// ---------------------------------------------------------------------------
// The run.

void LOOKAHEADREUSE::start(MODELGENERATOR& g) {
    const size_t n = groundAtomCount;
    // A watch has room for a slot number below 2^31.
    // Records with costs keep two values per cost slot: up to four slots.
    const bool withCosts = g.currentInfo.resultingCost && g.currentInfo.satisfiedWeakCost;
    on_ = g.settings.reuseLookaheads && g.settings.useHeuristics &&
          (!withCosts || g.currentInfo.resultingCost->size() <= 4) &&
          uint64_t(slotsPerAtom) * uint64_t(n) < (uint64_t(1) << 31);
    // The record layout lasts the run: a pass of kept units that runs on
    // after the reuse stopped ranks as it began.
    const uint32_t costSlots = on_ && withCosts ? uint32_t(g.currentInfo.resultingCost->size()) : 0;
    g.kept.startRun(g, on_, withCosts, costSlots);
    costs.start(on_ ? slotsPerAtom * n : 0, costSlots);
    if (!on_) return;
    weakSeen.assign(g.groundWeakConstraints->size(), 0);
    aggregateSeen.assign(g.programHasAggregates ? g.aggregateAtoms.size() : 0, 0);
    startQuietGuards(g);
    counts.start(g, slotsPerAtom * n);
    apart.start(g, slotsPerAtom * n);
    policy.start(n, g.inconsistentLookaheads, g.work);
    records.start(n);
    startSync(g);
}

void LOOKAHEADREUSE::startQuietGuards(const MODELGENERATOR& g) {
    quietGuards.clear();
    if (!g.aggregates.extremeMemberships.items.empty()) {
        quietGuards.assign(aggregateSeen.size(), QUIET{BOUNDLIMIT, BOUNDLIMIT, -BOUNDLIMIT});
        for (size_t a = 0; a < quietGuards.size(); ++a) {
            const int32_t kind = g.aggregateFunction(int32_t(a)).kind;
            if (kind != AGG_MAX && kind != AGG_MIN) continue;
            QUIET& q = quietGuards[a];
            if (kind == AGG_MIN) q = QUIET{-BOUNDLIMIT, -BOUNDLIMIT, BOUNDLIMIT};
            for (int32_t x : g.aggregateAtoms[a]) {
                const AGGREGATEATOMINFO& info = g.aggregates.aggregateAtomInfo[g.aggregates.aggregateAtomSlot[x]];
                const int64_t L = info.lowerGuard, U = info.upperGuard;
                if (kind == AGG_MAX)
                    q = QUIET{std::min(q.reach, L), std::min(q.bound, U), std::max(q.settle, L)};
                else
                    q = QUIET{std::max(q.reach, U), std::max(q.bound, L), std::min(q.settle, U)};
            }
        }
    }
    syncedTrue.clear();
    extremesChanged.clear();
}

void LOOKAHEADREUSE::startSync(const MODELGENERATOR& g) {
    const size_t n = groundAtomCount;
    changePending.assign(n, 0);
    ruleSeen.assign(g.groundRules->size(), 0);
    constraintSeen.assign(g.groundConstraints->size(), 0);
    syncStamp = 0;
    pendingChanges.clear();
    syncedValue.clear();
    syncedSupport.clear();
    atomLogSynced = 0;
    supportTrailSynced = 0;
}

void LOOKAHEADREUSE::stop(MODELGENERATOR& g) {
    on_ = false;
    // A pass that is running finishes over every remaining unit and ends
    // the kept units itself.
    g.kept.reuseStopped();
    records.release();
    policy.release();
    releaseMemory(changePending);
    releaseMemory(ruleSeen);
    releaseMemory(constraintSeen);
    releaseMemory(weakSeen);
    releaseMemory(aggregateSeen);
    counts.release();
    apart.release();
    costs.release();
    releaseMemory(pendingChanges);
    releaseMemory(syncedValue);
    releaseMemory(syncedSupport);
}

void LOOKAHEADREUSE::weigh(MODELGENERATOR& g) {
    // Whether records of many reads are worth keeping, after each computation.
    policy.judgeKeptRecords(records);
    policy.computationStarts(g.inconsistentLookaheads, g.work.lookaheadsRun);
    if (policy.reusedTooLittle(g.work, g.kept.active(), size_t(groundAtomCount))) {
        g.work.reuseStoppedAfter = policy.computations();
        stop(g);
    }
}

// ---------------------------------------------------------------------------
// The policy.

void KEEPINGPOLICY::start(size_t atoms, uint32_t failures, const WORKCOUNTERS& work) {
    largeRecordBudget = tunables::reuseLargeBudgetPerAtom * atoms + tunables::reuseLargeBudgetFloor;
    for (SIZECLASS& c : sizeClasses) c = SIZECLASS();
    keptNow.clear();
    keptBefore.clear();
    reuseComputations = 0;
    failuresBefore = failures;
    runBefore = work.lookaheadsRun;
    reuseRunMark = work.lookaheadAtomsRun;
    reusePerformedMark = work.lookaheadAtomsPerformed;
    reuseVisitedMark = work.possiblyTrueAtomsVisited;
}

void KEEPINGPOLICY::release() {
    releaseMemory(keptNow);
    releaseMemory(keptBefore);
}

bool KEEPINGPOLICY::keepsRecordOf(size_t reads, bool failing) {
    static_assert((tunables::reuseSampleOneIn & (tunables::reuseSampleOneIn - 1)) == 0, "a power of two");
    const uint32_t c = sizeClassOf(reads);
    if (c < tunables::reuseShortLivedFromClass) return true;
    if (failing) return false;
    if (sizeClasses[c].keep) return true;
    return (++sizeClasses[c].sampled & (tunables::reuseSampleOneIn - 1)) == 0;
}

void KEEPINGPOLICY::judgeKeptRecords(const RECORDTABLE& records) {
    for (const KEPTRECORD& r : keptBefore) {
        SIZECLASS& k = sizeClasses[r.sizeClass];
        ++k.judged;
        if (records.live(r.watch)) ++k.outlived;
        if (k.judged < tunables::reuseSizeWindow) continue;
        k.keep = tunables::reuseOutliveOneIn * k.outlived >= k.judged;
        k.judged /= 2;
        k.outlived /= 2;
    }
    keptBefore.clear();
    for (const KEPTRECORD& r : keptNow)
        if (records.live(r.watch)) keptBefore.push_back(r);
    keptNow.clear();
}

bool KEEPINGPOLICY::reusedTooLittle(const WORKCOUNTERS& work, bool unitsActive, size_t atoms) {
    // Keeping records and units stops for the run when it costs more than it
    // saves. What it saves is weighed by the atoms the reused lookaheads
    // stand for, not by their number: where only small propagations repeat
    // (a plan's first level), most lookaheads may be reused and save next to
    // nothing. It stops when too small a share was reused over the last
    // window of computations, or at the first looks (since the first
    // computation, which has nothing to reuse), so that a short search that
    // reuses little does not keep them to the end. Not while the kept units
    // visit few of the atoms that computations without them would (two per
    // atom each: their cost grows with the program, the records' with the
    // lookaheads run). The counts since the marks, window computations ago:
    auto tooLittle = [&](uint64_t runMark, uint64_t performedMark, uint64_t visitedMark, uint64_t window,
                         uint64_t oneIn) {
        const uint64_t run = work.lookaheadAtomsRun - runMark, performed = work.lookaheadAtomsPerformed - performedMark,
                       visited = work.possiblyTrueAtomsVisited - visitedMark;
        const bool unitsSpare =
            unitsActive && visited * tunables::reuseUnitsSpareOneIn < window * 2 * uint64_t(atoms);
        return run * oneIn > performed * (oneIn - 1) && !unitsSpare;
    };
    using namespace tunables;
    const uint64_t computations = ++reuseComputations;
    bool stop = false;
    if (computations == 1) {
        firstRun = work.lookaheadAtomsRun;
        firstPerformed = work.lookaheadAtomsPerformed;
        firstVisited = work.possiblyTrueAtomsVisited;
    } else if (computations == reuseFirstLook) {
        stop = tooLittle(firstRun, firstPerformed, firstVisited, reuseFirstLook - 1, reuseFirstLookOneIn);
    } else if (computations == reuseSecondLook) {
        stop = tooLittle(firstRun, firstPerformed, firstVisited, reuseSecondLook - 1, reuseSecondLookOneIn);
    } else if (computations % reuseWindow == 0) {
        stop = tooLittle(reuseRunMark, reusePerformedMark, reuseVisitedMark, reuseWindow, reuseWindowOneIn);
        reuseRunMark = work.lookaheadAtomsRun;
        reusePerformedMark = work.lookaheadAtomsPerformed;
        reuseVisitedMark = work.possiblyTrueAtomsVisited;
    }
    return stop;
}

// ---------------------------------------------------------------------------
// The records.

void RECORDTABLE::start(size_t n) {
    const size_t slots = slotsPerAtom * n;
    watchSlotBits = 1;
    while ((uint64_t(1) << watchSlotBits) < uint64_t(slots)) ++watchSlotBits;
    lookaheadSlots.assign(slots, LOOKAHEADSLOT());
    slotStates.resize(slots);
    for (uint32_t slot = 0; slot < slots; ++slot) slotStates[slot] = slot ^ 1;
    watchLists.clear();
    watchLists.resize(n);
    listArena.clear();
    watchStamp = 0;
}

void RECORDTABLE::release() {
    releaseMemory(lookaheadSlots);
    releaseMemory(slotStates);
    releaseMemory(watchLists);
    listArena.clear();
    releaseMemory(keptReaders);
}

uint32_t* RECORDTABLE::BLOCKARENA::take(uint32_t sizeClass) {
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

void RECORDTABLE::BLOCKARENA::give(uint32_t* block, uint32_t sizeClass) {
    if (freeBlocks.size() <= sizeClass) freeBlocks.resize(sizeClass + 1);
    freeBlocks[sizeClass].push_back(block);
}

void RECORDTABLE::BLOCKARENA::clear() {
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
void RECORDTABLE::makeWatchRoom(WATCHLIST& list) {
    const uint32_t n = list.size;
    bool grow = true;
    if (n >= 16) {
        WATCH* watches = list.watches;
        uint32_t k = 0;
        for (uint32_t i = 0; i < n; ++i)
            if (live(watches[i])) watches[k++] = watches[i];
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

// A full list is first rid of the watches of records dropped or replaced
// since, as makeWatchRoom does, so that it stays proportional to the
// records that keep the same change (a live watch is always in its
// record's group).
void RECORDTABLE::addGroupWatch(std::vector<WATCH>& list, uint32_t slot) {
    assert(valid(slot));
    if (list.size() == list.capacity() && list.size() >= 16)
        list.erase(std::remove_if(list.begin(), list.end(), [&](WATCH w) { return !live(w); }), list.end());
    list.push_back(slotStates[slot]);
}

size_t RECORDTABLE::keep(uint32_t slot, const HEURISTICINFO& info, const INTERPRETATION& I, size_t logStart,
                         const std::vector<int32_t>& forced, WORKCOUNTERS& work) {
    LOOKAHEADSLOT& record = lookaheadSlots[slot];
    const uint32_t version = renew(slot);
    if constexpr (checkingInvariants) {
        // Whether the record came out as before: a rerun a finer test of
        // what changed could have spared.
        const LOOKAHEADSLOT before = record;
        info.getCounters(record.counters);
        if (version != 1)
            work.recordsRedoneAlike += std::equal(record.counters, std::end(record.counters), before.counters);
    } else {
        info.getCounters(record.counters);
    }
    if (version != 1) ++work.recordsRedone;
    if (++watchStamp == 0) {
        for (WATCHLIST& list : watchLists) list.mark = 0;
        watchStamp = 1;
    }
    // The atoms read, once each. Their watch lists lie far apart: the list
    // headers and then the list ends are requested for all of them before
    // any list grows, so that the loads overlap instead of waiting in turn.
    for (size_t i = logStart; i < I.atomLog.size(); ++i) __builtin_prefetch(&watchLists[I.atomLog[i].atom], 1);
    keptReaders.clear();
    auto reader = [&](int32_t y) {
        WATCHLIST& list = watchLists[y];
        assert(list.mark <= watchStamp);
        if (list.mark == watchStamp) return;
        list.mark = watchStamp;
        keptReaders.push_back(y);
        __builtin_prefetch(list.watches + list.size, 1);
    };
    for (size_t i = logStart; i < I.atomLog.size(); ++i) reader(I.atomLog[i].atom);
    for (int32_t a : forced) reader(a);
    // The assumed atom is the first read: a change of it drops the record.
    assert(!keptReaders.empty() && keptReaders.front() == atomOfSlot(slot));
    for (int32_t y : keptReaders) addWatch(watchLists[y], slot, version);
    work.watchesKept += keptReaders.size();
    return keptReaders.size();
}

// ---------------------------------------------------------------------------
// A lookahead.

const int32_t* LOOKAHEADREUSE::standingRecord(MODELGENERATOR& g, uint32_t slot, const INTERPRETATION& I,
                                              HEURISTICINFO& record) {
    sync(g, I);
    if (!records.valid(slot)) return nullptr;
    if (costs.costSlots() != 0 && !costs.reuse(g, slot, I, record)) return nullptr;
    return records.counters(slot);
}

void LOOKAHEADREUSE::lookaheadStarts(const MODELGENERATOR& g, const INTERPRETATION& I) {
    if (costs.costSlots() != 0) costs.lookaheadStarts(I.cost);
    counts.lookaheadStarts(g.aggregateTrail.entries.size());
    apart.lookaheadStarts(g.counterTrail.entries.size());
}

bool LOOKAHEADREUSE::keep(MODELGENERATOR& g, uint32_t slot, size_t logStart, const INTERPRETATION& I) {
    const size_t assigned = I.atomLog.size() - logStart;
    const size_t reads = assigned + forcedSupportAtoms.size();  // an upper bound
    const bool costsKeepable = costs.costSlots() == 0 || !g.someWeakConstraintCanExceed(I.cost);
    // Failed lookaheads are common in this computation.
    const bool failing = policy.failing(g.inconsistentLookaheads, g.work.lookaheadsRun);
    if (!on_ || readComponent || !policy.affordable(reads) || !costsKeepable || !policy.keepsRecordOf(reads, failing) ||
        (counts.on() && !counts.keep(g, slot, logStart, I)))
        return false;
    policy.spend(reads);
    if (apart.on()) apart.keep(g, slot, logStart, I, forcedSupportAtoms);
    const size_t readers = records.keep(slot, g.currentInfo, I, logStart, forcedSupportAtoms, g.work);
    policy.noteKept(records.current(slot), readers);
    if (costs.costSlots() != 0) costs.keep(slot, I, g.currentInfo);
    if (counts.on()) counts.addWatches(slot, records);
    if (apart.on()) apart.addWatch(slot, records);
    return true;
}

// ---------------------------------------------------------------------------
// The sync.

void LOOKAHEADREUSE::readerChanged(MODELGENERATOR& g, int32_t y) {
    records.dropWatchersOf(y, [&g](int32_t a) { g.kept.recordDropped(a); });
    g.kept.readerChanged(y);
}

void LOOKAHEADREUSE::neighbourhoodChanged(MODELGENERATOR& g, int32_t x) {
    // Every atom that shares a rule or constraint with x: its kept records
    // read x (or a support count that x changed), and so does its unit.
    auto changed = [this, &g](int32_t y) { readerChanged(g, y); };
    // A rule or constraint is walked once per sync, however many of its
    // atoms changed; a rule kept apart is tested after the walk instead.
    auto visitRules = [&](LISTVIEW<uint32_t> list, bool heads) {
        for (uint32_t k : list) {
            uint32_t& seen = ruleSeen[k];
            assert(seen <= syncStamp);
            const int32_t j = apart.ruleNumber(k);
            if (j >= 0) {
                apart.noteChanged(j, seen != syncStamp, heads);
                seen = syncStamp;
                continue;
            }
            if (seen == syncStamp) continue;
            seen = syncStamp;
            const PROGRAMLAYOUT::RULESHAPE& shape = g.layout.ruleShapes[k];
            const int32_t* atoms = g.layout.ruleAtoms.data() + shape.start;
            for (uint32_t i = 0; i < shape.heads + shape.positive + shape.negative; ++i) changed(atoms[i]);
        }
    };
    auto visitConstraints = [&](LISTVIEW<uint32_t> list) {
        for (uint32_t h : list) {
            const uint32_t* c = g.layout.constraintAt(h);
            uint32_t& seen = constraintSeen[c[CONSTRAINT_INDEX]];
            assert(seen <= syncStamp);
            if (seen == syncStamp) continue;
            seen = syncStamp;
            const int32_t j = apart.constraintNumber(c[CONSTRAINT_INDEX]);
            if (j >= 0) {
                apart.noteChanged(j, true, false);
                continue;
            }
            const uint32_t literals = c[CONSTRAINT_POSITIVE] + c[CONSTRAINT_NEGATIVE];
            for (uint32_t i = 0; i < literals; ++i) changed(int32_t(c[CONSTRAINT_ATOMS + i]));
        }
    };
    auto visitWeakConstraints = [&](const OCCURRENCES<int32_t>& lists) {
        if (lists.items.empty()) return;
        for (int32_t w : lists[size_t(x)]) {
            uint32_t& seen = weakSeen[size_t(w)];
            assert(seen <= syncStamp);
            if (seen == syncStamp) continue;
            seen = syncStamp;
            for (const GROUNDLITERAL& l : (*g.groundWeakConstraints)[size_t(w)].body.literals) changed(l.atom);
        }
    };
    // An aggregate's state is read by the propagations that assigned one
    // of its elements or aggregate atoms, and changes with any of them.
    auto aggregate = [&](int32_t a) {
        uint32_t& seen = aggregateSeen[size_t(a)];
        assert(seen <= syncStamp);
        if (seen == syncStamp) return;
        seen = syncStamp;
        if (counts.on() && counts.keptApart(a)) {
            counts.noteChanged(a);
            return;
        }
        for (const GROUNDSETELEMENT& e : g.aggregateFunction(a).set().elements) changed(e.atom);
        for (int32_t y : g.aggregateAtoms[size_t(a)]) changed(y);
    };
    changed(x);
    visitWeakConstraints(g.posWeakOccurrences);
    visitWeakConstraints(g.negWeakOccurrences);
    if (!aggregateSeen.empty()) {
        if (size_t(x) < g.aggregateMemberships.size())
            for (const AGGREGATEMEMBERSHIP& m : g.aggregateMemberships[size_t(x)])
                if (!quietElement(g, m)) aggregate(m.aggregate);
        if (!g.aggregates.extremeMemberships.items.empty())
            for (int32_t a : g.aggregates.extremeMemberships[size_t(x)]) extremesChanged.push_back(a);
        if (g.aggregateOfAtom(x) >= 0) aggregate(g.aggregateOfAtom(x));
    }
    const uint32_t* run = g.layout.eventRun(x);
    visitRules(eventList(run, EVENTS_HEAD), true);
    visitRules(eventList(run, EVENTS_POSBODY), false);
    visitRules(eventList(run, EVENTS_NEGBODY), false);
    visitConstraints(eventList(run, EVENTS_POSCONSTRAINT));
    visitConstraints(eventList(run, EVENTS_NEGCONSTRAINT));
}

// The true maximum is the least value a #max can take, the true minimum the
// greatest a #min can. Without a true element there is neither: the
// aggregate may have no value, which every atom of it reads; the extreme is
// then beyond every guard on the other side.
static int64_t knownExtreme(const MODELGENERATOR& g, int32_t a) {
    const AGGREGATEFUNCTION& f = g.aggregateFunction(a);
    if (f.kind == AGG_MAX) return f.lower == INT_MIN ? INT64_MIN : f.lower;
    return f.upper == INT_MAX ? INT64_MAX : f.upper;
}

bool LOOKAHEADREUSE::quietElement(const MODELGENERATOR& g, const AGGREGATEMEMBERSHIP& m) const {
    const int32_t a = m.aggregate;
    if (quietGuards.empty() || m.value.kind != TERM_INTEGER ||
        (syncedTrue[size_t(a)] == 0) != (g.aggregates.trueElements[size_t(a)] == 0))
        return false;
    const int64_t v = integerValue(m.value);
    const QUIET& q = quietGuards[size_t(a)];
    switch (g.aggregateFunction(a).kind) {
        case AGG_MAX:
            return v <= q.bound && (v < q.reach || std::min(syncedKnown[size_t(a)], knownExtreme(g, a)) >= q.settle);
        case AGG_MIN:
            return v >= q.bound && (v > q.reach || std::max(syncedKnown[size_t(a)], knownExtreme(g, a)) <= q.settle);
        default:
            return false;
    }
}

void LOOKAHEADREUSE::firstSync(const MODELGENERATOR& g, const INTERPRETATION& I) {
    // Nothing was kept before it.
    syncedValue = I.values;
    syncedSupport = g.supportCount;
    syncedTrue = g.aggregates.trueElements;
    syncedKnown.assign(quietGuards.size(), 0);
    for (size_t a = 0; a < quietGuards.size(); ++a) syncedKnown[a] = knownExtreme(g, int32_t(a));
    apart.syncClasses(g);
}

void LOOKAHEADREUSE::sync(MODELGENERATOR& g, const INTERPRETATION& I) {
    if (syncedValue.empty()) firstSync(g, I);
    for (; atomLogSynced < I.atomLog.size(); ++atomLogSynced)
        if (I.atomLog[atomLogSynced].atom >= 0) pendChange(I.atomLog[atomLogSynced].atom);
    const auto& entries = g.supportTrail.entries;
    for (; supportTrailSynced < entries.size(); ++supportTrailSynced)
        pendChange(int32_t(entries[supportTrailSynced].cell - g.supportCount.data()));
    // Only what differs from the last sync counts: an atom changed and
    // restored since (a branch undone, a completed candidate) left every
    // counter and support count it touched as it was.
    if (pendingChanges.empty()) return;
    if (++syncStamp == 0) {
        std::fill(ruleSeen.begin(), ruleSeen.end(), 0);
        std::fill(constraintSeen.begin(), constraintSeen.end(), 0);
        std::fill(weakSeen.begin(), weakSeen.end(), 0);
        std::fill(aggregateSeen.begin(), aggregateSeen.end(), 0);
        syncStamp = 1;
    }
    for (int32_t x : pendingChanges) {
        assert(changePending[x]);
        changePending[x] = 0;
        if (I.values[x] == syncedValue[x] && g.supportCount[x] == syncedSupport[x]) continue;
        syncedValue[x] = I.values[x];
        syncedSupport[x] = g.supportCount[x];
        neighbourhoodChanged(g, x);
    }
    pendingChanges.clear();
    assert(atomLogSynced == I.atomLog.size() && supportTrailSynced == entries.size());
    for (int32_t a : extremesChanged) {
        syncedTrue[size_t(a)] = g.aggregates.trueElements[size_t(a)];
        syncedKnown[size_t(a)] = knownExtreme(g, a);
    }
    extremesChanged.clear();
    if (counts.on()) counts.retest(g, I, records);
    if (apart.anyChanged()) apart.retest(g, records);
}

void LOOKAHEADREUSE::levelUndoing(MODELGENERATOR& g, const INTERPRETATION& I) {
    for (size_t i = I.atomLog.size(); i-- > 0;) {
        if (I.atomLog[i].atom < 0) break;
        pendChange(I.atomLog[i].atom);
    }
    if (g.level < g.supportTrail.topLevel) {
        const auto& entries = g.supportTrail.entries;
        for (size_t i = g.supportTrail.startAbove(g.level); i < entries.size(); ++i)
            pendChange(int32_t(entries[i].cell - g.supportCount.data()));
    }
}

bool LOOKAHEADREUSE::inRoom(const MODELGENERATOR& g, uint32_t slot, const INTERPRETATION& I) const {
    return (!counts.on() || counts.inRoom(g, slot, I)) && (!apart.on() || apart.inRoom(g, slot));
}

}  // namespace veltra
