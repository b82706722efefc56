// The generator's side of a report: what a hook reads, the count of printed
// answer sets and "-n=", the named construction, and "-det" on the stream
// it is given.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/outputfilter.h"
#include "core/rule.h"
#include "driver/options.h"
#include "generator/modelgenerator.h"
#include "tests/unit/support/child.h"
#include "tests/unit/support/ground.h"
#include "tests/unit/support/search.h"

namespace veltra {

namespace {

// A generator over the ground program of the current process that stops
// after maxModels answer sets (null: no limit).
GENERATORSETUP setupOverGroundProgram(const uint32_t* maxModels) {
    GENERATORSETUP setup = groundProgramSetup();
    setup.maxModels = maxModels;
    return setup;
}

}  // namespace

TEST(Report, StateAHookReads) {
    MODELGENERATOR empty;
    const struct {
        bool weak, inputWeak, wcTrace, costBoundGiven;
    } cases[] = {{false, false, false, false}, {true, false, true, false}, {false, true, false, true}};
    for (const auto& c : cases) {
        MODELGENERATOR g;
        g.weakConstraintsPresent = c.weak;
        g.inputWeakConstraintsPresent = c.inputWeak;
        g.wcTrace = c.wcTrace;
        g.costBoundGiven = c.costBoundGiven;
        g.answerSetsComputed = 4;
        g.answerSetsPrinted = 3;
        g.optimumKnown = c.weak;
        const REPORTSTATE s = reportState(g);
        EXPECT_EQ(s.answerSetsPrinted, 3u);
        EXPECT_EQ(s.answerSetsComputed, 4u);
        EXPECT_EQ(s.optimumKnown, c.weak);
        EXPECT_EQ(s.weakConstraints, c.weak || c.inputWeak);
        EXPECT_EQ(s.wcTrace, c.wcTrace);
        EXPECT_EQ(s.costBoundGiven, c.costBoundGiven);
    }
    // Without weak constraints the cost of every answer set is optimal.
    EXPECT_TRUE(reportState(empty).optimumKnown);
}

TEST(Report, PrintedAnswerSetsStopTheTimerAndTheSearch) {
    inFreshProcess([] {
        groundProgram("a v b. c v d.");
        for (uint32_t n : {0u, 1u, 2u}) {
            MODELGENERATOR g(setupOverGroundProgram(&n));
            g.searchTimer.start();
            for (uint32_t printed = 1; printed <= 3; ++printed) {
                answerSetPrinted(g);
                EXPECT_EQ(g.answerSetsPrinted, printed);
                EXPECT_FALSE(g.searchTimer.running);  // stopped at the first
                const bool limitReached = n != 0 && printed == n;
                EXPECT_EQ(g.searchState == SEARCH_STOPPED, limitReached) << n << ' ' << printed;
                g.searchState = SEARCH_GOES_ON;
            }
        }
        // A whole search under "-n=2": the notice alone stops it.
        uint32_t two = 2;
        GENERATORSETUP setup = setupOverGroundProgram(&two);
        setup.modelHook = [](MODELGENERATOR* generator, const ATOMSET&, const INTERPRETATION*) {
            answerSetPrinted(*generator);
            return true;
        };
        MODELGENERATOR g(setup);
        g.computeAnswerSets();
        EXPECT_EQ(g.answerSetsPrinted, 2u);
        EXPECT_EQ(g.answerSetsComputed, 2u);
    });
}

TEST(Report, DeterministicConsequencesOnTheGivenStream) {
    inFreshProcess([] {
        // f an input fact, a true after grounding, g true by propagation only.
        groundProgram("f. a :- f. b v c. d :- b. g v h. :- h.");
        const struct {
            const char* filter;
            bool facts;
            const char* expected;
        } cases[] = {
            {"", true, "{f, a, g}\n"},
            {"", false, "{a, g}\n"},
            {"g", true, "{g}\n"},
            {"d", true, "{}\n"},
        };
        for (const auto& c : cases) {
            outputFilter.clear();
            if (*c.filter) outputFilter.insert(c.filter);
            OPTIONS.printFacts = c.facts;
            MODELGENERATOR g(setupOverGroundProgram(nullptr));
            std::ostringstream out;
            testing::internal::CaptureStdout();
            g.printDeterministicConsequences(out);
            EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
            EXPECT_EQ(out.str(), c.expected) << c.filter << ' ' << c.facts;
        }
    });
}

}  // namespace veltra
