// driver/options.cpp: the option table and the reading of the command line,
// the value parsers with their warnings, and the banner, usage and licence.
#include "driver/options.h"

#include "checker/sat/satsolver.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <type_traits>

#ifndef VELTRA_BUILD_TAG
// Defaults for a build that passes no tag, date or compiler version; __DATE__ and __VERSION__ are
// the compiler's predefined macros.
#define VELTRA_BUILD_TAG "dev"
#endif
#ifndef VELTRA_BUILD_DATE
#define VELTRA_BUILD_DATE __DATE__
#endif
#ifndef VELTRA_COMPILER_VERSION
#define VELTRA_COMPILER_VERSION __VERSION__
#endif

namespace veltra {

// printLicenceOpening prints only the first three paragraphs of this text (up to its third empty
// line); -license prints all of it.
const char* const licenceText =
    "Veltra, a disjunctive logic programming engine.\n"
    "Copyright (C) the Veltra developers.\n"
    "\n"
    "Permission is granted to anyone to use, copy, modify and distribute\n"
    "Veltra, in source or in binary form, for any purpose, provided that this\n"
    "notice and the disclaimer below are kept with every copy and with every\n"
    "substantial portion of the program.\n"
    "\n"
    "Veltra is distributed in the hope that it will be useful, but WITHOUT ANY\n"
    "WARRANTY, without even the implied warranty of MERCHANTABILITY or FITNESS\n"
    "FOR A PARTICULAR PURPOSE. The whole risk as to the quality and the\n"
    "performance of the program, and of the answers it computes, is yours.\n"
    "\n"
    "In no event shall the authors or the copyright holders of Veltra be\n"
    "liable for any claim, damages or other liability, whether in an action of\n"
    "contract, tort or otherwise, arising from, out of or in connection with\n"
    "the program or its use.\n"
    "\n"
    "Modified versions must be marked as such and must not be presented as\n"
    "the original Veltra. The name Veltra may not be used to endorse or promote\n"
    "products derived from it without prior written permission.";

namespace {

// Upper bound for -N=, the plan options and --decideafter=; nine nines keeps every accepted value
// within int32_t.
constexpr long maxIntOptionValue = 999999999;

// strtoul semantics (leading blanks and a sign accepted, reading stops at the
// first non-digit, no digits give 0), the result saturated at max.
uint32_t readUnsigned(const char* text, uint32_t max) {
    // strtoul sets errno only on overflow, so it is cleared first to tell an overflow from a stale
    // error.
    errno = 0;
    unsigned long value = std::strtoul(text, nullptr, 10);
    // Both an overflow of unsigned long and a value above max give max: with max UINT32_MAX,
    // "-n=99999999999" gives 4294967295. A leading minus wraps to a huge value and saturates too.
    if (errno == ERANGE || value > max) return max;
    return static_cast<uint32_t>(value);
}

// A check method "1" or "2" as the whole value; 0 when the value is anything
// else.
uint32_t readCheckMethod(const char* value) {
    // Returns 0 for anything but a whole "1" or "2", since 0 is never a valid method: "2" gives 2,
    // while "", "3" and "1x" give 0.
    char* end = nullptr;
    errno = 0;
    unsigned long method = std::strtoul(value, &end, 10);
    // end == value means no digits were read; *end != '\0' means text follows the digits.
    if (end == value || *end != '\0' || errno == ERANGE || method == 0 || method > 2)
        return 0;
    return static_cast<uint32_t>(method);
}

// A hidden option's value: the whole text a decimal number from least to
// most. Anything else names the values allowed and ends the run (status 1).
int32_t readSwitch(const char* name, const char* value, int32_t least, int32_t most) {
    // Unlike readUnsigned, trailing text or a value out of range ends the run rather than being
    // clamped.
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(value, &end, 10);
    if (end != value && *end == '\0' && errno != ERANGE && least <= number && number <= most)
        return static_cast<int32_t>(number);
    std::cerr << name << " needs ";
    // A wide range prints its bounds, such as "a value from -1 to 999999999." A narrow one lists
    // every value: 0 to 2 prints "one of the values 0, 1 and 2.", and 0 to 1 prints " 0 and 1".
    if (most - least > 2) {
        std::cerr << "a value from " << least << " to " << most << ".\n";
    } else {
        std::cerr << "one of the values";
        for (int32_t v = least; v <= most; ++v) std::cerr << (v == least ? " " : v == most ? " and " : ", ") << v;
        std::cerr << ".\n";
    }
    // The option is refused outright rather than ignored: a hidden switch set wrongly would change
    // the search being compared.
    std::exit(1);
}

// At the end of an item of a comma-separated option value (what names it in
// the warnings): steps over the comma and returns true when another item
// follows; returns false at the end of the text, and after a warning at a
// delimiter other than a comma or a comma at the end.
bool stepToNextItem(const char*& position, const char* what) {
    // position must point just past an item. With "3,4," the first call steps over the comma to
    // "4" and returns true; after 4 the lone comma is followed by the end, so it warns and returns
    // false.
    if (*position == '\0') return false;
    if (*position != ',') {
        std::cerr << "Warning: " << what << " specification contains a bad delimiter: '" << *position << "'\n";
        return false;
    }
    if (*++position == '\0') {
        std::cerr << "Warning: " << what << " specification terminated by comma.\n";
        return false;
    }
    return true;
}

}  // namespace

// Lines are copied up to the third empty line, and the empty lines themselves are dropped, so the
// paragraphs print without blank lines between them. The newline added at the end follows the last
// paragraph's own newline, which leaves one blank line.
void printLicenceOpening(std::ostream& out, const char* text) {
    int emptyLines = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '\n' && c != text && c[-1] == '\n') {
            if (++emptyLines == 3) break;
            continue;
        }
        out << *c;
    }
    out << '\n';
}

