/*
 * Prints a solve's outcome (each group's values, or that there is no solution), then the solver's
 * statistics, and prints a caught kit error.
 */
#include "demo/report.h"

#include <iostream>

void solveAndReport(const IloSolver& solver, const IloArray<IloIntVarArray>& x) {
  std::cout << "Trying to solve..." << std::endl;
  // Values are read only inside this branch, after solve has succeeded.
  if (solver.solve()) {
    solver.out() << "Solved" << std::endl;
    for (IloInt i = 0; i < x.getSize(); ++i) {
      for (IloInt k = 0; k < x[i].getSize(); ++k)
        solver.out() << solver.getIntValue(x[i][k]) << " ";
      solver.out() << std::endl;
    }
    solver.out() << std::endl;
  } else {
    solver.out() << "No solution" << std::endl;
  }
  solver.printInformation();
}

void reportError(const IloException& error) {
  std::cout << "Error: ";
  error.print(std::cout);
  std::cout << std::endl;
}
