// The kit's modelling layer: environment, model, variables, arrays,
// constraints and errors. It holds no search; the engine (kit/solver.h) reads
// a model back through the implementation classes declared here.
//
//   IloEnv env;
//   IloModel model(env);
//   IloIntVarArray x(env, 3, 1, 4);              // three variables over 1..4
//   model.add(x[0] <= x[1]);
//   ...                                          // solve with kit/solver.h
//   env.end();                                   // frees everything above
//
// Handles (IloEnv, IloModel, IloIntVar, the arrays, the constraints) are one
// pointer wide and own nothing: copying a handle shares the object. Every
// object is created in an environment and lives until that environment ends.
#pragma once

#include <cassert>
#include <cstddef>
#include <iosfwd>
#include <new>
#include <type_traits>

using IloInt = long;
using IloNum = double;

class IloEnvI;
class IloNumExprI;
class IloNumVarI;
class IloExtractableI;
class IloModelI;
class IloArrayI;

// ---------------------------------------------------------------- errors

// Base of every error the kit raises. `print` writes the error's text.
class IloException {
public:
  explicit IloException(const char* message = nullptr) noexcept : _message(message) {}
  virtual ~IloException();
  // The message; an empty text when there is none.
  const char* getMessage() const noexcept { return _message ? _message : ""; }
  // Writes the message, without a line end.
  virtual void print(std::ostream& out) const;

private:
  const char* _message;  // always a text with static lifetime
};

// A kit operation was used outside what it accepts.
class IloWrongUsage : public IloException {
public:
  explicit IloWrongUsage(const char* message) noexcept : IloException(message) {}
};

// Memory ran out inside the kit.
class IloMemoryException : public IloException {
public:
  IloMemoryException() noexcept : IloException("not enough memory") {}
};

// ------------------------------------------------------------ environment

// The environment's general allocator: memory that lives until the
// environment ends. Raises IloMemoryException when it cannot deliver.
class IloGenAlloc {
public:
  virtual void* allocate(std::size_t bytes) = 0;

protected:
  ~IloGenAlloc() = default;
};

// An object of the environment that must be destroyed when it ends (for
// example a solver, which holds memory of its own). Plain modelling objects
// live in the environment's memory and need no destruction.
class IloDestroyableI {
public:
  virtual ~IloDestroyableI();

private:
  friend class IloEnvI;
  IloDestroyableI* _nextDestroyable = nullptr;
};

class IloEnvI final : public IloGenAlloc {
public:
  IloEnvI();
  ~IloEnvI();
  IloEnvI(const IloEnvI&) = delete;
  IloEnvI& operator=(const IloEnvI&) = delete;

  void* allocate(std::size_t bytes) override;
  // Has `object`, which lives in this environment's memory, destroyed when
  // the environment ends; objects are destroyed newest first.
  void destroyAtEnd(IloDestroyableI* object) noexcept;

  std::ostream& out() const { return *_out; }
  std::ostream& warning() const { return *_warning; }
  std::ostream& error() const { return *_error; }

  // Variables are numbered 0, 1, 2, ... in the order of creation.
  int newVariableIndex() { return static_cast<int>(_variables++); }
  IloInt getVariableCount() const { return _variables; }

private:
  friend class IloAllocationFault;  // the test seam; see kit/testing.h
  struct Block;

  void* allocateSlow(std::size_t bytes);

  Block* _blocks = nullptr;  // newest first
  char* _free = nullptr;     // free space of the newest block
  std::size_t _left = 0;
  IloDestroyableI* _destroyables = nullptr;  // newest first
  IloInt _variables = 0;
  IloInt _allocations = 0;
  IloInt _failingAllocation;  // 0: none
  static IloInt _failingAllocationOfNewEnvs;
  std::ostream* _out;
  std::ostream* _warning;
  std::ostream* _error;
};