namespace {

// Exit status 255 marks an unknown option, distinct from 1 for a bad value and 0 for -h, -help and
// -license.
[[noreturn]] void unrecognisedOption() {
    printBanner("");
    printUsage(std::cerr, false);
    std::exit(255);
}

// One entry of the option table. An option name ending in "=" matches every
// argument that begins with it and hands the rest to apply as the value; any
// other name matches only the whole argument.
using APPLY = void (*)(const char* argument, const char* value, RUNSETTINGS& run);
// Entries are plain name and function-pointer pairs, so the whole table is a constant array walked
// in order by findOption.
struct OPTIONENTRY {
    const char* name;
    APPLY apply;
};

// Every -FPcheck variant calls this, so any of them also switches to planning in K with secure
// mode, replacing an earlier -FP or -FPopt. A later frontend option replaces it in turn.
void selectSecurePlanning() {
    frontend = FRONTEND_PLANNING_K;
    planningMode = PLANNING_SECURE;
}

// Every optimisation switch is turned off except rewriteDeleteFalseRules, which is set on. Options
// apply left to right, so "-O0 -OMS" still uses magic sets.
void disableOptimisations() {
    useMagicSets = false;
    useSubsumption = false;
    OPTIONS.rewriteBasic = false;
    OPTIONS.rewriteProjection = false;
    OPTIONS.propositionalGrounder = false;
    OPTIONS.semiNaive = false;
    OPTIONS.useHeuristics = false;
    OPTIONS.partialChecksForwards = false;
    OPTIONS.bodyReordering = 0;
    OPTIONS.rewriteDeleteFalseRules = true;
}

// setDiagnosis and setPlanning set the frontend and its mode together, so the last frontend option
// on the command line wins for both.
void setFrontend(int32_t value) { frontend = value; }
void setDiagnosis(int32_t front, int32_t mode) {
    frontend = front;
    diagnosisMode = mode;
}
void setPlanning(int32_t front, int32_t mode) {
    frontend = front;
    planningMode = mode;
}

// Capture-free lambdas convert to the APPLY function pointer. VELTRA_FLAG ignores all three
// arguments, while VELTRA_RUN writes only into run.
#define VELTRA_FLAG(statement) [](const char*, const char*, RUNSETTINGS&) { statement; }
#define VELTRA_RUN(statement) [](const char*, const char*, RUNSETTINGS& run) { statement; }
// A hidden option's entry: the value, read by readSwitch, goes to target.
#define VELTRA_SWITCH(name, target, least, most)                                  \
    {                                                                             \
        name, [](const char*, const char* value, RUNSETTINGS&) {                  \
            using TARGET = std::remove_reference_t<decltype(target)>;             \
            target = static_cast<TARGET>(readSwitch(name, value, least, most));   \
        }                                                                         \
    }

// Tried in this order; the first match applies. Only "-n=all" before "-n="
// depends on the order.
const OPTIONENTRY optionTable[] = {
    {"-n=all", VELTRA_RUN(run.n = 0)},
    {"-n=", [](const char*, const char* value, RUNSETTINGS& run) {
         // "-n=all" is matched before this entry, and 0 also means all. "-n=10" gives 10.
         run.n = readUnsigned(value, UINT32_MAX);
     }},
    {"-N=", [](const char* argument, const char*, RUNSETTINGS&) {
         // parseIntOption is given the whole argument and checks the prefix again, which always
         // matches here. A value outside 0..maxIntOptionValue keeps the previous maxInt and prints
         // a warning.
         parseIntOption("-N=", argument, OPTIONS.maxInt, 0, maxIntOptionValue);
     }},
    {"-costbound=", [](const char*, const char* value, RUNSETTINGS& run) {
         // The bounds are appended, so two -costbound= options give one longer list.
         parseCostBound(value, run.costBounds);
     }},
    {"-det", VELTRA_RUN(run.deterministicOnly = true)},
    {"-instantiate", VELTRA_RUN(run.instantiate = true)},
    {"-filter=", [](const char*, const char* value, RUNSETTINGS&) {
         // Names accumulate over repeated -filter= options; none is removed.
         parsePredicateList(value, outputFilter);
     }},
    {"-pfilter=", [](const char*, const char* value, RUNSETTINGS&) {
         parsePredicateList(value, positiveOutputFilter);
     }},
    {"-facts", VELTRA_FLAG(OPTIONS.printFacts = true)},
    {"-nofacts", VELTRA_FLAG(OPTIONS.printFacts = false)},
    {"-satlike", VELTRA_FLAG(satLike = true)},
    {"-wctrace", VELTRA_FLAG(wcTrace = true)},
    {"-silent", VELTRA_FLAG(silent = true)},
    {"-v", VELTRA_FLAG(verbose = 1)},
    {"--depgraph", VELTRA_RUN(run.dumpDepgraph = true)},
    {"--negpts", VELTRA_FLAG(OPTIONS.negativePT = true)},
    {"--pospts", VELTRA_FLAG(OPTIONS.negativePT = false)},
    {"--ptcache=", [](const char*, const char* value, RUNSETTINGS&) {
         // readUnsigned caps at INT32_MAX so the cast cannot turn negative; only 0, which also
         // results from a value without digits, is refused.
         OPTIONS.ptCacheSize = static_cast<int32_t>(readUnsigned(value, INT32_MAX));
         if (OPTIONS.ptCacheSize < 1) {  // an empty candidate list would lose answer sets
             std::cerr << "--ptcache= needs a value of at least 1.\n";
             std::exit(1);
         }
     }},
    {"--complpt", VELTRA_FLAG(OPTIONS.complementPT = true)},
    {"--nocomplpt", VELTRA_FLAG(OPTIONS.complementPT = false)},
    {"--combinecomplpt=", [](const char*, const char* value, RUNSETTINGS&) {
         // Saturates at UINT32_MAX like -n=.
         combineComplementPT = readUnsigned(value, UINT32_MAX);
     }},
    {"--canchoosecomplpt", VELTRA_FLAG(OPTIONS.canChooseComplementPT = true)},
    {"--cannotchoosecomplpt", VELTRA_FLAG(OPTIONS.canChooseComplementPT = false)},
    {"--GUS", VELTRA_FLAG(OPTIONS.useGUS = true)},
    {"--noGUS", VELTRA_FLAG(OPTIONS.useGUS = false)},
    {"--heuristic=", [](const char* argument, const char*, RUNSETTINGS&) {
         // 12 is the length of "--heuristic=", so parsing starts at the value; 13 and 19 below are
         // the lengths of the other two option names.
         parseHeuristicList(argument, 12, heuristicList);
     }},
    {"--cheuristic=", [](const char* argument, const char*, RUNSETTINGS&) {
         // The numbers are appended to checkerHeuristicList, so repeated options add to the list.
         parseHeuristicList(argument, 13, checkerHeuristicList);
     }},
    {"--combineheuristic=", [](const char* argument, const char*, RUNSETTINGS&) {
         // The numbers are appended to combineHeuristicList, so repeated options add to the list.
         parseHeuristicList(argument, 19, combineHeuristicList);
     }},
    {"-stats", VELTRA_FLAG(statsLevel = STATS_BASIC)},
    {"-stats++", VELTRA_FLAG(statsLevel = STATS_DETAILED)},
    {"-stats-grounding++", VELTRA_FLAG(statsGrounding = true)},
    {"--print-edb", VELTRA_RUN(run.printMask |= printMaskEdb)},
    {"--print-idb", VELTRA_RUN(run.printMask |= printMaskIdb)},
    {"--print-gidb", VELTRA_RUN(run.printMask |= printMaskGidb)},
    {"--print-constraints", VELTRA_RUN(run.printMask |= printMaskConstraints)},
    {"--print-gconstraints", VELTRA_RUN(run.printMask |= printMaskGconstraints)},
    {"--print-wconstraints", VELTRA_RUN(run.printMask |= printMaskWconstraints)},
    {"--print-gwconstraints", VELTRA_RUN(run.printMask |= printMaskGwconstraints)},
    {"--print-interpret", VELTRA_RUN(run.printMask |= printMaskInterpret)},
    {"-O0", VELTRA_FLAG(disableOptimisations())},
    {"-OMS", VELTRA_FLAG(useMagicSets = true)},
    {"-OMS-", VELTRA_FLAG(useMagicSets = false)},
    {"-OS", VELTRA_FLAG(useSubsumption = true)},
    {"-OS-", VELTRA_FLAG(useSubsumption = false)},
    {"-OR", VELTRA_FLAG(OPTIONS.rewriteBasic = OPTIONS.rewriteProjection = true)},
    {"-OR-", VELTRA_FLAG(OPTIONS.rewriteBasic = OPTIONS.rewriteProjection = false)},
    {"-ORb", VELTRA_FLAG(OPTIONS.rewriteBasic = true)},
    {"-ORb-", VELTRA_FLAG(OPTIONS.rewriteBasic = false)},
    {"-ORp", VELTRA_FLAG(OPTIONS.rewriteProjection = true)},
    {"-ORp-", VELTRA_FLAG(OPTIONS.rewriteProjection = false)},
    {"-ORdr", VELTRA_FLAG(OPTIONS.rewriteDeleteFalseRules = true)},
    {"-ORdr-", VELTRA_FLAG(OPTIONS.rewriteDeleteFalseRules = false)},
    {"-OGp", VELTRA_FLAG(OPTIONS.propositionalGrounder = true)},
    {"-OGp-", VELTRA_FLAG(OPTIONS.propositionalGrounder = false)},
    {"-OGo0", VELTRA_FLAG(OPTIONS.bodyReordering = 0)},
    {"-OGo1", VELTRA_FLAG(OPTIONS.bodyReordering = 1)},
    {"-OGo2", VELTRA_FLAG(OPTIONS.bodyReordering = 2)},
    {"-OGs", VELTRA_FLAG(OPTIONS.semiNaive = true)},
    {"-OGs-", VELTRA_FLAG(OPTIONS.semiNaive = false)},
    {"-OH", VELTRA_FLAG(OPTIONS.useHeuristics = true)},
    {"-OH-", VELTRA_FLAG(OPTIONS.useHeuristics = false)},
    {"-OM-", VELTRA_RUN(run.modelCheckingOff = true)},
    {"-OMm=", [](const char*, const char* value, RUNSETTINGS&) {
         // The value is saturated at INT32_MAX before the cast, so a huge number is refused below
         // instead of wrapping to an allowed one.
         modelCheckMethod = static_cast<int32_t>(readUnsigned(value, INT32_MAX));
         // A value without digits reads as 0 and is accepted as method 0.
         if (modelCheckMethod != 0 && modelCheckMethod != 1 && modelCheckMethod != 5 &&
             modelCheckMethod != 9) {  // the checker knows no other method
             std::cerr << "-OMm= needs one of the values 0, 1, 5 and 9.\n";
             // Exits with status 1, like the other refused option values.
             std::exit(1);
         }
     }},
    {"-OPf-", VELTRA_FLAG(OPTIONS.partialChecksForwards = false)},
    {"-OPf", VELTRA_FLAG(OPTIONS.partialChecksForwards = true)},
    {"-brave", VELTRA_FLAG(setFrontend(FRONTEND_BRAVE))},
    {"-FB", VELTRA_FLAG(setFrontend(FRONTEND_BRAVE))},
    {"-cautious", VELTRA_FLAG(setFrontend(FRONTEND_CAUTIOUS))},
    {"-FC", VELTRA_FLAG(setFrontend(FRONTEND_CAUTIOUS))},
    {"-FD", VELTRA_FLAG(setDiagnosis(FRONTEND_ABDUCTIVE_DIAGNOSIS, DIAGNOSIS_PLAIN))},
    {"-FDmincost", VELTRA_FLAG(setDiagnosis(FRONTEND_ABDUCTIVE_DIAGNOSIS, DIAGNOSIS_PENALIZATION))},
    {"-FDmin", VELTRA_FLAG(setDiagnosis(FRONTEND_ABDUCTIVE_DIAGNOSIS, DIAGNOSIS_SUBSET_MINIMAL))},
    {"-FDsingle", VELTRA_FLAG(setDiagnosis(FRONTEND_ABDUCTIVE_DIAGNOSIS, DIAGNOSIS_SINGLE_ERROR))},
    {"-FR", VELTRA_FLAG(setDiagnosis(FRONTEND_REITER_DIAGNOSIS, DIAGNOSIS_PLAIN))},
    {"-FRmin", VELTRA_FLAG(setDiagnosis(FRONTEND_REITER_DIAGNOSIS, DIAGNOSIS_SUBSET_MINIMAL))},
    {"-FRsingle", VELTRA_FLAG(setDiagnosis(FRONTEND_REITER_DIAGNOSIS, DIAGNOSIS_SINGLE_ERROR))},
    {"-FPc", VELTRA_FLAG(setPlanning(FRONTEND_PLANNING_C, 0))},
    {"-FP", VELTRA_FLAG(setPlanning(FRONTEND_PLANNING_K, PLANNING_INTERACTIVE))},
    {"-FPopt", VELTRA_FLAG(setPlanning(FRONTEND_PLANNING_K, PLANNING_OPTIMISTIC))},
    {"-FPsec", VELTRA_FLAG(setPlanning(FRONTEND_PLANNING_K, PLANNING_SECURE))},
    {"-FPcheck=", [](const char*, const char* value, RUNSETTINGS&) {
         // Methods 1 and 2 are stored zero-based as 0 and 1; an invalid value leaves
         // secureCheckMethod as it was.
         if (uint32_t method = readCheckMethod(value))
             secureCheckMethod = static_cast<int32_t>(method) - 1;
         else
             std::cerr << "-FPcheck Ignored - Implemented checks are 1 and 2. Check "
                          "defaults to FPcheck=1.\n";
         // Runs whether or not the value was valid, so even an ignored -FPcheck= selects secure
         // planning.
         selectSecurePlanning();
     }},
    {"-FPsoundcheck=", [](const char*, const char* value, RUNSETTINGS&) {
         // Stored zero-based like -FPcheck=; an invalid value leaves soundCheckMethod unchanged.
         if (uint32_t method = readCheckMethod(value))
             OPTIONS.soundCheckMethod = static_cast<int32_t>(method) - 1;
         else
             std::cerr << "-FPsoundcheck Ignored - Implemented checks are 1 and 2.\n";
         // As with -FPcheck=, the frontend is switched even when the value was ignored.
         selectSecurePlanning();
     }},
    {"-FPcompletecheck=", [](const char*, const char* value, RUNSETTINGS&) {
         // Stored zero-based; an invalid value leaves completeCheckMethod unchanged.
         if (uint32_t method = readCheckMethod(value))
             OPTIONS.completeCheckMethod = static_cast<int32_t>(method) - 1;
         else
             std::cerr << "-FPcompletecheck Ignored - Implemented checks are 1 and 2.\n";
         // Switches to secure planning even when the value was ignored.
         selectSecurePlanning();
     }},
    {"-planlength=", [](const char* argument, const char*, RUNSETTINGS&) {
         // An invalid length keeps the previous planLength and prints a warning.
         parseIntOption("-planlength=", argument, OPTIONS.planLength, 0, maxIntOptionValue);
     }},
    {"-planminactions=", [](const char* argument, const char*, RUNSETTINGS&) {
         // An invalid value keeps the previous planMinActions and prints a warning.
         parseIntOption("-planminactions=", argument, planMinActions, 0, maxIntOptionValue);
     }},
    {"-planmaxactions=", [](const char* argument, const char*, RUNSETTINGS&) {
         // An invalid value keeps the previous planMaxActions and prints a warning.
         parseIntOption("-planmaxactions=", argument, planMaxActions, 0, maxIntOptionValue);
     }},
    {"-plancache=", [](const char* argument, const char*, RUNSETTINGS&) {
         // An invalid value keeps the previous planCacheSize and prints a warning.
         parseIntOption("-plancache=", argument, OPTIONS.planCacheSize, 0, maxIntOptionValue);
     }},
    {"-FS", VELTRA_FLAG(setFrontend(FRONTEND_SQL))},
    {"-wait", VELTRA_FLAG(waitAtExit = true)},
    {"--", VELTRA_RUN(run.readStdin = true)},
    // The hidden options (docs/design.md): switches of the search and of its
    // solvers for comparisons, not listed by -help.
    VELTRA_SWITCH("--backjumping=", searchSwitches.backjumping, 0, 1),
    VELTRA_SWITCH("--oracle=", searchSwitches.refutationOracle, 0, 1),
    VELTRA_SWITCH("--oracleeverywhere=", searchSwitches.oracleEverywhere, 0, 1),
    VELTRA_SWITCH("--reuselookaheads=", searchSwitches.reuseLookaheads, 0, 1),
    VELTRA_SWITCH("--verifyreuse=", searchSwitches.verifyReuse, 0, 2),
    VELTRA_SWITCH("--unfoundedreasons=", searchSwitches.unfoundedReasons, 0, 1),
    VELTRA_SWITCH("--nogoods=", searchSwitches.learnNogoods, 0, 1),
    VELTRA_SWITCH("--lookaheadreasons=", searchSwitches.lookaheadReasons, 0, 2),
    VELTRA_SWITCH("--gusincremental=", searchSwitches.gusIncremental, 0, 1),
    VELTRA_SWITCH("--guscrosscheck=", searchSwitches.gusCrossCheck, 0, 1),
    VELTRA_SWITCH("--reusetrail=", searchSwitches.reuseTrail, 0, 1),
    VELTRA_SWITCH("--decideafter=", satState.decideAfterBacktracks, -1, maxIntOptionValue),
    {"-license", [](const char*, const char*, RUNSETTINGS&) {
         // The whole licence is printed, not just the opening that -v adds to the banner, and the
         // run ends with status 0.
         printBanner("");
         std::cout << licenceText << '\n';
         std::exit(0);
     }},
    {"-h", [](const char*, const char*, RUNSETTINGS&) {
         // The full usage goes to standard output with status 0, unlike the short usage on
         // standard error for an unknown option.
         printBanner("");
         printUsage(std::cout, true);
         std::exit(0);
     }},
    {"-help", [](const char*, const char*, RUNSETTINGS&) {
         // Same as -h.
         printBanner("");
         printUsage(std::cout, true);
         std::exit(0);
     }},
};

#undef VELTRA_FLAG
#undef VELTRA_RUN
#undef VELTRA_SWITCH

// The first entry of the table that matches argument; null when none does.
// post: the value of a matched "="-option starts at argument + strlen(name).
const OPTIONENTRY* findOption(const char* argument) {
    // Names are compared case-sensitively, so "-N=" and "-n=" stay apart. "-stats" and "-stats++"
    // are whole-argument names, so neither shadows the other.
    for (const OPTIONENTRY& entry : optionTable) {
        size_t length = std::strlen(entry.name);
        // Every name in the table is non-empty, so length - 1 is a valid index.
        bool isPrefix = entry.name[length - 1] == '=';
        // For "-n=5", the entry "-n=all" ends in 'l' and needs an exact match, which fails; "-n="
        // ends in '=', matches as a prefix and is returned.
        if (isPrefix ? std::strncmp(argument, entry.name, length) == 0
                     : std::strcmp(argument, entry.name) == 0)
            return &entry;
    }
    // Null makes the caller end the run with status 255.
    return nullptr;
}

}  // namespace

