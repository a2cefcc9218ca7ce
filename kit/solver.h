// The kit's search engine: a solver bound to a model takes its constraints
// over, searches for a first solution and reports its statistics.
//
//   IloSolver solver(model, IlcManager::edit);  // before or after adding
//   ... add constraints to model ...
//   if (solver.solve()) solver.out() << solver.getIntValue(x[0]) << std::endl;
//   solver.printInformation();
//
// The solver belongs to the model's environment and is freed when it ends.
#pragma once

#include <iosfwd>

#include "kit/model.h"

// Owner of the two mode tags of a solver, `IlcManager::edit` and
// `IlcManager::noEdit`. The tags are compared, never called.
class IlcManager {
public:
  using Mode = void (IlcManager::*)();
  static const Mode edit;
  static const Mode noEdit;

private:
  void editTag();
  void noEditTag();
};

class IloSolverI;

class IloAlgorithm {
public:
  // A constraint could not be taken over; the text is its class name
  // ("IloNumLeI", "IloDistributeI" or "IloLexicographicI").
  class ExtractFailure : public IloException {
  public:
    explicit ExtractFailure(const char* className) noexcept : IloException(className) {}
  };

  IloAlgorithm(IloSolverI* impl = nullptr) noexcept : _impl(impl) {}
  IloSolverI* getImpl() const { return _impl; }
  // The output stream, standard output unless the environment's was changed.
  std::ostream& out() const;

private:
  IloSolverI* _impl;
};

class IloSolver : public IloAlgorithm {
public:
  class EmptyHandle : public IloException {
  public:
    explicit EmptyHandle(const char* message) noexcept : IloException(message) {}
  };
  class MultipleSearchException : public IloException {
  public:
    MultipleSearchException() noexcept
        : IloException("IloSolver can not handle multiple searchs") {}
  };
  // An error whose text is its message, then the operation it was raised
  // in, then a line end.
  class OperationError : public IloException {
  public:
    OperationError(const char* message, const char* operation) noexcept
        : IloException(message), _operation(operation) {}
    void print(std::ostream& out) const override;

  private:
    const char* _operation;
  };
  class ObjectNotExtracted : public OperationError {
  public:
    explicit ObjectNotExtracted(const char* operation) noexcept
        : OperationError("Solver: the argument has not been extracted in ", operation) {}
  };
  class VariableShouldBeInteger : public OperationError {
  public:
    explicit VariableShouldBeInteger(const char* operation) noexcept
        : OperationError("Solver: the variable should be of type integer in ", operation) {}
  };
  // An error of the engine: "Solver Error : (<code>) <function> <message>",
  // then " <value>" for errors that carry one, then a line end. It keeps
  // its own copy of the texts, cut to their first 127 characters, so that
  // raising it needs no memory.
  class SolverErrorException : public IloException {
  public:
    SolverErrorException(int code, const char* function, const char* message) noexcept;
    SolverErrorException(int code, const char* function, const char* message,
                         IloInt value) noexcept;
    int getCode() const { return _code; }
    void print(std::ostream& out) const override;

  private:
    int _code;
    bool _hasValue;
    IloInt _value;
    char _function[128];
    char _engineMessage[128];
  };

  IloSolver() noexcept = default;
  // A solver in the model's environment that takes the model over at once
  // and, from then on, every constraint added to it, first in first out, at
  // the next `solve`. Its streams are the environment's.
  IloSolver(const IloModel& model, void (IlcManager::*mode)());

  // Searches depth first for a first solution: true when found (the values
  // stay readable through getIntValue), false when there is none.
  bool solve() const;
  // The value of `var` in the solution the last successful `solve` found.
  IloInt getIntValue(IloNumVar var) const;
  // Writes the 13-line statistics report on the output stream.
  void printInformation() const;
};
