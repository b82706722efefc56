// driver/frontendtable.cpp: the table of frontends, by the value of frontend.
#include "driver/frontendtable.h"

#include <iostream>

#include "core/options.h"
#include "core/rule.h"
#include "driver/options.h"
#include "driver/output.h"
#include "frontends/diagnosis/diagnosis.h"
#include "frontends/planning/planning.h"
#include "frontends/sql/sql.h"

namespace veltra {

namespace {

void readDiagnosis(FILE* file, const char* name) {
    readingObservations = endsWith(name, ".obs");
    readDiagnosisFile(file);
}

void readSQL(FILE* file, const char*) { readSQLFile(file); }

void readPlanning(FILE* file, const char*) { parsePlanningFile(file); }

void joinDiagnosis() { translateDiagnosis(rules, constraints, weakConstraints, hypotheses, observations); }

// The subset-minimality check of Reiter's diagnosis copies the theory's
// constraints, so it needs those of strong negation before the translation.
bool reiterSubsetMinimal() { return diagnosisMode == DIAGNOSIS_SUBSET_MINIMAL; }

// Plain reasoning: "Best model: " and the cost line when the input has weak
// constraints.
void reportPlainModel(const COSTVECTOR* cost) {
    const bool weak = !weakConstraints.empty();
    if (weak) std::cout << "Best model: ";
    printInterpretation(std::cout, &trueAtoms, nullptr);
    std::cout << '\n';
    if (weak) printCost(std::cout, cost);
}

void reportSQLResult(const COSTVECTOR*) { printSQLResult(trueAtoms); }

// One entry per frontend, by the value of frontend; the columns in the
// order of FRONTENDENTRY: the name; the input files, their reader and
// refusal; the join (addsStatements, atJoin, consistencyFirst,
// afterInputHook); afterGroundingHook, modelHook, candidateFilter; the
// single model, noSearch and "-det".
const FRONTENDENTRY frontendTable[] = {
    {"plain reasoning", {nullptr, nullptr}, nullptr, nullptr,
     false, nullptr, nullptr, nullptr,
     nullptr, printModelWithCost, nullptr,
     reportPlainModel, nullptr, true},
    {"brave reasoning", {nullptr, nullptr}, nullptr, nullptr,
     false, nullptr, nullptr, nullptr,
     nullptr, braveModelHook, nullptr,
     nullptr, nullptr, false},
    {"cautious reasoning", {nullptr, nullptr}, nullptr, nullptr,
     false, nullptr, nullptr, nullptr,
     nullptr, cautiousModelHook, nullptr,
     nullptr, nullptr, false},
    // Every frontend reads hypotheses and observations; only the diagnosis
    // frontends translate them.
    {"abductive diagnosis", {".hyp", ".obs"}, readDiagnosis, nullptr,
     true, joinDiagnosis, nullptr, nullptr,
     nullptr, printDiagnosis, nullptr,
     nullptr, nullptr, false},
    {"Reiter's diagnosis", {".hyp", ".obs"}, readDiagnosis, nullptr,
     true, joinDiagnosis, reiterSubsetMinimal, nullptr,
     nullptr, printDiagnosis, confirmMinimalDiagnosis,
     nullptr, nullptr, false},
    {"SQL3", {".sql", nullptr}, readSQL, "SQL frontend not selected.",
     true, nullptr, nullptr, nullptr,
     nullptr, nullptr, nullptr,
     reportSQLResult, "Error: The SQL result depends on a search for answer sets, which the SQL frontend does not do.",
     false},
    {"planning in C", {".plan", nullptr}, readPlanning, "No planning frontend selected.",
     true, nullptr, nullptr, translatePlanningProblem,
     planningAfterGrounding, planFoundHook, securePlanFilter,
     nullptr, nullptr, false},
    {"planning in K", {".plan", nullptr}, readPlanning, "No planning frontend selected.",
     true, nullptr, nullptr, translatePlanningProblem,
     planningAfterGrounding, planFoundHook, securePlanFilter,
     nullptr, nullptr, false},
};
static_assert(sizeof frontendTable / sizeof frontendTable[0] == FRONTEND_PLANNING_K + 1, "one entry per frontend");

}  // namespace

const FRONTENDENTRY& selectedFrontend() { return frontendTable[frontend]; }

const FRONTENDENTRY* frontendReading(const char* name) {
    for (const FRONTENDENTRY& entry : frontendTable)
        for (const char* suffix : entry.suffixes)
            if (suffix && endsWith(name, suffix)) return &entry;
    return nullptr;
}

}  // namespace veltra
