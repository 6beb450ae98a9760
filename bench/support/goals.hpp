#pragma once
// The lines a benchmark program prints after its table, one per goal: what was measured, then
// the ratio or figure against its goal and whether this run met it.

#include <cstdio>

namespace qz::bench {

inline const char* verdict(bool met) {
    return met ? "met" : "NOT MET";
}

// Ends a goal line with a ratio that is to be at least (or, `at_most`, at most) `goal`.
inline void print_ratio_goal(double ratio, double goal, bool at_most = false) {
    const bool met = at_most ? ratio <= goal : ratio >= goal;
    std::printf("  ratio %5.2f  goal %s %.2f  %s\n", ratio, at_most ? "<=" : ">=", goal,
                verdict(met));
}

// Ends a goal line with a figure that is to stay below `bound`.
inline void print_below_goal(double figure, double bound) {
    std::printf("  goal < %.0f  %s\n", bound, verdict(figure < bound));
}

} // namespace qz::bench
