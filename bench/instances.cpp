#include "bench/instances.h"

#include <algorithm>
#include <random>

long Instance::createdVariables() const { return static_cast<long>(groups()) * values(); }

long Instance::createdConstraints() const {
  long orderings = 0;
  for (const auto& group : domains)
    orderings += std::max<long>(0, static_cast<long>(group.size()) - 1);
  long lex = 0;
  for (const int size : classSizes) lex += std::max(0, size - 1);
  return orderings + groups() + lex;
}

Instance uniformInstance(std::string name, int groups, int groupSize, int minValue, int maxValue,
                         std::vector<int> classSizes) {
  return uniformInstance(std::move(name), groups, groupSize, {minValue, maxValue}, minValue,
                         maxValue, std::move(classSizes));
}

Instance uniformInstance(std::string name, int groups, int groupSize, std::pair<int, int> domain,
                         int minValue, int maxValue, std::vector<int> classSizes) {
  Instance in;
  in.name = std::move(name);
  in.minValue = minValue;
  in.maxValue = maxValue;
  in.classSizes = std::move(classSizes);
  for (int i = 0; i < groups; ++i) in.groupOrder.push_back(i);
  in.domains.assign(groups, std::vector<std::pair<int, int>>(groupSize, domain));
  return in;
}

Instance demonstrationInstance() { return uniformInstance("demo", 2, 5, 1, 6, {3, 3}); }

// The failing family. Every variable leaves out a random number of the
// smallest values: its lower bound is drawn from 1..values/2, its upper bound
// is the largest value. The groups' counts are compared in a random order.
// Labelling takes the groups in their natural order, smallest value first,
// while the ordering of the occurrence rows wants the small values in the
// groups that come first in the random order, which often cannot take them:
// the search keeps running into dead ends, and many draws have no solution.
//
// How the measured members were chosen: `tandrel_bench --find-failing
// GROUPS SIZE VALUES CLASS NODES` draws seeds 1..100 at one size, solves each
// draw on Gecode with the engine's options, at most NODES nodes, and lists
// the draws that ended by their number of fails. At each size the member
// kept is the draw with the most fails whose search ended within about a
// second on the development machine: a search dominated by going back, not
// by going down, that still fits the benchmark's time. The engine's bounds
// propagation of the counts (kit/posting.cpp) ends most draws at once, so
// the sizes are those where some draws still fail long.
//   fail-S  5 6 6 6 1000000     seed 34  (1 of 100 draws reaches the limit)
//   fail-M  6 5 6 6 1000000     seed 48  (4 reach the limit)
//   fail-L  12 5 10 5 1000000   seed 71  (21 reach the limit)
//   fail-D  24 6 10 5 2000000   seed 13  (seed 80 has more fails, 4.9 s)
Instance failingInstance(std::string name, int groups, int groupSize, int values, int classSize,
                         std::uint32_t seed) {
  std::mt19937 random(seed);
  // Raw draws only: the distributions of the standard library differ
  // between implementations, the engine's draws must not.
  auto below = [&](int bound) { return static_cast<int>(random() % static_cast<unsigned>(bound)); };
  Instance in;
  in.name = std::move(name);
  in.minValue = 1;
  in.maxValue = values;
  for (int left = values; left > 0; left -= classSize)
    in.classSizes.push_back(std::min(left, classSize));
  in.domains.resize(groups);
  for (auto& group : in.domains)
    for (int k = 0; k < groupSize; ++k)
      group.emplace_back(1 + below(std::max(1, values / 2)), values);
  for (int i = 0; i < groups; ++i) in.groupOrder.push_back(i);
  for (int i = groups - 1; i > 0; --i) std::swap(in.groupOrder[i], in.groupOrder[below(i + 1)]);
  return in;
}
