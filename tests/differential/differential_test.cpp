// Random stratified programs (facts, recursion, stratified negation,
// comparisons, aggregates, constraints) solved by veltra and by clingo: the
// sets of answer sets must agree. Every program comes from a fixed seed, so a
// failure names the seed that reproduces it.
//
// Each instance of a test runs 50, 75 or 100 programs in the Release build and a
// fifth of them in the sanitizer build; VELTRA_DIFFERENTIAL_PROGRAMS=N in the
// environment makes it run N. The instances of a test keep disjoint seeds,
// instance i taking seeds 1 + i*N to (i+1)*N; VELTRA_DIFFERENTIAL_ROUND=R
// moves them R million on, to programs no other round runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/unit/support/command.h"
#include "tests/unit/support/randomprograms.h"

namespace {

using MODEL = std::set<std::string>;
using MODELS = std::set<MODEL>;

std::string run(const std::string& command) { return veltra::runCommand(command); }

// Splits "a, p(1,2), q" at the commas outside parentheses.
MODEL splitAtoms(const std::string& text, char separator) {
    MODEL atoms;
    std::string current;
    int depth = 0;
    for (char c : text) {
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (c == separator && depth == 0) {
            if (!current.empty()) atoms.insert(current);
            current.clear();
            continue;
        }
        if (c != ' ' || depth > 0) current += c;
    }
    if (!current.empty()) atoms.insert(current);
    return atoms;
}

// veltra prints one "{...}" line per answer set.
MODELS veltraModels(const std::string& out) {
    MODELS models;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line))
        if (line.size() >= 2 && line.front() == '{' && line.back() == '}')
            models.insert(splitAtoms(line.substr(1, line.size() - 2), ','));
    return models;
}

// clingo -V0 prints each answer set on one line, atoms separated by blanks,
// then SATISFIABLE or UNSATISFIABLE.
MODELS clingoModels(const std::string& out) {
    MODELS models;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line == "SATISFIABLE" || line == "UNSATISFIABLE" || line.rfind("UNKNOWN", 0) == 0) continue;
        models.insert(splitAtoms(line, ' '));
    }
    return models;
}

// The seeds of a test instance whose seeds start at first in the Release
// build, release programs apart; the sanitizer build runs sanitized programs
// per instance (see randomProgramCount), and a round's seeds start later
// (see firstRandomSeed).
veltra::SEEDS seedsOf(unsigned first, unsigned release, unsigned sanitized) {
    const unsigned count = veltra::randomProgramCount(release, sanitized);
    const unsigned instance = (first - 1) / release;
    const unsigned start = veltra::firstRandomSeed() + instance * count;
    return {start, start + count};
}

std::string show(const MODELS& models) {
    std::string s;
    for (const MODEL& m : models) {
        s += "{";
        for (const std::string& a : m) s += a + " ";
        s += "}\n";
    }
    return s;
}

// Lines of clingo's optimal models only (--opt-mode=optN --quiet=1).
std::string withoutOptimisationLines(const std::string& out) {
    std::istringstream lines(out);
    std::string line, kept;
    while (std::getline(lines, line))
        if (line.rfind("Optimization", 0) != 0 && line.rfind("OPTIMUM", 0) != 0) kept += line + "\n";
    return kept;
}

// "Best model: {...}" lines as plain "{...}" lines.
std::string withoutModelPrefix(const std::string& out) {
    std::istringstream lines(out);
    std::string line, kept;
    const std::string prefix = "Best model: ";
    while (std::getline(lines, line)) kept += (line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : line) + "\n";
    return kept;
}

// A new empty file named after pattern ("/tmp/name-XXXXXX"); empty when none
// could be made.
std::string scratchFile(const char* pattern) {
    std::string path = pattern;
    const int fd = mkstemp(path.data());
    if (fd < 0) return std::string();
    close(fd);
    return path;
}

// The comparison of a test's programs with clingo: a scratch file for each
// side's text and the check that both give the same answer sets, the optimal
// ones under weak constraints. Without clingo the test is skipped.
class CLINGOCOMPARISON : public ::testing::TestWithParam<unsigned> {
protected:
    void SetUp() override {
        if (std::string(CLINGO_BINARY).empty() || access(CLINGO_BINARY, X_OK) != 0)
            GTEST_SKIP() << "clingo not installed";
        veltraPath_ = scratchFile("/tmp/veltra-differential-XXXXXX");
        clingoPath_ = scratchFile("/tmp/veltra-differential-lp-XXXXXX");
        ASSERT_FALSE(veltraPath_.empty() || clingoPath_.empty());
    }

    void TearDown() override {
        for (const std::string& path : {veltraPath_, clingoPath_})
            if (!path.empty()) unlink(path.c_str());
    }

    // veltra's output (both streams) on text, with "-silent" and options.
    std::string veltraOutput(const std::string& text, const std::string& options) {
        std::ofstream(veltraPath_) << text;
        return run(std::string(VELTRA_BINARY) + " -silent " + options + " " + veltraPath_ + " 2>&1");
    }

    // clingo's answer sets of text, its optimal ones under weak constraints.
    // --eq=0: clingo 5.4's equivalence preprocessing loses answer sets of
    // some disjunctive programs (ClingoOracle below shows one).
    MODELS clingoAnswerSets(const std::string& text, bool weak) {
        return clingoModels(withoutOptimisationLines(
            clingoOutput(text, weak ? "-V0 -n 0 --eq=0 --opt-mode=optN --quiet=1" : "-V0 -n 0 --eq=0")));
    }

    // clingo's standard output on text with options.
    std::string clingoOutput(const std::string& text, const std::string& options) {
        std::ofstream(clingoPath_) << text;
        return run(std::string(CLINGO_BINARY) + " " + options + " " + clingoPath_ + " 2>/dev/null");
    }

    void expectSameModels(unsigned seed, const std::string& veltraText, const std::string& clingoText, bool weak,
                          const std::string& options = "") {
        const MODELS ours = veltraModels(withoutModelPrefix(veltraOutput(veltraText, options)));
        const MODELS theirs = clingoAnswerSets(clingoText, weak);
        EXPECT_EQ(ours, theirs) << "seed " << seed << (options.empty() ? "" : ", options \"" + options + "\"") << "\n"
                                << veltraText << "veltra:\n" << show(ours) << "clingo:\n" << show(theirs);
    }

private:
    std::string veltraPath_, clingoPath_;
};

// A random query: one to three distinct literals, the first positive. A
// positive atom is mostly one of the atoms of the answer sets given, else
// one of others (a negated one either, half and half); its first argument
// becomes X now and then, a negated one's only after a positive one's did,
// so the query is safe, and ground when no literal takes X. Its text lists
// the positive literals first, as veltra prints a query; fixed are its
// literals without X.
struct QUERY {
    std::string text;
    std::vector<std::string> fixed;
    bool ground;
};
QUERY randomQuery(std::mt19937& rng, const MODELS& answerSets, const std::vector<std::string>& others) {
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<std::string> seen;
    for (const MODEL& m : answerSets)
        for (const std::string& atom : m)
            if (std::find(seen.begin(), seen.end(), atom) == seen.end()) seen.push_back(atom);
    std::vector<std::string> positive, negative, fixed;
    bool variable = false;
    for (int n = pick(1, 3), i = 0; i < n; ++i) {
        const bool negated = i > 0 && pick(0, 2) == 0;
        const bool fromSeen = !seen.empty() && (negated ? pick(0, 1) == 0 : pick(0, 3) != 0);
        const std::vector<std::string>& from = fromSeen ? seen : others;
        std::string atom = from[pick(0, int(from.size()) - 1)];
        const size_t open = atom.find('(');
        const bool x = open != std::string::npos && (!negated || variable) && pick(0, 1) == 0;
        if (x) atom = atom.substr(0, open + 1) + "X" + atom.substr(atom.find_first_of(",)", open));
        std::vector<std::string>& literals = negated ? negative : positive;
        if (std::find(literals.begin(), literals.end(), atom) != literals.end()) continue;
        literals.push_back(atom);
        if (!x) fixed.push_back((negated ? "not " : "") + atom);
        variable = variable || x;
    }
    std::string text;
    for (const std::string& atom : positive) text += (text.empty() ? "" : ", ") + atom;
    for (const std::string& atom : negative) text += ", not " + atom;
    return {text, fixed, !variable};
}

