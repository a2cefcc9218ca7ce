/*
 * Implements the modelling layer on an arena per environment. IloEnvI hands out memory from
 * malloc'd blocks by bumping a pointer. Variables, arrays, constraints and models are
 * placement-created there, so none is freed on its own. Objects that need destruction register
 * with destroyAtEnd, and ending the environment destroys them before freeing all blocks.
 * Constraint builders check handles, environments and sizes before creating anything.
 */
#include "kit/model.h"

#include <cstdlib>
#include <cstring>
#include <iostream>

// ------------------------------------------------------------------ errors

IloException::~IloException() = default;

void IloException::print(std::ostream& out) const { out << getMessage(); }

// ------------------------------------------------------------- environment

IloDestroyableI::~IloDestroyableI() = default;

// The environment's memory is a list of blocks handed out front to back and
// freed together when the environment ends.
struct IloEnvI::Block {
  Block* next;
  // Marks where the payload starts: malloc adds the capacity after sizeof(Block), and alignas
  // keeps data aligned for any type.
  alignas(std::max_align_t) char data[1];
};

namespace {
constexpr std::size_t kAlignment = alignof(std::max_align_t);
// The regular block size; requests over a quarter of it get a block of their own.
constexpr std::size_t kBlockBytes = 64 * 1024;
}  // namespace

IloInt IloEnvI::_failingAllocationOfNewEnvs = 0;

IloEnvI::IloEnvI()
    : _failingAllocation(_failingAllocationOfNewEnvs),
      _out(&std::cout),
      _warning(&std::cerr),
      _error(&std::cerr) {}

// Destroyables live inside the blocks, so only their destructors run here, and this must happen
// before any block is freed.
IloEnvI::~IloEnvI() {
  while (_destroyables) {
    IloDestroyableI* object = _destroyables;
    _destroyables = object->_nextDestroyable;
    object->~IloDestroyableI();
  }
  while (_blocks) {
    Block* block = _blocks;
    _blocks = block->next;
    std::free(block);
  }
}

void* IloEnvI::allocate(std::size_t bytes) {
  // Allocations are counted from 1, so a _failingAllocation of 0 never matches, while a value n
  // makes exactly the nth call throw.
  if (++_allocations == _failingAllocation) throw IloMemoryException();
  // Rounds up to a multiple of the alignment, a power of two: with alignment 16, 20 bytes become
  // 32.
  bytes = (bytes + kAlignment - 1) & ~(kAlignment - 1);
  // A zero request still takes space, so two calls never return the same address.
  if (bytes == 0) bytes = kAlignment;
  if (bytes > _left) return allocateSlow(bytes);
  void* p = _free;
  _free += bytes;
  _left -= bytes;
  return p;
}

void* IloEnvI::allocateSlow(std::size_t bytes) {
  // A request larger than a block gets a block of its own, so that the
  // free space of the current block is not lost.
  const bool own = bytes > kBlockBytes / 4;
  const std::size_t capacity = own ? bytes : kBlockBytes;
  // Keeps the size passed to malloc from wrapping around.
  if (capacity > SIZE_MAX - sizeof(Block)) throw IloMemoryException();
  auto* block = static_cast<Block*>(std::malloc(sizeof(Block) + capacity));
  if (!block) throw IloMemoryException();
  // An own block goes behind the newest one, so _free and _left keep pointing into the block still
  // being filled. With no block yet, it becomes the newest with no space left.
  if (own && _blocks) {
    block->next = _blocks->next;
    _blocks->next = block;
    return block->data;
  }
  block->next = _blocks;
  _blocks = block;
  _free = block->data + bytes;
  _left = capacity - bytes;
  return block->data;
}

void IloEnvI::destroyAtEnd(IloDestroyableI* object) noexcept {
  object->_nextDestroyable = _destroyables;
  _destroyables = object;
}

// The nothrow new turns a failed allocation into the kit's IloMemoryException.
IloEnv::IloEnv() : _impl(new (std::nothrow) IloEnvI) {
  if (!_impl) throw IloMemoryException();
}

void IloEnv::end() {
  delete _impl;
  _impl = nullptr;
}

// ------------------------------------------------------------------ arrays

IloArrayI::IloArrayI(IloGenAlloc* alloc, IloInt size, IloInt elementSize)
    : _alloc(alloc), _size(size), _data(nullptr) {
  if (size > 0) {
    const auto bytes = static_cast<std::size_t>(size) * static_cast<std::size_t>(elementSize);
    _data = alloc->allocate(bytes);
    // Zero bytes read as empty handles or 0, so a new array starts empty.
    std::memset(_data, 0, bytes);
  }
}

