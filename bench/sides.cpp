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

#include "kit/search_options.h"
#include "kit/solver.h"
#include "symmetry/tandrel.h"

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

// The number printed on the line `label` of the solver's report.
long reportNumber(const std::string& report, const char* label) {
  const std::size_t at = report.find(label);
  if (at == std::string::npos) return -1;
  return std::stol(report.substr(report.find(':', at) + 1));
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
  out.fails = reportNumber(report.str(), "Number of fails");
  out.choicePoints = reportNumber(report.str(), "Number of choice points");
  out.variables = reportNumber(report.str(), "Number of variables");
  env.end();
  return out;
}

// ------------------------------------------------------- Gecode, straight

namespace {

class Reference final : public Gecode::Space {
public:
  Gecode::IntVarArray vars;

  explicit Reference(int size) : vars(*this, size) {}
  Reference(Reference& other) : Gecode::Space(other) { vars.update(*this, other.vars); }
  Gecode::Space* copy() override { return new Reference(*this); }
};

// tandrel's model, posted as the engine posts it: the variables in the
// order the engine meets them (the variables of the groups that get an
// ordering, then group by group its lone variable if it has one and its
// count row), the constraints in the order tandrel adds them.
struct ReferenceModel {
  std::unique_ptr<Reference> space;
  std::vector<std::vector<int>> xAt;  // place of x[i][k]
  long extraCounts = 0;               // free count variables of values outside the table
};

ReferenceModel buildReference(const Instance& in) {
  using namespace Gecode;
  const int groups = in.groups();
  const int values = in.values();
  int orderings = 0;
  for (const auto& group : in.domains) orderings += std::max(0, static_cast<int>(group.size()) - 1);
  const int countUb = orderings + 2;

  ReferenceModel m;
  m.xAt.resize(groups);
  std::vector<std::vector<int>> countAt(groups, std::vector<int>(values));
  std::vector<std::pair<int, int>> bounds;
  for (int i = 0; i < groups; ++i) {
    if (in.domains[i].size() < 2) continue;
    for (const auto& b : in.domains[i]) {
      m.xAt[i].push_back(static_cast<int>(bounds.size()));
      bounds.push_back(b);
    }
  }
  for (int i = 0; i < groups; ++i) {
    if (in.domains[i].size() == 1) {
      m.xAt[i].push_back(static_cast<int>(bounds.size()));
      bounds.push_back(in.domains[i][0]);
    }
    for (int j = 0; j < values; ++j) {
      countAt[i][j] = static_cast<int>(bounds.size());
      bounds.emplace_back(0, countUb);
    }
  }

  m.space = std::make_unique<Reference>(static_cast<int>(bounds.size()));
  Reference& home = *m.space;
  IntVarArray& v = home.vars;
  bool empty = false;
  for (std::size_t p = 0; p < bounds.size(); ++p) {
    const auto [lb, ub] = bounds[p];
    empty = empty || lb > ub;
    v[static_cast<int>(p)] = IntVar(home, std::min(lb, ub), ub);
  }
  if (empty) home.fail();

  for (int i = 0; i < groups; ++i)
    for (std::size_t k = 1; k < m.xAt[i].size() && !home.failed(); ++k)
      rel(home, v[m.xAt[i][k - 1]], IRT_LQ, v[m.xAt[i][k]]);

  // Counts: the values minValue..maxValue, then every other value a
  // variable of the group can still take, counted by a free variable.
  std::vector<int> table;
  for (int j = 0; j < values; ++j) table.push_back(in.minValue + j);
  for (int i = 0; i < groups && !home.failed(); ++i) {
    IntVarArgs x, cards;
    for (const int p : m.xAt[i]) x << v[p];
    for (const int p : countAt[i]) cards << v[p];
    std::vector<int> counted = table;
    std::vector<int> others;
    for (int k = 0; k < x.size(); ++k)
      for (IntVarRanges r(x[k]); r(); ++r) {
        for (int value = r.min(); value <= std::min(r.max(), in.minValue - 1); ++value)
          others.push_back(value);
        for (int value = std::max(r.min(), in.maxValue + 1); value <= r.max(); ++value)
          others.push_back(value);
      }
    std::sort(others.begin(), others.end());
    others.erase(std::unique(others.begin(), others.end()), others.end());
    for (const int value : others) {
      counted.push_back(value);
      cards << IntVar(home, 0, x.size());
    }
    m.extraCounts += static_cast<long>(others.size());
    count(home, x, cards, IntArgs(counted));
  }

  // Occurrence rows compared inside each class of values, top pair down.
  auto row = [&](int j) {
    IntVarArgs r(groups);
    for (int g = 0; g < groups; ++g) r[g] = v[countAt[in.groupOrder[g]][j]];
    return r;
  };
  int last = -1;
  for (const int size : in.classSizes) {
    last += size;
    for (int k = 0; k + 1 < size && !home.failed(); ++k)
      rel(home, row(last - k), IRT_LQ, row(last - k - 1));
  }

  branch(home, v, INT_VAR_NONE(), INT_VAL_MIN());
  return m;
}

}  // namespace

Outcome runGecode(const Instance& in, const SearchSetting& setting) {
  Outcome out;
  const double start = now();
  ReferenceModel m = buildReference(in);
  const double built = now();
  out.variables = m.space->vars.size() + m.extraCounts;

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
  Reference* root = setting.clone ? m.space.get() : m.space.release();
  std::unique_ptr<Reference> solution;
  {
    Gecode::DFS<Reference> dfs(root, options);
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
