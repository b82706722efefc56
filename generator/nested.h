// generator/nested.h: a nested search, run from a hook or a candidate filter
// of the outer one, that asks only whether a ground program has an answer set.
#pragma once
#include <vector>

#include "core/groundprogram.h"

namespace veltra {

// Keeps the bookkeeping of every ground aggregate as grounding left it, so
// that a nested search started later begins from it and not from the outer
// search's current bounds. Call after grounding, before the outer search;
// without it a nested search begins from the bounds it finds.
void rememberGroundingAggregates();

// Whether ruleList and constraintList have an answer set: a search without
// weak constraints, facts or query, with model checking and the unfounded-set
// step and the outer run's heuristic criteria, that stops at its first
// answer set. The nested generator keeps its counters in the rules it is
// given, so they are the caller's copies. The outer search's aggregate
// bounds are kept aside and given back afterwards.
bool hasAnswerSet(std::vector<GROUNDRULE>& ruleList, std::vector<GROUNDCONSTRAINT>& constraintList);

}  // namespace veltra
