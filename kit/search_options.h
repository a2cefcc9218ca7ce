// The options the engine's depth-first search runs with. Internal to the
// kit: solver.cpp reads them, and so do the benchmarks, which run Gecode
// with the very same options to compare against the engine.
#pragma once

namespace IlcSearchOptions {

// Depth-first search recomputes a node from the nearest copy above it
// instead of copying at every few levels. Searches on these models are as
// deep as there are decision variables and rarely fail, so Gecode's default
// commit distance (8) would hold a copy of the whole space every 8 levels.
constexpr unsigned kCommitDistance = 8;
constexpr unsigned kAdaptiveDistance = 2;

}  // namespace IlcSearchOptions
