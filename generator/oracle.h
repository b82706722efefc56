// generator/oracle.h: refutation of subtrees by clause learning. Beside the
// search, a clause-learning solver holds a formula that every answer set
// satisfies: the rules and constraints as clauses, the support of every
// true atom (a rule with a true body whose other head atoms are false), and
// the loop formulas and aggregate clauses learned when a model it finds is
// no answer set. Under optimisation the weights of the weak constraints of
// the highest level the search may still violate stay within what the bound
// leaves (a weighted sum in the solver). Asked under the search's
// assignment, it may prove that no answer set the search still wants extends
// it: the search then skips that subtree as if it had failed. It never
// propagates into the search, so the heuristic sees what it saw without it
// and answer sets come in the same order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "checker/sat/cdcl.h"
#include "core/budget.h"
#include "core/cost.h"
#include "core/tunables.h"
#include "core/flatlists.h"
#include "generator/oraclepolicy.h"

namespace veltra {

class MODELGENERATOR;
class AGGREGATEFUNCTION;
struct AGGREGATEATOMINFO;
struct INTERPRETATION;

// What the oracle did in a run; tests and the bench read them.
struct ORACLECOUNTERS {
    uint64_t questions = 0;        // asked whether an assignment has an answer set
    uint64_t witnessAnswers = 0;   // answered by the last answer set found, without solving
    uint64_t solves = 0;           // answered by the solver
    uint64_t refutations = 0;      // proved that no answer set extends the assignment
    uint64_t unknown = 0;          // the solver's budget ran out
    uint64_t unasked = 0;          // left to the search: too close below a known answer set
    uint64_t overSpent = 0;        // left to the search: the oracle had spent its share of the run
    uint64_t unpaid = 0;           // left to the search: questions at that level cost more than they spare
    uint64_t controlled = 0;       // left to the search: inside a subtree it searches alone for comparison
    uint64_t spentTicks = 0;       // the oracle's work (tunables.h), runs added up
    uint64_t searchTicks = 0;      // the search's own work, runs added up
    uint64_t sparedTicks = 0;      // what its refutations spared, as estimated, runs added up
    uint64_t conflicts = 0;        // of its solver, runs added up
    uint64_t modelChecks = 0;      // models its solver found and checked, runs added up
    uint64_t stoppedAfter = 0;     // questions when it stopped for the run (0: it did not)
    uint64_t loopFormulas = 0;     // unfounded sets learned
    uint64_t aggregatesEncoded = 0; // aggregate atoms tied to their elements in the formula
    uint64_t minimalityChecks = 0; // unfounded-set tests of components with head cycles
    uint64_t partialChecks = 0;    // tests of partial assignments
    uint64_t partialFindings = 0;  // of those, the ones that learned a formula
    uint64_t sourceFindings = 0;   // unfounded sets found by the source pointers
    uint64_t lemmas = 0;           // conflicts of the search learned
    uint64_t lemmasStoppedAfter = 0; // lemmas when they were seen not to pay and no more were given (0: never)
};

// The oracle's state for one run (functions in oracle.cpp; what it reads of
// the generator in oracleformula.cpp; the parts below in the files they name).
class REFUTATIONORACLE : public CDCLMODELCHECK {
public:
    bool on = false;
    ORACLECOUNTERS counters;
    bool built() const { return built_ && !retired; }
    // Whether a conflict of the search is still worth giving (learnLemma).
    bool wantsLemmas() const { return built() && lemmasPay; }

    // A run begins. The formula is built once the search has failed
    // tunables::oracleFailuresBeforeBuild times: where it never fails, the
    // oracle costs nothing.
    // everywhere (tests): built at once, every question solved.
    void start(MODELGENERATOR& generator, bool everywhere = false);
    // Releases the run's formula.
    void stop();

