// generator/setup.h: the named arguments of a generator's construction, in
// the order of its positional constructor. Fields left as they are give an
// empty program's generator: no hooks, no costs, no limit on answer sets.
#pragma once
#include <cstdint>
#include <vector>

#include "core/atom.h"
#include "core/cost.h"
#include "core/groundprogram.h"
#include "generator/hooks.h"

namespace veltra {

struct GENERATORSETUP {
    std::vector<GROUNDRULE>* groundRules = nullptr;  // required, like the next two
    std::vector<GROUNDCONSTRAINT>* groundConstraints = nullptr;
    std::vector<GROUNDWEAKCONSTRAINT>* groundWeakConstraints = nullptr;
    const CONJUNCTION* query = nullptr;
    const ATOMSET* edbFacts = nullptr;         // required, like groundTrueAtoms
    const ATOMSET* groundTrueAtoms = nullptr;
    const uint32_t* maxModels = nullptr;       // null: 0, every answer set
    const COSTVECTOR* costBound = nullptr;
    uint32_t checkFlags = 0;                   // CHECK_* bits
    MODELHOOK modelHook = nullptr;
    MODELHOOK candidateFilter = nullptr;
    bool programHasAggregates = false;
    const COSTVECTOR* initialCost = nullptr;
    bool weakConstraintsPresent = false;       // the ground program has weak constraints
    bool inputWeakConstraintsPresent = false;  // the input had weak constraints
    bool wcTrace = false;
    bool costBoundGiven = false;
    uint32_t levelCount = 0;                   // cost slots
    uint32_t aggregateCount = 0;
    const std::vector<uint32_t>* criteria = nullptr;     // the heuristic criteria
    const std::vector<uint32_t>* combineList = nullptr;  // their combination kinds
};

}  // namespace veltra
