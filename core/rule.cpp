// core/rule.cpp: rule construction and printing; the input containers.
#include "core/rule.h"

namespace veltra {

std::vector<RULE> rules;
std::vector<CONSTRAINT> constraints;
std::vector<WEAKCONSTRAINT> weakConstraints;
std::unique_ptr<CONJUNCTION> query;
std::vector<std::unique_ptr<OBJECT>> objects;
bool objectsUsed = false;
bool strictRulesUsed = false;
std::vector<int32_t> trueNegatedPredicates;

// Deep copies: a null head or body stays null, otherwise the new rule owns its own copy.
RULE::RULE(const std::vector<ATOM>* h, const CONJUNCTION* b)
    : head(h ? std::make_unique<std::vector<ATOM>>(*h) : nullptr),
      body(b ? std::make_unique<CONJUNCTION>(*b) : nullptr) {}

RULE::RULE(const RULE& other) : RULE(other.head.get(), other.body.get()) { generated = other.generated; }

// Copies generated along with head and body; a self-assignment leaves the rule unchanged.
RULE& RULE::operator=(const RULE& other) {
    if (this != &other) {
        head = other.head ? std::make_unique<std::vector<ATOM>>(*other.head) : nullptr;
        body = other.body ? std::make_unique<CONJUNCTION>(*other.body) : nullptr;
        generated = other.generated;
    }
    return *this;
}

std::ostream& printProgramRule(std::ostream& out, const RULE& rule) {
    if (rule.head) {
        // The separator starts empty and becomes " v " after the first head atom, so a rule with
        // head a, b and body c prints as "a v b :- c.".
        const char* sep = "";
        for (const ATOM& a : *rule.head) {
            out << sep;
            printAtom(out, a);
            sep = " v ";
        }
    }
    if (rule.body) {
        out << " :- ";
        printLiterals(out, *rule.body, ", ");
    }
    return out << '.';
}

std::ostream& printProgramConstraint(std::ostream& out, const CONSTRAINT& c) {
    out << ":- ";
    return printLiterals(out, c.body, ", ") << '.';
}

static void printWeightOrLevel(std::ostream& out, const TERM& t, bool isWeight) {
    // A variable weight or level prints as '_' and its index; an integer weight is divided by 1000
    // with integer division, so 1500 prints as 1; other kinds print nothing.
    if (t.kind == TERM_VARIABLE)
        out << '_' << t.index;
    else if (t.kind == TERM_INTEGER)
        out << (isWeight ? integerValue(t) / 1000 : integerValue(t));
}

std::ostream& printProgramWeakConstraint(std::ostream& out, const WEAKCONSTRAINT& c) {
    out << ":~ ";
    printLiterals(out, c.body, ", ") << ". [";
    printWeightOrLevel(out, c.weight, true);
    out << ':';
    printWeightOrLevel(out, c.level, false);
    return out << ']';
}

// The default object uses the global edbFacts and rules; any other object uses its own containers.
ATOMSET& OBJECT::facts() { return isDefault ? edbFacts : ownFacts; }
std::vector<RULE>& OBJECT::rules() { return isDefault ? veltra::rules : ownRules; }

}  // namespace veltra