    // Where the run stands when the search enters a subtree: the search's
    // own work so far in ticks (tunables.h), the answer sets found and the
    // questions solved.
    struct MARK {
        uint64_t searchTicks = 0, answerSets = 0, solves = 0;
    };
    MARK mark() const { return MARK{searchTicks(), answerSetsFound, counters.solves}; }
    void answerSetFound() { ++answerSetsFound; }
    // The search left the subtree rooted at level that it entered at start;
    // one without an answer set is a failed subtree, whose cost is the
    // search's own work there (what questions below it spared is not
    // counted: a level is judged by what the search alone spends below it
    // at most).
    void subtreeSearched(int32_t level, const MARK& start);
    // Whether no answer set extends the interpretation, whose latest choice
    // level is level (under optimisation: none that the bound still lets
    // through). When it is proved, failLevel receives the highest choice
    // level the proof rests on (1: none, the whole search is refuted).
    bool refutes(const INTERPRETATION& I, int32_t level, int32_t& failLevel);
    // The search failed in a subtree: the next question is solved, or the
    // one gapFloor levels further down.
    void searchFailed() {
        ++failures;
        gap.value = gapFloor.value;
    }
    // A conflict of the search's propagation, as the atoms whose values led
    // to it: the solver learns that they never all hold together (while it
    // stays within tunables::learntLiteralsCap literals in a run).
    void learnLemma(const std::vector<int32_t>& atoms, const INTERPRETATION& I);
    // The atomLog was cut back to size at level: assumptions read past it
    // are gone.
    void noteUndo(size_t logSize, int32_t level) {
        if (logSize < validPrefix) {
            validPrefix = logSize;
            validLevel = level;
        }
    }

    // The solver's test of a model: true when it is an answer set; else a
    // clause it violates was added.
    bool acceptModel(CDCLSOLVER& solver) override;
    // The solver's test of a partial assignment at a decision: the atoms
    // that nothing can found any more are unfounded; when some is true, or
    // when every atom of a set is open and the set learns its formula, a
    // clause is added. True when nothing was added.
    bool checkPartial(CDCLSOLVER& solver) override;

private:
    MODELGENERATOR* g = nullptr;
    std::unique_ptr<CDCLSOLVER> solver;
    // Ticks of the oracle's own passes (building, model tests, sources, the
    // minimality tests' solvers); with its solver's, what it spent.
    uint64_t ownTicks = 0;
    uint64_t formulaLiterals = 0;  // of the clauses of the current formula
    // What it may spend (a floor by the formula's size, a share of the
    // search's work, what it spared); set when the formula is built.
    SHARE spending{tunables::oracleFloorTicks, tunables::oracleSearchShareDivisor};
    int32_t atomCount = 0;  // variables 0 .. atomCount-1 are the ground atoms

    // What the oracle is worth (oraclepolicy.h), and the counts it reads.
    ORACLEPOLICY policy;
    uint64_t answerSetsFound = 0;
    uint64_t checkWorkAtStart = 0;  // the model checker's work when the run began
    // Of the solvers of formulas built before this one (in the run).
    uint64_t ticksBefore = 0, conflictsBefore = 0, modelChecksBefore = 0;
    bool retired = false;           // stopped for the run: its questions did not pay
    // The control under way (oraclepolicy.h): the subtree rooted at level,
    // left to the search alone until it has spent cap there since start.
    struct CONTROL {
        bool active = false;
        int32_t level = 0;
        uint64_t start = 0, cap = 0;
    } control;
    // Whether a control covers the question at level; ends one the path
    // has left or that reached its cap.
    bool underControl(int32_t level);
    // The search's own work in ticks (tunables.h), from the generator's
    // counts since the run began (oracleformula.cpp).
    uint64_t searchTicks() const;
    uint64_t spentTicks() const { return ticksBefore + (solver ? solver->statistics().ticks : 0) + ownTicks; }
    // Stops asking for the run and frees the formula.
    void retire();

    // The program as the oracle reads it: rule k's atoms are ruleAtoms from
    // ruleStart[k], heads (ruleHeads[k]), then positive body atoms
    // (rulePositive[k]), then negated ones up to ruleStart[k + 1].
    std::vector<uint32_t> ruleStart;
    std::vector<uint32_t> ruleHeads, rulePositive;
    std::vector<int32_t> ruleAtoms;
    static constexpr SATLITERAL TRUE_LITERAL = -1;  // a body literal that always holds: the rule has no body
    std::vector<SATLITERAL> bodyLiteral;            // per rule: a literal implying its body; TRUE_LITERAL: no body
    FLATLISTS<uint32_t, uint32_t> headRules;      // per atom: rules with it in the head
    FLATLISTS<uint32_t, uint32_t> positiveRules;  // per atom: rules with it in the positive body
    std::vector<uint8_t> isAggregate;             // per atom
    std::vector<int32_t> component;               // per atom: its GDG component, -1 for none
    std::vector<uint8_t> headCycleComponent;      // per component: cyclic with a disjunctive edge inside
    bool headCycles = false;

