// tests/unit/support/randomprograms.h: how many random programs a test runs,
// and the seeded generator that writes them.
// Header only, so that the differential tests, which link no engine code, use
// it too.
#pragma once
#include <cstdint>
#include <cstdlib>

namespace veltra {

// A whole number from 1 to most in the environment variable name, else 0.
inline unsigned long environmentCount(const char* name, unsigned long most) {
    const char* text = std::getenv(name);
    if (!text) return 0;
    char* rest = nullptr;
    const unsigned long n = std::strtoul(text, &rest, 10);
    return *text && !*rest && n <= most ? n : 0;
}

// The number of random programs of one kind a test runs: release in the
// Release build, sanitized in the sanitizer build (its runs are five to
// fifteen times slower, and each of its tests is kept under two minutes on a
// quiet machine), and N in every build for VELTRA_DIFFERENTIAL_PROGRAMS=N in
// the environment (1 to 10000000; other values are ignored).
inline unsigned randomProgramCount(unsigned release, unsigned sanitized) {
    if (const unsigned long n = environmentCount("VELTRA_DIFFERENTIAL_PROGRAMS", 10000000)) return unsigned(n);
#ifdef VELTRA_SANITIZED_TESTS
    (void)release;
    return sanitized;
#else
    (void)sanitized;
    return release;
#endif
}

// The first seed of a test's random programs: 1, or 1 + R * 1000000 for
// VELTRA_DIFFERENTIAL_ROUND=R in the environment (1 to 4000; other values
// are ignored). A round shares no seed with another while each instance of
// a test runs fewer than 250,000 programs, so that more programs on demand
// are new ones.
inline unsigned firstRandomSeed() {
    return 1 + unsigned(environmentCount("VELTRA_DIFFERENTIAL_ROUND", 4000)) * 1000000u;
}

// The seeds of a test's random programs, first to end - 1.
struct SEEDS {
    unsigned first, end;
};
inline SEEDS randomSeeds(unsigned release, unsigned sanitized) {
    const unsigned first = firstRandomSeed();
    return {first, first + randomProgramCount(release, sanitized)};
}

// A 64-bit linear congruential generator: a seed gives the same programs on
// every machine and in every build.
struct RANDOM {
    uint64_t state;
    uint32_t below(uint32_t n) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>((state >> 33) % n);
    }
};

}  // namespace veltra
