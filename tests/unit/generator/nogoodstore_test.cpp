// The nogood store alone: a nogood is found once the atomLog has made every
// literal of it hold, whichever of them comes last and however its watches
// moved on the way; a literal held with another value keeps it from holding.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/interpretation.h"
#include "generator/nogoodstore.h"

namespace veltra {

namespace {

// Level l (2 to 5) was opened by choice l - 2: atoms 0, 2 and 3 true, atom 1
// false. Level 6 kept no choice.
NOGOODSTORE storeWithChoices() {
    NOGOODSTORE store;
    store.clear();
    store.levelChoices = {{-1, 0}, {-1, 0}, {0, TV_TRUE}, {1, TV_FALSE}, {2, TV_TRUE}, {3, TV_TRUE}, {-1, 0}};
    return store;
}

}  // namespace

TEST(NogoodStore, FoundWhenTheLastOfItsLiteralsHolds) {
    // The nogood of levels 4, 3, 2 watches atoms 2 and 1 first. Each step
    // assigns one atom (-1: a level marker) and tests the store; found: the
    // step after which the nogood is found, -1 for none.
    struct CASE {
        const char* what;
        std::vector<std::pair<int32_t, int32_t>> steps;  // atom, value
        int32_t found;
    } cases[] = {
        {"the watched literals last", {{0, TV_TRUE}, {1, TV_FALSE}, {2, TV_TRUE}}, 2},
        {"an unwatched literal last, the watch moved to it", {{2, TV_TRUE}, {1, TV_FALSE}, {0, TV_TRUE}}, 2},
        {"markers between the literals", {{-1, 0}, {1, TV_FALSE}, {-1, 0}, {0, TV_TRUE}, {2, TV_TRUE}}, 4},
        {"a literal held with another value", {{1, TV_TRUE}, {0, TV_TRUE}, {2, TV_TRUE}}, -1},
        {"other atoms only", {{3, TV_TRUE}, {4, TV_TRUE}, {0, TV_TRUE}}, -1},
    };
    for (const CASE& c : cases) {
        NOGOODSTORE store = storeWithChoices();
        ASSERT_TRUE(store.learn({4, 3, 2}, 5));
        INTERPRETATION I;
        I.values.assign(5, TV_UNDEFINED);
        int32_t foundAt = -1;
        for (size_t s = 0; s < c.steps.size(); ++s) {
            const auto [atom, value] = c.steps[s];
            I.atomLog.push_back(ATOMLOGENTRY{atom, atom < 0 ? 0 : I.values[atom]});
            if (atom >= 0) I.values[atom] = TRUTHVALUE(value);
            const int32_t found = store.violated(I);
            if (found < 0) continue;
            EXPECT_EQ(found, 0) << c.what;
            if (foundAt < 0) foundAt = int32_t(s);
        }
        EXPECT_EQ(foundAt, c.found) << c.what;
    }
}

TEST(NogoodStore, OneChoiceAloneAndLevelsWithoutChoice) {
    NOGOODSTORE store = storeWithChoices();
    EXPECT_FALSE(store.learn({6, 2}, 5)) << "level 6 kept no choice";
    EXPECT_FALSE(store.learn({9}, 5)) << "level 9 was never opened";
    ASSERT_TRUE(store.learn({5}, 5));
    ASSERT_TRUE(store.learn({3, 2}, 5));
    INTERPRETATION I;
    I.values.assign(5, TV_UNDEFINED);
    auto assign = [&](int32_t atom, int32_t value) {
        I.atomLog.push_back(ATOMLOGENTRY{atom, I.values[atom]});
        I.values[atom] = TRUTHVALUE(value);
        return store.violated(I);
    };
    EXPECT_EQ(assign(1, TV_FALSE), -1);
    EXPECT_EQ(assign(3, TV_TRUE), 0) << "a nogood of one choice holds with it";
    EXPECT_EQ(assign(0, TV_TRUE), 1) << "the second nogood, learned after the refused ones";
}

}  // namespace veltra
