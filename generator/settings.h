// generator/settings.h: the settings a generator copies from the options
// when it is built, and the switches only tests turn.
#pragma once
#include <cstdint>

#include "core/options.h"

namespace veltra {

// When lookaheads note the reasons of their assignments: always, only when
// one failed (it is then run again noting them), or (the default) always
// while failures are common and with the unfounded-set step, else on failure.
enum : uint8_t { REASONS_ALWAYS, REASONS_ON_FAILURE, REASONS_BY_FAILURE_SHARE };

// The settings the search reads from the option record and the flag
// globals, copied when the generator is built: a generator never reads them
// itself, so that changing them later leaves it as it was.
struct SEARCHSETTINGS {
    bool useHeuristics = true;          // OPTIONS.useHeuristics: choose by lookahead
    bool negativePT = true;             // OPTIONS.negativePT: --negpts (else --pospts)
    int32_t ptCacheSize = 5;            // OPTIONS.ptCacheSize, >= 0
    bool complementPT = true;           // OPTIONS.complementPT
    bool canChooseComplementPT = true;  // OPTIONS.canChooseComplementPT
    bool partialChecksForwards = true;  // OPTIONS.partialChecksForwards
    bool printFacts = true;             // OPTIONS.printFacts ("-det" output)
    bool satLike = false;               // satLike ("-det" output)
    bool countLevels = false;           // statsLevel STATS_DETAILED: count the visits of each level
    bool backjumping = true;            // skip levels a failure does not depend on (off: chronological)
    // Ask the refutation oracle (oracle.h) before a subtree is searched.
    // Tests turn it off to compare the order of answer sets.
    bool refutationOracle = true;
    // Test-only: the oracle built at once and asked at every question.
    bool oracleEverywhere = false;
    NAMESET outputFilter;               // outputFilter ("-det" output)
    NAMESET positiveOutputFilter;       // positiveOutputFilter ("-det" output)
    // Switches no option sets; tests turn them to compare a shortcut with
    // the plain way, or to check one against the other.
    // Off: no lookahead record and no unit is kept (every lookahead
    // propagates, every computation visits every atom).
    bool reuseLookaheads = true;
    // From 1 on every reused record is compared with the propagation it
    // stands for, run anyway (and not counted as run), a difference being an
    // internal error; at 2 every kept unit is also redone at every
    // computation, so that the records of units that would stand are
    // compared too.
    int verifyReuse = 0;
    bool unfoundedReasons = true;                         // off: unfounded-set values have unknown reasons
    bool learnNogoods = true;                             // off: backjumping alone
    uint8_t lookaheadReasons = REASONS_BY_FAILURE_SHARE;  // when lookaheads note reasons
    // Off: every unfounded-set step recomputed from scratch; gusCrossCheck:
    // both, the process ending on a difference.
    bool gusIncremental = true;
    bool gusCrossCheck = false;
};

// The values the option record and the globals hold now.
SEARCHSETTINGS searchSettingsFromOptions();

}  // namespace veltra
