// The invariant check recomputes the generator's counters, support counts
// and log from the interpretation: it accepts every state a search reaches
// between propagations and names the first counter that was corrupted.
#include "tests/unit/support/search.h"

namespace veltra {

namespace {

// The program mixes disjunction, negation, a #count, constraints and weak constraints so that each
// counter the check recomputes occurs; the corruptions below find the atoms "a", "e" and "g" in it
// by name.
const char* const program =
    "p(X) v q(X) :- r(X). r(1). r(2). r(3).\n"
    "a v b. c v d :- a. e :- c, not b. e :- p(1). f :- e, not d. g :- f, not e.\n"
    "ok :- #count{X: p(X)} >= 2.\n"
    ":- ok, not a. :- not f, q(3).\n"
    ":~ a, p(2). [2:1] :~ not e. [1:1]\n";

// A corruption of one piece of state, undone by the returned function, and
// the words the description of the broken invariant must contain.
struct CORRUPTION {
    const char* name;
    // Substring that must occur in what brokenInvariant returns while the corruption is in place.
    const char* expected;
    // Corrupts the generator or the interpretation and returns the undo, which must restore the
    // exact earlier state, since the check must pass again right after it.
    std::function<std::function<void()>(MODELGENERATOR&, INTERPRETATION&)> apply;
};

// The first rule whose status is open (0), closed by the body (1), or
// satisfied by a head atom with a body not false (2).
GROUNDRULE& ruleWithStatus(uint32_t status) {
    // A linear scan in groundRules order that returns a reference, so a corruption changes the
    // rule's counter in place.
    for (GROUNDRULE& r : groundRules)
        if (ruleStatus(r) == status) return r;
    // ADD_FAILURE does not stop the test, so a reference must still be returned.
    ADD_FAILURE() << "no rule with status " << status;
    // front() requires groundRules to be nonempty.
    return groundRules.front();
}

// Adds by to cell and returns the inverse step; for example an openHead of 2 bumped by 1u reads 3
// until the undo makes it 2 again.
template <class T>
std::function<void()> bump(T& cell, T by) {
    cell += by;
    // The lambda holds cell by reference, so the cell must outlive the call to the undo.
    return [&cell, by] { cell -= by; };
}

const CORRUPTION corruptions[] = {
    {"openHead", "openHead of rule",
     [](MODELGENERATOR&, INTERPRETATION&) { return bump(openHead(ruleWithStatus(0)), 1u); }},
    {"openPosBody", "openPosBody of rule",
     [](MODELGENERATOR&, INTERPRETATION&) { return bump(openPosBody(ruleWithStatus(0)), 1u); }},
    {"openNegBody of a satisfied rule", "openNegBody of rule",
     [](MODELGENERATOR&, INTERPRETATION&) { return bump(openNegBody(ruleWithStatus(2)), 1u); }},
    {"mustBeTrueHead", "mustBeTrueHead of rule",
     [](MODELGENERATOR&, INTERPRETATION&) { return bump(mustBeTrueHead(ruleWithStatus(0)), 1u); }},
    {"mustBeTruePosBody", "mustBeTruePosBody of rule",
     [](MODELGENERATOR&, INTERPRETATION&) { return bump(mustBeTruePosBody(ruleWithStatus(0)), 1u); }},
    {"status", "the status of rule",
     [](MODELGENERATOR&, INTERPRETATION&) { return bump(ruleStatus(ruleWithStatus(0)), 2u); }},
    {"soleTrueHead", "soleTrueHead of rule",
     [](MODELGENERATOR&, INTERPRETATION&) { return bump(soleTrueHead(ruleWithStatus(2)), 1u); }},
    {"support count", "support count of atom",
     [](MODELGENERATOR& g, INTERPRETATION&) { return bump(g.supportCount[atomIndex("e")], 1); }},
    {"constraint", "of constraint",
     [](MODELGENERATOR& g, INTERPRETATION&) {
         // Only a constraint whose satisfied-at value is 0 is taken, so raising its open-negative
         // count disagrees with the interpretation.
         for (uint32_t h : g.layout.constraintHandles)
             if (g.layout.constraintSatisfiedAt(h) == 0)
                 return bump(g.layout.constraintAt(h)[CONSTRAINT_OPENNEG], 1u);
         ADD_FAILURE() << "no open constraint";
         // A do-nothing undo lets the loop in the test go on after the failure.
         return std::function<void()>([] {});
     }},
    {"weak constraint", "satisfied of weak constraint",
     [](MODELGENERATOR&, INTERPRETATION&) {
         for (GROUNDWEAKCONSTRAINT& w : groundWeakConstraints)
             if (constraintSatisfied(w) == 0) return bump(constraintSatisfied(w), 1u);
         ADD_FAILURE() << "no open weak constraint";
         return std::function<void()>([] {});
     }},
    {"aggregate bounds", "the bounds of aggregate",
     [](MODELGENERATOR& g, INTERPRETATION&) {
         // The only aggregate atom leads to its slot and then to its aggregate, whose upper bound
         // is raised by one.
         const int32_t slot = g.aggregates.aggregateAtomSlot[onlyAggregateAtom()];
         return bump(g.aggregateFunction(g.aggregates.aggregateAtomInfo[slot].aggregate).upper, int64_t(1));
     }},
    {"must-be-true count", "must-be-true count",
     [](MODELGENERATOR&, INTERPRETATION& I) { return bump(I.mustBeTrueCount, 1); }},
    {"value", "value of atom",
     [](MODELGENERATOR&, INTERPRETATION& I) {
         TRUTHVALUE& cell = I.values[atomIndex("g")];
         // The old value is captured by copy, so the undo restores it whatever cell holds by then.
         const TRUTHVALUE old = cell;
         cell = 3;  // no truth value
         return std::function<void()>([&cell, old] { cell = old; });
     }},
    {"event left", "events left in the queue",
     [](MODELGENERATOR& g, INTERPRETATION&) {
         // The queue is empty between propagations, so a queued event is reported; clear() as the
         // undo relies on that emptiness, which the earlier empty checks confirm.
         g.eventQueue.push(EVENT{TV_FALSE, atomIndex("g")});
         return std::function<void()>([&g] { g.eventQueue.clear(); });
     }},
    {"assignment logged twice", "in the log",
     [](MODELGENERATOR&, INTERPRETATION& I) {
         // "a" was already assigned by the first choice, so this entry logs it a second time.
         I.atomLog.push_back(ATOMLOGENTRY{atomIndex("a"), TV_UNDEFINED});
         return std::function<void()>([&I] { I.atomLog.pop_back(); });
     }},
    {"level marker", "log markers at level",
     [](MODELGENERATOR&, INTERPRETATION& I) {
         // Two extra markers go into each of atomLog and costLog, so the marker count no longer
         // matches the level; the undo shortens both logs by two.
         I.pushMarkers();
         I.pushMarkers();
         return std::function<void()>([&I] {
             I.atomLog.resize(I.atomLog.size() - 2);
             I.costLog.resize(I.costLog.size() - 2);
         });
     }},
    {"counter trail", "the counter trail",
     [](MODELGENERATOR& g, INTERPRETATION&) { return bump(g.counterTrail.topLevel, -1); }},
    {"model checker mark", "for the model checker",
     [](MODELGENERATOR& g, INTERPRETATION&) {
         // An atom on checkAtomList that the state does not account for is reported by the check.
         g.checkAtomList.push_back(uint32_t(atomIndex("g")));
         return std::function<void()>([&g] { g.checkAtomList.pop_back(); });
     }},
};

}  // namespace

TEST(Invariants, HoldAlongASearchPathAndNameEachCorruptedCounter) {
    inFreshProcess([] {
        groundProgram(program);
        GENERATORRUN run;
        ASSERT_TRUE(run.consistent);
        MODELGENERATOR& g = run.gen();
        INTERPRETATION& I = run.interpretation;
        // Right after setup, before any choice, the state must already pass the full check.
        EXPECT_EQ(g.brokenInvariant(I, true), "");
        // Two levels deep: open, closed and satisfied rules all occur.
        ASSERT_TRUE(run.choose("a", TV_ASSUMED));
        EXPECT_EQ(g.brokenInvariant(I, true), "");
        ASSERT_TRUE(run.choose("p(1)", TV_FALSE));
        EXPECT_EQ(g.brokenInvariant(I, true), "");
        // Each corruption is applied alone and undone before the next one, so the description must
        // name that corruption and no other.
        for (const CORRUPTION& c : corruptions) {
            std::function<void()> undo = c.apply(g, I);
            const std::string found = g.brokenInvariant(I, true);
            EXPECT_NE(found.find(c.expected), std::string::npos) << c.name << ": " << found;
            undo();
            // Without a faithful undo, every later corruption would be judged against an already
            // broken state.
            EXPECT_EQ(g.brokenInvariant(I, true), "") << "after undoing " << c.name;
        }
        // The cheap check alone sees the queue, not the counters.
        g.eventQueue.push(EVENT{TV_FALSE, atomIndex("g")});
        // Passing false asks only for the cheap check.
        EXPECT_NE(g.brokenInvariant(I, false), "");
        g.eventQueue.clear();
        // This corruption is never undone, because the test ends here.
        openHead(ruleWithStatus(0)) += 1;
        EXPECT_EQ(g.brokenInvariant(I, false), "");
        EXPECT_NE(g.brokenInvariant(I, true), "");
    });
}

TEST(Invariants, LeavingALevelRestoresThemAfterAConflict) {
    inFreshProcess([] {
        groundProgram("a v b. c v d. :- a, not c. a1 :- x. b1 :- x. x v y. :- a1, b1.");
        GENERATORRUN run;
        ASSERT_TRUE(run.consistent);
        // The mark records the state on entry; leaveLevel needs it to undo everything assigned
        // after it.
        LEVELMARK mark = run.gen().enterLevel(run.interpretation);
        // Assuming x derives both a1 and b1, which ":- a1, b1." forbids, so propagation must fail
        // partway.
        run.gen().assignChoice(atomIndex("x"), TV_ASSUMED, run.interpretation);
        ASSERT_FALSE(run.gen().propagateEvents(run.interpretation));
        run.gen().leaveLevel(run.interpretation, mark);
        // Leaving the level must undo the partial propagation as well as the choice.
        EXPECT_EQ(run.gen().brokenInvariant(run.interpretation, true), "");
    });
}

TEST(Invariants, ABrokenInvariantIsAnInternalError) {
    CHILDRUN child = runCaptured([] {
        groundProgram(program);
        GENERATORRUN run;
        // Exit status 3 tells an inconsistent program apart from the expected status 99.
        if (!run.consistent) endChild(3);
        // The counter is corrupted before any check has run.
        openPosBody(ruleWithStatus(0)) += 1;
        // The first check is a full one.
        run.gen().checkInvariants(run.interpretation, "level entry");
        endChild(0);
    });
    EXPECT_EQ(child.status, 99);
    // The message joins "broken invariant at", the place passed to checkInvariants, and the
    // description.
    EXPECT_NE(child.err.find("broken invariant at level entry: openPosBody of rule"), std::string::npos) << child.err;
}

}  // namespace veltra
