// generator/nested.cpp: the nested "has an answer set" search of the
// frontends' candidate filters (plan security, minimal diagnoses).
#include "generator/nested.h"

#include "core/options.h"
#include "generator/modelgenerator.h"

namespace veltra {

namespace {

// The bookkeeping of every ground aggregate as grounding left it.
AGGREGATETRAIL groundingAggregates;
bool groundingAggregatesSaved = false;

void saveAggregates(AGGREGATETRAIL& trail) {
    for (size_t g = 0; g < aggregatesByIndex.size(); ++g)
        if (aggregatesByIndex[g]) trail.push(0, aggregatesByIndex[g].get(), int32_t(g));
}

// One answer set settles the question.
bool stopAtFirst(MODELGENERATOR*, const ATOMSET&, const INTERPRETATION*) { return false; }

uint32_t countFirstAnswerSet(std::vector<GROUNDRULE>& ruleList, std::vector<GROUNDCONSTRAINT>& constraintList) {
    static std::vector<GROUNDWEAKCONSTRAINT> noWeakConstraints;
    static const ATOMSET noAtoms;
    static const uint32_t one = 1;
    GENERATORSETUP setup;
    setup.groundRules = &ruleList;
    setup.groundConstraints = &constraintList;
    setup.groundWeakConstraints = &noWeakConstraints;
    setup.edbFacts = setup.groundTrueAtoms = &noAtoms;
    setup.maxModels = &one;
    setup.checkFlags = CHECK_MODEL_CHECKING_ON | CHECK_USE_GUS;
    setup.modelHook = stopAtFirst;
    setup.aggregateCount = uint32_t(aggregateCount);
    setup.criteria = &heuristicList;
    setup.combineList = &combineHeuristicList;
    MODELGENERATOR nested(setup);
    nested.computeAnswerSets();
    return nested.answerSetsComputed;
}

}  // namespace

void rememberGroundingAggregates() {
    groundingAggregates = AGGREGATETRAIL();
    saveAggregates(groundingAggregates);
    groundingAggregatesSaved = true;
}

bool hasAnswerSet(std::vector<GROUNDRULE>& ruleList, std::vector<GROUNDCONSTRAINT>& constraintList) {
    // The outer search is in the middle of its run: its aggregate bounds are
    // kept aside and given back afterwards.
    AGGREGATETRAIL outer;
    saveAggregates(outer);
    if (groundingAggregatesSaved) {
        AGGREGATETRAIL start = groundingAggregates;
        start.unwind();
    }
    uint32_t answerSets = countFirstAnswerSet(ruleList, constraintList);
    outer.unwind();
    return answerSets != 0;
}

}  // namespace veltra
