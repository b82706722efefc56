// Plan security: on small domains the verdict of every plan is compared with
// an independent solver (clingo) on the counter-example program, and the
// secure plans with the ones the domain admits; and the plan caches.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "analysis/rewrite.h"
#include "core/rule.h"
#include "core/options.h"
#include "core/stagetimers.h"
#include "frontends/planning/planning.h"
#include "generator/modelgenerator.h"
#include "input/parse.h"
#include "tests/unit/support/child.h"
#include "tests/unit/support/ground.h"

namespace veltra {
namespace {

// Reads background and planning problem as a run does, translates, grounds
// and runs the steps after grounding.
void preparePlanning(const std::string& background, std::string plan, int32_t mode) {
    frontend = 7;
    planningMode = mode;
    std::stringstream text(background);
    ASSERT_TRUE(parseFromStream(text));
    // plan is a by-value copy, so fmemopen reads a buffer this function owns until fclose.
    FILE* file = fmemopen(plan.data(), plan.size(), "r");
    ASSERT_NE(file, nullptr);
    OPTIONS.internalParse = false;
    lineNumber = 1;
    parsePlanningFile(file);
    std::fclose(file);
    OPTIONS.internalParse = true;
    ASSERT_EQ(parseErrorCount, 0);
    translatePlanningProblem();
    // The consistency constraints the driver adds for strong negation.
    std::string consistency;
    // For a predicate "-p" of arity 2 this adds ":- p(V0,V1), -p(V0,V1)."; substr(1) drops the
    // leading "-". With arity 0 it adds ":- p, -p.".
    for (int32_t negated : trueNegatedPredicates) {
        const std::string& name = predicateTable.name(negated).str();
        std::string args;
        for (int32_t i = 0; i < predicateTable.arities[negated]; ++i) args += (i ? ",V" : "V") + std::to_string(i);
        if (!args.empty()) args = "(" + args + ")";
        consistency += ":- " + name.substr(1) + args + ", " + name + args + ".\n";
    }
    // Grounding with these constraints comes first, then planningAfterGrounding.
    groundProgram(consistency);
    planningAfterGrounding();
}

// Filled by collect during enumerateCandidates and cleared at the start of each enumeration.
std::vector<INTERPRETATION> candidates;

// Copies each model into candidates; the generator and atom set arguments are not used.
bool collect(MODELGENERATOR*, const ATOMSET&, const INTERPRETATION* model) {
    candidates.push_back(*model);
    return true;
}

// Every answer set of the planning program, through filter when given.
void enumerateCandidates(MODELHOOK filter = nullptr) {
    static std::vector<GROUNDWEAKCONSTRAINT> noWeak;
    static const ATOMSET noAtoms;
    candidates.clear();
    // The generator gets no weak constraints. filter is passed through, so with nullptr every
    // answer set is collected.
    MODELGENERATOR generator(&groundRules, &groundConstraints, &noWeak, nullptr, &edbFacts, &trueAtoms, nullptr,
                             nullptr, CHECK_MODEL_CHECKING_ON | CHECK_USE_GUS, collect, filter, aggregatesPresent,
                             nullptr, false, false, false, false, 0, uint32_t(aggregateCount), &heuristicList,
                             &combineHeuristicList);
    generator.computeAnswerSets();
}

// The plan of a candidate: per step its actions joined by ",", steps by ";".
std::string planText(const INTERPRETATION& candidate) {
    // planKey marks the action atoms of the candidate, and atomTime gives the step of each one.
    // The sets sort names and drop repeats within a step, and an empty step prints as nothing,
    // e.g. "switch;;" for length 3.
    std::vector<std::set<std::string>> steps(size_t(OPTIONS.planLength));
    PLANKEY key = planKey(&candidate);
    for (ATOMID a = 0; a < atomCount; ++a)
        if (key[a]) steps[size_t(atomTime(a))].insert(predicateTable.name(groundAtom(a).predicate).str());
    std::string text;
    for (size_t i = 0; i < steps.size(); ++i) {
        if (i) text += ";";
        std::string names;
        for (const std::string& s : steps[i]) names += (names.empty() ? "" : ",") + s;
        text += names;
    }
    return text;
}

// Atom ids are written as names a<id>. Aggregate atoms could not be written this way, so the test
// expects none.
std::string clingoLiterals(const GROUNDCONJUNCTION& body) {
    std::string text;
    for (const GROUNDLITERAL& l : body.literals) {
        EXPECT_FALSE(predicateTable.isAggregate(groundAtom(l.atom).predicate));
        text += std::string(text.empty() ? "" : ", ") + (l.negated ? "not " : "") + "a" + std::to_string(l.atom);
    }
    return text;
}

// Whether clingo finds an answer set of the counter-example program.
bool clingoHasAnswerSet(const std::vector<GROUNDRULE>& rules, const std::vector<GROUNDCONSTRAINT>& constraints) {
    // mkstemp creates a unique file and fills in path, which ofstream then writes. The descriptor
    // is closed and the file removed after clingo has run.
    char path[] = "/tmp/veltra_counterXXXXXX";
    int fd = mkstemp(path);
    std::ofstream out(path);
    for (const GROUNDRULE& r : rules) {
        // A disjunctive head is joined with ";" as clingo writes it. A rule with no body literals
        // is written as a fact.
        for (size_t i = 0; i < r.head->size(); ++i) out << (i ? " ; " : "") << 'a' << (*r.head)[i];
        if (r.body && !r.body->literals.empty()) out << " :- " << clingoLiterals(*r.body);
        out << ".\n";
    }
    for (const GROUNDCONSTRAINT& c : constraints) out << ":- " << clingoLiterals(c.body) << ".\n";
    out << "#show.\n";
    out.close();
    // --eq=0: clingo 5.4's equivalence preprocessing loses answer sets of
    // some disjunctive programs.
    int status = std::system((std::string(CLINGO_BINARY) + " -q --eq=0 " + path + " >/dev/null 2>&1").c_str());
    close(fd);
    unlink(path);
    EXPECT_TRUE(WIFEXITED(status));
    int code = WEXITSTATUS(status);
    // 10: an answer set found, 20: none exists, 30: found and search exhausted.
    EXPECT_TRUE(code == 10 || code == 20 || code == 30) << "clingo exit code " << code;
    // Codes 10 and 30 both mean an answer set was found, so only 20 means none.
    return code != 20;
}

// Checks every candidate's verdict under both methods against clingo and
// returns the plans each method finds secure.
std::map<int, std::set<std::string>> crossCheck() {
    // Both keys exist from the start, so an empty secure set still compares equal to an empty
    // expectation.
    std::map<int, std::set<std::string>> secure{{0, {}}, {1, {}}};
    enumerateCandidates();
    EXPECT_FALSE(candidates.empty());
    for (const INTERPRETATION& c : candidates) {
        for (int method : {0, 1}) {
            bool verdict = isPlanSecure(c, groundRules, groundConstraints, method);
            std::vector<GROUNDRULE> rules;
            std::vector<GROUNDCONSTRAINT> constraints;
            buildCounterExampleProgram(c, groundRules, groundConstraints, method, rules, constraints);
            // A plan is secure exactly when its counter-example program has no answer set, so the
            // verdict must be the negation of clingo's result.
            EXPECT_EQ(verdict, !clingoHasAnswerSet(rules, constraints)) << planText(c) << " method " << method;
            if (verdict) secure[method].insert(planText(c));
        }
    }
    return secure;
}

// Tests that need clingo are skipped when CLINGO_BINARY is empty or not executable.
bool clingoMissing() { return std::string(CLINGO_BINARY).empty() || access(CLINGO_BINARY, X_OK) != 0; }

// Plan length 2, with the initial clogged and armed states left open by "total". dunk is
// executable only when not clogged, so only flush;dunk reaches -armed from every initial state:
// flush unclogs, then dunk disarms.
const char* const bombDomain = R"(
fluents: armed. clogged.
actions: dunk. flush.
always:
  executable dunk if not clogged.
  executable flush.
  caused -armed after dunk.
  caused clogged after dunk.
  caused -clogged after flush.
  inertial armed.
  inertial -armed.
  inertial clogged.
  inertial -clogged.
  noConcurrency.
initially:
  total armed.
  total clogged.
goal: -armed ? (2)
)";

TEST(PlanSecurity, BombInTheToilet) {
    if (clingoMissing()) GTEST_SKIP() << "clingo not installed";
    inFreshProcess([] {
        preparePlanning("", bombDomain, 1);
        auto secure = crossCheck();
        EXPECT_EQ(secure[0], std::set<std::string>{"flush;dunk"});
        EXPECT_EQ(secure[1], std::set<std::string>{"flush;dunk"});
    });
}

TEST(PlanSecurity, CountConstraintsHideNoCounterExample) {
    if (clingoMissing()) GTEST_SKIP() << "clingo not installed";
    inFreshProcess([] {
        // With both bounds at 1, every candidate has exactly one action in each step, as the three
        // plans listed below show.
        planMinActions = planMaxActions = 1;
        preparePlanning("", bombDomain, 1);
        auto secure = crossCheck();
        EXPECT_EQ(secure[0], std::set<std::string>{"flush;dunk"});
        // The outer search's aggregate bounds survive every nested search.
        enumerateCandidates();
        std::set<std::string> plans;
        for (const INTERPRETATION& c : candidates) plans.insert(planText(c));
        EXPECT_EQ(plans, (std::set<std::string>{"dunk;flush", "flush;dunk", "flush;flush"}));
        // Security checked inside the search, as a run does.
        enumerateCandidates(securePlanFilter);
        plans.clear();
        for (const INTERPRETATION& c : candidates) plans.insert(planText(c));
        EXPECT_EQ(plans, std::set<std::string>{"flush;dunk"});
    });
}

// switch toggles on, so on holds after 3 steps exactly when an odd number of switches occurred:
// one switch in any step, or a switch in every step.
TEST(PlanSecurity, DeterministicDomainEveryPlanSecure) {
    if (clingoMissing()) GTEST_SKIP() << "clingo not installed";
    inFreshProcess([] {
        preparePlanning("", R"(
fluents: on.
actions: switch.
always:
  executable switch.
  caused on after switch, -on.
  caused -on after switch, on.
  inertial on.
  inertial -on.
initially: -on.
goal: on ? (3)
)", 1);
        auto secure = crossCheck();
        std::set<std::string> expected{"switch;;", ";switch;", ";;switch", "switch;switch;switch"};
        EXPECT_EQ(secure[0], expected);
        EXPECT_EQ(secure[1], expected);
    });
}

// heads is left open after toss, so some trajectory leaves won false and no plan is secure under
// either method.
TEST(PlanSecurity, NondeterministicEffectIsInsecure) {
    if (clingoMissing()) GTEST_SKIP() << "clingo not installed";
    inFreshProcess([] {
        preparePlanning("", R"(
fluents: heads. won.
actions: toss.
always:
  executable toss.
  total heads after toss.
  caused won if heads.
goal: won ? (1)
)", 1);
        auto secure = crossCheck();
        EXPECT_TRUE(secure[0].empty());
        EXPECT_TRUE(secure[1].empty());
    });
}

// A constraint on a later state: method 0 counts its violation as a failure,
// method 1 rules the trajectory out.
TEST(PlanSecurity, SoftenedConstraintDependsOnMethod) {
    if (clingoMissing()) GTEST_SKIP() << "clingo not installed";
    inFreshProcess([] {
        preparePlanning("", R"(
fluents: f. g.
actions: a.
always:
  executable a.
  caused f after a.
  total g after a.
  caused false if f, g.
goal: f ? (1)
)", 1);
        // Under a, f holds and g is open. The trajectory with g breaks the constraint: method 0
        // counts it as a failure, while method 1 drops it, leaving f reached.
        auto secure = crossCheck();
        EXPECT_TRUE(secure[0].empty());
        EXPECT_EQ(secure[1], std::set<std::string>{"a"});
    });
}

// Four actions with no concurrency limit and length 1. Each nonempty subset of actions reaches
// done, giving 2^4 - 1 = 15 candidates.
const char* const manyPlans = R"(
fluents: done.
actions: a. b. c. d.
always:
  executable a. executable b. executable c. executable d.
  caused done after a. caused done after b. caused done after c. caused done after d.
goal: done ? (1)
)";

