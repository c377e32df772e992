/*
 * Thread-checked builds only: assertMainThread returns at once on the main thread, and otherwise
 * prints the operation's name to stderr and aborts.
 */
#include "Foundation/MainThread.h"

#if defined(ZEPT_CHECK_THREADS) && ZEPT_CHECK_THREADS

#include <cstdio>
#include <cstdlib>

#include "Foundation/NSThread.h"

void assertMainThread(std::string_view what) {
  if (NSThread::isMainThread()) return;
  std::fprintf(stderr, "%.*s must run on the main thread (called on another thread)\n",
               int(what.size()), what.data());
  std::abort();
}

#endif
