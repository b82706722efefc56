// generator/report.cpp: the generator's side of a hook's report: what a hook
// reads, and the count of printed answer sets, done here once for every
// frontend.
#include "generator/hooks.h"
#include "generator/modelgenerator.h"

namespace veltra {

REPORTSTATE reportState(const MODELGENERATOR& generator) {
    REPORTSTATE state;
    state.answerSetsPrinted = generator.answerSetsPrinted;
    state.answerSetsComputed = generator.answerSetsComputed;
    state.optimumKnown = generator.optimumKnown;
    state.weakConstraints = generator.weakConstraintsPresent || generator.inputWeakConstraintsPresent;
    state.wcTrace = generator.wcTrace;
    state.costBoundGiven = generator.costBoundGiven;
    return state;
}

void answerSetPrinted(MODELGENERATOR& generator) {
    ++generator.answerSetsPrinted;
    if (generator.answerSetsPrinted == 1) generator.searchTimer.stop();
    if (generator.maxModels != 0 && generator.maxModels == generator.answerSetsPrinted)
        generator.searchState = SEARCH_STOPPED;
}

}  // namespace veltra