// Options take effect one by one in command-line order, so a later one overrides an earlier one
// ("-OR -ORb-" keeps projection rewriting only). Input files are only collected here.
void parseOptions(int argc, char** argv, RUNSETTINGS& run) {
    // programName is kept for printUsage; without argv[0] it is empty.
    programName = argc > 0 && argv[0] != nullptr ? argv[0] : "";
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        // A lone "-" starts with '-' but matches no entry, so it ends the run rather than naming a
        // file.
        if (argument[0] != '-') {  // input files are read after every option
            run.inputFiles.push_back(argument);
            continue;
        }
        const OPTIONENTRY* entry = findOption(argument);
        if (entry == nullptr) unrecognisedOption();
        // For a whole-argument option the value points at the argument's terminating '\0', an
        // empty string.
        entry->apply(argument, argument + std::strlen(entry->name), run);
    }
}

// The tag, date and compiler are joined into a single string literal at compile time.
void printBanner(const char* prefix) {
    std::cout << prefix << "Veltra [build " VELTRA_BUILD_TAG "/" VELTRA_BUILD_DATE
                           "   gcc " VELTRA_COMPILER_VERSION "]\n\n";
    // verbose is read when the banner prints, so "-v -h" shows the licence opening but "-h -v"
    // does not: -h exits before -v is read.
    if (verbose != 0) printLicenceOpening(std::cout, licenceText);
}