class IloEnv {
public:
  // Creates a new environment. Its output stream is standard output, its
  // warning and error streams standard error.
  IloEnv();
  explicit IloEnv(IloEnvI* impl) noexcept : _impl(impl) {}
  IloEnvI* getImpl() const { return _impl; }
  // Ends the environment, freeing every object created in it, solvers
  // included, and leaves this handle empty. Does nothing on an empty handle.
  void end();

private:
  IloEnvI* _impl;
};

// A growable array of trivially copyable elements in an environment's
// memory. It grows by adding segments, each twice the size of the one
// before, so that growing neither copies nor leaves outgrown storage behind
// in the environment.
template <class T>
class IloEnvVector {
  static_assert(std::is_trivially_copyable_v<T>);

public:
  IloInt getSize() const { return _size; }
  IloInt getCapacity() const { return kFirst * ((IloInt{1} << _segments) - 1); }
  T& operator[](IloInt i) const {
    assert(0 <= i && i < _size);
    // Segment s holds the elements from kFirst * (2^s - 1) on.
    const int s = 63 - __builtin_clzl(static_cast<unsigned long>(i / kFirst + 1));
    return _segment[s][i - kFirst * ((IloInt{1} << s) - 1)];
  }
  void push_back(IloEnvI* env, const T& value) {
    reserve(env, _size + 1);
    ++_size;
    (*this)[_size - 1] = value;
  }
  // Grows to `size` elements, the new ones set to `fill`.
  void grow(IloEnvI* env, IloInt size, const T& fill) {
    reserve(env, size);
    while (_size < size) push_back(env, fill);
  }
  // Makes room for `size` elements.
  void reserve(IloEnvI* env, IloInt size) {
    while (getCapacity() < size) {
      const IloInt length = kFirst << _segments;
      _segment[_segments] =
          static_cast<T*>(env->allocate(static_cast<std::size_t>(length) * sizeof(T)));
      ++_segments;
    }
  }

private:
  static constexpr IloInt kFirst = 16;
  T* _segment[48] = {};
  int _segments = 0;
  IloInt _size = 0;
};

// Helper for placement-creating kit objects in an environment's memory.
template <class T, class... Args>
T* iloCreate(IloGenAlloc* alloc, Args&&... args) {
  return new (alloc->allocate(sizeof(T))) T(static_cast<Args&&>(args)...);
}

// ------------------------------------------------------------------ arrays

// An array of `size` elements of `elementSize` bytes each, zero-filled, in
// the memory of the environment behind `alloc`. Zero is the empty handle.
class IloArrayI {
public:
  IloArrayI(IloGenAlloc* alloc, IloInt size, IloInt elementSize);
  IloEnvI* getEnv() const { return static_cast<IloEnvI*>(_alloc); }
  IloInt getSize() const { return _size; }
  void* getData() const { return _data; }

private:
  IloGenAlloc* _alloc;
  IloInt _size;
  void* _data;
};

// Handle of an array of handles (or integers). Element access is unchecked.
template <class X>
class IloArray {
public:
  IloArray(IloArrayI* impl = nullptr) noexcept : _impl(impl) {}
  // An array of `size` elements, each an empty handle (or 0).
  IloArray(IloEnv env, IloInt size)
      : _impl(iloCreate<IloArrayI>(env.getImpl(), env.getImpl(), size,
                                   static_cast<IloInt>(sizeof(X)))) {}

  IloArrayI* getImpl() const { return _impl; }
  IloEnv getEnv() const { return IloEnv(_impl->getEnv()); }
  IloInt getSize() const { return _impl->getSize(); }
  X& operator[](IloInt i) const {
    assert(_impl && 0 <= i && i < _impl->getSize());
    return static_cast<X*>(_impl->getData())[i];
  }

private:
  IloArrayI* _impl;
};

// ----------------------------------------------------- expressions, variables

// Every expression the kit holds is a variable.
class IloNumExprI {
public:
  IloEnvI* getEnv() const { return _env; }

protected:
  explicit IloNumExprI(IloEnvI* env) : _env(env) {}

private:
  IloEnvI* _env;
};

