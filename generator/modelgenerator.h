// generator/modelgenerator.h: the answer-set search object, its undo trails
// and occurrence lists, and the hooks through which it reports answer sets.
// The state of each technique (the program's layout, kept lookahead records,
// kept candidates, backjumping, nogoods, the unfounded-set step, the offer
// index, the aggregate bookkeeping) is a member of its own type, declared in
// that technique's header; its functions are in its own file.
#pragma once
#include <cassert>
#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "analysis/depgraph.h"
#include "core/atom.h"
#include "core/blockpool.h"
#include "core/cost.h"
#include "core/flatlists.h"
#include "core/groundprogram.h"
#include "core/interpretation.h"
#include "core/options.h"
#include "core/timer.h"
#include "generator/aggregates.h"
#include "generator/hooks.h"
#include "generator/keptcandidates.h"
#include "generator/layout.h"
#include "generator/lookaheadcache.h"
#include "generator/nogoodstore.h"
#include "generator/offerindex.h"
#include "generator/oracle.h"
#include "generator/reasonwalk.h"
#include "generator/records.h"
#include "generator/settings.h"
#include "generator/setup.h"
#include "generator/unfoundedstep.h"
#include "generator/workcounters.h"

namespace veltra {

// The values of searchState: the search goes on, a hook stopped it, or a
// check rejected the subtree of the current level.
enum : int32_t { SEARCH_GOES_ON = 0, SEARCH_STOPPED = 1, SEARCH_SUBTREE_REJECTED = 2 };

// checkFlags bits.
enum : uint32_t { CHECK_PROGRAM_IS_HCF = 1, CHECK_MODEL_CHECKING_ON = 2, CHECK_USE_GUS = 4 };

struct INVARIANTFINDING;
struct PTCANDIDATE;
struct PTCANDIDATES;
struct SEARCHFRAME;

// Whether the search checks its invariants (invariants.cpp) at each level's
// entry and exit; on in the sanitizer build, compiled away elsewhere.
#ifdef VELTRA_CHECK_INVARIANTS
constexpr bool checkingInvariants = true;
#else
constexpr bool checkingInvariants = false;
#endif

// Where a level began, for undoing it.
struct LEVELMARK {
    size_t checkAtomCount;
    size_t offerClearedCount = 0;  // length of offers.cleared
};

// The answer-set search over the borrowed ground program. A run indexes the
// program (counters, occurrence lists, support counts), propagates, searches
// and unwinds everything back to the indexed state.
class MODELGENERATOR {
public:
    EVENTQUEUE eventQueue;                 // atoms whose change is not propagated yet
    EVENTQUEUE pendingComplements;         // complements of failed lookaheads
    UNDOTRAIL<uint32_t> counterTrail;      // rule and constraint counters
    UNDOTRAIL<int32_t> supportTrail;       // supportCount entries
    AGGREGATETRAIL aggregateTrail;         // aggregate bookkeeping
    EVENTQUEUE gusAtomQueue;
    std::vector<int32_t> gusComponentQueue;  // components waiting for the unfounded-set step
    std::vector<uint8_t> gusQueued;          // per component: in gusComponentQueue
    uint32_t gusComponentCount = 0;

    OCCURRENCES<AGGREGATEMEMBERSHIP> aggregateMemberships;  // per atom
    OCCURRENCES<int32_t> aggregateAtoms;                     // per aggregate index
    // Rules by atom. While gusActive, the rules of an atom's same-component
    // run stand before headSplit/posBodySplit (relative to the atom's start).
    OCCURRENCES<GROUNDRULE*> headOccurrences;
    OCCURRENCES<GROUNDRULE*> posBodyOccurrences;
    OCCURRENCES<GROUNDRULE*> negBodyOccurrences;
    std::vector<uint32_t> headSplit, posBodySplit;
    // The program as propagation reads it: the rules' atoms, the constraint
    // records and the event blocks (layout.h).
    PROGRAMLAYOUT layout;
    PROGRAMLAYOUT::RULESHAPE shapeOf(const GROUNDRULE& r) const {
        if (shapeCounts(r) != PROGRAMLAYOUT::SHAPEAPART)
            return PROGRAMLAYOUT::unpackedShape(shapeStart(r), shapeCounts(r));
        return layout.ruleShapes[size_t(&r - ruleRecords)];
    }
    LISTVIEW<int32_t> headAtoms(const GROUNDRULE& r) const {
        const PROGRAMLAYOUT::RULESHAPE s = shapeOf(r);
        const int32_t* atoms = layout.ruleAtoms.data() + s.start;
        return LISTVIEW<int32_t>{atoms, atoms + s.heads};
    }
    GROUNDRULE& ruleAt(uint32_t index) const { return ruleRecords[index]; }
    // Constraint handles (see layout.h), while indexing builds the event lists.
    OCCURRENCES<uint32_t> posConstraintOccurrences;
    OCCURRENCES<uint32_t> negConstraintOccurrences;
    OCCURRENCES<int32_t> posWeakOccurrences;  // indices into groundWeakConstraints
    OCCURRENCES<int32_t> negWeakOccurrences;
    std::vector<int32_t> supportCount;  // rules that can still support the atom
    std::vector<bool> ptTriedPositive, ptTriedNegative;
    std::vector<int32_t> ptPositiveWeight, ptNegativeWeight;

