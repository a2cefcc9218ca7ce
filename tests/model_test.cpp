// Tests of the kit's modelling layer on its own: the errors it raises, with
// their exact types and texts, and what its environments and constraints
// hold.
#include "kit/model.h"

#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>

#include "kit/testing.h"
#include "tests/support.h"

namespace {

// Each case raises one error inside a fresh model built on environment e; the check wants exactly
// that error type and text, and a model still holding no constraints afterwards.
TEST(KitErrors, TypeAndText) {
  struct Case {
    const char* name;
    // The lambda receives e's environment, a second environment named other, and a model created
    // in e.
    std::function<void(IloEnv env, IloEnv other, IloModel model)> raise;
    const std::type_info& type;
    const char* text;
  };
  // All cases but the distribute and memory ones expect this exact type.
  const std::type_info& wrongUsage = typeid(IloWrongUsage);
  const Case cases[] = {
      {"add to an empty model handle",
       [](IloEnv env, IloEnv, IloModel) {
         IloIntVarArray v(env, 2, 0, 1);
         // A default-constructed model is an empty handle, so adding to it is refused.
         IloModel empty;
         empty.add(v[0] <= v[1]);
       },
       wrongUsage, "trying to add to an empty handle IloModel"},
      {"add an empty constraint handle",
       [](IloEnv, IloEnv, IloModel model) { model.add(IloConstraint()); }, wrongUsage,
       "trying to add an empty handle extractable"},
      {"add a constraint of another environment",
       [](IloEnv, IloEnv other, IloModel model) {
         // These variables belong to other, while model belongs to e.
         IloIntVarArray v(other, 2, 0, 1);
         model.add(v[0] <= v[1]);
       },
       wrongUsage, "extractables can only be added to IloModel of the same env"},
      {"<= with an empty left operand",
       [](IloEnv env, IloEnv, IloModel) { (void)(IloIntVar() <= IloIntVarArray(env, 1, 0, 1)[0]); },
       wrongUsage, "Using empty handle"},
      {"<= with an empty right operand",
       [](IloEnv env, IloEnv, IloModel) { (void)(IloIntVarArray(env, 1, 0, 1)[0] <= IloIntVar()); },
       wrongUsage, "Using empty handle"},
      {"<= over two environments",
       [](IloEnv env, IloEnv other, IloModel) {
         (void)(IloIntVarArray(env, 1, 0, 1)[0] <= IloIntVarArray(other, 1, 0, 1)[0]);
       },
       wrongUsage, "mixing mismatch Environments"},
      {"distribute with fewer values than cards",
       [](IloEnv env, IloEnv, IloModel) {
         // Three cards against a value table of two entries is refused.
         IloDistribute(env, IloIntVarArray(env, 3, 0, 2), IloIntArray(env, 2),
                       IloIntVarArray(env, 2, 0, 2));
       },
       typeid(IloDistribute::InvalidArraysException), "IloDistribute: invalid array sizes"},
      {"distribute with more values than cards",
       [](IloEnv env, IloEnv, IloModel) {
         // Two cards against three values is refused just the same.
         IloDistribute(env, IloIntVarArray(env, 2, 0, 2), IloIntArray(env, 3),
                       IloIntVarArray(env, 2, 0, 2));
       },
       typeid(IloDistribute::InvalidArraysException), "IloDistribute: invalid array sizes"},
      {"memory exhausted",
       [](IloEnv, IloEnv, IloModel) {
         // The fault setting changes only around creating `failing` and is restored before the
         // model is built on it.
         IloAllocationFault::failNewEnvironmentsAt(1);
         Env failing;
         IloAllocationFault::failNewEnvironmentsAt(0);
         IloModel inFailing(failing.env);
       },
       typeid(IloMemoryException), "not enough memory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // New environments for each case keep one case's failure from reaching the next.
    Env e, other;
    IloModel model(e.env);
    EXPECT_TRUE(raisesExactly([&] { c.raise(e.env, other.env, model); }, c.type, c.text));
    // The model must stay empty even for cases that never add to it.
    EXPECT_EQ(model.getImpl()->getSize(), 0) << "a failed add changed the model";
  }
}

TEST(KitEnvironment, EndingTwiceThroughTheSameHandleDoesNothing) {
  IloEnv env;
  IloIntVarArray(env, 3, 0, 1);
  // Ending releases the implementation and empties this handle.
  env.end();
  EXPECT_EQ(env.getImpl(), nullptr);
  // A second end through the emptied handle must leave it as it is.
  env.end();
  EXPECT_EQ(env.getImpl(), nullptr);
}

TEST(KitErrors, ExceptionWithoutMessagePrintsNothing) {
  // A default-constructed exception carries an empty message.
  const IloException error;
  EXPECT_STREQ(error.getMessage(), "");
  EXPECT_EQ(printed(error), "");
}

TEST(KitErrors, DistributeAcceptsNoValuesOrOnePerCard) {
  Env e;
  IloIntVarArray cards(e.env, 3, 0, 2);
  IloIntVarArray vars(e.env, 2, 0, 2);
  // Zero values means no table; three values gives one value per card.
  for (IloInt values : {0, 3}) {
    SCOPED_TRACE(values);
    IloIntArray table(e.env, values);
    IloDistribute d(e.env, cards, table, vars);
    auto* impl = dynamic_cast<IloDistributeI*>(d.getImpl());
    ASSERT_NE(impl, nullptr);
    // The constraint must hold the very arrays passed in, compared by implementation pointer.
    EXPECT_EQ(impl->getCards().getImpl(), cards.getImpl());
    EXPECT_EQ(impl->getValues().getImpl(), table.getImpl());
    EXPECT_EQ(impl->getVars().getImpl(), vars.getImpl());
  }
}

}  // namespace
