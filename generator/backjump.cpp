// generator/backjump.cpp: conflict-directed backjumping: the choice levels a
// conflict depends on, found by following the reasons of the values involved
// back to choices, to complements of failed branches and to unknown reasons,
// and the level sets the complements keep.
#include <algorithm>

#include "checker/modelchecker.h"
#include "core/budget.h"
#include "core/tunables.h"
#include "generator/modelgenerator.h"

namespace veltra {

namespace {

constexpr uint32_t NO_LIMIT = UINT32_MAX;
// Walks that hardly ever let a level be skipped give backjumping up.
constexpr TRIAL backjumpTrial{tunables::backjumpTrialWalks, tunables::backjumpWalksPerSkip};

// One walk over the reasons. Each atom is expanded once; the levels met
// are marked, so that each is listed once.
struct REASONWALK {
    MODELGENERATOR& g;
    const INTERPRETATION& I;

    void addLevel(int32_t l) {
        if (l <= g.backjump.failPrefix || g.backjump.levelSeen[l] == g.backjump.levelStamp) return;
        g.backjump.levelSeen[l] = g.backjump.levelStamp;
        g.backjump.failLevels.push_back(l);
    }
    void raisePrefix(int32_t l) { g.backjump.failPrefix = std::max(g.backjump.failPrefix, l); }
    void addSet(int32_t id) {
        const LEVELSET& s = g.backjump.levelSets[id];
        if (s.searched) g.backjump.failSearched = true;
        raisePrefix(s.prefix);
        for (uint32_t i = s.begin; i < s.end; ++i) addLevel(g.backjump.levelSetLevels[i]);
    }
    // An atom whose value matters: queued unless undefined, assigned at
    // limit or later (not yet assigned when the value that names it was
    // derived), assigned before the first choice, or queued before.
    void visit(int32_t y, uint32_t limit) {
        if (I.values[y] == TV_UNDEFINED || g.backjump.assignStamp[y] >= limit || g.backjump.assignLevel[y] <= 1 ||
            g.backjump.atomSeen[y] == g.backjump.atomStamp)
            return;
        g.backjump.atomSeen[y] = g.backjump.atomStamp;
        g.backjump.walkStack.push_back(y);
    }
    // Rules and constraints are read as the run keeps them (ruleAtoms,
    // constraintData): heads, positive and negated body atoms in the
    // records' order, without the records' indirections.
    void visitRule(uint32_t k, uint32_t limit) {
        const PROGRAMLAYOUT::RULESHAPE& shape = g.layout.ruleShapes[k];
        const int32_t* atoms = g.layout.ruleAtoms.data() + shape.start;
        const uint32_t count = shape.heads + shape.positive + shape.negative;
        for (uint32_t i = 0; i < count; ++i) visit(atoms[i], limit);
    }
    // The literal of rule k assigned before limit, on the lowest level, that
    // keeps it from founding a head atom: a true or must-be-true head atom y
    // for which other(y) holds, a false positive body atom or a true or
    // must-be-true negated one; -1 when there is none.
    template <class OTHER>
    int32_t lowestBlocker(uint32_t k, uint32_t limit, OTHER other) const {
        int32_t best = -1;
        auto consider = [&](int32_t y) {
            if (g.backjump.assignStamp[y] < limit &&
                (best < 0 || g.backjump.assignLevel[y] < g.backjump.assignLevel[best]))
                best = y;
        };
        const PROGRAMLAYOUT::RULESHAPE& shape = g.layout.ruleShapes[k];
        const int32_t* heads = g.layout.ruleAtoms.data() + shape.start;
        const int32_t* positive = heads + shape.heads;
        const int32_t* negative = positive + shape.positive;
        const int32_t* end = negative + shape.negative;
        for (const int32_t* p = heads; p != positive; ++p)
            if (other(*p) && isTrueOrMustBeTrue(I.values[*p])) consider(*p);
        for (const int32_t* p = positive; p != negative; ++p)
            if (I.values[*p] == TV_FALSE) consider(*p);
        for (const int32_t* p = negative; p != end; ++p)
            if (isTrueOrMustBeTrue(I.values[*p])) consider(*p);
        return best;
    }
    // The blocker of r for h (another head atom counts), or every atom of r
    // assigned before limit when there is none.
    void visitBlocker(uint32_t k, int32_t h, uint32_t limit) {
        const int32_t best = lowestBlocker(k, limit, [h](int32_t y) { return y != h; });
        if (best >= 0)
            visit(best, limit);
        else
            visitRule(k, limit);
    }
    // Why atom p of record k's unfounded set U is false (the conflict atom
    // when p is -1): the atoms of U that p's rules need, S, grown from p
    // through the rules with a head atom in S. A rule needs a literal
    // assigned before U, on the lowest level, that keeps it from founding
    // (as canFound tells): a head atom outside the component true or
    // must-be-true, a positive body atom false, a negated one true or
    // must-be-true; without one, a positive body atom in U, added to S.
    // Every rule with a head atom in S then has a positive body atom in S or
    // such a literal: S stays unfounded while those literals hold. S grows
    // over the walk (a union of unfounded sets is unfounded), so each of its
    // atoms is expanded once. A body atom of another record's set does not
    // count: it may have become false after U.
    void expandUnfounded(int32_t k, int32_t p) {
        UNFOUNDEDRECORD& u = g.backjump.unfoundedRecords[size_t(k)];
        const int32_t* const atoms = g.backjump.unfoundedRecordAtoms.data();
        if (u.walked != g.backjump.atomStamp) {
            u.walked = g.backjump.atomStamp;
            u.mark = ++g.backjump.unfoundedMarkStamp;
            for (uint32_t i = u.begin; i < u.end; ++i) g.backjump.unfoundedMark[atoms[i]] = u.mark;
        }
        const uint32_t mark = u.mark;
        if (p < 0) p = u.conflict;
        if (p < 0 || g.backjump.closureMark[p] == mark) return;
        g.backjump.closureMark[p] = mark;
        std::vector<int32_t>& stack = g.backjump.closureStack;
        stack.clear();
        stack.push_back(p);
        const uint32_t limit = u.stamp;
        while (!stack.empty()) {
            const int32_t s = stack.back();
            stack.pop_back();
            for (const GROUNDRULE* r : g.headOccurrences[s]) {
                int32_t needed = -1;
                if (r->body) {
                    const auto& ls = r->body->literals;
                    bool covered = false;
                    for (size_t j = 0; j < r->body->firstNegative && !covered; ++j) {
                        const int32_t b = ls[j].atom;
                        if (g.backjump.closureMark[b] == mark)
                            covered = true;
                        else if (needed < 0 && g.backjump.unfoundedMark[b] == mark)
                            needed = b;
                    }
                    if (covered) continue;
                }
                const int32_t best = lowestBlocker(uint32_t(g.ruleIndex(*r)), limit, [&](int32_t y) {
                    return g.gdg->componentOfSlot(y) != u.component;
                });
                if (best >= 0) {
                    visit(best, limit);
                } else if (needed >= 0) {
                    g.backjump.closureMark[needed] = mark;
                    stack.push_back(needed);
                } else {
                    raisePrefix(u.level);
                }
            }
        }
    }
    // What item names; self is the atom whose reason it is (-1 in a
    // conflict), limit the atomLog position of that atom's assignment.
    void expand(REASON item, int32_t self, uint32_t limit) {
        switch (item.kind) {
            case REASON_CHOICE:
                addLevel(g.backjump.assignLevel[self]);
                break;
            case REASON_COMPLEMENT:
                addSet(item.data);
                break;
            case REASON_RULE:
                visitRule(uint32_t(item.data), limit);
                break;
            case REASON_CONSTRAINT: {
                const uint32_t* c = g.layout.constraintAt(g.layout.constraintHandles[size_t(item.data)]);
                const uint32_t literals = c[CONSTRAINT_POSITIVE] + c[CONSTRAINT_NEGATIVE];
                for (uint32_t i = 0; i < literals; ++i) visit(int32_t(c[CONSTRAINT_ATOMS + i]), limit);
                break;
        }
        case REASON_SUPPORT:
            visit(item.data, limit);
            for (const GROUNDRULE* r : g.headOccurrences[item.data])
                visitBlocker(uint32_t(g.ruleIndex(*r)), item.data, limit);
            break;
        case REASON_ATOM: visit(item.data, limit); break;
        case REASON_UNFOUNDED: expandUnfounded(item.data, self); break;
        default:
            raisePrefix(self >= 0 ? g.backjump.assignLevel[self] : g.level);
            break;
        }
    }
};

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

void MODELGENERATOR::startReasonWalk() {
    backjump.failLevels.clear();
    backjump.failSearched = false;
    if (++backjump.atomStamp == 0) {
        std::fill(backjump.atomSeen.begin(), backjump.atomSeen.end(), 0);
        for (UNFOUNDEDRECORD& u : backjump.unfoundedRecords) u.walked = 0;
        backjump.atomStamp = 1;
    }
    if (backjump.levelSeen.size() <= size_t(level)) backjump.levelSeen.resize(size_t(level) + 1, 0);
    if (++backjump.levelStamp == 0) {
        std::fill(backjump.levelSeen.begin(), backjump.levelSeen.end(), 0);
        backjump.levelStamp = 1;
    }
    // A walk takes one mark per record it meets.
    if (backjump.unfoundedMarkStamp > UINT32_MAX - backjump.unfoundedRecords.size()) {
        std::fill(backjump.unfoundedMark.begin(), backjump.unfoundedMark.end(), 0);
        std::fill(backjump.closureMark.begin(), backjump.closureMark.end(), 0);
        for (UNFOUNDEDRECORD& u : backjump.unfoundedRecords) u.walked = 0;
        backjump.unfoundedMarkStamp = 0;
    }
    backjump.walkStack.clear();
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
    startReasonWalk();
    REASONWALK walk{*this, I};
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
    for (const REASON& seed : backjump.conflictSeeds) walk.expand(seed, -1, NO_LIMIT);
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
    startReasonWalk();
    REASONWALK walk{*this, I};
    for (const REASON& seed : backjump.conflictSeeds) walk.expand(seed, -1, NO_LIMIT);
    while (!backjump.walkStack.empty()) {
        const int32_t x = backjump.walkStack.back();
        backjump.walkStack.pop_back();
        walk.expand(backjump.reasonOf[x], x, backjump.assignStamp[x]);
        // A must-be-true atom that became true later also rests on what
        // made it true (at a level not kept: an unknown reason counts as
        // depending on every level).
        if (I.values[x] == TV_TRUE) walk.expand(backjump.upgradeReasonOf[x], -1, NO_LIMIT);
    }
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