    std::vector<GROUNDRULE>* groundRules;
    // groundRules->data(), which stays (below): one load per rule instead
    // of two.
    GROUNDRULE* ruleRecords = nullptr;
    std::vector<GROUNDCONSTRAINT>* groundConstraints;
    std::vector<GROUNDWEAKCONSTRAINT>* groundWeakConstraints;  // not violated by grounding
    // The trails and occurrence lists point into the ground records, so the
    // containers must not move while the generator exists.
    const void* groundRecordsAt[3] = {nullptr, nullptr, nullptr};
    bool groundRecordsStayed() const {
        return groundRecordsAt[0] == groundRules->data() && groundRecordsAt[1] == groundConstraints->data() &&
               groundRecordsAt[2] == groundWeakConstraints->data();
    }
    const ATOMSET* edbFacts;
    const ATOMSET* groundTrueAtoms;
    uint32_t maxModels = 0;  // 0: all; read by the hooks
    uint32_t checkFlags = 0;
    SEARCHSETTINGS settings;  // with wcTrace, costBoundGiven and the heuristic lists below
    MODELHOOK modelHook = nullptr;
    MODELHOOK candidateFilter = nullptr;
    std::unique_ptr<GDG> gdg;
    bool gusActive = false;
    bool programHasAggregates = false;
    int32_t searchState = SEARCH_GOES_ON;  // SEARCH_*
    int32_t level = 0;        // choice level; 0 before the first choice
    uint32_t maxLevel = 0;
    std::vector<int32_t> levelCounts;
    uint32_t inconsistentChoices = 0, choicePoints = 0, internalChoicePoints = 0, answerSetCandidates = 0,
             totalModelChecks = 0, forwardPartialChecks = 0, forwardPartialChecksFailed = 0,
             backtrackingPartialChecks = 0, quickPartialChecks = 0, answerSetsComputed = 0, answerSetsPrinted = 0,
             lookaheadsPerformed = 0, inconsistentLookaheads = 0, pruningLookaheads = 0;
    std::unique_ptr<ATOMFLAGS> checkAtoms;  // atoms the model checker must confirm
    std::vector<uint32_t> checkAtomList;    // the atoms marked in checkAtoms, in order
    ATOMFLAGS unfoundedSet;
    bool unfoundedSetFound = false;
    std::vector<const GROUNDRULE*> partialCheckRules;
    uint32_t unfoundedCursor = 0;
    uint32_t lastPassedCheckLevel = 0;
    uint32_t lastCandidateLevel = 0;
    bool initiallyInconsistent = false;
    std::unique_ptr<COSTVECTOR> costBound;    // as given; unset levels unbounded
    std::unique_ptr<COSTVECTOR> initialCost;  // cost every answer set carries at least
    std::unique_ptr<COSTVECTOR> bestCost;     // pruning bound; null until set
    std::unique_ptr<INTERPRETATION> bestModel;
    bool weakConstraintsPresent = false;       // the ground program has weak constraints
    bool inputWeakConstraintsPresent = false;  // the input had weak constraints
    bool wcTrace = false;
    bool optimumKnown = true;
    bool costBoundGiven = false;
    bool costRaised = false;  // a violation raised the cost in this propagation cycle
    uint32_t levelCount = 0;  // cost slots (the levels that occur, see cost.h)
    uint32_t aggregateCount = 0;
    HEURISTICINFO currentInfo, lookaheadInfo, complementLookaheadInfo;

    std::vector<int32_t> heuristicCriteria;
    std::vector<int32_t> combineKinds;
    TIMER totalTimer, searchTimer, initTimer, wellFoundedTimer, depgraphTimer, modelCheckTimer, partialCheckTimer,
        quickCheckTimer, ptTimer, frontendTimer;
    INTERPRETATION gusScratch;
    // The state of each technique, declared in its own header.
    LOOKAHEADREUSE reuse;       // kept lookahead records (lookaheadcache.h)
    KEPTCANDIDATES kept;        // kept possibly-true literals (keptcandidates.h)
    BACKJUMPING backjump;       // reasons and the levels of the last failure (reasonwalk.h)
    NOGOODSTORE nogoods;        // failures kept as nogoods (nogoodstore.h)
    UNFOUNDEDSTEP gus;          // the sources of the unfounded-set step (unfoundedstep.h)
    OFFERINDEX offers;          // rules that may offer a choice without heuristics (offerindex.h)
    AGGREGATESTATE aggregates;  // aggregate bookkeeping beside the functions (aggregates.h)
    WORKCOUNTERS work;          // counts of work not reported (workcounters.h)
    REFUTATIONORACLE oracle;    // subtrees proved to hold no answer set (oracle.h)
    // Set while a computation under --pospts also takes negative literals:
    // the level had no positive one left but must-be-true atoms, which only
    // a negated body literal taken true can still support.
    bool negativeFallback = false;
    uint64_t boundChanges = 0;  // the optimisation bound tightened

