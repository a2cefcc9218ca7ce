// symdemo's output and the solver's statistics report, read as a user reads
// them. The one reader of that format outside the engine: the tests, the
// checks of the real program (symdemo_output_check) and the benchmark use it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The lines of `text`. A last line without a line end shows as that line
// followed by a line "<no line end>".
std::vector<std::string> linesOf(const std::string& text);

constexpr std::size_t kReportLines = 13;

// A statistics report read from 13 lines: the number on each line, and what
// is wrong with the lines (labels and their padding, the form and kind of
// each number, the total memory as the sum of the seven lines above it).
struct Report {
  std::vector<std::string> numbers;
  std::vector<std::string> problems;  // empty when nothing is wrong
};
Report readReport(const std::vector<std::string>& lines, std::size_t first);

// symdemo's output read against a normal run's: "Trying to solve...",
// "Solved", two lines "1 1 1 1 1 ", an empty line and the report, with
// 0 fails, 10 choice points and 22 variables. With an `error` line, the
// output may also be cut short by it.
struct DemoOutput {
  bool complete = false;  // the whole normal output
  // The normal output up to a failure, then the line `error`; the error
  // follows the start of a line when the failure cut that line short.
  bool cut = false;
  std::size_t linesBefore = 0;        // complete lines before the error's line
  std::vector<std::string> problems;  // empty when complete or cut
};
DemoOutput readDemoOutput(const std::string& out, const std::string& error = "");
