// Printing of models, costs, query verdicts and answers, and the model hooks.
#include "driver/output.h"

#include <gtest/gtest.h>

#include "core/finish.h"
#include "core/rule.h"
#include "driver/options.h"
#include "driver/query.h"
#include "generator/modelgenerator.h"

using namespace veltra;

namespace {

// ATOM takes its arguments through a pointer to a vector, so the initializer list is first copied
// into a local one. The kind defaults to IDB.
ATOM atomOf(const char* p, std::initializer_list<TERM> ts, int32_t kind = KIND_IDB) {
    std::vector<TERM> t(ts);
    return ATOM(p, &t, kind);
}

// A small world: input fact f(1), ground atoms p(a), q(a), "aux#1", -p(b), and
// the settings the printers read, restored after each test.
class OutputTest : public ::testing::Test {
protected:
    ATOMID pa = 0, qa = 0, aux = 0, negpb = 0;
    // These copies are taken when the fixture is built, before SetUp changes anything, so TearDown
    // can put back the settings each test changes.
    OPTIONRECORD savedOptions = OPTIONS;
    bool savedSilent = silent;
    int32_t savedFrontend = frontend;

    void SetUp() override {
        edbFacts = ATOMSET();
        trueAtoms = ATOMSET();
        edbFacts.add(atomOf("out_f", {integerTerm(1)}, KIND_EDB));
        // internAtom returns an atom's id, and those ids index the interpretation's values.
        pa = internAtom(atomOf("out_p", {symbolTerm("a")}));
        qa = internAtom(atomOf("out_q", {symbolTerm("a")}));
        aux = internAtom(atomOf("aux#out", {}));
        negpb = internAtom(atomOf("-out_p", {symbolTerm("b")}));
        // The interning is process-wide, so the count covers atoms from earlier tests too. Every
        // model therefore spans all atoms interned so far.
        groundAtomCount = static_cast<int32_t>(atomsByIndex.size());
        OPTIONS.exportPending = false;
        outputFilter.clear();
        positiveOutputFilter.clear();
        queryWitnessFound = false;
        // Witness and answer state from the query hooks would otherwise leak between tests.
        queryAnswers.reset();
    }
    void TearDown() override {
        OPTIONS = savedOptions;
        silent = savedSilent;
        frontend = savedFrontend;
        outputFilter.clear();
        positiveOutputFilter.clear();
        objectsUsed = false;
        query.reset();
        edbFacts = ATOMSET();
    }
    // Every interned atom starts false, and only the listed ones are made true.
    INTERPRETATION model(std::initializer_list<ATOMID> trueOnes) {
        INTERPRETATION m;
        m.values.assign(groundAtomCount, TV_FALSE);
        for (ATOMID a : trueOnes) m.values[a] = TV_TRUE;
        return m;
    }
    // Prints the model with a null first argument.
    std::string printed(const INTERPRETATION& m) {
        std::ostringstream out;
        printInterpretation(out, nullptr, &m);
        return out.str();
    }
};

TEST_F(OutputTest, ModelsWithFactsFiltersAndInternalAtoms) {
    INTERPRETATION m = model({aux, pa, negpb});
    // Input facts come first, and aux#out, which is internal, never shows even when true. The
    // strongly negated -out_p(b) follows the positive atoms.
    EXPECT_EQ(printed(m), "{out_f(1), out_p(a), -out_p(b)}");
    EXPECT_EQ(printed(model({aux})), "{out_f(1)}");
    OPTIONS.printFacts = false;
    EXPECT_EQ(printed(model({aux})), "{}");
    EXPECT_EQ(printed(model({aux, qa})), "{out_q(a)}");  // no leading separator
    outputFilter.insert("out_p");
    // A plain filter on out_p admits its strong negation as well, while the positive filter admits
    // only out_p(a).
    EXPECT_EQ(printed(m), "{out_p(a), -out_p(b)}");
    outputFilter.clear();
    positiveOutputFilter.insert("out_p");
    EXPECT_EQ(printed(m), "{out_p(a)}");
}

// While the search reports models each atom's text is kept; the models are
// those printed without it, and nothing kept outlives endModelOutput: a
// filter or the atoms' form changed afterwards shows at once.
TEST_F(OutputTest, KeptAtomTextsGiveTheSameModelsAndEndWithTheWindow) {
    INTERPRETATION all = model({pa, qa, aux, negpb});
    struct {
        bool facts;
        std::initializer_list<ATOMID> trueOnes;
        const char* text;
    } cases[] = {
        {true, {aux, pa, negpb}, "{out_f(1), out_p(a), -out_p(b)}"},
        {true, {}, "{out_f(1)}"},
        {false, {aux}, "{}"},
        {false, {aux, qa}, "{out_q(a)}"},
        {false, {negpb, qa, pa}, "{out_p(a), out_q(a), -out_p(b)}"},
    };
    for (const auto& c : cases) {
        OPTIONS.printFacts = c.facts;
        EXPECT_EQ(printed(model(c.trueOnes)), c.text);
        // Between begin and end, atom texts are kept for reuse. The three checks inside must match
        // what is printed with the window closed.
        beginModelOutput();
        EXPECT_EQ(printed(model(c.trueOnes)), c.text);
        // A true internal atom must make no difference, kept texts or not.
        EXPECT_EQ(printed(all), printed(model({pa, qa, negpb})));
        EXPECT_EQ(printed(model(c.trueOnes)), c.text);
        endModelOutput();
    }
    OPTIONS.printFacts = true;
    beginModelOutput();
    EXPECT_EQ(printed(all), "{out_f(1), out_p(a), out_q(a), -out_p(b)}");
    endModelOutput();
    // With the window closed, a newly set filter takes effect on the very next print.
    outputFilter.insert("out_q");
    EXPECT_EQ(printed(all), "{out_q(a)}");
    outputFilter.clear();
    objectsUsed = true;  // the object argument is left out where a complement exists
    // out_q(a) keeps its argument because there is no -out_q atom to complement it.
    EXPECT_EQ(printed(all), "{out_f(1), out_p, out_q(a), -out_p}");
}

TEST_F(OutputTest, PlainModelsAreSeparatedByEmptyLinesAndCounted) {
    MODELGENERATOR gen;
    // The generator is given room for two models. searchState is still 0 after the first and 1
    // after the second.
    gen.maxModels = 2;
    INTERPRETATION m = model({pa});
    testing::internal::CaptureStdout();
    EXPECT_TRUE(printModelWithCost(&gen, trueAtoms, &m));
    EXPECT_EQ(gen.searchState, 0);
    EXPECT_TRUE(printModelWithCost(&gen, trueAtoms, &m));
    EXPECT_EQ(gen.searchState, 1);
    // An empty line comes before each model after the first.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "{out_f(1), out_p(a)}\n\n{out_f(1), out_p(a)}\n");
    silent = true;
    testing::internal::CaptureStdout();
    printModelWithCost(&gen, trueAtoms, &m);
    // Under silent, this third model comes with no empty line before it.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "{out_f(1), out_p(a)}\n");
}

TEST_F(OutputTest, PrefixesAndCostLinesUnderWeakConstraints) {
    // Two cost levels with the weight 1500 at level 1. The cost line shows it as 1.500, with
    // levels listed from 1 upward.
    costLevels = {1, 2};
    maxWeakConstraintLevel = 2;
    INTERPRETATION m = model({pa});
    m.cost = COSTVECTOR(2);
    m.cost.values = {1500, 0};
    struct {
        bool optimumKnown, wcTrace, costBoundGiven;
        const char* prefix;
        uint32_t counted;
    } cases[] = {
        {true, false, false, "Best model: ", 1},
        {false, true, false, "Current model [maybe not optimal]: ", 0},
        {true, false, true, "", 1},
        {false, false, false, "", 0},
    };
    // The prefix depends on the generator's flags: "Best model" when the optimum is known and no
    // cost bound was given, a warning under wcTrace, and none otherwise. Only models with a known
    // optimum are counted as answer sets printed.
    for (const auto& c : cases) {
        MODELGENERATOR gen;
        gen.weakConstraintsPresent = true;
        gen.optimumKnown = c.optimumKnown;
        gen.wcTrace = c.wcTrace;
        gen.costBoundGiven = c.costBoundGiven;
        testing::internal::CaptureStdout();
        printModelWithCost(&gen, trueAtoms, &m);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  std::string(c.prefix) + "{out_f(1), out_p(a)}\nCost ([Weight:Level]): <[1.500:1],[0:2]>\n");
        EXPECT_EQ(gen.answerSetsPrinted, c.counted);
    }
    maxWeakConstraintLevel = 0;
    costLevels.clear();
}

