// The checks of what the search keeps across levels fire on corrupted kept
// state: a level's candidates are computed (keeping the records and units),
// the kept state is corrupted, and the next computation at the same level,
// whose check is made due (the checked build's sample; verifyReuse
// elsewhere), ends the run with an internal error naming the difference; the
// invariant check names corrupted bookkeeping of the records and units.
#include <functional>

#include "generator/heuristics.h"
#include "generator/modelgenerator.h"
#include "tests/unit/support/child.h"
#include "tests/unit/support/ground.h"
#include "tests/unit/support/search.h"

namespace veltra {

namespace {

// A ring of nine nodes, 3-coloured.
const char* const colouring =
    "node(0..8). edge(0,1). edge(1,2). edge(2,3). edge(3,4). edge(4,5). edge(5,6). edge(6,7). edge(7,8). edge(8,0).\n"
    "col(X,r) v col(X,g) v col(X,b) :- node(X).\n"
    ":- edge(X,Y), col(X,C), col(Y,C).\n";

// The colouring's search at its first level, with the level's candidates
// computed once (every record and unit kept). Call in a child.
struct FIRSTLEVEL {
    std::vector<uint32_t> criteria = {0, 2, 4, 15, 37, 7, 8, 9, 10, 11}, combine = std::vector<uint32_t>(10, 0);
    std::unique_ptr<MODELGENERATOR> generator;
    INTERPRETATION interpretation;
    PTCANDIDATES list;

    FIRSTLEVEL() {
        groundProgram(colouring);
        GENERATORSETUP setup = groundProgramSetup();
        setup.criteria = &criteria;
        setup.combineList = &combine;
        generator = std::make_unique<MODELGENERATOR>(setup);
        MODELGENERATOR& g = *generator;
        // The checked build samples reused records; elsewhere verifyReuse checks them all.
        if (!checkingInvariants) g.settings.verifyReuse = 1;
        if (!g.startRun(interpretation)) endChild(3);
        g.level = 1;  // as the search starts
        g.reuse.start(g);
        interpretation.recording = true;
        list.generator = &g;
        list.interpretation = &interpretation;
        if (!g.nextPossiblyTrueChoice(list, interpretation) || !g.kept.active()) endChild(4);
    }
    // The candidates computed again, every unit redone when redo (its
    // lookaheads then reuse the kept records); true when that succeeds.
    bool computeAgain(bool redo) {
        if (redo)
            for (int32_t a = 0; a < int32_t(interpretation.values.size()); ++a) generator->kept.markUnit(a);
        list.clear();
        return generator->nextPossiblyTrueChoice(list, interpretation);
    }
};

CHILDRUN computeTwice(void (*corruption)(MODELGENERATOR&), bool redo) {
    return runCaptured([corruption, redo] {
        FIRSTLEVEL run;
        corruption(*run.generator);
        endChild(run.computeAgain(redo) ? 0 : 5);
    });
}

// Every kept record claims one atom more than its propagation decides.
void corruptRecords(MODELGENERATOR& g) { damageKeptState(g, DAMAGE_RECORD_COUNTS); }

// Every kept entry claims the same.
void corruptEntries(MODELGENERATOR& g) { damageKeptState(g, DAMAGE_ENTRY_COUNTS); }

// A corruption of the bookkeeping and the words its description must contain.
struct CORRUPTION {
    const char* expected;
    std::function<void(MODELGENERATOR&)> apply;
};

const CORRUPTION bookkeeping[] = {
    {"the own-atom watch of the kept record in slot", [](MODELGENERATOR& g) { damageKeptState(g, DAMAGE_OWN_WATCH); }},
    {"the kept possibly-true literals", [](MODELGENERATOR& g) { damageKeptState(g, DAMAGE_LITERALS); }},
    {"the kept lookaheads is", [](MODELGENERATOR& g) { damageKeptState(g, DAMAGE_LOOKAHEADS); }},
    {"the heap place of kept entry", [](MODELGENERATOR& g) { damageKeptState(g, DAMAGE_HEAP); }},
};

}  // namespace

TEST(ReuseCheck, ACorruptedKeptRecordIsAnInternalError) {
    const CHILDRUN plain = computeTwice([](MODELGENERATOR&) {}, true);
    EXPECT_EQ(plain.status, 0) << plain.err;
    const CHILDRUN corrupted = computeTwice(corruptRecords, true);
    EXPECT_EQ(corrupted.status, 99) << corrupted.err;
    EXPECT_NE(corrupted.err.find("a reused lookahead record differs from its propagation: atom "), std::string::npos)
        << corrupted.err;
    EXPECT_NE(corrupted.err.find("atomsDecided kept "), std::string::npos) << corrupted.err;
}

TEST(ReuseCheck, ACorruptedKeptEntryIsAnInternalError) {
    if (!checkingInvariants) GTEST_SKIP() << "only the checked build compares kept candidates";
    const CHILDRUN plain = computeTwice([](MODELGENERATOR&) {}, false);
    EXPECT_EQ(plain.status, 0) << plain.err;
    const CHILDRUN corrupted = computeTwice(corruptEntries, false);
    EXPECT_EQ(corrupted.status, 99) << corrupted.err;
    EXPECT_NE(corrupted.err.find("kept candidates differ from a fresh computation at level 1: entry "),
              std::string::npos)
        << corrupted.err;
    EXPECT_NE(corrupted.err.find("atomsDecided kept "), std::string::npos) << corrupted.err;
}

TEST(ReuseCheck, InvariantsNameCorruptedBookkeeping) {
    for (const CORRUPTION& c : bookkeeping) {
        inFreshProcess([&c] {
            FIRSTLEVEL run;
            ASSERT_EQ(run.generator->brokenInvariant(run.interpretation, true), "");
            ASSERT_GE(run.generator->kept.entryCount(), 2u);
            c.apply(*run.generator);
            const std::string found = run.generator->brokenInvariant(run.interpretation, true);
            EXPECT_NE(found.find(c.expected), std::string::npos) << c.expected << ": " << found;
        });
    }
}

}  // namespace veltra
