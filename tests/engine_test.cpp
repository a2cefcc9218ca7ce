// Tests of the engine: the errors it raises, and the constraints tandrel adds
// as the engine solves them. Solutions are checked against a predicate and a
// brute force written here, independently of the routine and the engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "kit/model.h"
#include "kit/solver.h"
#include "symmetry/tandrel.h"
#include "tests/support.h"

namespace {

// A new integer variable over [lb, ub].
IloIntVar newVar(IloEnv env, IloInt lb, IloInt ub) { return IloIntVarArray(env, 1, lb, ub)[0]; }

struct Range {
  int lb;
  int ub;
};

// Groups of variables, each with its own domain: domains[i][k] is that of x[i][k].
using Domains = std::vector<std::vector<Range>>;
// Values of the decision variables, group by group.
using Assignment = std::vector<std::vector<int>>;

IloArray<IloIntVarArray> makeGroups(IloEnv env, const Domains& domains) {
  IloArray<IloIntVarArray> x(env, static_cast<IloInt>(domains.size()));
  for (std::size_t i = 0; i < domains.size(); ++i) {
    IloIntVarArray group(env, static_cast<IloInt>(domains[i].size()));
    for (std::size_t k = 0; k < domains[i].size(); ++k)
      group[static_cast<IloInt>(k)] = newVar(env, domains[i][k].lb, domains[i][k].ub);
    x[static_cast<IloInt>(i)] = group;
  }
  return x;
}

// Calls f on every assignment within the domains, the last variable of the
// last group changing fastest.
void forEachAssignment(const Domains& domains, const std::function<void(const Assignment&)>& f) {
  Assignment a;
  for (const auto& group : domains) {
    a.emplace_back();
    for (const Range& r : group) {
      if (r.lb > r.ub) return;
      a.back().push_back(r.lb);
    }
  }
  for (;;) {
    f(a);
    std::size_t i = a.size();
    for (;;) {
      while (i > 0 && a[i - 1].empty()) --i;
      if (i == 0) return;
      std::size_t k = a[i - 1].size();
      while (k > 0 && a[i - 1][k - 1] == domains[i - 1][k - 1].ub) {
        a[i - 1][k - 1] = domains[i - 1][k - 1].lb;
        --k;
      }
      if (k > 0) {
        ++a[i - 1][k - 1];
        break;
      }
      --i;
    }
  }
}

std::string text(const Assignment& a) {
  std::string s;
  for (const auto& group : a) {
    s += "(";
    for (std::size_t k = 0; k < group.size(); ++k) s += (k ? " " : "") + std::to_string(group[k]);
    s += ")";
  }
  return s;
}

// What tandrel asks for, on the values of the decision variables.
struct Symmetry {
  int minValue;
  int maxValue;
  std::vector<int> classSizes;
  std::vector<int> groupOrder;

  int values() const { return maxValue - minValue + 1; }

  // counts[i][j]: how many variables of group i take the value minValue + j.
  std::vector<std::vector<int>> counts(const Assignment& a) const {
    std::vector<std::vector<int>> c(a.size(), std::vector<int>(static_cast<std::size_t>(values())));
    for (std::size_t i = 0; i < a.size(); ++i)
      for (int v : a[i])
        if (minValue <= v && v <= maxValue) ++c[i][static_cast<std::size_t>(v - minValue)];
    return c;
  }

  bool accepts(const Assignment& a) const {
    for (const auto& group : a)
      if (!std::is_sorted(group.begin(), group.end())) return false;
    const auto c = counts(a);
    auto row = [&](int j) {
      std::vector<int> r;
      for (std::size_t p = 0; p < a.size(); ++p)
        r.push_back(c[static_cast<std::size_t>(groupOrder[p])][static_cast<std::size_t>(j)]);
      return r;
    };
    int first = 0;  // index of the first value of the class
    for (int size : classSizes) {
      for (int j = first; j + 1 < first + size; ++j)
        if (row(j) < row(j + 1)) return false;
      first += size;
    }
    return true;
  }

