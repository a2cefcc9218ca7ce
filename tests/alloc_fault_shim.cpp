// An LD_PRELOAD library that makes one heap allocation of a program's main
// fail, so that a test can fail each of them in turn.
//
//   ALLOC_FAIL_AT=<n>      main's n-th allocation (from 1) fails; 0 or unset:
//                          none does.
//   ALLOC_REPORT=<file>    receives "allocations <count> failed <0|1>": how
//                          many allocations main has made so far and whether
//                          one was failed. The line is rewritten at every
//                          allocation, so it holds even if the program aborts.
//   ALLOC_TRACE=<k>        also appends to the report the call stack of each
//                          of main's first k allocations, for finding where
//                          an allocation comes from.
//
// Allocations are counted from the moment main is entered (the shim wraps
// main by interposing __libc_start_main) until main returns, so that the
// runtime's start-up, whose allocations vary with the environment, does not
// shift the count. The allocation functions delegate to glibc's own
// (__libc_malloc and friends). operator new and glibc's internal calls reach
// malloc through the dynamic linker and so pass through the shim too. Memory
// is still released by glibc's free, which needs no wrapper.
//
// The report is written with write(2) and never with stdio, which allocates
// and would write on the program's own streams.
#include <dlfcn.h>
#include <errno.h>
#include <execinfo.h>
#include <fcntl.h>
#include <stddef.h>
#include <stdlib.h>
#include <unistd.h>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void* __libc_valloc(size_t size);
void* __libc_pvalloc(size_t size);
}

namespace {

using Main = int (*)(int, char**, char**);
using StartMain = int (*)(Main, int, char**, void (*)(), void (*)(), void (*)(), void*);

Main realMain = nullptr;
bool counting = false;  // while main runs
unsigned long failAt = 0;
unsigned long traceUpTo = 0;
int reportFd = -1;  // -1: no report asked for, or it could not be opened

unsigned long allocations = 0;  // main's so far
bool failed = false;

// Set while the shim itself is at work on this thread (writing a call stack
// may allocate): allocations made then are the shim's, not the program's.
__attribute__((tls_model("initial-exec"))) thread_local bool busy = false;

unsigned long numberFromEnvironment(const char* name) {
  const char* text = getenv(name);
  return text ? strtoul(text, nullptr, 10) : 0;
}

// Writes `value` in decimal, right-aligned in `width` characters, at `out`.
void putNumber(char* out, int width, unsigned long value) {
  for (int i = width - 1; i >= 0; --i) {
    out[i] = value || i == width - 1 ? static_cast<char>('0' + value % 10) : ' ';
    value /= 10;
  }
}

void writeAll(const char* text, size_t size) {
  while (size > 0) {
    const ssize_t written = write(reportFd, text, size);
    if (written <= 0 && errno != EINTR) return;
    if (written > 0) {
      text += written;
      size -= static_cast<size_t>(written);
    }
  }
}

void writeText(const char* text) {
  size_t size = 0;
  while (text[size]) ++size;
  writeAll(text, size);
}

// The status line, always the report's first 41 bytes.
void writeStatus() {
  if (reportFd < 0) return;
  char line[] = "allocations 0000000000000000000 failed 0\n";
  putNumber(line + 12, 19, allocations);
  line[39] = failed ? '1' : '0';
  ssize_t written;
  do written = pwrite(reportFd, line, sizeof line - 1, 0);
  while (written < 0 && errno == EINTR);
}

// Not inlined, so that the stack written starts at the allocation function.
__attribute__((noinline)) void writeCallStack(unsigned long number, size_t size) {
  char header[] = "allocation 0000000000000000000 bytes 0000000000000000000\n";
  putNumber(header + 11, 19, number);
  putNumber(header + 37, 19, size);
  writeText(header);
  void* frames[64];
  const int depth = backtrace(frames, 64);
  // Leaves out this function and allow.
  if (depth > 2) backtrace_symbols_fd(frames + 2, depth - 2, reportFd);
  writeText("end\n");
}

// Counts an allocation of the program's main; false when it is to fail.
__attribute__((noinline)) bool allow(size_t size) {
  if (!counting || busy) return true;
  busy = true;
  const unsigned long number = __atomic_add_fetch(&allocations, 1, __ATOMIC_RELAXED);
  const bool fail = number == failAt;
  if (fail) failed = true;
  writeStatus();
  if (number <= traceUpTo && reportFd >= 0) writeCallStack(number, size);
  busy = false;
  return !fail;
}

void* alignedBlock(size_t alignment, size_t size) {
  if (!allow(size)) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_memalign(alignment, size);
}

int countingMain(int argc, char** argv, char** envp) {
  failAt = numberFromEnvironment("ALLOC_FAIL_AT");
  traceUpTo = numberFromEnvironment("ALLOC_TRACE");
  if (const char* report = getenv("ALLOC_REPORT"))
    reportFd = open(report, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  writeStatus();
  if (reportFd >= 0) lseek(reportFd, 0, SEEK_END);
  if (traceUpTo > 0) {
    // The first call loads the unwinder, which allocates: do it now.
    void* frame;
    backtrace(&frame, 1);
  }
  counting = true;
  const int status = realMain(argc, argv, envp);
  counting = false;
  return status;
}

}  // namespace

extern "C" {

int __libc_start_main(Main main, int argc, char** argv, void (*init)(), void (*fini)(),
                      void (*rtldFini)(), void* stackEnd) {
  const auto start = reinterpret_cast<StartMain>(dlsym(RTLD_NEXT, "__libc_start_main"));
  if (!start) abort();
  realMain = main;
  return start(countingMain, argc, argv, init, fini, rtldFini, stackEnd);
}

void* malloc(size_t size) noexcept {
  if (!allow(size)) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) noexcept {
  if (!allow(count * size)) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) noexcept {
  // realloc(block, 0) frees: it asks for no memory.
  if ((size > 0 || !block) && !allow(size)) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_realloc(block, size);
}

void* memalign(size_t alignment, size_t size) noexcept { return alignedBlock(alignment, size); }

void* aligned_alloc(size_t alignment, size_t size) noexcept {
  return alignedBlock(alignment, size);
}

int posix_memalign(void** result, size_t alignment, size_t size) noexcept {
  if (alignment == 0 || alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
    return EINVAL;
  // Unlike the others, it reports a failure by its result and leaves errno.
  const int savedErrno = errno;
  void* block = alignedBlock(alignment, size);
  errno = savedErrno;
  if (!block) return ENOMEM;
  *result = block;
  return 0;
}

void* valloc(size_t size) noexcept {
  if (!allow(size)) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_valloc(size);
}

void* pvalloc(size_t size) noexcept {
  if (!allow(size)) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_pvalloc(size);
}
}
