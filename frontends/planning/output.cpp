// frontends/planning/output.cpp: plans with their trajectories and costs, and
// the questions of interactive planning.
#include <algorithm>
#include <cstdio>
#include <iostream>

#include "core/rule.h"
#include "core/options.h"
#include "frontends/planning/planning.h"
#include "core/cost.h"

namespace veltra {

// Keys of the plans printed so far in secure mode; a key marks only the true action atoms, so two
// models with the same actions but different fluents print one plan.
std::set<PLANKEY> printedPlans;

namespace {

using ATOMLIST = std::vector<ATOM>;

// The last argument is the time: an atom with no arguments, a non-integer last argument or a time
// outside 0 to lists.size()-1 is dropped; with n = 2, states has three lists and an atom at time 3
// is left out.
void addAtTime(std::vector<ATOMLIST>& lists, const ATOM& atom) {
    if (atom.arity() == 0) return;
    const TERM& t = atom.term(atom.arity() - 1);
    if (t.kind != TERM_INTEGER) return;
    int32_t time = integerValue(t);
    if (time >= 0 && size_t(time) < lists.size()) lists[size_t(time)].push_back(atom);
}

// The atoms of a list without their time argument, each with its cost from
// the matching "$costs_" atom (the last match wins).
void printPlanAtoms(std::ostream& out, const ATOMLIST& list, const ATOMLIST* costList) {
    // costList holds only atoms classified as cost atoms, whose names start with "$costs_", so
    // only the name after those 7 characters is compared. A cost atom carries the action's
    // arguments, time included, then the level when levels are given, and the cost last: move(a,3)
    // matches $costs_move(a,3,5) for cost 5.
    for (size_t i = 0; i < list.size(); ++i) {
        const ATOM& atom = list[i];
        const std::string& name = predicateTable.name(atom.predicate).str();
        int32_t cost = 0, level = 0;
        if (costList) {
            for (const ATOM& c : *costList) {
                const std::string& costName = predicateTable.name(c.predicate).str();
                size_t extra = costLevelsGiven ? 2 : 1;
                if (costName.size() < 7 || costName.compare(7, std::string::npos, name) != 0 || c.arity() != atom.arity() + extra) continue;
                bool same = true;
                for (size_t k = 0; k < atom.arity() && same; ++k) same = atom.term(k) == c.term(k);
                if (!same) continue;
                cost = integerOrZero(c.term(c.arity() - 1));
                if (costLevelsGiven) level = integerOrZero(c.term(c.arity() - 2));
            }
        }
        // The time argument is not printed, so an atom of arity 1 shows as its bare name.
        out << (i ? ", " : "") << name;
        if (atom.arity() > 1) {
            out << '(';
            for (size_t k = 0; k + 1 < atom.arity(); ++k) printTerm(out << (k ? "," : ""), atom.term(k));
            out << ')';
        }
        // A cost of 0, or no matching cost atom, prints nothing after the atom.
        if (cost != 0) {
            if (costLevelsGiven)
                out << ":<" << cost << ':' << level << '>';
            else
                out << ':' << cost;
        }
    }
}

// v is in thousandths: 12345 prints "12.345", 12050 prints "12.050" and 12000 prints "12".
void printCostValue(std::ostream& out, uint64_t v) {
    out << v / 1000;
    if (v % 1000) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%03u", unsigned(v % 1000));
        out << '.' << digits;
    }
}

// A level without a slot, or a slot past the vector's end, counts as cost 0.
uint64_t levelCost(const COSTVECTOR& cost, int32_t level) {
    int32_t slot = costSlot(level);
    return slot >= 0 && size_t(slot) < cost.size() ? cost.values[size_t(slot)] : 0;
}

void printPlanCost(std::ostream& out, const INTERPRETATION* model) {
    out << "  COST: ";
    // Levels 1 up to the last entry of costLevels are printed; with levels given and costs 3000
    // and 500 this is "<[3:1],[0.500:2]>". Without a model every level prints as 0.
    const int32_t levels = costLevels.empty() ? 0 : costLevels.back();
    static const COSTVECTOR none;
    const COSTVECTOR& cost = model ? model->cost : none;
    if (costLevelsGiven) {
        out << '<';
        for (int32_t j = 1; j <= levels; ++j) {
            printCostValue(out << (j > 1 ? "," : "") << '[', levelCost(cost, j));
            out << ':' << j << ']';
        }
        out << '>';
    } else if (levels == 0) {
        out << '0';
    } else {
        printCostValue(out, levelCost(cost, 1));
    }
}

// One answer of the user: the first character of a line of standard input;
// no answer at the end of the input.
bool answeredYes() {
    // Flushed so that the question written to std::cout shows before standard input is read.
    std::cout.flush();
    char line[100];
    if (!std::fgets(line, sizeof line, stdin)) return false;
    // Only a lowercase 'y' accepts.
    return line[0] == 'y';
}

}  // namespace