    // Per atom, fixed at construction: bit 0 an aggregate atom, bit 1 its
    // component of the GDG is cyclic with a disjunctive edge inside.
    std::vector<uint8_t> atomKind;
    // Whether some atom is an aggregate atom: when none is, an event does
    // not read its atom's kind (a load at a random atom).
    bool anyAggregateAtom = false;
    // Per weak constraint: weight (times 1000) and cost slot.
    std::vector<uint64_t> weakWeight;
    std::vector<int32_t> weakSlot;
    std::vector<uint64_t> maxWeakWeight;  // per cost slot

    // levelCount: the number of cost slots (costLevels.size()); costBound and
    // initialCost have that many slots when given. maxModels may be null.
    MODELGENERATOR(std::vector<GROUNDRULE>* groundRules, std::vector<GROUNDCONSTRAINT>* groundConstraints,
                   std::vector<GROUNDWEAKCONSTRAINT>* groundWeakConstraints, const CONJUNCTION* query,
                   const ATOMSET* edbFacts, const ATOMSET* groundTrueAtoms, const uint32_t* maxModels,
                   const COSTVECTOR* costBound, uint32_t checkFlags, MODELHOOK modelHook, MODELHOOK candidateFilter,
                   bool programHasAggregates, const COSTVECTOR* initialCost, bool weakConstraintsPresent,
                   bool inputWeakConstraintsPresent, bool wcTrace, bool costBoundGiven, uint32_t levelCount,
                   uint32_t aggregateCount, const std::vector<uint32_t>* criteria,
                   const std::vector<uint32_t>* combineList);
    // The same with named arguments.
    explicit MODELGENERATOR(const GENERATORSETUP& setup);
    // An empty generator: no rules, model checking on, no hooks, no costs (the
    // statistics report's stand-in when no search ran).
    MODELGENERATOR();
    MODELGENERATOR(const MODELGENERATOR&) = delete;
    MODELGENERATOR& operator=(const MODELGENERATOR&) = delete;
    ~MODELGENERATOR();

    // ---- A run (modelgenerator.cpp) ----
    // Fresh interpretation, checkAtoms, indexing under initTimer, then the
    // initial propagation under wellFoundedTimer; level 0, searchState SEARCH_GOES_ON.
    // Returns false when the program is inconsistent (initiallyInconsistent
    // is set then). A search run (forSearch) starts from initialCost, marks
    // the head-cycle rules and afterwards gives initialCost the cost the
    // initial propagation reached; the deterministic-consequences run starts
    // from zero costs and marks nothing.
    bool startRun(INTERPRETATION& interpretation, bool forSearch = true);
    // Unwinds every trail (counters and support counts back to their indexed
    // values, aggregates to their grounding state) and releases the run's lists.
    void endRun(INTERPRETATION& interpretation);
    // Opens level level+1: markers on the interpretation's logs.
    LEVELMARK enterLevel(INTERPRETATION& interpretation);
    // Back to level-1: restores values, cost, counters, support counts,
    // aggregates and checkAtoms as they were at enterLevel.
    void leaveLevel(INTERPRETATION& interpretation, const LEVELMARK& mark);
    // The one undo of a level: each technique's step in the order they
    // must run. A lookahead's level (LOOKAHEAD) skips the steps only the
    // search's own levels need (mark null then).
    template <bool LOOKAHEAD>
    void undoLevel(INTERPRETATION& interpretation, const LEVELMARK* mark);
    // A choice's assignment without propagation: 8 (true, marked for the
    // model checker), 2 or 1, counted in currentInfo and queued.
    void assignChoice(int32_t atom, int32_t value, INTERPRETATION& interpretation);
    void clearOccurrenceLists();

