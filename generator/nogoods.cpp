// generator/nogoods.cpp: the failures of the search kept as nogoods of
// choices, so that a subtree refuted once is not searched again where the
// same choices meet on another path.
#include <algorithm>

#include "core/budget.h"
#include "core/tunables.h"
#include "generator/modelgenerator.h"

namespace veltra {

namespace {

// Past it every nogood is dropped and learning starts afresh.
constexpr CAP nogoodCap{tunables::learntLiteralsCap};

}  // namespace

void MODELGENERATOR::startNogoods() {
    nogoods.levelChoices.clear();
    nogoods.literals.clear();
    nogoods.starts.assign(1, 0);
    nogoods.watches.clear();  // sized by the first nogood: most runs learn none
    nogoods.scanned = 0;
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
    for (int32_t l : levels)
        if (size_t(l) >= nogoods.levelChoices.size() || nogoods.levelChoices[size_t(l)].atom < 0) return;
    if (!nogoodCap.allows(nogoods.literals.size(), levels.size())) {
        for (const NOGOODLITERAL& x : nogoods.literals) nogoods.watches[size_t(x.atom)].clear();
        nogoods.literals.clear();
        nogoods.starts.assign(1, 0);
    }
    if (nogoods.watches.empty()) nogoods.watches.resize(groundAtomCount);
    const uint32_t k = uint32_t(nogoods.starts.size() - 1);
    for (int32_t l : levels) nogoods.literals.push_back(nogoods.levelChoices[size_t(l)]);
    nogoods.starts.push_back(uint32_t(nogoods.literals.size()));
    const NOGOODLITERAL* x = nogoods.literals.data() + nogoods.starts[k];
    nogoods.watches[size_t(x[0].atom)].push_back(k);
    if (levels.size() > 1) nogoods.watches[size_t(x[1].atom)].push_back(k);
    ++work.nogoodsLearned;
}

bool MODELGENERATOR::nogoodViolated(const INTERPRETATION& I) {
    const auto& log = I.atomLog;
    if (nogoods.starts.size() <= 1) {
        nogoods.scanned = log.size();
        return false;
    }
    auto holds = [&](const NOGOODLITERAL& x) { return I.values[x.atom] == x.value; };
    for (size_t i = nogoods.scanned; i < log.size(); ++i) {
        const int32_t y = log[i].atom;
        if (y < 0) continue;  // a level marker
        std::vector<uint32_t>& watches = nogoods.watches[size_t(y)];
        size_t keptWatches = 0, w = 0;
        int32_t violated = -1;
        for (; w < watches.size(); ++w) {
            const uint32_t k = watches[w];
            NOGOODLITERAL* x = nogoods.literals.data() + nogoods.starts[k];
            const uint32_t size = nogoods.starts[k + 1] - nogoods.starts[k];
            // The watched literal of y first.
            if (x[0].atom != y && size > 1) std::swap(x[0], x[1]);
            if (!holds(x[0])) {
                watches[keptWatches++] = k;
                continue;
            }
            // Another literal that does not hold takes the watch.
            uint32_t j = 2;
            while (j < size && holds(x[j])) ++j;
            if (j < size) {
                std::swap(x[0], x[j]);
                nogoods.watches[size_t(x[0].atom)].push_back(k);
                continue;
            }
            watches[keptWatches++] = k;
            if (size == 1 || holds(x[1])) {
                violated = int32_t(k);
                ++w;
                break;
            }
        }
        for (; w < watches.size(); ++w) watches[keptWatches++] = watches[w];
        watches.resize(keptWatches);
        if (violated >= 0) {
            nogoods.scanned = i + 1;
            backjump.conflictSeeds.clear();
            for (uint32_t p = nogoods.starts[size_t(violated)]; p < nogoods.starts[size_t(violated) + 1]; ++p)
                noteConflict(REASON_ATOM, nogoods.literals[p].atom);
            ++work.nogoodPrunes;
            return true;
        }
    }
    nogoods.scanned = log.size();
    return false;
}

}  // namespace veltra