// The full text lists the options users should know; the hidden switches are left out.
void printUsage(std::ostream& stream, bool full) {
    stream << "usage: " << programName
           << " {FRONTEND} {OPTIONS} [filename [filename [...]]]\n\n";
    // Without full, only the usage line and a pointer to -help are printed.
    if (!full) {
        std::cout << "Specify -help for more detailed usage information.\n\n";
        return;
    }
    stream << "Frontends:\n\n"
              "-FD           Abductive diagnosis\n"
              "-FDmin        Abductive diagnosis, subset minimal\n"
              "-FDsingle     Abductive diagnosis, single error\n"
              "-FDmincost    Abductive diagnosis with Penalization\n"
              "-FR           Reiter's diagnosis\n"
              "-FRmin        Reiter's diagnosis, subset minimal\n"
              "-FRsingle     Reiter's diagnosis, single error\n"
              "-FP           Planning with \"K\" Action Language\n"
              "-FPopt        ...find optimistic plans in batch mode\n"
              "-FPsec        ...find secure plans in batch mode\n"
              "-FPc          Planning with \"C\" Action Language\n"
              "-FPcheck=<n>  Secure Check method <n>. Currently implemented: 1,2\n"
              "-FPsoundcheck=<n>    A sound secure check method.    \n"
              "-FPcompletecheck=<n> A complete secure check method. \n"
              "-planlength=<N> Maximum plan length for planning frontend\n"
              "-planminactions=<N> Minimum number of actions per time\n"
              "-planmaxactions=<N> Maximum number of actions per time\n"
              "-plancache=<N>  Size of the plan cache (number of plans, defaults to "
           << OPTIONRECORD().planCacheSize  // the compiled-in default
           << ")\n"
              "-FS           SQL3\n\n"
              "General Options:\n\n"
              "--            Also read input from stdin.\n"
              "-brave        Perform brave reasoning.\n"
              "-cautious     Perform cautious reasoning.\n"
              "-costbound=<N,..,N> Compute the models with cost <= <N,..,N> (N=_ indicates "
              "that no bound is required).\n"
              "-det          Only compute the deterministic consequences.\n"
              "-instantiate  Only ground and print the instantiation.\n"
              "-n=<n>        Compute at most <n> stable models (-n=0 and -n=all give all).\n"
              "-N=<N>        Limit integers to [0,<N>].\n"
              "-wait         Before terminating, wait until Return is pressed.\n\n"
              "Output Options:\n\n"
              "-filter=X[,Y[,...] Output only instances of the specified predicate(s).\n"
              " -pfilter=X[,Y[,...]\n"
              "              Output only positive instances of the specified predicate(s).\n"
              "-facts        Include facts as part of the output.\n"
              " -nofacts     Don't include facts as part of the output.\n"
              "-license      Print the license of this program.\n"
              "-silent       Suppress the startup banner and blank lines.\n"
              "-stats        Print statistics and timings regarding the computation.\n"
              "-v            Be a bit more verbose than usual.\n"
              "-wctrace      Print all (possibly not optimal) models \n"
              "              during computation of weak constraints.\n\n"
              "Optimizations:\n\n"
              "-OMS[-]       Magic Sets Rewriting.\n"
              "-OS[-]        Input subsumption checking.\n"
              "-O0           Disable all optimizations.\n"
              "-OR[-]        Input rewriting.\n"
              "-ORb[-]       Basic input rewriting.\n"
              "-ORp[-]       Projection rewriting.\n"
              "-ORdr[-]      Rewriting deletes rules whose body is\n"
              "              always false.\n"
              "-OGp[-]       Use special grounder for propositional input.\n"
              "-OGo(0|1|2)   Grounding performs (no|simple|advanced)\n"
              "              dynamic body reordering.\n"
              "-OGs          Grounding employs semi-naive evaluation.\n"
              "-OH[-]        Heuristics.\n"
              "-OM-          Special Model Checker mode. Not for general use!\n"
              "-OPf[-]       Partial model checking ``forwards''.\n\n"
              "Default options: -OR -ORdr -OGp -OGo2 -OGs -OH -OPf\n\n";
}

