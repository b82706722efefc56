// generator/deterministic.cpp: "-det", the atoms that the initial
// propagation alone proves true, printed as one set.
#include <ostream>

#include "core/outputfilter.h"
#include "core/rule.h"
#include "generator/modelgenerator.h"

namespace veltra {

namespace {

// The output filters as the generator copied them.
bool passesOutputFilters(const ATOM& atom, const SEARCHSETTINGS& settings) {
    return passesOutputFilter(atom, settings.outputFilter, settings.positiveOutputFilter);
}

// The atoms of set that pass the filters, joined by ", ", with a separator
// before the first when separatorPending. True when anything was printed or
// a separator was pending.
bool printAtomSet(const ATOMSET& set, const SEARCHSETTINGS& settings, std::ostream& out, bool separatorPending) {
    set.forEach([&](const ATOM& atom) {
        if (!passesOutputFilters(atom, settings)) return;
        if (separatorPending) out << ", ";
        separatorPending = true;
        if (objectsUsed)
            printOutputAtom(out, atom);
        else
            printAtom(out, atom);
    });
    return separatorPending;
}

}  // namespace

void MODELGENERATOR::printDeterministicConsequences(std::ostream& out) {
    totalTimer.start();
    searchTimer.start();
    INTERPRETATION interpretation;
    if (!startRun(interpretation, false)) {
        out << "Inconsistency!\n";
    } else {
        out << '{';
        bool pending = false;
        if (settings.printFacts) pending = printAtomSet(*edbFacts, settings, out, pending);
        pending = printAtomSet(*groundTrueAtoms, settings, out, pending);
        for (int32_t a = 0; a < int32_t(interpretation.values.size()); ++a) {
            if (!isTrueValue(interpretation.values[a])) continue;  // must-be-true atoms are not proved
            const ATOM& atom = groundAtom(a);
            if (!passesOutputFilters(atom, settings)) continue;
            if (pending) out << ", ";
            pending = true;
            if (settings.satLike && !isAggregateAtom(a))
                out << uint32_t(a);
            else
                printAtom(out, atom);
        }
        out << "}\n";
    }
    endRun(interpretation);
    totalTimer.stop();
    searchTimer.stop();
}

}  // namespace veltra
