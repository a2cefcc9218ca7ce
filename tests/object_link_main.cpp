// Links the routine's object with the modelling layer alone, builds the
// demonstration model and exits 0 only if tandrel added its 14 constraints.
#include <cstdio>

#include "kit/model.h"
#include "symmetry/tandrel.h"

int main() {
  IloEnv env;
  int status = 1;
  try {
    IloModel model(env);
    IloArray<IloIntVarArray> x(env, 2);
    for (IloInt i = 0; i < 2; ++i) x[i] = IloIntVarArray(env, 5, 1, 6);
    tandrel(env, model, x, 1, 6, {3, 3}, {0, 1});
    const IloInt size = model.getImpl()->getSize();
    if (size == 14) {
      status = 0;
    } else {
      std::fprintf(stderr, "expected 14 constraints, the model holds %ld\n", size);
    }
  } catch (const IloException& error) {
    std::fprintf(stderr, "kit error: %s\n", error.getMessage());
  }
  env.end();
  return status;
}
