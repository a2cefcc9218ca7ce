// Fixtures shared by the test programs.
#pragma once

#include <iostream>
#include <sstream>
#include <string>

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
