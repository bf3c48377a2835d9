// How many times slower than a release build on a quiet machine the engine
// and the tests run here: every timing assertion of the suite is scaled by
// this one factor. The sanitizer targets set TENBY_SLOWDOWN; a loaded machine
// may set it too. Without it, a sanitized build still knows its own cost.
#pragma once
#include <cstdlib>

#ifndef __has_feature
#define __has_feature(feature) 0
#endif

inline double builtSlowdown() {
#if defined(__SANITIZE_THREAD__) || __has_feature(thread_sanitizer)
    return 20;
#elif defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
    return 5;
#else
    return 1;
#endif
}

// Built with a sanitizer, whose shadow memory reserves far more address space
// than the engine itself ever uses.
inline bool sanitizedBuild() { return builtSlowdown() > 1; }

inline double slowdown() {
    static const double factor = [] {
        const char* text = std::getenv("TENBY_SLOWDOWN");
        double figure = text ? std::atof(text) : 0;
        return figure >= 1 ? figure : builtSlowdown();
    }();
    return factor;
}
