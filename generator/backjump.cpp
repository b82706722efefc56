// generator/backjump.cpp: conflict-directed backjumping in the search: the
// choice levels a conflict or a rejected candidate depends on (walked in
// reasonwalk.cpp), a conflict's lemma, the unfounded sets kept as reasons,
// and the level sets the complements of failed branches keep.
#include <algorithm>

#include "checker/modelchecker.h"
#include "core/budget.h"
#include "core/tunables.h"
#include "generator/modelgenerator.h"

namespace veltra {

namespace {

// Walks that hardly ever let a level be skipped give backjumping up.
constexpr TRIAL backjumpTrial{tunables::backjumpTrialWalks, tunables::backjumpWalksPerSkip};

// A walk over the reasons of the run's values, as of I.
REASONWALK reasonWalk(MODELGENERATOR& g, const INTERPRETATION& I) {
    return REASONWALK{g.backjump, I, g.layout, g.headOccurrences, g.ruleRecords, g.gdg.get(), g.level};
}

}  // namespace

void MODELGENERATOR::startReasons() {
    const size_t n = groundAtomCount;
    backjump.reasonOf.assign(n, REASON());
    backjump.upgradeReasonOf.assign(n, REASON());
    backjump.assignLevel.assign(n, 0);
    backjump.assignStamp.assign(n, 0);
    backjump.atomSeen.assign(n, 0);
    backjump.atomStamp = 0;
    backjump.conflictSeeds.clear();
    backjump.levelSets.clear();
    backjump.levelSetLevels.clear();
    backjump.pendingComplementSets.clear();
    backjump.unfoundedRecords.clear();
    backjump.unfoundedRecordAtoms.clear();
    backjump.unfoundedMark.assign(n, 0);
    backjump.closureMark.assign(n, 0);
    backjump.unfoundedMarkStamp = 0;
    backjump.failPrefix = 0;
    backjump.failLevels.clear();
}

bool MODELGENERATOR::conflictLemma(const INTERPRETATION& I, std::vector<int32_t>& lemma) {
    lemma.clear();
    if (!backjump.on || backjump.conflictSeeds.empty()) return false;
    // The walk of the levels, expanding only atoms of the conflict's level
    // (those at lower levels stay in the lemma), the latest first, until
    // one is left (the first unique implication point). A reason that
    // names levels rather than atoms (a complement, an unknown reason, an
    // unfounded set without a blocker) keeps its atom in the lemma; one
    // that would only name levels while being expanded ends the walk.
    backjump.failPrefix = 0;
    REASONWALK walk = reasonWalk(*this, I);
    walk.start();
    std::vector<std::pair<uint32_t, int32_t>>& latest = backjump.lemmaHeap;  // (stamp, atom), a max-heap
    latest.clear();
    auto gather = [&]() {
        for (int32_t y : backjump.walkStack) {
            if (backjump.assignLevel[y] == level) {
                latest.emplace_back(backjump.assignStamp[y], y);
                std::push_heap(latest.begin(), latest.end());
            } else {
                lemma.push_back(y);
            }
        }
        backjump.walkStack.clear();
        return backjump.failPrefix == 0 && backjump.failLevels.empty() && lemma.size() + latest.size() <= MOST_LEMMA;
    };
    walk.expandConflict();
    if (!gather()) return false;
    while (latest.size() > 1) {
        std::pop_heap(latest.begin(), latest.end());
        const int32_t x = latest.back().second;
        latest.pop_back();
        const REASON why = backjump.reasonOf[x];
        if (why.kind == REASON_RULE || why.kind == REASON_CONSTRAINT || why.kind == REASON_SUPPORT ||
            why.kind == REASON_UNFOUNDED) {
            walk.expand(why, x, backjump.assignStamp[x]);
            if (!gather()) return false;
        } else {
            lemma.push_back(x);
        }
    }
    for (const auto& entry : latest) lemma.push_back(entry.second);
    return !lemma.empty();
}

void MODELGENERATOR::collectConflictLevels(const INTERPRETATION& I) {
    if (!backjump.on || backjump.conflictSeeds.empty()) {
        failAll();
        return;
    }
    // Where walks hardly ever let a level be skipped, they only cost: the
    // rest of the run backtracks chronologically (every level set kept so
    // far stays true).
    if (backjumpTrial.failed(++work.conflictWalks, work.levelsSkipped)) {
        backjump.on = false;
        failAll();
        return;
    }
    backjump.failPrefix = 1;
    REASONWALK walk = reasonWalk(*this, I);
    walk.start();
    walk.expandConflict();
    walk.expandAll();
    backjump.failLearnable = true;
}

void MODELGENERATOR::collectUnfoundedSetLevels(const INTERPRETATION& I) {
    // The set's true atom on the lowest level, and for each rule with a head
    // atom in the set one literal on the lowest level that keeps it from
    // supporting the set: a head atom outside the set true, a positive body
    // atom false, a negated one true (none needed with a positive body atom
    // inside the set). While they hold the set stays unfounded, so no answer
    // set contains the atom.
    backjump.conflictSeeds.clear();
    const int32_t atoms = int32_t(std::min(unfoundedSet.size(), I.values.size()));
    int32_t member = -1;
    for (int32_t a = 0; a < atoms; ++a) {
        if (!unfoundedSet[a]) continue;
        if (checkerTrue(I.values[a]) && (member < 0 || backjump.assignLevel[a] < backjump.assignLevel[member]))
            member = a;
        for (const GROUNDRULE* r : headOccurrences[a]) {
            int32_t best = -1;
            bool inside = false;
            auto consider = [&](int32_t y) {
                if (best < 0 || backjump.assignLevel[y] < backjump.assignLevel[best]) best = y;
            };
            for (ATOMID h : *r->head)
                if (!unfoundedSet[h] && checkerTrue(I.values[h])) consider(h);
            if (r->body) {
                const auto& ls = r->body->literals;
                for (size_t i = 0; i < ls.size(); ++i) {
                    const int32_t y = ls[i].atom, v = I.values[y];
                    if (i < r->body->firstNegative) {
                        if (unfoundedSet[y]) inside = true;
                        if (checkerFalse(v)) consider(y);
                    } else if (checkerTrue(v)) {
                        consider(y);
                    }
                }
            }
            if (inside) continue;
            if (best < 0) {  // the rule supports the set: no reason found
                failAll();
                return;
            }
            backjump.conflictSeeds.push_back(REASON{REASON_ATOM, best});
        }
    }
    if (member < 0) {
        failAll();
        return;
    }
    backjump.conflictSeeds.push_back(REASON{REASON_ATOM, member});
    collectConflictLevels(I);
}

REASON MODELGENERATOR::keepUnfoundedSet(int32_t c, const INTERPRETATION& I) {
    if (!settings.unfoundedReasons || !backjump.on || !backjump.notingReasons || !I.recording || gus.unfounded.empty())
        return REASON();
    // Records are kept in assignment order: those undone since are on top.
    while (!backjump.unfoundedRecords.empty()) {
        const UNFOUNDEDRECORD& u = backjump.unfoundedRecords.back();
        const int32_t first = backjump.unfoundedRecordAtoms[u.begin];
        const REASON& why = backjump.reasonOf[first];
        if (u.stamp < I.atomLog.size() && I.atomLog[u.stamp].atom == first && backjump.assignStamp[first] == u.stamp &&
            why.kind == REASON_UNFOUNDED && why.data == int32_t(backjump.unfoundedRecords.size() - 1))
            break;
        backjump.unfoundedRecordAtoms.resize(u.begin);
        backjump.unfoundedRecords.pop_back();
    }
    const uint32_t begin = uint32_t(backjump.unfoundedRecordAtoms.size());
    backjump.unfoundedRecordAtoms.insert(backjump.unfoundedRecordAtoms.end(), gus.unfounded.begin(),
                                         gus.unfounded.end());
    backjump.unfoundedRecords.push_back(UNFOUNDEDRECORD{begin, uint32_t(backjump.unfoundedRecordAtoms.size()),
                                                        uint32_t(I.atomLog.size()), level, c, -1, 0, 0});
    return REASON{REASON_UNFOUNDED, int32_t(backjump.unfoundedRecords.size() - 1)};
}

int32_t MODELGENERATOR::failTop() const {
    int32_t top = backjump.failPrefix;
    for (int32_t l : backjump.failLevels) top = std::max(top, l);
    return top;
}

int32_t MODELGENERATOR::keepFailLevels(int32_t top) {
    assert(failTop() <= top);
    const int32_t prefix = std::min(backjump.failPrefix, top - 1);
    const uint32_t begin = uint32_t(backjump.levelSetLevels.size());
    for (int32_t l : backjump.failLevels)
        if (l > prefix && l < top) backjump.levelSetLevels.push_back(l);
    backjump.levelSets.push_back(
        LEVELSET{prefix, begin, uint32_t(backjump.levelSetLevels.size()), backjump.failSearched});
    return int32_t(backjump.levelSets.size() - 1);
}

int32_t MODELGENERATOR::lookaheadFailureSet(const INTERPRETATION& I) {
    if (!backjump.on) return -1;
    collectConflictLevels(I);
    backjump.failLearnable = false;  // the lookahead's own literal is not among the levels
    return keepFailLevels(level);
}

}  // namespace veltra
