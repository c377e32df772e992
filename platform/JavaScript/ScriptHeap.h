// A heap of the app's one JavaScript engine (duktape, built by this folder), with the limits
// every script the app runs is held to.
//
// What callers rely on:
// - The engine is built as C++ with its C++ exception option: an error thrown by a script or by
//   an API call inside a protected call (duk_pcall, duk_peval..., duk_safe_call) unwinds to that
//   call as a C++ exception, so the C++ objects of the native functions it leaves are destroyed.
//   A native function may throw a std::exception of its own: the protected call turns it into
//   a script error.  Callers make every call that can fail inside a protected call: an error
//   outside one is fatal, and a fatal error ends the process with its message.
// - The heap holds at most `memory` bytes (an allocation beyond fails as running out of memory
//   does) and stops a script that runs past `time` or past `checks` of the engine's interrupt
//   checks (a fixed number of bytecode steps each; 0 for no such limit): the protected call then
//   fails with a RangeError.  Each limit counts from the heap's making.
//
// Thread rule: a heap belongs to one thread at a time; heaps on different threads are
// independent.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>

#include "duktape.h"

class ScriptHeap {
 public:
  struct Limits {
    size_t memory = 0;
    std::chrono::milliseconds time{0};
    long checks = 0;
  };

  explicit ScriptHeap(Limits limits);
  ~ScriptHeap();
  ScriptHeap(const ScriptHeap&) = delete;
  ScriptHeap& operator=(const ScriptHeap&) = delete;

  // The heap's context; null when the heap could not be made.
  duk_context* context() const { return context_; }

  // What the heap has used of its limits (the engine's allocator and interrupt check read it).
  struct Budget;

 private:
  std::unique_ptr<Budget> budget_;
  duk_context* context_ = nullptr;
};
