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
// Controls cut short one after another at a level count twice the last, up
// to 2^oracleCutShortDoublings times the cap: a subtree too costly for the
// search alone (a node deep in a timetabling search that clause learning
// refutes in a few large questions) is otherwise measured again and again at
// the same cap and its level never judged to pay.
constexpr uint32_t oracleCutShortDoublings = 20;
// A level whose questions pay leaves one subtree in oracleExploreEvery to a
// control, so that its estimate stays current at a thirty-second of its
// questions' cost; one whose subtrees' cost is not known yet, one in
// oracleFirstControlAfter. A control is run only once the search's own work
// so far reaches its cap: where the search is cheap and each question dear
// (a large sudoku), holding back the questions below a level to measure it
// would cost more than the whole run so far.
constexpr uint32_t oracleExploreEvery = 32, oracleFirstControlAfter = 8;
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
// the run and a few milliseconds. A question's solver stops at what the
// allowance leaves, but a model test it has begun runs to its end: a
// minimality test over a 2QBF's head cycles can cost more than the solver's
// whole budget, and cut short it loses refutations that pay many times over
// (on random 2QBFs, 7% more work overall and 2.3 times as much on one). No
// question follows until the allowance covers what was spent.
// A small formula's floor is less: oracleFloorTicksPerLiteral ticks per
// literal, at least oracleLeastFloorTicks. The floor is the stake of the
// first climb: where nothing is known of the search's cost, refutations pay
// for the questions above them (oracleUnknownSpareFactor). A false 2QBF of
// 8,000 literals climbs from a question of 80,000 ticks to one of 900,000
// and on to the root; on small counting and pigeonhole programs (300 to
// 1,700 literals) the climb ends in questions that run out, which the whole
// floor made cost a third of a 50 ms run.
constexpr uint64_t oracleFloorTicks = uint64_t(1) << 20;
constexpr uint64_t oracleLeastFloorTicks = uint64_t(1) << 18, oracleFloorTicksPerLiteral = 128;
constexpr uint64_t oracleSearchShareDivisor = 16;
// Sums over the same elements related pairwise by clauses: so many of them
// at most, as pairs grow with the square.
constexpr size_t oracleMostParallelSums = 64;
// A large formula's floor is more: the ticks of one pass over its clauses'
// literals for each oracleLiteralsPerFloorPass of them, up to
// oracleMostFloorPasses passes. A small formula is settled, or seen not to
// pay, within the floor in ticks; a large one that clause learning settles
// and the search does not (a sudoku of 625 cells: 800,000 literals, its first
// answer after some 2,000 passes) needs passes in thousands before its first
// answer, which no share of a cheap search would grant.
constexpr uint64_t oracleLiteralsPerFloorPass = 256, oracleMostFloorPasses = 4096;
// A refutation at a level where the search has never failed alone (at it or
// below) is taken to spare twice what it cost: where the oracle refutes
// every subtree before the search fails in one (a false 2QBF), its
// questions grow as the subtrees do.
constexpr uint64_t oracleUnknownSpareFactor = 2;
// Questions at levels that do not pay since the last one that did, before
// the oracle stops for the run and frees its formula (when it has spent
// more than its refutations spared).
constexpr uint64_t oracleStopAfter = 4096;

// The search's conflicts are given to the oracle's solver as clauses
// (lemmas) while they pay: a solve that ends with oracleLemmaTrial lemmas of
// three or more literals given, and more than oracleLemmasPerUse of them for
// each literal they implied or conflict they found, ends the giving for the
// formula. Where they pay they are used about as often as they are given
// (count-sat, 3-SAT with #count); on pigeonholes one in a hundred is, and
// finding and adding them costs a twelfth of the run.
constexpr uint64_t oracleLemmaTrial = 512, oracleLemmasPerUse = 32;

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

