#include "bench/sides.h"

#include <malloc.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <gecode/int.hh>
#include <gecode/search.hh>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "kit/posting.h"
#include "kit/search_options.h"
#include "kit/solver.h"
#include "symmetry/tandrel.h"
#include "tests/report_check.h"

namespace {

// Processor time of the process, user and system, in seconds: the page
// faults of a side count, other processes on the machine do not.
double now() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

unsigned long long mix(unsigned long long digest, long value) {
  return (digest ^ static_cast<unsigned long long>(value)) * 1099511628211ULL;
}
constexpr unsigned long long kDigestSeed = 14695981039346656037ULL;

// Bounds shared by every variable of the group, or nullptr.
const std::pair<int, int>* commonBounds(const std::vector<std::pair<int, int>>& group) {
  for (const auto& bounds : group)
    if (bounds != group.front()) return nullptr;
  return group.empty() ? nullptr : &group.front();
}

IloArray<IloIntVarArray> makeGroups(IloEnv env, const Instance& in) {
  IloArray<IloIntVarArray> x(env, in.groups());
  for (int i = 0; i < in.groups(); ++i) {
    const auto& group = in.domains[i];
    const auto size = static_cast<IloInt>(group.size());
    if (const auto* bounds = commonBounds(group)) {
      x[i] = IloIntVarArray(env, size, bounds->first, bounds->second);
    } else {
      x[i] = IloIntVarArray(env, size);
      for (IloInt k = 0; k < size; ++k)
        x[i][k] = IloIntVar(iloCreate<IloNumVarI>(env.getImpl(), env.getImpl(),
                                                  IloInt{group[k].first}, IloInt{group[k].second}));
    }
  }
  return x;
}

}  // namespace

SearchSetting gecodeDefaults() {
  const Gecode::Search::Options defaults;
  return {defaults.clone, defaults.c_d, defaults.a_d};
}

SearchSetting engineSetting() {
  return {false, IlcSearchOptions::kCommitDistance, IlcSearchOptions::kAdaptiveDistance};
}

// ---------------------------------------------------------------- the kit

Outcome runKit(const Instance& in) {
  Outcome out;
  const double start = now();
  IloEnv env;
  IloModel model(env);
  IloSolver solver(model, IlcManager::edit);
  IloArray<IloIntVarArray> x = makeGroups(env, in);
  const double routineStart = now();
  tandrel(env, model, x, in.minValue, in.maxValue, in.classSizes, in.groupOrder);
  const double built = now();
  out.solved = solver.solve();
  const double searched = now();
  out.routineSeconds = built - routineStart;
  out.buildSeconds = built - start;
  out.searchSeconds = searched - built;

  unsigned long long digest = kDigestSeed;
  if (out.solved)
    for (IloInt i = 0; i < x.getSize(); ++i)
      for (IloInt k = 0; k < x[i].getSize(); ++k) digest = mix(digest, solver.getIntValue(x[i][k]));
  out.solution = digest;

  // The statistics are only printed: read them back from the report.
  std::ostringstream report;
  std::streambuf* standard = std::cout.rdbuf(report.rdbuf());
  solver.printInformation();
  std::cout.rdbuf(standard);
  // Read as the tests read it; a report they would refuse shows as -1.
  const Report read = readReport(linesOf(report.str()), 0);
  auto figure = [&](std::size_t line) {
    return read.problems.empty() ? std::stol(read.numbers[line]) : -1;
  };
  out.fails = figure(0);
  out.choicePoints = figure(1);
  out.variables = figure(2);
  env.end();
  return out;
}

// ------------------------------------------------------- Gecode, straight

