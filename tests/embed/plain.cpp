// One of the consumer's own files: it links nothing of tandrel, so it must
// be compiled as the consumer asks, C++14 without a build type, whatever the
// embedded project wants for its own targets.
#include "plain.h"

#if __cplusplus != 201402L
#error "the consumer's C++14 file is not compiled as C++14"
#endif
#ifdef NDEBUG
#error "NDEBUG reached a file of a consumer that set no build type"
#endif
#ifdef __OPTIMIZE__
#error "optimisation reached a file of a consumer that set no build type"
#endif
#ifdef __SANITIZE_ADDRESS__
#error "the sanitizer reached a file of the consumer"
#endif

long plainStandard() { return __cplusplus; }
