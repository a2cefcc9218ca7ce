// tandrel_bench: tandrel and the kit against the same model posted straight
// on Gecode.
//
//   tandrel_bench                  every instance, every side, the routine's
//                                  scaling series, and the targets
//   tandrel_bench --smoke          the demonstration instance once; fails
//                                  unless the three sides search alike
//   tandrel_bench --sweep [NAME]   Gecode with a range of commit and
//                                  adaptive distances, every instance or one
//   tandrel_bench --find-failing [GROUPS SIZE VALUES CLASS NODES]
//                                  draws of the failing family, by fails
//   tandrel_bench --once NAME SIDE [TIMES]
//                                  one side in this process, TIMES over, for
//                                  profilers (SIDE: K, R0, R1, R:<c_d>:<a_d>)
//   --repeats N                    measurements of each side (default: per
//                                  instance)
//
// Sides: K is the kit with tandrel; R0 and R1 post exactly tandrel's model
// on Gecode, as the engine posts it, and search it with Gecode's default
// options (R0) or with the engine's (R1).
//
// Each measurement runs in a child process of its own, forked from this
// small parent, and is timed inside the child by the processor time of the
// process (user and system, so page faults count). Peak memory is the child's
// ru_maxrss (read by wait4) less that of a baseline child. A forked child
// starts with the parent's resident pages, and the first run of a side in a
// process pages in code and makes the engines' first allocations; so every
// child first runs its side on the smallest instance with every kind of
// constraint, untimed, and the baseline children of that side do that and
// nothing else. The difference is what the measured run itself brought in,
// at page granularity. Reported figures are medians over the measurements.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/instances.h"
#include "bench/sides.h"

namespace {

// ------------------------------------------------------------- measuring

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

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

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
const Instance& tinyInstance() {
  static const Instance tiny = uniformInstance("tiny", 2, 2, 1, 2, {2});
  return tiny;
}

// Peak resident set, in KB, of children that run `run` on the tiny
// instance and nothing else.
double baselineKb(const std::function<Outcome(const Instance&)>& run) {
  std::vector<double> kb;
  for (int r = 0; r < 3; ++r)
    kb.push_back(
        static_cast<double>(inChild<Outcome>([&] { return run(tinyInstance()); }).maxRssKb));
  return median(kb);
}

// Each child first runs the side on the tiny instance, so that what is paid
// once per process (code paged in, symbols bound, the engines' first
// allocations) is neither timed nor counted: the baseline children pay it
// too.
// At least `repeats` measurements; with `extend`, fast sides are measured
// again until they have run a second in all, up to 21 times.
Figures measure(const std::string& side, const std::function<Outcome(const Instance&)>& run,
                const Instance& in, int repeats, bool extend) {
  const double baseKb = baselineKb(run);
  Figures f;
  f.side = side;
  std::vector<double> routine, build, search, total, peak;
  double spent = 0;
  for (int r = 0; r < repeats || (extend && r < 21 && spent < 1.0); ++r) {
    const Sample<Outcome> s = inChild<Outcome>([&] {
      run(tinyInstance());
      return run(in);
    });
    const Outcome& o = s.result;
    if (!s.ok) {
      f.consistent = false;
      continue;
    }
    if (routine.empty()) {
      f.fails = o.fails;
      f.choicePoints = o.choicePoints;
      f.variables = o.variables;
      f.solved = o.solved;
      f.solution = o.solution;
    } else if (o.fails != f.fails || o.choicePoints != f.choicePoints || o.solved != f.solved ||
               o.solution != f.solution) {
      f.consistent = false;
    }
    routine.push_back(o.routineSeconds);
    build.push_back(o.buildSeconds);
    search.push_back(o.searchSeconds);
    total.push_back(o.buildSeconds + o.searchSeconds);
    spent += total.back();
    peak.push_back((static_cast<double>(s.maxRssKb) - baseKb) / 1024.0);
  }
  if (routine.empty()) f.consistent = false;
  f.routine = median(routine);
  f.build = median(build);
  f.search = median(search);
  f.total = median(total);
  f.peakMb = median(peak);
  return f;
}

// ------------------------------------------------------------ instances

// The failing family (instances.cpp tells how the members were drawn): one
// class of values at two sizes, where the search proves there is no
// solution; classes of three, where it finds one after many fails; and a
// deeper tree (320 variables), where going back recomputes long paths.
std::vector<Instance> failingInstances() {
  std::vector<Instance> family;
  family.push_back(failingInstance("fail-S", 5, 3, 5, 5, 97));
  family.push_back(failingInstance("fail-M", 6, 5, 5, 5, 73));
  family.push_back(failingInstance("fail-L", 10, 4, 6, 3, 16));
  family.push_back(failingInstance("fail-D", 20, 8, 8, 4, 64));
  for (Instance& in : family) in.repeats = 3;
  return family;
}

std::vector<Instance> allInstances() {
  std::vector<Instance> all;
  // A run of the demonstration takes some 30 microseconds, where one
  // child's measurement varies by a third: take the median of many.
  Instance demo = demonstrationInstance();
  demo.repeats = 101;
  all.push_back(demo);
  Instance wide = uniformInstance("wide", 100, 100, 1, 50, {10, 10, 10, 10, 10});
  wide.repeats = 5;
  all.push_back(wide);
  Instance tall = uniformInstance("tall", 1000, 10, 1, 20, {5, 5, 5, 5});
  tall.repeats = 5;
  all.push_back(tall);
  for (Instance& in : failingInstances()) all.push_back(std::move(in));
  return all;
}

const Instance* findInstance(const std::vector<Instance>& all, const std::string& name) {
  for (const Instance& in : all)
    if (in.name == name) return &in;
  return nullptr;
}

// ---------------------------------------------------------------- output

std::string machine() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line, model = "unknown processor";
  while (std::getline(cpuinfo, line))
    if (line.rfind("model name", 0) == 0) {
      model = line.substr(line.find(':') + 2);
      break;
    }
  return model + ", " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " processors";
}

