// The check behind "main thread only": the view tree, table reloads, bus posts and server sends
// are not locked, so a call from another thread races with the main loop.  In builds with
// thread checks (ZEPT_CHECK_THREADS: debug and sanitizer builds) such a call aborts at once,
// naming the operation, instead of corrupting state somewhere later; elsewhere the check costs
// nothing.  The main thread is NSThread's: the process's initial thread.
#pragma once

#include <string_view>

#if defined(ZEPT_CHECK_THREADS) && ZEPT_CHECK_THREADS
inline constexpr bool kMainThreadChecked = true;
// Aborts with "<what> must run on the main thread" unless the caller runs there.
void assertMainThread(std::string_view what);
#else
inline constexpr bool kMainThreadChecked = false;
inline void assertMainThread(std::string_view) {}
#endif
