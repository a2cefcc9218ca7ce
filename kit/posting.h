// How the engine turns the kit's constraints into Gecode variables and
// propagators, and the order in which it meets their variables. Internal to
// the kit: the engine (solver.cpp) posts through it, and so do the
// benchmarks' references, so that both post the very same model.
#pragma once

#include <gecode/int.hh>

namespace IlcPosting {

// ---------------------------------------------------------------- space

// The space a search runs on: one Gecode variable per variable met, in the
// order in which they were met, which is the order they are labelled in.
class SearchSpace final : public Gecode::Space {
public:
  Gecode::IntVarArray vars;

  explicit SearchSpace(int size) : vars(*this, size) {}
  SearchSpace(SearchSpace& other) : Gecode::Space(other) { vars.update(*this, other.vars); }
  Gecode::Space* copy() override { return new SearchSpace(*this); }
};

// ------------------------------------------------------------ variables

// A Gecode variable with the domain [lb, ub], whose bounds the engine has
// checked to lie within Gecode's limits. Gecode has no empty domains: an
// empty one (lb > ub) fails `home`, and the variable returned stands in
// for it.
Gecode::IntVar makeVariable(Gecode::Space& home, long lb, long ub);

// ----------------------------------------------------------- constraints

// left <= right.
void postOrdering(Gecode::Space& home, Gecode::IntVar left, Gecode::IntVar right);

// For every k, cards[k] is the number of positions i at which vars[i] equals
// values[k]; the values are distinct. A variable that takes none of the
// values is counted by no count variable and otherwise free, and a variable
// that occurs twice is counted twice. Returns the number of Gecode
// variables made for it beyond those given.
int postDistribute(Gecode::Space& home, const Gecode::IntVarArgs& vars,
                   const Gecode::IntVarArgs& cards, const Gecode::IntArgs& values);

// first <=lex second, index 0 weighing most; the rows have one length.
void postLexicographic(Gecode::Space& home, const Gecode::IntVarArgs& first,
                       const Gecode::IntVarArgs& second);

// ---------------------------------------------------------- met order

// The order in which a solver meets the variables of a constraint: `meet`
// is called on each variable in that order. A variable keeps the place at
// which it was first met, so labelling follows the first meetings.
//  - an ordering: the left variable, then the right one;
//  - a distribute: the counted variables, then the count variables;
//  - a lexicographic ordering: the first row, then the second.
// Arrays are the kit's (getSize) or the standard library's (size).

template <class Array, class Meet>
auto meetEach(const Array& array, Meet& meet) -> decltype(array.getSize(), void()) {
  for (decltype(array.getSize()) i = 0; i < array.getSize(); ++i) meet(array[i]);
}

template <class Array, class Meet>
auto meetEach(const Array& array, Meet& meet) -> decltype(array.size(), void()) {
  for (const auto& var : array) meet(var);
}

template <class Var, class Meet>
void meetOrdering(const Var& left, const Var& right, Meet&& meet) {
  meet(left);
  meet(right);
}

template <class Array, class Meet>
void meetDistribute(const Array& counted, const Array& cards, Meet&& meet) {
  meetEach(counted, meet);
  meetEach(cards, meet);
}

template <class Array, class Meet>
void meetLexicographic(const Array& first, const Array& second, Meet&& meet) {
  meetEach(first, meet);
  meetEach(second, meet);
}

}  // namespace IlcPosting
