/*
 * Opens SDL2 with dlopen and fills one static table of function pointers by looking up each name
 * with dlsym; only a complete table is published, through an atomic pointer, for loaded() to
 * return.
 */
#include "SDLWindow/SDLLibrary.h"

#include <dlfcn.h>

#include <atomic>

namespace {

std::atomic<const SDLLibrary*> gLoaded{nullptr};

}  // namespace

const SDLLibrary* SDLLibrary::load(std::string* error) {
  if (const SDLLibrary* table = gLoaded.load()) return table;
  // Kept for the life of the process: SDL cannot be unloaded once its video has run.
  void* handle = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    if (error) *error = std::string("SDL2 cannot be loaded: ") + ::dlerror();
    return nullptr;
  }
  static SDLLibrary table;
  // Any missing function leaves the table unpublished; `error` then names the last one missing.
  bool complete = true;
#define ZEPT_SDL_LOOKUP(name)                                                  \
  table.name = reinterpret_cast<decltype(table.name)>(::dlsym(handle, #name)); \
  if (!table.name) {                                                           \
    complete = false;                                                          \
    if (error) *error = "SDL2 lacks " #name;                                   \
  }
  ZEPT_SDL_FUNCTIONS(ZEPT_SDL_LOOKUP)
  ZEPT_SDL_LOOKUP(SDL_GetWindowWMInfo)
#undef ZEPT_SDL_LOOKUP
  if (!complete) return nullptr;
  // Published only after every lookup succeeded, so loaded() never returns a partial table.
  gLoaded.store(&table);
  return &table;
}

const SDLLibrary* SDLLibrary::loaded() {
  return gLoaded.load();
}