TEST_F(OutputTest, GroundBraveAndCautiousWitnesses) {
    query = std::make_unique<CONJUNCTION>();
    query->addLiteral(LITERAL(groundAtom(pa), false));
    query->addLiteral(LITERAL(groundAtom(qa), true));
    INTERPRETATION m = model({pa});
    MODELGENERATOR gen;
    testing::internal::CaptureStdout();
    // The query is ground, so the first model satisfying it is enough. The brave hook returns
    // false to stop the search and marks a witness as found.
    EXPECT_FALSE(braveModelHook(&gen, trueAtoms, &m));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "out_p(a), not out_q(a) is bravely true, evidenced by {out_f(1), out_p(a)}\n\n");
    EXPECT_TRUE(queryWitnessFound);
    EXPECT_EQ(gen.answerSetsPrinted, 1u);
    testing::internal::CaptureStdout();
    // The cautious hook also returns false on the model it is given, and prints it as evidence of
    // the false verdict with no empty line after.
    EXPECT_FALSE(cautiousModelHook(&gen, trueAtoms, &m));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "out_p(a), not out_q(a) is cautiously false, evidenced by {out_f(1), out_p(a)}\n");
}

TEST_F(OutputTest, VerdictsWithoutWitness) {
    query = std::make_unique<CONJUNCTION>();
    query->addLiteral(LITERAL(groundAtom(pa), false));
    query->addLiteral(LITERAL(groundAtom(qa), true));
    struct {
        int32_t frontend;
        bool ground;
        const char* text;
    } cases[] = {
        {1, true, "out_p(a), not out_q(a) is bravely false.\n"},
        {2, true, "out_p(a), not out_q(a) is cautiously true.\n"},
        {1, false, "No stable model found.\n"},
    };
    // Frontend 1 is brave and 2 is cautious here. With no witness, a ground query gets the
    // opposite verdict, and a non-ground one is reported as having no stable model.
    for (const auto& c : cases) {
        frontend = c.frontend;
        OPTIONS.queryGround = c.ground;
        std::ostringstream out;
        printQueryVerdict(out);
        EXPECT_EQ(out.str(), c.text);
    }
}