// Returns false only when argument does not start with name, and true even when the value was
// refused. min and max are inclusive: with 0 and 999999999, "-N=20" sets 20, while "-N=-1" prints
// a warning and leaves target as it was.
bool parseIntOption(const char* name, const char* argument, int32_t& target, long min,
                    long max) {
    size_t length = std::strlen(name);
    if (std::strncmp(argument, name, length) != 0) return false;
    const char* rest = argument + length;
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(rest, &end, 10);
    // *end == '\0' requires strtol to have read the rest up to its end.
    if (*end == '\0' && errno != ERANGE && min <= value && value <= max) {
        target = static_cast<int32_t>(value);
    } else {
        std::cerr << "Argument to " << name << "<n> must be an integer between " << min
                  << " and " << max << " (inclusive) - ignored.\n";
    }
    // Returning true tells the caller the option was this one, whether or not its value was taken.
    return true;
}

// A null text or suffix gives false. A text shorter than the suffix gives false, so "obs" does not
// end with ".obs", while "x.obs" does.
bool endsWith(const char* text, const char* suffix) {
    if (text == nullptr || suffix == nullptr) return false;
    size_t textLength = std::strlen(text), suffixLength = std::strlen(suffix);
    return textLength >= suffixLength &&
           std::memcmp(text + textLength - suffixLength, suffix, suffixLength) == 0;
}

