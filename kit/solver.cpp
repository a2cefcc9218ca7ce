// The search engine on Gecode.
//
// Taking a constraint over checks it and meets its variables; every
// variable gets its place in the solver's order the first time it is met,
// and that order is the labelling order. A search then posts everything
// taken over into a fresh Gecode space and runs depth-first search on it.
#include "kit/solver.h"

#include <malloc.h>
#include <sys/times.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <gecode/int.hh>
#include <gecode/search.hh>
#include <iostream>
#include <memory>
#include <new>
#include <vector>

#include "kit/posting.h"
#include "kit/search_options.h"

void IlcManager::editTag() {}
void IlcManager::noEditTag() {}
const IlcManager::Mode IlcManager::edit = &IlcManager::editTag;
const IlcManager::Mode IlcManager::noEdit = &IlcManager::noEditTag;

// ------------------------------------------------------------------ errors

void IloSolver::OperationError::print(std::ostream& out) const {
  out << getMessage() << _operation << std::endl;
}

namespace {

// Copies `text` into `to`, cut to fit.
template <std::size_t N>
void copyText(char (&to)[N], const char* text) {
  std::snprintf(to, N, "%s", text ? text : "");
}

}  // namespace

IloSolver::SolverErrorException::SolverErrorException(int code, const char* function,
                                                      const char* message) noexcept
    : IloException("Solver Error"), _code(code), _hasValue(false), _value(0) {
  copyText(_function, function);
  copyText(_engineMessage, message);
}

IloSolver::SolverErrorException::SolverErrorException(int code, const char* function,
                                                      const char* message, IloInt value) noexcept
    : SolverErrorException(code, function, message) {
  _hasValue = true;
  _value = value;
}

void IloSolver::SolverErrorException::print(std::ostream& out) const {
  out << "Solver Error : (" << _code << ") " << _function << ' ' << _engineMessage;
  if (_hasValue) out << ' ' << _value;
  out << std::endl;
}

