// The output filter shared by the model printers and "-det".
#include "core/outputfilter.h"

#include <gtest/gtest.h>

namespace veltra {

namespace {

ATOM atomNamed(const char* name) {
    std::vector<TERM> noTerms;
    return ATOM(name, &noTerms, KIND_IDB);
}

}  // namespace

TEST(OutputFilter, InternalPredicatesAndTheTwoFilters) {
    const ATOM p = atomNamed("ofp"), negP = atomNamed("-ofp"), q = atomNamed("ofq"), aux = atomNamed("aux#of");
    const NAMESET none, justP{"ofp"}, justQ{"ofq"};
    const struct {
        const NAMESET& filter;
        const NAMESET& positive;
        bool p, negP, q, aux;
    } cases[] = {
        {none, none, true, true, true, false},    // no filter: all but internal ones
        {justP, none, true, true, false, false},  // "-filter=" admits -p too
        {none, justP, true, false, false, false}, // "-pfilter=" only p
        {justQ, justP, true, false, true, false}, // either admits
        {justP, justP, true, true, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(passesOutputFilter(p, c.filter, c.positive), c.p);
        EXPECT_EQ(passesOutputFilter(negP, c.filter, c.positive), c.negP);
        EXPECT_EQ(passesOutputFilter(q, c.filter, c.positive), c.q);
        EXPECT_EQ(passesOutputFilter(aux, c.filter, c.positive), c.aux);
    }
}

}  // namespace veltra
