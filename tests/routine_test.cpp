// Tests of tandrel: which constraints it adds to a model, in which order, over
// which variables, and a memory failure at every allocation it makes.
#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kit/model.h"
#include "kit/testing.h"
#include "symmetry/tandrel.h"
#include "tests/describe.h"
#include "tests/support.h"

namespace {

// One group of sizes[i] variables over [lb, ub] for every i.
IloArray<IloIntVarArray> makeGroups(IloEnv env, const std::vector<IloInt>& sizes, IloInt lb,
                                    IloInt ub) {
  IloArray<IloIntVarArray> x(env, static_cast<IloInt>(sizes.size()));
  for (IloInt i = 0; i < x.getSize(); ++i)
    x[i] = IloIntVarArray(env, sizes[static_cast<std::size_t>(i)], lb, ub);
  return x;
}

// Checks the count variables behind the distributes `describer` has met:
// each row has one fresh integer variable per value with the domain [0, ub],
// no variable is shared between rows or with a group, and every distribute
// counts the values minValue..maxValue.
void checkCounts(IloModel model, const Describer& describer, IloInt ub, int minValue,
                 int maxValue) {
  const IloInt values = IloInt{maxValue} - minValue + 1;
  std::set<const IloNumVarI*> seen;
  for (const IloIntVarArray& row : describer.cards()) {
    ASSERT_EQ(row.getSize(), values);
    for (IloInt j = 0; j < values; ++j) {
      const IloNumVarI* v = row[j].getImpl();
      ASSERT_NE(v, nullptr);
      EXPECT_TRUE(v->isInteger());
      EXPECT_EQ(v->getLb(), 0);
      EXPECT_EQ(v->getUb(), ub);
      EXPECT_TRUE(seen.insert(v).second) << "count variable shared";
      EXPECT_FALSE(describer.isGroupVariable(v)) << "count variable is a group variable";
    }
  }
  IloModelI* m = model.getImpl();
  for (IloInt c = 0; c < m->getSize(); ++c) {
    if (auto* d = dynamic_cast<IloDistributeI*>(m->get(c))) {
      IloIntArray vals = d->getValues();
      ASSERT_EQ(vals.getSize(), values);
      for (IloInt j = 0; j < values; ++j) EXPECT_EQ(vals[j], minValue + j) << "value index " << j;
    }
  }
}

// The demonstration data: two groups of five variables over 1..6, the values
// in the classes {1,2,3} and {4,5,6}.
const std::vector<IloInt> kDemoGroups{5, 5};
const std::vector<int> kDemoClasses{3, 3};
const std::vector<int> kDemoOrder{0, 1};

TEST(Tandrel, DemonstrationData) {
  Env e;
  IloModel model(e.env);
  IloArray<IloIntVarArray> x = makeGroups(e.env, kDemoGroups, 1, 6);
  const IloInt varsBefore = e.env.getImpl()->getVariableCount();

  tandrel(e.env, model, x, 1, 6, kDemoClasses, kDemoOrder);

  Describer names;
  names.addGroups("x", x);
  ASSERT_EQ(names.describe(model), kDemoConstraints);
  IloModelI* m = model.getImpl();
  for (IloInt c = 0; c < m->getSize(); ++c) {
    const char* kind = c < 8 ? "IloNumLeI" : c < 10 ? "IloDistributeI" : "IloLexicographicI";
    EXPECT_STREQ(m->get(c)->getClassName(), kind) << "constraint " << c;
    EXPECT_EQ(m->get(c)->getEnv(), e.env.getImpl());
  }
  // ub is the number of orderings plus two: 8 + 2, not the group size.
  checkCounts(model, names, 10, 1, 6);
  // The routine makes the 2 x 6 count variables and no others.
  EXPECT_EQ(e.env.getImpl()->getVariableCount() - varsBefore, 12);
  // The groups themselves are left as they were.
  for (IloInt i = 0; i < 2; ++i)
    for (IloInt k = 0; k < 5; ++k) {
      EXPECT_EQ(x[i][k].getImpl()->getLb(), 1);
      EXPECT_EQ(x[i][k].getImpl()->getUb(), 6);
    }
}

TEST(Tandrel, EdgeCases) {
  struct Case {
    const char* name;
    std::vector<IloInt> groupSizes;
    int minValue, maxValue;
    std::vector<int> classSizes, groupOrder;
    IloInt ub;  // of every count variable
    std::vector<std::string> constraints;
  };
  // clang-format off
  const Case cases[] = {
      {"no groups: lex orders between empty rows remain",
       {}, 1, 5, {3, 2}, {}, 2,
       {"lex [] []", "lex [] []", "lex [] []"}},
      {"a group of one variable",
       {1}, 1, 2, {2}, {0}, 2,
       {"dist y0 x0", "lex [y0.1] [y0.0]"}},
      {"an empty group",
       {0}, 1, 2, {2}, {0}, 2,
       {"dist y0 x0", "lex [y0.1] [y0.0]"}},
      {"one group, values from -1",
       {3}, -1, 1, {3}, {0}, 4,
       {"le x0.0 x0.1", "le x0.1 x0.2", "dist y0 x0", "lex [y0.2] [y0.1]", "lex [y0.1] [y0.0]"}},
      {"one value",
       {2, 2}, 4, 4, {1}, {0, 1}, 4,
       {"le x0.0 x0.1", "le x1.0 x1.1", "dist y0 x0", "dist y1 x1"}},
      {"classes of size 0 and 1 add nothing but move on",
       {1, 1}, 1, 5, {0, 2, 1, 0, 2}, {0, 1}, 2,
       {"dist y0 x0", "dist y1 x1",
        "lex [y0.1 y1.1] [y0.0 y1.0]",
        "lex [y0.4 y1.4] [y0.3 y1.3]"}},
      {"no classes",
       {2}, 1, 3, {}, {0}, 3,
       {"le x0.0 x0.1", "dist y0 x0"}},
      {"classes cover the lower values only",
       {1}, 1, 6, {1, 2}, {0}, 2,
       {"dist y0 x0", "lex [y0.2] [y0.1]"}},
      {"groups swapped",
       {1, 1}, 1, 3, {3}, {1, 0}, 2,
       {"dist y0 x0", "dist y1 x1",
        "lex [y1.2 y0.2] [y1.1 y0.1]",
        "lex [y1.1 y0.1] [y1.0 y0.0]"}},
      {"groups rotated: column i is group groupOrder[i]",
       {1, 1, 1}, 1, 2, {2}, {2, 0, 1}, 2,
       {"dist y0 x0", "dist y1 x1", "dist y2 x2",
        "lex [y2.1 y0.1 y1.1] [y2.0 y0.0 y1.0]"}},
      {"groups of unequal sizes: ub from the orderings",
       {3, 1, 0}, 1, 2, {2}, {0, 1, 2}, 4,
       {"le x0.0 x0.1", "le x0.1 x0.2", "dist y0 x0", "dist y1 x1", "dist y2 x2",
        "lex [y0.1 y1.1 y2.1] [y0.0 y1.0 y2.0]"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Env e;
    IloModel model(e.env);
    IloArray<IloIntVarArray> x = makeGroups(e.env, c.groupSizes, c.minValue, c.maxValue);
    const IloInt varsBefore = e.env.getImpl()->getVariableCount();

    tandrel(e.env, model, x, c.minValue, c.maxValue, c.classSizes, c.groupOrder);

    Describer names;
    names.addGroups("x", x);
    EXPECT_EQ(names.describe(model), c.constraints);
    EXPECT_EQ(names.cards().size(), c.groupSizes.size());
    checkCounts(model, names, c.ub, c.minValue, c.maxValue);
    const IloInt values = IloInt{c.maxValue} - c.minValue + 1;
    EXPECT_EQ(e.env.getImpl()->getVariableCount() - varsBefore,
              static_cast<IloInt>(c.groupSizes.size()) * values);
  }
}

TEST(Tandrel, SecondCallAddsAnIndependentSet) {
  Env e;
  IloModel model(e.env);
  IloArray<IloIntVarArray> x = makeGroups(e.env, kDemoGroups, 1, 6);
  IloArray<IloIntVarArray> w = makeGroups(e.env, {2, 1}, 0, 2);

  tandrel(e.env, model, x, 1, 6, kDemoClasses, kDemoOrder);
  tandrel(e.env, model, w, 0, 2, {3}, {1, 0});

  Describer names;
  names.addGroups("x", x);
  names.addGroups("w", w);
  std::vector<std::string> expected = kDemoConstraints;
  for (const char* text : {"le w0.0 w0.1", "dist y2 w0", "dist y3 w1",
                           "lex [y3.2 y2.2] [y3.1 y2.1]", "lex [y3.1 y2.1] [y3.0 y2.0]"})
    expected.push_back(text);
  ASSERT_EQ(names.describe(model), expected);

  // Each call bounds its own counts: 8 + 2 for the first, 1 + 2 for the second.
  std::set<const IloNumVarI*> first;
  for (std::size_t d = 0; d < 2; ++d)
    for (IloInt j = 0; j < 6; ++j) {
      const IloNumVarI* v = names.cards()[d][j].getImpl();
      EXPECT_EQ(v->getUb(), 10);
      first.insert(v);
    }
  for (std::size_t d = 2; d < 4; ++d) {
    ASSERT_EQ(names.cards()[d].getSize(), 3);
    for (IloInt j = 0; j < 3; ++j) {
      const IloNumVarI* v = names.cards()[d][j].getImpl();
      EXPECT_EQ(v->getLb(), 0);
      EXPECT_EQ(v->getUb(), 3);
      EXPECT_EQ(first.count(v), 0u) << "count variable of the first call reused";
    }
  }
}

// ------------------------------------------------------- memory failures

// Makes the n-th allocation of a fresh environment fail for every n from the
// first allocation tandrel makes up to the first n at which it completes.
// Each failure must be IloMemoryException, leave the constraints added so
// far in the model (a prefix of the complete list) and leave nothing that
// env.end() does not free.
TEST(TandrelMemory, FailureAtEveryAllocation) {
  struct Run {
    IloInt setupAllocations;
    IloModel model;
    Describer names;
  };
  // Builds the demonstration model in `env` without calling tandrel.
  auto setUp = [](IloEnv env) {
    Run run{0, IloModel(env), {}};
    IloArray<IloIntVarArray> x = makeGroups(env, kDemoGroups, 1, 6);
    run.names.addGroups("x", x);
    run.setupAllocations = IloAllocationFault::allocations(env);
    return std::make_pair(run, x);
  };

  IloInt setupAllocations = 0, totalAllocations = 0;
  {
    Env e;
    auto [run, x] = setUp(e.env);
    tandrel(e.env, run.model, x, 1, 6, kDemoClasses, kDemoOrder);
    setupAllocations = run.setupAllocations;
    totalAllocations = IloAllocationFault::allocations(e.env);
    ASSERT_EQ(run.names.describe(run.model), kDemoConstraints);
  }
  ASSERT_GT(totalAllocations, setupAllocations);

  bool completed = false;
  for (IloInt n = setupAllocations + 1; n <= totalAllocations + 1 && !completed; ++n) {
    SCOPED_TRACE("failing allocation " + std::to_string(n));
    IloAllocationFault::failNewEnvironmentsAt(n);
    Env e;
    IloAllocationFault::failNewEnvironmentsAt(0);
    auto [run, x] = setUp(e.env);
    ASSERT_EQ(run.setupAllocations, setupAllocations);
    try {
      tandrel(e.env, run.model, x, 1, 6, kDemoClasses, kDemoOrder);
      completed = true;
      // It completes once n lies past its last allocation, and not before.
      EXPECT_EQ(n, totalAllocations + 1);
      EXPECT_EQ(run.names.describe(run.model), kDemoConstraints);
    } catch (const IloMemoryException& error) {
      EXPECT_EQ(printed(error), "not enough memory");
      EXPECT_EQ(IloAllocationFault::allocations(e.env), n) << "failed at another allocation";
      const std::vector<std::string> added = run.names.describe(run.model);
      ASSERT_LE(added.size(), kDemoConstraints.size());
      EXPECT_EQ(added, std::vector<std::string>(
                           kDemoConstraints.begin(),
                           kDemoConstraints.begin() + static_cast<std::ptrdiff_t>(added.size())));
    }
  }
  EXPECT_TRUE(completed);
}

}  // namespace
