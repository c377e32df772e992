/*
 * Runs a duktape heap within a memory budget and a time and step limit. The heap is created with
 * this file's allocation functions and fatal handler, each given the heap's Budget as its udata.
 * The allocators keep a size header on each block so that the bytes in use can be counted up and
 * down, and the timeout check compares a call count and the clock with the limits stored there.
 */
#include "JavaScript/ScriptHeap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

struct ScriptHeap::Budget {
  Limits limits;
  std::chrono::steady_clock::time_point deadline;
  long checks = 0;
  size_t used = 0;
};

namespace {

using Budget = ScriptHeap::Budget;

// Each block carries its size in front, so that the budget knows what a free gives back.
constexpr size_t kHeader = alignof(std::max_align_t);

void* budgetAlloc(void* udata, duk_size_t size) {
  auto* budget = static_cast<Budget*>(udata);
  // A request that would take used past memory is refused, so used stays within the limit.
  // Example: memory 1000, used 900, size 150 gives null.
  if (size == 0 || size > budget->limits.memory - budget->used) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (!block) return nullptr;
  std::memcpy(block, &size, sizeof size);
  budget->used += size;
  return block + kHeader;
}

void budgetFree(void* udata, void* ptr) {
  if (!ptr) return;
  auto* budget = static_cast<Budget*>(udata);
  auto* block = static_cast<unsigned char*>(ptr) - kHeader;
  size_t size;
  std::memcpy(&size, block, sizeof size);
  budget->used -= size;
  std::free(block);
}

void* budgetRealloc(void* udata, void* ptr, duk_size_t size) {
  if (!ptr) return budgetAlloc(udata, size);
  if (size == 0) {
    budgetFree(udata, ptr);
    return nullptr;
  }
  auto* budget = static_cast<Budget*>(udata);
  auto* block = static_cast<unsigned char*>(ptr) - kHeader;
  size_t old;
  std::memcpy(&old, block, sizeof old);
  // Only growth is charged against the budget; a failed realloc leaves the old block and its count
  // as they were.
  if (size > old && size - old > budget->limits.memory - budget->used) return nullptr;
  auto* grown = static_cast<unsigned char*>(std::realloc(block, size + kHeader));
  if (!grown) return nullptr;
  std::memcpy(grown, &size, sizeof size);
  budget->used = budget->used - old + size;
  return grown + kHeader;
}

[[noreturn]] void scriptFatal(void*, const char* message) {
  std::fprintf(stderr, "script engine: fatal error: %s\n", message ? message : "");
  std::abort();
}

}  // namespace

extern "C" int zept_script_timeout_check(void* udata) {
  auto* budget = static_cast<Budget*>(udata);
  if (!budget) return 0;
  // Calls are counted only when a checks limit is set; with checks 3, the fourth call stops the
  // script.
  if (budget->limits.checks > 0 && ++budget->checks > budget->limits.checks) return 1;
  return std::chrono::steady_clock::now() > budget->deadline;
}

ScriptHeap::ScriptHeap(Limits limits) : budget_(std::make_unique<Budget>()) {
  budget_->limits = limits;
  budget_->deadline = std::chrono::steady_clock::now() + limits.time;
  context_ = duk_create_heap(budgetAlloc, budgetRealloc, budgetFree, budget_.get(), scriptFatal);
}

// budget_ is destroyed after this body, so the frees made during duk_destroy_heap still find it.
ScriptHeap::~ScriptHeap() {
  if (context_) duk_destroy_heap(context_);
}
