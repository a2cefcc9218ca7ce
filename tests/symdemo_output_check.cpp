// Reads symdemo's standard output on standard input and prints how it
// reads: "complete" for a normal run's whole output, or, with --or-error,
// "cut <n>" for a normal run's first n lines followed by the error line
// (which may follow the start of line n + 1). Anything else is wrong: it
// prints what is wrong and exits 1.
//   symdemo_output_check [--or-error <error line>]
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "tests/report_check.h"

int main(int argc, char** argv) {
  const bool errorAllowed = argc == 3 && std::string(argv[1]) == "--or-error";
  if (argc != 1 && !errorAllowed) {
    std::cerr << "usage: symdemo_output_check [--or-error <error line>]\n";
    return 2;
  }
  const std::string out{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  const DemoOutput read = readDemoOutput(out, errorAllowed ? argv[2] : "");
  if (read.complete) {
    std::cout << "complete\n";
    return 0;
  }
  if (read.cut) {
    std::cout << "cut " << read.linesBefore << "\n";
    return 0;
  }
  for (const std::string& problem : read.problems) std::cout << problem << "\n";
  return 1;
}
