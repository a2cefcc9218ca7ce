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
#include <cstring>
#include <gecode/int.hh>
#include <gecode/search.hh>
#include <iostream>
#include <memory>
#include <new>
#include <sstream>
#include <type_traits>
#include <vector>

#include "kit/search_options.h"

void IlcManager::editTag() {}
void IlcManager::noEditTag() {}
const IlcManager::Mode IlcManager::edit = &IlcManager::editTag;
const IlcManager::Mode IlcManager::noEdit = &IlcManager::noEditTag;

// ------------------------------------------------------------------ errors

void IloSolver::OperationError::print(std::ostream& out) const {
  out << getMessage() << _operation << std::endl;
}

IloSolver::SolverErrorException::SolverErrorException(int code, std::string function,
                                                      std::string message)
    : IloException("Solver Error"),
      _code(code),
      _function(std::move(function)),
      _engineMessage(std::move(message)),
      _hasValue(false),
      _value(0) {}

IloSolver::SolverErrorException::SolverErrorException(int code, std::string function,
                                                      std::string message, IloInt value)
    : SolverErrorException(code, std::move(function), std::move(message)) {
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
  kBadDomain = 3,     // a variable the engine cannot represent
  kBadValues = 4,     // a distribute's value table: a value twice, or out of range
  kBadArraySize = 5,  // arrays of a lexicographic ordering
  kSearchError = 7,   // Gecode refused something during the search
  kNoSolution = 8,    // a value asked for while no solution is in place
};

// The search's commit and adaptive distances (kit/search_options.h).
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

// The space a search runs on: one Gecode variable per variable taken over,
// in the solver's order, labelled in that order.
class SearchSpace final : public Gecode::Space {
public:
  Gecode::IntVarArray vars;

  explicit SearchSpace(int size) : vars(*this, size) {}
  SearchSpace(SearchSpace& other) : Gecode::Space(other) { vars.update(*this, other.vars); }
  Gecode::Space* copy() override { return new SearchSpace(*this); }
};

// Whether `sorted` (ascending, no value twice) holds every value of [a, b].
bool covers(const std::vector<int>& sorted, int a, int b) {
  const auto at = std::lower_bound(sorted.begin(), sorted.end(), a);
  const auto span = static_cast<std::ptrdiff_t>(b) - a;
  return at != sorted.end() && *at == a && sorted.end() - at > span && at[span] == b;
}

// Calls `f` with the constraint as its concrete class.
template <class F>
void visit(IloExtractableI* constraint, F&& f) {
  switch (constraint->getKind()) {
    case IloExtractableI::NumLe:
      return f(*static_cast<IloNumLeI*>(constraint));
    case IloExtractableI::Distribute:
      return f(*static_cast<IloDistributeI*>(constraint));
    case IloExtractableI::Lexicographic:
      return f(*static_cast<IloLexicographicI*>(constraint));
  }
}

// Calls `f` on each variable of the constraint, in the order in which the
// solver meets them: left then right; counted variables then count
// variables; first row then second row.
template <class F>
void forEachVariable(IloExtractableI* constraint, F&& f) {
  auto all = [&](auto array) {
    for (IloInt i = 0; i < array.getSize(); ++i) f(static_cast<IloNumVarI*>(array[i].getImpl()));
  };
  visit(constraint, [&](auto& c) {
    using C = std::decay_t<decltype(c)>;
    if constexpr (std::is_same_v<C, IloNumLeI>) {
      f(static_cast<IloNumVarI*>(c.getLeft()));
      f(static_cast<IloNumVarI*>(c.getRight()));
    } else if constexpr (std::is_same_v<C, IloDistributeI>) {
      all(c.getVars());
      all(c.getCards());
    } else {
      all(c.getFirst());
      all(c.getSecond());
    }
  });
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
    unsigned long spaceBytes = 0;
    unsigned long tableBytes = 0;
    unsigned long searchBytes = 0;
  };

  void check(IloExtractableI* constraint) const;
  void meet(IloNumVarI* var);
  int place(IloNumExprI* expr) const;
  void post(SearchSpace& home, IloExtractableI* constraint);
  template <class Array>
  Gecode::IntVarArgs varsOf(SearchSpace& home, const Array& array) const;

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

  std::unique_ptr<SearchSpace> _solution;
  Statistics _statistics;
  double _resetSeconds = userSeconds();
};

int IloSolverI::place(IloNumExprI* expr) const {
  const IloInt index = static_cast<IloNumVarI*>(expr)->getIndex();
  return index < _placeOf.getSize() ? _placeOf[index] : -1;
}

void IloSolverI::meet(IloNumVarI* var) {
  const IloInt index = var->getIndex();
  // Every variable created so far gets its slot at once, so the table
  // grows in few steps.
  if (index >= _placeOf.getSize()) _placeOf.grow(_env, _env->getVariableCount(), -1);
  if (_placeOf[index] < 0) _placeOf[index] = _met++;
}

