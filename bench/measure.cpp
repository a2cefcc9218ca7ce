#include "bench/measure.h"

#include <algorithm>

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

const Instance& tinyInstance() {
  static const Instance tiny = uniformInstance("tiny", 2, 2, 1, 2, {2});
  return tiny;
}

namespace {

// Peak resident set, in KB, of children that run `run` on the tiny
// instance and nothing else.
double baselineKb(const std::function<Outcome(const Instance&)>& run) {
  std::vector<double> kb;
  for (int r = 0; r < 3; ++r)
    kb.push_back(
        static_cast<double>(inChild<Outcome>([&] { return run(tinyInstance()); }).maxRssKb));
  return median(kb);
}

}  // namespace

// Each child first runs the side on the tiny instance, so that what is paid
// once per process (code paged in, symbols bound, the engines' first
// allocations) is neither timed nor counted: the baseline children pay it
// too.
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
