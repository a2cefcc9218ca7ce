// Measuring a side in child processes.
//
// Each measurement runs in a child process of its own, forked from the small
// parent, and is timed inside the child by the processor time of the process
// (user and system, so page faults count). Peak memory is the child's
// ru_maxrss (read by wait4) less that of a baseline child. A forked child
// starts with the parent's resident pages, and the first run of a side in a
// process pages in code and makes the engines' first allocations; so every
// child first runs its side on the smallest instance with every kind of
// constraint, untimed, and the baseline children of that side do that and
// nothing else. The difference is what the measured run itself brought in,
// at page granularity. Reported figures are medians over the measurements.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/instances.h"
#include "bench/sides.h"

template <class Result>
struct Sample {
  Result result;
  long maxRssKb = 0;
  bool ok = false;
};

// Runs `work` in a forked child and returns what it yielded (plain data,
// sent back through a pipe) with the child's peak resident set.
template <class Result, class Work>
Sample<Result> inChild(const Work& work) {
  Sample<Result> sample;
  std::fflush(nullptr);
  int fds[2];
  if (pipe(fds) != 0) return sample;
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return sample;
  }
  if (pid == 0) {
    close(fds[0]);
    const Result result = work();
    const ssize_t written = write(fds[1], &result, sizeof result);
    _exit(written == static_cast<ssize_t>(sizeof result) ? 0 : 1);
  }
  close(fds[1]);
  std::size_t got = 0;
  auto* bytes = reinterpret_cast<char*>(&sample.result);
  while (got < sizeof sample.result) {
    const ssize_t n = read(fds[0], bytes + got, sizeof sample.result - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(fds[0]);
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  sample.maxRssKb = usage.ru_maxrss;
  sample.ok = got == sizeof sample.result && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return sample;
}

double median(std::vector<double> values);

// The medians of repeated measurements of one side.
struct Figures {
  std::string side;
  double routine = 0, build = 0, search = 0, total = 0;  // seconds
  double peakMb = 0;                                     // above the baseline child
  long fails = 0, choicePoints = 0, variables = 0;
  bool solved = false;
  unsigned long long solution = 0;
  bool consistent = true;  // every measurement ran and searched alike
};

// The smallest instance with every kind of constraint tandrel adds.
const Instance& tinyInstance();

// Measures `run` on `in` in children that first run it on the tiny instance.
// At least `repeats` measurements; with `extend`, fast sides are measured
// again until they have run a second in all, up to 21 times.
Figures measure(const std::string& side, const std::function<Outcome(const Instance&)>& run,
                const Instance& in, int repeats, bool extend);