// Raises the engine's error when the constraint is one the engine refuses.
void IloSolverI::check(IloExtractableI* constraint) const {
  using Error = IloSolver::SolverErrorException;
  forEachVariable(constraint, [&](IloNumVarI* var) {
    if (!var->isInteger()) throw Error(kBadDomain, constraint->getClassName(), "floating variable");
    if (var->getLb() < Gecode::Int::Limits::min)
      throw Error(kBadDomain, constraint->getClassName(), "domain out of range", var->getLb());
    if (var->getUb() > Gecode::Int::Limits::max)
      throw Error(kBadDomain, constraint->getClassName(), "domain out of range", var->getUb());
  });
  visit(constraint, [](auto& c) {
    using C = std::decay_t<decltype(c)>;
    if constexpr (std::is_same_v<C, IloDistributeI>) {
      const IloIntArray table = c.getValues();
      for (IloInt k = 0; k < table.getSize(); ++k)
        if (table[k] < Gecode::Int::Limits::min || table[k] > Gecode::Int::Limits::max)
          throw Error(kBadValues, "IlcDistribute", "value out of range", table[k]);
      // Values in ascending order, as a value table mostly is, are distinct.
      bool ascending = true;
      for (IloInt k = 1; k < table.getSize() && ascending; ++k) ascending = table[k - 1] < table[k];
      if (ascending) return;
      std::vector<IloInt> values(&table[0], &table[0] + table.getSize());
      std::sort(values.begin(), values.end());
      const auto repeated = std::adjacent_find(values.begin(), values.end());
      if (repeated != values.end())
        throw Error(kBadValues, "IlcDistribute", "repeated value", *repeated);
    } else if constexpr (std::is_same_v<C, IloLexicographicI>) {
      const IloInt size = c.getFirst().getSize();
      if (size == 0 || size != c.getSecond().getSize())
        throw Error(kBadArraySize, "IlcLex Constraint", "bad array size", size);
    }
  });
}

void IloSolverI::takeOver() {
  try {
    while (_takenOver < _model->getSize()) {
      IloExtractableI* constraint = _model->get(_takenOver);
      try {
        check(constraint);
      } catch (const IloSolver::SolverErrorException& cause) {
        cause.print(*_warning);
        *_warning << std::endl;
        throw IloAlgorithm::ExtractFailure(constraint->getClassName());
      }
      forEachVariable(constraint, [this](IloNumVarI* var) { meet(var); });
      ++_takenOver;
    }
  } catch (const std::bad_alloc&) {
    throw IloMemoryException();
  }
}

template <class Array>
Gecode::IntVarArgs IloSolverI::varsOf(SearchSpace& home, const Array& array) const {
  Gecode::IntVarArgs vars(static_cast<int>(array.getSize()));
  for (IloInt i = 0; i < array.getSize(); ++i)
    vars[static_cast<int>(i)] = home.vars[place(array[i].getImpl())];
  return vars;
}

void IloSolverI::post(SearchSpace& home, IloExtractableI* constraint) {
  using namespace Gecode;
  visit(constraint, [&](auto& c) {
    using C = std::decay_t<decltype(c)>;
    if constexpr (std::is_same_v<C, IloNumLeI>) {
      rel(home, home.vars[place(c.getLeft())], IRT_LQ, home.vars[place(c.getRight())]);
    } else if constexpr (std::is_same_v<C, IloDistributeI>) {
      const IloIntArray table = c.getValues();
      IntVarArgs cards = varsOf(home, c.getCards());
      const IntVarArgs vars = varsOf(home, c.getVars());
      std::vector<int> values(static_cast<std::size_t>(cards.size()));
      for (int k = 0; k < cards.size(); ++k)
        values[k] = static_cast<int>(table.getSize() ? table[k] : k);
      // Gecode's counting forbids every value it is not given, where a
      // distribute constraint leaves such values free and uncounted. So each
      // other value a counted variable can take gets a count variable of its
      // own, which nothing else constrains.
      std::vector<int> counted = values;
      std::sort(counted.begin(), counted.end());
      std::vector<int> others;
      for (const IntVar& var : vars)
        for (IntVarRanges range(var); range(); ++range)
          if (!covers(counted, range.min(), range.max()))
            for (int v = range.min(); v <= range.max(); ++v)
              if (!std::binary_search(counted.begin(), counted.end(), v)) others.push_back(v);
      std::sort(others.begin(), others.end());
      others.erase(std::unique(others.begin(), others.end()), others.end());
      for (const int value : others) {
        values.push_back(value);
        cards << IntVar(home, 0, vars.size());
      }
      _statistics.variables += static_cast<long>(others.size());
      count(home, vars, cards, IntArgs(values));
    } else {
      rel(home, varsOf(home, c.getFirst()), IRT_LQ, varsOf(home, c.getSecond()));
    }
  });
}

