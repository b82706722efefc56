// generator/hooks.h: what a frontend needs of the search that reports to it:
// the hook type, what a hook reads of the generator that calls it, and the
// notice of an answer set the hook printed. Only code that builds a
// generator or reads its statistics needs generator/modelgenerator.h.
#pragma once
#include <cstdint>

namespace veltra {

class MODELGENERATOR;
struct ATOMSET;
struct INTERPRETATION;

// modelHook and candidateFilter: called with the generator, trueAtoms and an
// answer set (a candidate); false stops the search (rejects the candidate).
// The driver calls a modelHook without generator and model when grounding
// left nothing to search.
using MODELHOOK = bool (*)(MODELGENERATOR* generator, const ATOMSET& trueAtoms, const INTERPRETATION* model);

// What a hook reads of the generator that reports to it.
struct REPORTSTATE {
    uint32_t answerSetsPrinted = 0;   // answer sets printed so far
    uint32_t answerSetsComputed = 0;  // answer sets of known optimal cost found so far
    bool optimumKnown = false;        // the cost of the answer set reported now is optimal
    bool weakConstraints = false;     // the ground program or the input has weak constraints
    bool wcTrace = false;             // "-wctrace"
    bool costBoundGiven = false;      // "-costbound=" was given
};
REPORTSTATE reportState(const MODELGENERATOR& generator);

// The notice of a hook that printed an answer set. The generator counts it
// in answerSetsPrinted, stops searchTimer at the first and stops the search
// once maxModels ("-n=") are printed: without the notice "-n=" never stops.
void answerSetPrinted(MODELGENERATOR& generator);

}  // namespace veltra