void printSideHeader() {
  std::printf("%-8s %-5s %10s %10s %10s %10s %9s %9s %11s %7s %s\n", "instance", "side",
              "routine ms", "build ms", "search ms", "total ms", "peak MB", "fails", "choice pts",
              "vars", "result");
}

void printSide(const std::string& instance, const Figures& f) {
  char routine[32] = "-";
  if (f.side == "K") std::snprintf(routine, sizeof routine, "%.3f", f.routine * 1e3);
  std::printf("%-8s %-5s %10s %10.3f %10.3f %10.3f %9.2f %9ld %11ld %7ld %s%s\n", instance.c_str(),
              f.side.c_str(), routine, f.build * 1e3, f.search * 1e3, f.total * 1e3, f.peakMb,
              f.fails, f.choicePoints, f.variables, f.solved ? "solved" : "no solution",
              f.consistent ? "" : " (runs disagree)");
}

// Peaks below this many MB are a few pages each: too coarse to compare.
constexpr double kComparableMb = 1.0;

// A ratio of two peaks, or "-" when either is too small to compare.
std::string memoryRatio(double top, double bottom) {
  if (top < kComparableMb || bottom < kComparableMb) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", top / bottom);
  return text;
}

bool sameSearch(const Figures& a, const Figures& b) {
  return a.fails == b.fails && a.choicePoints == b.choicePoints && a.solved == b.solved &&
         a.solution == b.solution && a.variables == b.variables && a.consistent && b.consistent;
}

struct InstanceFigures {
  std::string name;
  Figures k, r0, r1;
};

std::vector<Figures> measureInstance(const Instance& in, int repeats, bool extend) {
  const SearchSetting defaults = gecodeDefaults();
  const SearchSetting engine = engineSetting();
  std::vector<Figures> sides;
  sides.push_back(measure(
      "K", [](const Instance& i) { return runKit(i); }, in, repeats, extend));
  sides.push_back(measure(
      "R0", [&](const Instance& i) { return runGecode(i, defaults); }, in, repeats, extend));
  sides.push_back(measure(
      "R1", [&](const Instance& i) { return runGecode(i, engine); }, in, repeats, extend));
  return sides;
}

// ------------------------------------------------------------------ modes

int smoke() {
  const Instance in = demonstrationInstance();
  std::printf("demonstration instance, one run of each side\n");
  printSideHeader();
  const std::vector<Figures> sides = measureInstance(in, 1, false);
  for (const Figures& f : sides) printSide(in.name, f);
  const bool same = sameSearch(sides[0], sides[1]) && sameSearch(sides[0], sides[2]);
  std::printf("same search on K, R0 and R1: %s\n", same ? "yes" : "NO");
  return same ? 0 : 1;
}

