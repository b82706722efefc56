// generator/oraclepolicy.cpp: the oracle's per-level accounts of what its
// questions cost and what the subtrees they spare cost the search.
#include "generator/oraclepolicy.h"

#include <algorithm>
#include <cmath>

#include "core/tunables.h"

namespace veltra {

namespace {

// Adds a sample to a running mean of count samples (count already raised).
void addSample(float& mean, uint32_t count, float x) {
    const uint32_t weight = std::min(count, tunables::oracleMeanWindow);
    mean += (x - mean) / float(weight);
}

}  // namespace

void ORACLEPOLICY::start() {
    levels.clear();
    spared_ = 0;
    sincePaid = 0;
    subtreeGrowth = questionGrowth = tunables::oracleDefaultGrowth;
    samplesSinceFit = 0;
}

ORACLEPOLICY::LEVEL& ORACLEPOLICY::at(int32_t level) {
    const size_t i = size_t(std::max(level, 0));
    if (levels.size() <= i) levels.resize(i + 1);
    return levels[i];
}

// How a per-level mean grows per level upwards: least squares of its
// logarithm over the levels with samples, each weighed by them (up to the
// mean's window); the default where fewer than two levels have any.
template <class MEAN, class COUNT>
float fitGrowth(const std::vector<ORACLEPOLICY::LEVEL>& levels, MEAN mean, COUNT count) {
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    size_t sampled = 0;
    for (size_t i = 0; i < levels.size(); ++i) {
        const ORACLEPOLICY::LEVEL& r = levels[i];
        if (count(r) == 0 || mean(r) <= 0) continue;
        ++sampled;
        const double w = std::min(count(r), tunables::oracleMeanWindow), x = double(i), y = std::log(mean(r));
        n += w, sx += w * x, sy += w * y, sxx += w * x * x, sxy += w * x * y;
    }
    const double d = n * sxx - sx * sx;
    if (sampled < 2 || d <= 0) return tunables::oracleDefaultGrowth;
    const double slope = (n * sxy - sx * sy) / d;  // per level downwards
    return float(std::clamp(std::exp(-slope), tunables::oracleLeastGrowth, tunables::oracleMostGrowth));
}

void ORACLEPOLICY::sampled() {
    if (++samplesSinceFit < tunables::oracleRefitEvery) return;
    samplesSinceFit = 0;
    subtreeGrowth = fitGrowth(
        levels, [](const LEVEL& r) { return r.subtreeTicks; }, [](const LEVEL& r) { return r.subtrees; });
    questionGrowth = fitGrowth(
        levels, [](const LEVEL& r) { return r.questionTicks; }, [](const LEVEL& r) { return r.questions; });
}

float ORACLEPOLICY::subtreeEstimate(int32_t level) const {
    const size_t first = size_t(std::max(level, 0));
    for (size_t i = first; i < levels.size(); ++i)
        if (levels[i].subtrees > 0) return levels[i].subtreeTicks * std::pow(subtreeGrowth, float(i - first));
    return -1;
}

int32_t ORACLEPOLICY::decide(int32_t level, uint64_t searchTicks) {
    LEVEL& r = at(level);
    const float estimate = subtreeEstimate(level);
    float share = r.refuteShare;
    float question = r.questionTicks;
    if (r.questions == 0) {
        // Never asked here: by what a question costs at the nearest level
        // below that was asked, grown by the fitted growth, when that and
        // the subtrees' cost are known.
        question = questionEstimate(level, &share);
        if (estimate < 0 || question < 0 || share * estimate >= tunables::oracleMargin * question) {
            sincePaid = 0;
            return ORACLE_ASK;
        }
    } else if (estimate < 0 || share * estimate >= tunables::oracleMargin * question) {
        sincePaid = 0;
        // Now and then a control, sooner while the level has none.
        const uint32_t every = r.subtrees == 0 ? tunables::oracleFirstControlAfter : tunables::oracleExploreEvery;
        if (++r.asksSinceControl < every) return ORACLE_ASK;
        r.asksSinceControl = 0;
        return controlCap(level) <= searchTicks ? ORACLE_CONTROL : ORACLE_ASK;
    } else if (r.askAgain.due()) {
        // Asked again after a number of skips that doubles each time.
        r.askAgain.every.grow();
        return ORACLE_ASK;
    }
    ++sincePaid;
    // Left to the search. It is measured alone only where the estimate of
    // its cost can decide: not where questions seldom refute (answer sets
    // below, or questions that run out).
    return share >= tunables::oracleLeastShareForControl && controlCap(level) <= searchTicks ? ORACLE_CONTROL : ORACLE_SKIP;
}

float ORACLEPOLICY::questionEstimate(int32_t level, float* refuteShare) const {
    const size_t first = size_t(std::max(level, 0));
    for (size_t i = first; i < levels.size(); ++i) {
        if (levels[i].questions == 0) continue;
        if (refuteShare) *refuteShare = levels[i].refuteShare;
        return levels[i].questionTicks * std::pow(questionGrowth, float(i - first));
    }
    return -1;
}

uint64_t ORACLEPOLICY::controlCap(int32_t level) const {
    const float question = questionEstimate(level, nullptr);
    if (question < 0) return UINT64_MAX;
    return std::max<uint64_t>(tunables::oracleLeastTickBudget, uint64_t(tunables::oracleControlFactor * question));
}

int64_t ORACLEPOLICY::tickBudget(int32_t level) const {
    const float estimate = subtreeEstimate(level);
    if (estimate < 0) return -1;
    return std::max<int64_t>(tunables::oracleLeastTickBudget, int64_t(tunables::oracleBudgetFactor * estimate));
}

void ORACLEPOLICY::questionAnswered(int32_t level, uint64_t ticks, bool refuted) {
    if (refuted) {
        const float estimate = subtreeEstimate(level);
        spared_ += estimate < 0 ? tunables::oracleUnknownSpareFactor * ticks : uint64_t(estimate / tunables::oracleMargin);
    }
    LEVEL& r = at(level);
    if (r.questions < UINT32_MAX) ++r.questions;
    addSample(r.questionTicks, r.questions, float(ticks));
    addSample(r.refuteShare, r.questions, refuted ? 1.0f : 0.0f);
    sampled();
}

void ORACLEPOLICY::controlCutShort(int32_t level, uint64_t cap) {
    uint32_t& row = at(level).cutShort;
    const uint32_t doublings = std::min(row, tunables::oracleCutShortDoublings);
    if (row < UINT32_MAX) ++row;
    subtreeFailed(level, std::min(cap, UINT64_MAX >> doublings) << doublings);
}

void ORACLEPOLICY::subtreeFailed(int32_t level, uint64_t ticks) {
    LEVEL& r = at(level);
    if (r.subtrees < UINT32_MAX) ++r.subtrees;
    addSample(r.subtreeTicks, r.subtrees, float(ticks));
    sampled();
}

}  // namespace veltra
