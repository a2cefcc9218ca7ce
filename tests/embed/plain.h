#pragma once

// The C++ standard plain.cpp was compiled with.
long plainStandard();
