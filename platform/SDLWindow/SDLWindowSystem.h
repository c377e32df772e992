// The window system under SDL's window, for the one thing SDL leaves to its caller: a window that
// another client destroys (the window manager, `xdotool windowclose`) rather than asks to close.
// SDL's later calls on such a window fail with X errors, and Xlib's default answer to an error
// ends the process at once; while the window is watched, an error that names it is taken as
// the window's end instead, and so is its DestroyNotify (which SDL hands over as a window-system
// event).  Either way `gone` runs, so that the app ends as when its window is closed.  Errors
// naming anything else go to the handler that was there before.  On a driver other than X11
// these do nothing.
//
// Main thread only: Xlib reports an error on the thread whose call met it, and SDL's calls on
// the window are all made there.  `gone` runs from inside that call (or the event's handling)
// and must only schedule work.
#pragma once

#include <functional>

union SDL_Event;
struct SDL_Window;

namespace SDLWindowSystem {

// Watches the window until unwatch(); `gone` runs once when the window turns out to be
// destroyed.  Asks SDL for window-system events.
void watch(SDL_Window* window, std::function<void()> gone);
// Whether the event is the watched window's DestroyNotify (and then `gone` has run).
bool destroyedBy(const SDL_Event& event);
// After SDL_DestroyWindow, before SDL's video quits: waits for the answers to SDL's last calls
// on the window (which fail when it was already gone), then lets errors go to the previous
// handler again.
void unwatch();

}  // namespace SDLWindowSystem
