// generator/criteria.h: what each heuristic comparison criterion and each
// way of combining a literal's record with its complement's is, as two
// tables. Every comparison, ranking number, key and packing reads them
// (generator/heuristics.cpp specialises its code per row at compile time);
// a new criterion of an existing form is one row.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <iterator>

#include "generator/records.h"

namespace veltra {

// The position of a counter field in HEURISTICINFO::counter order.
constexpr int counterPosition(int32_t HEURISTICINFO::*field) {
    for (int i = 0; i < HEURISTICINFO::counterCount; ++i)
        if (heuristicCounters[i] == field) return i;
    return -1;
}

// A linear form over the twelve counters of a record.
struct COUNTERFORM {
    int8_t factor[HEURISTICINFO::counterCount] = {};
};
struct COUNTERTERM {
    int32_t HEURISTICINFO::*field;
    int8_t factor;
};
constexpr COUNTERFORM counterForm(std::initializer_list<COUNTERTERM> terms) {
    COUNTERFORM f;
    for (const COUNTERTERM& t : terms) f.factor[counterPosition(t.field)] += t.factor;
    return f;
}

// How a criterion judges one record.
enum class FORM : uint8_t {
    INVALID,   // the index selects no criterion
    LINEAR,    // the number sum of weight[t] * quantity[t]
    NONZERO,   // the number 1 when quantity[0] is not 0, else 0
    RATIO,     // the number headCycleRulesSupported * 1000 / (madeTrueInHeadCycles + 1), unsigned
    COST,      // the cost vector costField, compared from the highest level down; no
               // result (0) unless both records have costs
    SEQUENCE,  // the criteria of sequence in turn, the first that tells the records
               // apart deciding; 1 when none does
};

// How a criterion judges an entry by its own record O and its complement's
// record Q under a combination kind.
enum class JOINT : uint8_t {
    RECORD,      // the form over the record that combines O and Q by the kind
    QUANTITIES,  // the number sum of jointWeight[t] * combine(kind, quantity[t] of O, of Q);
                 // a RATIO: combine(kind, ratio of O, ratio of Q)
};

// One criterion. Criteria given by a number order records by the sign of
// the difference of their numbers (above 0: the first is better).
struct CRITERION {
    FORM form = FORM::INVALID;
    JOINT joint = JOINT::RECORD;
    bool zeroRule = false;  // no result (0) when exactly one record (combined) has madeTrue 0
    uint8_t quantities = 0;
    COUNTERFORM quantity[3] = {};
    int8_t weight[3] = {};       // of the record alone
    int8_t jointWeight[3] = {};  // under JOINT::QUANTITIES
    COSTPOINTER HEURISTICINFO::*costField = nullptr;
    bool lowerIsBetter = false;  // COST: the smaller vector wins
    const uint16_t* sequence = nullptr;
    uint8_t sequenceLength = 0;
};

// The builders of the rows below.
namespace criterionrows {

struct WEIGHTEDFORM {
    COUNTERFORM quantity;
    int8_t weight, jointWeight;
};
// Linear criteria. joint: each quantity combined on its own, then weighed.
constexpr CRITERION linear(JOINT joint, std::initializer_list<WEIGHTEDFORM> terms, bool zeroRule = false) {
    CRITERION c;
    c.form = FORM::LINEAR;
    c.joint = joint;
    c.zeroRule = zeroRule;
    for (const WEIGHTEDFORM& t : terms) {
        c.quantity[c.quantities] = t.quantity;
        c.weight[c.quantities] = t.weight;
        c.jointWeight[c.quantities] = t.jointWeight;
        ++c.quantities;
    }
    return c;
}
constexpr CRITERION field(int32_t HEURISTICINFO::*f) { return linear(JOINT::RECORD, {{counterForm({{f, 1}}), 1, 1}}); }
constexpr CRITERION nonzero(int32_t HEURISTICINFO::*f) {
    CRITERION c = field(f);
    c.form = FORM::NONZERO;
    return c;
}
constexpr CRITERION cost(COSTPOINTER HEURISTICINFO::*f, bool lowerIsBetter) {
    CRITERION c;
    c.form = FORM::COST;
    c.costField = f;
    c.lowerIsBetter = lowerIsBetter;
    return c;
}
template <size_t N>
constexpr CRITERION sequence(const uint16_t (&criteria)[N]) {
    CRITERION c;
    c.form = FORM::SEQUENCE;
    c.sequence = criteria;
    c.sequenceLength = uint8_t(N);
    return c;
}
constexpr CRITERION ratio() {
    CRITERION c;
    c.form = FORM::RATIO;
    c.joint = JOINT::QUANTITIES;
    return c;
}

// The three differences D0, D1 and D2 of a record, and the other quantities.
inline constexpr COUNTERFORM d0 = counterForm({{&HEURISTICINFO::madeTrue, 1}, {&HEURISTICINFO::madeMustBeTrue, -1}});
inline constexpr COUNTERFORM d1 =
    counterForm({{&HEURISTICINFO::madeTrueSupport2, 1}, {&HEURISTICINFO::madeMustBeTrueSupport2, -1}});
inline constexpr COUNTERFORM d2 =
    counterForm({{&HEURISTICINFO::madeTrueSupport3, 1}, {&HEURISTICINFO::madeMustBeTrueSupport3, -1}});
inline constexpr COUNTERFORM closedBalance =
    counterForm({{&HEURISTICINFO::itemsSatisfiedClosed, 1}, {&HEURISTICINFO::itemsClosed, -1}});
inline constexpr uint16_t lexicographic[] = {0, 2, 4, 15, 7, 8, 9, 10, 11};

// The criteria by index; indices without a row, and beyond the table, are
// invalid. The weighted criteria weigh the combined differences with other
// signs than the differences of a record alone.
inline constexpr CRITERION table[] = {
    /*  0 */ linear(JOINT::QUANTITIES, {{d0, 1, 1}}),
    /*  1 */ linear(JOINT::QUANTITIES, {{d0, 1, 1}}, true),
    /*  2 */ linear(JOINT::QUANTITIES, {{d1, 1, 1}}),
    /*  3 */ linear(JOINT::QUANTITIES, {{d1, 1, 1}}, true),
    /*  4 */ linear(JOINT::QUANTITIES, {{d2, 1, 1}}),
    /*  5 */ linear(JOINT::QUANTITIES, {{d2, 1, 1}}, true),
    /*  6 */ field(&HEURISTICINFO::itemsSatisfied),
    /*  7 */ cost(&HEURISTICINFO::resultingCost, true),
    /*  8 */ cost(&HEURISTICINFO::satisfiedWeakCost, false),
    /*  9 */ field(&HEURISTICINFO::madeTrue),
    /* 10 */ field(&HEURISTICINFO::madeTrueSupport2),
    /* 11 */ field(&HEURISTICINFO::madeTrueSupport3),
    /* 12 */ sequence(lexicographic),
    /* 13 */ nonzero(&HEURISTICINFO::madeTrue),
    /* 14 */ linear(JOINT::QUANTITIES, {{d0, -1, 1}, {d1, -2, 2}, {d2, -1, 1}}),
    /* 15 */ field(&HEURISTICINFO::itemsSatisfiedClosed),
    /* 16 */ linear(JOINT::QUANTITIES, {{closedBalance, 1, 1}}),
    /* 17 to 20 */ {}, {}, {}, {},
    /* 21 */ field(&HEURISTICINFO::atomsDecided),
    /* 22 to 28 */ {}, {}, {}, {}, {}, {}, {},
    /* 29 */ linear(JOINT::QUANTITIES, {{d0, 1, 1}, {d1, -24, 24}, {d2, -4, 4}}),
    /* 30 */ linear(JOINT::QUANTITIES, {{d0, 1, 1}, {d1, -8, 8}, {d2, -2, 2}}),
    /* 31 */ linear(JOINT::QUANTITIES, {{d0, 1, 1}, {d1, -3, 3}, {d2, -1, 1}}),
    /* 32 */ {},
    /* 33 */ linear(JOINT::QUANTITIES, {{d0, 4, 4}, {d1, -5, 5}, {d2, -2, 2}}),
    /* 34 */ linear(JOINT::QUANTITIES, {{d0, 9, 9}, {d1, -7, 7}, {d2, -3, 3}}),
    /* 35, 36 */ {}, {},
    /* 37 */ ratio(),
};

}  // namespace criterionrows

inline constexpr const auto& criterionTable = criterionrows::table;
inline constexpr uint32_t criterionCount = uint32_t(std::size(criterionTable));

// A criterion index of a list: criterion index % 1000, reversed when the
// thousands are odd.
inline constexpr CRITERION noCriterion{};
constexpr const CRITERION& criterionOf(uint32_t index) {
    return index % 1000 < criterionCount ? criterionTable[index % 1000] : noCriterion;
}
constexpr bool isReversed(uint32_t index) { return (index / 1000) % 2 == 1; }

// How a combination kind joins a literal's own value or record O with its
// complement's Q. Records are joined counter by counter and cost level by
// cost level (costs only when both records have them).
enum class SHAPE : uint8_t {
    NONE,     // 0, and the all-zero record without costs
    SUM,      // first * O + second * Q
    PRODUCT,  // scale * O * Q, plus O + Q when plusBoth; shifted: (O + 1) * (Q + 1)
              // for values and counters, the costs as without shifting. A value
              // plusBoth with O or Q below 0 is O + Q when that is below 0, else
              // O + Q - scale * O * Q
    PICK,     // first * worse + second * better: of two values the smaller is the
              // worse; of two records the criteria list applied to Q against O
              // decides (Q worse when the first result is below 0, else O); a
              // zero weight takes the other record as it is, costs included
};
struct COMBINATION {
    SHAPE shape = SHAPE::NONE;
    int8_t first = 0, second = 0;
    int16_t scale = 1;
    bool plusBoth = false, shifted = false;
};
inline constexpr COMBINATION combinationTable[] = {
    /* 0 */ {SHAPE::SUM, 1, 1},
    /* 1 */ {SHAPE::PRODUCT, 0, 0, 1},
    /* 2 */ {SHAPE::PRODUCT, 0, 0, 1024, true},
    /* 3 */ {SHAPE::PRODUCT, 0, 0, 1, false, true},
    /* 4 */ {SHAPE::SUM, 2, 1},
    /* 5 */ {SHAPE::PICK, 1, 0},
    /* 6 */ {SHAPE::PICK, 0, 1},
    /* 7 */ {SHAPE::PICK, 3, 2},
    /* 8 */ {SHAPE::PICK, 4, 3},
};
inline constexpr uint32_t combinationCount = uint32_t(std::size(combinationTable));

// Kind k's row; kinds without one join to nothing.
constexpr COMBINATION combinationOf(int64_t kind) {
    return kind >= 0 && kind < int64_t(combinationCount) ? combinationTable[kind] : COMBINATION();
}

}  // namespace veltra
