// Tests of symdemo's driver, run in-process: demo/main.cpp is compiled a
// second time with its main renamed symdemoMain, and its call of tandrel
// renamed symdemoTandrel. Covers the instance main builds, a memory failure
// at every allocation the driver's environment makes, and the printing code
// of demo/report.h on a model without solution and on a refused constraint.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "demo/report.h"
#include "kit/model.h"
#include "kit/solver.h"
#include "kit/testing.h"
#include "symmetry/tandrel.h"
#include "tests/describe.h"
#include "tests/report_check.h"
#include "tests/support.h"

int symdemoMain();

namespace {

// What symdemo's main passed to tandrel, and the model tandrel left.
struct TandrelCall {
  int calls = 0;
  IloInt constraintsBefore = 0;
  std::vector<std::vector<std::pair<IloInt, IloInt>>> domains;  // of each group's variables
  int minValue = 0, maxValue = 0;
  std::vector<int> classSizes, groupOrder;
  std::vector<std::string> constraints;
} lastCall;

}  // namespace

// demo/main.cpp calls tandrel under this name (tests/CMakeLists.txt).
void symdemoTandrel(IloEnv& env, IloModel& model, IloArray<IloIntVarArray> x, int minValue,
                    int maxValue, std::vector<int> classSizes, std::vector<int> groupOrder) {
  TandrelCall call;
  call.calls = lastCall.calls + 1;
  call.constraintsBefore = model.getImpl()->getSize();
  for (IloInt i = 0; i < x.getSize(); ++i) {
    call.domains.emplace_back();
    for (IloInt k = 0; k < x[i].getSize(); ++k)
      call.domains.back().emplace_back(x[i][k].getImpl()->getLb(), x[i][k].getImpl()->getUb());
  }
  call.minValue = minValue;
  call.maxValue = maxValue;
  call.classSizes = classSizes;
  call.groupOrder = groupOrder;
  tandrel(env, model, x, minValue, maxValue, classSizes, groupOrder);
  Describer names;
  names.addGroups("x", x);
  call.constraints = names.describe(model);
  lastCall = call;
}

namespace {

std::string listed(const std::vector<std::string>& problems) {
  std::string text;
  for (const std::string& problem : problems) text += problem + "\n";
  return text;
}

void expectCompleteDemoOutput(const std::string& out) {
  const DemoOutput read = readDemoOutput(out);
  EXPECT_TRUE(read.complete) << listed(read.problems) << "--- output:\n" << out;
}

struct DemoRun {
  int status;
  std::string out;
  std::string err;
};

DemoRun runDemo(IloInt failingAllocation) {
  IloAllocationFault::failNewEnvironmentsAt(failingAllocation);
  struct Disarm {
    ~Disarm() { IloAllocationFault::failNewEnvironmentsAt(0); }
  } disarm;
  CapturedStreams streams;
  const int status = symdemoMain();
  return {status, streams.out(), streams.err()};
}

TEST(SymdemoMain, BuildsTheDemonstrationInstance) {
  lastCall = TandrelCall();
  const DemoRun run = runDemo(0);
  expectCompleteDemoOutput(run.out);
  EXPECT_EQ(lastCall.calls, 1);
  EXPECT_EQ(lastCall.constraintsBefore, 0);
  const std::vector<std::pair<IloInt, IloInt>> group(5, {1, 6});
  EXPECT_EQ(lastCall.domains, (std::vector<std::vector<std::pair<IloInt, IloInt>>>{group, group}));
  EXPECT_EQ(lastCall.minValue, 1);
  EXPECT_EQ(lastCall.maxValue, 6);
  EXPECT_EQ(lastCall.classSizes, (std::vector<int>{3, 3}));
  EXPECT_EQ(lastCall.groupOrder, (std::vector<int>{0, 1}));
  EXPECT_EQ(lastCall.constraints, kDemoConstraints);
}

TEST(SymdemoMain, ReportsAMemoryFailureAtEveryAllocationAndStillEndsTheEnvironment) {
  const std::string error = "Error: not enough memory";
  bool failedWhileSolving = false;
  IloInt n = 1;
  for (;; ++n) {
    SCOPED_TRACE("failing allocation " + std::to_string(n));
    ASSERT_LT(n, 100000) << "the driver never completed";
    const DemoRun run = runDemo(n);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const DemoOutput read = readDemoOutput(run.out, error);
    if (!read.cut) {
      // The run made fewer than n allocations: nothing failed, it is complete.
      expectCompleteDemoOutput(run.out);
      break;
    }
    failedWhileSolving = failedWhileSolving || read.linesBefore > 0;
  }
  EXPECT_GT(n, 1) << "the first allocation did not fail";
  // The solver allocates when it takes the model over: a failure there comes
  // after "Trying to solve...".
  EXPECT_TRUE(failedWhileSolving);
}

// A group whose two variables are fixed to 2 and then 1: never sorted.
IloArray<IloIntVarArray> unsortableGroup(IloEnv env) {
  IloArray<IloIntVarArray> x(env, 1);
  x[0] = IloIntVarArray(env, 2);
  x[0][0] = IloIntVarArray(env, 1, 2, 2)[0];
  x[0][1] = IloIntVarArray(env, 1, 1, 1)[0];
  return x;
}

// solveAndReport on models off the demonstration's road, an error printed by
// reportError as main's handler does.
TEST(SolveAndReport, NoSolutionOrARefusedConstraint) {
  struct Case {
    const char* what;
    std::function<IloArray<IloIntVarArray>(IloEnv, IloModel)> build;
    std::vector<std::string> head;  // the lines before the report
    bool report;
    const char* err;
  };
  const Case cases[] = {
      {"a model without solution",
       [](IloEnv env, IloModel model) {
         IloArray<IloIntVarArray> x = unsortableGroup(env);
         tandrel(env, model, x, 1, 2, {2}, {0});
         return x;
       },
       {"Trying to solve...", "No solution"},
       true,
       ""},
      {"a constraint the engine refuses: an ordering of two empty rows",
       [](IloEnv env, IloModel model) {
         IloArray<IloIntVarArray> x(env, 0);
         tandrel(env, model, x, 1, 2, {2}, {});
         return x;
       },
       {"Trying to solve...", "Error: IloLexicographicI"},
       false,
       "Solver Error : (5) IlcLex Constraint bad array size 0\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Env e;
    IloModel model(e.env);
    IloSolver solver(model, IlcManager::edit);
    const IloArray<IloIntVarArray> x = c.build(e.env, model);
    CapturedStreams streams;
    try {
      solveAndReport(solver, x);
    } catch (const IloException& error) {
      reportError(error);
    }
    const std::vector<std::string> lines = linesOf(streams.out());
    const std::size_t head = c.head.size();
    ASSERT_EQ(lines.size(), head + (c.report ? kReportLines : 0)) << streams.out();
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + head), c.head);
    if (c.report) {
      EXPECT_EQ(listed(readReport(lines, head).problems), "");
    }
    EXPECT_EQ(streams.err(), c.err);
  }
}

}  // namespace