  // Every permutation of the values (as indices 0..values()-1) that moves
  // values only inside their class.
  std::vector<std::vector<int>> valuePermutations() const {
    std::vector<int> identity(static_cast<std::size_t>(values()));
    for (std::size_t j = 0; j < identity.size(); ++j) identity[j] = static_cast<int>(j);
    std::vector<std::vector<int>> perms{identity};
    int first = 0;
    for (int size : classSizes) {
      std::vector<std::vector<int>> next;
      for (const auto& p : perms) {
        std::vector<int> inClass(identity.begin() + first, identity.begin() + first + size);
        do {
          auto q = p;
          std::copy(inClass.begin(), inClass.end(), q.begin() + first);
          next.push_back(q);
        } while (std::next_permutation(inClass.begin(), inClass.end()));
      }
      perms = next;
      first += size;
    }
    return perms;
  }

  // The smallest assignment equal to `a` up to reordering each group and
  // permuting values inside their classes.
  Assignment canonical(const Assignment& a, const std::vector<std::vector<int>>& perms) const {
    Assignment best;
    for (const auto& p : perms) {
      Assignment b = a;
      for (auto& group : b) {
        for (int& v : group)
          if (minValue <= v && v <= maxValue)
            v = minValue + p[static_cast<std::size_t>(v - minValue)];
        std::sort(group.begin(), group.end());
      }
      if (best.empty() || b < best) best = b;
    }
    return best;
  }
};

// The count rows tandrel put into the model: rows[i] is the cards array of
// the distribute constraint over x[i].
std::vector<IloIntVarArray> countRows(IloModel model, IloArray<IloIntVarArray> x) {
  std::vector<IloIntVarArray> rows(static_cast<std::size_t>(x.getSize()));
  for (IloInt c = 0; c < model.getImpl()->getSize(); ++c) {
    auto* d = dynamic_cast<IloDistributeI*>(model.getImpl()->get(c));
    if (!d) continue;
    for (IloInt i = 0; i < x.getSize(); ++i)
      if (d->getVars().getImpl() == x[i].getImpl())
        rows[static_cast<std::size_t>(i)] = d->getCards();
  }
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (!rows[i].getImpl()) ADD_FAILURE() << "no count row for group " << i;
  return rows;
}

// ------------------------------------------------------------------ errors

// A solved model: x[0] <= x[1], plus variables the solver never took over.
struct SolvedModel {
  Env e;
  IloModel model{e.env};
  IloIntVarArray x{e.env, 2, 1, 2};
  IloIntVar stray = newVar(e.env, 1, 2);
  IloNumVar floating{e.env, 0.0, 1.0};
  // A variable of another environment, at the same index as x[0] there.
  Env other;
  IloIntVar foreign = IloIntVarArray(other.env, 1, 1, 2)[0];
  IloSolver solver;

