// The table of frontends: the hooks each sets, the files each reads and
// refuses, and what a run may ask of it.
#include "driver/frontendtable.h"

#include <gtest/gtest.h>

#include <string>

#include "core/options.h"
#include "driver/output.h"
#include "frontends/diagnosis/diagnosis.h"
#include "frontends/planning/planning.h"

namespace veltra {

TEST(FrontendTable, HooksOfEachFrontend) {
    // selectedFrontend reads the global frontend, which the test changes, so it is saved here and
    // restored at the end.
    const int32_t saved = frontend;
    const struct {
        int32_t frontend;
        MODELHOOK modelHook, candidateFilter;
        void (*afterInputHook)();
        bool (*afterGroundingHook)();
        bool translates, addsStatements, ownSingleModel, searches, deterministic;
    } cases[] = {
        {FRONTEND_PLAIN, printModelWithCost, nullptr, nullptr, nullptr, false, false, true, true, true},
        {FRONTEND_BRAVE, braveModelHook, nullptr, nullptr, nullptr, false, false, false, true, false},
        {FRONTEND_CAUTIOUS, cautiousModelHook, nullptr, nullptr, nullptr, false, false, false, true, false},
        {FRONTEND_ABDUCTIVE_DIAGNOSIS, printDiagnosis, nullptr, nullptr, nullptr, true, true, false, true, false},
        {FRONTEND_REITER_DIAGNOSIS, printDiagnosis, confirmMinimalDiagnosis, nullptr, nullptr, true, true, false, true,
         false},
        {FRONTEND_SQL, nullptr, nullptr, nullptr, nullptr, false, true, true, false, false},
        {FRONTEND_PLANNING_C, planFoundHook, securePlanFilter, translatePlanningProblem, planningAfterGrounding, false,
         true, false, true, false},
        {FRONTEND_PLANNING_K, planFoundHook, securePlanFilter, translatePlanningProblem, planningAfterGrounding, false,
         true, false, true, false},
    };
    for (const auto& c : cases) {
        frontend = c.frontend;
        const FRONTENDENTRY& e = selectedFrontend();
        SCOPED_TRACE(e.name);
        EXPECT_EQ(e.modelHook, c.modelHook);
        EXPECT_EQ(e.candidateFilter, c.candidateFilter);
        EXPECT_EQ(e.afterInputHook, c.afterInputHook);
        EXPECT_EQ(e.afterGroundingHook, c.afterGroundingHook);
        // An entry translates the program exactly when it has an atJoin hook.
        EXPECT_EQ(e.atJoin != nullptr, c.translates);
        EXPECT_EQ(e.addsStatements, c.addsStatements);
        // A single model is reported by the entry's own printer or its hook.
        EXPECT_EQ(e.reportSingleModel != nullptr, c.ownSingleModel);
        // Every entry must have some way to report a single model, whether its own printer or its
        // model hook.
        EXPECT_TRUE(e.reportSingleModel || e.modelHook);
        // A null noSearch marks a frontend that runs the model search. Only the SQL case expects
        // one to be set.
        EXPECT_EQ(e.noSearch == nullptr, c.searches);
        EXPECT_EQ(e.allowsDeterministic, c.deterministic);
    }
    // Only Reiter's subset-minimal diagnosis wants the constraints of strong
    // negation before its translation.
    frontend = FRONTEND_REITER_DIAGNOSIS;
    const int32_t savedMode = diagnosisMode;
    for (int32_t mode : {DIAGNOSIS_PLAIN, DIAGNOSIS_SUBSET_MINIMAL, DIAGNOSIS_SINGLE_ERROR}) {
        diagnosisMode = mode;
        // consistencyFirst is a function the Reiter entry carries, and it returns true only in the
        // subset-minimal diagnosis mode.
        EXPECT_EQ(selectedFrontend().consistencyFirst(), mode == DIAGNOSIS_SUBSET_MINIMAL);
    }
    diagnosisMode = savedMode;
    // This loop assumes the frontend ids run contiguously from plain to planning K.
    for (int32_t f = FRONTEND_PLAIN; f <= FRONTEND_PLANNING_K; ++f) {
        frontend = f;
        const bool reiter = f == FRONTEND_REITER_DIAGNOSIS;
        // Every other entry leaves consistencyFirst null, so callers must check it before calling
        // it.
        EXPECT_EQ(selectedFrontend().consistencyFirst != nullptr, reiter);
    }
    frontend = saved;
}

// Only a final suffix decides the reader. A bare "plan" or "sql" has no suffix, and "x.plan.dl"
// ends in .dl, so all three belong to the main language.
TEST(FrontendTable, FilesBySuffix) {
    const int32_t saved = frontend;
    const struct {
        const char* name;
        int32_t reader;      // a frontend whose reader reads it; -1: the main language
        const char* refusal;  // under a frontend with another reader
    } cases[] = {
        {"a.plan", FRONTEND_PLANNING_C, "No planning frontend selected."},
        {"dir/b.plan", FRONTEND_PLANNING_K, "No planning frontend selected."},
        {"q.sql", FRONTEND_SQL, "SQL frontend not selected."},
        {"h.hyp", FRONTEND_ABDUCTIVE_DIAGNOSIS, nullptr},
        {"o.obs", FRONTEND_REITER_DIAGNOSIS, nullptr},
        {"p.dl", -1, nullptr},
        {"plan", -1, nullptr},
        {"x.plan.dl", -1, nullptr},
        {"sql", -1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A null result means no frontend claims the file.
        const FRONTENDENTRY* reader = frontendReading(c.name);
        if (c.reader < 0) {
            EXPECT_EQ(reader, nullptr);
            continue;
        }
        ASSERT_NE(reader, nullptr);
        frontend = c.reader;
        // With the reader's frontend selected, its reader matches the selected one. Both planning
        // frontends share the same .plan reader.
        EXPECT_EQ(reader->readFile, selectedFrontend().readFile);  // the selected frontend reads it
        // A refusal is the message given when the file is read under a frontend without this
        // reader. A null refusal means the file is accepted under any frontend.
        if (c.refusal)
            EXPECT_STREQ(reader->refusal, c.refusal);
        else
            EXPECT_EQ(reader->refusal, nullptr);  // read under every frontend
    }
    frontend = saved;
}

}  // namespace veltra