// Items are split at commas: "p,q" adds p and q; "p," adds only p, because the final comma leaves
// an empty rest; an empty text adds nothing.
void parsePredicateList(const char* text, NAMESET& names) {
    const char* start = text;
    while (*start != '\0') {
        const char* comma = std::strchr(start, ',');
        if (comma == nullptr) {
            names.emplace(start);
            return;
        }
        names.emplace(start, static_cast<size_t>(comma - start));
        start = comma + 1;  // a final comma leaves an empty rest: nothing more
    }
}

// skip is clamped to the text's length so that a short argument points at its terminator and not
// past it. The numbers are appended: "--heuristic=3,1" adds 3 and 1, and a value too large for 32
// bits becomes UINT32_MAX.
void parseHeuristicList(const char* text, size_t skip, std::vector<uint32_t>& list) {
    size_t length = std::strlen(text);
    const char* position = text + (skip < length ? skip : length);
    while (*position != '\0') {
        char* end = nullptr;
        errno = 0;
        unsigned long value = std::strtoul(position, &end, 10);
        // A bad item stops the reading, but the numbers read before it stay in the list.
        if (end == position) {
            std::cerr << "Warning: Heuristic specification is bad: '" << position << "'\n";
            break;
        }
        list.push_back(errno == ERANGE || value > UINT32_MAX ? UINT32_MAX
                                                             : static_cast<uint32_t>(value));
        // Only the digits are skipped: a blank or a sign before the number
        // shows up below as a bad delimiter.
        while (*position >= '0' && *position <= '9') ++position;
        // Anything but a comma after the digits, or a comma at the very end, stops the list after
        // a warning.
        if (!stepToNextItem(position, "Heuristic")) break;
    }
    // The warning looks at the whole list, so it is not given when an earlier option already
    // filled it.
    if (list.empty())
        std::cerr << "Warning: Empty heuristic specification. Using default heuristic.\n";
}

