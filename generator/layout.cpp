// generator/layout.cpp: laying out the ground program for a run: the rules'
// atoms, the constraint records and the per-atom event blocks.
#include "generator/layout.h"

#include <cassert>

namespace veltra {

void PROGRAMLAYOUT::layOutRules(const std::vector<GROUNDRULE>& records) {
    ruleShapes.resize(records.size());
    ruleAtoms.clear();
    for (size_t k = 0; k < records.size(); ++k) {
        const GROUNDRULE& r = records[k];
        RULESHAPE& s = ruleShapes[k];
        s.start = uint32_t(ruleAtoms.size());
        s.heads = uint32_t(r.head->size());
        s.positive = r.body ? uint32_t(r.body->firstNegative) : 0;
        s.negative = r.body ? uint32_t(r.body->literals.size() - r.body->firstNegative) : 0;
        ruleAtoms.insert(ruleAtoms.end(), r.head->begin(), r.head->end());
        if (r.body)
            for (const GROUNDLITERAL& l : r.body->literals) ruleAtoms.push_back(l.atom);
    }
    assert(ruleAtoms.size() <= UINT32_MAX);
}

void PROGRAMLAYOUT::layOutConstraints(const std::vector<GROUNDCONSTRAINT>& records,
                                      OCCURRENCES<uint32_t>& positive, OCCURRENCES<uint32_t>& negative,
                                      size_t atoms) {
    // The records laid out atom by atom, each with the first atom whose
    // lists name it, from the (line-aligned) start: an event's records then
    // share lines. A record that fits in a line but would cross a boundary
    // starts at the next one. The lists then name the records by handle.
    constexpr size_t line = 64 / sizeof(uint32_t);
    constexpr uint32_t unplaced = UINT32_MAX;
    constraintHandles.assign(records.size(), unplaced);
    size_t words = 0;
    auto place = [&](uint32_t k) {
        if (constraintHandles[k] != unplaced) return;
        const size_t length = CONSTRAINT_ATOMS + records[k].body.literals.size();
        if (length <= line && words / line != (words + length - 1) / line) words = (words / line + 1) * line;
        constraintHandles[k] = uint32_t(words);
        words += length;
    };
    for (size_t a = 0; a < atoms; ++a) {
        for (uint32_t k : positive[a]) place(k);
        for (uint32_t k : negative[a]) place(k);
    }
    for (size_t k = 0; k < records.size(); ++k) place(uint32_t(k));
    assert(words <= UINT32_MAX);  // 32-bit handles, as the occurrence lists' offsets
    constraintData.assign(words, 0);
    constraintSatisfiedBits.assign(words / 128 + 1, 0);
    for (uint32_t& k : positive.items) k = constraintHandles[k];
    for (uint32_t& k : negative.items) k = constraintHandles[k];
    for (size_t k = 0; k < records.size(); ++k) {
        const GROUNDCONJUNCTION& body = records[k].body;
        uint32_t* c = constraintAt(constraintHandles[k]);
        c[CONSTRAINT_INDEX] = uint32_t(k);
        c[CONSTRAINT_POSITIVE] = uint32_t(body.firstNegative);
        c[CONSTRAINT_NEGATIVE] = uint32_t(body.literals.size() - body.firstNegative);
        for (size_t i = 0; i < body.literals.size(); ++i) c[CONSTRAINT_ATOMS + i] = uint32_t(body.literals[i].atom);
    }
}

void PROGRAMLAYOUT::buildEventLists(size_t atoms, const GROUNDRULE* firstRule, const OCCURRENCES<GROUNDRULE*>& head,
                                    const OCCURRENCES<uint32_t>& posConstraint,
                                    const OCCURRENCES<uint32_t>& negConstraint,
                                    const OCCURRENCES<GROUNDRULE*>& posBody,
                                    const OCCURRENCES<GROUNDRULE*>& negBody) {
    const size_t n = atoms;
    // An indexing that stopped early left later lists unbuilt: empty here.
    auto listOf = [](const auto& lists, size_t a) {
        return a + 1 < lists.start.size() ? lists[a] : decltype(lists[a])();
    };
    auto length = [&](size_t a) {
        return listOf(head, a).size() + listOf(posConstraint, a).size() + listOf(negConstraint, a).size() +
               listOf(posBody, a).size() + listOf(negBody, a).size();
    };
    constexpr size_t inlineRoom = EVENTS_BLOCK - EVENTS_KINDS - 1;
    size_t overflow = 0;
    for (size_t a = 0; a < n; ++a)
        if (length(a) > inlineRoom) overflow += length(a);
    eventLists.assign(EVENTS_BLOCK * n + overflow, 0);
    assert(eventLists.size() <= UINT32_MAX);
    uint32_t* blocks = eventLists.data();
    size_t next = EVENTS_BLOCK * n;  // the next overflowing list, counted from the first block
    for (size_t a = 0; a < n; ++a) {
        uint32_t* block = blocks + a * EVENTS_BLOCK;
        size_t at = EVENTS_KINDS + 1;
        const size_t listed = length(a);
        if (listed > inlineRoom) {
            at = next - a * EVENTS_BLOCK;
            next += listed;
        }
        block[0] = uint32_t(at);
        auto add = [&](uint32_t item) { block[at++] = item; };
        auto end = [&](uint32_t kind) { block[kind + 1] = uint32_t(at); };
        for (GROUNDRULE* r : listOf(head, a)) add(uint32_t(r - firstRule));
        end(EVENTS_HEAD);
        for (uint32_t h : listOf(posConstraint, a)) add(h);
        end(EVENTS_POSCONSTRAINT);
        for (uint32_t h : listOf(negConstraint, a)) add(h);
        end(EVENTS_NEGCONSTRAINT);
        for (GROUNDRULE* r : listOf(posBody, a)) add(uint32_t(r - firstRule));
        end(EVENTS_POSBODY);
        for (GROUNDRULE* r : listOf(negBody, a)) add(uint32_t(r - firstRule));
        end(EVENTS_NEGBODY);
    }
}

void PROGRAMLAYOUT::release() {
    decltype(constraintData)().swap(constraintData);
    std::vector<uint32_t>().swap(constraintHandles);
    std::vector<uint32_t>().swap(constraintSatisfiedBits);
    std::vector<RULESHAPE>().swap(ruleShapes);
    decltype(eventLists)().swap(eventLists);
    std::vector<int32_t>().swap(ruleAtoms);
}

}  // namespace veltra