TEST(PlanCache, HitsAndMethodsApart) {
    inFreshProcess([] {
        preparePlanning("", manyPlans, 1);
        enumerateCandidates();
        ASSERT_EQ(candidates.size(), 15u);
        // Each call counts as a check, and a repeat with the same method is a hit. The method 1
        // call finds nothing in its own cache, so the hit count stays at 1, and that cache then
        // holds one plan.
        uint32_t checks = secureCheckCount, hits = planCacheHits;
        isPlanSecure(candidates[0], groundRules, groundConstraints, 0);
        isPlanSecure(candidates[0], groundRules, groundConstraints, 0);
        EXPECT_EQ(secureCheckCount - checks, 2u);
        EXPECT_EQ(planCacheHits - hits, 1u);
        isPlanSecure(candidates[0], groundRules, groundConstraints, 1);
        EXPECT_EQ(planCacheHits - hits, 1u);
        EXPECT_EQ(planCaches[1].order.size(), 1u);
    });
}

TEST(PlanCache, EvictsTheOldestTenthPlusOne) {
    inFreshProcess([] {
        OPTIONS.planCacheSize = 10;
        preparePlanning("", manyPlans, 1);
        enumerateCandidates();
        ASSERT_EQ(candidates.size(), 15u);
        // The 11th insert exceeds the size of 10. 10/10 + 1 = 2 of the oldest entries are evicted,
        // leaving 9.
        for (size_t i = 0; i < 11; ++i) isPlanSecure(candidates[i], groundRules, groundConstraints, 0);
        EXPECT_EQ(planCaches[0].order.size(), 9u);
        EXPECT_EQ(planCaches[0].results.size(), 9u);
        // The two oldest are gone, the newest is there.
        EXPECT_EQ(planCaches[0].results.count(planKey(&candidates[0])), 0u);
        EXPECT_EQ(planCaches[0].results.count(planKey(&candidates[1])), 0u);
        EXPECT_EQ(planCaches[0].results.count(planKey(&candidates[10])), 1u);
        // The most recent plan is at the front of order.
        EXPECT_EQ(planCaches[0].order.front(), planKey(&candidates[10]));
    });
}