// "_" stands for no bound at that position: "5,_,2" appends 5, no bound, then 2. A bad item stops
// the list after a warning, keeping what was read; a value out of range ends the run.
void parseCostBound(const char* value, std::vector<std::optional<uint32_t>>& bounds) {
    const char* position = value;
    while (*position != '\0') {
        // The underscore takes exactly one character, and stepToNextItem then expects a comma or
        // the end.
        if (*position == '_') {
            bounds.push_back(std::nullopt);
            ++position;
        } else {
            char* end = nullptr;
            errno = 0;
            unsigned long bound = std::strtoul(position, &end, 10);
            if (end == position) {
                std::cerr << "Warning: costbound specification is bad: '" << position << "'\n";
                break;
            }
            // Bounds are compared as fixed-point values times 1000 in 32 bits;
            // a larger one would silently wrap.
            if (errno == ERANGE || bound > maxCostBound) {
                std::cerr << "Error: costbound value '"
                          << std::string(position, static_cast<size_t>(end - position))
                          << "' is out of range: a bound must be between 0 and "
                          << maxCostBound << ".\n";
                std::exit(1);
            }
            bounds.push_back(static_cast<uint32_t>(bound));
            while (*position >= '0' && *position <= '9') ++position;
        }
        // A blank or a sign before a number stops the list here as a bad delimiter, as in
        // parseHeuristicList.
        if (!stepToNextItem(position, "costbound")) break;
    }
    // Like the heuristic warning, this looks at every bound given so far, including those of
    // earlier -costbound= options.
    if (bounds.empty())
        std::cerr << "Warning: Empty costbound specification. Using default costbound.\n";
    // Set even when no valid bound was read, so the option counts as given whatever its value
    // held.
    costBoundGiven = true;
}

}  // namespace veltra