// A random stratified program. Predicates d0..d(k-1) are derived in that
// order; a rule for di uses positive literals over facts and d0..di (di itself
// gives recursion) and negative literals and aggregates over facts and
// d0..d(i-1) only, so negation and aggregates are stratified.
class GENERATOR {
public:
    explicit GENERATOR(unsigned seed) : rng_(seed) {}

    std::string program() {
        std::ostringstream p;
        int domain = domain_ = pick(2, 5);
        for (int f = 0; f < 3; ++f) {
            int arity = pick(1, 2);
            predicates_.push_back({"e" + std::to_string(f), arity, -1});
            for (int n = pick(1, 6); n > 0; --n) p << "e" << f << "(" << args(arity, domain) << ").\n";
        }
        int derived = pick(2, 5);
        for (int d = 0; d < derived; ++d) predicates_.push_back({"d" + std::to_string(d), pick(1, 2), d});
        for (int d = 0; d < derived; ++d)
            for (int r = pick(1, 3); r > 0; --r) p << rule(d) << "\n";
        if (pick(0, 3) == 0) p << ":- " << groundAtom(domain) << ".\n";
        return p.str();
    }

    // A query over the written program (after program) and the answer sets
    // given: see randomQuery. Its other atoms are those of the derived
    // predicates whose arguments are equal, up to one past the domain.
    QUERY query(const MODELS& answerSets) {
        std::vector<std::string> atoms;
        for (const PREDICATE& q : predicates_)
            for (int x = 1; q.stratum >= 0 && x <= domain_ + 1; ++x) {
                const std::string c = std::to_string(x);
                atoms.push_back(q.name + "(" + c + (q.arity == 2 ? "," + c : "") + ")");
            }
        return randomQuery(rng_, answerSets, atoms);
    }

private:
    struct PREDICATE {
        std::string name;
        int arity;
        int stratum;  // -1 for facts
    };

    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    std::string args(int arity, int domain) {
        std::string s;
        for (int i = 0; i < arity; ++i) s += (i ? "," : "") + std::to_string(pick(1, domain));
        return s;
    }

    // A predicate of stratum below limit (strict) or up to it.
    const PREDICATE& predicateBelow(int limit, bool strict) {
        std::vector<const PREDICATE*> candidates;
        for (const PREDICATE& q : predicates_)
            if (strict ? q.stratum < limit : q.stratum <= limit) candidates.push_back(&q);
        return *candidates[pick(0, int(candidates.size()) - 1)];
    }

    std::string atomOver(const PREDICATE& q, const std::vector<std::string>& vars) {
        std::string s = q.name + "(";
        for (int i = 0; i < q.arity; ++i) s += (i ? "," : "") + vars[pick(0, int(vars.size()) - 1)];
        return s + ")";
    }

    std::string groundAtom(int domain) {
        const PREDICATE& q = predicates_[pick(3, int(predicates_.size()) - 1)];
        return q.name + "(" + args(q.arity, domain) + ")";
    }

    std::string rule(int d) {
        const PREDICATE& head = predicates_[3 + d];
        std::vector<std::string> vars{"X", "Y", "Z"};
        std::vector<std::string> body;
        std::set<std::string> bound;
        // Positive literals first; they bind the variables the rest uses.
        for (int n = pick(1, 3); n > 0; --n) {
            std::string a = atomOver(predicateBelow(d, n > 1 && pick(0, 2) == 0 ? false : true), vars);
            if (n == 1 && pick(0, 3) == 0) a = atomOver(head, vars);  // recursion
            body.push_back(a);
            for (const std::string& v : vars)
                if (a.find(v) != std::string::npos) bound.insert(v);
        }
        std::vector<std::string> boundVars(bound.begin(), bound.end());
        if (pick(0, 2) == 0) body.push_back("not " + atomOver(predicateBelow(d, true), boundVars));
        if (boundVars.size() >= 2 && pick(0, 2) == 0)
            body.push_back(boundVars[0] + (pick(0, 1) ? " < " : " != ") + boundVars[1]);
        if (pick(0, 4) == 0) {
            const PREDICATE& q = predicateBelow(d, true);
            std::string inner = q.name + "(" + std::string("A") + (q.arity == 2 ? ",B" : "") + ")";
            body.push_back(std::to_string(pick(0, 2)) + " < #count{A : " + inner + "}");
        }
        std::string h = atomOver(head, boundVars);
        std::string s = h + " :- ";
        for (size_t i = 0; i < body.size(); ++i) s += (i ? ", " : "") + body[i];
        return s + ".";
    }

    std::mt19937 rng_;
    int domain_ = 0;
    std::vector<PREDICATE> predicates_;
};

// The hidden options' values away from their defaults (docs/design.md): each
// turns a technique or a shortcut off, or a check on.
const char* const HIDDENSETTINGS[] = {
    "--backjumping=0",     "--oracle=0",           "--oracleeverywhere=1", "--reuselookaheads=0",
    "--verifyreuse=1",     "--verifyreuse=2",      "--unfoundedreasons=0", "--nogoods=0",
    "--lookaheadreasons=0", "--lookaheadreasons=1", "--gusincremental=0",  "--guscrosscheck=1",
    "--reusetrail=0",      "--decideafter=-1",     "--decideafter=1",
};

// Some of the hidden settings drawn from a seed, each with one chance in four.
std::string drawnHiddenSettings(unsigned seed) {
    std::mt19937 rng(seed * 104729u + 5u);
    std::string s;
    for (const char* setting : HIDDENSETTINGS)
        if (rng() % 4 == 0) s += std::string(s.empty() ? "" : " ") + setting;
    return s;
}

// Settings of the search's choice: heuristics, criteria, candidate list and
// unfounded-set step.
const char* const SEARCHSETTINGS[] = {
    "",  // the defaults: heuristics, --negpts, --complpt, --GUS
    "--noGUS",
    "--pospts",
    "--nocomplpt",
    "--ptcache=1",
    "--heuristic=1009,21,12,5 --combineheuristic=2,7,1,8",
    "--heuristic=29,6,37 --combinecomplpt=5 --cannotchoosecomplpt",
    "--pospts --nocomplpt --ptcache=2 --heuristic=31,2000,16 --noGUS",
    "-OH- --noGUS",
    "-OH- --pospts",
};

