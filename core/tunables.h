// core/tunables.h: every number that steers a self-throttling policy of the
// search, one row each: its value, what it bounds and why. None changes an
// answer set, their order or a verdict; they decide only how much work is
// spent on the way. Work is counted in ticks: memory touches of the solvers
// and passes, a measure of time that does not depend on the machine. The
// policies apply them through core/budget.h.
#pragma once
#include <cstddef>
#include <cstdint>

namespace veltra {
namespace tunables {

// ---- Work units ----
// Ticks per atom the search's propagations assign (lookaheads included, each
// lookahead counting one more) and per unit of the model checker's work: what
// one costs beside a tick of the clause-learning solver, measured on
// counting, pigeonhole, 2QBF and knapsack programs (within a factor of 3).
constexpr uint64_t ticksPerSearchAtom = 6;
constexpr uint64_t ticksPerCheckWork = 2;

// ---- The refutation oracle ----
// A level pays when its questions' refutations, each weighed by a failed
// subtree's cost to the search alone, come to oracleMargin times what its
// questions cost; a refutation counts as sparing a subtree's cost divided by
// it. The margin covers that the subtrees a question refutes within its
// budget are the easier ones, for the search too.
constexpr float oracleMargin = 2;
// The window of the moving means of a level's costs.
constexpr uint32_t oracleMeanWindow = 16;
// How a failed subtree's cost grows per level upwards, where too few levels
// have been searched alone to fit it, and the bounds of the fit (refitted
// every oracleRefitEvery samples).
constexpr float oracleDefaultGrowth = 2;
constexpr double oracleLeastGrowth = 1.05, oracleMostGrowth = 4;
constexpr uint32_t oracleRefitEvery = 16;
// A control (a subtree left to the search alone) is cut short once the search
// has spent oracleControlFactor times a question's cost at its level there:
// it then counts as costing that much, and questions resume inside it.
constexpr float oracleControlFactor = 4;
// A level whose questions pay leaves one subtree in oracleExploreEvery to a
// control, so that its estimate stays current at a sixteenth of its
// questions' cost; one whose subtrees' cost is not known yet, one in
// oracleFirstControlAfter.
constexpr uint32_t oracleExploreEvery = 16, oracleFirstControlAfter = 4;
// A level that does not pay is measured by controls only while at least
// this share of its questions refute: below it, its subtrees' cost decides
// nothing.
constexpr float oracleLeastShareForControl = 0.25f;
// A level that does not pay is asked again after this many skips, then
// after twice as many each time (a DELAY, up to the most): a level whose
// subtrees grow is seen to pay, at a cost logarithmic in its skips.
constexpr uint32_t oracleFirstSkipsBeforeAsk = 16, oracleMostSkipsBeforeAsk = uint32_t(1) << 20;
// A question's budget is oracleBudgetFactor times the search's cost of a
// failed subtree at its level, as estimated, but never below this many
// ticks (nor a control's cap).
constexpr float oracleBudgetFactor = 2;
constexpr int64_t oracleLeastTickBudget = 5000;
// The oracle's spending is bounded (a SHARE) by what its refutations spared,
// plus a share of the search's own work (1 / oracleSearchShareDivisor), plus
// a floor: on a program whose questions never pay it costs a sixteenth of
// the run and a few milliseconds. No question may spend past that allowance.
constexpr uint64_t oracleFloorTicks = uint64_t(1) << 20;
constexpr uint64_t oracleSearchShareDivisor = 16;
// A refutation at a level where the search has never failed alone (at it or
// below) is taken to spare twice what it cost: where the oracle refutes
// every subtree before the search fails in one (a false 2QBF), its
// questions grow as the subtrees do.
constexpr uint64_t oracleUnknownSpareFactor = 2;
// Questions at levels that do not pay since the last one that did, before
// the oracle stops for the run and frees its formula (when it has spent
// more than its refutations spared).
constexpr uint64_t oracleStopAfter = 4096;

// The formula is built once the search has failed this often: where it
// never fails, the oracle costs nothing.
constexpr uint64_t oracleFailuresBeforeBuild = 1;
// A question's conflicts (a LIMIT): doubled after one runs out, halfway
// back to the least after one is answered. Most questions that are answered
// at all are answered within a few hundred conflicts; the most keeps one
// hard question from costing more than many easy ones.
constexpr int64_t oracleFirstConflicts = 1000, oracleLeastConflicts = 1000, oracleMostConflicts = 100000;
// Questions are solved only gap levels below the deepest level known to
// hold an answer set below it, gap doubling with each answer set found up to
// the most (a path of n levels without failure costs log n solves); after a
// failure gap falls to a floor that doubles with each answer set found up
// to its most, so that where questions keep finding answer sets the
// search's failures are its own business.
constexpr int32_t oracleMostGap = int32_t(1) << 20, oracleMostGapFloor = 64;
// The solver's tests of partial assignments for unfounded sets (with head
// cycles) run at every interval-th decision: the interval (a DELAY) halves
// when a test learns a formula and doubles when not. A test costs a pass
// over the program; a decision costs far less.
constexpr uint32_t oracleFirstPartialInterval = 32, oracleMostPartialInterval = uint32_t(1) << 16;
// Questions with costs (weak constraints) are judged once (a TRIAL), when
// the solver has analysed this many conflicts, by their number per
// refutation: above the price the run goes on without costs. Knapsacks and
// weighted cycles stay below 300 at that point, weighted vertex covers (most
// questions run out, the few refutations spare the search little) come to
// 700 to 2,800.
constexpr uint64_t oracleCostTrialConflicts = 30000, oracleCostPrice = 500;

// ---- Backjumping and nogoods ----
// Backjumping is given up for the rest of a run (a TRIAL) where, after this
// many conflict walks, fewer than one walk in backjumpWalksPerSkip let a
// level be skipped: the walks then only cost (chronological backtracking
// keeps every level set kept so far true).
constexpr uint64_t backjumpTrialWalks = 8192, backjumpWalksPerSkip = 256;
// Longer nogoods rarely meet again and cost a watch test each time.
constexpr size_t nogoodMostLiterals = 64;
// Literals kept at most (a CAP) by the search's nogoods, past which every
// nogood is dropped and learning starts afresh, and by the conflicts of the
// search given to the oracle as clauses, past which no more are given: 4 M
// literals each, so that memory stays bounded over a long run.
constexpr uint64_t learntLiteralsCap = uint64_t(1) << 22;

// ---- Partial model checks ----
// A forward partial check runs at the level a partialCheckStep-th of the
// way from the last passed check towards the last candidate: far enough
// down to catch an unfounded choice early, near enough to the passed one
// not to repeat its work.
constexpr uint32_t partialCheckStep = 3;

// ---- Invariant checks (the checked build) ----
// A full check of the search's invariants costs about one unit per atom and
// per literal; amortised over the calls it stays below this many units per
// call, plus a full check at every call whose number is a power of two.
constexpr uint64_t invariantUnitsPerCall = 512;

// ---- The clause-learning solver ----
// Learnt clauses kept beyond the solver's formula: at most this many times
// its other clauses' words, or the floor (4 MB of words), whichever is more.
constexpr size_t learntWordsPerClauseWord = 4;
constexpr size_t learntFloorWords = size_t(1) << 20;

}  // namespace tunables
}  // namespace veltra
