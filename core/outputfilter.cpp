// core/outputfilter.cpp: the output filter of every model printer.
#include "core/outputfilter.h"

namespace veltra {

bool passesOutputFilter(const ATOM& atom, const NAMESET& filter, const NAMESET& positiveFilter) {
    if (predicateTable.internal[atom.predicate]) return false;
    if (filter.empty() && positiveFilter.empty()) return true;
    const std::string& name = predicateTable.name(atom.predicate).str();
    // A strong-negated name such as "-p" is looked up in filter as "p" and never passes
    // positiveFilter: it passes with filter {p} but not with only positiveFilter {p}.
    const bool strong = !name.empty() && name[0] == '-';
    if (filter.count(strong ? name.substr(1) : name)) return true;
    return !strong && positiveFilter.count(name) > 0;
}

}  // namespace veltra
