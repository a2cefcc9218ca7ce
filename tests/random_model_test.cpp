// A randomised differential test of the engine and tandrel. Every seed draws a
// small model, builds it through the kit, solves it several times with
// constraints added between the solves, and after every solve compares the
// solver with a brute force written here: whether there is a solution, the
// first solution, and the values the solver keeps after a search that found
// nothing. The brute force keeps its own record of what the test added to the
// model and shares no code with the kit or the routine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kit/model.h"
#include "kit/solver.h"
#include "symmetry/tandrel.h"
#include "tests/support.h"

namespace {

// ------------------------------------------------------------ brute force

// A variable as the test created it. The value of a count variable (one of
// the fresh cards of a distribute constraint) follows from the variables it
// counts, so the brute force computes it instead of enumerating it.
struct Var {
  IloIntVar handle;
  IloInt lb;
  IloInt ub;
  bool isCount;
};

// A constraint over variables named by their index in Record::vars. The
// solver meets the variables of `a`, then those of `b`.
//   Le:         a[0] <= b[0]
//   Distribute: b[k] is the number of positions i with a[i] == values[k]
//   Lex:        a <=lex b, index 0 weighing most
struct Constraint {
  enum Kind { Le, Distribute, Lex };
  Kind kind;
  std::vector<int> a;
  std::vector<int> b;
  std::vector<IloInt> values;
};

// The test's own record of a model: its variables in the order created and
// its constraints in the order added.
struct Record {
  std::vector<Var> vars;
  std::vector<Constraint> constraints;

  // The variables the constraints hold, each where it first occurs.
  std::vector<int> metOrder() const {
    std::vector<bool> seen(vars.size());
    std::vector<int> order;
    auto meet = [&](const std::vector<int>& list) {
      for (int v : list)
        if (!seen[static_cast<std::size_t>(v)]) {
          seen[static_cast<std::size_t>(v)] = true;
          order.push_back(v);
        }
    };
    for (const Constraint& c : constraints) {
      meet(c.a);
      meet(c.b);
    }
    return order;
  }

  // Whether the values of the enumerated variables, with the count variables
  // computed from them (written into `value`), satisfy every constraint.
  bool satisfied(std::vector<IloInt>& value) const {
    // A distribute only counts variables created before its cards, so counts
    // computed in the order the constraints were added are ready when read.
    for (const Constraint& c : constraints) {
      if (c.kind != Constraint::Distribute) continue;
      for (std::size_t k = 0; k < c.b.size(); ++k) {
        IloInt n = 0;
        for (int v : c.a) n += value[static_cast<std::size_t>(v)] == c.values[k] ? 1 : 0;
        const Var& card = vars[static_cast<std::size_t>(c.b[k])];
        if (n < card.lb || n > card.ub) return false;
        value[static_cast<std::size_t>(c.b[k])] = n;
      }
    }
    for (const Constraint& c : constraints) {
      if (c.kind == Constraint::Le) {
        if (value[static_cast<std::size_t>(c.a[0])] > value[static_cast<std::size_t>(c.b[0])])
          return false;
      } else if (c.kind == Constraint::Lex) {
        for (std::size_t i = 0; i < c.a.size(); ++i) {
          const IloInt first = value[static_cast<std::size_t>(c.a[i])];
          const IloInt second = value[static_cast<std::size_t>(c.b[i])];
          if (first < second) break;
          if (first > second) return false;
        }
      }
    }
    return true;
  }

