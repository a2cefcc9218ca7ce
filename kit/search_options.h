// The options the engine's depth-first search runs with. Internal to the
// kit: solver.cpp reads them, and so do the benchmarks, which run Gecode
// with the very same options to compare against the engine.
#pragma once

#include <limits>

namespace IlcSearchOptions {

// Searches on these models are as deep as there are variables to label and
// mostly go straight down: the first solution of a model with 10,000
// decision variables is 10,000 choice points deep with no fail. Gecode's
// default commit distance (a copy of the space every 8 levels) then holds
// over a thousand copies: 2.3 GB and 1.5 s on the benchmark's wide instance,
// 4.5 GB and 4.5 s on its tall one. Never copying on the way down takes them
// to 6 MB / 26 ms and 11 MB / 14 ms. Dead ends are then recomputed, and the
// adaptive distance decides the cost: any value from 1 to 8 runs the
// benchmark's failing instances (up to 520,000 fails) as fast as Gecode's
// defaults, while 32 or more recomputes each dead end from the root and is
// 1.3 to 2.6 times slower. 2 is Gecode's default and in the middle of that
// flat range.
constexpr unsigned kCommitDistance = std::numeric_limits<unsigned>::max();
constexpr unsigned kAdaptiveDistance = 2;

}  // namespace IlcSearchOptions