    // Per atom while the formula is built: assigned since the first choice
    // (an assumption of the questions, not a unit).
    std::vector<uint8_t> logged;

    // The assumptions: the atoms assigned since the search began, in the
    // order of the atomLog (a must-be-true atom that became true once).
    std::vector<SATLITERAL> assumptions;
    std::vector<uint32_t> assumptionPosition;  // atomLog position
    std::vector<int32_t> levelOfAtom;          // per atom: its assumption's level
    size_t validPrefix = 0;  // atomLog entries read and still in place
    int32_t validLevel = 1;  // the level at validPrefix

    // The last answer set found, per atom; disagreements: assumptions it
    // does not hold.
    std::vector<uint8_t> witness;
    bool haveWitness = false;
    size_t disagreements = 0;
    // A question's conflicts: doubled after one ran out, halfway back to the
    // least after one was answered.
    LIMIT<int64_t, tunables::oracleFirstConflicts, tunables::oracleLeastConflicts, tunables::oracleMostConflicts>
        conflictBudget;
    // A solve costs about a pass over the program, so the solver is asked
    // only gap levels below the deepest level of the current path known to
    // hold an answer set below it (anchor), gap doubling with each answer
    // set found: where the search does not fail, a path of n levels costs
    // log n solves. A failure, a refutation or a budget run out bring gap
    // down to gapFloor, which doubles with each answer set found and falls
    // back to 1 with a refutation: where the questions after failures keep
    // finding answer sets, the search's failures are its own business.
    int32_t anchor = 0;
    LIMIT<int32_t, 1, 1, tunables::oracleMostGap> gap;
    LIMIT<int32_t, 1, 1, tunables::oracleMostGapFloor> gapFloor;
    uint64_t failures = 0;
    bool everywhere = false;
    bool built_ = false;
    // The formula built anew, and the questions started over it
    // (oracleformula.cpp).
    void build(const INTERPRETATION& I);
    uint64_t lemmaLiterals = 0;  // given as clauses, within tunables::learntLiteralsCap
    uint64_t longLemmas = 0;     // of those, the ones of three or more literals
    bool lemmasPay = true;       // no solve has yet found them not to pay (tunables::oracleLemmaTrial)

    // Scratch of the model tests.
    // Per atom, the assignment under test: 1 true, -1 false, 0 open (a
    // total one has no open atom).
    std::vector<int8_t> value;
    std::vector<uint32_t> pending;   // per rule: positive body atoms not yet founded
    std::vector<int32_t> trueHead;   // per rule: a true head atom, -1 for none
    // Partial tests run at every interval-th decision of the solver: the
    // interval halves when one learns a formula and doubles when not.
    DELAY<uint32_t, tunables::oracleFirstPartialInterval, 1, tunables::oracleMostPartialInterval> partialTests;
    std::vector<uint8_t> founded, inSet, ruleSeen;
    std::vector<int32_t> queue, unfounded;
    std::vector<int32_t> memberVariable;  // per atom, while a minimality test is built: its member index, -1
    std::vector<SATLITERAL> clause;

    // The ground program read into the lists above, and encoded
    // (oracleformula.cpp).
    void readProgram();
    void encode();
    SATLITERAL newVariable();
    // lemma: a conflict of the search, whose uses the solver counts.
    void addClause(const std::vector<SATLITERAL>& literals, bool lemma = false);
    void syncAssumptions(const INTERPRETATION& I);
    void popAssumption();
    bool bodyFalse(uint32_t rule) const;
    // Reads the solver's assignment into value (1 true, -1 false, 0 open).
    void readAssignment(const CDCLSOLVER& solver, bool total);
    bool unfoundedFree();
    void foundAtoms();
    // The atoms of component c that are not false are founded, unless they
    // hold an unfounded set with a true atom, whose loop formula is then
    // learned (false). Both in oracleminimality.cpp.
    bool foundMinimalComponent(int32_t c);
    bool componentMinimal(int32_t c);

