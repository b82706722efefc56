// core/outputfilter.h: which atoms a printed model, answer or "-det" set
// shows.
#pragma once
#include "core/atom.h"
#include "core/options.h"

namespace veltra {

// Internal predicates never; when filter ("-filter=") or positiveFilter
// ("-pfilter=") names any predicate, only an atom whose predicate name,
// without a leading "-", is in filter, or whose name has no leading "-" and
// is in positiveFilter.
bool passesOutputFilter(const ATOM& atom, const NAMESET& filter, const NAMESET& positiveFilter);

}  // namespace veltra
