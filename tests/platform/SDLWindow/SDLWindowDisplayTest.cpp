// The window on a real X display, a virtual one (Xvfb) of the test's own: what only a window
// system does to a window, such as another client destroying it.  Skipped where Xvfb is not
// installed (scripts/setup installs it).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "SDLWindow/SDLWindow.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIApplicationDelegate.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"
#include "support/MainLoop.h"

// The window system's headers last: their macros clash with the platform's names.
// clang-format off
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
// clang-format on

extern char** environ;

namespace {

constexpr const char* kXvfb = "/usr/bin/Xvfb";

// A display server of the test's own on a free display number, ended with the test.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    if (::access(kXvfb, X_OK) != 0) {
      why_ = "no Xvfb";
      return;
    }
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The server writes its display number to descriptor 3 once it takes clients.
    posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {kXvfb,     "-displayfd", "3",          "-nolisten", "tcp",
                                     "-screen", "0",          "400x600x24", "-nocursor"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    bool spawned = posix_spawn(&pid_, kXvfb, &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(ready[1]);
    if (!spawned) {
      pid_ = -1;
      ::close(ready[0]);
      return;
    }
    std::string number;
    pollfd p{ready[0], POLLIN, 0};
    char c;
    while (::poll(&p, 1, 10000) == 1 && ::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(ready[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~VirtualDisplay() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  const std::string& name() const { return name_; }
  const std::string& why() const { return why_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
  std::string why_ = "Xvfb did not start";
};

class TerminateLog : public UIApplicationDelegate {
 public:
  void applicationWillTerminate(UIApplication&) override { ++terminations; }
  int terminations = 0;
};

// The X window under the SDL window.
Window xWindowOf(const SDLWindow& window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  SDL_Window* shown = SDL_GetWindowFromID(window.windowID());
  if (!shown || !SDL_GetWindowWMInfo(shown, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

TEST(SDLWindowDisplayTest, AWindowAnotherClientDestroysEndsTheAppAsClosingItDoes) {
  VirtualDisplay display;
  if (display.name().empty()) GTEST_SKIP() << display.why();
  setenv("DISPLAY", display.name().c_str(), 1);
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("WAYLAND_DISPLAY");
  MainLoop::install();
  UIApplicationDriver::reset();
  auto app = std::make_shared<TerminateLog>();
  UIApplicationDriver::launch(app);
  auto screen = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
  screen->makeKeyAndVisible();

  std::string error;
  auto window = SDLWindow::open({.scale = 1}, &error);
  ASSERT_TRUE(window) << error;
  ASSERT_EQ(window->driver(), "x11");
  Window shown = xWindowOf(*window);
  ASSERT_NE(shown, Window(0));

  // Another client destroys the window, as a window manager does (or `xdotool windowclose`).
  Display* other = XOpenDisplay(display.name().c_str());
  ASSERT_TRUE(other);
  XDestroyWindow(other, shown);
  XSync(other, False);
  XCloseDisplay(other);
  // The app goes on drawing meanwhile: SDL's calls meet the window gone.
  screen->setBackgroundColor(UIColor::redColor());

  // The app ends as when its window is closed: terminated in the platform's order, once.
  ASSERT_TRUE(MainLoop::runUntil([] { return UIApplicationDriver::isTerminated(); }, 10));
  EXPECT_EQ(app->terminations, 1);
  // Letting the window go makes SDL's last calls on it, and they fail quietly too.
  window.reset();
  UIApplicationDriver::reset();
}

}  // namespace
