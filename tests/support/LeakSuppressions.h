// What LeakSanitizer is told to pass over, in every test program and every fuzz target alike:
// leaks inside system libraries, not in this project's code.  fontconfig keeps parts of its
// configuration in caches it never frees, and now and then (a configuration reloaded under
// load) they are reported with no frame of ours.
#pragma once

inline constexpr const char* kZeptLeakSuppressions = "leak:libfontconfig.so\n";

// Defines the hook LeakSanitizer reads its built-in suppressions from; once per program.
#define ZEPT_LEAK_SUPPRESSIONS                           \
  extern "C" const char* __lsan_default_suppressions() { \
    return kZeptLeakSuppressions;                        \
  }
