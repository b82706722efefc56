// The nested "has an answer set" search run from inside an outer search: its
// verdict, where its aggregate bounds start, and the outer search's bounds
// given back afterwards.
#include "generator/nested.h"
#include "tests/unit/support/search.h"

namespace veltra {

namespace {

// Three elements, at least two of them true.
const char* const program = "p(X) v q(X) :- r(X). r(1). r(2). r(3).\n:- not #count{X: p(X)} >= 2.\n";

// Whether a copy of the ground program with one more constraint ":- a." for
// each of atoms has an answer set.
bool hasAnswerSetWithout(std::initializer_list<const char*> atoms) {
    std::vector<GROUNDRULE> rules = groundRules;
    std::vector<GROUNDCONSTRAINT> constraints = groundConstraints;
    for (const char* atom : atoms) {
        GROUNDCONSTRAINT without;
        without.body.addLiteral(GROUNDLITERAL{atomIndex(atom), 0});
        constraints.push_back(std::move(without));
    }
    return hasAnswerSet(rules, constraints);
}

}  // namespace

TEST(NestedSearch, Verdict) {
    inFreshProcess([] {
        groundProgram(program);
        rememberGroundingAggregates();
        EXPECT_TRUE(hasAnswerSetWithout({}));
        EXPECT_TRUE(hasAnswerSetWithout({"p(1)"}));
        EXPECT_FALSE(hasAnswerSetWithout({"p(1)", "p(2)"}));
    });
}

// The outer search made p(1) false, so its count can reach 2 only with p(2)
// and p(3). The nested program forbids p(2) but not p(1): it has an answer
// set only when it starts from the bounds grounding left.
TEST(NestedSearch, StartsFromGroundingBoundsAndGivesTheOuterOnesBack) {
    inFreshProcess([] {
        groundProgram(program);
        rememberGroundingAggregates();
        GENERATORRUN run;
        ASSERT_TRUE(run.consistent);
        ASSERT_TRUE(run.choose("p(1)", TV_FALSE));
        const SEARCHSTATE outer = snapshot(run.gen(), run.interpretation);
        EXPECT_TRUE(hasAnswerSetWithout({"p(2)"}));
        EXPECT_TRUE(snapshot(run.gen(), run.interpretation) == outer);
    });
}

}  // namespace veltra
