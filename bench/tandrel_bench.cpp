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
// options (R0) or with the engine's (R1). measure.h tells how a side is
// measured; explore.h holds the modes other than the table and --smoke.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/explore.h"
#include "bench/instances.h"
#include "bench/measure.h"
#include "bench/sides.h"

namespace {

// ------------------------------------------------------------ instances

// What an instance is held to beyond the targets every instance has (K/R1
// within 1.2 in time and memory, the same search on every side).
enum class Target {
  kFarAheadOfR0,  // R0/K >= 50 in time and in memory
  kAsFastAsR0,    // K/R0 time <= 1.1
};

struct Row {
  Instance instance;
  int repeats;  // measurements of each side; the medians are reported
  std::vector<Target> targets;
};

// Every instance the program measures, in the order of the table.
std::vector<Row> instanceTable() {
  return {
      // A run of the demonstration takes some 30 microseconds, where one
      // child's measurement varies by a third: take the median of many.
      {demonstrationInstance(), 101, {}},
      // Deep searches without a fail, where copying the space on the way
      // down is what costs.
      {uniformInstance("wide", 100, 100, 1, 50, {10, 10, 10, 10, 10}), 5, {Target::kFarAheadOfR0}},
      {uniformInstance("tall", 1000, 10, 1, 20, {5, 5, 5, 5}), 5, {Target::kFarAheadOfR0}},
      // wide again, every domain reaching far past the values: what a
      // distribute costs must not grow with the domains.
      {uniformInstance("wide-far", 100, 100, {1, 1000000000}, 1, 50, {10, 10, 10, 10, 10}),
       5,
       {Target::kFarAheadOfR0}},
      // The failing family (instances.cpp tells how the members were drawn):
      // one class of values at two sizes, where the search proves there is
      // no solution; classes of five, where it finds one after many fails;
      // and a deeper tree (384 variables), where going back recomputes long
      // paths.
      {failingInstance("fail-S", 5, 6, 6, 6, 34), 3, {Target::kAsFastAsR0}},
      {failingInstance("fail-M", 6, 5, 6, 6, 48), 3, {Target::kAsFastAsR0}},
      {failingInstance("fail-L", 12, 5, 10, 5, 71), 3, {Target::kAsFastAsR0}},
      {failingInstance("fail-D", 24, 6, 10, 5, 13), 3, {Target::kAsFastAsR0}},
  };
}

std::vector<Instance> tableInstances() {
  std::vector<Instance> all;
  for (Row& row : instanceTable()) all.push_back(std::move(row.instance));
  return all;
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
  std::vector<Target> targets;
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

const char* verdict(bool holds) { return holds ? "holds" : "MISSED"; }

void printTarget(Target target, const InstanceFigures& r) {
  switch (target) {
    case Target::kFarAheadOfR0: {
      const double t = r.r0.total / r.k.total;
      const double m = r.k.peakMb > 0 ? r.r0.peakMb / r.k.peakMb : 0;
      std::printf("  R0/K >= 50 on %s: time %s (%.1f), memory %s (%.1f)\n", r.name.c_str(),
                  verdict(t >= 50), t, verdict(m >= 50), m);
      break;
    }
    case Target::kAsFastAsR0: {
      const double t = r.k.total / r.r0.total;
      std::printf("  K/R0 time <= 1.1 on %s: %s (%.2f)\n", r.name.c_str(), verdict(t <= 1.1), t);
      break;
    }
  }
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

// Measurements of each size of the scaling series, unless overridden.
constexpr int kScalingRepeats = 7;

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
  for (const Row& row : instanceTable()) {
    const Instance& in = row.instance;
    const int repeats = repeatsOverride > 0 ? repeatsOverride : row.repeats;
    const std::vector<Figures> sides = measureInstance(in, repeats, true);
    for (const Figures& f : sides) printSide(in.name, f);
    results.push_back({in.name, row.targets, sides[0], sides[1], sides[2]});
  }

  std::printf("\n%-8s %11s %11s %11s %11s %12s\n", "instance", "K/R1 time", "K/R1 mem", "R0/K time",
              "R0/K mem", "same search");
  double worstKr1Time = 0, worstKr1Mem = 0;
  double smallKr1Kb = 0;  // K above R1 where the peaks are too small to compare
  std::string worstKr1TimeAt, worstKr1MemAt;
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

  scalingSeries(repeatsOverride > 0 ? repeatsOverride : kScalingRepeats);

  // The targets, measured; nothing here stops the program.
  std::printf("\nTargets\n");
  std::printf("  K/R1 time <= 1.2 on every instance: %s (worst %.2f, %s)\n",
              verdict(worstKr1Time <= 1.2), worstKr1Time, worstKr1TimeAt.c_str());
  std::printf(
      "  K/R1 peak memory <= 1.2 where peaks reach %.0f MB: %s (worst %.2f, %s); "
      "elsewhere K exceeds R1 by %.0f KB at most\n",
      kComparableMb, verdict(worstKr1Mem <= 1.2), worstKr1Mem, worstKr1MemAt.c_str(), smallKr1Kb);
  for (const InstanceFigures& r : results)
    for (const Target target : r.targets) printTarget(target, r);
  std::printf("  same fails and choice points on K, R0, R1: %s\n", verdict(allSame));
  return allSame ? 0 : 1;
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
    return sweep(tableInstances(), repeats, args.size() == 2 ? args[1] : "");
  if (args[0] == "--find-failing" && args.size() == 1) return findFailing({}, 200000);
  if (args[0] == "--find-failing" && args.size() == 6)
    return findFailing(
        {{std::stoi(args[1]), std::stoi(args[2]), std::stoi(args[3]), std::stoi(args[4])}},
        std::stoul(args[5]));
  if (args[0] == "--once" && (args.size() == 3 || args.size() == 4))
    return once(tableInstances(), args[1], args[2], args.size() == 4 ? std::stoi(args[3]) : 1);
  return usage();
}