IloIntArray::IloIntArray(IloEnv env, IloInt size) : IloArray<IloInt>(env, size) {}

// ----------------------------------------------------- expressions, variables

IloNumVarI::IloNumVarI(IloEnvI* env, IloInt lb, IloInt ub)
    : IloNumExprI(env), _lb(lb), _ub(ub), _index(env->newVariableIndex()), _integer(true) {}

IloNumVarI::IloNumVarI(IloEnvI* env)
    : IloNumExprI(env), _lb(0), _ub(0), _index(env->newVariableIndex()), _integer(false) {}

IloNumVar::IloNumVar(IloEnv env, IloNum, IloNum)
    : IloNumVar(iloCreate<IloNumVarI>(env.getImpl(), env.getImpl())) {}

IloIntVarArray::IloIntVarArray(IloEnv env, IloInt size, IloInt lb, IloInt ub)
    : IloArray<IloIntVar>(env, size) {
  if (size <= 0) return;
  // One allocation for all the variables of the array.
  IloEnvI* impl = env.getImpl();
  auto* vars =
      static_cast<IloNumVarI*>(impl->allocate(static_cast<std::size_t>(size) * sizeof(IloNumVarI)));
  // Each variable is built in place in the shared allocation and numbered in array order.
  for (IloInt i = 0; i < size; ++i) (*this)[i] = IloIntVar(new (vars + i) IloNumVarI(impl, lb, ub));
}

// ------------------------------------------------------------- constraints

const char* IloNumLeI::getClassName() const { return "IloNumLeI"; }
const char* IloDistributeI::getClassName() const { return "IloDistributeI"; }
const char* IloLexicographicI::getClassName() const { return "IloLexicographicI"; }

namespace {
// Copies the handles, not the expressions, so later changes to the caller's array do not reach the
// constraint.
IloIntExprArray copyOf(IloEnvI* env, IloIntExprArray array) {
  IloIntExprArray copy(IloEnv(env), array.getSize());
  for (IloInt i = 0; i < array.getSize(); ++i) copy[i] = array[i];
  return copy;
}
}  // namespace

IloLexicographicI::IloLexicographicI(IloEnvI* env, IloIntExprArray first, IloIntExprArray second)
    : _env(env), _first(copyOf(env, first)), _second(copyOf(env, second)) {}

IloConstraint operator<=(IloNumExprArg left, IloNumExprArg right) {
  IloNumExprI* l = left.getImpl();
  IloNumExprI* r = right.getImpl();
  if (!l || !r) throw IloWrongUsage("Using empty handle");
  // IloNumLeI takes its environment from the left operand only, so both must agree.
  if (l->getEnv() != r->getEnv()) throw IloWrongUsage("mixing mismatch Environments");
  return iloCreate<IloNumLeI>(l->getEnv(), l, r);
}

IloDistribute::IloDistribute(IloEnv env, IloIntVarArray cards, IloIntArray values,
                             IloIntVarArray vars, const char*) {
  // With no values, cards[k] counts the value k, so any length of cards is accepted.
  if (values.getSize() != 0 && values.getSize() != cards.getSize()) throw InvalidArraysException();
  static_cast<IloConstraint&>(*this) =
      iloCreate<IloDistributeI>(env.getImpl(), env.getImpl(), cards, values, vars);
}

IloConstraint IloLexicographic(IloEnv env, IloIntExprArray first, IloIntExprArray second,
                               const char*) {
  return iloCreate<IloLexicographicI>(env.getImpl(), env.getImpl(), first, second);
}

// ------------------------------------------------------------------- model

IloModel::IloModel(IloEnv env, const char*)
    : _impl(iloCreate<IloModelI>(env.getImpl(), env.getImpl())) {}

IloExtractable IloModel::add(IloExtractable extractable) const {
  if (!_impl) throw IloWrongUsage("trying to add to an empty handle IloModel");
  IloExtractableI* x = extractable.getImpl();
  if (!x) throw IloWrongUsage("trying to add an empty handle extractable");
  if (x->getEnv() != _impl->getEnv())
    throw IloWrongUsage("extractables can only be added to IloModel of the same env");
  _impl->add(x);
  return extractable;
}