TEST(PlanCache, ZeroSizeCachesNothing) {
    inFreshProcess([] {
        OPTIONS.planCacheSize = 0;
        preparePlanning("", manyPlans, 1);
        enumerateCandidates();
        uint32_t hits = planCacheHits;
        // With size 0, a repeated check is no hit and results stays empty.
        isPlanSecure(candidates[0], groundRules, groundConstraints, 0);
        isPlanSecure(candidates[0], groundRules, groundConstraints, 0);
        EXPECT_EQ(planCacheHits, hits);
        EXPECT_TRUE(planCaches[0].results.empty());
    });
}

TEST(PlanSecurity, CounterExampleOfEmptyPlan) {
    inFreshProcess([] {
        preparePlanning("", manyPlans, 1);
        INTERPRETATION none;
        // With every atom false, the plan key is all zeros.
        none.values.assign(size_t(atomCount), TV_FALSE);
        EXPECT_EQ(planKey(&none), PLANKEY(size_t(atomCount), 0));
        std::vector<GROUNDRULE> rules;
        std::vector<GROUNDCONSTRAINT> constraints;
        buildCounterExampleProgram(none, groundRules, groundConstraints, 0, rules, constraints);
        for (const GROUNDRULE& r : rules) {
            // The counter-example program of the empty plan has no rule with an action atom or a
            // $abs atom as its head.
            EXPECT_FALSE(actionAtoms[(*r.head)[0]]);
            EXPECT_NE(predicateTable.name(groundAtom((*r.head)[0]).predicate).str(), "$abs");
        }
        // Nothing executes, the goal fails: a counter-example.
        EXPECT_FALSE(isPlanSecure(none, groundRules, groundConstraints, 0));
    });
}

TEST(PlanningGroundLiterals, InsertKeepsPositiveFirst) {
    GROUNDCONJUNCTION c;
    // The second field set to 1 marks a negated literal. Positive literals come first in insertion
    // order, so atoms 2 and 4 lead and firstNegative equals the count of positives, 2.
    insertGroundLiteral(c, GROUNDLITERAL{1, 1});
    insertGroundLiteral(c, GROUNDLITERAL{2, 0});
    insertGroundLiteral(c, GROUNDLITERAL{3, 1});
    insertGroundLiteral(c, GROUNDLITERAL{4, 0});
    ASSERT_EQ(c.literals.size(), 4u);
    EXPECT_EQ(c.firstNegative, 2u);
    EXPECT_EQ(c.literals[0].atom, 2);
    EXPECT_EQ(c.literals[1].atom, 4);
    EXPECT_EQ(c.literals[2].atom, 1);
    EXPECT_EQ(c.literals[3].atom, 3);
}

}  // namespace
}  // namespace veltra