    // ---- The search (search.cpp) ----
    // One complete search: a run started as above, the levels from 1 on, and
    // the run's end. Answer sets go to candidateFilter and modelHook;
    // bestModel, bestCost, optimumKnown, initialCost, the statistics and the
    // timers outlive it. May be run again on the same generator.
    void computeAnswerSets();
    // After a search that found bestModel without proving it optimal: the
    // optimum is its cost, and the search runs again from initial (the
    // cost every answer set carries) to report every answer set of it.
    void searchAgainAtOptimum(const COSTVECTOR& initial);
    // The levels from the current one on: per level its choices, their
    // branches and complements, until nothing is left to choose (then the
    // candidate) or the level is hopeless; levels on an explicit stack. The
    // outcome is in searchState.
    void searchLevel(INTERPRETATION& interpretation);
    // The three steps of one level (search.cpp): open it (statistics, the
    // forward check, the first choice; false when it ends at once), choose
    // and open a branch, continue after the branch came back (false when the
    // level ends).
    bool openLevel(SEARCHFRAME& frame, INTERPRETATION& interpretation);
    int32_t chooseOnLevel(SEARCHFRAME& frame, INTERPRETATION& interpretation);
    bool continueLevel(SEARCHFRAME& frame, INTERPRETATION& interpretation);
    // The choice without heuristics: whether rule is open with a true
    // positive body and has a literal to offer; position receives the
    // literal's place in the head, or in the body for a negative literal.
    bool ruleOffersChoice(GROUNDRULE& rule, GROUNDLITERAL& literal, size_t& position,
                          const INTERPRETATION& interpretation) const;
    // offers built from the counters (search.cpp).
    void buildOfferIndex();
    // The partial checks that prune a level: before its first choice
    // (forward) and after a subtree was rejected by a model check
    // (backtracking). True when the level is hopeless.
    bool forwardCheckFails(INTERPRETATION& interpretation, uint32_t passedLevel, uint32_t candidateLevel);
    bool backtrackingCheckFails(INTERPRETATION& interpretation);

    // ---- Possibly-true literals and lookahead (lookahead.cpp) ----
    // Fills list with the best possibly-true literals of the level, looking
    // ahead on each; asserts the complements of failed lookaheads. False
    // when the level is inconsistent.
    bool computePossiblyTrue(PTCANDIDATES& list, INTERPRETATION& interpretation);
    // Its passes from the counting pass on, into list as it is; first: no
    // lookahead of the computation was counted as a choice point yet.
    bool possiblyTruePasses(PTCANDIDATES& list, bool first, INTERPRETATION& interpretation);
    bool lookaheadLiteral(PTCANDIDATES& list, int32_t atom, bool negative, uint32_t& consistent, uint32_t& failed,
                          INTERPRETATION& interpretation);
    // Looks ahead on the literal (into first) and then on its complement
    // (into second); either may be null. True when the last one made was
    // consistent. Leaves the interpretation, counters and trails unchanged.
    bool lookaheadBothSides(int32_t atom, bool negative, INTERPRETATION& interpretation, HEURISTICINFO* first,
                            HEURISTICINFO* second);
    // One assumption on a level of its own, propagated and undone; the
    // record stays in currentInfo. True when it led to a conflict (the
    // complement is then queued on pendingComplements).
    bool assumeAndPropagate(int32_t atom, bool assumeFalse, bool setTrueDirectly, INTERPRETATION& interpretation);
    // Its propagation: the assumption (value assumed) on a level of its own
    // and what follows, into a fresh currentInfo; false on a conflict. The
    // level stays; logStart receives where its assignments start on the log.
    bool propagateAssumption(int32_t atom, int32_t assumed, size_t& logStart, INTERPRETATION& interpretation);
    // Undoes everything a lookahead changed, its level included.
    void undoLookahead(INTERPRETATION& interpretation) { undoLevel<true>(interpretation, nullptr); }
    bool applyPendingComplements(INTERPRETATION& interpretation);
    void countBinaryOccurrences(int32_t atom, bool negativeSide);
    bool isPositivePossiblyTrue(int32_t atom, const INTERPRETATION& interpretation) const;
    // The positive test as --negpts/--pospts select it, and the negative one
    // (never under --pospts).
    bool positivePossiblyTrue(int32_t atom, const INTERPRETATION& interpretation) const;
    bool negativePossiblyTrue(int32_t atom, const INTERPRETATION& interpretation) const;
    // Whether atom is undefined and negated in an open rule whose positive
    // body is true (the negative test without the setting).
    bool negatedLiteralOpen(int32_t atom, const INTERPRETATION& interpretation) const;
    bool candidateStillPossiblyTrue(const PTCANDIDATE& entry, const INTERPRETATION& interpretation) const;
    // The tried marks and weights of a computation without kept units, as
    // before its first pass.
    void clearPossiblyTrueMarks();
    // Whether the positive literal of atom counts as tried: in a pass over
    // kept units, as the units before the one being redone left it.
    bool triedPositive(int32_t atom) const {
        return kept.inPass() ? kept.triedPositiveInPass(atom) : bool(ptTriedPositive[size_t(atom)]);
    }
    // searchLevel's choice with heuristics: drops invalid candidates from the
    // front and recomputes when none is left. False when the level is
    // inconsistent; list.done when nothing is left to choose.
    bool nextPossiblyTrueChoice(PTCANDIDATES& list, INTERPRETATION& interpretation);
    // The choice's computation found the level inconsistent: its failure
    // noted (oracle, lemma, the levels it rests on) and the timer stopped.
    // Always false.
    bool choiceFoundInconsistency(const INTERPRETATION& interpretation);

