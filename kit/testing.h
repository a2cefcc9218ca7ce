// A seam for tests only: makes an environment's memory run out on purpose,
// so that every point at which the kit allocates can be made to fail.
// Programs link it from the kit_testing library; the kit itself never does.
#pragma once

#include "kit/model.h"

class IloAllocationFault {
public:
  // Environments created from now on raise IloMemoryException at their
  // `nth` allocation, counting from 1; 0 turns the fault off.
  static void failNewEnvironmentsAt(IloInt nth);
  // The number of allocations `env` has made so far.
  static IloInt allocations(IloEnv env);
};
