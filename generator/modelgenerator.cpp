// generator/modelgenerator.cpp: construction of the generator, the undo
// machinery of the trails, and the frame of one run.
#include "generator/modelgenerator.h"

#include <algorithm>
#include <cassert>
#include <climits>

#include "checker/modelchecker.h"
#include "core/finish.h"
#include "core/options.h"
#include "generator/heuristics.h"

namespace veltra {

// ---------------------------------------------------------------------------
// Trails.

void AGGREGATETRAIL::restore(const AGGREGATESNAPSHOT& s) {
    // Writes each field the snapshot saved back into its aggregate function. The factor count is
    // put back only while a factor table is attached, which is also the only case in which push
    // reads one.
    AGGREGATEFUNCTION& f = *s.function;
    f.lower = s.lower;
    f.upper = s.upper;
    f.setExtra(s.extra1, s.extra2);
    if (factorCounts) (*factorCounts)[s.aggregate] = s.factors;
}

// Before the first snapshot of a deeper level, one marker is pushed for each level passed over. A
// marker has no function and carries its level in the lower field. For example, with topLevel at
// 1, a push at level 3 adds markers 2 and 3 and then the snapshot.
void AGGREGATETRAIL::push(int32_t level, AGGREGATEFUNCTION* function, int32_t aggregate) {
    while (topLevel < level) entries.push_back(AGGREGATESNAPSHOT{nullptr, 0, 0, ++topLevel, 0, 0, 0});
    const int32_t factors = factorCounts ? (*factorCounts)[aggregate] : 0;
    entries.push_back(AGGREGATESNAPSHOT{function, aggregate, factors, function->lower, function->upper,
                                        function->extra1(), function->extra2()});
}

// Pops snapshots and restores them newest first, so when an aggregate was saved several times its
// oldest snapshot is restored last and it is left as it was before the level. Popping stops at the
// marker for level + 1. For example, undoTo(1) over markers 2 and 3 pops marker 3, goes on, and
// stops after popping marker 2.
void AGGREGATETRAIL::undoTo(int32_t level) {
    // Nothing was pushed above this level, so there is nothing to undo.
    if (level >= topLevel) return;
    while (!entries.empty()) {
        AGGREGATESNAPSHOT s = entries.back();
        entries.pop_back();
        if (s.function)
            restore(s);
        else if (s.lower == level + 1)
            break;
    }
    // The next push above this level lays down its markers again.
    topLevel = level;
}

// Restores every snapshot down to the oldest, which is the state before the first push.
void AGGREGATETRAIL::unwind() {
    while (!entries.empty()) {
        if (entries.back().function) restore(entries.back());
        entries.pop_back();
    }
    // With topLevel at -1, even a push at level 0 first lays down a level-0 marker.
    topLevel = -1;
}

// ---------------------------------------------------------------------------
// Heuristic records.

HEURISTICINFO::HEURISTICINFO(size_t costSlots) {
    // Without cost slots both cost vectors stay null. Assignment copies that null as it is.
    if (costSlots > 0) {
        resultingCost = std::make_unique<COSTVECTOR>(costSlots);
        satisfiedWeakCost = std::make_unique<COSTVECTOR>(costSlots);
    }
}

// Goes through assignment, which copies the counters and makes owned copies of the cost vectors.
HEURISTICINFO::HEURISTICINFO(const HEURISTICINFO& other) { *this = other; }

HEURISTICINFO& HEURISTICINFO::operator=(const HEURISTICINFO& other) {
    // Self-assignment returns early; without it the unique_ptr assignments below would replace the
    // vectors being copied from.
    if (this == &other) return *this;
    // Counters move through a plain array of counterCount values with getCounters and setCounters,
    // not member by member.
    int32_t c[counterCount];
    other.getCounters(c);
    setCounters(c);
    // Each record gets cost vectors of its own, so changing one record's resulting cost leaves the
    // other untouched.
    resultingCost = other.resultingCost ? std::make_unique<COSTVECTOR>(*other.resultingCost) : nullptr;
    satisfiedWeakCost = other.satisfiedWeakCost ? std::make_unique<COSTVECTOR>(*other.satisfiedWeakCost) : nullptr;
    return *this;
}

void HEURISTICINFO::clearCounters() {
    const int32_t zero[counterCount] = {};
    setCounters(zero);
}

// ---------------------------------------------------------------------------
// Construction.

// The inclusive value of a guard; a strict one is read one step inward, a
// guard that is not an integer leaves its side open.
static int64_t guardBound(const TERM& guard, bool inclusive, bool isLower) {
    // A guard that is not an integer leaves its side open. It gets -BOUNDLIMIT as a lower bound
    // and BOUNDLIMIT as an upper bound.
    if (guard.kind != TERM_INTEGER) return isLower ? -BOUNDLIMIT : BOUNDLIMIT;
    int64_t v = integerValue(guard);
    // For example, a strict lower guard 3 gives 4, and a strict upper guard 7 gives 6.
    if (!inclusive) v += isLower ? 1 : -1;
    return v;
}

// A null cost gives a default COSTVECTOR, so the member always owns a vector.
static std::unique_ptr<COSTVECTOR> copyCost(const COSTVECTOR* cost) {
    return std::make_unique<COSTVECTOR>(cost ? *cost : COSTVECTOR());
}

// A null list gives an empty copy. Each value is cast to int32_t.
static std::vector<int32_t> copyList(const std::vector<uint32_t>* list) {
    std::vector<int32_t> copy;
    if (list)
        for (uint32_t v : *list) copy.push_back(static_cast<int32_t>(v));
    return copy;
}

// Reads the global options once, when the generator is built. countLevels is on only at the
// detailed statistics level.
SEARCHSETTINGS searchSettingsFromOptions() {
    SEARCHSETTINGS s;
    s.useHeuristics = OPTIONS.useHeuristics;
    s.negativePT = OPTIONS.negativePT;
    s.ptCacheSize = OPTIONS.ptCacheSize;
    s.complementPT = OPTIONS.complementPT;
    s.canChooseComplementPT = OPTIONS.canChooseComplementPT;
    s.partialChecksForwards = OPTIONS.partialChecksForwards;
    s.printFacts = OPTIONS.printFacts;
    s.satLike = satLike;
    s.countLevels = statsLevel == STATS_DETAILED;
    s.outputFilter = outputFilter;
    s.positiveOutputFilter = positiveOutputFilter;
    return s;
}

// A null maxModels pointer gives 0. optimumKnown starts true only when there are no cost levels.
MODELGENERATOR::MODELGENERATOR(std::vector<GROUNDRULE>* groundRules_, std::vector<GROUNDCONSTRAINT>* groundConstraints_,
                               std::vector<GROUNDWEAKCONSTRAINT>* groundWeakConstraints_, const CONJUNCTION* query_,
                               const ATOMSET* edbFacts_, const ATOMSET* groundTrueAtoms_, const uint32_t* maxModels_,
                               const COSTVECTOR* costBound_, uint32_t checkFlags_, MODELHOOK modelHook_,
                               MODELHOOK candidateFilter_, bool programHasAggregates_, const COSTVECTOR* initialCost_,
                               bool weakConstraintsPresent_, bool inputWeakConstraintsPresent_, bool wcTrace_,
                               bool costBoundGiven_, uint32_t levelCount_, uint32_t aggregateCount_,
                               const std::vector<uint32_t>* criteria, const std::vector<uint32_t>* combineList)
    : groundRules(groundRules_),
      groundConstraints(groundConstraints_),
      groundWeakConstraints(groundWeakConstraints_),
      edbFacts(edbFacts_),
      groundTrueAtoms(groundTrueAtoms_),
      maxModels(maxModels_ ? *maxModels_ : 0),
      checkFlags(checkFlags_),
      settings(searchSettingsFromOptions()),
      modelHook(modelHook_),
      candidateFilter(candidateFilter_),
      programHasAggregates(programHasAggregates_),
      costBound(copyCost(costBound_)),
      initialCost(copyCost(initialCost_)),
      weakConstraintsPresent(weakConstraintsPresent_),
      inputWeakConstraintsPresent(inputWeakConstraintsPresent_),
      wcTrace(wcTrace_),
      optimumKnown(levelCount_ == 0),
      costBoundGiven(costBoundGiven_),
      levelCount(levelCount_),
      aggregateCount(aggregateCount_),
      currentInfo(levelCount_),
      lookaheadInfo(levelCount_),
      complementLookaheadInfo(levelCount_),
      heuristicCriteria(copyList(criteria)),
      combineKinds(copyList(combineList)) {
    (void)query_;
    // Slot 0 holds the rules, slot 1 the constraints and slot 2 the weak constraints.
    groundRecordsAt[0] = ruleRecords = groundRules->data();
    groundRecordsAt[1] = groundConstraints->data();
    groundRecordsAt[2] = groundWeakConstraints->data();
    // Lets the trail save and restore factor counts with the bounds. clearOccurrenceLists replaces
    // the trail and has to attach this again.
    aggregateTrail.factorCounts = &aggregates.timesFactors;
    const int32_t n = groundAtomCount;
    unfoundedSet.assign(n, 0);
    gusScratch.values.assign(n, 0);
    gusScratch.cost = COSTVECTOR(levelCount);

    // The dependency graph is built from the rules only; the empty constraint list keeps
    // constraints out of it.
    static const std::vector<GROUNDCONSTRAINT> noConstraints;
    depgraphTimer.start();
    gdg = std::make_unique<GDG>(*groundRules, noConstraints, DEPGRAPH_GDG_POSITIVE);
    depgraphTimer.stop();
    // The unfounded-set step: every cyclic component without a disjunctive
    // edge inside is queued for the first propagation.
    if ((checkFlags & CHECK_USE_GUS) && gdg->isCyclic()) {
        gdg->computeComponentFlags();
        for (size_t c = 0; c < gdg->componentCount(); ++c) {
            if (!componentQualifiesForGUS(int32_t(c))) continue;
            // The unfounded-set step is switched on by the first component that qualifies, and its
            // queue flags are sized only then.
            if (!gusActive) {
                gusActive = true;
                gusComponentCount = uint32_t(gdg->componentCount());
                gusQueued.assign(gusComponentCount, 0);
            }
            queueComponentForGUS(int32_t(c));
        }
    }

    // Per-atom facts that never change during the generator's life.
    gdg->computeComponentFlags();
    // Kind 1 marks an aggregate atom. Kind 2 marks an atom in a cyclic component that has its
    // disjunctive flag set. Every other atom stays 0.
    atomKind.assign(n, 0);
    aggregates.aggregateAtomSlot.assign(n, -1);
    for (int32_t a = 0; a < n; ++a) {
        const ATOM& atom = groundAtom(a);
        if (predicateTable.isAggregate(atom.predicate) && atom.aggregate()) {
            const AGGREGATEATOM& agg = *atom.aggregate();
            atomKind[a] = 1;
            anyAggregateAtom = true;
            AGGREGATEATOMINFO info;
            // An atom that carries its own function gets -1 here; otherwise it keeps its aggregate
            // index.
            info.aggregate = agg.function ? -1 : agg.aggregateIndex;
            info.lowerGuard = guardBound(agg.lowerGuard, agg.lowerInclusive, true);
            info.upperGuard = guardBound(agg.upperGuard, agg.upperInclusive, false);
            // aggregateAtomSlot maps the atom to its entry in aggregateAtomInfo; every other atom
            // stays -1.
            aggregates.aggregateAtomSlot[a] = static_cast<int32_t>(aggregates.aggregateAtomInfo.size());
            aggregates.aggregateAtomInfo.push_back(info);
            // Aggregate atoms never reach the kind-2 test.
            continue;
        }
        int32_t c = gdg->componentOfSlot(a);
        if (c >= 0 && gdg->isComponentCyclic(c) && gdg->disjunctive[c]) atomKind[a] = 2;
    }

    // Weights and cost slots of the weak constraints.
    maxWeakWeight.assign(levelCount, 0);
    // Maps each weak constraint's level to a cost slot. A slot outside 0 to levelCount - 1 is an
    // internal error. weakWeight and weakSlot follow the order of the weak constraints.
    for (const GROUNDWEAKCONSTRAINT& w : *groundWeakConstraints) {
        int32_t slot = costSlot(integerValue(w.level));
        if (slot < 0 || uint32_t(slot) >= levelCount) internalError("weak constraint level");
        weakWeight.push_back(static_cast<uint64_t>(static_cast<int64_t>(integerValue(w.weight))));
        weakSlot.push_back(slot);
        // Keeps the largest weight in each slot.
        maxWeakWeight[slot] = std::max(maxWeakWeight[slot], weakWeight.back());
    }
}

namespace {
// These are empty inputs for the default constructor. They live here so the pointers in its setup
// stay valid.
std::vector<GROUNDRULE> noRules;
std::vector<GROUNDCONSTRAINT> noGroundConstraints;
std::vector<GROUNDWEAKCONSTRAINT> noWeakConstraints;
const ATOMSET noAtoms;
}  // namespace

MODELGENERATOR::MODELGENERATOR(const GENERATORSETUP& s)
    : MODELGENERATOR(s.groundRules, s.groundConstraints, s.groundWeakConstraints, s.query, s.edbFacts,
                     s.groundTrueAtoms, s.maxModels, s.costBound, s.checkFlags, s.modelHook, s.candidateFilter,
                     s.programHasAggregates, s.initialCost, s.weakConstraintsPresent, s.inputWeakConstraintsPresent,
                     s.wcTrace, s.costBoundGiven, s.levelCount, s.aggregateCount, s.criteria, s.combineList) {}

// An empty program with model checking on; every other setting keeps its default.
static GENERATORSETUP emptySetup() {
    GENERATORSETUP s;
    s.groundRules = &noRules;
    s.groundConstraints = &noGroundConstraints;
    s.groundWeakConstraints = &noWeakConstraints;
    s.edbFacts = s.groundTrueAtoms = &noAtoms;
    s.checkFlags = CHECK_MODEL_CHECKING_ON;
    return s;
}

MODELGENERATOR::MODELGENERATOR() : MODELGENERATOR(emptySetup()) {}

MODELGENERATOR::~MODELGENERATOR() { assert(groundRecordsStayed()); }

// ---------------------------------------------------------------------------
// The frame of a run.

bool MODELGENERATOR::startRun(INTERPRETATION& I, bool forSearch) {
    // Each run starts with every atom undefined.
    I.values.assign(groundAtomCount, TV_UNDEFINED);
    I.mustBeTrueCount = 0;
    I.recording = false;
    I.atomLog.clear();
    I.costLog.clear();
    // The initial cost is used only for a search run, and only when its size matches levelCount;
    // otherwise the run starts from a zero vector.
    I.cost = forSearch && initialCost && initialCost->size() == levelCount ? *initialCost : COSTVECTOR(levelCount);
    searchState = SEARCH_GOES_ON;
    level = 0;
    // A fresh flag set each run. markForCheck does nothing while this is null, as it is after
    // clearOccurrenceLists.
    checkAtoms = std::make_unique<ATOMFLAGS>(groundAtomCount, 0);
    checkAtomList.clear();
    startCheckRun();
    startReasons();
    startNogoods();
    initTimer.start();
    // The data structures must exist before the initial propagation reads them.
    initDataStructures(I);
    initTimer.stop();
    if (forSearch) markHeadCycleRules();
    wellFoundedTimer.start();
    initiallyInconsistent = !propagateInitial(I);
    wellFoundedTimer.stop();
    // After a search run's initial propagation, initialCost holds the cost that propagation
    // reached.
    if (forSearch) initialCost = std::make_unique<COSTVECTOR>(I.cost);
    return !initiallyInconsistent;
}

void MODELGENERATOR::endRun(INTERPRETATION& I) {
    // The trails are unwound first, restoring the counters and bounds to their values before the
    // run. clearOccurrenceLists then replaces the trails, and anything left on them would be lost
    // unrestored.
    counterTrail.unwind();
    supportTrail.unwind();
    aggregateTrail.unwind();
    clearOccurrenceLists();
    I.atomLog.clear();
    I.costLog.clear();
    level = 0;
}

// Pushes the interpretation's markers before the level rises. The mark it returns lets leaveLevel
// cut the check-atom list and the offers back to their sizes at entry.
LEVELMARK MODELGENERATOR::enterLevel(INTERPRETATION& I) {
    I.pushMarkers();
    ++level;
    return LEVELMARK{checkAtomList.size(), offers.cleared.size()};
}

void MODELGENERATOR::leaveLevel(INTERPRETATION& I, const LEVELMARK& mark) {
    assert(level > 0);
    undoLevel<false>(I, &mark);
    if constexpr (checkingInvariants) checkInvariants(I, "level exit");
}

template <bool LOOKAHEAD>
void MODELGENERATOR::undoLevel(INTERPRETATION& I, const LEVELMARK* mark) {
    // Lowered first, so that undoTo(level) on each trail removes everything pushed at the level
    // being left.
    --level;
    // The reuse notes what is undone while the log still holds it (its
    // own lookaheads' changes leave nothing to note).
    if (!LOOKAHEAD && reuse.on()) reuse.levelUndoing(*this, I);
    // The unfounded-set step and the extremes read the values before they go.
    if (gusActive) unparkUndoneAtoms(I);
    // Runs before undoToMarkers, while the values being undone can still be read.
    if (!aggregates.extremeMemberships.items.empty()) aggregates.uncountUndoneTrueElements(I);
    // The difference in log size is the number of atoms undone, which is added to pathAtoms.
    const size_t logBefore = I.atomLog.size();
    I.undoToMarkers();
    if (!LOOKAHEAD) {
        work.pathAtoms += logBefore - I.atomLog.size();
        // The nogood scan position never points past the shortened log.
        nogoods.scanned = std::min(nogoods.scanned, I.atomLog.size());
        if (oracle.on) oracle.noteUndo(I.atomLog.size(), level);
    }
    if (!aggregates.decidedTrail.empty()) aggregates.undoDecidedSuffixes(level);
    counterTrail.undoTo(level);
    supportTrail.undoTo(level);
    // A trail that never received an entry has nothing to undo.
    if (!aggregateTrail.entries.empty()) aggregateTrail.undoTo(level);
    // A lookahead stops here and leaves check atoms, reuse notes and offers as they are.
    if (LOOKAHEAD) return;
    // The lookaheads unmark their own checked atoms (lookaheadBothSides).
    while (checkAtomList.size() > mark->checkAtomCount) {
        (*checkAtoms)[checkAtomList.back()] = 0;
        checkAtomList.pop_back();
    }
    if (reuse.on()) reuse.levelUndone(I.atomLog.size(), supportTrail.entries.size());
    offers.restore(mark->offerClearedCount);
}

// The template is defined in this file, so both variants are instantiated here.
template void MODELGENERATOR::undoLevel<true>(INTERPRETATION&, const LEVELMARK*);
template void MODELGENERATOR::undoLevel<false>(INTERPRETATION&, const LEVELMARK*);

void MODELGENERATOR::markForCheck(int32_t atom) {
    // The flag keeps each atom on checkAtomList at most once.
    if (!checkAtoms || (*checkAtoms)[atom]) return;
    (*checkAtoms)[atom] = 1;
    checkAtomList.push_back(static_cast<uint32_t>(atom));
}

// The atom must be undefined. TV_ASSUMED makes it true, marks it for checking and counts it in
// currentInfo when it lies in a head-cycle component. Any value other than TV_ASSUMED or
// TV_MUSTBETRUE makes it false.
void MODELGENERATOR::assignChoice(int32_t atom, int32_t value, INTERPRETATION& I) {
    assert(I.values[atom] == TV_UNDEFINED);
    const REASON choice{REASON_CHOICE, 0};
    switch (value) {
    case TV_ASSUMED:
        setTrueDirectly(atom, I, choice);
        markForCheck(atom);
        if (inHeadCycleComponent(atom)) ++currentInfo.madeTrueInHeadCycles;
        break;
    case TV_MUSTBETRUE: setMustBeTrue(atom, I, choice); break;
    default: setFalse(atom, I, choice); break;
    }
}

void MODELGENERATOR::clearOccurrenceLists() {
    aggregateMemberships.clear();
    aggregateAtoms.clear();
    headOccurrences.clear();
    posBodyOccurrences.clear();
    negBodyOccurrences.clear();
    // Swapping with an empty vector frees the capacity, which clear would keep.
    std::vector<uint32_t>().swap(headSplit);
    std::vector<uint32_t>().swap(posBodySplit);
    posConstraintOccurrences.clear();
    negConstraintOccurrences.clear();
    layout.release();
    posWeakOccurrences.clear();
    negWeakOccurrences.clear();
    std::vector<int32_t>().swap(supportCount);
    std::vector<bool>().swap(ptTriedPositive);
    std::vector<bool>().swap(ptTriedNegative);
    std::vector<int32_t>().swap(ptPositiveWeight);
    std::vector<int32_t>().swap(ptNegativeWeight);
    // Fresh trails, so the next run starts from level -1 with no entries.
    counterTrail = UNDOTRAIL<uint32_t>();
    supportTrail = UNDOTRAIL<int32_t>();
    aggregateTrail = AGGREGATETRAIL();
    // The new aggregate trail has to be pointed at the factor table again, or push and restore
    // would skip the factor counts.
    aggregateTrail.factorCounts = &aggregates.timesFactors;
    checkAtoms.reset();
    checkAtomList.clear();
    eventQueue.clear();
    // Emptying the queue flags lets every component be queued again in a later run.
    if (gusActive) {
        std::fill(gusQueued.begin(), gusQueued.end(), 0);
        gusComponentQueue.clear();
    }
    // Once the optimum is known, the cost bound is dropped and becomes null.
    if (optimumKnown) costBound.reset();
}

}  // namespace veltra