// A setting of the choice drawn from a seed: any list of the valid criteria
// (some reversed), combination kinds (some outside 0 to 8, which combine to
// 0), candidate list lengths and the switches above, now and then with
// partial model checks off or another model check method. The fixed settings
// above keep their meaning; these reach the combinations no list names.
std::string drawnSearchSetting(unsigned seed) {
    static const int criteria[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 21, 29, 30, 31, 33, 34, 37};
    std::mt19937 rng(seed * 7919u + 17u);
    auto chance = [&rng](int percent) { return int(rng() % 100) < percent; };
    auto below = [&rng](unsigned n) { return unsigned(rng() % n); };
    std::string s;
    auto add = [&s](const std::string& option) { s += (s.empty() ? "" : " ") + option; };
    if (chance(8)) {
        add("-OH-");
    } else {
        if (chance(70)) {
            const unsigned n = 1 + below(6);
            std::string list, kinds;
            for (unsigned i = 0; i < n; ++i) {
                static const int sign[] = {0, 0, 0, 1000, 2000};
                list += (i ? "," : "") + std::to_string(criteria[below(std::size(criteria))] + sign[below(5)]);
                kinds += (i ? "," : "") + std::to_string(below(10));
            }
            add("--heuristic=" + list);
            if (chance(50)) add("--combineheuristic=" + kinds);
            else if (chance(50)) add("--combinecomplpt=" + std::to_string(below(10)));
        } else if (chance(50)) {
            add("--combinecomplpt=" + std::to_string(below(10)));
        }
        if (chance(30)) add("--ptcache=" + std::to_string(1 + below(6)));
        if (chance(30)) add("--nocomplpt");
        if (chance(20)) add("--cannotchoosecomplpt");
    }
    if (chance(30)) add("--pospts");
    if (chance(25)) add("--noGUS");
    if (chance(20)) add("-OPf-");
    if (chance(30)) {
        static const char* const methods[] = {"-OMm=0", "-OMm=1", "-OMm=5", "-OMm=9"};
        add(methods[below(4)]);
    }
    return s;
}

// Settings of the rewriting and the grounding.
const char* const GROUNDINGSETTINGS[] = {
    "",  // the defaults
    "-O0", "-OR-", "-ORb-", "-ORp-", "-ORdr-", "-OS", "-OGp-", "-OGo0", "-OGo1", "-OGs-", "-OGo1 -OS -ORdr- -OGs-",
};

// A program (differential round 67) that clingo 5.4 with its default
// preprocessing calls unsatisfiable: the first rule's body never holds, and
// h2 holds whenever in(2) does.
class ClingoOracle : public CLINGOCOMPARISON {};

TEST_P(ClingoOracle, KeepsAnswerSetsOfDisjunctivePrograms) {
    const std::string guesses = "e(1). w(1,0). e(2). w(2,5).\n";
    const std::string rules =
        "h2 :- #sum{W : in(V), not sel(V), w(V,W)} = 3, in(1).\n"
        "h2 :- not 0 <= #sum{W : in(V), not sel(V), w(V,W)} <= 1.\n"
        ":- not h2.\n";
    expectSameModels(GetParam(), guesses + "in(X) v out(X) :- e(X).\n" + rules,
                     guesses + "in(X) ; out(X) :- e(X).\n" + rules, false);
}

INSTANTIATE_TEST_SUITE_P(Fixed, ClingoOracle, ::testing::Values(67000328u));

class Differential : public CLINGOCOMPARISON {};

TEST_P(Differential, StratifiedProgramsAgreeWithClingo) {
    const veltra::SEEDS seeds = seedsOf(GetParam(), 50, 10);
    for (unsigned seed = seeds.first; seed < seeds.end; ++seed) {
        const std::string program = GENERATOR(seed).program();
        expectSameModels(seed, program, program, false);
    }
}

// The same programs, each seed under one of the settings of the rewriting
// and the grounding.
class DifferentialGrounding : public CLINGOCOMPARISON {};