    // ---- Backjumping (backjump.cpp) ----
    // Sizes the per-atom records of a run.
    void startReasons();
    // The levels the conflict in conflictSeeds depends on, into failPrefix
    // and failLevels (every level up to the current one when unknown or
    // without backjumping).
    void collectConflictLevels(const INTERPRETATION& interpretation);
    // A candidate the model checker rejected with unfoundedSet: the levels
    // its rejection rests on (every level when the set gives no reason).
    void collectUnfoundedSetLevels(const INTERPRETATION& interpretation);
    // The last failure depends on every level up to the current one.
    void failAll() {
        backjump.failPrefix = level;
        backjump.failLevels.clear();
        backjump.failLearnable = false;
        backjump.failSearched = false;
    }
    // The oracle proved that no answer set extends the interpretation, by
    // the assignments of the levels up to failLevel.
    void failByOracle(int32_t failLevel);
    // The conflict of the last failed propagation, as a lemma for the
    // oracle: its subtrees are then refuted with what the search found.
    void learnSearchConflict(const INTERPRETATION& interpretation);
    std::vector<int32_t> lemmaScratch;
    // Whether the oracle proves the interpretation hopeless (the failure
    // is then noted as failByOracle does).
    bool oracleRefutes(const INTERPRETATION& interpretation);
    // The atoms whose values (as they are) led to the conflict of the last
    // failed propagation, found by following reasons from the conflict to
    // its first unique implication point; false when the reasons do not
    // name atoms enough or the lemma grows beyond MOST_LEMMA atoms.
    static constexpr size_t MOST_LEMMA = 64;
    bool conflictLemma(const INTERPRETATION& interpretation, std::vector<int32_t>& lemma);
    // The highest level the last failure depends on (1 or less: none).
    int32_t failTop() const;
    // Keeps the last failure's levels below top as a level set; its index.
    // pre: failTop() <= top.
    int32_t keepFailLevels(int32_t top);
    // A failed lookahead on its own level: the level set its complement
    // rests on, -1 without backjumping.
    int32_t lookaheadFailureSet(const INTERPRETATION& interpretation);
    void noteConflict(int32_t kind, int32_t data) { backjump.conflictSeeds.push_back(REASON{kind, data}); }
    // gusUnfounded of component c, about to be falsified, kept as a record:
    // the reason of its atoms (unknown when reasons are not noted).
    REASON keepUnfoundedSet(int32_t c, const INTERPRETATION& interpretation);

    // ---- Nogoods (nogoods.cpp) ----
    // Starts a run with no nogoods.
    void startNogoods();
    // The last failure as a nogood, when a walk found its levels.
    void learnFailure();
    // Whether the interpretation holds a nogood; its literals then are the
    // conflict (collected as conflictSeeds).
    bool nogoodViolated(const INTERPRETATION& interpretation);
    int32_t ruleIndex(const GROUNDRULE& r) const { return int32_t(&r - ruleRecords); }
    int32_t binaryOccurrences(int32_t atom, bool negativeSide) const;
    // ---- Candidates (candidates.cpp) ----
    // Completes the interpretation (undefined atoms false), model-checks it
    // when its stability is in doubt, filters and reports it.
    // post: searchState SEARCH_SUBTREE_REJECTED when the check or
    // candidateFilter rejected it, SEARCH_STOPPED when a hook stopped the
    // search, unchanged otherwise.
    void checkCandidate(INTERPRETATION& interpretation);
    // The model checker on the interpretation; fills unfoundedSet and
    // unfoundedSetFound. True when it is stable.
    bool callModelChecker(INTERPRETATION& interpretation);
    // Keeps the answer set (bestModel, bestCost, the optimum) and reports it.
    void answerSetFound(INTERPRETATION& interpretation);
    // After a search that proved the optimum only by ending ("-n=1"):
    // reports bestModel through modelHook, timed like a report during the
    // search (the search time only when nothing was printed before).
    // pre: bestModel is set.
    void reportBestModel();
    // The lowest atom from 'from' on that is in unfoundedSet and true (2 or
    // above 3); the atom count when there is none.
    uint32_t nextTrueUnfoundedAtom(const INTERPRETATION& interpretation, uint32_t from) const;

    // ---- Deterministic consequences (deterministic.cpp) ----
    // "-det": the initial propagation only; prints the atoms known true as one
    // set on out, or "Inconsistency!".
    void printDeterministicConsequences(std::ostream& out);

