/*
 * Checks the text a demo program printed against the expected shape of its output: a fixed head of
 * five lines, then a statistics report of labelled numbers. linesOf splits raw text into lines,
 * reportLineProblem checks one report line, and readReport checks a whole report, including that
 * the total memory equals the sum of the lines above it. readDemoOutput decides between two cases.
 * Either the output ends with the given error text and is cut short, or it is complete. Every
 * check collects readable problem strings, each naming the line it concerns, instead of stopping
 * at the first problem.
 */
#include "tests/report_check.h"

namespace {

// Indices 0-3 hold signed counts, 4-11 unsigned byte sizes with 11 the sum of 4-10, and 12 a time
// in seconds.
const char* const kReportLabels[kReportLines] = {"Number of fails",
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

// A report line's label padded to 30 characters, then ": ".
std::string labelOf(std::size_t index) {
  std::string label = kReportLabels[index];
  // Pads with spaces, so "Solver global heap (bytes)" gets four spaces and every label becomes 32
  // characters with the ": ".
  label.resize(30, ' ');
  return label + ": ";
}

bool isDigits(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// 0 or digits without a leading zero.
bool isUnsignedInteger(const std::string& s) { return s == "0" || (isDigits(s) && s[0] != '0'); }

bool isSignedInteger(const std::string& s) {
  // "-12" is checked as "12"; a lone "-" fails because its rest is empty, and "-0" is refused
  // outright.
  return !s.empty() && s[0] == '-' ? s != "-0" && isUnsignedInteger(s.substr(1))
                                   : isUnsignedInteger(s);
}

// A non-negative number in a stream's default general notation: "0", "12",
// "0.25", "1.5e+06"; no trailing zeros after a decimal point, two exponent
// digits at least.
bool isSeconds(const std::string& s) {
  // Without an 'e', e is npos and the mantissa is the whole string.
  const std::size_t e = s.find('e');
  const std::string mantissa = s.substr(0, e);
  const std::size_t point = mantissa.find('.');
  const std::string whole = mantissa.substr(0, point);
  if (!isUnsignedInteger(whole)) return false;
  if (point != std::string::npos) {
    const std::string fraction = mantissa.substr(point + 1);
    // Refuses "1." (empty fraction) and "0.50" (trailing zero).
    if (!isDigits(fraction) || fraction.back() == '0') return false;
  }
  if (e == std::string::npos) return true;
  const std::string exponent = s.substr(e + 1);
  // An exponent needs a single nonzero leading digit and a signed exponent of two or more digits:
  // "1.5e+06" passes, while "15e+06" and "1.5e6" fail.
  return whole.size() == 1 && whole != "0" && exponent.size() >= 3 &&
         (exponent[0] == '+' || exponent[0] == '-') && isDigits(exponent.substr(1));
}

// What is wrong with line `index` (0-12) of a statistics report; empty when
// nothing. `number` receives the text after the label.
std::string reportLineProblem(std::size_t index, const std::string& line, std::string& number) {
  const std::string label = labelOf(index);
  // A line shorter than the label also fails here, and `number` is left untouched.
  if (line.compare(0, label.size(), label) != 0) return "expected the label \"" + label + "\"";
  number = line.substr(label.size());
  // For example, "-3" is accepted at index 0 but refused at index 5.
  const bool wellFormed = index < 4    ? isSignedInteger(number)
                          : index < 12 ? isUnsignedInteger(number)
                                       : isSeconds(number);
  return wellFormed ? "" : "malformed number \"" + number + "\"";
}

// symdemo's output without failure: its first solution, then the report,
// whose fails, choice points and variables are fixed.
const std::vector<std::string> kDemoHead{"Trying to solve...", "Solved", "1 1 1 1 1 ", "1 1 1 1 1 ",
                                         ""};
// Compared only with report indices 0-2: fails, choice points and variables.
const std::string kDemoNumbers[] = {"0", "10", "22"};

// What is wrong with line `index` of symdemo's output; empty when nothing.
std::string demoLineProblem(std::size_t index, const std::string& line) {
  if (index < kDemoHead.size())
    return line == kDemoHead[index] ? "" : "expected \"" + kDemoHead[index] + "\"";
  const std::size_t reportIndex = index - kDemoHead.size();
  if (reportIndex >= kReportLines) return "a line after the report";
  std::string number;
  std::string problem = reportLineProblem(reportIndex, line, number);
  // Runs only once the line is well formed, so `number` has been filled.
  if (problem.empty() && reportIndex < 3 && number != kDemoNumbers[reportIndex])
    problem = "expected the number " + kDemoNumbers[reportIndex];
  return problem;
}

// Whether `start` can begin line `index` of symdemo's output.
bool startsDemoLine(std::size_t index, const std::string& start) {
  if (index < kDemoHead.size()) return kDemoHead[index].compare(0, start.size(), start) == 0;
  // Once past the report, the error must begin a line of its own.
  if (index >= kDemoHead.size() + kReportLines) return start.empty();
  const std::string label = labelOf(index - kDemoHead.size());
  if (start.size() <= label.size()) return label.compare(0, start.size(), start) == 0;
  // A partly printed number may hold only sign, digit, point and exponent characters after the
  // full label.
  return start.compare(0, label.size(), label) == 0 &&
         start.find_first_not_of("-0123456789.e+", label.size()) == std::string::npos;
}

std::string lineProblem(std::size_t index, const std::string& line, const std::string& problem) {
  // Numbers lines from 1 for the message.
  return "line " + std::to_string(index + 1) + " \"" + line + "\": " + problem;
}

}  // namespace

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Empty text gives no lines, and a final '\n' adds no empty line.
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      // "a\nb" gives "a", "b", "<no line end>", so an unterminated last piece is marked.
      lines.push_back("<no line end>");
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

Report readReport(const std::vector<std::string>& lines, std::size_t first) {
  Report report;
  report.numbers.resize(kReportLines);
  // The numbers stay empty strings in this case.
  if (lines.size() < first + kReportLines) {
    report.problems.push_back("report cut short");
    return report;
  }
  for (std::size_t i = 0; i < kReportLines; ++i) {
    const std::string problem = reportLineProblem(i, lines[first + i], report.numbers[i]);
    if (!problem.empty())
      report.problems.push_back(lineProblem(first + i, lines[first + i], problem));
  }
  // The sum runs only once every line is well formed, so stoull sees digit strings only.
  if (!report.problems.empty()) return report;
  unsigned long long sum = 0;
  for (std::size_t i = 4; i < 11; ++i) sum += std::stoull(report.numbers[i]);
  // Comparing text works because neither side has leading zeros: 100+200 gives "300".
  if (std::to_string(sum) != report.numbers[11])
    report.problems.push_back("total memory " + report.numbers[11] + ", not the sum " +
                              std::to_string(sum) + " of the lines above it");
  return report;
}

DemoOutput readDemoOutput(const std::string& out, const std::string& error) {
  DemoOutput read;
  const std::vector<std::string> lines = linesOf(out);
  // rfind finds the last occurrence, and the size check below requires it to end the last line.
  // After an unterminated tail, that last line is the marker.
  const std::size_t at =
      error.empty() || lines.empty() ? std::string::npos : lines.back().rfind(error);
  if (at != std::string::npos && lines.back().size() == at + error.size()) {
    // Every line before the one holding the error must match the normal output exactly.
    read.linesBefore = lines.size() - 1;
    for (std::size_t i = 0; i < read.linesBefore; ++i) {
      const std::string problem = demoLineProblem(i, lines[i]);
      if (!problem.empty()) read.problems.push_back(lineProblem(i, lines[i], problem));
    }
    // The text before the error must be a possible beginning of the line at that position.
    if (!startsDemoLine(read.linesBefore, lines.back().substr(0, at)))
      read.problems.push_back(lineProblem(read.linesBefore, lines.back(),
                                          "the error does not follow the start of a normal line"));
    read.cut = read.problems.empty();
    return read;
  }
  // Reached when the output does not end with the error, and it must then have exactly the head
  // plus the report.
  if (lines.size() != kDemoHead.size() + kReportLines)
    read.problems.push_back(std::to_string(lines.size()) + " lines, expected " +
                            std::to_string(kDemoHead.size() + kReportLines));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string problem = demoLineProblem(i, lines[i]);
    if (!problem.empty()) read.problems.push_back(lineProblem(i, lines[i], problem));
  }
  // readReport checks the report lines again and adds the memory sum, so it runs only on clean
  // lines to avoid reporting the same problem twice.
  if (read.problems.empty()) {
    const Report report = readReport(lines, kDemoHead.size());
    read.problems = report.problems;
  }
  read.complete = read.problems.empty();
  return read;
}