  SolvedModel() {
    model.add(x[0] <= x[1]);
    solver = IloSolver(model, IlcManager::edit);
    EXPECT_TRUE(solver.solve());
  }
};

struct ErrorCase {
  const char* what;
  std::function<void(const SolvedModel&)> action;
  const std::type_info& type;
  const char* text;  // as written by print
};

TEST(SolverErrors, RaiseTheirExactTypeAndText) {
  const ErrorCase cases[] = {
      {"solve on an empty solver", [](const SolvedModel&) { (void)IloSolver().solve(); },
       typeid(IloSolver::EmptyHandle), "IloSolver is a empty handle"},
      {"getIntValue on an empty solver",
       [](const SolvedModel& m) { (void)IloSolver().getIntValue(m.x[0]); },
       typeid(IloSolver::EmptyHandle), "IloSolver is a empty handle"},
      {"printInformation on an empty solver",
       [](const SolvedModel&) { IloSolver().printInformation(); }, typeid(IloSolver::EmptyHandle),
       "IloSolver is a empty handle"},
      {"getIntValue of an empty variable handle",
       [](const SolvedModel& m) { (void)m.solver.getIntValue(IloNumVar()); },
       typeid(IloSolver::EmptyHandle), "Empty variable handle"},
      {"getIntValue of a variable in no constraint",
       [](const SolvedModel& m) { (void)m.solver.getIntValue(m.stray); },
       typeid(IloSolver::ObjectNotExtracted),
       "Solver: the argument has not been extracted in IloSolver::getIntValue\n"},
      {"getIntValue of a variable of another environment",
       [](const SolvedModel& m) { (void)m.solver.getIntValue(m.foreign); },
       typeid(IloSolver::ObjectNotExtracted),
       "Solver: the argument has not been extracted in IloSolver::getIntValue\n"},
      {"getIntValue of a floating variable",
       [](const SolvedModel& m) { (void)m.solver.getIntValue(m.floating); },
       typeid(IloSolver::VariableShouldBeInteger),
       "Solver: the variable should be of type integer in IloSolver::getIntValue\n"},
      {"out on an empty solver", [](const SolvedModel&) { (void)IloSolver().out(); },
       typeid(IloWrongUsage), "IloAlgorithm: Using empty handle"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    SolvedModel m;
    CapturedStreams streams;
    EXPECT_TRUE(raisesExactly([&] { c.action(m); }, c.type, c.text));
    EXPECT_EQ(streams.out(), "");
    EXPECT_EQ(streams.err(), "");
  }
}

// Constraints the engine itself refuses when it takes them over: the cause
// goes to the warning stream with one more line end, and solve raises
// ExtractFailure with the constraint's class name.
TEST(SolverErrors, EngineRefusalsFailExtraction) {
  struct Refusal {
    const char* what;
    std::function<void(IloEnv, IloEnv other, IloModel)> add;
    const char* className;
    const char* cause;
  };
  const Refusal cases[] = {
      {"an ordering of two empty rows: tandrel with no groups and a class of two values",
       [](IloEnv env, IloEnv, IloModel model) {
         tandrel(env, model, IloArray<IloIntVarArray>(env, 0), 1, 2, {2}, {});
       },
       "IloLexicographicI", "Solver Error : (5) IlcLex Constraint bad array size 0\n\n"},
      {"a floating variable in an ordering",
       [](IloEnv env, IloEnv, IloModel model) {
         model.add(IloNumVar(env, 0.0, 1.0) <= newVar(env, 0, 1));
       },
       "IloNumLeI", "Solver Error : (3) IloNumLeI floating variable\n\n"},
      {"a variable of another environment in a lexicographic ordering",
       [](IloEnv env, IloEnv other, IloModel model) {
         model.add(
             IloLexicographic(env, IloIntVarArray(env, 1, 0, 1), IloIntVarArray(other, 1, 0, 1)));
       },
       "IloLexicographicI",
       "Solver Error : (3) IloLexicographicI variable of another environment\n\n"},
      {"a value twice in a distribute's table",
       [](IloEnv env, IloEnv, IloModel model) {
         IloIntArray values(env, 2);
         values[0] = 1;
         values[1] = 1;
         model.add(IloDistribute(env, IloIntVarArray(env, 2, 0, 2), values,
                                 IloIntVarArray(env, 2, 1, 2)));
       },
       "IloDistributeI", "Solver Error : (4) IlcDistribute repeated value 1\n\n"},
      {"rows of unequal length",
       [](IloEnv env, IloEnv, IloModel model) {
         model.add(
             IloLexicographic(env, IloIntVarArray(env, 2, 0, 1), IloIntVarArray(env, 1, 0, 1)));
       },
       "IloLexicographicI", "Solver Error : (5) IlcLex Constraint bad array size 2\n\n"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    Env e, other;
    IloModel model(e.env);
    IloSolver solver(model, IlcManager::edit);
    c.add(e.env, other.env, model);
    CapturedStreams streams;
    EXPECT_KIT_ERROR(solver.solve(), IloAlgorithm::ExtractFailure, c.className);
    EXPECT_EQ(streams.err(), c.cause);
    EXPECT_EQ(streams.out(), "");
  }
}

TEST(SolverErrors, NoValueWithoutASolution) {
  Env e;
  IloModel model(e.env);
  IloIntVarArray x(e.env, 2, 1, 2);
  model.add(x[0] <= x[1]);
  IloSolver solver(model, IlcManager::edit);
  // Taken over, never solved.
  EXPECT_KIT_ERROR(solver.getIntValue(x[0]), IloSolver::SolverErrorException,
                   "Solver Error : (8) IloSolver::getIntValue no solution\n");
}

// A distribute constraint given no values counts the value k in cards[k];
// a variable whose domain is empty leaves the model without a solution.
TEST(SolverMeaning, DistributeWithoutValuesAndEmptyDomains) {
  Env e;
  IloModel model(e.env);
  IloIntVarArray cards(e.env, 3, 0, 5);
  IloIntVarArray vars(e.env, 2);
  vars[0] = newVar(e.env, 2, 2);
  vars[1] = newVar(e.env, 1, 1);
  model.add(IloDistribute(e.env, cards, IloIntArray(e.env, 0), vars));
  IloSolver solver(model, IlcManager::edit);
  ASSERT_TRUE(solver.solve());
  EXPECT_EQ(solver.getIntValue(cards[0]), 0);
  EXPECT_EQ(solver.getIntValue(cards[1]), 1);
  EXPECT_EQ(solver.getIntValue(cards[2]), 1);

  model.add(newVar(e.env, 3, 2) <= vars[0]);
  EXPECT_FALSE(solver.solve());
}

// ------------------------------------------------- the routine's meaning

struct Instance {
  const char* name;
  std::vector<int> groupSizes;
  Range domain;  // of every decision variable
  Symmetry symmetry;
};

// Solves tandrel's constraints with every decision variable fixed to its
// value in `a`. When a solution is found, `counts` receives the values of the
// count rows.
bool solveFixed(const Symmetry& s, const Assignment& a, std::vector<std::vector<IloInt>>& counts) {
  Env e;
  IloModel model(e.env);
  IloSolver solver(model, IlcManager::edit);
  Domains fixed;
  for (const auto& group : a) {
    fixed.emplace_back();
    for (int v : group) fixed.back().push_back({v, v});
  }
  IloArray<IloIntVarArray> x = makeGroups(e.env, fixed);
  tandrel(e.env, model, x, s.minValue, s.maxValue, s.classSizes, s.groupOrder);
  if (!solver.solve()) return false;
  counts.clear();
  for (IloIntVarArray row : countRows(model, x)) {
    counts.emplace_back();
    for (IloInt j = 0; row.getImpl() && j < row.getSize(); ++j)
      counts.back().push_back(solver.getIntValue(row[j]));
  }
  return true;
}

TEST(TandrelThroughEngine, AcceptsExactlyOneAssignmentOfEachSymmetryClass) {
  const Instance instances[] = {
      {"two groups, classes {2,1}", {2, 2}, {1, 3}, {1, 3, {2, 1}, {0, 1}}},
      {"two groups, one class", {2, 2}, {1, 3}, {1, 3, {3}, {0, 1}}},
      {"three groups over two values", {2, 1, 2}, {1, 2}, {1, 2, {2}, {0, 1, 2}}},
      {"one group of three", {3}, {1, 3}, {1, 3, {3}, {0}}},
      {"groups compared in reverse", {3, 2}, {1, 3}, {1, 3, {3}, {1, 0}}},
      {"a class of size 0", {2, 2}, {1, 3}, {1, 3, {1, 0, 2}, {0, 1}}},
      {"classes leave a value out", {2, 2}, {1, 3}, {1, 3, {2, 0}, {1, 0}}},
      {"an empty group", {0, 2}, {1, 2}, {1, 2, {2}, {0, 1}}},
      {"values outside the range, one group", {3}, {0, 3}, {1, 3, {3}, {0}}},
      {"values outside the range, two groups", {2, 2}, {0, 4}, {1, 3, {3}, {0, 1}}},
  };
  for (const Instance& in : instances) {
    SCOPED_TRACE(in.name);
    const Symmetry& s = in.symmetry;
    Domains domains;
    for (int size : in.groupSizes)
      domains.push_back(std::vector<Range>(static_cast<std::size_t>(size), in.domain));
    const bool allInRange = in.domain.lb == s.minValue && in.domain.ub == s.maxValue;
    const auto perms = s.valuePermutations();

    std::vector<std::string> wrong;
    std::map<Assignment, int> acceptedPerClass;
    forEachAssignment(domains, [&](const Assignment& a) {
      std::vector<std::vector<IloInt>> counts;
      const bool solved = solveFixed(s, a, counts);
      if (solved != s.accepts(a)) {
        wrong.push_back(text(a) + (solved ? " solved" : " not solved"));
        return;
      }
      if (solved) {
        std::vector<std::vector<IloInt>> expected;
        for (const auto& row : s.counts(a)) expected.emplace_back(row.begin(), row.end());
        if (counts != expected) wrong.push_back(text(a) + ": wrong count values");
      }
      if (allInRange) acceptedPerClass[s.canonical(a, perms)] += solved ? 1 : 0;
    });
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong, first " << wrong.front();

    for (const auto& [representative, accepted] : acceptedPerClass)
      EXPECT_EQ(accepted, 1) << "symmetry class of " << text(representative);
  }
}

// ----------------------------------------------------- labelling order

// The variables of a solution in the order the engine meets them: decision
// variables of groups of two or more through their orderings; then, group by
// group, a distribute meets its group's variables not met yet and its count
// row. Built from a brute-force enumeration: the smallest such vector over all
// assignments `s` accepts, compared element by element, is the first solution
// of a depth-first search that labels in that order, smallest value first.
std::vector<int> firstSolutionByBruteForce(
    const Domains& domains, const Symmetry& s,
    const std::function<std::vector<int>(const Assignment&, const Symmetry&)>& order) {
  std::vector<int> best;
  forEachAssignment(domains, [&](const Assignment& a) {
    if (!s.accepts(a)) return;
    std::vector<int> v = order(a, s);
    if (best.empty() || v < best) best = v;
  });
  return best;
}

std::vector<int> inMetOrder(const Assignment& a, const Symmetry& s) {
  std::vector<int> v;
  for (const auto& group : a)
    if (group.size() >= 2) v.insert(v.end(), group.begin(), group.end());
  const auto counts = s.counts(a);
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].size() < 2) v.insert(v.end(), a[i].begin(), a[i].end());
    v.insert(v.end(), counts[i].begin(), counts[i].end());
  }
  return v;
}

