/*
 * Provides the exploration modes, each printing to standard output and returning an exit status.
 * sweep measures Gecode straight on each instance, or only the one named, under a fixed list of
 * commit and adaptive distance pairs, and reports medians from measure. findFailing draws seeds
 * 1..100 of the failing family at each size, runs each draw in this process under a node limit,
 * and lists the draws with the most fails. once turns a side name into a run and repeats it in
 * this process.
 */
#include "bench/explore.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>

#include "bench/measure.h"
#include "bench/sides.h"

namespace {

// Measurements of each setting on each instance, unless overridden.
constexpr int kSweepRepeats = 3;

// Commit distances from Gecode's default up to "never copy on the way
// down", with adaptive distances from "copy at every recomputation" to
// "never". A commit distance of 1 is left out: a copy at every level of
// wide or tall would hold tens of gigabytes.
std::vector<std::pair<unsigned, unsigned>> sweepPairs() {
  // The largest unsigned value; distance prints it as "never".
  constexpr unsigned never = ~0u;
  return {{8, 2},     {32, 2},    {128, 2},   {1024, 2},  {8, 8},      {32, 8},
          {never, 1}, {never, 2}, {never, 4}, {never, 8}, {never, 32}, {never, never}};
}

std::string distance(unsigned d) { return d == ~0u ? "never" : std::to_string(d); }

const Instance* findInstance(const std::vector<Instance>& all, const std::string& name) {
  for (const Instance& in : all)
    if (in.name == name) return &in;
  return nullptr;
}

}  // namespace

int sweep(const std::vector<Instance>& instances, int repeatsOverride, const std::string& only) {
  std::printf("Gecode straight, search without cloning the root, by (c_d, a_d); medians\n");
  std::printf("%-8s %12s %6s %10s %10s %9s %9s\n", "instance", "c_d", "a_d", "search ms",
              "total ms", "peak MB", "fails");
  // An override of zero or less keeps the default of three measurements.
  const int repeats = repeatsOverride > 0 ? repeatsOverride : kSweepRepeats;
  for (const Instance& in : instances) {
    if (!only.empty() && in.name != only) continue;
    for (const auto& [cd, ad] : sweepPairs()) {
      // No cloning, so the search owns the root; nodeLimit stays 0, which means no limit.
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

int findFailing(std::vector<FamilySize> sizes, unsigned long nodeLimit) {
  // Sizes are {groups, groupSize, values, classSize}.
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
    // Sorting by fails in descending order makes the listing below show the draws with the most
    // fails first.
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
      // Skips draws the node limit stopped and lists at most six; the loop still visits every
      // draw.
      if (d.o.stopped || listed == 6) continue;
      ++listed;
      std::printf("  seed %3u: %8ld fails %8ld choice points %8.1f ms %s\n", d.seed, d.o.fails,
                  d.o.choicePoints, (d.o.buildSeconds + d.o.searchSeconds) * 1e3,
                  d.o.solved ? "solved" : "no solution");
    }
  }
  return 0;
}

int once(const std::vector<Instance>& instances, const std::string& name, const std::string& side,
         int times) {
  const Instance* in = findInstance(instances, name);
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
    // For "R:32:8" the second colon is at index 4, so commit distance is "32" and adaptive
    // distance is "8".
    const std::size_t colon = side.find(':', 2);
    const SearchSetting setting{false, static_cast<unsigned>(std::stoul(side.substr(2, colon - 2))),
                                static_cast<unsigned>(std::stoul(side.substr(colon + 1)))};
    // The setting is captured by value; the instance pointer is used only while once runs.
    run = [&, setting] { return runGecode(*in, setting); };
  } else {
    std::fprintf(stderr, "unknown side %s\n", side.c_str());
    return 2;
  }
  Outcome o;
  // Only the last run's figures are kept and printed; the earlier runs are there for profilers.
  for (int t = 0; t < times; ++t) o = run();
  std::printf("%s %s: build %.3f ms, search %.3f ms, %ld fails, %ld choice points, %s\n",
              name.c_str(), side.c_str(), o.buildSeconds * 1e3, o.searchSeconds * 1e3, o.fails,
              o.choicePoints, o.solved ? "solved" : "no solution");
  return 0;
}