class IloNumVarI : public IloNumExprI {
public:
  // An integer variable with the domain [lb, ub].
  IloNumVarI(IloEnvI* env, IloInt lb, IloInt ub);
  // A floating variable. Nothing in the kit reads a floating variable's
  // bounds, so they are not kept.
  explicit IloNumVarI(IloEnvI* env);

  bool isInteger() const { return _integer; }
  IloInt getLb() const { return _lb; }  // integer variables only
  IloInt getUb() const { return _ub; }
  // Position in the environment's order of creation.
  IloInt getIndex() const { return _index; }

private:
  IloInt _lb, _ub;
  int _index;  // kept small: models hold many variables
  bool _integer;
};

class IloNumExprArg {
public:
  IloNumExprArg(IloNumExprI* impl = nullptr) noexcept : _impl(impl) {}
  IloNumExprI* getImpl() const { return _impl; }

private:
  IloNumExprI* _impl;
};

class IloIntExprArg : public IloNumExprArg {
public:
  using IloNumExprArg::IloNumExprArg;
};

class IloNumVar : public IloNumExprArg {
public:
  IloNumVar(IloNumVarI* impl = nullptr) noexcept : IloNumExprArg(impl) {}
  // A new floating variable with the domain [lb, ub].
  IloNumVar(IloEnv env, IloNum lb, IloNum ub);
  IloNumVarI* getImpl() const { return static_cast<IloNumVarI*>(IloNumExprArg::getImpl()); }
};

class IloIntVar : public IloIntExprArg {
public:
  IloIntVar(IloNumVarI* impl = nullptr) noexcept : IloIntExprArg(impl) {}
  IloNumVarI* getImpl() const { return static_cast<IloNumVarI*>(IloIntExprArg::getImpl()); }
  // The same variable as a numeric-variable handle.
  operator IloNumVar() const { return IloNumVar(getImpl()); }
};

// IloIntVar adds nothing to IloIntExprArg, so an array of variables can be
// read as an array of expressions.
static_assert(sizeof(IloIntVar) == sizeof(IloIntExprArg));

using IloIntExprArray = IloArray<IloIntExprArg>;

class IloIntVarArray : public IloArray<IloIntVar> {
public:
  using IloArray<IloIntVar>::IloArray;
  // `size` new integer variables, without names, each with the domain [lb, ub].
  IloIntVarArray(IloEnv env, IloInt size, IloInt lb, IloInt ub);
  // The same array, its elements read as expressions.
  operator IloIntExprArray() const { return IloIntExprArray(getImpl()); }
};

class IloIntArray : public IloArray<IloInt> {
public:
  using IloArray<IloInt>::IloArray;
  // `size` integers, each 0.
  IloIntArray(IloEnv env, IloInt size);
};

// ------------------------------------------------------------- constraints

// A constraint as added to a model. The engine reads the concrete classes
// below; `getClassName` is the name under which the kit reports a constraint.
class IloExtractableI {
public:
  enum Kind { NumLe, Distribute, Lexicographic };

  virtual IloEnvI* getEnv() const = 0;
  virtual Kind getKind() const = 0;
  virtual const char* getClassName() const = 0;

protected:
  ~IloExtractableI() = default;
};

// left <= right, in the environment of its two variables. Models hold
// many of these, so it keeps no environment of its own.
class IloNumLeI final : public IloExtractableI {
public:
  IloNumLeI(IloNumExprI* left, IloNumExprI* right) : _left(left), _right(right) {}
  IloEnvI* getEnv() const override { return _left->getEnv(); }
  Kind getKind() const override { return NumLe; }
  const char* getClassName() const override;
  IloNumExprI* getLeft() const { return _left; }
  IloNumExprI* getRight() const { return _right; }

private:
  IloNumExprI* _left;
  IloNumExprI* _right;
};

