// The calls of tandrel the benchmark measures, described once and built by
// every side (the kit, and Gecode straight) from the same description.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct Instance {
  std::string name;
  int minValue = 1;
  int maxValue = 1;
  std::vector<int> classSizes;
  std::vector<int> groupOrder;
  // domains[i][k]: the bounds of the k-th variable of group i, which may
  // reach outside minValue..maxValue.
  std::vector<std::vector<std::pair<int, int>>> domains;

  int groups() const { return static_cast<int>(domains.size()); }
  int values() const { return maxValue - minValue + 1; }
  // What tandrel creates: count variables, and constraints added to the model.
  long createdVariables() const;
  long createdConstraints() const;
};

// `groups` groups of `groupSize` variables over minValue..maxValue, the
// groups compared in their natural order.
Instance uniformInstance(std::string name, int groups, int groupSize, int minValue, int maxValue,
                         std::vector<int> classSizes);

// The same with every variable's domain `domain`, which may reach outside
// minValue..maxValue.
Instance uniformInstance(std::string name, int groups, int groupSize, std::pair<int, int> domain,
                         int minValue, int maxValue, std::vector<int> classSizes);

// The demonstration instance: two groups of five over 1..6, classes {3, 3}.
Instance demonstrationInstance();

// A member of the failing family (see instances.cpp): `groups` groups of
// `groupSize` variables over 1..values, classes of `classSize` values, the
// domains and the group order drawn from `seed`.
Instance failingInstance(std::string name, int groups, int groupSize, int values, int classSize,
                         std::uint32_t seed);
