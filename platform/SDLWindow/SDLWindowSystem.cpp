// Apart from the rest: the window system's headers define macros (Bool, None, Status ...) that
// clash with the platform's names, so nothing is included after them.
// clang-format off
#include "SDLWindow/SDLWindowSystem.h"
#include "SDLWindow/SDLLibrary.h"

#include <utility>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
// clang-format on

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

struct Watched {
  Display* display = nullptr;
  Window window = 0;
  std::function<void()> gone;
  bool reported = false;
  XErrorHandler previous = nullptr;
};

Watched& watched() {
  static Watched w;
  return w;
}

void windowGone() {
  Watched& w = watched();
  if (w.reported) return;
  w.reported = true;
  if (w.gone) w.gone();
}

// Only "no such window" (or drawable) errors naming the watched window say it is gone; any
// other error is as fatal as before.
int onError(Display* display, XErrorEvent* error) {
  Watched& w = watched();
  if (w.window && display == w.display && error->resourceid == w.window &&
      (error->error_code == BadWindow || error->error_code == BadDrawable)) {
    windowGone();
    return 0;
  }
  return w.previous ? w.previous(display, error) : 0;
}

}  // namespace

void SDLWindowSystem::watch(SDL_Window* window, std::function<void()> gone) {
  const SDLLibrary& sdl = *SDLLibrary::loaded();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!sdl.SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  unwatch();
  Watched& w = watched();
  w.display = info.info.x11.display;
  w.window = info.info.x11.window;
  w.gone = std::move(gone);
  w.reported = false;
  w.previous = XSetErrorHandler(onError);
  sdl.SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool SDLWindowSystem::destroyedBy(const SDL_Event& event) {
  const Watched& w = watched();
  if (event.type != SDL_SYSWMEVENT || !w.window || !event.syswm.msg ||
      event.syswm.msg->subsystem != SDL_SYSWM_X11)
    return false;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  if (x.type != DestroyNotify || x.xdestroywindow.window != w.window) return false;
  windowGone();
  return true;
}

void SDLWindowSystem::unwatch() {
  Watched& w = watched();
  if (!w.display) return;
  XSync(w.display, False);
  XSetErrorHandler(w.previous);
  if (const SDLLibrary* sdl = SDLLibrary::loaded())
    sdl->SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
  w = Watched{};
}

#else

void SDLWindowSystem::watch(SDL_Window*, std::function<void()>) {}
bool SDLWindowSystem::destroyedBy(const SDL_Event&) {
  return false;
}
void SDLWindowSystem::unwatch() {}

#endif