// The same variables in the order they were created: all decision variables
// group by group, then the count rows.
std::vector<int> inCreationOrder(const Assignment& a, const Symmetry& s) {
  std::vector<int> v;
  for (const auto& group : a) v.insert(v.end(), group.begin(), group.end());
  for (const auto& row : s.counts(a)) v.insert(v.end(), row.begin(), row.end());
  return v;
}

// The engine's values of the same variables, in met order.
std::vector<int> solverValuesInMetOrder(const IloSolver& solver, IloModel model,
                                        IloArray<IloIntVarArray> x) {
  std::vector<int> v;
  auto add = [&](IloIntVar var) { v.push_back(static_cast<int>(solver.getIntValue(var))); };
  for (IloInt i = 0; i < x.getSize(); ++i)
    if (x[i].getSize() >= 2)
      for (IloInt k = 0; k < x[i].getSize(); ++k) add(x[i][k]);
  const auto rows = countRows(model, x);
  for (IloInt i = 0; i < x.getSize(); ++i) {
    if (x[i].getSize() < 2)
      for (IloInt k = 0; k < x[i].getSize(); ++k) add(x[i][k]);
    for (IloInt j = 0; j < rows[static_cast<std::size_t>(i)].getSize(); ++j)
      add(rows[static_cast<std::size_t>(i)][j]);
  }
  return v;
}