    // ---- Indexing (index.cpp) ----
    bool initDataStructures(INTERPRETATION& interpretation);
    // indexRules: the occurrence lists, the rules' atoms laid out flat, then
    // each rule's counters and support counts (false: a rule is violated).
    bool indexRules(INTERPRETATION& interpretation);
    void indexRuleOccurrences();
    bool countRule(GROUNDRULE& rule, const INTERPRETATION& interpretation);
    bool indexConstraints(INTERPRETATION& interpretation);
    void indexWeakConstraints(INTERPRETATION& interpretation);
    void markHeadCycleRules();

    // ---- Initial propagation and costs (initial.cpp) ----
    bool propagateInitial(INTERPRETATION& interpretation);
    // Exactly one literal open and its violation would make cost too high.
    bool weakConstraintExceedsBound(int32_t weak, const COSTVECTOR& cost) const;
    // The bound rule: while optimising a cost not below bestCost is too
    // high; once the optimum is known, only one above it.
    bool costTooHigh(const COSTVECTOR& cost) const { return costTooHighWith(cost, -1, 0); }
    // The same for cost with extra added at slot.
    bool costTooHighWith(const COSTVECTOR& cost, int32_t slot, uint64_t extra) const;
    // Whether some weak constraint could push cost over the bound.
    bool someWeakConstraintCanExceed(const COSTVECTOR& cost) const;

    // ---- Events (propagate.cpp) ----
    // Handles every queued event and what follows, to a fixpoint, then
    // re-tests the weak constraints when the cost rose. post: the queue is
    // empty; false on a conflict, with every change made so far left for the
    // caller to undo with its level.
    bool propagateEvents(INTERPRETATION& interpretation);
    void setFalse(int32_t atom, INTERPRETATION& interpretation, REASON why = REASON());
    void setMustBeTrue(int32_t atom, INTERPRETATION& interpretation, REASON why = REASON());
    void setTrueDirectly(int32_t atom, INTERPRETATION& interpretation, REASON why = REASON());
    void setSupported(int32_t atom, INTERPRETATION& interpretation, REASON why = REASON());
    bool onFalse(int32_t atom, INTERPRETATION& interpretation);
    bool onMustBeTrue(int32_t atom, INTERPRETATION& interpretation);
    bool onTrueSupported(int32_t atom, INTERPRETATION& interpretation);
    bool onTrueAssumed(int32_t atom, INTERPRETATION& interpretation);
    void queueComponentForGUS(int32_t component);
    // The component of atom, when the step runs at all (no call otherwise).
    void queueAtomForGUS(int32_t atom) {
        if (gusActive) queueComponentForGUS(gdg->componentOfSlot(atom));
    }

    // ---- Unfounded-set step (unfounded.cpp) ----
    // One step for component c: its unfounded undefined atoms become false
    // (events queued). False when an unfounded atom is true or must-be-true.
    bool computeUnfoundedSet(int32_t c, INTERPRETATION& interpretation);
    bool falsifyUnfoundedAtoms(int32_t c, INTERPRETATION& interpretation);
    bool canFound(GROUNDRULE& rule, int32_t c, const INTERPRETATION& interpretation) const;
    // canFound for a rule with member (of c) in its head: without another
    // head atom (the member is not GUS_COHEAD) only a false body stops it.
    bool canFoundMember(GROUNDRULE& rule, int32_t member, int32_t c, const INTERPRETATION& interpretation) const {
        if (gus.atomState[member] & GUS_COHEAD) return canFound(rule, c, interpretation);
        return (ruleStatus(rule) & uint32_t(rule.body != nullptr) & 1) == 0;  // no branch: unpredictable
    }
    LISTVIEW<int32_t> positiveBodyAtoms(const GROUNDRULE& rule) const;
    // The step recomputed over the whole component (gusScratch: 0 the
    // non-false members no rule founds); kept to check the incremental one.
    void foundComponentFromScratch(int32_t c, const INTERPRETATION& interpretation);
    // Source pointers, rebuilt from nothing at the start of a run.
    void resetUnfoundedSources();
    // Rule may no longer found the head atoms it is the source of (its body
    // became false, or a head atom true or must-be-true).
    void noteSourceRuleChanged(GROUNDRULE& rule) {
        if (!gusActive) return;
        for (int32_t h : headAtoms(rule))
            if (gus.source[h] == &rule && (gus.atomState[h] & GUS_SOURCED)) queueForResourcing(h);
    }
    // Atom became true or must-be-true: the rules with it in their head.
    void noteHeadAssigned(int32_t atom);
    void queueForResourcing(int32_t atom);
    void unparkUndoneAtoms(const INTERPRETATION& interpretation);
    bool resourceBelowRank(int32_t atom, int32_t c, const INTERPRETATION& interpretation);
    void loseSources(int32_t c, size_t from, const INTERPRETATION& interpretation);
    void findSources(int32_t c, const INTERPRETATION& interpretation);
    bool gusCheckFailed(int32_t c, const INTERPRETATION& interpretation);
    // Whether the step applies to component c: cyclic, no disjunctive edge inside.
    bool componentQualifiesForGUS(int32_t c) const;

