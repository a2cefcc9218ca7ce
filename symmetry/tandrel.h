// Symmetry breaking for models whose decision variables come in groups of
// interchangeable variables and whose values fall into classes of
// interchangeable values.
//
//   IloEnv env;
//   IloModel model(env);
//   IloSolver solver(model, IlcManager::edit);
//   IloArray<IloIntVarArray> x(env, 2);          // two groups of five
//   for (IloInt i = 0; i < 2; ++i) x[i] = IloIntVarArray(env, 5, 1, 6);
//   tandrel(env, model, x, 1, 6, {3, 3}, {0, 1});  // values {1,2,3} and {4,5,6}
//   ... the problem's own constraints ...
//   if (solver.solve()) ...
//   env.end();
#pragma once

#include <vector>

#include "kit/model.h"

// Adds to `model`, once and before any search:
//  - inside every group x[i], x[i][k-1] <= x[i][k];
//  - for every group, a row of count variables, one per value from minValue
//    to maxValue, tied to the group by a distribute constraint;
//  - inside every value class (consecutive runs of classSizes[c] values from
//    minValue up), for two consecutive values v and v+1, the occurrence row
//    of v+1 lexicographically no greater than that of v. An occurrence row
//    holds a value's count in each group, the groups in `groupOrder`.
//
// The caller keeps these limits; nothing is checked: every handle is of
// `env`, maxValue >= minValue, groupOrder has at least x.getSize() entries
// in 0..x.getSize()-1, and the class sizes are >= 0 and add up to at most
// maxValue - minValue + 1. A kit error (only IloMemoryException within the
// limits) passes through; what was added before it stays in the model.
void tandrel(IloEnv& env, IloModel& model, IloArray<IloIntVarArray> x, int minValue, int maxValue,
             std::vector<int> classSizes, std::vector<int> groupOrder);
