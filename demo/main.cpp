// symdemo: two groups of five interchangeable variables over the values 1 to
// 6, whose values fall into the interchangeable classes {1, 2, 3} and
// {4, 5, 6}. Breaks the symmetry with tandrel, solves, and prints the first
// solution and the solver's statistics.
#include <vector>

#include "demo/report.h"
#include "symmetry/tandrel.h"

int main() {
  const std::vector<int> groupSizes{5, 5};
  const std::vector<int> classSizes{3, 3};
  IloEnv env;
  try {
    IloModel model(env);
    IloSolver solver(model, IlcManager::edit);

    // Decision variables: the groups.
    const IloInt groups = 2;
    IloArray<IloIntVarArray> x(env, groups);
    for (IloInt i = 0; i < groups; ++i) x[i] = IloIntVarArray(env, groupSizes[i], 1, 6);

    // Symmetry breaking, the groups' counts compared in their natural order.
    const std::vector<int> groupOrder{0, 1};
    tandrel(env, model, x, 1, 6, classSizes, groupOrder);

    solveAndReport(solver, x);
  } catch (const IloException& error) {
    reportError(error);
  }
  env.end();
  return 0;
}
