// generator/nogoodstore.cpp: the nogoods of a run: a failure's choices kept
// as one, watched on two of its literals, and the test that finds one whose
// every literal the search's choices hold again.
#include "generator/nogoodstore.h"

#include <utility>

#include "core/budget.h"
#include "core/interpretation.h"
#include "core/tunables.h"

namespace veltra {

namespace {

// Past it every nogood is dropped and learning starts afresh.
constexpr CAP nogoodCap{tunables::learntLiteralsCap};

}  // namespace

void NOGOODSTORE::clear() {
    levelChoices.clear();
    literals.clear();
    starts.assign(1, 0);
    watches.clear();  // sized by the first nogood: most runs learn none
    scanned = 0;
}

bool NOGOODSTORE::learn(const std::vector<int32_t>& levels, size_t atomCount) {
    for (int32_t l : levels)
        if (size_t(l) >= levelChoices.size() || levelChoices[size_t(l)].atom < 0) return false;
    if (!nogoodCap.allows(literals.size(), levels.size())) {
        for (const NOGOODLITERAL& x : literals) watches[size_t(x.atom)].clear();
        literals.clear();
        starts.assign(1, 0);
    }
    if (watches.empty()) watches.resize(atomCount);
    const uint32_t k = uint32_t(starts.size() - 1);
    for (int32_t l : levels) literals.push_back(levelChoices[size_t(l)]);
    starts.push_back(uint32_t(literals.size()));
    const NOGOODLITERAL* x = literals.data() + starts[k];
    watches[size_t(x[0].atom)].push_back(k);
    if (levels.size() > 1) watches[size_t(x[1].atom)].push_back(k);
    return true;
}

int32_t NOGOODSTORE::violated(const INTERPRETATION& I) {
    const auto& log = I.atomLog;
    if (starts.size() <= 1) {
        scanned = log.size();
        return -1;
    }
    auto holds = [&](const NOGOODLITERAL& x) { return I.values[x.atom] == x.value; };
    for (size_t i = scanned; i < log.size(); ++i) {
        const int32_t y = log[i].atom;
        if (y < 0) continue;  // a level marker
        std::vector<uint32_t>& watching = watches[size_t(y)];
        size_t keptWatches = 0, w = 0;
        int32_t found = -1;
        for (; w < watching.size(); ++w) {
            const uint32_t k = watching[w];
            NOGOODLITERAL* x = literals.data() + starts[k];
            const uint32_t size = starts[k + 1] - starts[k];
            // The watched literal of y first.
            if (x[0].atom != y && size > 1) std::swap(x[0], x[1]);
            if (!holds(x[0])) {
                watching[keptWatches++] = k;
                continue;
            }
            // Another literal that does not hold takes the watch.
            uint32_t j = 2;
            while (j < size && holds(x[j])) ++j;
            if (j < size) {
                std::swap(x[0], x[j]);
                watches[size_t(x[0].atom)].push_back(k);
                continue;
            }
            watching[keptWatches++] = k;
            if (size == 1 || holds(x[1])) {
                found = int32_t(k);
                ++w;
                break;
            }
        }
        for (; w < watching.size(); ++w) watching[keptWatches++] = watching[w];
        watching.resize(keptWatches);
        if (found >= 0) {
            scanned = i + 1;
            return found;
        }
    }
    scanned = log.size();
    return -1;
}

}  // namespace veltra
