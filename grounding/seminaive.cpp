// grounding/seminaive.cpp: the grounder driver: components in dependency
// order, exit rules once, recursive rules by semi-naive iterations, then
// post-processing, constraints and weak constraints.
#include <algorithm>
#include <cassert>
#include <cstdio>
#include <iomanip>
#include <iostream>

#include "analysis/rewrite.h"
#include "core/options.h"
#include "core/stagetimers.h"
#include "grounding/grounder.h"

namespace veltra {

// Sizes every per-predicate array to the predicate count at construction and creates the shared
// predicate index. A predicate starts complete when it is built-in or aggregate, is not a node of
// the dependency graph, or has no component (componentOf is -1); it then reads as fully known in
// every pass.
GROUNDER::GROUNDER(const DG& dg, bool instantiate) : depgraph(dg), printInstantiation(instantiate) {
    const int32_t n = predicateTable.count;
    delta = std::make_unique<DELTA>();
    newDelta = std::make_unique<DELTA>();
    noUndefinedAtoms.assign(n, 1);
    complete.assign(n, 0);
    atomCount.assign(n, 0);
    deltaCounts.assign(n, 0);
    newDeltaCounts.assign(n, 0);
    predicateIndex = std::make_unique<PREDICATEINDEX>(n);
    for (int32_t p = 0; p < n; ++p) {
        const int32_t kind = predicateTable.kinds[p];
        complete[p] = kind == KIND_BUILTIN || kind == KIND_AGGREGATE || !depgraph.isNode(p) ||
                      depgraph.componentOf[p] == -1;
    }
    // Literals of EDB predicates read edbFacts alone, and the others never
    // read it: it must hold facts of EDB predicates only.
    edbFacts.forEach([&](const ATOM& a) {
        assert(predicateTable.kinds[a.predicate] == KIND_EDB);
        // atomCount starts as the number of EDB facts per predicate; the assert holds only while
        // edbFacts has no fact of another kind.
        ++atomCount[a.predicate];
    });
    // Adds the omitted facts to the estimate of their predicate; a predicate number outside the
    // table is ignored rather than indexed.
    if (omittedFacts.predicate >= 0 && omittedFacts.predicate < n) atomCount[omittedFacts.predicate] += omittedFacts.count;
    trueAtoms.forEach([&](const ATOM& a) {
        // Atoms true before grounding get generation -1. generation_ starts at 0 and only grows,
        // so these atoms never match the current generation and always count as old.
        if (!knownTrue_.find(a)) knownTrue_.insert(a, -1);
    });
}

// Erases the delta's true atoms from knownTrue_ before the sets go. Otherwise isTrueAtom would
// keep finding atoms that are in no set. Only touched predicates are visited, so the cost follows
// the atoms, not the predicate count.
void GROUNDER::clearDelta(DELTA& d) {
    // Normally empty here (merged, or nothing derived); keep knownTrue_ free
    // of atoms that are about to go.
    for (int32_t p : d.touched)
        for (const ATOM& a : d.trueAtoms.atomsOfPredicate(p)) knownTrue_.erase(a);
    d.clear();
}

GROUNDER::~GROUNDER() { cleanup(); }

// Releases all per-run state. It runs after successful grounding, when reportGroundingError stops
// a run, and from the destructor.
void GROUNDER::cleanup() {
    delta.reset();
    newDelta.reset();
    noUndefinedAtoms = {};
    complete = {};
    atomCount = {};
    deltaCounts = {};
    newDeltaCounts = {};
    predicateIndex.reset();
    knownTrue_.clear();
}

static void printInstantiationTime() {
    const TIMER& t = ruleInstantiationTimer;
    // A negative field means the timer was misread; the text replaces the number.
    if (t.seconds < 0 || t.microseconds < 0) {
        std::cerr << "TIMING ERROR.";
    } else {
        char text[32];
        std::snprintf(text, sizeof text, "%5d.%06d", t.seconds, t.microseconds);
        std::cerr << text;
    }
    std::cerr << "   inst. time \n               ------------------------------\n\n";
}

// The rule is grounded under a lower component of one of its heads.
static bool hasLowerHeadComponent(const DG& depgraph, const RULE& rule, int32_t c) {
    if (!rule.head) return false;
    for (const ATOM& h : *rule.head)
        if (static_cast<uint32_t>(depgraph.getComponent(h)) < static_cast<uint32_t>(c)) return true;
    return false;
}

static void startTrace() {
    if (statsGrounding) ruleInstantiationTimer.start();
}

static void endTrace() {
    if (!statsGrounding) return;
    ruleInstantiationTimer.stop();
    printInstantiationTime();
    // Zeroing after printing makes each statement's line show its own time, not a running total.
    ruleInstantiationTimer.seconds = ruleInstantiationTimer.microseconds = 0;
}

// Components are ground in index order, and a component's predicates are marked complete only
// after it finishes. Each component first clears both deltas, grounds its exit rules (indices
// below split) once, then runs recursive rounds until no round sets changed. Any failure returns
// false at once, with exitStatus set by the failing step.
bool GROUNDER::groundProgram(int32_t& exitStatus) {
    bool changed = false;
    const int32_t components = static_cast<int32_t>(depgraph.componentCount());
    for (int32_t c = 0; c < components; ++c) {
        const COMPONENTRULES<RULE> list = depgraph.componentRules[c];
        clearDelta(*delta);
        clearDelta(*newDelta);
        changed = true;
        // Grounds rule k of the component; false when grounding stops.
        auto ground = [&](size_t k, bool isExit, int32_t iteration) {
            const RULE& r = *list.ruleList[k];
            if (checkAggregateRecursion(r, c)) {
                exitStatus = 1;
                return false;
            }
            // A rule with a head in a lower component was ground there; returning true skips it
            // without stopping the pass.
            if (hasLowerHeadComponent(depgraph, r, c)) return true;
            if (statsGrounding) printProgramRule(std::cerr << "               ", r) << '\n';
            startTrace();
            instantiateRule(r, isExit, changed, iteration);
            endTrace();
            return !reportGroundingError(&r, nullptr, nullptr, exitStatus);
        };
        auto pass = [&](size_t from, size_t to, bool isExit, int32_t iteration) {
            for (size_t k = from; k < to; ++k)
                if (!ground(k, isExit, iteration)) return false;
            return true;
        };
        // Exit rules get iteration 1 and read only old atoms; their new atoms land in newDelta and
        // become the first round's delta.
        if (!pass(0, list.split, true, 1)) return false;
        const bool triggered = watchRecursiveRules(list);
        int32_t iteration = 0;
        do {
            changed = false;
            // After the swap, delta holds the previous round's atoms (read by this round). The
            // emptied newDelta collects this round's atoms. Incrementing generation_ moves
            // knownTrue_'s entries of the previous generation from new to old.
            std::swap(delta, newDelta);
            std::swap(deltaCounts, newDeltaCounts);
            ++generation_;
            ++groundingWork.rounds;
            clearDelta(*newDelta);
            // The first recursive round grounds every recursive rule. Later rounds ground only the
            // rules an atom of the delta can fire, if watchRecursiveRules set any rule waiting.
            if (!triggered || iteration == 0) {
                if (!pass(list.split, list.ruleList.size(), false, iteration)) return false;
            } else {
                // Only the rules a new atom can fire, in their order.
                for (uint32_t k : rulesFiredByDelta())
                    if (!ground(k, false, iteration)) return false;
            }
            // The delta has been read, so its atoms join trueAtoms and undefinedAtoms. This
            // changes those sets, which invalidates the index of every incomplete predicate.
            mergeDelta(*delta, deltaCounts);
            resetIncompletePredicates(complete);
            ++iteration;
        } while (changed);
        waitingRules_.clear();
        // Once the loop ends, nothing more of these predicates can be derived, so later components
        // treat them as complete.
        for (int32_t v : depgraph.components[c]) complete[depgraph.nodes[v]->predicate] = 1;
    }

    postprocessingTimer.start();
    if (trueAtoms.size() > 0) postprocessGroundProgram();
    // Postprocessing changes the atom sets the indexes were built from, so every index is dropped;
    // the selectivity figures stay for constraint ordering.
    clearPredicateIndex();
    postprocessingTimer.stop();

    constraintsTimer.start();
    // Constraints and weak constraints are ground once, after all components, as exit passes with
    // iteration 1.
    for (const CONSTRAINT& k : constraints) {
        if (canSkipConstraint(k)) continue;
        if (statsGrounding) printProgramConstraint(std::cerr << "               ", k) << '\n';
        startTrace();
        instantiateConstraint(k, 1);
        endTrace();
        if (reportGroundingError(nullptr, &k, nullptr, exitStatus)) {
            constraintsTimer.stop();
            return false;
        }
    }
    constraintsTimer.stop();
    for (const WEAKCONSTRAINT& w : weakConstraints) {
        if (statsGrounding) printProgramWeakConstraint(std::cerr << "               ", w) << '\n';
        startTrace();
        instantiateWeakConstraint(w, 1);
        endTrace();
        if (reportGroundingError(nullptr, nullptr, &w, exitStatus)) return false;
    }
    // Cleanup runs here only on success; every failure path has already cleaned up in
    // reportGroundingError.
    cleanup();
    return true;
}

// A recursive rule yields an instance in an iteration only when an atom of
// the delta matches one of its recursive body literals (recursiveLiteral, as
// BODYPLAN takes them). Where each of them has a constant argument (or none at
// all), the rule waits for delta atoms with that constant at that place, so
// that an iteration that derived a few atoms grounds the few rules they can
// fire, not every rule of the component (a chain of rules through one
// predicate, written out constant by constant, would take time quadratic in
// its length). The other rules run in every iteration.
namespace {
// A literal's key: its predicate, the place of its first constant argument
// (255 for none, as for a propositional atom) and that constant.
uint64_t waitKey(int32_t predicate, uint32_t place, uint32_t term) {
    // Layout: predicate in bits 40 and up, place in bits 32–39, packed term below. The predicate
    // fits only while it is below 2^24, which watchRecursiveRules checks. Example: predicate 3,
    // place 1, term 0x40000005 give 0x30140000005.
    return uint64_t(uint32_t(predicate)) << 40 | uint64_t(place) << 32 | term;
}
bool keyOf(const LITERAL& l, uint64_t& key) {
    // A literal without arguments keys on place 255 and term 0, which an argument-free delta atom
    // also produces.
    const TERMLIST* terms = l.terms();
    if (!terms || terms->empty()) {
        key = waitKey(l.predicate, 255, 0);
        return true;
    }
    for (size_t i = 0; i < terms->size() && i < 255; ++i) {
        const TERM& t = (*terms)[i];
        // Only the first symbolic or integer argument among the first 255 places counts. A literal
        // with none returns false, and its rule cannot wait.
        if (t.kind == TERM_SYMBOL || t.kind == TERM_INTEGER) {
            key = waitKey(l.predicate, uint32_t(i), packedTerm(t));
            return true;
        }
    }
    return false;
}
}  // namespace

// Files each recursive rule (index split and up) under the key of every recursive body literal, or
// into alwaysRules_ when it cannot wait. Returns whether any rule waits. When none does,
// alwaysRules_ is emptied and every round runs full passes.
bool GROUNDER::watchRecursiveRules(const COMPONENTRULES<RULE>& list) {
    waitingRules_.clear();
    alwaysRules_.clear();
    // Statistics list every rule of every iteration; naive grounding
    // re-joins every rule anyway.
    if (statsGrounding || !OPTIONS.semiNaive) return false;
    std::vector<uint64_t>& keys = waitKeys_;
    for (size_t k = list.split; k < list.ruleList.size(); ++k) {
        const RULE& r = *list.ruleList[k];
        keys.clear();
        // A rule without a body, or a predicate table too large for the key layout, runs in every
        // round.
        bool waits = r.body != nullptr && uint32_t(predicateTable.count) < (1u << 24);
        if (waits) {
            for (const LITERAL& l : r.body->literals) {
                // A rule with any aggregate literal or aggregate predicate runs in every round,
                // even if its recursive literals have constants.
                if (l.isAggregate() || predicateTable.kinds[l.predicate] == KIND_AGGREGATE) {
                    waits = false;
                    break;
                }
                if (!recursiveLiteral(l, complete)) continue;
                uint64_t key = 0;
                if (!keyOf(l, key)) {
                    waits = false;
                    break;
                }
                keys.push_back(key);
            }
        }
        // No recursive literal means no key to wait on, so the rule joins alwaysRules_.
        if (!waits || keys.empty()) {
            alwaysRules_.push_back(uint32_t(k));
            continue;
        }
        for (uint64_t key : keys) waitingRules_[key].push_back(uint32_t(k));
    }
    if (!waitingRules_.empty()) return true;
    alwaysRules_.clear();
    return false;
}

// Each delta atom fires the key at every one of its first 255 argument places. A literal's key
// names one of those places, so every rule with a matching recursive literal is found.
const std::vector<uint32_t>& GROUNDER::rulesFiredByDelta() {
    firedRules_.clear();
    auto fire = [&](uint64_t key) {
        if (auto w = waitingRules_.find(key); w != waitingRules_.end())
            firedRules_.insert(firedRules_.end(), w->second.begin(), w->second.end());
    };
    auto collect = [&](const ATOMSET& part) {
        for (int32_t p : delta->touched) {
            // A predicate beyond the set's per-predicate vector has no atoms in that part.
            if (size_t(p) >= part.byPredicate.size()) continue;
            for (const ATOM& a : part.byPredicate[size_t(p)]) {
                const TERMLIST* terms = a.terms();
                if (!terms || terms->empty()) {
                    fire(waitKey(p, 255, 0));
                    continue;
                }
                for (size_t i = 0; i < terms->size() && i < 255; ++i)
                    fire(waitKey(p, uint32_t(i), packedTerm((*terms)[i])));
            }
        }
    };
    collect(delta->trueAtoms);
    collect(delta->undefinedAtoms);
    // A rule fired by several atoms or literals appears once after sorting and deduplication.
    std::sort(firedRules_.begin(), firedRules_.end());
    firedRules_.erase(std::unique(firedRules_.begin(), firedRules_.end()), firedRules_.end());
    // Merged with the rules that run in every iteration, in list order.
    const size_t fired = firedRules_.size();
    firedRules_.insert(firedRules_.end(), alwaysRules_.begin(), alwaysRules_.end());
    // Each rule index is either waiting or in alwaysRules_, never both. Both runs are ascending,
    // so the merge yields list order without duplicates.
    std::inplace_merge(firedRules_.begin(), firedRules_.begin() + std::ptrdiff_t(fired), firedRules_.end());
    return firedRules_;
}

void GROUNDER::instantiateRule(const RULE& rule, bool isExit, bool& changed, int32_t iteration) {
    ++groundingWork.rulesGrounded;
    // Bindings must cover the head's variables as well as the body's before anything reads them.
    prepareBindings(statementVariableCount(rule.head.get(), rule.body.get()));
    if (!rule.body) {
        addGroundRule(rule, changed);
        return;
    }
    const CONJUNCTION& body = *rule.body;
    // Positive literals (before firstNegative) over a predicate of KIND_UNKNOWN give the rule no
    // instance at all.
    for (size_t i = 0; i < body.firstNegative; ++i)
        if (predicateTable.kinds[body.literals[i].predicate] == KIND_UNKNOWN) return;
    BODYPLAN plan(body, atomCount, &deltaCounts, complete, noUndefinedAtoms, isExit, iteration, delta.get(),
                  rule.generated != 0);
    if (plan.state == PLAN_ERROR) {
        state = GROUNDER_ERROR;
        return;
    }
    if (isExit) {
        if (plan.empty) return;
    } else {
        // In a recursive pass, an empty plan moves the delta role to the next recursive literal.
        // This stops when the plan is exhausted, when the last recursive literal has been tried,
        // or in naive mode, where one plan covers the pass.
        while (plan.empty) {
            if (plan.exhausted || plan.deltaLiteral == plan.lastRecursiveLiteral || !OPTIONS.semiNaive) return;
            plan.nextDeltaLiteral();
            if (plan.state == PLAN_ERROR) {
                state = GROUNDER_ERROR;
                return;
            }
        }
    }
    // Head variables the body does not bind cannot tell instances apart.
    headVariables_.assign(plan.variableWords, 0);
    for (const ATOM& h : *rule.head)
        if (const TERMLIST* terms = h.terms())
            for (const TERM& t : *terms)
                if (t.isVariable() && t.index < plan.variableCount) setVariableBit(headVariables_.data(), t.index);
    joinBody(plan, ITEM_RULE, isExit, &rule, changed, headVariables_.data());
}

void GROUNDER::instantiateConstraint(const CONSTRAINT& constraint, int32_t iteration) {
    prepareBindings(statementVariableCount(nullptr, &constraint.body));
    // Constraints pass no delta counts and run as an exit pass: every literal reads old atoms.
    BODYPLAN plan(constraint.body, atomCount, nullptr, complete, noUndefinedAtoms, true, iteration, delta.get());
    if (plan.state == PLAN_ERROR) {
        state = GROUNDER_ERROR;
        return;
    }
    bool changed = false;
    if (!plan.empty) joinBody(plan, ITEM_CONSTRAINT, true, &constraint, changed, nullptr);
}

void GROUNDER::instantiateWeakConstraint(const WEAKCONSTRAINT& weakConstraint, int32_t iteration) {
    TERM weightLevel[2] = {weakConstraint.weight, weakConstraint.level};
    int32_t count = statementVariableCount(nullptr, &weakConstraint.body);
    // Weight and level may use variables absent from the body. For example, body variables 0–2
    // give count 3, and a weight variable 4 raises it to 5.
    for (const TERM& t : weightLevel)
        if (t.isVariable() && t.index >= count) count = t.index + 1;
    prepareBindings(count);
    BODYPLAN plan(weakConstraint.body, atomCount, nullptr, complete, noUndefinedAtoms, true, iteration, delta.get());
    if (plan.state == PLAN_ERROR) {
        state = GROUNDER_ERROR;
        return;
    }
    bool changed = false;
    if (!plan.empty) joinBody(plan, ITEM_WEAKCONSTRAINT, true, &weakConstraint, changed, nullptr);
}

// Moves the delta's nodes rather than copying them, and zeroes each moved predicate's delta count.
// Each moved atom raises atomCount by one.
void GROUNDER::mergeDelta(DELTA& d, std::vector<int32_t>& counts) {
    // The delta is emptied by the next iteration anyway: move its nodes. An
    // atom moved into trueAtoms leaves undefinedAtoms, where it may stand as
    // the head of an earlier rule instance.
    auto moveNodes = [&](ATOMSET& part, ATOMSET& target, bool leavesUndefined) {
        for (int32_t touchedPredicate : d.touched) {
            if (size_t(touchedPredicate) >= part.byPredicate.size()) continue;
            ATOMORDEREDSET& set = part.byPredicate[touchedPredicate];
            while (!set.empty()) {
                auto node = set.extract(set.begin());
                const int32_t p = node.value().predicate;
                ++atomCount[p];
                counts[p] = 0;
                // An atom now true cannot remain undefined, or it would be counted twice.
                if (leavesUndefined && size_t(p) < undefinedAtoms.byPredicate.size())
                    undefinedAtoms.byPredicate[p].erase(node.value());
                // The target may have fewer per-predicate sets than predicates, so it is widened
                // before it is indexed.
                if (target.byPredicate.size() < size_t(predicateTable.count))
                    target.byPredicate.resize(predicateTable.count);
                // Ascending: a predicate that had no atoms takes them at its end.
                ATOMORDEREDSET& into = target.byPredicate[p];
                into.insert(into.end(), std::move(node));
            }
        }
    };
    moveNodes(d.trueAtoms, trueAtoms, true);
    moveNodes(d.undefinedAtoms, undefinedAtoms, false);
}

// Rebuilds undefinedAtoms from the surviving rules. A rule goes when a head is true (satisfied) or
// a negative literal is true (body false). Survivors lose their true positive literals.
void GROUNDER::postprocessGroundProgram() {
    for (auto& set : undefinedAtoms.byPredicate) set.clear();
    size_t i = 0;
    while (i < groundRules.size()) {
        GROUNDRULE& g = groundRules[i];
        bool remove = false;
        for (ATOMID h : *g.head)
            if (isTrueAtom(groundAtom(h), false)) remove = true;
        if (!remove && g.body)
            for (size_t k = g.body->firstNegative; k < g.body->literals.size(); ++k)
                if (isTrueAtom(groundAtom(g.body->literals[k].atom), false)) remove = true;
        if (remove) {
            // Removal moves the last rule into slot i without advancing i, so the moved rule is
            // examined next; groundRules' order is not kept.
            if (i + 1 != groundRules.size()) g = std::move(groundRules.back());
            groundRules.pop_back();
            continue;
        }
        for (ATOMID h : *g.head) undefinedAtoms.add(groundAtom(h));
        if (g.body) {
            std::vector<GROUNDLITERAL>& ls = g.body->literals;
            size_t kept = 0;
            for (size_t k = 0; k < ls.size(); ++k) {
                const bool drop = k < g.body->firstNegative && isTrueAtom(groundAtom(ls[k].atom), false);
                if (!drop) ls[kept++] = ls[k];
            }
            ls.resize(kept);
            // Dropping positive literals shifts the first negative index, so it is recomputed.
            g.body->recomputeFirstNegative();
            // Every body literal was true: the rule is a (disjunctive) fact.
            if (ls.empty()) g.body.reset();
        }
        ++i;
    }
}

// Compares arity, then per argument: kind, then integer value or table index. Null arguments are
// equal whatever their index. For example, p(1,a) sorts before p(2,a) by the integer value, not by
// the terms' indices.
int compareArgumentLists(const ATOM& a, const ATOM& b) {
    const size_t na = a.arity(), nb = b.arity();
    if (na != nb) return na < nb ? -1 : 1;
    for (size_t i = 0; i < na; ++i) {
        const TERM& x = a.term(i);
        const TERM& y = b.term(i);
        if (x.kind != y.kind) return x.kind < y.kind ? -1 : 1;
        if (x.kind == TERM_INTEGER) {
            const int32_t vx = integerValue(x), vy = integerValue(y);
            if (vx != vy) return vx < vy ? -1 : 1;
        } else if (x.kind != TERM_NULL && x.index != y.index) {
            return x.index < y.index ? -1 : 1;
        }
    }
    return 0;
}

// The only rule of the list with a head atom of literal's predicate.
static const RULE* findOnlyDefiningRule(const COMPONENTRULES<RULE>& list, const ATOM& literal) {
    const RULE* found = nullptr;
    for (const RULE* r : list.ruleList) {
        bool defines = false;
        for (const ATOM& h : *r->head)
            if (h.predicate == literal.predicate) defines = true;
        if (!defines) continue;
        if (found) return nullptr;
        found = r;
    }
    return found;
}

// Returns true when the constraint need not be ground. That happens when a positive IDB literal's
// predicate has no component. It also happens when at least two positive IDB literals over
// distinct predicates have equal argument lists, and all share one defining rule whose head atoms
// all have equal argument lists. Otherwise it returns false.
bool GROUNDER::canSkipConstraint(const CONSTRAINT& k) const {
    const CONJUNCTION& body = k.body;
    const size_t positives = body.firstNegative;
    auto isIdb = [&](size_t i) { return predicateTable.kinds[body.literals[i].predicate] == KIND_IDB; };
    auto hasComponent = [&](int32_t p) { return depgraph.isNode(p) && depgraph.componentOf[p] != -1; };
    size_t first = 0;
    while (first < positives && !isIdb(first)) ++first;
    // A body without a positive IDB literal is always ground.
    if (first == positives) return false;
    const LITERAL& l = body.literals[first];
    if (!hasComponent(l.predicate)) return true;
    const COMPONENTRULES<RULE> list = depgraph.componentRules[depgraph.componentOf[l.predicate]];
    const RULE* defining = findOnlyDefiningRule(list, l);
    if (!defining || first + 1 == positives) return false;
    int32_t n = 1;
    for (size_t i = first + 1; i < positives; ++i) {
        if (!isIdb(i)) continue;
        const LITERAL& m = body.literals[i];
        if (!hasComponent(m.predicate)) return true;
        if (compareArgumentLists(m, l) != 0) return false;
        for (size_t j = 0; j < i; ++j)
            if (body.literals[j].predicate == m.predicate) return false;
        if (findOnlyDefiningRule(list, m) != defining) return false;
        ++n;
    }
    if (n == 1) return false;
    const std::vector<ATOM>& head = *defining->head;
    for (size_t i = 1; i < head.size(); ++i)
        if (compareArgumentLists(head[i], head[0]) != 0) return false;
    return true;
}

bool GROUNDER::reportGroundingError(const RULE* rule, const CONSTRAINT* constraint, const WEAKCONSTRAINT* weak,
                                    int32_t& exitStatus) {
    // A violated constraint leaves exitStatus 0, and only GROUNDER_ERROR prints the statement and
    // sets 1. Any state other than running cleans up and returns true, which stops grounding.
    exitStatus = 0;
    if (state == GROUNDER_ERROR) {
        exitStatus = 1;
        std::cerr << "Error occurs in \n";
        if (rule)
            printProgramRule(std::cerr, *rule);
        else if (weak)
            printProgramWeakConstraint(std::cerr, *weak);
        else
            printProgramConstraint(std::cerr, *constraint);
        std::cerr << '\n';
    }
    if (state == GROUNDER_RUNNING) return false;
    cleanup();
    return true;
}

}  // namespace veltra
