// Tests of symdemo's driver, run in-process: demo/main.cpp is compiled a
// second time with its main renamed symdemoMain. Covers a memory failure at
// every allocation the driver's environment makes, and the printing code of
// demo/report.h on a model without solution and on a failed extraction.
#include <gtest/gtest.h>

#include <cstddef>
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

// The lines of a text that ends with a line end; a missing last line end
// shows as a last line "<no line end>".
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      lines.push_back("<no line end>");
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

const char* const kReportLabels[] = {"Number of fails",
                                     "Number of choice points",
                                     "Number of variables",
                                     "Number of constraints",
                                     "Reversible stack (bytes)",
                                     "Solver heap (bytes)",
                                     "Solver global heap (bytes)",
                                     "And stack (bytes)",
                                     "Or stack (bytes)",
                                     "Search Stack (bytes)",
                                     "Constraint queue (bytes)",
                                     "Total memory used (bytes)",
                                     "Running time since creation"};
constexpr std::size_t kReportLines = 13;

bool isDigits(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// 0 or digits without a leading zero.
bool isUnsignedInteger(const std::string& s) { return s == "0" || (isDigits(s) && s[0] != '0'); }

bool isSignedInteger(const std::string& s) {
  return s[0] == '-' ? s != "-0" && isUnsignedInteger(s.substr(1)) : isUnsignedInteger(s);
}

// A non-negative number in a stream's default general notation: "0", "12",
// "0.25", "1.5e+06"; no trailing zeros after a decimal point, two exponent
// digits at least.
bool isSeconds(const std::string& s) {
  const std::size_t e = s.find('e');
  const std::string mantissa = s.substr(0, e);
  const std::size_t point = mantissa.find('.');
  const std::string whole = mantissa.substr(0, point);
  if (!isUnsignedInteger(whole)) return false;
  if (point != std::string::npos) {
    const std::string fraction = mantissa.substr(point + 1);
    if (!isDigits(fraction) || fraction.back() == '0') return false;
  }
  if (e == std::string::npos) return true;
  const std::string exponent = s.substr(e + 1);
  return whole.size() == 1 && whole != "0" && exponent.size() >= 3 &&
         (exponent[0] == '+' || exponent[0] == '-') && isDigits(exponent.substr(1));
}

// What is wrong with line `index` (0-12) of a statistics report; empty when
// nothing. `number` receives the text after the label.
std::string reportLineProblem(std::size_t index, const std::string& line, std::string& number) {
  std::string label = kReportLabels[index];
  label.resize(30, ' ');
  label += ": ";
  if (line.compare(0, label.size(), label) != 0) return "expected the label \"" + label + "\"";
  number = line.substr(label.size());
  const bool wellFormed = index < 4    ? isSignedInteger(number)
                          : index < 12 ? isUnsignedInteger(number)
                                       : isSeconds(number);
  return wellFormed ? "" : "malformed number \"" + number + "\"";
}

// Checks that lines[first..first+12] are a statistics report, whose total
// memory is the sum of the lines above it. Returns the 13 numbers.
std::vector<std::string> expectReport(const std::vector<std::string>& lines, std::size_t first) {
  std::vector<std::string> numbers(kReportLines);
  if (lines.size() < first + kReportLines) {
    ADD_FAILURE() << "report cut short";
    return numbers;
  }
  for (std::size_t i = 0; i < kReportLines; ++i) {
    const std::string problem = reportLineProblem(i, lines[first + i], numbers[i]);
    EXPECT_EQ(problem, "") << "report line " << i + 1 << ": " << lines[first + i];
  }
  unsigned long long sum = 0;
  for (std::size_t i = 4; i < 11; ++i) sum += std::stoull("0" + numbers[i]);
  EXPECT_EQ(std::to_string(sum), numbers[11]) << "total memory";
  return numbers;
}

// symdemo's output without failure: its first solution, then the report.
const std::vector<std::string> kDemoHead{"Trying to solve...", "Solved", "1 1 1 1 1 ", "1 1 1 1 1 ",
                                         ""};
const std::vector<std::pair<std::size_t, std::string>> kDemoNumbers{
    {0, "0"}, {1, "10"}, {2, "22"}};  // fails, choice points, variables

// What is wrong with line `index` of symdemo's output; empty when nothing.
std::string demoLineProblem(std::size_t index, const std::string& line) {
  if (index < kDemoHead.size())
    return line == kDemoHead[index] ? "" : "expected \"" + kDemoHead[index] + "\"";
  const std::size_t reportIndex = index - kDemoHead.size();
  if (reportIndex >= kReportLines) return "a line after the report";
  std::string number;
  std::string problem = reportLineProblem(reportIndex, line, number);
  for (const auto& [at, expected] : kDemoNumbers)
    if (problem.empty() && at == reportIndex && number != expected)
      problem = "expected the number " + expected;
  return problem;
}

void expectCompleteDemoOutput(const std::string& out) {
  const std::vector<std::string> lines = linesOf(out);
  ASSERT_EQ(lines.size(), kDemoHead.size() + kReportLines) << out;
  for (std::size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(demoLineProblem(i, lines[i]), "") << "line " << i + 1 << ": " << lines[i];
  expectReport(lines, kDemoHead.size());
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
    const std::vector<std::string> lines = linesOf(run.out);
    if (lines.empty() || lines.back() != error) {
      // The run made fewer than n allocations: nothing failed, it is complete.
      expectCompleteDemoOutput(run.out);
      break;
    }
    // The lines written before the failure, as a run without one writes them.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
      EXPECT_EQ(demoLineProblem(i, lines[i]), "") << "line " << i + 1 << ": " << lines[i];
    failedWhileSolving = failedWhileSolving || lines.size() > 1;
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

TEST(SolveAndReport, ModelWithoutSolutionReportsNoSolutionThenStatistics) {
  Env e;
  IloModel model(e.env);
  IloSolver solver(model, IlcManager::edit);
  IloArray<IloIntVarArray> x = unsortableGroup(e.env);
  tandrel(e.env, model, x, 1, 2, {2}, {0});

  CapturedStreams streams;
  solveAndReport(solver, x);
  const std::vector<std::string> lines = linesOf(streams.out());
  ASSERT_EQ(lines.size(), 2 + kReportLines) << streams.out();
  EXPECT_EQ(lines[0], "Trying to solve...");
  EXPECT_EQ(lines[1], "No solution");
  expectReport(lines, 2);
  EXPECT_EQ(streams.err(), "");
}

TEST(SolveAndReport, ExtractionFailureIsPrintedByReportError) {
  Env e;
  IloModel model(e.env);
  IloSolver solver(model, IlcManager::edit);
  IloArray<IloIntVarArray> x(e.env, 0);
  tandrel(e.env, model, x, 1, 2, {2}, {});  // orders two empty rows

  CapturedStreams streams;
  try {
    solveAndReport(solver, x);
    ADD_FAILURE() << "no error raised";
  } catch (const IloException& error) {
    EXPECT_NE(dynamic_cast<const IloAlgorithm::ExtractFailure*>(&error), nullptr);
    reportError(error);
  }
  EXPECT_EQ(streams.out(), "Trying to solve...\nError: IloLexicographicI\n");
  EXPECT_EQ(streams.err(), "Solver Error : (5) IlcLex Constraint bad array size 0\n\n");
}

}  // namespace
