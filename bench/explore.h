// The exploration modes: what chose the engine's search options and the
// failing family, and one side run in-process for profilers.
#pragma once

#include <string>
#include <vector>

#include "bench/instances.h"

// Gecode straight under a range of commit and adaptive distances, on every
// instance of `instances` or on the one named `only`. `repeatsOverride` > 0
// replaces the default number of measurements.
int sweep(const std::vector<Instance>& instances, int repeatsOverride, const std::string& only);

// One size of draws of the failing family (failingInstance's parameters).
struct FamilySize {
  int groups, groupSize, values, classSize;
};

// Draws of the failing family at each size (a few default ones when `sizes`
// is empty), each solved on Gecode with the engine's options under
// `nodeLimit` nodes; lists the draws whose search ended by their number of
// fails.
int findFailing(std::vector<FamilySize> sizes, unsigned long nodeLimit);

// Runs one side (K, R0, R1 or R:<c_d>:<a_d>) on the instance named `name`,
// `times` over in this process, and prints the last run's figures.
int once(const std::vector<Instance>& instances, const std::string& name, const std::string& side,
         int times);
