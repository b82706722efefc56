// grounding/bodyplan.cpp: the plan of one body for one instantiation pass:
// the semi-naive source of every literal, the size-sorted order, built-ins
// moved behind their binders, and the variables aggregates share.
#include <climits>
#include <iostream>

#include "core/finish.h"
#include "core/options.h"
#include "grounding/grounder.h"

namespace veltra {

// Calls f(variable number, argument position) for every variable argument.
template <class F>
static void forEachVariable(const ATOM& atom, F f) {
    // terms() can be null for an atom without arguments; i is passed on as the argument position.
    if (const TERMLIST* terms = atom.terms())
        for (size_t i = 0; i < terms->size(); ++i)
            if ((*terms)[i].isVariable()) f((*terms)[i].index, i);
}

// Returns one more than the highest variable index found in the head atoms, the body, aggregate
// guards, element terms and nested aggregate bodies, so it is a bound and not a count of distinct
// variables.
int32_t statementVariableCount(const std::vector<ATOM>* head, const CONJUNCTION* body) {
    int32_t count = 0;
    auto note = [&](const TERM& t) {
        // Gaps count too: variables 0 and 3 alone give 4.
        if (t.isVariable() && t.index >= count) count = t.index + 1;
    };
    auto noteAtom = [&](const ATOM& a) {
        if (const TERMLIST* terms = a.terms())
            for (const TERM& t : *terms) note(t);
    };
    if (head)
        for (const ATOM& h : *head) noteAtom(h);
    // Aggregate bodies may hold aggregates: walk them with a stack (which
    // allocates only when the body has an aggregate).
    std::vector<const CONJUNCTION*> pending;
    // Walks the body first, then each stacked aggregate body, last pushed first; c is cleared at
    // the end of a pass, so the loop stops once the stack is empty.
    for (const CONJUNCTION* c = body; c;) {
        for (const LITERAL& l : c->literals) {
            if (!l.isAggregate()) {
                noteAtom(l);
                continue;
            }
            const AGGREGATEATOM& agg = *l.aggregate();
            // A guard that is not a variable is ignored by note.
            note(agg.lowerGuard);
            note(agg.upperGuard);
            for (const TERM& t : agg.fn().elementTerms) note(t);
            pending.push_back(&agg.fn().body);
        }
        c = nullptr;
        if (!pending.empty()) {
            c = pending.back();
            pending.pop_back();
        }
    }
    return count;
}

// The first literal of an aggregate's body, or null.
static const LITERAL* firstAggregateLiteral(const LITERAL& l) {
    const AGGREGATEFUNCTION& fn = l.aggregate()->fn();
    return fn.body.empty() ? nullptr : &fn.body.literals[0];
}

// Sets up the per-literal arrays, gives each recursive literal its semi-naive source and sorts the
// positive literals into order. Returns early with exhausted set when a literal is empty and no
// later delta choice can help. Otherwise built-ins are then moved behind their binders.
BODYPLAN::BODYPLAN(const CONJUNCTION& b, const std::vector<int32_t>& atoms, const std::vector<int32_t>* deltas,
                   const std::vector<uint8_t>& completeFlags, const std::vector<uint8_t>& noUndefined, bool exit,
                   int32_t iteration, const DELTA* d, bool generatedBody)
    : body(b),
      isExit(exit),
      atomCount(atoms),
      deltaCounts(deltas),
      complete(completeFlags),
      noUndefinedAtoms(noUndefined),
      delta(d) {
    literalCount = static_cast<int32_t>(body.size());
    positiveCount = static_cast<int32_t>(body.firstNegative);
    order.assign(literalCount, -1);
    recursive.assign(literalCount, 0);
    // Literals that are not recursive keep SOURCE_OLD.
    source.assign(literalCount, SOURCE_OLD);
    position.assign(literalCount, 0);
    variableCount = statementVariableCount(nullptr, &body);
    variableWords = veltra::variableWords(variableCount);
    // One bitset of variableWords words per literal, filled by collectAggregateVariables.
    aggregateVariables.assign(size_t(literalCount) * variableWords, 0);

    // First sweep: sources and variable occurrences.
    VARIABLEARRAY<int32_t> occurrences(variableCount, 0);
    bool recursiveSeen = false;
    for (int32_t i = 0; i < literalCount; ++i) {
        const LITERAL& l = literal(i);
        const int32_t p = l.predicate;
        const int32_t kind = predicateTable.kinds[p];
        if (kind == KIND_BUILTIN && p > BUILTIN_GE && OPTIONS.maxInt == -1) internalError("#maxint undefined");
        // Exit rules mark no literal recursive. Under semi-naive evaluation the first recursive
        // literal becomes the delta literal (reading both sources in iteration 0), and later ones
        // read both. Recursive literals at 1 and 3 in iteration 2 give source[1] = DELTA,
        // source[3] = BOTH, deltaLiteral = 1, lastRecursiveLiteral = 3.
        if (!isExit && recursiveLiteral(l, complete)) {
            recursive[i] = 1;
            lastRecursiveLiteral = i;
            if (recursiveSeen || !OPTIONS.semiNaive) {
                source[i] = SOURCE_BOTH;
            } else {
                deltaLiteral = i;
                source[i] = iteration != 0 ? SOURCE_DELTA : SOURCE_BOTH;
            }
            recursiveSeen = true;
        }
        if (kind == KIND_AGGREGATE) {
            state = PLAN_HAS_AGGREGATE;
            const AGGREGATEATOM& agg = *l.aggregate();
            // An aggregate counts its guards (the upper one only if it differs from the lower) and
            // the variables of its body's first literal.
            if (agg.lowerGuard.isVariable()) ++occurrences[agg.lowerGuard.index];
            if (agg.upperGuard.isVariable() && agg.upperGuard != agg.lowerGuard) ++occurrences[agg.upperGuard.index];
            if (const LITERAL* first = firstAggregateLiteral(l))
                forEachVariable(*first, [&](int32_t v, size_t) { ++occurrences[v]; });
        } else {
            forEachVariable(l, [&](int32_t v, size_t) { ++occurrences[v]; });
        }
    }
    // highestVariable is set only if some variable occurs; otherwise it keeps its prior value.
    for (int32_t v = 0; v < variableCount; ++v)
        if (occurrences[v] > 0) highestVariable = v;

    // Second sweep: the positive literals into order.
    const int32_t reordering = OPTIONS.bodyReordering;
    bool builtinSeen = false;
    for (int32_t j = 0; j < positiveCount; ++j) {
        // Single-use literals fill order from slot positiveCount - 1 downward, so g is the next
        // free front slot.
        const uint32_t s = literalSize(j);
        const int32_t g = j - trailingCount;
        const LITERAL& l = literal(j);
        // An empty literal ends the plan unless it is the delta literal and a later recursive
        // literal can take over the delta role. With reordering on, it goes to the front, or to
        // the back if it is single-use.
        if (s == 0) {
            empty = true;
            if (source[j] != SOURCE_DELTA || deltaLiteral == lastRecursiveLiteral) {
                exhausted = true;
                return;  // incomplete plan: never joined
            }
            if (reordering == 0) {
                order[g] = j;
            } else if (isSingleUse(l, occurrences.data())) {
                order[positiveCount - 1 - trailingCount] = j;
                ++trailingCount;
            } else {
                for (int32_t k = g; k > 0; --k) order[k] = order[k - 1];
                order[0] = j;
            }
        } else if (reordering == 0) {
            order[g] = j;
            if (predicateTable.kinds[l.predicate] == KIND_BUILTIN) builtinSeen = true;
        } else if (isSingleUse(l, occurrences.data())) {
            order[positiveCount - 1 - trailingCount] = j;
            ++trailingCount;
        } else {
            // Insertion by size, ascending; equal sizes keep body order. With sizes [2, 5] placed,
            // s = 3 shifts the 5 right and gives [2, 3, 5].
            int32_t k = g;
            while (k > 0 && literalSize(order[k - 1]) > s) {
                order[k] = order[k - 1];
                --k;
            }
            order[k] = j;
        }
        // nextDeltaLiteral compares against this size when the delta role moves on.
        if (j == deltaLiteral) deltaSize = s;
    }
    // Negative literals keep their body positions after the positives.
    for (int32_t k = positiveCount; k < literalCount; ++k) order[k] = k;
    // position is the inverse of order.
    for (int32_t k = 0; k < literalCount; ++k) position[order[k]] = k;

    // Under -OGo0 a comparison before its binders ends the run, unless the
    // system wrote the body: then its built-ins move behind their binders.
    if (builtinSeen) compensateBuiltins(generatedBody ? 1 : 0);
    collectAggregateVariables();
    // An empty plan skips the reordering passes.
    if (empty) return;
    if (reordering == 1)
        compensateBuiltins(1);
    else if (reordering == 2)
        orderBody();
}

// Estimated tuple count for literal i. An aggregate gets UINT32_MAX so it sorts last. For a
// derived predicate with 10 atoms and 3 in the delta: OLD gives 10, DELTA gives 3, BOTH gives 13.
uint32_t BODYPLAN::literalSize(int32_t i) const {
    const int32_t p = literal(i).predicate;
    switch (predicateTable.kinds[p]) {
    case KIND_EDB: return static_cast<uint32_t>(atomCount[p]);
    case KIND_BUILTIN: return 1;
    case KIND_AGGREGATE: return UINT32_MAX;
    default: break;
    }
    // Without delta counts the delta part is 0.
    const uint32_t inDelta = deltaCounts ? static_cast<uint32_t>((*deltaCounts)[p]) : 0;
    if (source[i] == SOURCE_OLD) return static_cast<uint32_t>(atomCount[p]);
    if (source[i] == SOURCE_DELTA) return inDelta;
    return static_cast<uint32_t>(atomCount[p]) + inDelta;
}

// True only for a non-aggregate literal with at least one argument, where every argument is a
// variable occurring in exactly one literal.
bool BODYPLAN::isSingleUse(const LITERAL& l, const int32_t* occurrences) const {
    if (l.isAggregate()) return false;
    const TERMLIST* terms = l.terms();
    if (!terms || terms->empty()) return false;
    for (const TERM& t : *terms)
        if (!t.isVariable() || occurrences[t.index] != 1) return false;
    return true;
}

void BODYPLAN::swapPositions(int32_t a, int32_t b) {
    std::swap(order[a], order[b]);
    position[order[a]] = a;
    position[order[b]] = b;
}

void BODYPLAN::moveTo(int32_t from, int32_t to) {
    const int32_t moving = order[from];
    if (from < to)
        for (int32_t k = from; k < to; ++k) order[k] = order[k + 1];
    else
        for (int32_t k = from; k > to; --k) order[k] = order[k - 1];
    order[to] = moving;
    const int32_t lo = from < to ? from : to, hi = from < to ? to : from;
    // Only the slots between from and to changed, so only their positions are refreshed.
    for (int32_t k = lo; k <= hi; ++k) position[order[k]] = k;
}

// Hands the delta role to the next recursive literal after the current one; the old delta literal
// reads the old atoms from now on. Its size may change, so it is re-sorted within the front part.
void BODYPLAN::nextDeltaLiteral() {
    empty = false;
    const int32_t reordering = OPTIONS.bodyReordering;
    const int32_t d = deltaLiteral;
    source[d] = SOURCE_OLD;
    const uint32_t s = literalSize(d);
    // If the old delta literal has no old atoms, no later join can match, so the plan is
    // exhausted.
    if (s == 0) {
        empty = exhausted = true;
        return;
    }
    const int32_t limit = positiveCount - trailingCount;
    // Re-sorts by bubbling within the front part: a smaller literal moves toward slot 0, a larger
    // one moves back but never past an aggregate.
    if (reordering != 0 && position[d] < limit) {
        int32_t p = position[d];
        if (s < deltaSize) {
            while (p > 0 && literalSize(order[p - 1]) > s) {
                swapPositions(p - 1, p);
                --p;
            }
        } else if (s > deltaSize) {
            while (p < limit - 1 && !literal(order[p + 1]).isAggregate() && literalSize(order[p + 1]) < s) {
                swapPositions(p, p + 1);
                ++p;
            }
        }
    }
    int32_t next = d + 1;
    while (next < literalCount && !recursive[next]) ++next;
    deltaLiteral = next;
    source[next] = SOURCE_DELTA;
    const uint32_t s2 = literalSize(next);
    // An empty new delta literal that is the last recursive one returns without reordering.
    // Otherwise it is moved to the front.
    if (s2 == 0) {
        empty = true;
        if (next == lastRecursiveLiteral) return;
        if (reordering != 0 && position[next] < limit) moveTo(position[next], 0);
    } else if (reordering != 0) {
        int32_t p = position[next];
        if (p < limit && p != 0)
            while (p > 0 && literalSize(order[p - 1]) > s2) {
                swapPositions(p - 1, p);
                --p;
            }
    }
    deltaSize = s2;
    // The join restarts from the first literal of the order.
    cursor = 0;
    if (!empty) {
        if (reordering == 1)
            compensateBuiltins(1);
        else if (reordering == 2)
            orderBody();
    }
    // Recomputed on each call, because the order and sources have changed.
    collectAggregateVariables();
}

// Walks the order, marking the variables bound by earlier literals that are neither built-ins nor
// aggregates. Each built-in claims its still-unbound variables. Mode 0 only checks, and exits on a
// comparison over its allowance; mode 1 moves such a built-in behind the literals that bind its
// claims.
void BODYPLAN::compensateBuiltins(int32_t mode) {
    // CLAIMED: by an earlier built-in; OWN: by the one being placed.
    enum : uint8_t { UNBOUND, BOUND, CLAIMED, OWN };
    VARIABLEARRAY<uint8_t> mark(variableCount, UNBOUND);
    const int32_t limit = literalCount - trailingCount;
    int32_t k = 0;
    while (k < limit) {
        const LITERAL& l = at(k);
        const int32_t p = l.predicate;
        const int32_t kind = predicateTable.kinds[p];
        if (kind != KIND_BUILTIN) {
            if (kind != KIND_AGGREGATE) forEachVariable(l, [&](int32_t v, size_t) { mark[v] = BOUND; });
            ++k;
            continue;
        }
        int32_t claimed = 0;
        forEachVariable(l, [&](int32_t v, size_t) {
            if (mark[v] == UNBOUND) {
                mark[v] = OWN;
                ++claimed;
            }
        });
        // A comparison needs all its variables bound; other built-ins may leave one unbound.
        const bool comparison = p <= BUILTIN_GE;
        const int32_t allowance = comparison ? 0 : 1;
        // l's own claims stay claimed for the built-ins after it.
        auto settle = [&]() {
            forEachVariable(l, [&](int32_t v, size_t) {
                if (mark[v] == OWN) mark[v] = CLAIMED;
            });
        };
        if (claimed <= allowance) {
            settle();
            ++k;
            continue;
        }
        if (mode == 0) {
            settle();
            if (comparison) {
                std::cout.flush();
                std::cerr << "Simple built-in predicate used on unbound parameters.\n"
                             "Could not compensate due to -OGo0 - giving up.\n";
                std::exit(1);
            }
            ++k;
            continue;
        }
        // Move l behind the literals that bind its claimed variables.
        const int32_t moving = order[k];
        int32_t target = -1;
        // Each literal that l passes shifts one slot forward. For [X < Y, p(X), q(Y)]: p(X) binds
        // X (claimed 1), q(Y) binds Y (claimed 0), so the target is 2 and the order becomes [p(X),
        // q(Y), X < Y].
        for (int32_t m = k + 1; m < limit; ++m) {
            const LITERAL& other = at(m);
            const int32_t otherPredicate = other.predicate;
            const bool otherBuiltin = predicateTable.kinds[otherPredicate] == KIND_BUILTIN;
            bool stop = false;
            if (!other.isAggregate())
                forEachVariable(other, [&](int32_t v, size_t) {
                    if (stop || (mark[v] != CLAIMED && mark[v] != OWN)) return;
                    // Only l's own claims count towards its allowance: a
                    // variable another built-in claimed, bound by m, leaves
                    // l's own variables as unbound as before.
                    const int32_t own = mark[v] == OWN ? 1 : 0;
                    // A built-in that is not a comparison stops in front of another built-in that
                    // uses one of its claimed variables.
                    if (otherBuiltin && !comparison) {
                        stop = true;
                    } else if (otherBuiltin && comparison) {
                        // A comparison may pass a built-in that is not a comparison, which counts
                        // as binding the shared variable.
                        if (otherPredicate > BUILTIN_GE) {
                            mark[v] = UNBOUND;
                            claimed -= own;
                        }
                    } else {
                        mark[v] = UNBOUND;
                        claimed -= own;
                    }
                });
            if (stop) {
                // l takes the slot just before m, which was not shifted.
                target = m - 1;
                break;
            }
            order[m - 1] = order[m];
            if (claimed <= allowance) {
                target = m;
                break;
            }
        }
        // With no binder found, l lands in the last slot before the single-use literals.
        if (target < 0) target = limit - 1;  // the literals ran out
        settle();
        order[target] = moving;
        for (int32_t m = k; m <= target; ++m) position[order[m]] = m;
        // If l moved, a different literal now sits at k and is examined next without advancing.
        if (target == k) ++k;
    }
}

// For each aggregate literal, records the variables it shares with the rest of the body: the lower
// guard, the upper guard unless it is an assignment, and the variables of its body's first literal
// that are not element terms. Other literals get an empty set.
void BODYPLAN::collectAggregateVariables() {
    for (int32_t i = 0; i < literalCount; ++i) {
        uint64_t* set = &aggregateVariables[size_t(i) * variableWords];
        std::fill(set, set + variableWords, 0);
        const LITERAL& l = literal(i);
        if (l.isAggregate()) {
            const AGGREGATEATOM& agg = *l.aggregate();
            if (agg.lowerGuard.isVariable()) setVariableBit(set, agg.lowerGuard.index);
            if (agg.upperGuard.isVariable() && !agg.assignment) setVariableBit(set, agg.upperGuard.index);
            if (const LITERAL* first = firstAggregateLiteral(l)) {
                const std::vector<TERM>& elements = agg.fn().elementTerms;
                forEachVariable(*first, [&](int32_t v, size_t) {
                    for (const TERM& e : elements)
                        if (e == variableTerm(v)) return;
                    setVariableBit(set, v);
                });
            }
        }
    }
}

}  // namespace veltra