    // ---- Rule-level propagation (rules.cpp) ----
    bool propagateRule(GROUNDRULE& rule, INTERPRETATION& interpretation);
    // listed: this rule and those after it in the list, each with trail room
    // made; GUS: the unfounded-set step is on.
    template <bool GUS>
    bool onRuleBodyFalse(GROUNDRULE& rule, size_t listed, INTERPRETATION& interpretation);
    bool onRuleHeadTrue(GROUNDRULE& rule, int32_t atom, INTERPRETATION& interpretation);
    bool forceSingleSupport(int32_t atom, INTERPRETATION& interpretation);
    bool falsifyLastWeakLiteral(int32_t weak, INTERPRETATION& interpretation);

    // ---- Aggregates (aggregates.cpp) ----
    bool updateAggregatesOf(int32_t atom, bool becameTrue, INTERPRETATION& interpretation);
    void onAggregateAtomMustBeTrue(int32_t atom, INTERPRETATION& interpretation);
    void forceSoleElementBetween(const std::vector<GROUNDSETELEMENT>& set, int64_t L, int64_t U,
                                 INTERPRETATION& interpretation);
    void onAggregateAtomFalse(int32_t atom, INTERPRETATION& interpretation);
    enum { FORCE_FALSE, FORCE_TRUE, FORCE_STOP };  // FORCE_TRUE: must-be-true
    // Forces every undefined element of the set false or must-be-true.
    void forceUndecided(int32_t aggregate, const std::vector<GROUNDSETELEMENT>& set, int force, INTERPRETATION& I);
    // Forces the undefined elements from the last one as decide(value) says,
    // up to the first it stops at, passing the elements known decided.
    template <class DECIDE>
    void forceFromLast(int32_t aggregate, const std::vector<GROUNDSETELEMENT>& set, INTERPRETATION& I,
                       DECIDE&& decide);

    // ---- Invariants (invariants.cpp) ----
    // Between propagations (after one that succeeded, after a level is left):
    // the description of the first invariant that does not hold, empty when
    // all do. Cheap checks only (queues, trail levels) unless full; the full
    // check recomputes every counter from the interpretation.
    std::string brokenInvariant(const INTERPRETATION& interpretation, bool full) const;
    // brokenInvariant as an internal error, with where in the message; full
    // as often as keeps its cost near that of a level.
    void checkInvariants(const INTERPRETATION& interpretation, const char* where);
    uint64_t invariantChecks = 0, invariantProgramSize = 0;

    bool isAggregateAtom(int32_t atom) const { return atomKind[atom] & 1; }
    // The aggregate index of an aggregate atom the generator tracks; -1 for
    // other atoms and for aggregate atoms without a tracked function.
    int32_t aggregateOfAtom(int32_t atom) const {
        const int32_t slot = aggregates.aggregateAtomSlot[size_t(atom)];
        if (slot < 0) return -1;
        const int32_t g = aggregates.aggregateAtomInfo[size_t(slot)].aggregate;
        return g >= 0 && size_t(g) < aggregateAtoms.size() ? g : -1;
    }
    bool inHeadCycleComponent(int32_t atom) const { return atomKind[atom] & 2; }
    AGGREGATEFUNCTION& aggregateFunction(int32_t aggregate) const { return *aggregatesByIndex[aggregate]; }

private:
    // Counter and support changes, logged at the current level.
    void setCounter(uint32_t& cell, uint32_t value) {
        counterTrail.push(level, &cell);
        cell = value;
    }
    // setCounter after counterTrail.openRoom made room for the entry.
    void setCounterInRoom(uint32_t& cell, uint32_t value) {
        counterTrail.pushInRoom(&cell);
        cell = value;
    }
    void setSupport(int32_t atom, int32_t value) {
        supportTrail.push(level, &supportCount[atom]);
        supportCount[atom] = value;
    }
    // setSupport after supportTrail.openRoom made room for the entry.
    void setSupportInRoom(int32_t atom, int32_t value) {
        supportTrail.pushInRoom(&supportCount[atom]);
        supportCount[atom] = value;
    }
    void noteAssignment(int32_t atom, REASON why, const INTERPRETATION& interpretation) {
        if (!backjump.notingReasons) return;
        backjump.reasonOf[atom] = why;
        backjump.assignLevel[atom] = level;
        backjump.assignStamp[atom] = uint32_t(interpretation.atomLog.size());
    }
    void logAssignment(int32_t atom, INTERPRETATION& interpretation) {
        if (!interpretation.recording) return;
        ATOMLOGENTRY& e = interpretation.atomLog.emplace_back();
        e.atom = atom;
        e.oldValue = interpretation.values[atom];
    }
    void countMustBeTrueSupport(int32_t atom);
    void markForCheck(int32_t atom);