TEST(TandrelThroughEngine, FirstSolutionFollowsTheOrderVariablesAreMet) {
  // x[0] is a single variable, so it is met after x[1], through its
  // distribute. Values 1..3, classes {1} and {2, 3}: the occurrence row of 3,
  // (y0[3], y1[3]), is no greater than that of 2.
  const Domains domains{{{1, 3}}, {{1, 3}, {3, 3}}};
  const Symmetry s{1, 3, {1, 2}, {0, 1}};
  Env e;
  IloModel model(e.env);
  IloSolver solver(model, IlcManager::edit);
  IloArray<IloIntVarArray> x = makeGroups(e.env, domains);
  tandrel(e.env, model, x, s.minValue, s.maxValue, s.classSizes, s.groupOrder);
  ASSERT_TRUE(solver.solve());

  // Met order x[1][0], x[1][1], x[0][0], y0, y1. x[1][0] = 1 comes first;
  // with x[1][1] = 3 that makes y1 = (1, 0, 1), so x[0][0] = 1 would give
  // row(3) = (0, 1) > row(2) = (0, 0), and x[0][0] = 2 is the first value left.
  const std::vector<int> byHand{1, 3, 2, /*y0*/ 0, 1, 0, /*y1*/ 1, 0, 1};
  EXPECT_EQ(firstSolutionByBruteForce(domains, s, inMetOrder), byHand);
  EXPECT_EQ(solverValuesInMetOrder(solver, model, x), byHand);

  // The instance tells the orders apart: labelling in order of creation
  // would start with x[0][0] = 1 and end elsewhere.
  const std::vector<int> creationFirst = firstSolutionByBruteForce(domains, s, inCreationOrder);
  EXPECT_EQ(creationFirst, (std::vector<int>{1, 2, 3, 1, 0, 0, 0, 1, 1}));
}