// For every k, cards[k] is the number of vars equal to values[k]. A var whose
// value is not among the values is counted nowhere and otherwise free. With
// no values, cards[k] counts the value k. Holds the very arrays it was given.
class IloDistributeI final : public IloExtractableI {
public:
  IloDistributeI(IloEnvI* env, IloIntVarArray cards, IloIntArray values, IloIntVarArray vars)
      : _env(env), _cards(cards), _values(values), _vars(vars) {}
  IloEnvI* getEnv() const override { return _env; }
  Kind getKind() const override { return Distribute; }
  const char* getClassName() const override;
  IloIntVarArray getCards() const { return _cards; }
  IloIntArray getValues() const { return _values; }
  IloIntVarArray getVars() const { return _vars; }

private:
  IloEnvI* _env;
  IloIntVarArray _cards;
  IloIntArray _values;
  IloIntVarArray _vars;
};

// first <=lex second, index 0 weighing most. Holds its own lists of the
// elements the arrays had when it was built.
class IloLexicographicI final : public IloExtractableI {
public:
  IloLexicographicI(IloEnvI* env, IloIntExprArray first, IloIntExprArray second);
  IloEnvI* getEnv() const override { return _env; }
  Kind getKind() const override { return Lexicographic; }
  const char* getClassName() const override;
  IloIntExprArray getFirst() const { return _first; }
  IloIntExprArray getSecond() const { return _second; }

private:
  IloEnvI* _env;
  IloIntExprArray _first;
  IloIntExprArray _second;
};

class IloExtractable {
public:
  IloExtractable(IloExtractableI* impl = nullptr) noexcept : _impl(impl) {}
  IloExtractableI* getImpl() const { return _impl; }

private:
  IloExtractableI* _impl;
};

class IloConstraint : public IloExtractable {
public:
  using IloExtractable::IloExtractable;
};

// left <= right over the very variables given. Raises IloWrongUsage on an
// empty operand or operands of two environments. The constraint holds only
// once it is added to a model, hence [[nodiscard]].
[[nodiscard]] IloConstraint operator<=(IloNumExprArg left, IloNumExprArg right);

class IloDistribute : public IloConstraint {
public:
  class InvalidArraysException : public IloException {
  public:
    InvalidArraysException() noexcept : IloException("IloDistribute: invalid array sizes") {}
  };

  // Raises InvalidArraysException unless `values` is empty or as long as
  // `cards`. The name is not kept: nothing in the kit reads it.
  IloDistribute(IloEnv env, IloIntVarArray cards, IloIntArray values, IloIntVarArray vars,
                const char* name = nullptr);
};

// first <=lex second. Checks nothing about the two arrays; the engine refuses
// arrays of unequal or no length when it takes the constraint over.
[[nodiscard]] IloConstraint IloLexicographic(IloEnv env, IloIntExprArray first,
                                             IloIntExprArray second, const char* name = nullptr);

// ------------------------------------------------------------------- model

class IloModelI {
public:
  explicit IloModelI(IloEnvI* env) : _env(env) {}
  IloEnvI* getEnv() const { return _env; }

  // The constraints, in the order of adding.
  IloInt getSize() const { return _items.getSize(); }
  IloExtractableI* get(IloInt i) const { return _items[i]; }

  void add(IloExtractableI* extractable) { _items.push_back(_env, extractable); }

private:
  IloEnvI* _env;
  IloEnvVector<IloExtractableI*> _items;
};

class IloModel {
public:
  IloModel(IloModelI* impl = nullptr) noexcept : _impl(impl) {}
  // An empty model. The name is not kept: nothing in the kit reads it.
  explicit IloModel(IloEnv env, const char* name = nullptr);
  IloModelI* getImpl() const { return _impl; }
  IloEnv getEnv() const { return IloEnv(_impl->getEnv()); }

  // Makes `extractable` part of the model, after everything added before.
  IloExtractable add(IloExtractable extractable) const;

private:
  IloModelI* _impl;
};
