// Models described as short texts, so that tests can compare a model's
// constraints with a list written by hand.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "kit/model.h"

// Describes the constraints of a model as short texts, naming every variable
// by the pointer behind it:
//   "le x0.0 x0.1"                 x[0][0] <= x[0][1]
//   "dist y0 x0"                   distribute with cards y0 over the group x[0]
//   "lex [y0.2 y1.2] [y0.1 y1.1]"  lexicographic order of two lists
// Groups are named when registered; the cards arrays of the distributes are
// named y0, y1, ... in the order they first appear in the model, and their
// variables y<d>.<j>. Anything unknown is "?".
class Describer {
public:
  void addGroups(const std::string& prefix, IloArray<IloIntVarArray> x) {
    for (IloInt i = 0; i < x.getSize(); ++i) {
      nameArray(x[i], prefix + std::to_string(i));
      for (IloInt k = 0; k < x[i].getSize(); ++k) _groupVars.insert(x[i][k].getImpl());
    }
  }

  std::vector<std::string> describe(IloModel model) {
    IloModelI* m = model.getImpl();
    for (IloInt c = 0; c < m->getSize(); ++c) {
      if (auto* d = dynamic_cast<IloDistributeI*>(m->get(c))) {
        IloIntVarArray cards = d->getCards();
        if (!_arrays.count(cards.getImpl())) {
          nameArray(cards, "y" + std::to_string(_cards.size()));
          _cards.push_back(cards);
        }
      }
    }
    std::vector<std::string> texts;
    for (IloInt c = 0; c < m->getSize(); ++c) texts.push_back(describe(m->get(c)));
    return texts;
  }

  // The cards arrays met by describe(), in the order of their names.
  const std::vector<IloIntVarArray>& cards() const { return _cards; }

  bool isGroupVariable(const IloNumExprI* var) const { return _groupVars.count(var) != 0; }

private:
  // The first name given to a variable stays, so that a group variable used
  // as a count shows up under its group's name.
  void nameArray(IloIntVarArray array, const std::string& name) {
    _arrays.emplace(array.getImpl(), name);
    for (IloInt k = 0; k < array.getSize(); ++k)
      _vars.emplace(array[k].getImpl(), name + "." + std::to_string(k));
  }

  std::string var(const IloNumExprI* v) const {
    auto it = _vars.find(v);
    return it == _vars.end() ? "?" : it->second;
  }

  std::string array(const IloArrayI* a) const {
    auto it = _arrays.find(a);
    return it == _arrays.end() ? "?" : it->second;
  }

  std::string list(IloIntExprArray a) const {
    std::string text = "[";
    for (IloInt k = 0; k < a.getSize(); ++k) text += (k ? " " : "") + var(a[k].getImpl());
    return text + "]";
  }

  std::string describe(IloExtractableI* c) const {
    if (auto* le = dynamic_cast<IloNumLeI*>(c))
      return "le " + var(le->getLeft()) + " " + var(le->getRight());
    if (auto* d = dynamic_cast<IloDistributeI*>(c))
      return "dist " + array(d->getCards().getImpl()) + " " + array(d->getVars().getImpl());
    if (auto* lex = dynamic_cast<IloLexicographicI*>(c))
      return "lex " + list(lex->getFirst()) + " " + list(lex->getSecond());
    return std::string("other ") + c->getClassName();
  }

  std::map<const IloNumExprI*, std::string> _vars;
  std::map<const IloArrayI*, std::string> _arrays;
  std::set<const IloNumExprI*> _groupVars;
  std::vector<IloIntVarArray> _cards;
};

// The constraints tandrel adds for symdemo's instance: two groups x0, x1 of
// five variables over 1..6, the values in the classes {1,2,3} and {4,5,6},
// the groups' counts compared in their natural order.
// Occurrence row z[j] is (y0.j, y1.j); "lex z2 z1" reads [y0.2 y1.2] [y0.1 y1.1].
// clang-format off
inline const std::vector<std::string> kDemoConstraints{
    "le x0.0 x0.1", "le x0.1 x0.2", "le x0.2 x0.3", "le x0.3 x0.4",
    "le x1.0 x1.1", "le x1.1 x1.2", "le x1.2 x1.3", "le x1.3 x1.4",
    "dist y0 x0",   "dist y1 x1",
    "lex [y0.2 y1.2] [y0.1 y1.1]",  // z2 <=lex z1
    "lex [y0.1 y1.1] [y0.0 y1.0]",  // z1 <=lex z0
    "lex [y0.5 y1.5] [y0.4 y1.4]",  // z5 <=lex z4
    "lex [y0.4 y1.4] [y0.3 y1.3]",  // z4 <=lex z3
};
// clang-format on
