// generator/keptcandidates.cpp: possibly-true literals kept across levels.
// A computation redoes, in index order, only the atoms whose share of it
// (their unit) read something that changed since; the other units keep
// their weights, tried marks, counted lookaheads and ranked entries, and the
// candidate list is the best entries of a heap of all kept ones.
#include <algorithm>

#include "generator/heuristics.h"
#include "generator/invariantfinding.h"
#include "generator/modelgenerator.h"

namespace veltra {

namespace {

// Prefix sums over units (a Fenwick tree of size n + 1).
void treeAdd(std::vector<uint64_t>& tree, int32_t unit, uint64_t delta) {
    for (size_t i = size_t(unit) + 1; i < tree.size(); i += i & (~i + 1)) tree[i] += delta;
}

uint64_t treePrefix(const std::vector<uint64_t>& tree, int32_t unit) {
    uint64_t sum = 0;
    for (size_t i = size_t(unit) + 1; i > 0; i -= i & (~i + 1)) sum += tree[i];
    return sum;
}

}  // namespace

void KEPTCANDIDATES::start(MODELGENERATOR& g, const INTERPRETATION& I) {
    const bool wanted = u.wanted;
    u = UNITS();
    u.wanted = wanted;
    u.active = true;
    const size_t n = I.values.size();
    u.countDirty.assign(n, 1);
    u.countDirtyList.resize(n);
    for (size_t a = 0; a < n; ++a) u.countDirtyList[a] = int32_t(a);
    u.dirtyUnits.assign(n / 64 + 1, ~uint64_t(0));
    u.dirtyUnits.back() = (uint64_t(1) << (n % 64)) - 1;
    u.positivePT.assign(n, 0);
    u.negativePT.assign(n, 0);
    u.positiveCount.assign(n, 0);
    u.negativeCount.assign(n, 0);
    u.looked.assign(n, 0);
    u.isVolatile.assign(n, 0);
    u.twin.assign(n, -1);
    u.twinOwner.assign(n, -1);
    u.unitConsistent.assign(n, 0);
    u.unitLookaheads.assign(n, 0);
    u.unitAtoms.assign(n, 0);
    u.lookaheadTree.assign(n + 1, 0);
    u.entryOf.assign(entriesPerUnit * n, -1);
    if (costSlotCount != 0) {
        u.passBase = I.cost.values;
        u.costSeen = I.cost.values;
        u.boundSeen = g.boundChanges;
    }
}

int32_t KEPTCANDIDATES::nextDirtyUnit(int32_t from) const {
    const std::vector<uint64_t>& bits = u.dirtyUnits;
    size_t w = size_t(from) >> 6;
    if (w >= bits.size()) return -1;
    uint64_t word = bits[w] & (~uint64_t(0) << (from & 63));
    while (word == 0) {
        if (++w == bits.size()) return -1;
        word = bits[w];
    }
    return int32_t(w * 64 + size_t(__builtin_ctzll(word)));
}

void KEPTCANDIDATES::recountUnit(MODELGENERATOR& g, int32_t a, const INTERPRETATION& I) {
    UNITS& k = u;
    ++g.work.possiblyTrueAtomsVisited;
    // The unit's share of the counting pass: one literal per possibly-true
    // side; the positive weight is summed again with the negative one.
    auto share = [&k, a](uint64_t& literals, uint64_t& sum) {
        const uint64_t p = k.positivePT[a] ? uint32_t(k.positiveCount[a]) : 0;
        literals = uint64_t(k.positivePT[a]) + k.negativePT[a];
        sum = (k.positivePT[a] ? p : 0) + (k.negativePT[a] ? p + uint32_t(k.negativeCount[a]) : 0);
    };
    uint64_t literals, sum;
    share(literals, sum);
    assert(k.literals >= literals && k.weightSum >= sum);
    k.literals -= literals;
    k.weightSum -= sum;
    k.positivePT[a] = g.positivePossiblyTrue(a, I);
    k.positiveCount[a] = k.positivePT[a] ? g.binaryOccurrences(a, false) : 0;
    k.negativePT[a] = g.negativePossiblyTrue(a, I);
    k.negativeCount[a] = k.negativePT[a] ? g.binaryOccurrences(a, true) : 0;
    share(literals, sum);
    k.literals += literals;
    k.weightSum += sum;
}

bool KEPTCANDIDATES::keyBetter(const __int128* x, uint64_t xPosition, const __int128* y,
                               uint64_t yPosition) const {
    const size_t n = keyShape.width;
    for (size_t i = 0; i < n; ++i)
        if (x[i] != y[i]) return x[i] > y[i];
    return xPosition > yPosition;  // equal: the later one
}

void KEPTCANDIDATES::sift(uint32_t i) {
    UNITS& k = u;
    const size_t n = keyShape.width;
    auto keyAt = [&k, n](uint32_t at) { return k.heapKeys.data() + size_t(at) * n; };
    auto move = [&k, n, &keyAt](uint32_t to, uint32_t from) {
        k.heap[to] = k.heap[from];
        const __int128* x = keyAt(from);
        __int128* y = keyAt(to);
        for (size_t j = 0; j < n; ++j) y[j] = x[j];  // a few criteria: no call
        k.heapIndex[size_t(k.heap[to].id)] = to;
    };
    // The moving slot waits aside while the others shift into its hole.
    const KEPTSLOT e = k.heap[i];
    if (k.siftKey.size() != n) k.siftKey.resize(n);
    __int128* aside = k.siftKey.data();
    for (size_t j = 0; j < n; ++j) aside[j] = keyAt(i)[j];  // a few criteria: no call
    const __int128* key = aside;
    while (i > 0 && keyBetter(key, e.position, keyAt((i - 1) / 2), k.heap[(i - 1) / 2].position)) {
        move(i, (i - 1) / 2);
        i = (i - 1) / 2;
    }
    for (;;) {
        uint32_t best = i;
        const __int128* bestKey = key;
        uint64_t bestPosition = e.position;
        for (uint32_t c = 2 * i + 1; c <= 2 * i + 2 && c < k.heap.size(); ++c)
            if (keyBetter(keyAt(c), k.heap[c].position, bestKey, bestPosition)) {
                best = c;
                bestKey = keyAt(c);
                bestPosition = k.heap[c].position;
            }
        if (best == i) break;
        move(i, best);
        i = best;
    }
    k.heap[i] = e;
    __int128* to = keyAt(i);
    for (size_t j = 0; j < n; ++j) to[j] = key[j];
    k.heapIndex[size_t(e.id)] = i;
    // The heap order holds at i: its parent is not worse.
    assert(i == 0 || !keyBetter(to, e.position, keyAt((i - 1) / 2), k.heap[(i - 1) / 2].position));
}

void KEPTCANDIDATES::keepEntry(MODELGENERATOR& g, int sub, int32_t atom, bool negative, const HEURISTICINFO& record,
                               const HEURISTICINFO* complement) {
    UNITS& k = u;
    const int32_t unit = k.position;
    const size_t n = keyShape.width;
    // Entries are ranked by the unit being redone only, at its own positions.
    assert(k.inPass && unit == k.position && sub >= 0 && sub < int(entriesPerUnit));
    int32_t& slot = k.entryOf[size_t(unit) * entriesPerUnit + size_t(sub)];
    k.refreshed |= uint8_t(1u << sub);
    int32_t id = slot;
    if (id >= 0) {
        // The unit's entry of last time at the same position: it moves in
        // the heap only when its key changed.
        k.scratchKey.resize(n);
        keyOf(g, record, complement, k.scratchKey.data());
        keepEntryCosts(id, record, complement);
        KEPTENTRY& e = k.entries[size_t(id)];
        assert(e.position == uint64_t(unit) * entriesPerUnit + uint64_t(sub) && k.heap[k.heapIndex[size_t(id)]].id == id);
        e.atom = atom;
        e.negative = negative;
        e.hasComplement = complement != nullptr;
        record.getCounters(e.own);
        if (complement) complement->getCounters(e.complement);
        const uint32_t at = k.heapIndex[size_t(id)];
        __int128* key = k.heapKeys.data() + size_t(at) * n;
        if (!std::equal(key, key + n, k.scratchKey.data())) {
            std::copy(k.scratchKey.begin(), k.scratchKey.end(), key);
            sift(at);
        }
        return;
    }
    if (!k.freeEntries.empty()) {
        id = k.freeEntries.back();
        k.freeEntries.pop_back();
    } else {
        id = int32_t(k.entries.size());
        k.entries.emplace_back();
        k.heapIndex.push_back(0);
        k.entryCosts.resize(k.entries.size() * 4 * costSlotCount);
    }
    keepEntryCosts(id, record, complement);
    KEPTENTRY& e = k.entries[size_t(id)];
    e.atom = atom;
    e.negative = negative;
    e.hasComplement = complement != nullptr;
    e.position = uint64_t(unit) * entriesPerUnit + uint64_t(sub);
    record.getCounters(e.own);
    if (complement) complement->getCounters(e.complement);
    const uint32_t at = uint32_t(k.heap.size());
    k.heap.push_back(KEPTSLOT{e.position, id});
    k.heapKeys.resize(k.heap.size() * n);
    keyOf(g, record, complement, k.heapKeys.data() + size_t(at) * n);
    slot = id;
    k.heapIndex[size_t(id)] = at;
    sift(at);
}

void KEPTCANDIDATES::keyOf(const MODELGENERATOR& g, const HEURISTICINFO& record, const HEURISTICINFO* complement,
                           __int128* key) const {
    if (keyShape.packed)
        packedKey(*keyShape.plan, record, complement, key);
    else
        rankingKey(record, complement, g.heuristicCriteria, g.combineKinds, g.settings.complementPT, key,
                   u.passBase.data(), costSlotCount);
}

void KEPTCANDIDATES::keepEntryCosts(int32_t id, const HEURISTICINFO& record, const HEURISTICINFO* complement) {
    const uint32_t L = costSlotCount;
    if (L == 0) return;
    uint64_t* c = u.entryCosts.data() + size_t(id) * 4 * L;
    auto put = [&](const HEURISTICINFO& x, uint64_t* to) {
        for (uint32_t i = 0; i < L; ++i) {
            to[i] = x.resultingCost->values[i] - u.passBase[i];
            to[L + i] = x.satisfiedWeakCost->values[i];
        }
    };
    put(record, c);
    if (complement) put(*complement, c + 2 * L);
}

void KEPTCANDIDATES::dropEntry(int32_t id) {
    UNITS& k = u;
    const size_t n = keyShape.width;
    const uint32_t i = k.heapIndex[size_t(id)];
    assert(i < k.heap.size() && k.heap[i].id == id);
    const uint32_t last = uint32_t(k.heap.size() - 1);
    if (i != last) {
        k.heap[i] = k.heap[last];
        const __int128* from = k.heapKeys.data() + size_t(last) * n;
        std::copy(from, from + n, k.heapKeys.data() + size_t(i) * n);
        k.heapIndex[size_t(k.heap[i].id)] = i;
    }
    k.heap.pop_back();
    k.heapKeys.resize(k.heap.size() * n);
    if (i != last) sift(i);
    k.freeEntries.push_back(id);
}

void KEPTCANDIDATES::fillFromEntries(PTCANDIDATES& list) {
    // The best capacity entries: a heap's best few lie near its root.
    list.clear();
    const auto& heap = u.heap;
    const __int128* keys = u.heapKeys.data();
    const size_t n = keyShape.width;
    std::vector<uint32_t>& frontier = u.frontier;
    frontier.clear();
    if (!heap.empty()) frontier.push_back(0);
    while (list.entryCount < list.capacity && !frontier.empty()) {
        size_t best = 0;
        for (size_t j = 1; j < frontier.size(); ++j)
            if (keyBetter(keys + size_t(frontier[j]) * n, heap[frontier[j]].position,
                              keys + size_t(frontier[best]) * n, heap[frontier[best]].position))
                best = j;
        const uint32_t i = frontier[best];
        frontier[best] = frontier.back();
        frontier.pop_back();
        for (uint32_t c = 2 * i + 1; c <= 2 * i + 2 && c < heap.size(); ++c) frontier.push_back(c);

        const KEPTENTRY& k = u.entries[size_t(heap[i].id)];
        std::unique_ptr<PTCANDIDATE> e = list.spare ? std::move(list.spare) : std::make_unique<PTCANDIDATE>();
        e->atom = k.atom;
        e->negative = k.negative != 0;
        e->literalInfo.setCounters(k.own);
        if (!k.hasComplement) {
            e->complementInfo.reset();
        } else {
            if (!e->complementInfo) e->complementInfo = std::make_unique<HEURISTICINFO>();
            e->complementInfo->setCounters(k.complement);
        }
        if (costSlotCount != 0) {
            // The costs at the computation's base.
            const uint32_t L = costSlotCount;
            const uint64_t* c = u.entryCosts.data() + size_t(heap[i].id) * 4 * L;
            auto put = [&](HEURISTICINFO& x, const uint64_t* from) {
                if (!x.resultingCost) x.resultingCost = std::make_unique<COSTVECTOR>(L);
                if (!x.satisfiedWeakCost) x.satisfiedWeakCost = std::make_unique<COSTVECTOR>(L);
                for (uint32_t j = 0; j < L; ++j) {
                    x.resultingCost->values[j] = u.passBase[j] + from[j];
                    x.satisfiedWeakCost->values[j] = from[L + j];
                }
            };
            put(e->literalInfo, c);
            if (k.hasComplement) put(*e->complementInfo, c + 2 * L);
        }
        e->key.clear();  // a later ranking into the list compares the records
        list.candidates.push_back(std::move(e));
        ++list.entryCount;
    }
}

bool KEPTCANDIDATES::redoUnit(MODELGENERATOR& g, PTCANDIDATES& list, int32_t a, uint32_t& failed, INTERPRETATION& I) {
    UNITS& k = u;
    ++g.work.possiblyTrueAtomsVisited;
    // Forget what the unit did last time; its entries are refreshed in
    // place, and those not ranked again dropped afterwards.
    k.refreshed = 0;
    const uint8_t oldLooked = k.looked[a];
    const int32_t oldTwin = k.twin[a];
    if (oldTwin >= 0 && k.twinOwner[oldTwin] == a) k.twinOwner[oldTwin] = -1;
    if (oldLooked) --k.lookedUnits;
    k.looked[a] = 0;
    k.twin[a] = -1;
    assert(k.totalConsistent >= k.unitConsistent[a] && k.totalLookaheads >= k.unitLookaheads[a]);
    k.totalConsistent -= k.unitConsistent[a];

    // The unit's share of the lookahead pass.
    const uint64_t before = g.lookaheadsPerformed, atomsBefore = g.work.lookaheadAtomsPerformed;
    uint32_t consistent = 0;
    bool ok = true;
    k.unkeptLookahead = false;
    const uint64_t weight = uint64_t(k.positivePT[a] ? uint32_t(k.positiveCount[a]) : 0) +
                            (k.negativePT[a] ? uint32_t(k.negativeCount[a]) : 0);
    if (weight >= k.average) {
        for (int side = 0; side < 2 && ok; ++side) {
            const bool negative = side == 1;
            if (!negative && g.triedPositive(a)) continue;
            if (!(negative ? g.negativePossiblyTrue(a, I) : g.positivePossiblyTrue(a, I))) continue;
            k.looked[a] |= negative ? 2 : 1;
            ok = g.lookaheadLiteral(list, a, negative, consistent, failed, I);
        }
    }

    // What it did now.
    for (size_t sub = 0; sub < entriesPerUnit; ++sub) {
        int32_t& id = k.entryOf[size_t(a) * entriesPerUnit + sub];
        if (id >= 0 && !(k.refreshed & (1u << sub))) {
            dropEntry(id);
            id = -1;
        }
    }
    k.unitConsistent[a] = consistent;
    k.totalConsistent += consistent;
    const uint64_t count = g.lookaheadsPerformed - before;
    treeAdd(k.lookaheadTree, a, count - k.unitLookaheads[a]);
    k.totalLookaheads += count - k.unitLookaheads[a];
    k.unitLookaheads[a] = count;
    const uint64_t atoms = g.work.lookaheadAtomsPerformed - atomsBefore;
    k.totalAtoms += atoms - k.unitAtoms[a];
    k.unitAtoms[a] = atoms;
    if (k.looked[a]) ++k.lookedUnits;
    if (k.twin[a] >= 0) k.twinOwner[k.twin[a]] = a;
    if (k.unkeptLookahead && !k.isVolatile[a]) {
        k.isVolatile[a] = 1;
        k.volatileUnits.push_back(a);
    }

    // Later units that read a tried mark this unit changed: the atom's
    // own unit and the units whose twin head atom it may be.
    auto coHeadsAfter = [this, &g, a](int32_t x) {
        for (uint32_t k : eventList(g.layout.eventRun(x), EVENTS_HEAD))
            for (int32_t h : g.headAtoms(g.ruleAt(k)))
                if (h > a) markUnit(h);
    };
    if ((oldLooked & 1) != (k.looked[a] & 1)) coHeadsAfter(a);
    if (oldTwin != k.twin[a])
        for (int32_t h : {oldTwin, k.twin[a]})
            if (h >= 0) {
                if (h > a) markUnit(h);
                coHeadsAfter(h);
            }

    // Complements asserted by failed lookaheads: what they changed.
    if (g.reuse.on()) g.reuse.sync(g, I);
    return ok;
}

bool KEPTCANDIDATES::compute(MODELGENERATOR& g, PTCANDIDATES& list, INTERPRETATION& I) {
    list.clear();
    u.endedInPasses = false;
    g.reuse.sync(g, I);
    if (costSlotCount != 0) {
        // Entries ranked after the cost rose within the last pass rank
        // at another base than the rest: every unit is ranked again.
        if (u.mixedBases) {
            u.mixedBases = false;
            for (int32_t a = 0; a < int32_t(u.looked.size()); ++a) markUnit(a);
        }
        markCostlyRecords(g, I);
        u.passBase = I.cost.values;
    }
    recountDirtyUnits(g, I);
    uint32_t failed = 0;
    const uint64_t base = g.lookaheadsPerformed, atomsBase = g.work.lookaheadAtomsPerformed;
    bool reuseStopped = false;
    if (!lookaheadPass(g, list, failed, reuseStopped, I)) return false;
    g.lookaheadsPerformed = uint32_t(base + u.totalLookaheads);
    g.work.lookaheadAtomsPerformed = atomsBase + u.totalAtoms;
    if (u.lookedUnits > 0) ++g.choicePoints;
    if (u.totalConsistent == 0 && failed > 0) return finishInPasses(g, list, I);
    fillFromEntries(list);
    if (reuseStopped) reset();
    return true;
}

void KEPTCANDIDATES::recountDirtyUnits(MODELGENERATOR& g, const INTERPRETATION& I) {
    UNITS& k = u;
    // Under verifyReuse 2 every unit is redone, so that every record the
    // units stand on is verified.
    if (g.settings.verifyReuse == 2)
        for (int32_t a = 0; a < int32_t(k.looked.size()); ++a)
            if (!k.countDirty[a]) {
                k.countDirty[a] = 1;
                k.countDirtyList.push_back(a);
            }
    // Counting pass: the units that changed, and those that ran a
    // lookahead whose record was not kept.
    for (int32_t a : k.volatileUnits) {
        k.isVolatile[a] = 0;
        markUnit(a);
    }
    k.volatileUnits.clear();
    for (int32_t a : k.countDirtyList) {
        k.countDirty[a] = 0;
        recountUnit(g, a, I);
        markUnit(a);
    }
    k.countDirtyList.clear();
    uint64_t average = 0;
    if (k.literals != 0 && g.level >= 2 && k.weightSum != 0) average = std::max<uint64_t>(k.weightSum / k.literals, 1);
    if (k.averageKnown && average != k.average) {
        // The units whose weight the filter now judges otherwise.
        const uint64_t lo = std::min(average, k.average), hi = std::max(average, k.average);
        g.work.possiblyTrueAtomsVisited += k.looked.size();
        for (int32_t a = 0; a < int32_t(k.looked.size()); ++a) {
            const uint64_t weight = uint64_t(k.positivePT[a] ? uint32_t(k.positiveCount[a]) : 0) +
                                    (k.negativePT[a] ? uint32_t(k.negativeCount[a]) : 0);
            if (weight >= lo && weight < hi) markUnit(a);
        }
    }
    k.average = average;
    k.averageKnown = true;
}

bool KEPTCANDIDATES::lookaheadPass(MODELGENERATOR& g, PTCANDIDATES& list, uint32_t& failed, bool& reuseStopped,
                                   INTERPRETATION& I) {
    UNITS& k = u;
    // Over the dirty units in index order; units dirtied on the way join it
    // when they lie ahead, the next computation otherwise.
    k.inPass = true;
    const uint64_t base = g.lookaheadsPerformed;
    for (int32_t a = nextDirtyUnit(0); a >= 0; a = nextDirtyUnit(a + 1)) {
        // Units are redone in index order, each once.
        assert(a > k.position);
        k.dirtyUnits[size_t(a) >> 6] &= ~(uint64_t(1) << (a & 63));
        k.position = a;
        if (!redoUnit(g, list, a, failed, I)) {
            // The level is inconsistent: the lookaheads up to this unit
            // count; the units not reached stay dirty.
            g.lookaheadsPerformed = uint32_t(base + treePrefix(k.lookaheadTree, a));
            ++g.choicePoints;
            k.inPass = false;
            k.position = -1;
            if (!g.reuse.on()) reset();
            return false;
        }
        if (costSlotCount != 0 && g.reuse.on() && I.cost.values != k.passBase && costRaisesKeptCost(I)) {
            // A failed lookahead's complement raised the cost: the later
            // units rank from it, as a pass without kept units would.
            for (int32_t x = a + 1; x < int32_t(k.looked.size()); ++x) markUnit(x);
        }
        if (!g.reuse.on() && !reuseStopped) {
            // Without kept records nothing tells which unit changed: every
            // later one is redone, and the kept units end with this pass.
            reuseStopped = true;
            for (int32_t x = a + 1; x < int32_t(k.looked.size()); ++x) markUnit(x);
        }
    }
    k.inPass = false;
    k.position = -1;
    return true;
}

bool KEPTCANDIDATES::finishInPasses(MODELGENERATOR& g, PTCANDIDATES& list, INTERPRETATION& I) {
    // The passes go on as without kept units, from their marks and weights,
    // and the kept units start afresh.
    const size_t n = u.looked.size();
    for (size_t a = 0; a < n; ++a) {
        g.ptTriedPositive[a] = (u.looked[a] & 1) || u.twinOwner[a] >= 0;
        g.ptTriedNegative[a] = (u.looked[a] & 2) != 0;
        g.ptPositiveWeight[a] = u.positivePT[a] ? u.positiveCount[a] : 0;
        g.ptNegativeWeight[a] = u.negativePT[a] ? u.negativeCount[a] : 0;
    }
    fillFromEntries(list);
    const bool ok = g.possiblyTruePasses(list, false, I);
    if (g.reuse.on())
        start(g, I);
    else
        reset();
    u.endedInPasses = true;
    return ok;
}

// Whether the cost rose past the last one the pass ranked from (once per
// rise: the units after it are then marked).
bool KEPTCANDIDATES::costRaisesKeptCost(const INTERPRETATION& I) {
    if (I.cost.values == u.costSeen) return false;
    u.costSeen = I.cost.values;
    u.mixedBases = true;
    return true;
}

// A kept record stands for its propagation only while no weak constraint
// can exceed the bound from the cost with the record's added: when the cost
// rose or the bound tightened since the last look, the units of records
// that lost that are redone.
void KEPTCANDIDATES::markCostlyRecords(const MODELGENERATOR& g, const INTERPRETATION& I) {
    UNITS& k = u;
    if (I.cost.values == k.costSeen && g.boundChanges == k.boundSeen) return;
    k.costSeen = I.cost.values;
    k.boundSeen = g.boundChanges;
    if (!g.bestCost) return;
    bool bounded = false;
    for (size_t i = 0; i < g.bestCost->size(); ++i) bounded |= !g.bestCost->isUnbounded(i);
    if (!bounded) return;
    const uint32_t L = costSlotCount;
    COSTVECTOR& cost = k.headroomCost;
    cost.values.resize(L);
    for (uint32_t slot = 0; slot < g.reuse.slotCount(); ++slot) {
        if (!g.reuse.valid(slot)) continue;
        const uint64_t* costs = g.reuse.costAdded(slot);
        for (uint32_t i = 0; i < L; ++i) cost.values[i] = I.cost.values[i] + costs[i];
        if (g.someWeakConstraintCanExceed(cost)) recordDropped(atomOfSlot(slot));
    }
}

void KEPTCANDIDATES::startRun(const MODELGENERATOR& g, bool reuseOn, bool withCosts, uint32_t costSlots) {
    u = UNITS();
    // Records with costs are ranked criterion by criterion, not by key.
    u.wanted = reuseOn && (withCosts ? criteriaRankByKeyWithCosts(g.heuristicCriteria, g.combineKinds,
                                                                  g.settings.complementPT)
                                     : criteriaRankByKey(g.heuristicCriteria));
    costSlotCount = costSlots;
    // Without costs the key packs where every criterion allows it; the
    // head-cycle counters stay 0 without rules in cyclic disjunctive
    // components.
    bool headCycles = false;
    for (const GROUNDRULE& r : *g.groundRules) headCycles = headCycles || r.notHeadCycle == 0;
    for (int32_t a = 0; a < groundAtomCount && !headCycles; ++a) headCycles = g.inHeadCycleComponent(a);
    if (!keyShape.plan) keyShape.plan = std::make_unique<PACKEDKEY>();
    keyShape.packed = costSlotCount == 0 && planPackedKey(g.heuristicCriteria, g.combineKinds, g.settings.complementPT,
                                                          headCycles, *keyShape.plan);
    keyShape.width = keyShape.packed ? keyShape.plan->words() : rankingKeyWidth(g.heuristicCriteria, costSlotCount);
}

}  // namespace veltra
