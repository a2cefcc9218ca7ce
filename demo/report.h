// The output of symdemo, apart from building its instance.
#pragma once

#include "kit/model.h"
#include "kit/solver.h"

// Writes "Trying to solve..." on standard output, runs `solver`, and writes
// through the solver's output stream either "Solved", one line per group of
// `x` with each variable's value followed by a blank, and an empty line, or
// "No solution"; then the solver's statistics report.
void solveAndReport(const IloSolver& solver, const IloArray<IloIntVarArray>& x);

// Writes "Error: ", the error's own text and a line end on standard output.
void reportError(const IloException& error);
