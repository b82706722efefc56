// Random programs with disjunction, unstratified negation, aggregates,
// constraints and weak constraints: grounding ends normally or with one of
// its own statuses, and every body ordering and semi-naive setting yields the
// same ground program up to repeated instances.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/unit/support/ground.h"
#include "tests/unit/support/randomprograms.h"

using namespace veltra;

namespace {

std::string generateProgram(uint32_t seed) {
    std::mt19937 random(seed);
    auto pick = [&](int n) { return static_cast<int>(random() % uint32_t(n)); };
    const int arity[8] = {2, 1, 1, 2, 1, 2, 1, 1};  // e0, e1, then p0..p5
    auto name = [](int i) { return i < 2 ? "e" + std::to_string(i) : "p" + std::to_string(i - 2); };
    const char* variables[3] = {"X", "Y", "Z"};
    std::string text;
    std::set<std::string> facts;
    for (int e = 0; e < 2; ++e)
        for (int k = 0; k < 5; ++k) {
            std::string f = name(e) + "(" + std::to_string(pick(4));
            if (arity[e] == 2) f += "," + std::to_string(pick(4));
            if (facts.insert(f + ")").second) text += f + ").\n";
        }
    auto atom = [&](int p, const std::vector<std::string>& vars) {
        std::string a = name(p) + "(";
        for (int i = 0; i < arity[p]; ++i) a += (i ? "," : "") + vars[pick(int(vars.size()))];
        return a + ")";
    };
    // A body: positive literals binding some variables, then negated
    // literals, comparisons and aggregates over them. Empty when nothing binds.
    auto body = [&](std::vector<std::string>& bound) {
        std::string b;
        std::set<std::string> seen;
        const int positives = 1 + pick(2);
        for (int k = 0; k < positives; ++k) {
            const int p = pick(8);
            std::string a = name(p) + "(";
            for (int i = 0; i < arity[p]; ++i) {
                std::string v = variables[pick(3)];
                seen.insert(v);
                a += (i ? "," : "") + v;
            }
            b += (b.empty() ? "" : ", ") + a + ")";
        }
        bound.assign(seen.begin(), seen.end());
        if (pick(2) == 0) b += ", not " + atom(2 + pick(6), bound);
        if (pick(4) == 0) b += ", " + bound[pick(int(bound.size()))] + " < " + bound[pick(int(bound.size()))];
        if (pick(4) == 0) {
            const char* kinds[5] = {"#count", "#sum", "#max", "#min", "#times"};
            b += std::string(pick(3) == 0 ? ", not " : ", ") + kinds[pick(5)] + "{V : e1(V)} >= " +
                 std::to_string(pick(4));
        }
        if (pick(5) == 0) b += ", " + bound[0] + " = #count{V : e0(V," + bound[0] + ")}";
        return b;
    };
    for (int r = 0; r < 9; ++r) {
        std::vector<std::string> bound;
        std::string b = body(bound);
        std::string head = atom(2 + pick(6), bound);
        if (pick(3) == 0) head += " v " + atom(2 + pick(6), bound);
        text += head + " :- " + b + ".\n";
    }
    for (int c = 0; c < 2; ++c) {
        std::vector<std::string> bound;
        text += ":- " + body(bound) + ".\n";
    }
    for (int w = 0; w < 2; ++w) {
        std::vector<std::string> bound;
        std::string b = body(bound);
        text += ":~ " + b + ". [" + (pick(2) ? bound[0] : std::string("2")) + ":" + std::to_string(1 + pick(3)) + "]\n";
    }
    return text;
}

// The dump without repeated lines. Repeated rule instances depend on the
// order: a literal that binds a relevant variable together with a local one
// repeats the instance for every value of the local one, and without
// semi-naive evaluation every iteration joins all known atoms again.
std::string withoutRepeats(const std::string& dump) {
    std::set<std::string> lines;
    size_t from = 0;
    while (from < dump.size()) {
        size_t end = dump.find('\n', from);
        lines.insert(dump.substr(from, end - from));
        from = end + 1;
    }
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

TEST(GroundingRobustness, RandomProgramsGroundAlikeUnderEveryOrdering) {
    int ground = 0;
    const SEEDS seeds = randomSeeds(150, 30);
    for (uint32_t seed = seeds.first; seed < seeds.end; ++seed) {
        const std::string program = generateProgram(seed);
        GROUNDSETTINGS settings;
        const CHILDRUN reference = groundText(program, settings);
        if (reference.status == 3) continue;  // rejected by the reader (unsafe rule)
        // Weights bound to values of e1 may be 0; no other message can occur.
        ASSERT_TRUE(reference.status == 0 || reference.status == 100 || reference.status == 101)
            << reference.status << "\n" << program << reference.err;
        if (reference.status == 0) ++ground;
        for (int32_t ordering : {0, 1}) {
            settings.bodyReordering = ordering;
            const CHILDRUN other = groundText(program, settings);
            EXPECT_EQ(other.status, reference.status) << "-OGo" << ordering << "\n" << program;
            if (reference.status == 0) {
                EXPECT_EQ(withoutRepeats(other.out), withoutRepeats(reference.out)) << "-OGo" << ordering << "\n"
                                                                                    << program;
            }
        }
        settings.bodyReordering = 2;
        settings.semiNaive = false;
        const CHILDRUN naive = groundText(program, settings);
        EXPECT_EQ(naive.status, reference.status) << "-OGs-\n" << program;
        if (reference.status == 0) {
            EXPECT_EQ(withoutRepeats(naive.out), withoutRepeats(reference.out)) << "-OGs-\n" << program;
        }
    }
    EXPECT_GT(ground, int((seeds.end - seeds.first) / 5));  // the generator exercises the normal path
}

}  // namespace
