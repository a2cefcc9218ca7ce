#include "kit/posting.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace IlcPosting {

using namespace Gecode;

IntVar makeVariable(Space& home, long lb, long ub) {
  if (lb > ub) {
    home.fail();
    return IntVar(home, 0, 0);
  }
  return IntVar(home, static_cast<int>(lb), static_cast<int>(ub));
}

void postOrdering(Space& home, IntVar left, IntVar right) { rel(home, left, IRT_LQ, right); }

void postLexicographic(Space& home, const IntVarArgs& first, const IntVarArgs& second) {
  rel(home, first, IRT_LQ, second);
}

namespace {

// How strongly the cardinality constraint propagates. Value propagation,
// Gecode's default, wakes only when a counted variable is fixed: the count
// variables keep their bounds until then, and the lexicographic orderings
// of the count rows cut nothing ahead of the labelling. Bounds propagation
// narrows the counts at every change. Over 100 draws of the benchmark's
// failing family at each of five sizes, value propagation reached 200,000
// nodes on 15 to 91 of them, bounds propagation on none but 8 at the
// largest size; the family's former members (200,000 to 520,000 fails)
// fail at the root. Bounds propagation costs a deep search without fails
// 2 to 5 times the time per node (100 groups of 100 over 50 values: 23 ms
// against 105 to 127 ms to the first solution).
constexpr IntPropLevel kCountLevel = IPL_BND;

// Whether `sorted` (ascending, distinct) holds every value of [a, b].
bool covers(const std::vector<int>& sorted, int a, int b) {
  const auto at = std::lower_bound(sorted.begin(), sorted.end(), a);
  const long span = static_cast<long>(b) - a;
  return at != sorted.end() && *at == a && sorted.end() - at > span && at[span] == b;
}

// Whether every value `var` can take is in `sorted`.
bool within(const std::vector<int>& sorted, const IntVar& var) {
  for (IntVarRanges range(var); range(); ++range)
    if (!covers(sorted, range.min(), range.max())) return false;
  return true;
}

// Whether vars[i] is an unassigned variable that occurs at an earlier
// position too, for every i.
std::vector<bool> repeats(const IntVarArgs& vars) {
  std::vector<std::pair<const void*, int>> byVariable;
  for (int i = 0; i < vars.size(); ++i)
    if (!vars[i].assigned()) byVariable.emplace_back(vars[i].varimp(), i);
  std::sort(byVariable.begin(), byVariable.end());
  std::vector<bool> again(static_cast<std::size_t>(vars.size()), false);
  for (std::size_t p = 1; p < byVariable.size(); ++p)
    if (byVariable[p].first == byVariable[p - 1].first)
      again[static_cast<std::size_t>(byVariable[p].second)] = true;
  return again;
}

// A value within Gecode's limits that `sorted` (ascending, distinct) does
// not hold; there is one unless the table holds every such value.
int valueOutside(const std::vector<int>& sorted) {
  if (sorted.front() > Int::Limits::min) return sorted.front() - 1;
  const auto gap = std::adjacent_find(sorted.begin(), sorted.end(),
                                      [](int a, int b) { return long{b} - a > 1; });
  return gap != sorted.end() ? *gap + 1 : sorted.back() + 1;
}

}  // namespace

int postDistribute(Space& home, const IntVarArgs& vars, const IntVarArgs& cards,
                   const IntArgs& values) {
  // Nothing is counted: the counted variables are free.
  if (cards.size() == 0) return 0;
  std::vector<int> sorted(values.begin(), values.end());
  std::sort(sorted.begin(), sorted.end());

  // Gecode's cardinality constraint takes each unassigned variable once and
  // lets no variable take a value outside the table. So a variable that
  // occurs again, from its second position on, and one that can take a value
  // outside the table are counted through a variable of their own,
  // counted[i], channelled to vars[i].
  const std::vector<bool> again = repeats(vars);
  std::vector<int> own;
  bool outside = false;
  for (int i = 0; i < vars.size(); ++i) {
    const bool in = within(sorted, vars[i]);
    outside = outside || !in;
    if (again[static_cast<std::size_t>(i)] || !in) own.push_back(i);
  }
  if (own.empty()) {
    count(home, vars, cards, values, kCountLevel);
    return 0;
  }

  // counted[i] stands for every value outside the table by one value
  // outside it, counted by one count variable of its own: the cost depends
  // on the table, not on how far the domains reach.
  IntVarArgs counted(vars);
  IntVarArgs allCards(cards);
  IntArgs allValues(values);
  const IntSet table{IntArgs(sorted)};
  if (outside) {
    allValues << valueOutside(sorted);
    allCards << IntVar(home, 0, vars.size());
  }
  const IntSet targets{allValues};
  for (const int i : own) {
    counted[i] = IntVar(home, targets);
    BoolVar inTable(home, 0, 1);
    dom(home, vars[i], table, inTable);
    dom(home, counted[i], table, inTable);
    rel(home, vars[i], IRT_EQ, counted[i], Reify(inTable, RM_IMP), IPL_DOM);
  }
  count(home, counted, allCards, allValues, kCountLevel);
  return 2 * static_cast<int>(own.size()) + (outside ? 1 : 0);
}

}  // namespace IlcPosting
