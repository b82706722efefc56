// generator/unfoundedstep.h: the sources the unfounded-set step keeps, so
// that a step looks only at the atoms whose founding rule may be gone.
#pragma once
#include <cstdint>
#include <vector>

#include "core/groundprogram.h"

namespace veltra {

// The unfounded-set step keeps, for each atom of a component it runs on,
// a source: a rule that founds the atom, whose body is not false, with no
// true or must-be-true head atom outside the component, and whose
// positive body atoms inside the component have sources themselves and
// lower ranks (so sources never form a cycle). The founded members are
// exactly the sourced ones, so a step only looks at the atoms whose
// source may be gone: the event handlers put the atoms of a source rule
// that may no longer found them on their component's pendingAtoms;
// backtracking never invalidates a source. An atom without a source
// stays listed until it gets one; a false one is parked instead, and
// listed again when the level that made it false is undone.
// GUS_COHEAD: a rule with more than one head atom has the atom and a
// member of a qualifying component in its head.
enum : uint8_t { GUS_SOURCED = 1, GUS_LISTED = 2, GUS_PARKED = 4, GUS_COHEAD = 8 };

// The state of the unfounded-set step in a run (its functions are in
// unfounded.cpp).
struct UNFOUNDEDSTEP {
    std::vector<GROUNDRULE*> source;      // per atom: source rule, or null
    std::vector<int32_t> rank;            // per atom: above its source's body atoms' ranks
    std::vector<uint8_t> atomState;       // per atom: GUS_* bits
    std::vector<int32_t> memberPosition;  // per atom: position in its component
    std::vector<int32_t> component;       // per atom: its component if listed there, else -1
    // Per member p, from headStart[p] to headStart[p + 1]: each rule with p
    // in its head (headOccurrences order) as its index, the number of its
    // positive body atoms inside p's component, then those atoms. From
    // bodyStart[p]: the rules of p's leading positive body run as pairs:
    // index, head atom inside. Rebuilt at the start of a run.
    std::vector<uint32_t> headStart, bodyStart;
    std::vector<int32_t> headRules, bodyRules;
    std::vector<std::vector<int32_t>> pendingAtoms;  // per component: atoms to re-source
    std::vector<int32_t> waiting;                    // per rule: body atoms without source it waits for
    std::vector<int32_t> lost, unfounded;            // one step's atoms without source; the unfounded ones
    std::vector<GROUNDRULE*> waitingRules;           // one step's rules with waiting set
    uint32_t parkedCount = 0;
};

}  // namespace veltra