  // The first solution of a depth-first search over the met variables in met
  // order, smallest value first: the smallest solution compared in met order.
  // Values are by variable index; those of variables not met are 0.
  std::optional<std::vector<IloInt>> firstSolution() const {
    const std::vector<int> met = metOrder();
    std::vector<int> enumerated;
    std::vector<IloInt> value(vars.size(), 0);
    for (int v : met) {
      const Var& var = vars[static_cast<std::size_t>(v)];
      if (var.isCount) continue;
      if (var.lb > var.ub) return std::nullopt;
      enumerated.push_back(v);
      value[static_cast<std::size_t>(v)] = var.lb;
    }
    std::vector<IloInt> best, key(met.size());
    bool found = false;
    for (;;) {
      if (satisfied(value)) {
        for (std::size_t i = 0; i < met.size(); ++i)
          key[i] = value[static_cast<std::size_t>(met[i])];
        if (!found || key < best) best = key;
        found = true;
      }
      std::size_t i = enumerated.size();
      for (; i > 0; --i) {
        const auto v = static_cast<std::size_t>(enumerated[i - 1]);
        if (value[v] < vars[v].ub) {
          ++value[v];
          break;
        }
        value[v] = vars[v].lb;
      }
      if (i == 0) break;
    }
    if (!found) return std::nullopt;
    std::vector<IloInt> solution(vars.size(), 0);
    for (std::size_t i = 0; i < met.size(); ++i)
      solution[static_cast<std::size_t>(met[i])] = best[i];
    return solution;
  }
};

std::string listText(const std::vector<int>& vars) {
  std::string s;
  for (std::size_t i = 0; i < vars.size(); ++i) s += (i ? " v" : "v") + std::to_string(vars[i]);
  return s;
}

std::string constraintText(const Constraint& c) {
  switch (c.kind) {
    case Constraint::Le:
      return "v" + std::to_string(c.a[0]) + " <= v" + std::to_string(c.b[0]);
    case Constraint::Distribute: {
      std::string values;
      for (std::size_t k = 0; k < c.values.size(); ++k)
        values += (k ? " " : "") + std::to_string(c.values[k]);
      return "distribute cards (" + listText(c.b) + ") values (" + values + ") vars (" +
             listText(c.a) + ")";
    }
    case Constraint::Lex:
      return "lex (" + listText(c.a) + ") <= (" + listText(c.b) + ")";
  }
  return "?";
}

// Small models chosen by hand, so that the brute force cannot agree with a
// broken engine through a fault of its own.
TEST(BruteForce, KnownModels) {
  const IloIntVar none;
  auto var = [&](IloInt lb, IloInt ub) { return Var{none, lb, ub, false}; };
  auto count = [&](IloInt lb, IloInt ub) { return Var{none, lb, ub, true}; };
  struct Case {
    const char* name;
    Record record;
    std::vector<int> metOrder;
    std::optional<std::vector<IloInt>> solution;  // by variable index
  };
  const Case cases[] = {
      // Exactly one of v0, v1 is 1. v1 is met first, so the first solution
      // sets it to 1 where the order of creation would set v0 to 1.
      {"met order differs from creation order",
       {{var(1, 2), var(1, 2), count(1, 1)}, {{Constraint::Distribute, {1, 0}, {2}, {1}}}},
       {1, 0, 2},
       std::vector<IloInt>{2, 1, 1}},
      // Without a value table, cards[k] counts k; v0 is counted twice. v0 = 1
      // gives the counts (0, 2, 0), which v2 <= v1 refuses.
      {"a variable counted twice, counts without a table",
       {{var(1, 2), count(0, 2), count(0, 2), count(0, 2)},
        {{Constraint::Distribute, {0, 0}, {1, 2, 3}, {0, 1, 2}}, {Constraint::Le, {2}, {1}, {}}}},
       {0, 1, 2, 3},
       std::vector<IloInt>{2, 0, 0, 2}},
      // v0 = 0 or 1 are not counted and otherwise free; v0 = 2 is the first
      // value the count of 2 (exactly 1) accepts.
      {"values outside the table are free",
       {{var(0, 2), count(1, 1)}, {{Constraint::Distribute, {0}, {1}, {2}}}},
       {0, 1},
       std::vector<IloInt>{2, 1}},
      // (0, 1) <=lex (1, 0): index 0 decides.
      {"lex: index 0 weighs most",
       {{var(0, 1), var(1, 1), var(0, 1), var(0, 0)}, {{Constraint::Lex, {0, 1}, {2, 3}, {}}}},
       {0, 1, 2, 3},
       std::vector<IloInt>{0, 1, 1, 0}},
      {"lex: equal rows are accepted",
       {{var(1, 1), var(0, 0), var(1, 1), var(0, 0)}, {{Constraint::Lex, {0, 1}, {2, 3}, {}}}},
       {0, 1, 2, 3},
       std::vector<IloInt>{1, 0, 1, 0}},
      {"lex: no second row is large enough",
       {{var(1, 1), var(1, 1), var(0, 1), var(0, 0)}, {{Constraint::Lex, {0, 1}, {2, 3}, {}}}},
       {0, 1, 2, 3},
       std::nullopt},
      {"a met empty domain leaves no solution",
       {{var(1, 2), var(3, 2)}, {{Constraint::Le, {1}, {0}, {}}}},
       {1, 0},
       std::nullopt},
      // v1 is in no constraint: neither met nor enumerated.
      {"an empty domain not met does not matter",
       {{var(1, 2), var(3, 2), var(0, 1)}, {{Constraint::Le, {2}, {0}, {}}}},
       {2, 0},
       std::vector<IloInt>{1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.record.metOrder(), c.metOrder);
    EXPECT_EQ(c.record.firstSolution(), c.solution);
  }
}

// ------------------------------------------------------------ random models

// Limits that keep the brute force cheap: at most this many enumerated
// variables, and at most this many assignments of them.
constexpr int kMaxFreeVars = 8;
constexpr IloInt kMaxAssignments = 4096;

std::string errorText(const IloException& e) {
  std::ostringstream text;
  e.print(text);
  std::string s = text.str();
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// One seed's model, built and solved step by step. Whatever does not match
// is collected in `problems`; `log` tells how the model came about.
class RandomRun {
public:
  explicit RandomRun(unsigned seed) : _rng(seed) {}

  void run() {
    // Additions before the first solve; the solver is created before one of
    // them or after all of them.
    std::vector<int> steps{0};  // 0: tandrel, 1: side constraint, 2: a variable left alone
    if (chance(35)) steps.push_back(0);
    for (unsigned k = draw(4); k > 0; --k) steps.push_back(1);
    if (chance(30)) steps.push_back(2);
    for (std::size_t i = steps.size(); i > 1; --i) std::swap(steps[i - 1], steps[draw(i)]);
    const std::size_t solverAt = draw(steps.size() + 1);
    for (std::size_t i = 0; i <= steps.size() && !_stopped; ++i) {
      if (i == solverAt) createSolver();
      if (i == steps.size()) break;
      if (steps[i] == 0) addTandrel();
      if (steps[i] == 1) addSide();
      if (steps[i] == 2) newFreeVar(0, 3);
    }
    const unsigned rounds = 2 + draw(3);
    for (unsigned round = 1; round <= rounds && !_stopped; ++round) {
      solveAndCheck(round);
      if (round == rounds || _stopped) break;
      for (unsigned k = draw(3); k > 0; --k) addSide();
      if (chance(25)) addTandrel();
    }
  }

  std::vector<std::string> problems;
  std::ostringstream log;

private:
  unsigned draw(std::size_t n) { return static_cast<unsigned>(_rng() % n); }
  bool chance(unsigned percent) { return draw(100) < percent; }

  int newVar(IloInt lb, IloInt ub, bool isCount) {
    const int v = static_cast<int>(_record.vars.size());
    _record.vars.push_back({IloIntVarArray(_env.env, 1, lb, ub)[0], lb, ub, isCount});
    if (!isCount) log << "v" << v << " in [" << lb << ", " << ub << "]\n";
    return v;
  }

  // A new enumerated variable with a domain of a few values around lo..hi,
  // now and then reaching outside it or empty; -1 once the budget is spent.
  int newFreeVar(IloInt lo, IloInt hi) {
    if (_freeVars == kMaxFreeVars) return -1;
    ++_freeVars;
    if (chance(2)) {
      const IloInt lb = lo + draw(static_cast<std::size_t>(hi - lo + 1));
      return newVar(lb, lb - 1, false);
    }
    const bool outside = chance(20);
    const IloInt from = outside ? lo - 1 : lo;
    const IloInt to = outside ? hi + 1 : hi;
    IloInt size = std::min<IloInt>(1 + draw(4), to - from + 1);
    while (size > 1 && _assignments * size > kMaxAssignments) --size;
    const IloInt lb = from + draw(static_cast<std::size_t>(to - from + 2 - size));
    _assignments *= size;
    return newVar(lb, lb + size - 1, false);
  }

  // Any variable created so far, or now and then a new one.
  int anyVar() {
    if (_record.vars.empty() || chance(15)) {
      const int v = newFreeVar(0, 3);
      if (v >= 0) return v;
    }
    return static_cast<int>(draw(_record.vars.size()));
  }

  IloIntVarArray handles(const std::vector<int>& vars) {
    IloIntVarArray array(_env.env, static_cast<IloInt>(vars.size()));
    for (std::size_t i = 0; i < vars.size(); ++i)
      array[static_cast<IloInt>(i)] = _record.vars[static_cast<std::size_t>(vars[i])].handle;
    return array;
  }

  void record(const Constraint& c) {
    log << "  c" << _record.constraints.size() << ": " << constraintText(c) << "\n";
    _record.constraints.push_back(c);
  }

  void createSolver() {
    log << "solver created\n";
    try {
      _solver = IloSolver(_model, IlcManager::edit);
    } catch (const IloException& e) {
      problems.push_back("creating the solver raised: " + errorText(e));
      _stopped = true;
      return;
    }
    // No solution yet: every variable raises a kit error, and a variable in
    // no constraint the one that says so.
    checkValues(std::nullopt);
  }

  void addSide() {
    const unsigned kind = draw(10);
    if (kind < 6) {
      const int a = anyVar();
      const int b = chance(10) ? a : anyVar();
      _model.add(_record.vars[static_cast<std::size_t>(a)].handle <=
                 _record.vars[static_cast<std::size_t>(b)].handle);
      record({Constraint::Le, {a}, {b}, {}});
    } else if (kind < 8) {
      std::vector<int> counted;
      for (unsigned n = 1 + draw(3); n > 0; --n)
        counted.push_back(!counted.empty() && chance(8) ? counted[draw(counted.size())] : anyVar());
      const bool table = chance(75);
      std::vector<IloInt> values;
      for (unsigned n = 1 + draw(3); n > 0; --n) {
        if (!table) {
          values.push_back(static_cast<IloInt>(values.size()));
          continue;
        }
        IloInt value;
        do value = draw(5);
        while (std::find(values.begin(), values.end(), value) != values.end());
        values.push_back(value);
      }
      std::vector<int> cards;
      for (std::size_t k = 0; k < values.size(); ++k) {
        const IloInt lb = chance(85) ? 0 : 1;
        cards.push_back(newVar(lb, lb + draw(counted.size() + 1), true));
      }
      IloIntArray valueTable(_env.env, table ? static_cast<IloInt>(values.size()) : 0);
      for (IloInt k = 0; table && k < valueTable.getSize(); ++k)
        valueTable[k] = values[static_cast<std::size_t>(k)];
      _model.add(IloDistribute(_env.env, handles(cards), valueTable, handles(counted)));
      std::string domains;
      for (int c : cards)
        domains += " v" + std::to_string(c) + " in [" +
                   std::to_string(_record.vars[static_cast<std::size_t>(c)].lb) + ", " +
                   std::to_string(_record.vars[static_cast<std::size_t>(c)].ub) + "]";
      log << "cards" << domains << (table ? "" : ", no value table") << "\n";
      record({Constraint::Distribute, counted, cards, values});
    } else {
      std::vector<int> first, second;
      for (unsigned n = 1 + draw(3); n > 0; --n) {
        first.push_back(anyVar());
        second.push_back(anyVar());
      }
      _model.add(IloLexicographic(_env.env, handles(first), handles(second)));
      record({Constraint::Lex, first, second, {}});
    }
  }

  void addTandrel() {
    const int minValue = static_cast<int>(draw(3));
    const int values = 1 + static_cast<int>(draw(4));
    const int maxValue = minValue + values - 1;
    std::vector<int> classSizes;
    bool ordersValues = false;  // a class of two or more values adds lex orderings
    for (unsigned c = draw(3), left = static_cast<unsigned>(values); c > 0; --c) {
      const unsigned size = draw(left + 1);
      classSizes.push_back(static_cast<int>(size));
      left -= size;
      ordersValues = ordersValues || size >= 2;
    }
    // With no groups, lex orderings of empty rows are refused by the engine.
    const unsigned n = std::max(draw(4), ordersValues ? 1u : 0u);
    std::vector<int> groupOrder;
    for (unsigned k = n == 0 ? 0 : n + draw(2); k > 0; --k)
      groupOrder.push_back(static_cast<int>(draw(n)));

    log << "tandrel values " << minValue << ".." << maxValue << " classes {";
    for (std::size_t c = 0; c < classSizes.size(); ++c) log << (c ? "," : "") << classSizes[c];
    log << "} order {";
    for (std::size_t c = 0; c < groupOrder.size(); ++c) log << (c ? "," : "") << groupOrder[c];
    log << "}\n";

    IloArray<IloIntVarArray> x(_env.env, n);
    std::vector<std::vector<int>> groups(n);
    IloInt orderings = 0;
    for (unsigned i = 0; i < n; ++i) {
      std::vector<int>& group = groups[i];
      for (unsigned size = draw(4); group.size() < size;) {
        int v = -1;
        if (!group.empty() && chance(6)) {
          v = group[draw(group.size())];  // the same variable twice in the group
        } else if (chance(10)) {
          v = existingFreeVar(group);  // possibly in another group as well
        }
        if (v < 0) v = newFreeVar(minValue, maxValue);
        if (v < 0) v = existingFreeVar(group);
        group.push_back(v);
      }
      x[i] = handles(group);
      orderings += std::max<IloInt>(0, static_cast<IloInt>(group.size()) - 1);
      log << "group " << i << ": (" << listText(group) << ")\n";
    }

    IloModelI* model = _model.getImpl();
    const IloInt before = model->getSize();
    tandrel(_env.env, _model, x, minValue, maxValue, classSizes, groupOrder);

    // Orderings inside every group, group 0 first.
    for (const std::vector<int>& group : groups)
      for (std::size_t k = 1; k < group.size(); ++k)
        record({Constraint::Le, {group[k - 1]}, {group[k]}, {}});

    // One distribute per group over a fresh count row, read back from the
    // model: the test has no other way to reach it.
    const IloInt ub = orderings + 2;
    std::vector<IloInt> valueList;
    for (int value = minValue; value <= maxValue; ++value) valueList.push_back(value);
    std::vector<std::vector<int>> rows(n);
    for (unsigned i = 0; i < n; ++i) {
      const IloInt at = before + orderings + i;
      auto* d = at < model->getSize() ? dynamic_cast<IloDistributeI*>(model->get(at)) : nullptr;
      if (!d || d->getVars().getImpl() != x[i].getImpl() || d->getCards().getSize() != values) {
        problems.push_back("tandrel: no count row for group " + std::to_string(i) + " at " +
                           std::to_string(at));
        _stopped = true;
        return;
      }
      for (int j = 0; j < values; ++j) {
        const int v = static_cast<int>(_record.vars.size());
        _record.vars.push_back({d->getCards()[j], 0, ub, true});
        rows[i].push_back(v);
      }
      log << "count row of group " << i << ": (" << listText(rows[i]) << ") in [0, " << ub << "]\n";
      record({Constraint::Distribute, groups[i], rows[i], valueList});
    }

    // Inside every class, from its top pair down: z[v+1] <=lex z[v], where
    // z[j] holds the count of value j in each group, in the order asked for.
    int last = -1;
    for (const int size : classSizes) {
      last += size;
      for (int k = 0; k + 1 < size; ++k) {
        std::vector<int> upper, lower;
        for (unsigned col = 0; col < n; ++col) {
          const auto& row = rows[static_cast<std::size_t>(groupOrder[col])];
          upper.push_back(row[static_cast<std::size_t>(last - k)]);
          lower.push_back(row[static_cast<std::size_t>(last - k - 1)]);
        }
        record({Constraint::Lex, upper, lower, {}});
      }
    }
    if (model->getSize() != static_cast<IloInt>(_record.constraints.size())) {
      problems.push_back("tandrel added " + std::to_string(model->getSize() - before) +
                         " constraints");
      _stopped = true;
    }
  }

  // A variable created earlier that is not a count variable, if possible
  // one not in `group`; -1 when there is none.
  int existingFreeVar(const std::vector<int>& group) {
    std::vector<int> outside, inside;
    for (std::size_t v = 0; v < _record.vars.size(); ++v) {
      if (_record.vars[v].isCount) continue;
      const bool in = std::find(group.begin(), group.end(), static_cast<int>(v)) != group.end();
      (in ? inside : outside).push_back(static_cast<int>(v));
    }
    const std::vector<int>& from = outside.empty() ? inside : outside;
    return from.empty() ? -1 : from[draw(from.size())];
  }

  void solveAndCheck(unsigned round) {
    log << "solve " << round << "\n";
    const std::optional<std::vector<IloInt>> expected = _record.firstSolution();
    bool solved = false;
    try {
      CapturedStreams quiet;  // the engine's warnings of a refusal
      solved = _solver.solve();
    } catch (const IloException& e) {
      problems.push_back("solve " + std::to_string(round) + " raised: " + errorText(e));
      _stopped = true;
      return;
    }
    const std::string at = "after solve " + std::to_string(round) + ": ";
    if (solved != expected.has_value())
      problems.push_back(at + (solved ? "solved" : "not solved") + ", brute force " +
                         (expected ? "has a solution" : "has none"));
    if (solved) {
      // The solver's own values are what it keeps from now on; they are
      // compared with the brute force's first solution when there is one.
      std::vector<std::optional<IloInt>> found(_record.vars.size());
      std::string engine, brute;
      bool differ = false;
      for (int v : _record.metOrder()) {
        found[static_cast<std::size_t>(v)] = read(v, at);
        const IloInt want = expected ? (*expected)[static_cast<std::size_t>(v)] : 0;
        const auto& got = found[static_cast<std::size_t>(v)];
        engine += " " + (got ? std::to_string(*got) : std::string("?"));
        brute += " " + std::to_string(want);
        differ = differ || (expected && got != want);
      }
      if (differ)
        problems.push_back(at + "first solution in met order:\n   engine" + engine +
                           "\n   brute force" + brute);
      _lastSolution = found;
    }
    checkValues(at);
  }

  // The value of variable v, or nothing (and a problem) when the solver
  // raises an error.
  std::optional<IloInt> read(int v, const std::string& at) {
    try {
      return _solver.getIntValue(_record.vars[static_cast<std::size_t>(v)].handle);
    } catch (const IloException& e) {
      problems.push_back(at + "v" + std::to_string(v) + " raised: " + errorText(e));
    }
    return std::nullopt;
  }

  // Every variable: one in no constraint is not extracted; one the last
  // solution covers keeps its value; any other raises a kit error. Without a
  // search yet (`at` empty), no variable has a value.
  void checkValues(const std::optional<std::string>& at) {
    std::vector<bool> inConstraint(_record.vars.size());
    for (int v : _record.metOrder()) inConstraint[static_cast<std::size_t>(v)] = true;
    const std::string where = at ? *at : "before solving: ";
    for (std::size_t v = 0; v < _record.vars.size(); ++v) {
      const std::string name = "v" + std::to_string(v);
      std::optional<IloInt> kept;
      if (at && v < _lastSolution.size()) kept = _lastSolution[v];
      try {
        const IloInt value = _solver.getIntValue(_record.vars[v].handle);
        if (!inConstraint[v] || !kept)
          problems.push_back(where + name + " has the value " + std::to_string(value));
        else if (value != *kept)
          problems.push_back(where + name + " is " + std::to_string(value) + ", was " +
                             std::to_string(*kept));
      } catch (const IloSolver::ObjectNotExtracted&) {
        if (kept) problems.push_back(where + name + " raised ObjectNotExtracted");
      } catch (const IloException& e) {
        if (!inConstraint[v] || kept) problems.push_back(where + name + " raised: " + errorText(e));
      }
    }
  }

  std::mt19937 _rng;
  Env _env;
  IloModel _model{_env.env};
  IloSolver _solver;
  Record _record;
  int _freeVars = 0;
  IloInt _assignments = 1;
  // The values of the last solution the solver found, by variable index.
  std::vector<std::optional<IloInt>> _lastSolution;
  bool _stopped = false;  // the run cannot go on
};

constexpr unsigned kSeeds = 1000;

TEST(RandomModels, EngineAgreesWithBruteForce) {
  for (unsigned seed = 0; seed < kSeeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RandomRun run(seed);
    run.run();
    if (run.problems.empty()) continue;
    std::string text;
    for (const std::string& p : run.problems) text += "  " + p + "\n";
    ADD_FAILURE() << "seed " << seed << ":\n" << text << "model:\n" << run.log.str();
  }
}

}  // namespace
