#include "symmetry/tandrel.h"

void tandrel(IloEnv& env, IloModel& model, IloArray<IloIntVarArray> x, int minValue, int maxValue,
             std::vector<int> classSizes, std::vector<int> groupOrder) {
  const IloInt groups = x.getSize();
  const IloInt values = IloInt{maxValue} - minValue + 1;

  // Order inside groups: interchangeable variables are sorted.
  IloInt orderings = 0;
  for (IloInt i = 0; i < groups; ++i) {
    for (IloInt k = 1; k < x[i].getSize(); ++k) {
      model.add(x[i][k - 1] <= x[i][k]);
      ++orderings;
    }
  }

  // Count rows: count[i][j] is how often group i takes the value minValue + j.
  // Every count lies in [0, ub]; ub exceeds the size of any group.
  const IloInt ub = orderings + 2;
  IloArray<IloIntVarArray> count(env, groups);
  for (IloInt i = 0; i < groups; ++i) count[i] = IloIntVarArray(env, values, 0, ub);

  IloIntArray valueTable(env, values);
  for (IloInt j = 0; j < values; ++j) valueTable[j] = minValue + j;

  for (IloInt i = 0; i < groups; ++i) model.add(IloDistribute(env, count[i], valueTable, x[i]));

  // Occurrence matrix: row j holds the count variables of the value
  // minValue + j, one per group, the groups in the caller's order.
  IloArray<IloIntVarArray> occurrences(env, values);
  for (IloInt j = 0; j < values; ++j) occurrences[j] = IloIntVarArray(env, groups);
  for (IloInt i = 0; i < groups; ++i)
    for (IloInt j = 0; j < values; ++j) occurrences[j][i] = count[groupOrder[i]][j];

  // Interchangeable values: inside each class, the occurrence row of every
  // value is lexicographically no greater than that of the value below it.
  // Pairs are taken from the top of the class down.
  IloInt last = -1;
  for (const int size : classSizes) {
    last += size;
    for (IloInt k = 0; k + 1 < size; ++k)
      model.add(IloLexicographic(env, occurrences[last - k], occurrences[last - k - 1]));
  }
}
