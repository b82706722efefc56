// driver/statistics.cpp: the figures and the layout of the "-stats" report.
#include "driver/statistics.h"

#include <cassert>

#include "core/aggregate.h"
#include "core/predicatetable.h"
#include "core/stagetimers.h"
#include "core/timer.h"
#include "driver/options.h"
#include "generator/statistics.h"

namespace veltra {


namespace {

// Raises base to exponent by repeated 32-bit multiplication; exponent 0 gives 1, so a predicate of
// arity 0 or a statement without variables counts as one. Example: power(3, 2) multiplies 1 by 3
// twice, giving 9.
uint32_t power(uint32_t base, size_t exponent) {
    uint32_t result = 1;
    for (size_t i = 0; i < exponent; ++i) result *= base;  // wraps, as the report does
    return result;
}

// The distinct variables of a statement, any number of them (generated
// statements may have more than the input allows).
struct VARIABLESET {
    // One flag per variable index, grown on demand to the highest index seen plus one; count holds
    // how many distinct indices are flagged, so a repeated variable is counted once.
    std::vector<uint8_t> seen;
    size_t count = 0;

    void add(const ATOM& atom) {
        // An atom without a term list adds nothing; only variable terms are flagged, and constants
        // are ignored.
        if (const TERMLIST* terms = atom.terms())
            for (const TERM& t : *terms)
                if (t.isVariable()) {
                    // Example: variables with indices 0, 2, 0 grow seen to three entries and leave
                    // count at 2, since the second 0 finds its flag already set.
                    if (size_t(t.index) >= seen.size()) seen.resize(size_t(t.index) + 1, 0);
                    if (!seen[t.index]) ++count;
                    seen[t.index] = 1;
                }
    }
    // Each literal is passed on as its atom, so a variable counts the same whether it appears
    // under negation or not.
    void add(const CONJUNCTION& body) {
        for (const LITERAL& l : body.literals) add(l);
    }
};

// Body literals plus the ground-set elements of its aggregate literals.
uint32_t bodySize(const GROUNDCONJUNCTION& body) {
    // Example: a body of two literals, one of them an aggregate whose ground set has 3 elements,
    // gives 2 + 3 = 5.
    uint32_t size = static_cast<uint32_t>(body.literals.size());
    for (const GROUNDLITERAL& l : body.literals) {
        const ATOM& atom = groundAtom(l.atom);
        if (atom.isAggregate()) size += static_cast<uint32_t>(atom.aggregate()->fn().set().size());
    }
    return size;
}

// The constants left after grounding, symbols plus numbers; this is the base of every size
// estimate in the report.
uint32_t residualConstants() { return static_cast<uint32_t>(symbolTable.count) + static_cast<uint32_t>(numberTable.count); }

// Only the detailed level prints this table; the Herbrand base adds the estimates for EDB and IDB
// predicates, and "full grounding" is an estimate, while "actual grounding" is the count grounding
// produced.
void printSizeTable(std::ostream& out) {
    uint32_t constants = residualConstants();
    out << '\n'
        << "Predicates                : " << uint32_t(predicateTable.count) << '\n'
        << "|Herbrand Base|           : "
        << herbrandBaseSize(KIND_EDB, constants) + herbrandBaseSize(KIND_IDB, constants) << '\n'
        << "|Residual Herbrand Univ.| : " << constants << '\n'
        << "|Residual Herbrand Base|  : " << uint32_t(groundAtomCount) << '\n'
        << "Facts (EDB)               : " << uint32_t(edbFacts.size()) << '\n'
        << "Rules (IDB)               : " << uint32_t(rules.size()) << '\n'
        << " are ground?              : " << (OPTIONS.rulesGround ? "yes" : "no") << '\n'
        << " full grounding           : " << fullGroundingSize(rules, constants) << '\n'
        << " actual grounding         : " << uint32_t(groundRules.size()) << '\n'
        << "Constraints               : " << uint32_t(constraints.size()) << '\n'
        << " are ground?              : " << (OPTIONS.constraintsGround ? "yes" : "no") << '\n'
        << " full grounding           : " << fullGroundingSize(constraints, constants) << '\n'
        << " actual grounding         : " << uint32_t(groundConstraints.size()) << '\n'
        << "Weak Constraints          : " << uint32_t(weakConstraints.size()) << '\n'
        << " (actual) grounding       : " << uint32_t(groundWeakConstraints.size()) << '\n';
}

void printTimerLine(std::ostream& out, const char* label, const TIMER& timer) {
    out << label;
    printTime(out, timer) << '\n';
}

// "Time for ... : " with the time, or "n/a" when no answer set was found.
void printAnswerSetTime(std::ostream& out, const char* label, bool found, TIMEVALUE time) {
    out << label;
    if (found)
        printTime(out, time);
    else
        out << "n/a";
    out << "\n (including instantiation)\n";
}

}  // namespace

// Starts past the built-in predicates and adds constants^arity for each predicate of the given
// kind. Example: with 2 constants, IDB predicates p/2 and q/1 give 4 + 2 = 6.
uint32_t herbrandBaseSize(int32_t kind, uint32_t constants) {
    uint32_t size = 0;
    for (int32_t p = BUILTIN_COUNT; p < predicateTable.count; ++p)
        if (predicateTable.kinds[p] == kind) size += power(constants, size_t(predicateTable.arities[p]));
    return size;
}

// Head and body variables are collected together, so a variable in both counts once; each rule
// then adds constants^(distinct variables). Example: a rule over X and Y with 3 constants adds 9.
uint32_t fullGroundingSize(const std::vector<RULE>& list, uint32_t constants) {
    uint32_t size = 0;
    for (const RULE& rule : list) {
        VARIABLESET variables;
        if (rule.head)
            for (const ATOM& a : *rule.head) variables.add(a);
        if (rule.body) variables.add(*rule.body);
        size += power(constants, variables.count);
    }
    return size;
}

// The same estimate for constraints, which have only a body.
uint32_t fullGroundingSize(const std::vector<CONSTRAINT>& list, uint32_t constants) {
    uint32_t size = 0;
    for (const CONSTRAINT& c : list) {
        VARIABLESET variables;
        variables.add(c.body);
        size += power(constants, variables.count);
    }
    return size;
}

// Head atoms plus body sizes with aggregate ground sets expanded; weak constraints add only their
// literal count, without expanding aggregates.
uint32_t structuralSize(const std::vector<GROUNDRULE>& groundRuleList,
                        const std::vector<GROUNDCONSTRAINT>& groundConstraintList,
                        const std::vector<GROUNDWEAKCONSTRAINT>& groundWeakList) {
    uint32_t size = 0;
    for (const GROUNDRULE& r : groundRuleList) {
        if (r.head) size += static_cast<uint32_t>(r.head->size());
        if (r.body) size += bodySize(*r.body);
    }
    for (const GROUNDCONSTRAINT& c : groundConstraintList) size += bodySize(c.body);
    for (const GROUNDWEAKCONSTRAINT& w : groundWeakList) size += static_cast<uint32_t>(w.body.literals.size());
    return size;
}

// Options print as their stored values. The basic level lists only the ground counts, the detailed
// level the full size table; the structural size line is always printed and adds the EDB facts.
void printOptionsAndSizes(std::ostream& out) {
    out << "\n\nOptions: "
        << "  ORb = " << OPTIONS.rewriteBasic << "  ORp = " << OPTIONS.rewriteProjection
        << "  ORdr = " << OPTIONS.rewriteDeleteFalseRules << "  OMS = " << useMagicSets
        << "  OS = " << useSubsumption << "  OGp = " << OPTIONS.propositionalGrounder
        << "  OGo = " << OPTIONS.bodyReordering << "  OGs = " << OPTIONS.semiNaive
        << "  OH = " << OPTIONS.useHeuristics << "  OPf = " << OPTIONS.partialChecksForwards << "\n\n";
    if (statsLevel == STATS_BASIC)
        out << "\nResidual Instantiation\n"
            << " Rules                    : " << uint32_t(groundRules.size()) << '\n'
            << " Constraints              : " << uint32_t(groundConstraints.size()) << '\n'
            << " Weak Constraints         : " << uint32_t(groundWeakConstraints.size()) << '\n';
    else if (statsLevel >= STATS_DETAILED)
        printSizeTable(out);
    out << "Structural Size           : "
        << structuralSize(groundRules, groundConstraints, groundWeakConstraints) + uint32_t(edbFacts.size()) << '\n';
}

// With a generator, both answer-set times add the preprocessing time to the search or total timer,
// and they show "n/a" when no answer set was computed. Without one, both lines show the
// preprocessing time alone and always count as found.
void printTimings(const MODELGENERATOR* generator, std::ostream& out) {
    if (generator) {
        printSearchStatistics(*generator, out);
        bool found = generator->answerSetsComputed != 0;
        printAnswerSetTime(out, "Time for first answer set : ", found,
                           addTimes(timeOf(generator->searchTimer), timeOf(preprocessingTimer)));
        printAnswerSetTime(out, "Time for all answer sets  : ", found,
                           addTimes(timeOf(generator->totalTimer), timeOf(preprocessingTimer)));
    } else {
        printAnswerSetTime(out, "Time for first answer set : ", true, timeOf(preprocessingTimer));
        printAnswerSetTime(out, "Time for all answer sets  : ", true, timeOf(preprocessingTimer));
    }
    if (statsLevel >= STATS_DETAILED) {
        printTimerLine(out, "Parsing                   : ", parsingTimer);
        printTimerLine(out, "Rewriting-Basic           : ", rewritingBasicTimer);
        printTimerLine(out, "Rewriting-Projection      : ", rewritingProjectionTimer);
        printTimerLine(out, "SubsumptionChecking       : ", subsumptionTimer);
    }
    printTimerLine(out, "Instantiation time        : ", instantiationTimer);
    if (statsLevel >= STATS_DETAILED) {
        printTimerLine(out, " Depgraph                 : ", depgraphTimer);
        printTimerLine(out, " Postprocessing           : ", postprocessingTimer);
        printTimerLine(out, " Constraints              : ", constraintsTimer);
        // The secure-check line appears only in the planning frontend's secure mode, and only at
        // the detailed level.
        if (frontend == FRONTEND_PLANNING_K && (planningMode & PLANNING_SECURE))
            out << "Plan sec.checks/cache hits: " << secureCheckCount << '/' << planCacheHits << '\n';
    }
    // Without a search the generator reports its times as zeros.
    printGeneratorTimes(generator, out);
    out << "\n(Timers are informational only and must not be used for benchmarks.  See\n"
        << " the section \"Benchmarks\" of the README for the benchmark policy.)\n";
}

}  // namespace veltra