void scalingSeries(int repeats) {
  std::printf(
      "\nThe routine alone: 250 x 2^s groups of 10 variables over 1..20, classes {5,5,5,5}\n");
  std::printf("%7s %8s %11s %11s %10s %10s %10s %10s %10s\n", "groups", "vars", "constraints",
              "routine ms", "ns/object", "heap MB", "B/object", "RSS MB", "RSS B/obj");
  std::vector<double> timePer, bytesPer;
  for (int s = 0; s <= 5; ++s) {
    const int groups = 250 << s;
    const Instance in = uniformInstance("scale", groups, 10, 1, 20, {5, 5, 5, 5});
    std::vector<double> seconds, heap, rss;
    RoutineCost last;
    for (int r = 0; r < repeats; ++r) {
      const Sample<RoutineCost> sample = inChild<RoutineCost>([&] {
        runRoutine(tinyInstance());
        return runRoutine(in);
      });
      if (!sample.ok) continue;
      last = sample.result;
      seconds.push_back(last.seconds);
      heap.push_back(static_cast<double>(last.heapBytes));
      rss.push_back(static_cast<double>(last.rssBytes));
    }
    const double created = static_cast<double>(last.variables + last.constraints);
    if (created == 0) continue;
    const double t = median(seconds), h = median(heap), m = median(rss);
    timePer.push_back(t * 1e9 / created);
    bytesPer.push_back(h / created);
    std::printf("%7d %8ld %11ld %11.3f %10.1f %10.2f %10.1f %10.2f %10.1f\n", groups,
                last.variables, last.constraints, t * 1e3, timePer.back(), h / 1048576.0,
                bytesPer.back(), m / 1048576.0, m / created);
  }
  auto spread = [](const std::vector<double>& v) {
    return v.empty()
               ? 0.0
               : *std::max_element(v.begin(), v.end()) / *std::min_element(v.begin(), v.end());
  };
  std::printf("per object: variables and constraints the routine created\n");
  std::printf("spread (largest / smallest per object): time %.2fx, heap %.2fx\n", spread(timePer),
              spread(bytesPer));
}