TEST_P(DifferentialGrounding, StratifiedProgramsUnderGroundingSettingsAgreeWithClingo) {
    const veltra::SEEDS seeds = seedsOf(GetParam(), 50, 10);
    for (unsigned seed = seeds.first; seed < seeds.end; ++seed) {
        const std::string program = GENERATOR(seed).program();
        expectSameModels(seed, program, program, false, GROUNDINGSETTINGS[seed % std::size(GROUNDINGSETTINGS)]);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, Differential, ::testing::Values(1u, 51u, 101u, 151u));
INSTANTIATE_TEST_SUITE_P(Seeds, DifferentialGrounding, ::testing::Values(1u, 51u));

// A weak constraint's weight: mostly 1 to 3, one in four up to the largest
// the language accepts, so that sums far from small ones are compared too.
template <class PICK>
int weakWeight(PICK pick) {
    return pick(0, 3) == 0 ? pick(1, 2147483) : pick(1, 3);
}

// A random program without stratification: disjunctive heads, negation
// through loops, strong negation, constraints and, optionally, weak
// constraints over two levels. It is written twice, in veltra's syntax and in
// clingo's ("a ; b" for "a v b", "[w@l, id, vars]" for "[w:l]": clingo sums
// each distinct tuple once, veltra each ground instance).
class UNSTRATIFIED {
public:
    UNSTRATIFIED(unsigned seed, bool weak) : rng_(seed), weak_(weak) {}

    void write(std::string& veltra, std::string& clingo) {
        std::ostringstream v, c;
        const int domain = domain_ = pick(1, 3);
        for (int x = 1; x <= domain; ++x) {
            v << "e(" << x << ").\n";
            c << "e(" << x << ").\n";
        }
        const int derived = pick(2, 5);
        for (int d = 0; d < derived; ++d) arities_.push_back(pick(0, 1));
        for (int r = pick(2, 7); r > 0; --r) {
            std::vector<std::string> head;
            for (int h = pick(1, 3); h > 0; --h) head.push_back(atom(pick(0, derived - 1), true));
            std::string body = bodyText(derived);
            std::string vh, ch;
            for (size_t i = 0; i < head.size(); ++i) {
                vh += (i ? " v " : "") + head[i];
                ch += (i ? " ; " : "") + head[i];
            }
            v << vh << (body.empty() ? "" : " :- " + body) << ".\n";
            c << ch << (body.empty() ? "" : " :- " + body) << ".\n";
        }
        for (int k = pick(0, 2); k > 0; --k) {
            std::string body = bodyText(derived);
            if (body.empty()) continue;
            v << ":- " << body << ".\n";
            c << ":- " << body << ".\n";
        }
        if (weak_) {
            // Every answer set violates this one alike, so that clingo always
            // optimises (it prints only its last model otherwise).
            c << ":~ e(1). [1@3, always]\n";
            for (int k = pick(1, 4), id = 0; k > 0; --k, ++id) {
                std::string body = bodyText(derived);
                if (body.empty()) continue;
                const int weight = weakWeight([this](int lo, int hi) { return pick(lo, hi); });
                const int level = pick(1, 2);
                v << ":~ " << body << ". [" << weight << ":" << level << "]\n";
                c << ":~ " << body << ". [" << weight << "@" << level << ", " << id
                  << (body.find('X') != std::string::npos ? ", X" : "") << "]\n";
            }
        }
        veltra = v.str();
        clingo = c.str();
    }

    // A query over the written program (after write) and the answer sets
    // given: see randomQuery.
    QUERY query(const MODELS& answerSets) {
        std::vector<std::string> atoms;
        for (size_t d = 0; d < arities_.size(); ++d)
            for (const char* sign : {"", "-"}) {
                const std::string name = sign + std::string("d") + std::to_string(d);
                if (!arities_[d]) atoms.push_back(name);
                for (int x = 1; arities_[d] && x <= domain_ + 1; ++x)
                    atoms.push_back(name + "(" + std::to_string(x) + ")");
            }
        return randomQuery(rng_, answerSets, atoms);
    }

private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    // An atom of derived predicate d, strongly negated now and then; unary
    // ones take the variable X.
    std::string atom(int d, bool mayNegate) {
        std::string s = (mayNegate && pick(0, 5) == 0 ? "-d" : "d") + std::to_string(d);
        return arities_[d] ? s + "(X)" : s;
    }

    // "e(X)" first (binding X for every unary atom of the rule), then one to
    // three literals, negated now and then.
    std::string bodyText(int derived) {
        std::string body = "e(X)";
        for (int n = pick(0, 3); n > 0; --n) body += std::string(", ") + (pick(0, 2) == 0 ? "not " : "") +
                                                    atom(pick(0, derived - 1), true);
        return body;
    }

    std::mt19937 rng_;
    bool weak_;
    int domain_ = 0;
    std::vector<int> arities_;
};

class DifferentialSearch : public CLINGOCOMPARISON {
protected:
    void compare(bool weak) {
        // A quarter of the programs run under drawn hidden settings.
        const veltra::SEEDS seeds = seedsOf(GetParam(), 100, 20);
        for (unsigned seed = seeds.first; seed < seeds.end; ++seed) {
            std::string veltraText, clingoText;
            UNSTRATIFIED(seed, weak).write(veltraText, clingoText);
            expectSameModels(seed, veltraText, clingoText, weak, seed % 4 == 3 ? drawnHiddenSettings(seed) : "");
        }
    }
};

TEST_P(DifferentialSearch, DisjunctiveProgramsAgreeWithClingo) { compare(false); }
TEST_P(DifferentialSearch, OptimalModelsAgreeWithClingo) { compare(true); }

// Every setting of the choice (heuristics, criteria, candidate list,
// unfounded-set step) finds the same answer sets, and the optimal ones under
// weak constraints, as the choice without heuristics ("-OH-").
class DifferentialSettings : public ::testing::TestWithParam<unsigned> {
protected:
    void compare(bool weak) {
        const std::string path = scratchFile("/tmp/veltra-settings-XXXXXX");
        ASSERT_FALSE(path.empty());
        auto models = [&path](const std::string& options) {
            return veltraModels(
                withoutModelPrefix(run(std::string(VELTRA_BINARY) + " -silent " + options + " " + path + " 2>&1")));
        };
        const veltra::SEEDS seeds = seedsOf(GetParam(), 100, 10);
        for (unsigned seed = seeds.first; seed < seeds.end; ++seed) {
            std::string veltraText, clingoText;
            UNSTRATIFIED(seed, weak).write(veltraText, clingoText);
            std::ofstream(path) << veltraText;
            const MODELS reference = models("-OH-");
            std::vector<std::string> settings(std::begin(SEARCHSETTINGS), std::end(SEARCHSETTINGS));
            settings.push_back(drawnSearchSetting(seed));
            for (const std::string& setting : settings)
                EXPECT_EQ(models(setting), reference) << "seed " << seed << ", options \"" << setting << "\"\n"
                                                      << veltraText << "-OH-:\n" << show(reference);
        }
        unlink(path.c_str());
    }
};

TEST_P(DifferentialSettings, AnswerSetsAgreeWithoutHeuristics) { compare(false); }
TEST_P(DifferentialSettings, OptimalModelsAgreeWithoutHeuristics) { compare(true); }

INSTANTIATE_TEST_SUITE_P(Seeds, DifferentialSettings, ::testing::Values(1u, 101u));

// No hidden option changes what is printed: every program's output, answer
// sets in their order (and the optimal ones under weak constraints), is the
// same byte for byte as with the defaults, the odd seeds under one hidden
// setting taken in turn, the even ones under a combination drawn from the
// seed, every fifth without heuristics. (The defaults agree with clingo on
// these programs: DifferentialSearch, which also runs a quarter of its
// programs under drawn hidden settings.)
class DifferentialHiddenOptions : public ::testing::TestWithParam<unsigned> {
protected:
    void compare(bool weak) {
        const std::string path = scratchFile("/tmp/veltra-hidden-XXXXXX");
        ASSERT_FALSE(path.empty());
        auto output = [&path](const std::string& options) {
            return run(std::string(VELTRA_BINARY) + " -silent " + options + " " + path + " 2>&1");
        };
        const veltra::SEEDS seeds = seedsOf(GetParam(), 100, 20);
        for (unsigned seed = seeds.first; seed < seeds.end; ++seed) {
            std::string veltraText, clingoText;
            UNSTRATIFIED(seed, weak).write(veltraText, clingoText);
            std::ofstream(path) << veltraText;
            const std::string choice = seed % 5 == 0 ? "-OH- " : "";
            const std::string setting =
                seed % 2 ? HIDDENSETTINGS[seed / 2 % std::size(HIDDENSETTINGS)] : drawnHiddenSettings(seed);
            EXPECT_EQ(output(choice + setting), output(choice))
                << "seed " << seed << ", options \"" << choice << setting << "\"\n" << veltraText;
        }
        unlink(path.c_str());
    }
};

TEST_P(DifferentialHiddenOptions, AnswerSetsAndTheirOrderAsWithTheDefaults) { compare(false); }
TEST_P(DifferentialHiddenOptions, OptimalModelsAndTheirOrderAsWithTheDefaults) { compare(true); }

INSTANTIATE_TEST_SUITE_P(Seeds, DifferentialHiddenOptions, ::testing::Values(1u));

// A random program whose #min and #max aggregates may have no true element:
// guessed elements (directly or through a derived predicate), aggregates
// with one guard or two in rule bodies, constraints and weak constraints,
// positive and negated, and assignments over facts that may be missing. A
// #min or #max without a true element has no value, which fails its
// literal, positive and negated; clingo gives it #sup or #inf instead, so
// its side conjoins a count of the same elements above 0 to each literal.
// The two texts of a random program over guessed atoms, veltra's and
// clingo's, written side by side.
class GUESSPROGRAM {
public:
    bool weak() const { return weak_; }

protected:
    explicit GUESSPROGRAM(unsigned seed) : rng_(seed) {}

    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    void both(const std::string& text) { both2(text, text); }
    void both2(const std::string& veltra, const std::string& clingo) {
        v_ << veltra;
        c_ << clingo;
    }

    // The elements e(1..n) with weights w(X, 0..maxWeight), n mostly 2 to 6
    // and now and then 12 to 20; the guesses in and sel (sel on at most two
    // elements), p the elements in and not selected, and beyond 6 elements a
    // constraint that at most one or two are in, which keeps the number of
    // answer sets small.
    void writeGuesses(int maxWeight) {
        domain_ = pick(0, 2) == 0 ? pick(12, 20) : pick(2, 6);
        for (int x = 1; x <= domain_; ++x) {
            const int w = pick(0, maxWeight);
            both("e(" + std::to_string(x) + "). w(" + std::to_string(x) + "," + std::to_string(w) + ").\n");
        }
        both2("in(X) v out(X) :- e(X).\n", "in(X) ; out(X) :- e(X).\n");
        const std::string from = std::to_string(domain_ - pick(0, 2));
        both2("sel(X) v nsel(X) :- e(X), X > " + from + ".\n", "sel(X) ; nsel(X) :- e(X), X > " + from + ".\n");
        both("p(X) :- in(X), not sel(X).\n");
        if (domain_ > 6) both(":- #count{X : in(X)} > " + std::to_string(pick(1, 2)) + ".\n");
    }

    // A literal in each side's text.
    struct TEXTLITERAL {
        std::string veltra, clingo;
    };

    // One to four rules whose heads are among h0 to h3 (now and then a
    // disjunction of two), up to two constraints, each over a literal that
    // literal() makes and maybe one over in, a third of the time a
    // constraint that some h holds, then the weak constraints.
    template <class MAKE>
    void writeRules(MAKE literal) {
        for (int k = pick(1, 4); k > 0; --k) {
            const bool disjunctive = pick(0, 3) == 0;
            std::string vh = "h" + std::to_string(pick(0, 3)), ch = vh;
            if (disjunctive) {
                const std::string second = "h" + std::to_string(pick(0, 3));
                vh += " v " + second;
                ch += " ; " + second;
            }
            const TEXTLITERAL l = literal();
            const std::string o = other(domain_);
            both2(vh + " :- " + l.veltra + o + ".\n", ch + " :- " + l.clingo + o + ".\n");
        }
        for (int k = pick(0, 2); k > 0; --k) {
            const TEXTLITERAL l = literal();
            const std::string o = other(domain_);
            both2(":- " + l.veltra + o + ".\n", ":- " + l.clingo + o + ".\n");
        }
        if (pick(0, 2) == 0) both(":- not h" + std::to_string(pick(0, 3)) + ".\n");
        writeWeak(literal);
    }

    // A third of the time, one to three weak constraints over literals that
    // literal() makes.
    template <class MAKE>
    void writeWeak(MAKE literal) {
        weak_ = pick(0, 2) == 0;
        if (!weak_) return;
        // Every answer set violates this one alike, so that clingo always
        // optimises (it prints only its last model otherwise).
        c_ << ":~ e(1). [1@3, always]\n";
        for (int k = pick(1, 3), id = 0; k > 0; --k, ++id) {
            const TEXTLITERAL l = literal();
            const int weight = weakWeight([this](int lo, int hi) { return pick(lo, hi); });
            const int level = pick(1, 2);
            v_ << ":~ " << l.veltra << ". [" << weight << ":" << level << "]\n";
            c_ << ":~ " << l.clingo << ". [" << weight << "@" << level << ", " << id << "]\n";
        }
    }

    // Aggregate a compared with one guard or two, and the same comparison
    // of the variable P by built-ins (for a side that computes the value
    // itself). A strict upper guard is at least 1, as the language asks.
    TEXTLITERAL comparison(const std::string& a) {
        auto guard = [&] { return std::to_string(pick(0, 8)); };
        std::string g;
        switch (pick(0, 5)) {
        case 0: g = guard(); return {a + " > " + g, "P > " + g};
        case 1: g = guard(); return {g + " <= " + a, g + " <= P"};
        case 2: g = std::to_string(pick(1, 8)); return {a + " < " + g, "P < " + g};
        case 3: g = guard(); return {a + " <= " + g, "P <= " + g};
        case 4: g = guard(); return {a + " = " + g, "P = " + g};
        default: {
            const int low = pick(0, 6), high = low + pick(0, 4);
            const std::string left = pick(0, 1) ? " <= " : " < ";
            const std::string right = pick(0, 1) || high == 0 ? " <= " : " < ";
            const std::string l = std::to_string(low), h = std::to_string(high);
            return {l + left + a + right + h, l + left + "P, P" + right + h};
        }
        }
    }

    // Nothing, or a literal over the guessed atoms.
    std::string other(int domain) {
        const std::string x = std::to_string(pick(1, domain));
        switch (pick(0, 3)) {
        case 0: return ", in(" + x + ")";
        case 1: return ", not in(" + x + ")";
        default: return "";
        }
    }

    std::mt19937 rng_;
    std::ostringstream v_, c_;
    bool weak_ = false;
    int domain_ = 0;  // the number of elements of writeGuesses
};

class EXTREMES : public GUESSPROGRAM {
public:
    explicit EXTREMES(unsigned seed) : GUESSPROGRAM(seed) {}

    void write(std::string& veltra, std::string& clingo) {
        const int domain = pick(2, 4);
        for (int x = 1; x <= domain; ++x) both("e(" + std::to_string(x) + ").\n");
        for (int x = 1; x <= domain; ++x)
            if (pick(0, 2) == 0) both("f(" + std::to_string(x) + ").\n");
        v_ << "in(X) v out(X) :- e(X).\n";
        c_ << "in(X) ; out(X) :- e(X).\n";
        // No sel at all when the bound is the greatest value.
        const std::string from = std::to_string(pick(1, domain));
        both2("sel(X) v nsel(X) :- e(X), X > " + from + ".\n", "sel(X) ; nsel(X) :- e(X), X > " + from + ".\n");
        both("p(X) :- in(X), not sel(X).\n");
        for (int k = pick(1, 4); k > 0; --k) {
            const std::string head = "h" + std::to_string(pick(0, 3));
            const TEXTLITERAL l = literal(domain);
            const std::string o = other(domain);
            both2(head + " :- " + l.veltra + o + ".\n", head + " :- " + l.clingo + o + ".\n");
        }
        for (int k = pick(0, 2); k > 0; --k) {
            const TEXTLITERAL l = literal(domain);
            const std::string o = other(domain);
            both2(":- " + l.veltra + o + ".\n", ":- " + l.clingo + o + ".\n");
        }
        if (pick(0, 2) == 0) both(":- not h" + std::to_string(pick(0, 3)) + ".\n");
        if (pick(0, 2) == 0) {
            const char* f = pick(0, 1) ? "#min" : "#max";
            both2(std::string("a(X) :- X = ") + f + "{V : f(V)}.\n",
                  std::string("a(X) :- X = ") + f + "{V : f(V)}, #count{V : f(V)} > 0.\n");
        }
        writeWeak([&] { return literal(domain); });
        veltra = v_.str();
        clingo = c_.str();
    }

private:
    // A #min or #max literal over in, sel or p with one guard or two,
    // negated now and then.
    TEXTLITERAL literal(int domain) {
        static const char* const sets[] = {"in(V)", "in(V)", "sel(V)", "p(V)"};
        const std::string set = std::string("{V : ") + sets[pick(0, 3)] + "}";
        const std::string aggregate = std::string(pick(0, 1) ? "#min" : "#max") + set;
        // Guards of at least 0; a strict upper guard of at least 1.
        const std::string g1 = std::to_string(pick(0, domain + 1)), g2 = std::to_string(pick(1, domain + 1));
        std::string text;
        switch (pick(0, 5)) {
        case 0: text = aggregate + " > " + g1; break;
        case 1: text = aggregate + " >= " + g1; break;
        case 2: text = aggregate + " < " + g2; break;
        case 3: text = aggregate + " <= " + g1; break;
        case 4: text = aggregate + " = " + g1; break;
        default: text = g1 + (pick(0, 1) ? " <= " : " < ") + aggregate + (pick(0, 1) ? " <= " : " < ") + g2; break;
        }
        const std::string some = "#count" + set + " > 0";
        if (pick(0, 2) == 0) return {"not " + text, some + ", not " + text};
        return {text, text + ", " + some};
    }

};

class DifferentialExtremes : public CLINGOCOMPARISON {};

TEST_P(DifferentialExtremes, MinAndMaxWithoutTrueElementsAgreeWithClingo) {
    const veltra::SEEDS seeds = seedsOf(GetParam(), 75, 15);
    for (unsigned seed = seeds.first; seed < seeds.end; ++seed) {
        std::string veltraText, clingoText;
        EXTREMES program(seed);
        program.write(veltraText, clingoText);
        expectSameModels(seed, veltraText, clingoText, program.weak());
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, DifferentialExtremes, ::testing::Values(1u, 76u, 151u, 226u));

// A random program whose #count and #sum aggregates range over guessed
// atoms: sets of up to 20 elements (a set of more than 16 takes the search's
// own path for long counts and sums), weights of 0 to 5 (the language has no
// negative integers), sums over the weight alone (equal weights count once)
// or over the weight and the element, aggregates with one guard or two,
// positive and negated, in rule bodies (disjunctive heads too), constraints
// and weak constraints (not in assignments, which need stratified sets),
// and in rules over an element X whose sets compare their elements with X
// and whose guard may be X.
class COUNTSANDSUMS : public GUESSPROGRAM {
public:
    explicit COUNTSANDSUMS(unsigned seed) : GUESSPROGRAM(seed) {}

    void write(std::string& veltra, std::string& clingo) {
        writeGuesses(5);
        writeRules([this] {
            const std::string l = literal("");
            return TEXTLITERAL{l, l};
        });
        for (int k = pick(0, 2); k > 0; --k) {
            const int test = pick(0, 2);
            both("hx(X) :- e(X), " + literal(test == 0 ? ", V < X" : test == 1 ? ", V != X" : "") + ".\n");
        }
        veltra = v_.str();
        clingo = c_.str();
    }

    // A query over the written program (after write) and the answer sets
    // given: see randomQuery.
    QUERY query(const MODELS& answerSets) {
        std::vector<std::string> atoms{"h0", "h1", "h2", "h3"};
        for (const char* name : {"in", "out", "sel", "p"})
            for (int x = 1; x <= domain_; ++x) atoms.push_back(name + ("(" + std::to_string(x) + ")"));
        return randomQuery(rng_, answerSets, atoms);
    }

private:
    // #count or #sum over in, sel, p or in without sel, their elements
    // tested as more says, a sum over the weight alone or over the weight
    // and the element, compared and negated now and then. A literal whose
    // set tests X has X for a guard a third of the time.
    std::string literal(const std::string& more) {
        static const char* const sets[] = {"in(V)", "in(V)", "sel(V)", "p(V)", "in(V), not sel(V)"};
        const std::string set = sets[pick(0, 4)] + more;
        std::string aggregate;
        switch (pick(0, 2)) {
        case 0: aggregate = "#count{V : " + set + "}"; break;
        case 1: aggregate = "#sum{W, V : " + set + ", w(V,W)}"; break;
        default: aggregate = "#sum{W : " + set + ", w(V,W)}"; break;
        }
        static const char* const onX[] = {" > X", " >= X", " < X", " = X"};
        const std::string text =
            !more.empty() && pick(0, 2) == 0 ? aggregate + onX[pick(0, 3)] : comparison(aggregate).veltra;
        return pick(0, 3) == 0 ? "not " + text : text;
    }
};

// Random programs of a GUESSPROGRAM class, each seed under one of the
// search's settings, a quarter of them also under drawn hidden settings.
class GUESSCOMPARISON : public CLINGOCOMPARISON {
protected:
    template <class PROGRAM>
    void compareUnderSettings() {
        const veltra::SEEDS seeds = seedsOf(GetParam(), 75, 15);
        for (unsigned seed = seeds.first; seed < seeds.end; ++seed) {
            std::string veltraText, clingoText;
            PROGRAM program(seed);
            program.write(veltraText, clingoText);
            std::string setting = SEARCHSETTINGS[seed % std::size(SEARCHSETTINGS)];
            if (seed % 4 == 1) setting += " " + drawnHiddenSettings(seed);  // a quarter under hidden settings
            expectSameModels(seed, veltraText, clingoText, program.weak(), setting);
        }
    }
};

class DifferentialCountsAndSums : public GUESSCOMPARISON {};

TEST_P(DifferentialCountsAndSums, CountsAndSumsOverGuessesAgreeWithClingo) { compareUnderSettings<COUNTSANDSUMS>(); }

INSTANTIATE_TEST_SUITE_P(Seeds, DifferentialCountsAndSums, ::testing::Values(1u, 76u));

// A random program whose #times aggregates range over guessed atoms, as the
// #count and #sum programs above do (weights of 0 to 3). clingo has no
// product: its side builds each set's product element by element (tp_S(I,
// P): the product up to element I), names each comparison by an atom of its
// own and shows only the atoms of veltra's side.
class PRODUCTS : public GUESSPROGRAM {
public:
    explicit PRODUCTS(unsigned seed) : GUESSPROGRAM(seed) {}

    void write(std::string& veltra, std::string& clingo) {
        writeGuesses(3);
        for (const char* set : {"in", "sel", "p"}) {
            const std::string tp = std::string("tp_") + set, s = set;
            c_ << tp << "(0,1).\n"
               << tp << "(I,P*W) :- " << tp << "(I-1,P), " << s << "(I), w(I,W).\n"
               << tp << "(I,P) :- " << tp << "(I-1,P), e(I), not " << s << "(I).\n"
               << "times_" << s << "(P) :- " << tp << "(" << domain_ << ",P).\n";
        }
        writeRules([this] { return literal(); });
        c_ << "#show e/1. #show w/2. #show in/1. #show out/1. #show sel/1. #show nsel/1. #show p/1.\n"
           << "#show h0/0. #show h1/0. #show h2/0. #show h3/0.\n";
        veltra = v_.str();
        clingo = c_.str();
    }

private:
    // A product over in, sel or p, compared and negated now and then;
    // clingo's side is an atom that the comparison defines.
    TEXTLITERAL literal() {
        static const char* const sets[] = {"in", "in", "sel", "p"};
        const std::string set = sets[pick(0, 3)];
        const TEXTLITERAL c = comparison("#times{W, V : " + set + "(V), w(V,W)}");
        const std::string name = "cmp" + std::to_string(comparisons_++);
        c_ << name << " :- times_" << set << "(P), " << c.clingo << ".\n";
        return pick(0, 3) == 0 ? TEXTLITERAL{"not " + c.veltra, "not " + name} : TEXTLITERAL{c.veltra, name};
    }

    int comparisons_ = 0;
};

class DifferentialProducts : public GUESSCOMPARISON {};

TEST_P(DifferentialProducts, ProductsOverGuessesAgreeWithClingo) { compareUnderSettings<PRODUCTS>(); }

INSTANTIATE_TEST_SUITE_P(Seeds, DifferentialProducts, ::testing::Values(1u, 76u));

// A random program of arithmetic built-ins over a guess: sums, products and
// differences (X = Y + D with D unknown), #succ, #int, #maxint as a term and
// as a sum, recursion through #succ below a bound, negation of the derived
// predicates below, constraints over them, and the bound set by "#maxint ="
// in the program or by "-N=" on the command line. veltra's values stop at
// the bound, so clingo's side bounds every value it computes, has each
// difference by subtraction and #int by facts it does not show.
class ARITHMETIC : public GUESSPROGRAM {
public:
    explicit ARITHMETIC(unsigned seed) : GUESSPROGRAM(seed) {}

    void write(std::string& veltra, std::string& clingo) {
        bound_ = pick(3, 12);
        const std::string n = std::to_string(bound_);
        commandLine_ = pick(0, 1) == 1;
        if (!commandLine_) v_ << "#maxint = " << n << ".\n";
        c_ << "int(0.." << n << ").\n";
        for (int k = pick(1, 4); k > 0; --k) both("e(" + value() + ").\n");
        both2("in(X) v out(X) :- e(X).\n", "in(X) ; out(X) :- e(X).\n");
        const int derived = pick(2, 4);
        for (int d = 0; d < derived; ++d) {
            const std::string v = "v" + std::to_string(d);
            if (pick(0, 2) == 0) both(v + "(" + value() + ").\n");
            for (int r = pick(1, 3); r > 0; --r) rule(v, d);
        }
        if (pick(0, 1) == 0) {
            const std::string v = "v" + std::to_string(pick(0, derived - 1)), x = value();
            if (pick(0, 1) == 0)
                both(":- " + v + "(X), X > " + x + ".\n");
            else
                both(":- not " + v + "(" + x + ").\n");
        }
        c_ << "#show e/1. #show in/1. #show out/1.\n";  // not int
        for (int d = 0; d < derived; ++d) c_ << "#show v" << d << "/1.\n";
        veltra = v_.str();
        clingo = c_.str();
    }

    // veltra's options: the bound when the program does not set it.
    std::string bound() const { return commandLine_ ? "-N=" + std::to_string(bound_) : ""; }

private:
    std::string value() { return std::to_string(pick(0, bound_)); }

    // A unary predicate whose values feed predicate number d: the elements,
    // the guess or a derived predicate defined before it.
    std::string source(int d) {
        const int k = pick(0, d + 1);
        return k == 0 ? "e" : k == 1 ? "in" : "v" + std::to_string(k - 2);
    }

    void rule(const std::string& v, int d) {
        const std::string a = source(d), b = source(d), n = std::to_string(bound_);
        const std::string k = value();
        switch (pick(0, 7)) {
        case 0:
            both2(v + "(Z) :- " + a + "(X), " + b + "(Y), Z = X + Y.\n",
                  v + "(Z) :- " + a + "(X), " + b + "(Y), Z = X + Y, Z <= " + n + ".\n");
            break;
        case 1:
            both2(v + "(Z) :- " + a + "(X), " + b + "(Y), Z = X * Y.\n",
                  v + "(Z) :- " + a + "(X), " + b + "(Y), Z = X * Y, Z <= " + n + ".\n");
            break;
        case 2:
            both2(v + "(D) :- " + a + "(X), " + b + "(Y), X = Y + D.\n",
                  v + "(D) :- " + a + "(X), " + b + "(Y), D = X - Y, D >= 0.\n");
            break;
        case 3:
            both2(v + "(Y) :- " + a + "(X), #succ(X, Y).\n", v + "(Y) :- " + a + "(X), Y = X + 1, Y <= " + n + ".\n");
            break;
        case 4:  // recursion below a bound
            both2(v + "(Y) :- " + v + "(X), #succ(X, Y), Y < " + k + ".\n",
                  v + "(Y) :- " + v + "(X), Y = X + 1, Y <= " + n + ", Y < " + k + ".\n");
            break;
        case 5:
            both2(v + "(X) :- #int(X), X < " + k + ", not " + a + "(X).\n",
                  v + "(X) :- int(X), X < " + k + ", not " + a + "(X).\n");
            break;
        case 6:
            both2(v + "(X) :- " + a + "(X), " + b + "(Y), #maxint = X + Y.\n",
                  v + "(X) :- " + a + "(X), " + b + "(Y), " + n + " = X + Y.\n");
            break;
        default:
            both2(v + "(X) :- " + a + "(X), X < #maxint.\n", v + "(X) :- " + a + "(X), X < " + n + ".\n");
            break;
        }
    }

    int bound_ = 0;
    bool commandLine_ = false;
};

class DifferentialArithmetic : public CLINGOCOMPARISON {};

TEST_P(DifferentialArithmetic, BuiltInsAgreeWithClingo) {
    const veltra::SEEDS seeds = seedsOf(GetParam(), 75, 15);
    for (unsigned seed = seeds.first; seed < seeds.end; ++seed) {
        std::string veltraText, clingoText;
        ARITHMETIC program(seed);
        program.write(veltraText, clingoText);
        // Each seed runs under one of the settings of the rewriting and the grounding.
        const std::string setting = GROUNDINGSETTINGS[seed % std::size(GROUNDINGSETTINGS)];
        expectSameModels(seed, veltraText, clingoText, false, program.bound() + " " + setting);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, DifferentialArithmetic, ::testing::Values(1u, 76u));

INSTANTIATE_TEST_SUITE_P(Seeds, DifferentialSearch, ::testing::Values(1u, 101u, 201u, 301u));

// -costbound=N1,N2 prints every answer set whose cost is at most the bound,
// compared from the highest level down ("_" leaves a level and those below
// it unbounded), each once with its cost: against every answer set clingo
// enumerates with its cost (--opt-mode=enum under a bound no cost reaches).
// The bound is drawn near the cost of one of them, so that answer sets on
// both sides of it, and on it, are met.
class DifferentialCostBound : public CLINGOCOMPARISON {
protected:
    using COST = std::pair<long long, long long>;  // level 2, level 1

    // clingo's answer sets with their costs. Weak constraints of weight 1
    // that every answer set violates at levels 1 and 2 make clingo print
    // both levels (it leaves out the levels without a weak constraint).
    std::map<MODEL, COST> clingoCosts(const std::string& text) {
        std::istringstream lines(clingoOutput(text + ":~ e(1). [1@2, level2]\n:~ e(1). [1@1, level1]\n",
                                              "-V0 -n 0 --eq=0 --opt-mode=enum,9000000000,9000000000,9000000000"));
        std::map<MODEL, COST> costs;
        MODEL last;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("Optimization: ", 0) == 0) {
                long long always = 0, two = 0, one = 0;
                std::istringstream(line.substr(14)) >> always >> two >> one;
                costs[last] = {two - 1, one - 1};
            } else if (line != "OPTIMUM FOUND" && line != "SATISFIABLE" && line != "UNSATISFIABLE") {
                last = splitAtoms(line, ' ');
            }
        }
        return costs;
    }

    // veltra's answer sets with the costs printed after them (a level left
    // out costs 0); repeated counts the answer sets printed twice.
    static std::map<MODEL, COST> veltraCosts(const std::string& out, unsigned& repeated) {
        std::istringstream lines(withoutModelPrefix(out));
        std::map<MODEL, COST> costs;
        MODEL last;
        for (std::string line; std::getline(lines, line);) {
            if (line.size() >= 2 && line.front() == '{' && line.back() == '}') {
                last = splitAtoms(line.substr(1, line.size() - 2), ',');
                repeated += costs.count(last) ? 1 : 0;
                costs[last] = {-1, -1};
            } else if (line.rfind("Cost ([Weight:Level]): <", 0) == 0) {
                COST c{0, 0};
                std::istringstream pairs(line.substr(24));
                long long weight = 0;
                int level = 0;
                char open, colon, close, comma;
                while (pairs >> open >> weight >> colon >> level >> close) {
                    (level == 2 ? c.first : c.second) = weight;
                    if (!(pairs >> comma) || comma != ',') break;
                }
                costs[last] = c;
            }
        }
        return costs;
    }
};

TEST_P(DifferentialCostBound, BoundedAnswerSetsAgreeWithClingo) {
    const veltra::SEEDS seeds = seedsOf(GetParam(), 100, 20);
    for (unsigned seed = seeds.first; seed < seeds.end; ++seed) {
        std::string veltraText, clingoText;
        UNSTRATIFIED(seed, true).write(veltraText, clingoText);
        // The bound has a value for each level up to the highest one of a
        // ground weak constraint: weight 0 at level 2 makes that level 2.
        veltraText += ":~ e(1). [0:2]\n";
        const std::map<MODEL, COST> all = clingoCosts(clingoText);
        // The bound: level 2 and level 1, each near a cost met (or small when
        // there is no answer set); one in four leaves level 1 open, one in
        // eight both.
        std::mt19937 rng(seed * 7919u + 3u);
        auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        COST near{pick(0, 3), pick(0, 3)};
        if (!all.empty()) near = std::next(all.begin(), pick(0, int(all.size()) - 1))->second;
        // A bound is at most 4294967 (it is kept in thousandths in 32 bits).
        auto bounded = [](long long b) { return std::min(std::max(0LL, b), 4294967LL); };
        const long long two = bounded(near.first + pick(-1, 1)), one = bounded(near.second + pick(-1, 1));
        const int open = pick(0, 7);  // 0: both levels open; 1, 2: level 1 open
        const std::string bound = open == 0 ? "_,_" : (open <= 2 ? "_," : std::to_string(one) + ",") +
                                                          std::to_string(two);
        std::map<MODEL, COST> expected;
        for (const auto& [model, cost] : all)
            if (open == 0 || cost.first < two || (cost.first == two && (open <= 2 || cost.second <= one)))
                expected.insert({model, cost});
        unsigned repeated = 0;
        const std::string out = veltraOutput(veltraText, "-costbound=" + bound);
        const std::map<MODEL, COST> printed = veltraCosts(out, repeated);
        std::string want;
        for (const auto& [model, cost] : expected)
            want += show({model}) + "  cost " + std::to_string(cost.first) + "@2 " + std::to_string(cost.second) + "@1\n";
        EXPECT_EQ(repeated, 0u) << "seed " << seed << "\n" << veltraText << out;
        EXPECT_TRUE(printed == expected) << "seed " << seed << ", -costbound=" << bound << "\n"
                                         << veltraText << "veltra printed:\n" << out << "expected:\n" << want;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, DifferentialCostBound, ::testing::Values(1u, 101u));

// Brave and cautious queries on random programs (stratified ones, and ones
// without stratification with and without weak constraints), against
// clingo's answer sets (its optimal ones) of the program restricted as each
// kind of query restricts it. A ground brave query keeps the answer sets
// where each of its literals holds, a ground cautious one those where it
// fails: with none left the query is bravely false or cautiously true, else
// the witness must be one of them. A query with X keeps (brave) the answer sets where its literals
// without X hold, and prints the values of X that make it true in some of
// them (brave) or in every one (cautious), each once, or "No stable model
// found." when none is left.
class DifferentialQueries : public CLINGOCOMPARISON {
protected:
    enum KIND { STRATIFIED, DISJUNCTIVE, WEAK, AGGREGATES };
    void compare(bool brave, KIND kind) {
        const veltra::SEEDS seeds = seedsOf(GetParam(), 50, 10);
        for (unsigned seed = seeds.first; seed < seeds.end; ++seed) {
            bool weak = kind == WEAK;
            std::string veltraText, clingoText;
            QUERY q;
            if (kind == STRATIFIED) {
                GENERATOR program(seed);
                veltraText = clingoText = program.program();
                q = program.query(clingoAnswerSets(clingoText, false));
            } else if (kind == AGGREGATES) {
                COUNTSANDSUMS program(seed);
                program.write(veltraText, clingoText);
                weak = program.weak();
                q = program.query(clingoAnswerSets(clingoText, weak));
            } else {
                UNSTRATIFIED program(seed, weak);
                program.write(veltraText, clingoText);
                q = program.query(clingoAnswerSets(clingoText, weak));
            }
            const std::string out = veltraOutput(veltraText + q.text + "?\n", brave ? "-brave" : "-cautious");
            const std::string context = "seed " + std::to_string(seed) + "\n" + veltraText + q.text + "?\n" +
                                        (brave ? "-brave" : "-cautious") + " printed:\n" + out;
            std::string restricted = clingoText;
            if (brave)
                for (const std::string& literal : q.fixed)
                    restricted += literal.rfind("not ", 0) == 0 ? ":- " + literal.substr(4) + ".\n"
                                                               : ":- not " + literal + ".\n";
            if (!brave && q.ground) restricted += ":- " + q.text + ".\n";
            if (!q.ground) restricted += "query(X) :- " + q.text + ".\n";
            const MODELS kept = clingoAnswerSets(restricted, weak);
            if (q.ground) {
                const std::string verdict = q.text + (brave ? " is bravely " : " is cautiously ");
                if (kept.empty()) {
                    EXPECT_EQ(out, verdict + (brave ? "false.\n" : "true.\n")) << context;
                    continue;
                }
                const std::string prefix = verdict + (brave ? "true" : "false") + ", evidenced by {";
                ASSERT_TRUE(out.rfind(prefix, 0) == 0 && out.size() >= prefix.size() + 2 &&
                            out.compare(out.size() - 2, 2, "}\n") == 0)
                    << context;
                const MODEL witness = splitAtoms(out.substr(prefix.size(), out.size() - prefix.size() - 2), ',');
                EXPECT_EQ(kept.count(witness), 1u) << context << "witness:\n" << show({witness}) << "expected one of:\n"
                                                   << show(kept);
                continue;
            }
            if (kept.empty()) {
                EXPECT_EQ(out, "No stable model found.\n") << context;
                continue;
            }
            // How many of the answer sets kept each value of X makes the query true in.
            std::map<std::string, size_t> values;
            for (const MODEL& m : kept)
                for (const std::string& atom : m)
                    if (atom.rfind("query(", 0) == 0) ++values[atom.substr(6, atom.size() - 7)];
            std::multiset<std::string> expected, printed;
            for (const auto& [value, models] : values)
                if (brave || models == kept.size()) expected.insert(value);
            std::istringstream lines(out);
            for (std::string line; std::getline(lines, line);) printed.insert(line);
            EXPECT_EQ(printed, expected) << context;
        }
    }
};

TEST_P(DifferentialQueries, BraveQueriesOnStratifiedProgramsAgreeWithClingo) { compare(true, STRATIFIED); }
TEST_P(DifferentialQueries, CautiousQueriesOnStratifiedProgramsAgreeWithClingo) { compare(false, STRATIFIED); }
TEST_P(DifferentialQueries, BraveQueriesAgreeWithClingo) { compare(true, DISJUNCTIVE); }
TEST_P(DifferentialQueries, CautiousQueriesAgreeWithClingo) { compare(false, DISJUNCTIVE); }
TEST_P(DifferentialQueries, BraveQueriesUnderWeakConstraintsAgreeWithClingo) { compare(true, WEAK); }
TEST_P(DifferentialQueries, CautiousQueriesUnderWeakConstraintsAgreeWithClingo) { compare(false, WEAK); }
TEST_P(DifferentialQueries, BraveQueriesOverAggregatesAgreeWithClingo) { compare(true, AGGREGATES); }
TEST_P(DifferentialQueries, CautiousQueriesOverAggregatesAgreeWithClingo) { compare(false, AGGREGATES); }

INSTANTIATE_TEST_SUITE_P(Seeds, DifferentialQueries, ::testing::Values(1u, 51u));

}  // namespace
