// generator/oraclepolicy.h: whether the refutation oracle's questions pay
// for themselves. Per search level it keeps what a question there costs and
// how often it refutes, and what the search alone spends on a failed subtree
// rooted there; a question is worth asking where the subtrees it spares cost
// more than the questions.
//
// The search's cost is measured on control subtrees: a subtree whose
// question the policy leaves to the search is searched without any question
// inside until it has cost oracleControlFactor questions at its level, and
// only once the search's work so far reaches that cap, so that every
// subtree it holds is searched as the search alone would search it (a
// control cut short counts as costing that much, and more when the last one
// at its level was cut short too). Levels without controls
// of their own are estimated from the levels below, by how a subtree's cost
// grows from level to level. Every figure is in ticks (core/tunables.h), so
// that a run asks the same questions on every machine.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/budget.h"
#include "core/tunables.h"

namespace veltra {

enum : int32_t { ORACLE_ASK, ORACLE_SKIP, ORACLE_CONTROL };

class ORACLEPOLICY {
public:
    // A run begins: nothing known.
    void start();
    // What to do with the question about the subtree rooted at level: ask
    // it, leave the subtree to the search, or leave it to the search alone
    // (a control). A level never asked is asked unless the levels below
    // tell that it would not pay (a question there, grown by how questions
    // grow, against a subtree here as estimated). One that pays leaves a
    // subtree to a control every oracleExploreEvery questions, one whose
    // subtrees' cost is not known yet every few; one that does not pay is
    // asked again after oracleFirstSkipsBeforeAsk skips, then after twice
    // as many each time, so that a level whose subtrees grow is seen to pay.
    // A control is run only once searchTicks, the search's work so far,
    // reaches its cap: otherwise the question is asked (a level that pays)
    // or the subtree left to the search with its questions (one that does not).
    int32_t decide(int32_t level, uint64_t searchTicks);
    // The search's work after which a control at level is cut short
    // (oracleControlFactor times a question's cost there as estimated; no
    // limit when not known).
    uint64_t controlCap(int32_t level) const;
    // The ticks a question at level may spend: twice what the search alone
    // spends on a failed subtree there as estimated; negative for no bound
    // (nothing known).
    int64_t tickBudget(int32_t level) const;
    // A question at level was solved at that cost, refuting or not.
    void questionAnswered(int32_t level, uint64_t ticks, bool refuted);
    // The search alone failed in a subtree rooted at level, spending ticks
    // there.
    void subtreeFailed(int32_t level, uint64_t ticks);
    // A control at level was cut short at its cap: the subtree costs the
    // search more. The first of a row at a level counts as costing the cap,
    // each next one twice what the last counted (up to
    // tunables::oracleCutShortDoublings times): a subtree that the search
    // alone never finishes within the caps is taken to cost ever more, until
    // its level is seen to pay and its questions get budgets of that size,
    // rather than measured again and again at the same cap.
    void controlCutShort(int32_t level, uint64_t cap);
    // A control at level ended within its cap: the next one cut short there
    // counts as costing its cap again.
    void controlEnded(int32_t level) { at(level).cutShort = 0; }
    // A question's cost at level: its own mean, else the nearest level below
    // with one, grown; with that level's share of refutations (when
    // refuteShare is given). Negative when no level at or below was asked.
    float questionEstimate(int32_t level, float* refuteShare) const;
    // What the run's refutations spared, as estimated at each: a refutation
    // where the search has never failed alone at its level or below counts
    // as tunables::oracleUnknownSpareFactor times what it cost.
    uint64_t spared() const { return spared_; }
    // Questions at levels that do not pay since the last at one that does.
    uint64_t opportunitiesSincePaid() const { return sincePaid; }

    // A level's running means: exact over the first samples, then moving,
    // so that a search whose subtrees grow or shrink is followed.
    struct LEVEL {
        float questionTicks = 0;  // per solved question
        float refuteShare = 0;    // of solved questions
        float subtreeTicks = 0;   // per failed control subtree
        uint32_t questions = 0, subtrees = 0;  // samples so far
        uint32_t asksSinceControl = 0;
        uint32_t cutShort = 0;  // controls cut short in a row
        // While it does not pay: skips since the last question, and before
        // the next (doubled at each question).
        DELAY<uint32_t, tunables::oracleFirstSkipsBeforeAsk, tunables::oracleFirstSkipsBeforeAsk,
              tunables::oracleMostSkipsBeforeAsk>
            askAgain;
    };

private:
    std::vector<LEVEL> levels;
    uint64_t spared_ = 0;
    uint64_t sincePaid = 0;
    // How a failed subtree's cost and a question's grow per level upwards,
    // refitted every few samples.
    float subtreeGrowth = tunables::oracleDefaultGrowth, questionGrowth = tunables::oracleDefaultGrowth;
    uint32_t samplesSinceFit = 0;
    LEVEL& at(int32_t level);
    void sampled();
    // The search's cost of a failed subtree at level: its own mean, else
    // the nearest level below with one, grown by the fitted growth;
    // negative when no level at or below has one.
    float subtreeEstimate(int32_t level) const;

};

}  // namespace veltra