// ---- Clause-learning solver and model checker ----
// One clause-learning solver (checker/sat/cdcl.h) serves the refutation
// oracle and the model checker's unfounded-set tests.
// Learnt clauses kept beyond the solver's formula: at most this many times
// its other clauses' words, or the floor (4 MB of words), whichever is more.
constexpr size_t learntWordsPerClauseWord = 4;
constexpr size_t learntFloorWords = size_t(1) << 20;
// A reduction keeps every learnt clause of LBD up to learntKeptLbd, and
// those up to learntUsedLbd that took part in an analysis since the last
// one: clauses over so few levels propagate often and cost little.
constexpr uint32_t learntKeptLbd = 2, learntUsedLbd = 6;
// The assumptions behind a learnt clause's assumption-level literals are
// found by walking the trail back where it spans at most this many entries
// per such literal, else by a heap of trail positions (a walk costs the
// span, a heap the variables involved and their logarithm).
constexpr size_t shrinkWalkSpanPerLiteral = 32;
// Nor are they sought past shrinkMostVisitsPerLiteral variables visited per
// such literal: the clause then stays as learnt. Deep assumption stacks (the
// oracle under a search of a thousand levels) otherwise spend most of their
// time there, for clauses that shrink little.
constexpr size_t shrinkMostVisitsPerLiteral = 4;
// Conflicts before the first reduction, and how much each moves the next
// one further away: the learnt clauses grow as the square root of the
// conflicts.
constexpr uint64_t firstReduce = 2000, reduceIncrement = 300;
// The arena is compacted once deleted clauses take more than 1 / this of
// it: each word then moves at most a few times over its life.
constexpr size_t collectWhenWastedOneIn = 4;
// A restart comes when the LBD mean of the last restartWindow conflicts
// exceeds the mean of all by 1 / restartMargin (the search has wandered to
// worse clauses); none while the trail is blockingMargin times its usual
// length after blockingAfter conflicts (a model may be near). The usual
// length is an exponential mean with weight trailSmoothing.
constexpr int32_t restartWindow = 50;
constexpr double restartMargin = 0.8, blockingMargin = 1.4, trailSmoothing = 1.0 / 5000;
constexpr uint64_t blockingAfter = 10000;
// Activity decay: clauses by clauseDecay per conflict; variables from
// firstVariableDecay, raised by variableDecayStep every decayRaisePeriod
// conflicts up to finalVariableDecay (quick focus at first, steadier later).
// The model checker starts at checkerVariableDecay: its clause sets are
// answered within a few thousand conflicts, where the faster decay only
// rescales the activities of every variable more often.
constexpr double clauseDecay = 0.999;
constexpr double firstVariableDecay = 0.8, finalVariableDecay = 0.95, variableDecayStep = 0.01;
constexpr uint64_t decayRaisePeriod = 5000;
constexpr double checkerVariableDecay = 0.95;
// The model checker's satisfiability test: clause learning first, within
// the work of checkerFirstPasses look-ahead passes over the clauses; a set
// it leaves open goes to the look-ahead search, which asks clause learning
// again at its backtrack checkerFirstTurn or once its work reaches that of
// the first grant, then at twice each, granting it 1 / checkerTurnShare of
// the search's work so far: the two together cost little more than the
// search alone, and clause learning refutes within it what the search
// would backtrack over at length.
constexpr int64_t checkerFirstPasses = 64, checkerFirstTurn = 32, checkerTurnShare = 4;

// ---- Lookahead reuse ----
// Failed lookaheads are common when more than one lookahead run in this many
// failed: then a failure's reasons are noted at once rather than by a rerun,
// and records of many reads are not kept (the complements of the failures
// change the assignment again and again within the computation).
constexpr uint64_t reuseFailuresCommonOneIn = 16;
// Records of fewer than 2^reuseShortLivedFromClass atoms read are always
// kept; larger ones are kept per size class (log2 of the atoms read) as long
// as enough of them outlive the next computation: reuseSizeClasses classes,
// each judged over a window of reuseSizeWindow records.
constexpr uint32_t reuseShortLivedFromClass = 6;
constexpr uint32_t reuseSizeClasses = 32;
constexpr uint32_t reuseSizeWindow = 512;
// A class is kept while at least one judged record in reuseOutliveOneIn
// outlived the next computation; a class that is not keeps one record in
// reuseSampleOneIn (a power of two) to go on measuring.
constexpr uint32_t reuseOutliveOneIn = 8;
constexpr uint32_t reuseSampleOneIn = 16;
// Records of more than reuseLargeRecord atoms read are kept only while their
// watches fit a budget of reuseLargeBudgetPerAtom per atom plus
// reuseLargeBudgetFloor: lookaheads that each reach most of a large program
// would otherwise leave a quadratic table of watches.
constexpr size_t reuseLargeRecord = 1024;
constexpr size_t reuseLargeBudgetPerAtom = 16;
constexpr size_t reuseLargeBudgetFloor = size_t(1) << 20;
// Reuse weighs itself by the share of the lookaheads' atoms it reused:
// at first looks after computation reuseFirstLook (of the reuseFirstLook - 1
// after the first, which has nothing to reuse) it stops under one atom in
// reuseFirstLookOneIn, after reuseSecondLook under one in
// reuseSecondLookOneIn, and then every reuseWindow computations under one in
// reuseWindowOneIn: a short search that reuses little does not keep records
// to its end, a long one is judged on its recent past.
constexpr uint64_t reuseFirstLook = 4, reuseFirstLookOneIn = 16;
constexpr uint64_t reuseSecondLook = 16, reuseSecondLookOneIn = 64;
constexpr uint64_t reuseWindow = 64, reuseWindowOneIn = 8;
// ... unless the kept units visit under one in reuseUnitsSpareOneIn of the
// atoms that computations without them would (two per atom each).
constexpr uint64_t reuseUnitsSpareOneIn = 8;
// A count (or a #sum of values at least 0) of more than reuseCountApart
// elements, and a rule or constraint of more than reuseItemApart atoms, is
// kept apart: a record keeps its change to it instead of falling with any
// change of its atoms (a change of such an item would drop every record
// that touched it).
constexpr size_t reuseCountApart = 16;
constexpr uint32_t reuseItemApart = 16;
// The checked build compares reused records and kept candidate lists with a
// fresh computation, spending at most one unit of check per
// reuseCheckShareOneIn units of the search's own work (plus the forced
// checks).
constexpr int64_t reuseCheckShareOneIn = 16;

}  // namespace tunables
}  // namespace veltra