TEST(TandrelThroughEngine, SolvesAgainWithAConstraintAddedAfterTheFirstSolve) {
  Env e;
  IloModel model(e.env);
  IloSolver solver(model, IlcManager::edit);
  // Two groups of two over 1..4, classes {1, 2} and {3, 4}.
  IloArray<IloIntVarArray> x(e.env, 2);
  for (IloInt i = 0; i < 2; ++i) x[i] = IloIntVarArray(e.env, 2, 1, 4);
  tandrel(e.env, model, x, 1, 4, {2, 2}, {0, 1});
  const auto rows = countRows(model, x);

  ASSERT_TRUE(solver.solve());
  for (IloInt i = 0; i < 2; ++i)
    for (IloInt k = 0; k < 2; ++k) EXPECT_EQ(solver.getIntValue(x[i][k]), 1);
  EXPECT_EQ(solver.getIntValue(rows[0][0]), 2);
  EXPECT_EQ(solver.getIntValue(rows[0][1]), 0);

  // x[0][0] >= 2 empties value 1 in group 0, so value 2 must be empty there
  // too (its row may not exceed that of 1): group 0 moves to the other class.
  model.add(newVar(e.env, 2, 2) <= x[0][0]);
  ASSERT_TRUE(solver.solve());
  const std::vector<IloInt> expected{3, 3, 1, 1};
  std::vector<IloInt> values;
  for (IloInt i = 0; i < 2; ++i)
    for (IloInt k = 0; k < 2; ++k) values.push_back(solver.getIntValue(x[i][k]));
  EXPECT_EQ(values, expected);
  EXPECT_EQ(solver.getIntValue(rows[0][0]), 0);
  EXPECT_EQ(solver.getIntValue(rows[0][2]), 2);
  EXPECT_EQ(solver.getIntValue(rows[1][0]), 2);
}

// ------------------------------------------- off the demonstration's road

// An array holding the given variables themselves.
IloIntVarArray arrayOf(IloEnv env, std::initializer_list<IloIntVar> vars) {
  IloIntVarArray array(env, static_cast<IloInt>(vars.size()));
  IloInt i = 0;
  for (const IloIntVar& var : vars) array[i++] = var;
  return array;
}

std::vector<IloInt> valuesOf(const IloSolver& solver, IloIntVarArray vars) {
  std::vector<IloInt> values;
  for (IloInt i = 0; i < vars.getSize(); ++i) values.push_back(solver.getIntValue(vars[i]));
  return values;
}