int full(int repeatsOverride) {
  const SearchSetting engine = engineSetting();
  std::printf("tandrel_bench on %s\n", machine().c_str());
  std::printf(
      "engine search options: c_d %u, a_d %u, clone %s; Gecode defaults: c_d %u, a_d %u, clone "
      "%s\n",
      engine.commitDistance, engine.adaptiveDistance, engine.clone ? "yes" : "no",
      gecodeDefaults().commitDistance, gecodeDefaults().adaptiveDistance,
      gecodeDefaults().clone ? "yes" : "no");
  std::printf("medians over the repeats; peak MB above a baseline child of the same side\n\n");
  printSideHeader();
  std::vector<InstanceFigures> results;
  bool allSame = true;
  for (const Instance& in : allInstances()) {
    const int repeats = repeatsOverride > 0 ? repeatsOverride : in.repeats;
    const std::vector<Figures> sides = measureInstance(in, repeats, true);
    for (const Figures& f : sides) printSide(in.name, f);
    results.push_back({in.name, sides[0], sides[1], sides[2]});
  }

  std::printf("\n%-8s %11s %11s %11s %11s %12s\n", "instance", "K/R1 time", "K/R1 mem", "R0/K time",
              "R0/K mem", "same search");
  double worstKr1Time = 0, worstKr1Mem = 0;
  double smallKr1Kb = 0;  // K above R1 where the peaks are too small to compare
  std::string worstKr1TimeAt, worstKr1MemAt;
  std::vector<std::string> notes;
  for (const InstanceFigures& r : results) {
    const bool same = sameSearch(r.k, r.r0) && sameSearch(r.k, r.r1);
    allSame = allSame && same;
    const std::string memKr1 = memoryRatio(r.k.peakMb, r.r1.peakMb);
    const std::string memR0k = memoryRatio(r.r0.peakMb, r.k.peakMb);
    std::printf("%-8s %11.2f %11s %11.2f %11s %12s\n", r.name.c_str(), r.k.total / r.r1.total,
                memKr1.c_str(), r.r0.total / r.k.total, memR0k.c_str(), same ? "yes" : "NO");
    if (r.k.total / r.r1.total > worstKr1Time) {
      worstKr1Time = r.k.total / r.r1.total;
      worstKr1TimeAt = r.name;
    }
    if (memKr1 != "-" && r.k.peakMb / r.r1.peakMb > worstKr1Mem) {
      worstKr1Mem = r.k.peakMb / r.r1.peakMb;
      worstKr1MemAt = r.name;
    }
    if (memKr1 == "-") smallKr1Kb = std::max(smallKr1Kb, (r.k.peakMb - r.r1.peakMb) * 1024);
  }

  scalingSeries(repeatsOverride > 0 ? repeatsOverride : 7);

  // The targets, measured; nothing here stops the program.
  std::printf("\nTargets\n");
  auto verdict = [](bool holds) { return holds ? "holds" : "MISSED"; };
  std::printf("  K/R1 time <= 1.2 on every instance: %s (worst %.2f, %s)\n",
              verdict(worstKr1Time <= 1.2), worstKr1Time, worstKr1TimeAt.c_str());
  std::printf(
      "  K/R1 peak memory <= 1.2 where peaks reach %.0f MB: %s (worst %.2f, %s); "
      "elsewhere K exceeds R1 by %.0f KB at most\n",
      kComparableMb, verdict(worstKr1Mem <= 1.2), worstKr1Mem, worstKr1MemAt.c_str(), smallKr1Kb);
  for (const InstanceFigures& r : results) {
    if (r.name == "wide" || r.name == "tall") {
      const double t = r.r0.total / r.k.total;
      const double m = r.k.peakMb > 0 ? r.r0.peakMb / r.k.peakMb : 0;
      std::printf("  R0/K >= 50 on %s: time %s (%.1f), memory %s (%.1f)\n", r.name.c_str(),
                  verdict(t >= 50), t, verdict(m >= 50), m);
    } else if (r.name.rfind("fail", 0) == 0) {
      const double t = r.k.total / r.r0.total;
      std::printf("  K/R0 time <= 1.1 on %s: %s (%.2f)\n", r.name.c_str(), verdict(t <= 1.1), t);
    }
  }
  std::printf("  same fails and choice points on K, R0, R1: %s\n", verdict(allSame));
  return allSame ? 0 : 1;
}

// Commit distances from Gecode's default up to "never copy on the way
// down", with adaptive distances from "copy at every recomputation" to
// "never". A commit distance of 1 is left out: a copy at every level of
// wide or tall would hold tens of gigabytes.
std::vector<std::pair<unsigned, unsigned>> sweepPairs() {
  constexpr unsigned never = ~0u;
  return {{8, 2},     {32, 2},    {128, 2},   {1024, 2},  {8, 8},      {32, 8},
          {never, 1}, {never, 2}, {never, 4}, {never, 8}, {never, 32}, {never, never}};
}

std::string distance(unsigned d) { return d == ~0u ? "never" : std::to_string(d); }

int sweep(int repeatsOverride, const std::string& only) {
  std::printf("Gecode straight, search without cloning the root, by (c_d, a_d); medians\n");
  std::printf("%-8s %12s %6s %10s %10s %9s %9s\n", "instance", "c_d", "a_d", "search ms",
              "total ms", "peak MB", "fails");
  for (const Instance& in : allInstances()) {
    if (!only.empty() && in.name != only) continue;
    const int repeats = repeatsOverride > 0 ? repeatsOverride : 3;
    for (const auto& [cd, ad] : sweepPairs()) {
      const SearchSetting setting{false, cd, ad};
      const Figures f = measure(
          "R", [&](const Instance& i) { return runGecode(i, setting); }, in, repeats, true);
      std::printf("%-8s %12s %6s %10.2f %10.2f %9.2f %9ld%s\n", in.name.c_str(),
                  distance(cd).c_str(), distance(ad).c_str(), f.search * 1e3, f.total * 1e3,
                  f.peakMb, f.fails, f.consistent ? "" : " ?");
    }
    std::printf("\n");
  }
  return 0;
}

// Draws of the failing family at a few sizes, each solved on Gecode with
// the engine's options under a node limit; lists the draws whose search ended
// by their number of fails.
struct FamilySize {
  int groups, groupSize, values, classSize;
};

