// tests/unit/support/search.cpp: a model generator over a ground program.
#include "tests/unit/support/search.h"


#include <sstream>

#include "analysis/rewrite.h"
#include "core/rule.h"
#include "driver/options.h"

namespace veltra {

// Starts the cost at what already-violated weak constraints charge, one slot per level: two
// violated constraints at one level, weighing 3 and 4, put 7 in that level's slot.
GENERATORRUN::GENERATORRUN(const COSTVECTOR* bound, bool boundGiven) {
    const uint32_t slots = static_cast<uint32_t>(costLevels.size());
    COSTVECTOR initial(slots);
    for (const GROUNDWEAKCONSTRAINT& w : violatedWeakConstraints)
        initial.values[costSlot(integerValue(w.level))] += uint64_t(integerValue(w.weight));
    // Cost is tracked if any weak constraint survives grounding or was already violated by it.
    const bool weak = !groundWeakConstraints.empty() || !violatedWeakConstraints.empty();
    generator = std::make_unique<MODELGENERATOR>(
        &groundRules, &groundConstraints, &groundWeakConstraints, query.get(), &edbFacts, &trueAtoms, nullptr, bound,
        CHECK_MODEL_CHECKING_ON, nullptr, nullptr, aggregatesPresent, &initial, weak, !weakConstraints.empty(), false,
        boundGiven, slots, static_cast<uint32_t>(aggregateCount), &heuristicList, &combineHeuristicList);
    // Recording is switched on only after startRun returns, so the initial propagation runs before
    // it.
    consistent = generator->startRun(interpretation);
    interpretation.recording = true;
}

GENERATORSETUP groundProgramSetup() {
    GENERATORSETUP setup;
    setup.groundRules = &groundRules;
    setup.groundConstraints = &groundConstraints;
    setup.groundWeakConstraints = &groundWeakConstraints;
    setup.edbFacts = &edbFacts;
    setup.groundTrueAtoms = &trueAtoms;
    setup.checkFlags = CHECK_MODEL_CHECKING_ON;
    setup.criteria = &heuristicList;
    setup.combineList = &combineHeuristicList;
    return setup;
}

// Shared with collectAnswerSet and read on each call, so both must be set before a search that
// uses that hook.
std::vector<std::vector<int32_t>>* collectedAnswerSets = nullptr;
size_t collectLimit = 0;

// Gathers the indices of the true atoms in ascending order. A false result stops the search: with
// collectLimit 3 it stops after the third answer set. With 0 or 1 it stops after the first.
bool collectAnswerSet(MODELGENERATOR*, const ATOMSET&, const INTERPRETATION* interpretation) {
    std::vector<int32_t> trueAtomsOf;
    for (int32_t a = 0; a < int32_t(interpretation->values.size()); ++a)
        if (isTrueValue(interpretation->values[a])) trueAtomsOf.push_back(a);
    collectedAnswerSets->push_back(trueAtomsOf);
    return collectedAnswerSets->size() < collectLimit;
}

// Prints each ground atom in turn and compares the text, so each lookup costs a scan of every
// atom. On a miss it records a non-fatal failure and returns atom 0, so the case keeps running.
int32_t atomIndex(const std::string& text) {
    for (int32_t i = 0; i < static_cast<int32_t>(atomsByIndex.size()); ++i) {
        std::ostringstream s;
        printAtom(s, groundAtom(i));
        if (s.str() == text) return i;
    }
    ADD_FAILURE() << "no ground atom " << text;
    return 0;
}

// Returns -1 if there is no aggregate atom. If there are several, it reports that and returns the
// last one.
int32_t onlyAggregateAtom() {
    int32_t found = -1;
    for (int32_t i = 0; i < static_cast<int32_t>(atomsByIndex.size()); ++i)
        if (groundAtom(i).isAggregate()) {
            EXPECT_EQ(found, -1) << "more than one aggregate atom";
            found = i;
        }
    EXPECT_GE(found, 0) << "no aggregate atom";
    return found;
}

int32_t GENERATORRUN::value(const std::string& atom) const { return interpretation.values[atomIndex(atom)]; }

// The level is opened before the choice is assigned, so the choice sits on its own level. The
// result is propagateEvents' result.
bool GENERATORRUN::choose(const std::string& atom, int32_t value) {
    generator->enterLevel(interpretation);
    generator->assignChoice(atomIndex(atom), value, interpretation);
    return generator->propagateEvents(interpretation);
}

// Finds the rule by its printed text. On a miss it reports the failure and returns the first rule.
GROUNDRULE& groundRule(const std::string& text) {
    for (GROUNDRULE& r : groundRules) {
        std::ostringstream s;
        printGroundRule(s, r);
        if (s.str() == text) return r;
    }
    ADD_FAILURE() << "no ground rule " << text;
    return groundRules.front();
}

bool SEARCHSTATE::operator==(const SEARCHSTATE& o) const {
    return values == o.values && mustBeTrueCount == o.mustBeTrueCount && cost == o.cost && counters == o.counters &&
           supportCount == o.supportCount && aggregates == o.aggregates && checkAtoms == o.checkAtoms;
}

SEARCHSTATE snapshot(const MODELGENERATOR& generator, const INTERPRETATION& interpretation) {
    SEARCHSTATE s;
    s.values = interpretation.values;
    s.mustBeTrueCount = interpretation.mustBeTrueCount;
    s.cost = interpretation.cost.values;
    // Flattens seven counters per rule, then the generator's constraint data, then three counters
    // per weak constraint, all in table order. This lets two snapshots of one program line up
    // element by element.
    for (const GROUNDRULE& r : groundRules) s.counters.insert(s.counters.end(), r.counters, r.counters + 7);
    // The constraints' counters (with their fixed atoms) are the generator's.
    s.counters.insert(s.counters.end(), generator.layout.constraintData.begin(), generator.layout.constraintData.end());
    for (const GROUNDWEAKCONSTRAINT& w : groundWeakConstraints)
        s.counters.insert(s.counters.end(), w.counters, w.counters + 3);
    s.supportCount = generator.supportCount;
    // Four values per aggregate, followed by the generator's true elements and decided suffixes.
    for (const auto& f : aggregatesByIndex) s.aggregates.insert(s.aggregates.end(), {f->lower, f->upper, f->extra1(), f->extra2()});
    const AGGREGATESTATE& kept = generator.aggregates;
    s.aggregates.insert(s.aggregates.end(), kept.trueElements.begin(), kept.trueElements.end());
    s.aggregates.insert(s.aggregates.end(), kept.decidedSuffix.begin(), kept.decidedSuffix.end());
    s.checkAtoms = generator.checkAtomList;
    return s;
}

}  // namespace veltra
