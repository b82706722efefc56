// generator/nogoods.cpp: the failures of the search kept as nogoods of
// choices, so that a subtree refuted once is not searched again where the
// same choices meet on another path.
#include <algorithm>

#include "generator/modelgenerator.h"

namespace veltra {

namespace {

// Longer nogoods rarely meet again and cost a watch test each time.
constexpr size_t NOGOOD_MAX_LITERALS = 64;
// Literals kept at most; past it every nogood is dropped and learning
// starts afresh, so that memory stays bounded.
constexpr size_t NOGOOD_BUDGET = size_t(1) << 22;

}  // namespace

void MODELGENERATOR::startNogoods() {
    levelChoices.clear();
    nogoodLiterals.clear();
    nogoodStarts.assign(1, 0);
    nogoodWatches.clear();  // sized by the first nogood: most runs learn none
    nogoodScanned = 0;
    failLearnable = false;
    nogoodsLearned = nogoodPrunes = 0;
}

void MODELGENERATOR::learnFailure() {
    if (!failLearnable) return;
    failLearnable = false;
    if (!backjumpingOn || !learnNogoods || failSearched || failTop() <= 1) return;
    // The choices of the failure's levels, the latest first: they are
    // undone first, so the watches rest on literals that go away first.
    std::vector<int32_t>& levels = nogoodScratch;
    levels.clear();
    for (int32_t l : failLevels) levels.push_back(l);
    for (int32_t l = 2; l <= failPrefix; ++l) levels.push_back(l);
    if (levels.size() > NOGOOD_MAX_LITERALS) return;
    std::sort(levels.begin(), levels.end(), [](int32_t a, int32_t b) { return a > b; });
    for (int32_t l : levels)
        if (size_t(l) >= levelChoices.size() || levelChoices[size_t(l)].atom < 0) return;
    if (nogoodLiterals.size() + levels.size() > NOGOOD_BUDGET) {
        for (const NOGOODLITERAL& x : nogoodLiterals) nogoodWatches[size_t(x.atom)].clear();
        nogoodLiterals.clear();
        nogoodStarts.assign(1, 0);
    }
    if (nogoodWatches.empty()) nogoodWatches.resize(groundAtomCount);
    const uint32_t k = uint32_t(nogoodStarts.size() - 1);
    for (int32_t l : levels) nogoodLiterals.push_back(levelChoices[size_t(l)]);
    nogoodStarts.push_back(uint32_t(nogoodLiterals.size()));
    const NOGOODLITERAL* x = nogoodLiterals.data() + nogoodStarts[k];
    nogoodWatches[size_t(x[0].atom)].push_back(k);
    if (levels.size() > 1) nogoodWatches[size_t(x[1].atom)].push_back(k);
    ++nogoodsLearned;
}

bool MODELGENERATOR::nogoodViolated(const INTERPRETATION& I) {
    const auto& log = I.atomLog;
    if (nogoodStarts.size() <= 1) {
        nogoodScanned = log.size();
        return false;
    }
    auto holds = [&](const NOGOODLITERAL& x) { return I.values[x.atom] == x.value; };
    for (size_t i = nogoodScanned; i < log.size(); ++i) {
        const int32_t y = log[i].atom;
        if (y < 0) continue;  // a level marker
        std::vector<uint32_t>& watches = nogoodWatches[size_t(y)];
        size_t kept = 0, w = 0;
        int32_t violated = -1;
        for (; w < watches.size(); ++w) {
            const uint32_t k = watches[w];
            NOGOODLITERAL* x = nogoodLiterals.data() + nogoodStarts[k];
            const uint32_t size = nogoodStarts[k + 1] - nogoodStarts[k];
            // The watched literal of y first.
            if (x[0].atom != y && size > 1) std::swap(x[0], x[1]);
            if (!holds(x[0])) {
                watches[kept++] = k;
                continue;
            }
            // Another literal that does not hold takes the watch.
            uint32_t j = 2;
            while (j < size && holds(x[j])) ++j;
            if (j < size) {
                std::swap(x[0], x[j]);
                nogoodWatches[size_t(x[0].atom)].push_back(k);
                continue;
            }
            watches[kept++] = k;
            if (size == 1 || holds(x[1])) {
                violated = int32_t(k);
                ++w;
                break;
            }
        }
        for (; w < watches.size(); ++w) watches[kept++] = watches[w];
        watches.resize(kept);
        if (violated >= 0) {
            nogoodScanned = i + 1;
            conflictSeeds.clear();
            for (uint32_t p = nogoodStarts[size_t(violated)]; p < nogoodStarts[size_t(violated) + 1]; ++p)
                noteConflict(REASON_ATOM, nogoodLiterals[p].atom);
            ++nogoodPrunes;
            return true;
        }
    }
    nogoodScanned = log.size();
    return false;
}

}  // namespace veltra