// Models whose first solution shows the order in which the engine meets
// variables, or which variables a constraint holds. `build` returns the
// variables whose values are compared.
TEST(SolverMeaning, FirstSolutions) {
  struct Case {
    const char* what;
    std::function<IloIntVarArray(IloEnv, IloModel)> build;
    std::vector<IloInt> first;
  };
  const Case cases[] = {
      // Meeting the count row first would label y[0][0] = 0 and y[0][1] = 0
      // and leave x = 3.
      {"a distribute meets its counted variables before its counts",
       [](IloEnv env, IloModel model) {
         IloArray<IloIntVarArray> x(env, 1);
         x[0] = IloIntVarArray(env, 1, 1, 3);
         tandrel(env, model, x, 1, 3, {}, {0});
         return x[0];
       },
       {1}},
      // The ordering holds at index 0 whatever v and w are; then exactly
      // one of v and w is 1, and the one met first gets 0.
      {"a lexicographic ordering meets its first row before its second",
       [](IloEnv env, IloModel model) {
         const IloIntVar v = newVar(env, 0, 1), w = newVar(env, 0, 1);
         model.add(IloLexicographic(env, arrayOf(env, {newVar(env, 0, 0), v}),
                                    arrayOf(env, {newVar(env, 1, 1), w})));
         IloIntArray one(env, 1);
         one[0] = 1;
         model.add(
             IloDistribute(env, arrayOf(env, {newVar(env, 1, 1)}), one, arrayOf(env, {w, v})));
         return arrayOf(env, {v, w});
       },
       {0, 1}},
      {"a lexicographic ordering keeps the variables its arrays held when built",
       [](IloEnv env, IloModel model) {
         const IloIntVar p = newVar(env, 1, 1), q = newVar(env, 0, 1);
         IloIntVarArray first = arrayOf(env, {p});
         const IloConstraint lex = IloLexicographic(env, first, arrayOf(env, {q}));
         first[0] = newVar(env, 0, 0);  // r <= q would let q be 0
         model.add(lex);
         return arrayOf(env, {p, q});
       },
       {1, 1}},
      {"a variable twice in a group is counted twice",
       [](IloEnv env, IloModel model) {
         const IloIntVar v = newVar(env, 1, 2);
         IloArray<IloIntVarArray> x(env, 1);
         x[0] = arrayOf(env, {v, v});
         tandrel(env, model, x, 1, 2, {2}, {0});
         const IloIntVarArray counts = countRows(model, x)[0];
         return arrayOf(env, {v, counts[0], counts[1]});
       },
       {1, 2, 0}},
      // The values outside the table are counted through one value outside
      // it, which here lies between the two.
      {"a value table at both of the engine's limits",
       [](IloEnv env, IloModel model) {
         const IloIntVar v = newVar(env, 0, 2);
         const IloIntVarArray cards(env, 2, 0, 1);
         IloIntArray limits(env, 2);
         limits[0] = -2147483646;
         limits[1] = 2147483646;
         model.add(IloDistribute(env, cards, limits, arrayOf(env, {v})));
         return arrayOf(env, {v, cards[0], cards[1]});
       },
       {0, 0, 0}},
      {"a distribute with no count and no counted variables holds",
       [](IloEnv env, IloModel model) {
         const IloIntVar v = newVar(env, 2, 3);
         model.add(v <= v);
         model.add(IloDistribute(env, IloIntVarArray(env, 0), IloIntArray(env, 0),
                                 IloIntVarArray(env, 0)));
         return arrayOf(env, {v});
       },
       {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Env e;
    IloModel model(e.env);
    IloSolver solver(model, IlcManager::edit);
    const IloIntVarArray read = c.build(e.env, model);
    ASSERT_TRUE(solver.solve());
    EXPECT_EQ(valuesOf(solver, read), c.first);
  }
}

// tandrel on two groups of five whose domains reach far outside its values
// 1..6: the values outside are counted nowhere, and labelling takes the
// smallest one. What the engine posts must not grow with the domains.
TEST(SolverDomains, GroupsFarOutsideTheValueTable) {
  struct Case {
    IloInt lb, ub;
    IloInt first;                // every decision variable's first value
    std::vector<IloInt> counts;  // each group's count row
  };
  const Case cases[] = {
      {1, 1000000000, 1, {5, 0, 0, 0, 0, 0}},
      {-1000000000, 6, -1000000000, {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lb) + ".." + std::to_string(c.ub));
    Env e;
    IloModel model(e.env);
    IloSolver solver(model, IlcManager::edit);
    IloArray<IloIntVarArray> x(e.env, 2);
    for (IloInt i = 0; i < 2; ++i) x[i] = IloIntVarArray(e.env, 5, c.lb, c.ub);
    tandrel(e.env, model, x, 1, 6, {3, 3}, {0, 1});
    ASSERT_TRUE(solver.solve());
    const auto rows = countRows(model, x);
    for (IloInt i = 0; i < 2; ++i) {
      EXPECT_EQ(valuesOf(solver, x[i]), std::vector<IloInt>(5, c.first));
      EXPECT_EQ(valuesOf(solver, rows[static_cast<std::size_t>(i)]), c.counts);
    }
  }
}

// Gecode's integer limits are the engine's: the bounds at the limits are
// taken, one beyond is refused. An empty domain is no error, wherever it
// lies: the model has no solution.
TEST(SolverDomains, BoundsAtTheEnginesLimits) {
  constexpr IloInt min = -2147483646, max = 2147483646;
  enum Outcome { Solved, NoSolution, Refused };
  struct Case {
    IloInt lb, ub;
    Outcome outcome;
    const char* cause;  // on the warning stream, when refused
  };
  const Case cases[] = {
      {min, min, Solved, ""},
      {max, max, Solved, ""},
      {min - 1, min, Refused, "Solver Error : (3) IloNumLeI domain out of range -2147483647\n\n"},
      {max, max + 1, Refused, "Solver Error : (3) IloNumLeI domain out of range 2147483647\n\n"},
      {min, min - 1, NoSolution, ""},
      {max + 1, max, NoSolution, ""},
      {min - 2, min - 3, NoSolution, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lb) + ".." + std::to_string(c.ub));
    Env e;
    IloModel model(e.env);
    IloSolver solver(model, IlcManager::edit);
    const IloIntVar v = newVar(e.env, c.lb, c.ub);
    model.add(v <= v);
    CapturedStreams streams;
    switch (c.outcome) {
      case Solved:
        ASSERT_TRUE(solver.solve());
        EXPECT_EQ(solver.getIntValue(v), c.lb);
        break;
      case NoSolution:
        EXPECT_FALSE(solver.solve());
        break;
      case Refused:
        EXPECT_KIT_ERROR(solver.solve(), IloAlgorithm::ExtractFailure, "IloNumLeI");
        break;
    }
    EXPECT_EQ(streams.err(), c.cause);
  }
}

// Domains that reach one value past either end of the value table.
TEST(SolverDomains, OneValuePastTheTable) {
  for (const auto& [lb, ub] : {std::pair<IloInt, IloInt>{0, 6}, {1, 7}}) {
    SCOPED_TRACE(std::to_string(lb) + ".." + std::to_string(ub));
    Env e;
    IloModel model(e.env);
    IloSolver solver(model, IlcManager::edit);
    IloArray<IloIntVarArray> x(e.env, 1);
    x[0] = IloIntVarArray(e.env, 2, lb, ub);
    tandrel(e.env, model, x, 1, 6, {6}, {0});
    ASSERT_TRUE(solver.solve());
    EXPECT_EQ(valuesOf(solver, x[0]), std::vector<IloInt>(2, lb));
  }
}

// A solver that has found x = (1, 1) for x[0] <= x[1] over 1..3.
class SolverAfterAFailure : public ::testing::Test {
protected:
  void SetUp() override {
    model.add(x[0] <= x[1]);
    ASSERT_TRUE(solver.solve());
  }

  Env e;
  IloModel model{e.env};
  IloSolver solver{model, IlcManager::edit};
  IloIntVarArray x{e.env, 2, 1, 3};
};

TEST_F(SolverAfterAFailure, KeepsTheLastSolutionUntilAnotherIsFound) {
  // x[1] >= 4 cannot hold.
  const IloIntVar four = newVar(e.env, 4, 4);
  model.add(four <= x[1]);
  EXPECT_FALSE(solver.solve());
  EXPECT_EQ(valuesOf(solver, x), (std::vector<IloInt>{1, 1}));
  // A variable first met after that solution has no value in it.
  EXPECT_KIT_ERROR(solver.getIntValue(four), IloSolver::SolverErrorException,
                   "Solver Error : (8) IloSolver::getIntValue no solution\n");
}

TEST_F(SolverAfterAFailure, ARefusedTakeOverLeavesTheSolverAsItWas) {
  // New variables are met, then an ordering of empty rows is refused.
  IloIntVarArray later(e.env, 2, 1, 2);
  model.add(later[0] <= later[1]);
  model.add(IloLexicographic(e.env, IloIntVarArray(e.env, 0), IloIntVarArray(e.env, 0)));
  CapturedStreams streams;
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    EXPECT_KIT_ERROR(solver.solve(), IloAlgorithm::ExtractFailure, "IloLexicographicI");
    EXPECT_EQ(valuesOf(solver, x), (std::vector<IloInt>{1, 1}));
    EXPECT_KIT_ERROR(solver.getIntValue(later[0]), IloSolver::SolverErrorException,
                     "Solver Error : (8) IloSolver::getIntValue no solution\n");
  }
}

}  // namespace
