// grounding/store.cpp: turning one satisfied body instance into ground
// records: simplification against the known atoms, rules with their new
// head atoms for the semi-naive delta, constraints and weak constraints.
#include <algorithm>
#include <iostream>

#include "grounding/grounder.h"

namespace veltra {

// The integer value of an aggregate guard under bindings.
static int64_t guardValue(const TERM& guard, const TERM* bindings) {
    // A variable guard takes its value from bindings at the variable's index, and a constant guard
    // is read as it stands; either way the result must be an integer term.
    return integerValue(guard.isVariable() ? bindings[guard.index] : guard);
}

// knownTrue_ maps each true atom to the generation in which it became true. With oldOnly, only
// atoms from earlier generations count. For example, an atom recorded at generation 3 while
// generation_ is 3 is still new and yields false.
bool GROUNDER::isTrueAtom(const ATOM& atom, bool oldOnly) {
    const int32_t* generation = knownTrue_.find(atom);
    return generation && (!oldOnly || *generation < generation_);
}

// Only an atom that newDelta did not already hold is entered in knownTrue_, so a repeated atom
// keeps the generation it first got. The stored copy *it is used, not the argument.
void GROUNDER::addNewTrueAtom(const ATOM& atom) {
    auto [it, isNew] = newDelta->add(newDelta->trueAtoms, atom);
    if (isNew) knownTrue_.insert(*it, generation_);
}

// Checks every generation, not only old ones: a rule whose head already has a true atom under the
// current bindings is satisfied and adds nothing.
bool GROUNDER::isHeadKnownTrue(const RULE& rule) {
    for (const ATOM& h : *rule.head)
        if (isTrueAtom(scratchInstance(h, bindings.data()), false)) return true;
    return false;
}

// Literals that the known atoms decide are dropped, and the rest are interned into groundBody. d
// is the rule pass's current delta, and null in the constraint passes.
void GROUNDER::simplifyGroundBody(GROUNDCONJUNCTION& groundBody, const CONJUNCTION& body, const DELTA* d) {
    for (const LITERAL& l : body.literals) {
        const int32_t p = l.predicate;
        const int32_t kind = predicateTable.kinds[p];
        if (kind == KIND_AGGREGATE) {
            const AGGREGATEATOM& agg = *l.aggregate();
            const AGGREGATEFUNCTION& fn = agg.fn();
            // The literal is dropped when its set predicate has no undefined atoms or when it
            // assigns its guard variable.
            if (noUndefinedAtoms[aggregateSetPredicate(l)] || agg.assignment) continue;
            int64_t lowerValue = guardValue(agg.lowerGuard, bindings.data());
            int64_t upperValue = agg.upperGuard.isVariable() ? guardValue(agg.upperGuard, bindings.data())
                                                             : upperGuardValue(agg.upperGuard);
            // fn.lower and fn.upper bound the values the aggregate can still take. The lower guard
            // holds for all of them when it lies below fn.lower, or equals it and is inclusive.
            // For example, guard 2 against fn.lower 3 holds.
            bool lowerHolds = lowerValue < fn.lower || (agg.lowerInclusive && lowerValue == fn.lower);
            bool upperHolds = upperValue > fn.upper || (agg.upperInclusive && upperValue == fn.upper);
            // A #max or #min without a known true element may have no value,
            // which fails the literal, positive and negated: the guards hold
            // of the value it takes if it has one.
            const bool valued = fn.hasTrueElement();
            // Both guards hold, so the literal is dropped unless the aggregate may have no value.
            // In that case it is kept so the solver can still fail it.
            if (lowerHolds && upperHolds) {  // certainly true if it has a value
                if (!valued) internAggregateLiteral(l, bindings.data(), groundBody);
                continue;
            }
            if (l.negated) {
                // The guards become the closed range [lo, hi] of accepted values. For example,
                // exclusive 5 and 8 give [6, 7]. If fn's range is [0, 4], then lo > fn.upper, so
                // the negated literal is true and is dropped.
                int64_t lo = agg.lowerInclusive ? lowerValue : lowerValue + 1;
                int64_t hi = agg.upperInclusive ? upperValue : upperValue - 1;
                if (!valued) internAggregateValueLiteral(l, bindings.data(), groundBody);
                if (!(lo <= hi && lo <= fn.upper && hi >= fn.lower)) continue;  // the aggregate is false
            }
            // Neither certainly true nor certainly false, so the literal stays undecided in the
            // ground body.
            internAggregateLiteral(l, bindings.data(), groundBody);
            continue;
        }
        if (kind != KIND_IDB) continue;  // EDB and built-ins were decided by the join
        const ATOM& instance = scratchInstance(l, bindings.data());
        if (!l.negated) {
            // Rules read the delta; constraints come after the last merge.
            if (d ? isTrueAtom(instance, true) : trueAtoms.contains(instance)) continue;
        } else if (complete[p]) {
            // A negated literal of a complete predicate is true, and dropped, when the atom is
            // neither known nor pending as undefined. A negated literal of an incomplete predicate
            // is always kept.
            if (noUndefinedAtoms[p]) continue;
            if (!undefinedAtoms.contains(instance) && !(d && d->undefinedAtoms.contains(instance))) continue;
        }
        groundBody.addLiteralIfAbsent(GROUNDLITERAL{internAtom(instance), l.negated});
    }
}

// groundBody_ and groundHead_ are member buffers that are refilled on each call, and their
// addresses are what goes into groundRules.
void GROUNDER::addGroundRule(const RULE& rule, bool& changed) {
    if (!rule.head || rule.head->empty()) return;
    if (isHeadKnownTrue(rule)) return;
    GROUNDCONJUNCTION& body = groundBody_;
    body.literals.clear();
    body.firstNegative = 0;
    if (rule.body) simplifyGroundBody(body, *rule.body, delta.get());
    const bool hasBody = !body.literals.empty();
    // A single head atom with an empty body is a fact before any interning. Otherwise the interned
    // heads are deduplicated, so an empty-body rule with head a | a collapses to one atom and also
    // becomes a fact.
    bool fact = !hasBody && rule.head->size() == 1;
    if (!fact) {
        groundHead_.clear();
        for (const ATOM& h : *rule.head) {
            ATOMID id = internAtom(scratchInstance(h, bindings.data()));
            if (std::find(groundHead_.begin(), groundHead_.end(), id) == groundHead_.end()) groundHead_.push_back(id);
        }
        fact = !hasBody && groundHead_.size() == 1;
    }
    if (fact) {
        const ATOM& a = scratchInstance((*rule.head)[0], bindings.data());
        const int32_t p = a.predicate;
        ATOMSET& undefinedPart = newDelta->undefinedAtoms;
        // A fact first seen as undefined in this iteration moves from the undefined part to the
        // true part. changed and the count are left alone, since they were set when it became
        // undefined.
        if (undefinedPart.contains(a)) {
            // Undefined earlier in this iteration: counted then already.
            addNewTrueAtom(a);
            undefinedPart.byPredicate[p].erase(a);
        } else {
            changed = true;
            addNewTrueAtom(a);
            ++newDeltaCounts[p];
        }
        return;
    }
    groundRules.emplace_back(&groundHead_, hasBody ? &body : nullptr);
    // Each head atom not yet undefined in any of the three sets becomes undefined in newDelta.
    // Clearing noUndefinedAtoms for its predicate stops simplifyGroundBody from dropping
    // aggregates over, or negated literals of, that predicate.
    for (ATOMID h : groundHead_) {
        const ATOM& a = groundAtom(h);
        if (undefinedAtoms.contains(a) || delta->undefinedAtoms.contains(a) || newDelta->undefinedAtoms.contains(a))
            continue;
        newDelta->add(newDelta->undefinedAtoms, a);
        changed = true;
        noUndefinedAtoms[a.predicate] = 0;
        ++newDeltaCounts[a.predicate];
    }
}

// Uses the constraint pass (null delta), so positive literals are checked against trueAtoms. A
// constraint whose whole body simplifies away is violated outright.
void GROUNDER::addGroundConstraint(const CONSTRAINT& constraint) {
    GROUNDCONJUNCTION& body = groundBody_;
    body.literals.clear();
    body.firstNegative = 0;
    simplifyGroundBody(body, constraint.body, nullptr);
    if (!body.literals.empty()) {
        groundConstraints.emplace_back();
        groundConstraints.back().body = body;
        // simplifyGroundBody leaves firstNegative at 0, so the stored copy must recompute it.
        groundConstraints.back().body.recomputeFirstNegative();
        return;
    }
    // When printing, the instantiation is replaced by a single constraint that no answer set can
    // satisfy, and all earlier ground rules and constraints are discarded.
    state = GROUNDER_CONSTRAINT_VIOLATED;
    if (!printInstantiation) return;
    std::cout << "% The following constraint will always be violated\n% :- ";
    printLiterals(std::cout, constraint.body, ", ") << ".\n";
    std::cout << "% so this program does not have any answer set.\n"
                 ":- not a_Constant_Never_Occurring_In_Regular_Programs.\n";
    groundRules.clear();
    groundConstraints.clear();
}

// Weights are stored times 1000 in a 32-bit integer.
constexpr int32_t maxWeight = 2147483;

[[noreturn]] static void weakConstraintError(const char* message, const WEAKCONSTRAINT& w) {
    // stdout is flushed before the message goes to stderr, and the process then exits with status
    // 1.
    std::cout.flush();
    std::cerr << message;
    printProgramWeakConstraint(std::cerr, w) << '\n';
    std::exit(1);
}

void GROUNDER::addGroundWeakConstraint(const WEAKCONSTRAINT& w) {
    GROUNDCONJUNCTION& body = groundBody_;
    body.literals.clear();
    body.firstNegative = 0;
    simplifyGroundBody(body, w.body, nullptr);
    TERM weight = w.weight;
    // A variable weight must be bound to an integer from 0 to maxWeight and is scaled here, so 7
    // becomes 7000. A constant weight is kept as it stands.
    if (weight.isVariable()) {
        const TERM& b = bindings[weight.index];
        if (b.kind != TERM_INTEGER || integerValue(b) < 0)
            weakConstraintError("Weight must be a non-negative integer in ", w);
        if (integerValue(b) > maxWeight) weakConstraintError("Weight must be at most 2147483 in ", w);
        weight = knownIntegerTerm(integerValue(b) * 1000);
    }
    TERM level = w.level;
    // A variable level must be bound to an integer of at least 1 and is used unscaled.
    if (level.isVariable()) {
        const TERM& b = bindings[level.index];
        if (b.kind != TERM_INTEGER || integerValue(b) < 1) weakConstraintError("Level must be a positive integer in ", w);
        level = b;
    }
    // A zero integer weight adds nothing and is not stored. A constraint whose body simplified to
    // nothing goes to violatedWeakConstraints.
    if (weight.kind != TERM_INTEGER || integerValue(weight) != 0) {
        std::vector<GROUNDWEAKCONSTRAINT>& target = body.literals.empty() ? violatedWeakConstraints : groundWeakConstraints;
        target.emplace_back();
        target.back().body = body;
        target.back().body.recomputeFirstNegative();
        target.back().weight = weight;
        target.back().level = level;
    }
    // maxWeakConstraintLevel is raised even when a zero weight kept the constraint from being
    // stored.
    if (level.kind == TERM_INTEGER &&
        static_cast<uint32_t>(integerValue(level)) > static_cast<uint32_t>(maxWeakConstraintLevel))
        maxWeakConstraintLevel = integerValue(level);
}

// Collects the integer levels of both stored lists, ascending and without repeats. For example,
// levels 2, 1, 2 give {1, 2}.
std::vector<int32_t> weakConstraintLevels() {
    std::vector<int32_t> levels;
    for (const auto* list : {&groundWeakConstraints, &violatedWeakConstraints})
        for (const GROUNDWEAKCONSTRAINT& w : *list)
            if (w.level.kind == TERM_INTEGER) levels.push_back(integerValue(w.level));
    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    return levels;
}

}  // namespace veltra
