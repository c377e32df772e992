// SDL2, loaded when the first window (or the loudspeaker) opens rather than when the program
// starts: a headless run (and `zept --help`) maps neither SDL nor the thirty-odd shared objects
// under it.  The window and audio backends call SDL through this table only.
//
// Thread rule: load() on the main thread (SDLWindow::open, SDLAudio::open); the table is
// read-only after.
#pragma once

#include <SDL2/SDL.h>

#include <string>

// Every SDL function the backend calls.
#define ZEPT_SDL_FUNCTIONS(X)                                                                 \
  X(SDL_CloseAudioDevice)                                                                     \
  X(SDL_GetCurrentAudioDriver)                                                                \
  X(SDL_OpenAudioDevice) X(SDL_PauseAudioDevice) X(SDL_CreateRenderer) X(SDL_CreateTexture)   \
      X(SDL_CreateWindow) X(SDL_DestroyRenderer) X(SDL_DestroyTexture) X(SDL_DestroyWindow)   \
          X(SDL_EventState) X(SDL_GetWindowSurface) X(SDL_UpdateWindowSurface)                \
              X(SDL_UpdateWindowSurfaceRects) X(SDL_GetCurrentVideoDriver)                    \
                  X(SDL_GetDisplayUsableBounds) X(SDL_GetError) X(SDL_GetRendererInfo)        \
                      X(SDL_GetWindowID) X(SDL_GetWindowSize) X(SDL_HasEvents)                \
                          X(SDL_InitSubSystem) X(SDL_IsTextInputActive) X(SDL_PollEvent)      \
                              X(SDL_PumpEvents) X(SDL_PushEvent) X(SDL_QuitSubSystem)         \
                                  X(SDL_RenderClear) X(SDL_RenderCopy) X(SDL_RenderPresent)   \
                                      X(SDL_SetHint) X(SDL_SetRenderDrawColor)                \
                                          X(SDL_SetTextInputRect) X(SDL_SetTextureBlendMode)  \
                                              X(SDL_SetTextureColorMod) X(SDL_SetWindowTitle) \
                                                  X(SDL_StartTextInput) X(SDL_StopTextInput)  \
                                                      X(SDL_UpdateTexture)

struct SDLLibrary {
#define ZEPT_SDL_POINTER(name) decltype(&::name) name = nullptr;
  ZEPT_SDL_FUNCTIONS(ZEPT_SDL_POINTER)
#undef ZEPT_SDL_POINTER
  // Declared here by hand: its header brings the window system's macros with it.
  SDL_bool (*SDL_GetWindowWMInfo)(SDL_Window*, struct SDL_SysWMinfo*) = nullptr;

  // The loaded table, loading SDL on the first call; nullptr, with the reason in `error`, when
  // SDL is not installed or lacks a function.
  static const SDLLibrary* load(std::string* error = nullptr);
  // The table when an earlier load() succeeded, else nullptr; never loads.
  static const SDLLibrary* loaded();
};