    // propagate.cpp
    void prefetchOccurrences(int32_t atom);
    void prefetchConstraints(LISTVIEW<uint32_t> handles);
    void prefetchNextEvent();
    // Whether false atom's rules with it in the head (heads) may still be
    // open. Each such rule counts as a support of the atom until it is
    // satisfied, so with none left every one is, and walking them changes
    // nothing. A single rule is read at the cost of the support count.
    bool headRulesMayBeOpen(int32_t atom, LISTVIEW<uint32_t> heads) const {
        return heads.size() < 2 || supportCount[size_t(atom)] != 0;
    }
    // A constraint record's test after one of its literals became true: with
    // two open literals or more nothing follows (no call); with one, its
    // complement is forced; with none, the constraint is violated (false).
    bool constraintTest(uint32_t* c, INTERPRETATION& interpretation) {
        return c[CONSTRAINT_OPENPOS] + c[CONSTRAINT_OPENNEG] >= 2 || constraintNearlyClosed(c, interpretation);
    }
    bool constraintNearlyClosed(uint32_t* c, INTERPRETATION& interpretation);
    bool weakConstraintTest(int32_t weak, INTERPRETATION& interpretation);
    void satisfyConstraints(LISTVIEW<uint32_t> handles);
    void satisfyManyConstraints(LISTVIEW<uint32_t> handles);
    // Marks the constraint of handle satisfied, logged on counterTrail in
    // the room made at the open level; 1 when it was not marked yet.
    int32_t markSatisfied(uint32_t handle) {
        uint32_t& word = layout.constraintSatisfiedBits[PROGRAMLAYOUT::satisfiedWord(handle)];
        const uint32_t bit = PROGRAMLAYOUT::satisfiedBit(handle);
        if (word & bit) return 0;
        counterTrail.pushInRoom(&word);
        word |= bit;
        return 1;
    }
    void satisfyWeakConstraint(int32_t weak);
    bool supportStep(GROUNDRULE& rule, INTERPRETATION& interpretation);
    bool bodyUpdate(GROUNDRULE& rule, bool positive, int32_t event, INTERPRETATION& interpretation);
    bool firstTrueHead(GROUNDRULE& rule, int32_t atom, INTERPRETATION& interpretation);
    bool furtherTrueHead(GROUNDRULE& rule, INTERPRETATION& interpretation);
    // The bodies of the rules listed became false (none listed: no call).
    bool ruleBodyFalseForAll(LISTVIEW<uint32_t> rules, INTERPRETATION& interpretation) {
        return rules.empty() || ruleBodyFalseForList(rules, interpretation);
    }
    bool ruleBodyFalseForList(LISTVIEW<uint32_t> rules, INTERPRETATION& interpretation);
    void prefetchRules(LISTVIEW<uint32_t> rules) const;
    bool shortenConstraints(int32_t atom, bool positive, INTERPRETATION& interpretation);
    void conflictCleanup();

    // rules.cpp
    // One rule less supports head atom h: support count, unfounded-set queue
    // and what the new count forces. False on a conflict.
    // IN_ROOM: supportTrail's level is open and has room for the entry.
    // GUS false: the unfounded-set step is known to be off.
    template <bool IN_ROOM, bool GUS>
    bool loseSupport(int32_t h, INTERPRETATION& interpretation);
    bool supportRunsOut(int32_t h, int32_t value, INTERPRETATION& interpretation);

    // invariants.cpp
    bool cheapInvariantBroken(const INTERPRETATION& interpretation, INVARIANTFINDING& finding) const;
    bool fullInvariantBroken(const INTERPRETATION& interpretation, INVARIANTFINDING& finding) const;
    bool aggregatesBroken(const INTERPRETATION& interpretation, INVARIANTFINDING& finding) const;

    // aggregates.cpp
    void registerAggregateAtom(int32_t atom);
    void buildAggregateLists(const INTERPRETATION& interpretation);
    void refreshExtremes(int32_t aggregate, int32_t value, INTERPRETATION& interpretation);
    void recomputeMaxExtremes(AGGREGATEFUNCTION& f, INTERPRETATION& interpretation);
    void recomputeMinExtremes(AGGREGATEFUNCTION& f, INTERPRETATION& interpretation);
    void recomputeTimesUpper(int32_t aggregate, INTERPRETATION& interpretation);
};

}  // namespace veltra
