// generator/reasonwalk.cpp: the walk over reasons: from a conflict or a
// value back to the choices, the complements of failed branches and the
// unknown reasons it rests on, each giving the levels it depends on.
#include "generator/reasonwalk.h"

#include <algorithm>

#include "core/groundprogram.h"
#include "core/interpretation.h"
#include "generator/layout.h"

namespace veltra {

namespace {

constexpr uint32_t NO_LIMIT = UINT32_MAX;

}  // namespace

void REASONWALK::start() {
    b.failLevels.clear();
    b.failSearched = false;
    if (++b.atomStamp == 0) {
        std::fill(b.atomSeen.begin(), b.atomSeen.end(), 0);
        for (UNFOUNDEDRECORD& u : b.unfoundedRecords) u.walked = 0;
        b.atomStamp = 1;
    }
    if (b.levelSeen.size() <= size_t(level)) b.levelSeen.resize(size_t(level) + 1, 0);
    if (++b.levelStamp == 0) {
        std::fill(b.levelSeen.begin(), b.levelSeen.end(), 0);
        b.levelStamp = 1;
    }
    // A walk takes one mark per record it meets.
    if (b.unfoundedMarkStamp > UINT32_MAX - b.unfoundedRecords.size()) {
        std::fill(b.unfoundedMark.begin(), b.unfoundedMark.end(), 0);
        std::fill(b.closureMark.begin(), b.closureMark.end(), 0);
        for (UNFOUNDEDRECORD& u : b.unfoundedRecords) u.walked = 0;
        b.unfoundedMarkStamp = 0;
    }
    b.walkStack.clear();
}

void REASONWALK::addLevel(int32_t l) {
    if (l <= b.failPrefix || b.levelSeen[l] == b.levelStamp) return;
    b.levelSeen[l] = b.levelStamp;
    b.failLevels.push_back(l);
}

void REASONWALK::raisePrefix(int32_t l) { b.failPrefix = std::max(b.failPrefix, l); }

void REASONWALK::addSet(int32_t id) {
    const LEVELSET& s = b.levelSets[id];
    if (s.searched) b.failSearched = true;
    raisePrefix(s.prefix);
    for (uint32_t i = s.begin; i < s.end; ++i) addLevel(b.levelSetLevels[i]);
}

// An atom whose value matters: queued unless undefined, assigned at limit or
// later (not yet assigned when the value that names it was derived),
// assigned before the first choice, or queued before.
void REASONWALK::visit(int32_t y, uint32_t limit) {
    if (I.values[y] == TV_UNDEFINED || b.assignStamp[y] >= limit || b.assignLevel[y] <= 1 ||
        b.atomSeen[y] == b.atomStamp)
        return;
    b.atomSeen[y] = b.atomStamp;
    b.walkStack.push_back(y);
}

void REASONWALK::visitRule(uint32_t k, uint32_t limit) {
    const PROGRAMLAYOUT::RULESHAPE& shape = layout.ruleShapes[k];
    const int32_t* atoms = layout.ruleAtoms.data() + shape.start;
    const uint32_t count = shape.heads + shape.positive + shape.negative;
    for (uint32_t i = 0; i < count; ++i) visit(atoms[i], limit);
}

// The literal of rule k assigned before limit, on the lowest level, that
// keeps it from founding a head atom: a true or must-be-true head atom y for
// which other(y) holds, a false positive body atom or a true or
// must-be-true negated one; -1 when there is none.
template <class OTHER>
int32_t REASONWALK::lowestBlocker(uint32_t k, uint32_t limit, OTHER other) const {
    int32_t best = -1;
    auto consider = [&](int32_t y) {
        if (b.assignStamp[y] < limit && (best < 0 || b.assignLevel[y] < b.assignLevel[best])) best = y;
    };
    const PROGRAMLAYOUT::RULESHAPE& shape = layout.ruleShapes[k];
    const int32_t* heads = layout.ruleAtoms.data() + shape.start;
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

// The blocker of rule k for h (another head atom counts), or every atom of
// the rule assigned before limit when there is none.
void REASONWALK::visitBlocker(uint32_t k, int32_t h, uint32_t limit) {
    const int32_t best = lowestBlocker(k, limit, [h](int32_t y) { return y != h; });
    if (best >= 0)
        visit(best, limit);
    else
        visitRule(k, limit);
}

// Why atom p of record k's unfounded set U is false (the conflict atom when
// p is -1): the atoms of U that p's rules need, S, grown from p through the
// rules with a head atom in S. A rule needs a literal assigned before U, on
// the lowest level, that keeps it from founding (as canFound tells): a head
// atom outside the component true or must-be-true, a positive body atom
// false, a negated one true or must-be-true; without one, a positive body
// atom in U, added to S. Every rule with a head atom in S then has a
// positive body atom in S or such a literal: S stays unfounded while those
// literals hold. S grows over the walk (a union of unfounded sets is
// unfounded), so each of its atoms is expanded once. A body atom of another
// record's set does not count: it may have become false after U.
void REASONWALK::expandUnfounded(int32_t k, int32_t p) {
    UNFOUNDEDRECORD& u = b.unfoundedRecords[size_t(k)];
    const int32_t* const atoms = b.unfoundedRecordAtoms.data();
    if (u.walked != b.atomStamp) {
        u.walked = b.atomStamp;
        u.mark = ++b.unfoundedMarkStamp;
        for (uint32_t i = u.begin; i < u.end; ++i) b.unfoundedMark[atoms[i]] = u.mark;
    }
    const uint32_t mark = u.mark;
    if (p < 0) p = u.conflict;
    if (p < 0 || b.closureMark[p] == mark) return;
    b.closureMark[p] = mark;
    std::vector<int32_t>& stack = b.closureStack;
    stack.clear();
    stack.push_back(p);
    const uint32_t limit = u.stamp;
    while (!stack.empty()) {
        const int32_t s = stack.back();
        stack.pop_back();
        for (const GROUNDRULE* r : headOccurrences[s]) {
            int32_t needed = -1;
            if (r->body) {
                const auto& ls = r->body->literals;
                bool covered = false;
                for (size_t j = 0; j < r->body->firstNegative && !covered; ++j) {
                    const int32_t y = ls[j].atom;
                    if (b.closureMark[y] == mark)
                        covered = true;
                    else if (needed < 0 && b.unfoundedMark[y] == mark)
                        needed = y;
                }
                if (covered) continue;
            }
            const int32_t best = lowestBlocker(uint32_t(r - ruleRecords), limit, [&](int32_t y) {
                return gdg->componentOfSlot(y) != u.component;
            });
            if (best >= 0) {
                visit(best, limit);
            } else if (needed >= 0) {
                b.closureMark[needed] = mark;
                stack.push_back(needed);
            } else {
                raisePrefix(u.level);
            }
        }
    }
}

void REASONWALK::expand(REASON item, int32_t self, uint32_t limit) {
    switch (item.kind) {
        case REASON_CHOICE:
            addLevel(b.assignLevel[self]);
            break;
        case REASON_COMPLEMENT:
            addSet(item.data);
            break;
        case REASON_RULE:
            visitRule(uint32_t(item.data), limit);
            break;
        case REASON_CONSTRAINT: {
            const uint32_t* c = layout.constraintAt(layout.constraintHandles[size_t(item.data)]);
            const uint32_t literals = c[CONSTRAINT_POSITIVE] + c[CONSTRAINT_NEGATIVE];
            for (uint32_t i = 0; i < literals; ++i) visit(int32_t(c[CONSTRAINT_ATOMS + i]), limit);
            break;
        }
        case REASON_SUPPORT:
            visit(item.data, limit);
            for (const GROUNDRULE* r : headOccurrences[item.data])
                visitBlocker(uint32_t(r - ruleRecords), item.data, limit);
            break;
        case REASON_ATOM:
            visit(item.data, limit);
            break;
        case REASON_UNFOUNDED:
            expandUnfounded(item.data, self);
            break;
        default:
            raisePrefix(self >= 0 ? b.assignLevel[self] : level);
            break;
    }
}

void REASONWALK::expandConflict() {
    for (const REASON& seed : b.conflictSeeds) expand(seed, -1, NO_LIMIT);
}

void REASONWALK::expandAll() {
    while (!b.walkStack.empty()) {
        const int32_t x = b.walkStack.back();
        b.walkStack.pop_back();
        expand(b.reasonOf[x], x, b.assignStamp[x]);
        // What made it true was assigned at a level not kept: an unknown
        // reason counts as depending on every level.
        if (I.values[x] == TV_TRUE) expand(b.upgradeReasonOf[x], -1, NO_LIMIT);
    }
}

}  // namespace veltra