bool printPlan(const ATOMSET& facts, const INTERPRETATION* model, bool notFirst, bool withCosts) {
    const bool secure = planningMode & PLANNING_SECURE;
    // Returns false only for a plan already printed in secure mode, so the caller does not count
    // it.
    if (secure && !printedPlans.insert(planKey(model)).second) return false;
    const size_t n = size_t(OPTIONS.planLength);
    std::vector<ATOMLIST> states(n + 1), actions(n);
    ATOMLIST costs;

    // Secure mode prints only the PLAN line, so states are gathered only outside it: facts first,
    // by fluent name with each fluent's "-" form after it, then the model's true fluent atoms in
    // atom order.
    if (!secure) {
        std::vector<std::string> names;
        for (int32_t f = 0; f < fluentTable.count; ++f) names.push_back(fluentTable.name(f).str());
        std::sort(names.begin(), names.end());
        for (const std::string& f : names) {
            for (const std::string& name : {f, "-" + f}) {
                int32_t p = predicateTable.find(NAME(name));
                if (p < 0) continue;
                for (const ATOM& a : facts.atomsOfPredicate(p)) addAtTime(states, a);
            }
        }
    }
    // Cost atoms are kept for all steps in one list; the time argument in the match picks the
    // step's cost.
    if (model) {
        for (ATOMID i = 0; i < atomCount; ++i) {
            if (!isTrueValue(model->values[i])) continue;
            if (actionAtoms[i])
                addAtTime(actions, groundAtom(i));
            else if (actionCostsGiven && costAtoms[i])
                costs.push_back(groundAtom(i));
            else if (!secure && fluentAtoms[i])
                addAtTime(states, groundAtom(i));
        }
    }
    const ATOMLIST* costList = actionCostsGiven ? &costs : nullptr;
    std::ostream& out = std::cout;
    if (!silent && notFirst) out << '\n';
    if (!secure) {
        // n + 1 states with n action lines between them; the break after state n leaves out the
        // action line there.
        for (size_t i = 0; i <= n; ++i) {
            printPlanAtoms(out << "STATE " << i << ": ", states[i], nullptr);
            out << '\n';
            if (i == n) break;
            out << "ACTIONS: ";
            if (actions[i].empty())
                out << "(no action)";
            else
                printPlanAtoms(out, actions[i], costList);
            out << '\n';
        }
    }
    // The first enabled method whose check passes picks the label; a negative method number
    // disables that check.
    if (model && OPTIONS.soundCheckMethod >= 0 &&
        isPlanSecure(*model, groundRules, groundConstraints, OPTIONS.soundCheckMethod))
        out << "PLAN (secure): ";
    else if (model && OPTIONS.completeCheckMethod >= 0 &&
             isPlanSecure(*model, groundRules, groundConstraints, OPTIONS.completeCheckMethod))
        out << "PLAN (security unknown): ";
    else
        out << "PLAN: ";
    for (size_t i = 0; i < n; ++i) {
        if (i) out << "; ";
        if (actions[i].empty())
            out << "(no action)";
        else
            printPlanAtoms(out, actions[i], costList);
    }
    if (withCosts) printPlanCost(out, model);
    out << '\n';
    return true;
}

// Without a model or generator only the states from facts are printed and false is returned.
bool planFoundHook(MODELGENERATOR* generator, const ATOMSET& facts, const INTERPRETATION* model) {
    if (!model || !generator) {
        printPlan(facts, nullptr, false, false);
        return false;
    }
    if (printPlan(facts, model, reportState(*generator).answerSetsPrinted != 0, actionCostsGiven))
        answerSetPrinted(*generator);
    // Outside interactive mode the result is true; in it, the result is the user's answer to the
    // last question, false at the end of input.
    if (!(planningMode & PLANNING_INTERACTIVE)) return true;
    // The question about security is asked only when secure mode is off.
    if (!(planningMode & PLANNING_SECURE)) {
        std::cout << "\nCheck whether that plan is secure (y/n)? ";
        if (answeredYes())
            std::cout << (isPlanSecure(*model, groundRules, groundConstraints, secureCheckMethod)
                              ? "The plan is secure."
                              : "The plan is NOT secure.")
                      << '\n';
    }
    std::cout << "\nSearch for other plans (y/n)? ";
    return answeredYes();
}

}  // namespace veltra
