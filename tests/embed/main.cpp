// Builds a small model with the embedded kit, breaks its symmetries with
// tandrel and checks the first solution. Exits 0 when all is as expected.
#include <cstdio>
#include <fstream>

#include "kit/solver.h"
#include "plain.h"
#include "symmetry/tandrel.h"

#ifdef NDEBUG
#error "NDEBUG reached a file of a consumer that set no build type"
#endif

int main() {
  int status = 0;
  if (plainStandard() != 201402L) {
    std::fprintf(stderr, "plain.cpp was compiled as %ld, not C++14\n", plainStandard());
    status = 1;
  }
  if (!std::ifstream(TANDREL_OBJECT_FILE)) {
    std::fprintf(stderr, "the routine's object %s is missing\n", TANDREL_OBJECT_FILE);
    status = 1;
  }

  IloEnv env;
  try {
    IloModel model(env);
    // Group 0 is (a, b) with a in 2..3 and b in 1..3; group 1 two variables
    // in 1..3. Only tandrel's ordering a <= b keeps b from taking 1.
    IloIntVarArray a(env, 1, 2, 3);
    IloIntVarArray b(env, 1, 1, 3);
    IloArray<IloIntVarArray> x(env, 2);
    x[0] = IloIntVarArray(env, 2);
    x[0][0] = a[0];
    x[0][1] = b[0];
    x[1] = IloIntVarArray(env, 2, 1, 3);
    tandrel(env, model, x, 1, 3, {3}, {1, 0});

    IloSolver solver(model, IlcManager::noEdit);
    const IloInt expected[2][2] = {{2, 2}, {1, 1}};
    if (!solver.solve()) {
      std::fprintf(stderr, "no solution found\n");
      status = 1;
    } else {
      for (IloInt i = 0; i < 2; ++i) {
        for (IloInt k = 0; k < 2; ++k) {
          const IloInt value = solver.getIntValue(x[i][k]);
          if (value != expected[i][k]) {
            std::fprintf(stderr, "x[%ld][%ld] = %ld, expected %ld\n", i, k, value, expected[i][k]);
            status = 1;
          }
        }
      }
    }
  } catch (const IloException& error) {
    std::fprintf(stderr, "kit error: %s\n", error.getMessage());
    status = 1;
  }
  env.end();
  return status;
}
