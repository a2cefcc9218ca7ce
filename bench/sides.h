// The sides of the comparison: the kit with tandrel (K), and the same model
// posted straight on Gecode with given search options (R0, R1 and the sweep).
#pragma once

#include "bench/instances.h"

// What one run of a side yields. Plain data: it crosses a pipe from the
// child process that ran the side.
struct Outcome {
  double routineSeconds = 0;  // K only: tandrel alone
  double buildSeconds = 0;    // the whole build of the model
  double searchSeconds = 0;   // from the end of the build to the first solution
  long fails = 0;
  long choicePoints = 0;
  long variables = 0;  // Gecode variables posted, as the kit counts them
  bool solved = false;
  bool stopped = false;             // the node limit ended the search
  unsigned long long solution = 0;  // a digest of the decision variables' values
};

struct SearchSetting {
  bool clone;
  unsigned commitDistance;
  unsigned adaptiveDistance;
  unsigned long nodeLimit = 0;  // 0: none
};

// Gecode's defaults, and what the engine runs with (kit/search_options.h).
SearchSetting gecodeDefaults();
SearchSetting engineSetting();

Outcome runKit(const Instance& in);
Outcome runGecode(const Instance& in, const SearchSetting& setting);

// tandrel alone on `in`, the groups built beforehand.
struct RoutineCost {
  double seconds = 0;
  long heapBytes = 0;  // heap the routine left allocated (all of it in the environment)
  long rssBytes = 0;   // growth of the resident set over the routine
  long variables = 0;  // created by the routine
  long constraints = 0;
};
RoutineCost runRoutine(const Instance& in);
