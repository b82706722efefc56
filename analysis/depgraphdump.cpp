// analysis/depgraphdump.cpp: the printer of one dependency graph and the
// "--depgraph" dump of the non-ground and the ground program.
#include <iostream>

#include "analysis/depgraph.h"
#include "core/options.h"

namespace veltra {

namespace {

// A node in the node line: the first atom met for a predicate, or the
// ground atom.
void printNode(std::ostream& out, const DG& g, int32_t v) { printAtom(out, *g.nodes[v]); }
void printNode(std::ostream& out, const GDG&, int32_t v) { printGroundAtom(out, v); }

// A member of a component: a predicate's name, or the ground atom.
void printMember(std::ostream& out, const DG&, int32_t v) { out << predicateTable.shownName(v); }
void printMember(std::ostream& out, const GDG&, int32_t v) { printGroundAtom(out, v); }

void printRule(std::ostream& out, const RULE& r) { printProgramRule(out, r); }
void printRule(std::ostream& out, const GROUNDRULE& r) { printGroundRule(out, r); }

void printConstraint(std::ostream& out, const CONSTRAINT& c) { printProgramConstraint(out, c); }
void printConstraint(std::ostream& out, const GROUNDCONSTRAINT& c) {
    const auto& ls = c.body.literals;
    out << ":- ";
    printGroundLiterals(out, ls.data(), ls.data() + ls.size(), ", ") << '.';
}

const char* truth(bool b) { return b ? "true" : "false"; }

}  // namespace

template <class RULETYPE, class CONSTRAINTTYPE, class NODETYPE>
void DEPGRAPH<RULETYPE, CONSTRAINTTYPE, NODETYPE>::printDependencyGraph(std::ostream& out) {
    // Node slots without a node are left out of the node line but still get a row and a column in
    // the edge matrix below, so the columns line up with slot numbers rather than with the printed
    // nodes.
    size_t n = nodeSlots(), m = componentCount();
    out << "DEPGRAPH: (" << n << " atoms, " << m << " components)\n";
    // The cyclic and head-cycle-free summary lines are printed only for a graph built without
    // negation and disjunction.
    if (!withNegationAndDisjunction) {
        out << "DEPGRAPH::isCyclic() : " << truth(isCyclic()) << '\n';
        out << "DEPGRAPH::isHCF() : " << truth(isHCF()) << '\n';
        out << "DEPGRAPH::isStronglyHCF() : " << truth(isStronglyHCF()) << '\n';
    }
    out << '\n';
    for (size_t v = 0; v < n; ++v)
        if (nodes[v]) {
            printNode(out, *this, int32_t(v));
            out << ' ';
        }
    out << '\n';

    // Edge counts, one row per node slot; the scratch row is cleared after use.
    std::vector<int32_t> count(n, 0);
    // Row j holds, for each slot k, how many edges go from j to k, so two parallel edges from 0 to
    // 3 print 2 in column 3 of row 0. Resetting only j's successors keeps the row zeroed for the
    // next slot without refilling all n entries.
    for (size_t j = 0; j < n; ++j) {
        for (int32_t k : successors(int32_t(j))) ++count[size_t(k)];
        for (size_t k = 0; k < n; ++k) out << count[k] << ' ';
        out << '\n';
        for (int32_t k : successors(int32_t(j))) count[size_t(k)] = 0;
    }
    out << '\n';

    // This runs once, before any component line is printed.
    computeComponentFlags();
    for (size_t c = 0; c < m; ++c) {
        // Components are numbered from 1 in the output, although they are indexed from 0.
        out << "COMPONENT " << c + 1 << ':';
        // The component flags follow the same split as the summary lines: stratification and
        // disjunction with negation and disjunction, otherwise hcf, strongly hcf and cyclicity.
        if (withNegationAndDisjunction) {
            out << (notStratified[c] ? "  not stratified" : "  stratified");
            out << (disjunctive[c] ? "  disjunctive" : "  not disjunctive");
        } else {
            out << (isComponentHCF(int32_t(c)) ? "  hcf" : "  not hcf");
            out << (isComponentStronglyHCF(int32_t(c)) ? "  strongly hcf" : "  not strongly hcf");
            out << (isComponentCyclic(int32_t(c)) ? "  cyclic" : "  acyclic");
        }
        out << "\n   { ";
        const char* separator = "";
        for (int32_t v : components[c]) {
            out << separator;
            printMember(out, *this, v);
            // The separator stays empty for the first member, which gives "{ a , b }".
            separator = " , ";
        }
        out << " }\n";
        for (const RULETYPE* r : componentRules[c].ruleList) {
            out << "   ";
            printRule(out, *r);
            out << '\n';
        }
        // The constraint list may hold fewer entries than there are components, so a component
        // past its end prints no constraints.
        if (c < componentConstraints.size())
            for (const CONSTRAINTTYPE& k : componentConstraints[c]) {
                out << "   ";
                printConstraint(out, k);
                out << '\n';
            }
    }
}

// These explicit instantiations make the printer available for both the non-ground and the ground
// graph type.
template void DG::printDependencyGraph(std::ostream& out);
template void GDG::printDependencyGraph(std::ostream& out);

void dumpDependencyGraphs(std::ostream& out, const std::vector<RULE>& ruleList,
                          const std::vector<CONSTRAINT>& constraintList, const std::vector<GROUNDRULE>& groundRuleList,
                          const std::vector<GROUNDCONSTRAINT>& groundConstraintList) {
    // Each graph is built from the same rules and constraints, in a different mode.
    DG full(ruleList, constraintList, DEPGRAPH_DG_FULL);
    DG grounding(ruleList, constraintList, DEPGRAPH_DG_GROUNDING);
    GDG groundFull(groundRuleList, groundConstraintList, DEPGRAPH_GDG_FULL);
    GDG groundPositive(groundRuleList, groundConstraintList, DEPGRAPH_GDG_POSITIVE);

    out << "The nonground DG without negation and disjunction uses Tamsel's ordering.\n";
    // The generic lambda takes both graph types. Its "with" or "without" wording comes from the
    // graph's own flag, not from the mode passed at construction.
    auto section = [&out](const char* label, auto& graph) {
        out << label << (graph.withNegationAndDisjunction ? "with" : "without") << " negations and disjunctions:\n\n";
        graph.printDependencyGraph(out);
        out << "\n\n";
    };
    section("DG ", full);
    section("DG ", grounding);
    section("GDG ", groundFull);
    section("GDG ", groundPositive);
}

void dumpDependencyGraphs(const std::vector<RULE>& ruleList, const std::vector<CONSTRAINT>& constraintList,
                          const std::vector<GROUNDRULE>& groundRuleList,
                          const std::vector<GROUNDCONSTRAINT>& groundConstraintList) {
    // This overload writes the same dump to standard output.
    dumpDependencyGraphs(std::cout, ruleList, constraintList, groundRuleList, groundConstraintList);
}

}  // namespace veltra
