// Fixtures shared by the test programs.
#pragma once

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <typeinfo>

#include "kit/model.h"

// An environment that is ended however the test leaves its scope.
struct Env {
  IloEnv env;
  Env() = default;
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;
  ~Env() { env.end(); }
};

// Sends std::cout and std::cerr, the kit's streams, into strings while alive.
class CapturedStreams {
public:
  CapturedStreams()
      : _oldOut(std::cout.rdbuf(_out.rdbuf())), _oldErr(std::cerr.rdbuf(_err.rdbuf())) {}
  CapturedStreams(const CapturedStreams&) = delete;
  CapturedStreams& operator=(const CapturedStreams&) = delete;
  ~CapturedStreams() {
    std::cout.rdbuf(_oldOut);
    std::cerr.rdbuf(_oldErr);
  }
  std::string out() const { return _out.str(); }
  std::string err() const { return _err.str(); }

private:
  std::ostringstream _out;
  std::ostringstream _err;
  std::streambuf* _oldOut;
  std::streambuf* _oldErr;
};

// What `error` writes through its print.
inline std::string printed(const IloException& error) {
  std::ostringstream out;
  error.print(out);
  return out.str();
}

// Whether `run` raises a kit error of exactly the type `type` (not a class
// derived from it) whose print writes `text`.
template <class Run>
::testing::AssertionResult raisesExactly(Run&& run, const std::type_info& type,
                                         const std::string& text) {
  try {
    run();
  } catch (const IloException& error) {
    if (typeid(error) != type)
      return ::testing::AssertionFailure() << "raised " << typeid(error).name() << " \""
                                           << printed(error) << "\", expected " << type.name();
    if (printed(error) != text)
      return ::testing::AssertionFailure() << "printed \"" << printed(error) << "\"";
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "raised nothing";
}

// Checks that `statement` raises exactly `Error`, printing `text`.
#define EXPECT_KIT_ERROR(statement, Error, text) \
  EXPECT_TRUE(raisesExactly([&] { statement; }, typeid(Error), text)) << #statement
