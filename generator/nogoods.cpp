// generator/nogoods.cpp: the failures of the search kept as nogoods of
// choices (nogoodstore.h), so that a subtree refuted once is not searched
// again where the same choices meet on another path.
#include <algorithm>

#include "core/tunables.h"
#include "generator/modelgenerator.h"

namespace veltra {

void MODELGENERATOR::startNogoods() {
    nogoods.clear();
    backjump.failLearnable = false;
    work.nogoodsLearned = work.nogoodPrunes = 0;
}

void MODELGENERATOR::learnFailure() {
    if (!backjump.failLearnable) return;
    backjump.failLearnable = false;
    if (!backjump.on || !settings.learnNogoods || backjump.failSearched || failTop() <= 1) return;
    // The choices of the failure's levels, the latest first: they are
    // undone first, so the watches rest on literals that go away first.
    std::vector<int32_t>& levels = nogoods.scratch;
    levels.clear();
    for (int32_t l : backjump.failLevels) levels.push_back(l);
    for (int32_t l = 2; l <= backjump.failPrefix; ++l) levels.push_back(l);
    if (levels.size() > tunables::nogoodMostLiterals) return;
    std::sort(levels.begin(), levels.end(), [](int32_t a, int32_t b) { return a > b; });
    if (nogoods.learn(levels, size_t(groundAtomCount))) ++work.nogoodsLearned;
}

bool MODELGENERATOR::nogoodViolated(const INTERPRETATION& I) {
    const int32_t violated = nogoods.violated(I);
    if (violated < 0) return false;
    backjump.conflictSeeds.clear();
    for (uint32_t p = nogoods.starts[size_t(violated)]; p < nogoods.starts[size_t(violated) + 1]; ++p)
        noteConflict(REASON_ATOM, nogoods.literals[p].atom);
    ++work.nogoodPrunes;
    return true;
}

}  // namespace veltra