bool IloSolverI::search() {
  // Statistics start here: taking over is not counted, posting and the
  // first propagation are.
  _statistics = Statistics();
  _resetSeconds = userSeconds();
  _solution.reset();

  const std::size_t heapBase = heapInUse();
  std::unique_ptr<SearchSpace> root(new SearchSpace(_met));
  for (IloInt i = 0; i < _takenOver; ++i) {
    IloExtractableI* constraint = _model->get(i);
    // Walking the constraints in the order they were taken over meets the
    // variables in the solver's order again: each Gecode variable is made
    // when its variable is first met.
    forEachVariable(constraint, [&](IloNumVarI* var) {
      Gecode::IntVar& made = root->vars[place(var)];
      if (made.varimp()) return;
      // Gecode has no empty domains: a variable created with one makes the
      // model fail at once.
      if (var->getLb() > var->getUb()) root->fail();
      made = Gecode::IntVar(*root, static_cast<int>(std::min(var->getLb(), var->getUb())),
                            static_cast<int>(var->getUb()));
    });
    post(*root, constraint);
  }
  Gecode::branch(*root, root->vars, Gecode::INT_VAR_NONE(), Gecode::INT_VAL_MIN());
  _statistics.variables += _met;
  _statistics.constraints = static_cast<long>(Gecode::PropagatorGroup::all.size(*root));

  Gecode::Search::Options options;
  options.clone = false;
  options.c_d = kCommitDistance;
  options.a_d = kAdaptiveDistance;
  {
    Gecode::DFS<SearchSpace> dfs(root.release(), options);
    _solution.reset(dfs.next());
    const Gecode::Search::Statistics stats = dfs.statistics();
    _statistics.fails = static_cast<long>(stats.fail);
    // Every node Gecode explores fails, is a solution or branches. A root
    // that fails while the engine is set up is a fail but not a node.
    const unsigned long settled = stats.fail + (_solution ? 1 : 0);
    _statistics.choicePoints = static_cast<long>(stats.node > settled ? stats.node - settled : 0);
    _statistics.searchBytes = heapSince(heapBase);
  }
  _statistics.spaceBytes = heapSince(heapBase);
  _statistics.searchBytes -= std::min(_statistics.searchBytes, _statistics.spaceBytes);
  _statistics.tableBytes = static_cast<unsigned long>(_placeOf.getCapacity()) * sizeof(int);
  return _solution != nullptr;
}

IloInt IloSolverI::value(IloNumVarI* var) const {
  const int at = var->getEnv() == _env ? place(var) : -1;
  if (at < 0) throw IloSolver::ObjectNotExtracted("IloSolver::getIntValue");
  if (!_solution)
    throw IloSolver::SolverErrorException(kNoSolution, "IloSolver::getIntValue", "no solution");
  return _solution->vars[at].val();
}

namespace {

void reportLine(std::ostream& out, const char* label, const std::string& number) {
  out << label << std::string(30 - std::strlen(label), ' ') << ": " << number << std::endl;
}

template <class Number>
void reportLine(std::ostream& out, const char* label, Number number) {
  reportLine(out, label, std::to_string(number));
}

}  // namespace

void IloSolverI::printInformation() const {
  const double seconds = userSeconds() - _resetSeconds;
  std::ostringstream time;  // default general notation, six significant digits
  time << (seconds < 0.000001 ? 0.0 : seconds);

  // What each line measures in this engine:
  //  fails, choice points: dead ends and branching nodes of the last search;
  //  variables: Gecode variables for the variables taken over;
  //  constraints: Gecode propagators posted for the constraints taken over;
  //  reversible stack: 0, Gecode copies spaces instead of trailing changes;
  //  solver heap: heap bytes held by the space of the last solution;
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
  reportLine(out, "Number of fails", s.fails);
  reportLine(out, "Number of choice points", s.choicePoints);
  reportLine(out, "Number of variables", s.variables);
  reportLine(out, "Number of constraints", s.constraints);
  reportLine(out, "Reversible stack (bytes)", reversible);
  reportLine(out, "Solver heap (bytes)", s.spaceBytes);
  reportLine(out, "Solver global heap (bytes)", s.tableBytes);
  reportLine(out, "And stack (bytes)", andStack);
  reportLine(out, "Or stack (bytes)", orStack);
  reportLine(out, "Search Stack (bytes)", s.searchBytes);
  reportLine(out, "Constraint queue (bytes)", queue);
  reportLine(out, "Total memory used (bytes)",
             reversible + s.spaceBytes + s.tableBytes + andStack + orStack + s.searchBytes + queue);
  reportLine(out, "Running time since creation", time.str());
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