namespace {

// The engine's error codes.
enum ErrorCode {
  kBadDomain = 3,     // a variable the engine cannot take over
  kBadValues = 4,     // a distribute's value table: a value twice, or out of range
  kBadArraySize = 5,  // arrays of a lexicographic ordering
  kSearchError = 7,   // Gecode refused something during the search
  kNoValue = 8,       // a value asked for that no solution in place holds
};

// The search's commit and adaptive distances (kit/search_options.h).
using IlcPosting::SearchSpace;
using IlcSearchOptions::kAdaptiveDistance;
using IlcSearchOptions::kCommitDistance;

// Processor time in user mode, in seconds.
double userSeconds() {
  struct tms now;
  times(&now);
  return static_cast<double>(now.tms_utime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Bytes the process holds on the heap; 0 where the allocator cannot tell
// (under a sanitizer, for one).
std::size_t heapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

std::size_t heapSince(std::size_t base) {
  const std::size_t now = heapInUse();
  return now > base ? now - base : 0;
}

// Calls `f` with the constraint as its concrete class. `f` needs an
// overload for every kind, and every kind needs its case here: a kind
// missing from either does not compile (-Werror=switch).
template <class F>
decltype(auto) visit(const IloExtractableI& constraint, F&& f) {
  switch (constraint.getKind()) {
    case IloExtractableI::NumLe:
      return f(static_cast<const IloNumLeI&>(constraint));
    case IloExtractableI::Distribute:
      return f(static_cast<const IloDistributeI&>(constraint));
    case IloExtractableI::Lexicographic:
      return f(static_cast<const IloLexicographicI&>(constraint));
  }
  __builtin_unreachable();  // every constraint is of one of the kinds
}

IloNumVarI* variableOf(const IloNumExprI* expr) {
  return static_cast<IloNumVarI*>(const_cast<IloNumExprI*>(expr));
}
IloNumVarI* variableOf(const IloNumExprArg& arg) { return variableOf(arg.getImpl()); }

template <class Meet>
void meetVariablesOf(const IloNumLeI& c, Meet& meet) {
  IlcPosting::meetOrdering(c.getLeft(), c.getRight(), meet);
}
template <class Meet>
void meetVariablesOf(const IloDistributeI& c, Meet& meet) {
  IlcPosting::meetDistribute(c.getVars(), c.getCards(), meet);
}
template <class Meet>
void meetVariablesOf(const IloLexicographicI& c, Meet& meet) {
  IlcPosting::meetLexicographic(c.getFirst(), c.getSecond(), meet);
}

// Calls `meet` on each variable of the constraint, in the order in which
// the solver meets them (kit/posting.h).
template <class Meet>
void meetVariables(const IloExtractableI& constraint, Meet meet) {
  auto onVariable = [&](const auto& var) { meet(variableOf(var)); };
  visit(constraint, [&](const auto& c) { meetVariablesOf(c, onVariable); });
}

// ------------------------------------------------- refusals at take-over

using Refusal = IloSolver::SolverErrorException;

// Raises the engine's error when it cannot take the variable over: one of
// another environment (the arrays of a distribute or a lexicographic
// ordering may hold one), a floating one, or one whose domain Gecode cannot
// represent. An empty domain is no error: it leaves the model without a
// solution.
void checkVariable(const IloExtractableI& constraint, const IloNumVarI& var) {
  if (var.getEnv() != constraint.getEnv())
    throw Refusal(kBadDomain, constraint.getClassName(), "variable of another environment");
  if (!var.isInteger()) throw Refusal(kBadDomain, constraint.getClassName(), "floating variable");
  if (var.getLb() > var.getUb()) return;
  if (var.getLb() < Gecode::Int::Limits::min)
    throw Refusal(kBadDomain, constraint.getClassName(), "domain out of range", var.getLb());
  if (var.getUb() > Gecode::Int::Limits::max)
    throw Refusal(kBadDomain, constraint.getClassName(), "domain out of range", var.getUb());
}

void checkConstraint(const IloNumLeI&) {}

void checkConstraint(const IloDistributeI& c) {
  const IloIntArray table = c.getValues();
  for (IloInt k = 0; k < table.getSize(); ++k)
    if (table[k] < Gecode::Int::Limits::min || table[k] > Gecode::Int::Limits::max)
      throw Refusal(kBadValues, "IlcDistribute", "value out of range", table[k]);
  // Values in ascending order, as a value table mostly is, are distinct.
  bool ascending = true;
  for (IloInt k = 1; k < table.getSize() && ascending; ++k) ascending = table[k - 1] < table[k];
  if (ascending) return;
  std::vector<IloInt> values(&table[0], &table[0] + table.getSize());
  std::sort(values.begin(), values.end());
  const auto repeated = std::adjacent_find(values.begin(), values.end());
  if (repeated != values.end())
    throw Refusal(kBadValues, "IlcDistribute", "repeated value", *repeated);
}

void checkConstraint(const IloLexicographicI& c) {
  const IloInt size = c.getFirst().getSize();
  if (size == 0 || size != c.getSecond().getSize())
    throw Refusal(kBadArraySize, "IlcLex Constraint", "bad array size", size);
}

// ---------------------------------------------------------------- posting

// A space being built, and the way from a kit variable to its Gecode
// variable there.
struct Home {
  SearchSpace& space;
  const IloEnvVector<int>& placeOf;  // by variable index

  Gecode::IntVar var(const IloNumExprArg& arg) const { return var(arg.getImpl()); }
  Gecode::IntVar var(const IloNumExprI* expr) const {
    return space.vars[placeOf[variableOf(expr)->getIndex()]];
  }
  template <class Array>
  Gecode::IntVarArgs vars(const Array& array) const {
    Gecode::IntVarArgs made(static_cast<int>(array.getSize()));
    for (IloInt i = 0; i < array.getSize(); ++i) made[static_cast<int>(i)] = var(array[i]);
    return made;
  }
};

// Each posts one kind of constraint and returns the number of Gecode
// variables it made beyond the kit's.
int post(const Home& home, const IloNumLeI& c) {
  IlcPosting::postOrdering(home.space, home.var(c.getLeft()), home.var(c.getRight()));
  return 0;
}

int post(const Home& home, const IloDistributeI& c) {
  const Gecode::IntVarArgs cards = home.vars(c.getCards());
  const IloIntArray table = c.getValues();
  // Without a value table, count variable k counts the value k.
  Gecode::IntArgs values(cards.size());
  for (int k = 0; k < cards.size(); ++k)
    values[k] = static_cast<int>(table.getSize() ? table[k] : k);
  return IlcPosting::postDistribute(home.space, home.vars(c.getVars()), cards, values);
}

int post(const Home& home, const IloLexicographicI& c) {
  IlcPosting::postLexicographic(home.space, home.vars(c.getFirst()), home.vars(c.getSecond()));
  return 0;
}

// Writes one line of the statistics report: the label padded to 30
// characters, ": " and the number. Formats into the stack, so that a report
// needs no memory.
template <class Number>
void reportLine(std::ostream& out, const char* label, const char* format, Number number) {
  char line[96];
  std::snprintf(line, sizeof line, "%-30s: ", label);
  const std::size_t used = std::strlen(line);
  std::snprintf(line + used, sizeof line - used, format, number);
  out << line << std::endl;
}

}  // namespace

// ----------------------------------------------------------------- engine

class IloSolverI final : public IloDestroyableI {
public:
  IloSolverI(IloModelI* model)
      : _env(model->getEnv()), _model(model), _out(&_env->out()), _warning(&_env->warning()) {}

  std::ostream& out() const { return *_out; }
  bool searching() const { return _searching; }
  void setSearching(bool searching) { _searching = searching; }

  void takeOver();
  bool search();
  IloInt value(IloNumVarI* var) const;
  void printInformation() const;

private:
  struct Statistics {
    long fails = 0;
    long choicePoints = 0;
    long variables = 0;
    long constraints = 0;
    unsigned long tableBytes = 0;
    unsigned long searchBytes = 0;
  };

  int place(const IloNumVarI* var) const;

  IloEnvI* _env;
  IloModelI* _model;
  std::ostream* _out;
  std::ostream* _warning;
  IloInt _takenOver = 0;  // the model's constraints before this one are taken over
  bool _searching = false;

  // By variable index: the variable's place in the order in which the
  // solver met the variables, or -1. Lives in the environment's memory.
  IloEnvVector<int> _placeOf;
  int _met = 0;  // variables met so far

  // The last solution found, kept until a later search finds another, and
  // the heap bytes it holds.
  std::unique_ptr<SearchSpace> _solution;
  unsigned long _solutionBytes = 0;
  Statistics _statistics;
  double _resetSeconds = userSeconds();
};

int IloSolverI::place(const IloNumVarI* var) const {
  const IloInt index = var->getIndex();
  return var->getEnv() == _env && index < _placeOf.getSize() ? _placeOf[index] : -1;
}

void IloSolverI::takeOver() {
  if (_takenOver == _model->getSize()) return;
  // A slot for every variable created so far: meeting the variables then
  // allocates nothing, so a constraint is met whole or not at all.
  _placeOf.grow(_env, _env->getVariableCount(), -1);
  while (_takenOver < _model->getSize()) {
    const IloExtractableI& constraint = *_model->get(_takenOver);
    try {
      meetVariables(constraint, [&](const IloNumVarI* var) { checkVariable(constraint, *var); });
      visit(constraint, [](const auto& c) { checkConstraint(c); });
    } catch (const Refusal& cause) {
      cause.print(*_warning);
      *_warning << std::endl;
      throw IloAlgorithm::ExtractFailure(constraint.getClassName());
    } catch (const std::bad_alloc&) {
      throw IloMemoryException();
    }
    meetVariables(constraint, [this](const IloNumVarI* var) {
      int& at = _placeOf[var->getIndex()];
      if (at < 0) at = _met++;
    });
    ++_takenOver;
  }
}

bool IloSolverI::search() {
  // Statistics start here: taking over is not counted, posting and the
  // first propagation are.
  _statistics = Statistics();
  _resetSeconds = userSeconds();

  const std::size_t heapBase = heapInUse();
  std::unique_ptr<SearchSpace> root(new SearchSpace(_met));
  const Home home{*root, _placeOf};
  long made = 0;
  for (IloInt i = 0; i < _takenOver; ++i) {
    const IloExtractableI& constraint = *_model->get(i);
    // Walking the constraints in the order they were taken over meets the
    // variables in the solver's order again: each Gecode variable is made
    // when its variable is first met.
    meetVariables(constraint, [&](const IloNumVarI* var) {
      Gecode::IntVar& at = root->vars[place(var)];
      if (!at.varimp()) at = IlcPosting::makeVariable(*root, var->getLb(), var->getUb());
    });
    made += visit(constraint, [&](const auto& c) { return post(home, c); });
  }
  Gecode::branch(*root, root->vars, Gecode::INT_VAR_NONE(), Gecode::INT_VAL_MIN());
  _statistics.variables = _met + made;
  _statistics.constraints = static_cast<long>(Gecode::PropagatorGroup::all.size(*root));

  Gecode::Search::Options options;
  options.clone = false;
  options.c_d = kCommitDistance;
  options.a_d = kAdaptiveDistance;
  std::unique_ptr<SearchSpace> found;
  {
    Gecode::DFS<SearchSpace> dfs(root.release(), options);
    found.reset(dfs.next());
    const Gecode::Search::Statistics stats = dfs.statistics();
    _statistics.fails = static_cast<long>(stats.fail);
    // Every node Gecode explores fails, is a solution or branches. A root
    // that fails while the engine is set up is a fail but not a node.
    const unsigned long settled = stats.fail + (found ? 1 : 0);
    _statistics.choicePoints = static_cast<long>(stats.node > settled ? stats.node - settled : 0);
    _statistics.searchBytes = heapSince(heapBase);
  }
  const unsigned long foundBytes = heapSince(heapBase);
  _statistics.searchBytes -= std::min(_statistics.searchBytes, foundBytes);
  _statistics.tableBytes = static_cast<unsigned long>(_placeOf.getCapacity()) * sizeof(int);
  if (!found) return false;
  _solution = std::move(found);
  _solutionBytes = foundBytes;
  return true;
}

IloInt IloSolverI::value(IloNumVarI* var) const {
  const int at = place(var);
  if (at < 0) throw IloSolver::ObjectNotExtracted("IloSolver::getIntValue");
  // Variables met after the solution in place was found have no value in it.
  if (!_solution || at >= _solution->vars.size())
    throw IloSolver::SolverErrorException(kNoValue, "IloSolver::getIntValue", "no solution");
  return _solution->vars[at].val();
}

void IloSolverI::printInformation() const {
  const double seconds = userSeconds() - _resetSeconds;

  // What each line measures in this engine:
  //  fails, choice points: dead ends and branching nodes of the last search;
  //  variables: Gecode variables for the variables taken over, and those
  //    made to post them;
  //  constraints: Gecode propagators posted for the constraints taken over;
  //  reversible stack: 0, Gecode copies spaces instead of trailing changes;
  //  solver heap: heap bytes held by the space of the solution in place;
  //  solver global heap: the solver's own table (each variable's place in
  //    the order in which the solver met them);
  //  and stack: 0, Gecode keeps no stack of goals;
  //  or stack: 0, Gecode keeps its open choice points in the search
  //    engine's path, counted as search stack;
  //  search stack: heap bytes the search engine held (path and copies)
  //    when the last search stopped;
  //  constraint queue: 0, Gecode's propagation queue lives in the space
  //    and is counted with it.
  const Statistics& s = _statistics;
  const unsigned long reversible = 0, andStack = 0, orStack = 0, queue = 0;
  std::ostream& out = *_out;
  reportLine(out, "Number of fails", "%ld", s.fails);
  reportLine(out, "Number of choice points", "%ld", s.choicePoints);
  reportLine(out, "Number of variables", "%ld", s.variables);
  reportLine(out, "Number of constraints", "%ld", s.constraints);
  reportLine(out, "Reversible stack (bytes)", "%lu", reversible);
  reportLine(out, "Solver heap (bytes)", "%lu", _solutionBytes);
  reportLine(out, "Solver global heap (bytes)", "%lu", s.tableBytes);
  reportLine(out, "And stack (bytes)", "%lu", andStack);
  reportLine(out, "Or stack (bytes)", "%lu", orStack);
  reportLine(out, "Search Stack (bytes)", "%lu", s.searchBytes);
  reportLine(out, "Constraint queue (bytes)", "%lu", queue);
  reportLine(
      out, "Total memory used (bytes)", "%lu",
      reversible + _solutionBytes + s.tableBytes + andStack + orStack + s.searchBytes + queue);
  // Default general notation: six significant digits, no trailing zeros.
  reportLine(out, "Running time since creation", "%g", seconds < 0.000001 ? 0.0 : seconds);
}

// ----------------------------------------------------------------- handles

namespace {

IloSolverI* checked(IloSolverI* impl) {
  if (!impl) throw IloSolver::EmptyHandle("IloSolver is a empty handle");
  return impl;
}

}  // namespace

std::ostream& IloAlgorithm::out() const {
  if (!_impl) throw IloWrongUsage("IloAlgorithm: Using empty handle");
  return _impl->out();
}

IloSolver::IloSolver(const IloModel& model, void (IlcManager::*mode)()) {
  if (mode != IlcManager::edit && mode != IlcManager::noEdit)
    throw IloWrongUsage("IloSolver: unknown mode");
  if (!model.getImpl()) throw IloWrongUsage("Using empty handle");
  // Both modes post what was taken over when a search starts.
  IloEnvI* env = model.getImpl()->getEnv();
  IloSolverI* impl = iloCreate<IloSolverI>(env, model.getImpl());
  env->destroyAtEnd(impl);
  static_cast<IloAlgorithm&>(*this) = IloAlgorithm(impl);
  impl->takeOver();
}

bool IloSolver::solve() const {
  IloSolverI* impl = checked(getImpl());
  if (impl->searching()) throw MultipleSearchException();
  impl->takeOver();
  struct SearchingFlag {
    IloSolverI* impl;
    ~SearchingFlag() { impl->setSearching(false); }
  } flag{impl};
  impl->setSearching(true);
  try {
    return impl->search();
  } catch (const Gecode::MemoryExhausted&) {
    throw IloMemoryException();
  } catch (const std::bad_alloc&) {
    throw IloMemoryException();
  } catch (const Gecode::Exception& e) {
    throw SolverErrorException(kSearchError, "Gecode", e.what());
  }
}

IloInt IloSolver::getIntValue(IloNumVar var) const {
  IloSolverI* impl = checked(getImpl());
  IloNumVarI* v = var.getImpl();
  if (!v) throw EmptyHandle("Empty variable handle");
  if (!v->isInteger()) throw VariableShouldBeInteger("IloSolver::getIntValue");
  return impl->value(v);
}

void IloSolver::printInformation() const { checked(getImpl())->printInformation(); }
