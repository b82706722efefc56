// frontends/diagnosis/translate.cpp: the checks of a diagnosis problem against
// its variant, and the rules, constraints and weak constraints whose answer
// sets are its diagnoses.
#include <iostream>
#include <string>

#include "core/groundprogram.h"
#include "core/finish.h"
#include "core/options.h"
#include "frontends/diagnosis/diagnosis.h"

namespace veltra {

void factsToRules(const ATOM& atom) {
    int32_t& kind = predicateTable.kinds[atom.predicate];
    const int32_t before = kind;
    if (before == KIND_IDB) return;
    kind = KIND_IDB;
    if (before == KIND_UNKNOWN) return;
    if (size_t(atom.predicate) >= edbFacts.byPredicate.size()) return;
    auto& facts = edbFacts.byPredicate[atom.predicate];
    for (const ATOM& fact : facts) {
        std::vector<ATOM> head(1, fact);
        rules.emplace_back(&head, nullptr);
    }
    facts.clear();
}

namespace {

[[noreturn]] void refuse(const char* message) {
    std::cout.flush();
    std::cerr << message << '\n';
    finish(1);
}

bool isAb(int32_t predicate) { return predicateTable.name(predicate).str() == "ab"; }

bool hasNegation(const CONJUNCTION* body) { return body && body->firstNegative < body->size(); }

bool hasAggregate(const CONJUNCTION* body) {
    if (body)
        for (const LITERAL& l : body->literals)
            if (l.isAggregate()) return true;
    return false;
}

// The atom of predicate name applied to the number i as a symbolic constant.
ATOM numberedAtom(const char* name, size_t i) {
    std::vector<TERM> terms(1, symbolTerm(std::to_string(i).c_str()));
    return ATOM(name, &terms, KIND_IDB);
}

void addRule(std::vector<RULE>& ruleList, const ATOM& head, const CONJUNCTION* body) {
    std::vector<ATOM> heads(1, head);
    ruleList.emplace_back(&heads, body);
}

void addConstraint(std::vector<CONSTRAINT>& constraintList, const LITERAL& literal) {
    CONJUNCTION body;
    body.addLiteral(literal);
    constraintList.emplace_back(body, true);
}

// hᵢ :- _sol(i).
void addHypothesisRules(std::vector<RULE>& ruleList, const std::vector<HYPOTHESIS>& hypothesisList) {
    for (size_t i = 1; i <= hypothesisList.size(); ++i) {
        CONJUNCTION body;
        body.addLiteral(LITERAL(numberedAtom("_sol", i), false));
        addRule(ruleList, hypothesisList[i - 1].atom, &body);
    }
}

// :- hᵢ, not _sol(i).  An abnormality derived must also be assumed.
void addReiterHypothesisConstraints(std::vector<CONSTRAINT>& constraintList,
                                    const std::vector<HYPOTHESIS>& hypothesisList) {
    for (size_t i = 1; i <= hypothesisList.size(); ++i) {
        CONJUNCTION body;
        body.addLiteral(LITERAL(hypothesisList[i - 1].atom, false));
        body.addLiteral(LITERAL(numberedAtom("_sol", i), true));
        constraintList.emplace_back(body, true);
    }
}

// _sol(i) v _notsol(i).
void addSolutionGuess(std::vector<RULE>& ruleList, const std::vector<HYPOTHESIS>& hypothesisList) {
    for (size_t i = 1; i <= hypothesisList.size(); ++i) {
        std::vector<ATOM> head{numberedAtom("_sol", i), numberedAtom("_notsol", i)};
        ruleList.emplace_back(&head, nullptr);
    }
}

// _sol(1) v ... v _sol(n).
void addSingleErrorGuess(std::vector<RULE>& ruleList, const std::vector<HYPOTHESIS>& hypothesisList) {
    if (hypothesisList.empty()) refuse("Cannot perform single error diagnostic reasoning without hypotheses.");
    std::vector<ATOM> head;
    for (size_t i = 1; i <= hypothesisList.size(); ++i) head.push_back(numberedAtom("_sol", i));
    ruleList.emplace_back(&head, nullptr);
}

// :~ hᵢ. [wᵢ:1], the weight in its fixed-point form.
void addHypothesisWeights(std::vector<WEAKCONSTRAINT>& weakList, const std::vector<HYPOTHESIS>& hypothesisList) {
    for (const HYPOTHESIS& h : hypothesisList) {
        WEAKCONSTRAINT w;
        w.body.addLiteral(LITERAL(h.atom, false));
        w.level = integerTerm(1);
        w.weight = integerTerm(h.weight * 1000);  // weight <= maxHypothesisWeight: no overflow
        weakList.push_back(std::move(w));
    }
}

// The subset-minimal variants copy the theory into one world per hypothesis;
// a copied aggregate would have to be renamed inside, which is not done.
void refuseAggregates(const std::vector<RULE>& ruleList, size_t r, const std::vector<CONSTRAINT>& constraintList,
                      size_t m) {
    bool found = false;
    for (size_t i = 0; i < r; ++i) found |= hasAggregate(ruleList[i].body.get());
    for (size_t i = 0; i < m; ++i) found |= hasAggregate(&constraintList[i].body);
    if (found) refuse("Cannot perform subset minimal diagnostic reasoning for theories with aggregates.");
}

void checkReiterTheory(const std::vector<RULE>& ruleList, size_t r, const std::vector<HYPOTHESIS>& hypothesisList,
                       const std::vector<CONSTRAINT>& constraintList, size_t m) {
    const bool minimal = diagnosisMode == DIAGNOSIS_SUBSET_MINIMAL;
    for (const HYPOTHESIS& h : hypothesisList)
        if (!isAb(h.atom.predicate))
            refuse("Cannot perform Reiter diagnostic reasoning for hypotheses with predicate different from \"ab\".");
    for (size_t i = 0; i < r; ++i) {
        const RULE& rule = ruleList[i];
        if (minimal && rule.head) {
            if (rule.head->size() >= 2)
                refuse("Cannot perform Reiter subset minimal diagnostic reasoning on disjunctive theories.");
            for (const ATOM& a : *rule.head)
                if (isAb(a.predicate))
                    refuse("\"ab\" may not be used as a head literal for Reiter subset minimal diagnostic reasoning.");
        }
        if (!rule.body) continue;
        const CONJUNCTION& body = *rule.body;
        if (minimal)
            for (size_t j = 0; j < body.firstNegative; ++j)
                if (isAb(body.literals[j].predicate))
                    refuse("\"ab\" may not be used in the positive body for Reiter subset minimal diagnostic "
                           "reasoning.");
        for (size_t j = body.firstNegative; j < body.size(); ++j)
            if (!isAb(body.literals[j].predicate))
                refuse("Cannot perform Reiter diagnostic reasoning for theories with negative body literals "
                       "different from \"ab\".");
    }
    for (size_t i = 0; i < m; ++i) {
        const CONJUNCTION& body = constraintList[i].body;
        for (size_t j = body.firstNegative; j < body.size(); ++j)
            if (!isAb(body.literals[j].predicate))
                refuse("Cannot perform Reiter diagnostic reasoning for theories with constraints with negative body "
                       "literals different from \"ab\".");
    }
}

void translateReiter(std::vector<RULE>& ruleList, std::vector<CONSTRAINT>& constraintList,
                     const std::vector<HYPOTHESIS>& hypothesisList, const std::vector<LITERAL>& observationList,
                     size_t r, size_t m) {
    checkReiterTheory(ruleList, r, hypothesisList, constraintList, m);
    for (const LITERAL& o : observationList) {
        if (o.negated)
            addConstraint(constraintList, LITERAL(static_cast<const ATOM&>(o), false));
        else
            addRule(ruleList, o, nullptr);
    }
    addHypothesisRules(ruleList, hypothesisList);
    addReiterHypothesisConstraints(constraintList, hypothesisList);
    if (diagnosisMode == DIAGNOSIS_SINGLE_ERROR) {
        addSingleErrorGuess(ruleList, hypothesisList);
        return;
    }
    addSolutionGuess(ruleList, hypothesisList);
    if (diagnosisMode == DIAGNOSIS_SUBSET_MINIMAL) {
        refuseAggregates(ruleList, r, constraintList, m);
        confirmMinimality = minimalityNeedsConfirmation(hypothesisList, constraintList, m, observationList);
        addMinimalityCheck(ruleList, r, hypothesisList, observationList, constraintList, m);
    }
}

void translateAbductive(std::vector<RULE>& ruleList, std::vector<CONSTRAINT>& constraintList,
                        std::vector<WEAKCONSTRAINT>& weakList, const std::vector<HYPOTHESIS>& hypothesisList,
                        const std::vector<LITERAL>& observationList, size_t r, size_t m) {
    addHypothesisRules(ruleList, hypothesisList);
    // Every observation must hold: ":- not o." or ":- o.".
    for (const LITERAL& o : observationList)
        addConstraint(constraintList, LITERAL(static_cast<const ATOM&>(o), !o.negated));
    if (diagnosisMode == DIAGNOSIS_SINGLE_ERROR) {
        addSingleErrorGuess(ruleList, hypothesisList);
        return;
    }
    addSolutionGuess(ruleList, hypothesisList);
    if (diagnosisMode == DIAGNOSIS_PENALIZATION) addHypothesisWeights(weakList, hypothesisList);
    if (diagnosisMode != DIAGNOSIS_SUBSET_MINIMAL) return;
    bool disjunctive = false, negation = false;
    for (size_t i = 0; i < r; ++i) {
        disjunctive |= ruleList[i].head && ruleList[i].head->size() >= 2;
        negation |= hasNegation(ruleList[i].body.get());
    }
    for (const LITERAL& o : observationList) negation |= o.negated != 0;
    // The worlds of the check leave constraints out. Without "not" the theory
    // is definite: a smaller set derives less, so it meets every observation
    // only if a larger one does and violates a constraint only if every
    // larger one does. A diagnosis is then minimal exactly when each set one
    // smaller misses an observation, which the worlds check, hypotheses
    // written twice included. A constraint with "not" could reject a set one
    // smaller that meets the observations, and the check would drop a
    // minimal diagnosis; such constraints are refused.
    for (size_t i = 0; i < m; ++i) negation |= hasNegation(&constraintList[i].body);
    if (disjunctive)
        refuse("Cannot perform minimal diagnostic reasoning for disjunctive theories -- that task is $Sigma^P_3$ "
               "hard!");
    if (negation)
        refuse("Minimal diagnostic reasoning not yet implemented for theories with negation or negative "
               "observations.");
    refuseAggregates(ruleList, r, constraintList, m);
    addMinimalityCheck(ruleList, r, hypothesisList, observationList, constraintList, m);
}

}  // namespace

void translateDiagnosis(std::vector<RULE>& ruleList, std::vector<CONSTRAINT>& constraintList,
                        std::vector<WEAKCONSTRAINT>& weakList, const std::vector<HYPOTHESIS>& hypothesisList,
                        const std::vector<LITERAL>& observationList) {
    if (query) refuse("Cannot perform diagnostic reasoning in the presence of a query.");
    const size_t r = ruleList.size(), m = constraintList.size();
    if (frontend == FRONTEND_REITER_DIAGNOSIS)
        translateReiter(ruleList, constraintList, hypothesisList, observationList, r, m);
    else
        translateAbductive(ruleList, constraintList, weakList, hypothesisList, observationList, r, m);
}

}  // namespace veltra
