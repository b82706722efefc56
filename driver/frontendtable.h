// driver/frontendtable.h: every frontend as the run sees it, one entry each:
// the input files it reads, the hooks it sets, how it reports the single
// model of a program that grounding left without rules. A new frontend is
// a new entry; the run itself asks only the entry of the selected one.
#pragma once
#include <cstdio>

#include "core/cost.h"
#include "generator/hooks.h"

namespace veltra {

struct FRONTENDENTRY {
    const char* name;  // what the entry is, for readers of the table
    // The input files it reads besides the main language, by suffix (null:
    // none), their reader, and the message that refuses them under another
    // frontend (null: every frontend reads them).
    const char* suffixes[2];
    void (*readFile)(FILE* file, const char* name);
    const char* refusal;
    // It adds statements of its own, so the input's ground flags do not hold.
    bool addsStatements;
    // After input: the translation done when the hooks are set (null: none),
    // whether the constraints of strong negation come before it (null:
    // after), and afterInputHook (null: none).
    void (*atJoin)();
    bool (*consistencyFirst)();
    void (*afterInputHook)();
    // After grounding (null: none); false leaves no answer set, and the run
    // ends as if grounding had proved the program inconsistent.
    bool (*afterGroundingHook)();
    MODELHOOK modelHook;
    MODELHOOK candidateFilter;
    // The single model of a program without ground rules; cost is that of
    // the weak constraints it violates, null when none. Null: modelHook is
    // called without generator and model.
    void (*reportSingleModel)(const COSTVECTOR* cost);
    // The message when the answer sets need a search the frontend does not
    // make (null: it searches).
    const char* noSearch;
    bool allowsDeterministic;  // "-det"
};

// The entry of the selected frontend.
const FRONTENDENTRY& selectedFrontend();

// The entry of the first frontend that reads files named like name (by
// suffix); null when the main language reads them.
const FRONTENDENTRY* frontendReading(const char* name);

}  // namespace veltra
