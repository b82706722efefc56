// frontends/diagnosis/confirmation.cpp: the confirmation that a diagnosis the
// minimality layer kept is subset-minimal, for the theories where dropping
// one hypothesis at a time does not settle it. A nested search over the
// theory and the plain encoding looks for a diagnosis strictly inside the
// candidate; the candidate is kept when there is none.
#include <string>

#include "core/groundprogram.h"
#include "core/interpretation.h"
#include "core/options.h"
#include "frontends/diagnosis/diagnosis.h"
#include "generator/nested.h"

namespace veltra {

bool confirmMinimality = false;

namespace {

bool isAb(int32_t predicate) { return predicateTable.name(predicate).str() == "ab"; }

bool hasPositiveAb(const CONJUNCTION& body) {
    for (size_t j = 0; j < body.firstNegative; ++j)
        if (!body.literals[j].isAggregate() && isAb(body.literals[j].predicate)) return true;
    return false;
}

bool hasDuplicate(const std::vector<HYPOTHESIS>& hypothesisList) {
    for (size_t i = 0; i < hypothesisList.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (compareAtoms(hypothesisList[i].atom, hypothesisList[j].atom) == 0) return true;
    return false;
}

// The theory and the plain encoding as grounding left them, and the _sol
// atom of every hypothesis; built at the first candidate.
struct CONFIRMATION {
    bool built = false;
    std::vector<GROUNDRULE> rules;
    std::vector<GROUNDCONSTRAINT> constraints;
    std::vector<ATOMID> solAtoms;  // entry i - 1: _sol(i), -1 when grounding made no such atom
};
CONFIRMATION confirmation;

// The predicates of the minimality layer: the world copies ("=p") and the
// check's own predicates.
bool isLayerPredicate(int32_t predicate) {
    static const char* const names[] = {"_sol1", "_eq", "_fact", "_isntsol", "_notobs", "_hyp", "_succ"};
    const std::string& name = predicateTable.name(predicate).str();
    if (!name.empty() && name[0] == '=') return true;
    for (const char* n : names)
        if (name == n) return true;
    return false;
}

bool mentionsLayer(const GROUNDCONJUNCTION* body, const ATOMFLAGS& layer) {
    if (body)
        for (const GROUNDLITERAL& l : body->literals)
            if (layer[l.atom]) return true;
    return false;
}

// Every ground rule and constraint outside the layer. The layer only adds
// atoms of its own predicates and reads the theory's, so what is left is
// the ground theory with the plain encoding.
void buildConfirmation() {
    ATOMFLAGS layer(size_t(atomCount), 0);
    for (ATOMID a = 0; a < atomCount; ++a) layer[a] = isLayerPredicate(groundAtom(a).predicate);
    for (const GROUNDRULE& r : groundRules) {
        bool inLayer = mentionsLayer(r.body.get(), layer);
        if (r.head)
            for (ATOMID h : *r.head) inLayer = inLayer || layer[h];
        if (!inLayer) confirmation.rules.push_back(r);
    }
    for (const GROUNDCONSTRAINT& c : groundConstraints)
        if (!mentionsLayer(&c.body, layer)) confirmation.constraints.push_back(c);
    for (size_t i = 1; i <= hypotheses.size(); ++i) {
        std::vector<TERM> terms(1, symbolTerm(std::to_string(i).c_str()));
        auto found = atomTable.find(ATOM("_sol", &terms, KIND_IDB));
        confirmation.solAtoms.push_back(found == atomTable.end() ? -1 : found->second);
    }
    confirmation.built = true;
}

}  // namespace

bool minimalityNeedsConfirmation(const std::vector<HYPOTHESIS>& hypothesisList,
                                 const std::vector<CONSTRAINT>& constraintList, size_t m,
                                 const std::vector<LITERAL>& observationList) {
    if (hasDuplicate(hypothesisList)) return true;
    for (size_t i = 0; i < m; ++i)
        if (hasPositiveAb(constraintList[i].body)) return true;
    for (const LITERAL& o : observationList)
        if (o.negated && isAb(o.predicate)) return true;
    return false;
}

bool confirmMinimalDiagnosis(MODELGENERATOR*, const ATOMSET&, const INTERPRETATION* candidate) {
    if (!confirmMinimality || !candidate) return true;
    if (!confirmation.built) buildConfirmation();
    // The layer has tried every set one smaller; with one member that is
    // the empty set, the only one inside.
    size_t size = 0;
    for (ATOMID a : confirmation.solAtoms) size += a >= 0 && isTrueValue(candidate->values[a]);
    if (size <= 1) return true;
    // The smaller diagnosis: no hypothesis outside the candidate, and not
    // every hypothesis of it.
    std::vector<GROUNDRULE> ruleList = confirmation.rules;
    std::vector<GROUNDCONSTRAINT> constraintList = confirmation.constraints;
    GROUNDCONSTRAINT notAll;
    for (ATOMID a : confirmation.solAtoms) {
        if (a < 0) continue;
        if (isTrueValue(candidate->values[a])) {
            notAll.body.addLiteral(GROUNDLITERAL{a, 0});
            continue;
        }
        GROUNDCONSTRAINT outside;
        outside.body.addLiteral(GROUNDLITERAL{a, 0});
        constraintList.push_back(std::move(outside));
    }
    constraintList.push_back(std::move(notAll));
    return !hasAnswerSet(ruleList, constraintList);
}

}  // namespace veltra
