// generator/invariantfinding.h: the first broken invariant a check finds,
// described as the checks of every technique word it.
#pragma once
#include <cstdint>
#include <ostream>
#include <sstream>

namespace veltra {

// Collects the first broken invariant's description.
struct INVARIANTFINDING {
    std::ostringstream text;
    bool found = false;

    // Records what is broken unless something was found before; returns true.
    bool broken(const char* what, int64_t item, int64_t kept, int64_t recomputed) {
        if (found) return true;
        found = true;
        text << what << ' ' << item << " is " << kept << ", recomputed " << recomputed;
        return true;
    }
    bool broken(const char* what, int64_t kept, int64_t recomputed) {
        if (found) return true;
        found = true;
        text << what << " is " << kept << ", recomputed " << recomputed;
        return true;
    }
    bool broken(const char* what) {
        if (found) return true;
        found = true;
        text << what;
        return true;
    }
    // The stream to describe the first finding on, null after it.
    std::ostream* first() {
        if (found) return nullptr;
        found = true;
        return &text;
    }
};

}  // namespace veltra
