// generator/settings.h: the settings a generator copies from the options
// when it is built, the hidden switches among them.
#pragma once
#include <cstdint>

#include "core/options.h"

namespace veltra {

// The settings the search reads from the option record and the flag
// globals, copied when the generator is built: a generator never reads them
// itself, so that changing them later leaves it as it was. The switches
// (core/options.h) come from searchSwitches; tests set them here.
struct SEARCHSETTINGS : SEARCHSWITCHES {
    SEARCHSETTINGS() : SEARCHSWITCHES(searchSwitches) {}

    bool useHeuristics = true;          // OPTIONS.useHeuristics: choose by lookahead
    bool negativePT = true;             // OPTIONS.negativePT: --negpts (else --pospts)
    int32_t ptCacheSize = 5;            // OPTIONS.ptCacheSize, >= 0
    bool complementPT = true;           // OPTIONS.complementPT
    bool canChooseComplementPT = true;  // OPTIONS.canChooseComplementPT
    bool partialChecksForwards = true;  // OPTIONS.partialChecksForwards
    bool printFacts = true;             // OPTIONS.printFacts ("-det" output)
    bool satLike = false;               // satLike ("-det" output)
    bool countLevels = false;           // statsLevel STATS_DETAILED: count the visits of each level
    NAMESET outputFilter;               // outputFilter ("-det" output)
    NAMESET positiveOutputFilter;       // positiveOutputFilter ("-det" output)
};

// The values the option record and the globals hold now.
SEARCHSETTINGS searchSettingsFromOptions();

}  // namespace veltra