int findFailing(std::vector<FamilySize> sizes, unsigned long nodeLimit) {
  if (sizes.empty()) sizes = {{4, 3, 4, 2}, {5, 3, 5, 5}, {5, 4, 6, 3}, {6, 4, 6, 3}, {8, 4, 6, 3}};
  SearchSetting setting = engineSetting();
  setting.nodeLimit = nodeLimit;
  for (const FamilySize& s : sizes) {
    struct Draw {
      unsigned seed;
      Outcome o;
    };
    std::vector<Draw> draws;
    for (unsigned seed = 1; seed <= 100; ++seed) {
      const Instance in =
          failingInstance("draw", s.groups, s.groupSize, s.values, s.classSize, seed);
      draws.push_back({seed, runGecode(in, setting)});
    }
    std::sort(draws.begin(), draws.end(),
              [](const Draw& a, const Draw& b) { return a.o.fails > b.o.fails; });
    long solved = 0, stopped = 0;
    for (const Draw& d : draws) {
      solved += d.o.solved;
      stopped += d.o.stopped;
    }
    std::printf(
        "%d groups of %d over 1..%d, classes of %d: %ld of %zu draws solved, %ld stopped "
        "at %lu nodes; the others by fails:\n",
        s.groups, s.groupSize, s.values, s.classSize, solved, draws.size(), stopped,
        setting.nodeLimit);
    int listed = 0;
    for (const Draw& d : draws) {
      if (d.o.stopped || listed == 6) continue;
      ++listed;
      std::printf("  seed %3u: %8ld fails %8ld choice points %8.1f ms %s\n", d.seed, d.o.fails,
                  d.o.choicePoints, (d.o.buildSeconds + d.o.searchSeconds) * 1e3,
                  d.o.solved ? "solved" : "no solution");
    }
  }
  return 0;
}

int once(const std::string& name, const std::string& side, int times) {
  const std::vector<Instance> all = allInstances();
  const Instance* in = findInstance(all, name);
  if (!in) {
    std::fprintf(stderr, "unknown instance %s\n", name.c_str());
    return 2;
  }
  std::function<Outcome()> run;
  if (side == "K") {
    run = [&] { return runKit(*in); };
  } else if (side == "R0") {
    run = [&] { return runGecode(*in, gecodeDefaults()); };
  } else if (side == "R1") {
    run = [&] { return runGecode(*in, engineSetting()); };
  } else if (side.rfind("R:", 0) == 0) {
    const std::size_t colon = side.find(':', 2);
    const SearchSetting setting{false, static_cast<unsigned>(std::stoul(side.substr(2, colon - 2))),
                                static_cast<unsigned>(std::stoul(side.substr(colon + 1)))};
    run = [&, setting] { return runGecode(*in, setting); };
  } else {
    std::fprintf(stderr, "unknown side %s\n", side.c_str());
    return 2;
  }
  Outcome o;
  for (int t = 0; t < times; ++t) o = run();
  std::printf("%s %s: build %.3f ms, search %.3f ms, %ld fails, %ld choice points, %s\n",
              name.c_str(), side.c_str(), o.buildSeconds * 1e3, o.searchSeconds * 1e3, o.fails,
              o.choicePoints, o.solved ? "solved" : "no solution");
  return 0;
}

int usage() {
  std::fprintf(stderr,
               "usage: tandrel_bench [--smoke | --sweep [NAME] | --once NAME SIDE [TIMES] |\n"
               "                     --find-failing [GROUPS SIZE VALUES CLASS NODES]] "
               "[--repeats N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  int repeats = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--repeats" && i + 1 < args.size()) {
      repeats = std::atoi(args[i + 1].c_str());
      args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
      break;
    }
  }
  if (args.empty()) return full(repeats);
  if (args[0] == "--smoke" && args.size() == 1) return smoke();
  if (args[0] == "--sweep" && args.size() <= 2)
    return sweep(repeats, args.size() == 2 ? args[1] : "");
  if (args[0] == "--find-failing" && args.size() == 1) return findFailing({}, 200000);
  if (args[0] == "--find-failing" && args.size() == 6)
    return findFailing(
        {{std::stoi(args[1]), std::stoi(args[2]), std::stoi(args[3]), std::stoi(args[4])}},
        std::stoul(args[5]));
  if (args[0] == "--once" && (args.size() == 3 || args.size() == 4))
    return once(args[1], args[2], args.size() == 4 ? std::stoi(args[3]) : 1);
  return usage();
}