TEST_F(OutputTest, NonGroundAnswersAreUnionForBraveAndIntersectionForCautious) {
    OPTIONS.queryGround = false;
    ATOMID q1 = internAtom(atomOf("#query", {symbolTerm("a")}));
    ATOMID q2 = internAtom(atomOf("#query", {integerTerm(2)}));
    // The two #query atoms are new, so the count is widened before model() sizes its vectors.
    groundAtomCount = static_cast<int32_t>(atomsByIndex.size());
    INTERPRETATION first = model({q1}), second = model({q1, q2});
    MODELGENERATOR gen;
    // A count of 1 marks the first model, which starts a fresh answer set. Later models either
    // widen it (brave) or narrow it (cautious).
    gen.answerSetsComputed = 1;
    EXPECT_TRUE(braveModelHook(&gen, trueAtoms, &first));    // 2 has not held yet
    gen.answerSetsComputed = 2;
    // Brave answers grow as a union. Once both instances have held there is nothing left to add,
    // so the search stops.
    EXPECT_FALSE(braveModelHook(&gen, trueAtoms, &second));  // every instance has held: stop
    std::ostringstream brave;
    printQueryAnswers(brave, trueAtoms, *queryAnswers);
    EXPECT_EQ(brave.str(), "a\n2\n");

    gen.answerSetsComputed = 1;
    EXPECT_TRUE(cautiousModelHook(&gen, trueAtoms, &second));
    gen.answerSetsComputed = 2;
    // Cautious answers shrink as an intersection: {a, 2} meets {a} to leave a.
    EXPECT_TRUE(cautiousModelHook(&gen, trueAtoms, &first));
    std::ostringstream cautious;
    printQueryAnswers(cautious, trueAtoms, *queryAnswers);
    EXPECT_EQ(cautious.str(), "a\n");
    INTERPRETATION none = model({});
    gen.answerSetsComputed = 3;
    // The empty model removes the last candidate, and the cautious hook stops the search.
    EXPECT_FALSE(cautiousModelHook(&gen, trueAtoms, &none));  // no candidate left
}

TEST(Finish, InternalErrorNamesTheTag) {
    // internalError exits with status 99 and prints the tag in parentheses, in a message that also
    // mentions the maintainers.
    EXPECT_EXIT(internalError("model check"), testing::ExitedWithCode(99),
                "^\nAn internal error occurred \\(model check\\)\\.\n.*maintainers");
}

TEST(Finish, StatusIsTheExitCode) {
    EXPECT_EXIT(finish(1), testing::ExitedWithCode(1), "");
    EXPECT_EXIT(finish(0), testing::ExitedWithCode(0), "");
}

}  // namespace