    // The minimality tests (oracleminimality.cpp): per component with head
    // cycles, a solver kept for the run whose models are the unfounded sets
    // with a true atom, the assignment given as assumptions (an atom true,
    // an atom false), so that what one test learns serves the next.
    struct MINIMALITYTEST {
        CDCLSOLVER solver;
        std::vector<int32_t> members;       // the component's atoms
        std::vector<int32_t> memberVar;     // per member: its variable "in the set"
        std::vector<int32_t> context;       // the atoms whose values the clauses read
        std::vector<int32_t> contextVar;    // per context atom: "true", then "false" is the next
        std::vector<SATLITERAL> assumptions;
    };
    std::vector<std::unique_ptr<MINIMALITYTEST>> minimality;  // per component, built when first tested
    std::vector<int32_t> contextSlot;                          // per atom, while a test is built: its context index
    MINIMALITYTEST& minimalityTest(int32_t c);
    void learnLoopFormula(const std::vector<int32_t>& set);

    // Source pointers (oraclesources.cpp): per atom of a cyclic component
    // without head cycles, the rule that founds it (-1: none); the atoms
    // without one, those among them not false forming unfounded sets.
    bool sourcing = false;  // some atom needs a source
    std::vector<uint8_t> needsSource;
    std::vector<int32_t> source;
    std::vector<int32_t> unsourced;
    std::vector<uint8_t> inUnsourced;
    FLATLISTS<uint32_t, uint32_t> negativeRules;  // per atom: rules with it in the negated body
    size_t trailSeen = 0;                         // solver trail entries read
    std::vector<int32_t> sourceStack, sourceQueue;
    void startSources();
    bool propagateSources(CDCLSOLVER& solver);
    void dropSource(int32_t atom);
    void ruleBlocked(uint32_t rule, int32_t exceptAtom);
    bool canSource(const CDCLSOLVER& solver, uint32_t rule, int32_t atom) const;

    // Costs (oraclecosts.cpp). Per weak constraint of costSlot whose body is
    // open at the first choice, a literal its body implies, weighted in the
    // solver's sum; the cost there is costBase plus the weights of the true
    // ones. The sum's limit is the most that level's weights may add before
    // the bound rejects every answer set (costLimit; UINT64_MAX: none). It
    // falls with the bound; when the bound lets more through (the optimum
    // became known), the clauses learnt under the old limit may not hold and
    // the formula is built anew.
    int32_t costSlot = -1;  // -1: no costs
    int32_t costSum = -1;   // the solver's sum of them
    COSTVECTOR costBase;
    uint64_t costLimit = UINT64_MAX;
    uint64_t boundChangesSeen = 0;
    uint64_t witnessSum = 0;  // the witness's weights in the sum
    // Where questions with costs are hard (a weighted vertex cover: most
    // run out of budget, and the few refutations spare the search little),
    // the run goes on without costs: judged once, by the conflicts the
    // solver analysed per refutation (tunables::oracleCostTrialConflicts);
    // the verdict stands for the generator's later runs, whose later phases
    // of an optimisation refute less.
    bool costsDropped = false, costTrialDone = false;
    uint64_t costConflictsBefore = 0;  // of the formulas built before this one
    bool costsCostTooMuch();
    // Whether the formula must be built anew for its costs: the bound lets
    // more through than its sum does, or the costs were dropped.
    bool costsNeedNewFormula();
    void encodeCosts(const INTERPRETATION& I);

    // Aggregate atoms (oracleaggregates.cpp): each #count and #sum of values
    // of at least 0 tied to weighted sums over its elements, each #max and
    // #min to clauses; the scratch of one atom's encoding.
    void encodeAggregates(const INTERPRETATION& I);
    bool trueWhenBuilt(const INTERPRETATION& I, int32_t atom) const;
    void encodeSumAtom(int32_t x, const AGGREGATEFUNCTION& f, const AGGREGATEATOMINFO& info, const INTERPRETATION& I);
    void reifiedSum(SATLITERAL when, uint64_t whenWeight, bool complements, uint64_t limit);
    void encodeExtremeAtom(int32_t x, const AGGREGATEFUNCTION& f, const AGGREGATEATOMINFO& info,
                           const INTERPRETATION& I);
    std::vector<SATLITERAL> sumLiterals, termLiterals, reaching, beyond;
    std::vector<uint64_t> sumWeights, termWeights;
    // Each encoded sum's range of S, its elements sorted in sumElements.
    struct SUMRANGE {
        uint32_t start, count;
        int64_t lo, hi, total;
        SATLITERAL atom;
    };
    std::vector<SUMRANGE> sumRanges;
    std::vector<std::pair<SATLITERAL, uint64_t>> sumElements;
    void relateParallelSums();
    uint64_t limitOfBound() const;
    // Follows a change of the bound; false when the formula must be built anew.
    bool followBound();
};

}  // namespace veltra