namespace {

// The engine's own space: one variable per variable met, labelled in order.
using IlcPosting::SearchSpace;

// tandrel's model, posted as the engine posts it (kit/posting.h): the same
// Gecode variables and propagators, the variables in the order the engine
// meets them, the constraints in the order tandrel adds them.
struct ReferenceModel {
  std::unique_ptr<SearchSpace> space;
  std::vector<std::vector<int>> xAt;  // place of x[i][k]
  long extraVariables = 0;            // made by the posting beyond the model's
};

// The variables of tandrel's model on `in`, named by number.
struct Names {
  std::vector<std::vector<int>> x;          // x[i][k]: variable k of group i
  std::vector<std::vector<int>> counts;     // counts[i][j]: the count of value j in group i
  std::vector<std::pair<int, int>> bounds;  // by number
};

Names nameVariables(const Instance& in) {
  int orderings = 0;
  for (const auto& group : in.domains) orderings += std::max(0, static_cast<int>(group.size()) - 1);
  const std::pair<int, int> countBounds{0, orderings + 2};
  Names names;
  for (const auto& group : in.domains) {
    names.x.emplace_back();
    for (const auto& b : group) {
      names.x.back().push_back(static_cast<int>(names.bounds.size()));
      names.bounds.push_back(b);
    }
  }
  for (int i = 0; i < in.groups(); ++i) {
    names.counts.emplace_back();
    for (int j = 0; j < in.values(); ++j) {
      names.counts.back().push_back(static_cast<int>(names.bounds.size()));
      names.bounds.push_back(countBounds);
    }
  }
  return names;
}

// Calls `on` with the constraints tandrel adds on `in`, in its order:
// on.ordering(left, right), on.distribute(counted, cards) and
// on.lexicographic(first, second), over the variables' numbers.
template <class On>
void forEachConstraint(const Instance& in, const Names& names, On& on) {
  for (const auto& group : names.x)
    for (std::size_t k = 1; k < group.size(); ++k) on.ordering(group[k - 1], group[k]);
  for (int i = 0; i < in.groups(); ++i) on.distribute(names.x[i], names.counts[i]);
  auto row = [&](int j) {
    std::vector<int> r;
    for (int g = 0; g < in.groups(); ++g) r.push_back(names.counts[in.groupOrder[g]][j]);
    return r;
  };
  int last = -1;
  for (const int size : in.classSizes) {
    last += size;
    for (int k = 0; k + 1 < size; ++k) on.lexicographic(row(last - k), row(last - k - 1));
  }
}

ReferenceModel buildReference(const Instance& in) {
  const Names names = nameVariables(in);

  // Each variable's place: the order in which the engine meets them.
  struct Meeting {
    std::vector<int> placeOf;
    int met = 0;
    void operator()(int var) {
      if (placeOf[var] < 0) placeOf[var] = met++;
    }
    void ordering(int left, int right) { IlcPosting::meetOrdering(left, right, *this); }
    void distribute(const std::vector<int>& counted, const std::vector<int>& cards) {
      IlcPosting::meetDistribute(counted, cards, *this);
    }
    void lexicographic(const std::vector<int>& first, const std::vector<int>& second) {
      IlcPosting::meetLexicographic(first, second, *this);
    }
  } meeting{std::vector<int>(names.bounds.size(), -1)};
  forEachConstraint(in, names, meeting);

  ReferenceModel m;
  m.space = std::make_unique<SearchSpace>(meeting.met);
  struct Posting {
    SearchSpace& home;
    const std::vector<int>& placeOf;
    Gecode::IntArgs values;
    long made = 0;
    Gecode::IntVar var(int v) const { return home.vars[placeOf[v]]; }
    Gecode::IntVarArgs vars(const std::vector<int>& vs) const {
      Gecode::IntVarArgs args;
      for (const int v : vs) args << var(v);
      return args;
    }
    void ordering(int left, int right) { IlcPosting::postOrdering(home, var(left), var(right)); }
    void distribute(const std::vector<int>& counted, const std::vector<int>& cards) {
      made += IlcPosting::postDistribute(home, vars(counted), vars(cards), values);
    }
    void lexicographic(const std::vector<int>& first, const std::vector<int>& second) {
      IlcPosting::postLexicographic(home, vars(first), vars(second));
    }
  } posting{*m.space, meeting.placeOf, Gecode::IntArgs::create(in.values(), in.minValue)};
  for (std::size_t v = 0; v < names.bounds.size(); ++v)
    if (meeting.placeOf[v] >= 0)
      m.space->vars[meeting.placeOf[v]] =
          IlcPosting::makeVariable(*m.space, names.bounds[v].first, names.bounds[v].second);
  forEachConstraint(in, names, posting);
  branch(*m.space, m.space->vars, Gecode::INT_VAR_NONE(), Gecode::INT_VAL_MIN());

  m.extraVariables = posting.made;
  for (const auto& group : names.x) {
    m.xAt.emplace_back();
    for (const int v : group) m.xAt.back().push_back(meeting.placeOf[v]);
  }
  return m;
}

}  // namespace

Outcome runGecode(const Instance& in, const SearchSetting& setting) {
  Outcome out;
  const double start = now();
  ReferenceModel m = buildReference(in);
  const double built = now();
  out.variables = m.space->vars.size() + m.extraVariables;

  Gecode::Search::Options options;
  options.clone = setting.clone;
  options.c_d = setting.commitDistance;
  options.a_d = setting.adaptiveDistance;
  std::unique_ptr<Gecode::Search::Stop> limit;
  if (setting.nodeLimit) {
    limit.reset(Gecode::Search::Stop::node(setting.nodeLimit));
    options.stop = limit.get();
  }
  // Without cloning the search owns the root space.
  SearchSpace* root = setting.clone ? m.space.get() : m.space.release();
  std::unique_ptr<SearchSpace> solution;
  {
    Gecode::DFS<SearchSpace> dfs(root, options);
    solution.reset(dfs.next());
    const double searched = now();
    out.searchSeconds = searched - built;
    const Gecode::Search::Statistics stats = dfs.statistics();
    out.stopped = dfs.stopped();
    out.fails = static_cast<long>(stats.fail);
    // Nodes that neither fail nor solve branch; a root that fails before
    // the search starts is a fail but no node.
    const unsigned long settled = stats.fail + (solution ? 1 : 0);
    out.choicePoints = static_cast<long>(stats.node > settled ? stats.node - settled : 0);
  }
  out.buildSeconds = built - start;
  out.solved = solution != nullptr;
  unsigned long long digest = kDigestSeed;
  if (solution)
    for (const auto& group : m.xAt)
      for (const int p : group) digest = mix(digest, solution->vars[p].val());
  out.solution = digest;
  return out;
}

// ------------------------------------------------------- the routine alone

namespace {

long heapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<long>(info.uordblks + info.hblkhd);
}

long residentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6)) * 1024;
  return 0;
}

}  // namespace

RoutineCost runRoutine(const Instance& in) {
  RoutineCost cost;
  IloEnv env;
  IloModel model(env);
  IloArray<IloIntVarArray> x = makeGroups(env, in);
  const IloInt variablesBefore = env.getImpl()->getVariableCount();
  const long heapBefore = heapInUse();
  const long rssBefore = residentBytes();
  const double start = now();
  tandrel(env, model, x, in.minValue, in.maxValue, in.classSizes, in.groupOrder);
  cost.seconds = now() - start;
  cost.rssBytes = residentBytes() - rssBefore;
  cost.heapBytes = heapInUse() - heapBefore;
  cost.variables = env.getImpl()->getVariableCount() - variablesBefore;
  cost.constraints = model.getImpl()->getSize();
  env.end();
  return cost;
}
