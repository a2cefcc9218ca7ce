/*
 * Stores the fault threshold in IloEnvI's static member and reads an environment's allocation
 * counter.
 */
#include "kit/testing.h"

void IloAllocationFault::failNewEnvironmentsAt(IloInt nth) {
  IloEnvI::_failingAllocationOfNewEnvs = nth;
}

IloInt IloAllocationFault::allocations(IloEnv env) { return env.getImpl()->_allocations; }
