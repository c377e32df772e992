// The app's entry point: runs the application with its delegate on the main run loop, shown in
// a desktop window (--window, with the app's sounds heard unless --mute), or headless writing
// each new screen to a folder (--headless), or neither.
//
// The app starts on the home screen; --exit-after-first-page ends it and --screenshot writes
// the screen's picture once start-up is over and the tiles show.  The options point the app at a
// local content server and tell it what network it is on; see --help.  The app runs until
// interrupted (SIGINT or SIGTERM end it as the system ends an app: it is told it terminates, then
// the loop stops) or its window is closed; SIGUSR1 writes the current screen to the screens folder.
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CFNetwork/CFNetworkConfiguration.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/ProcessHeap.h"
#include "SDLWindow/SDLAudio.h"
#include "SDLWindow/SDLWindow.h"
#include "ScreenRecorder/ScreenRecorder.h"
#include "SystemConfiguration/SCNetworkReachability.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UIScreenCapture.h"
#include "UIKit/UIWindow.h"
#include "app/AppDelegate.h"
#include "app/ServiceHosts.h"
#include "app/StartUpWatch.h"
#include "core/NSConfig.h"
#include "peers/LumiPeer.h"

namespace {

constexpr const char* kUsage =
    "usage: zept [options]\n"
    "\n"
    "Runs the reader app: it starts on the home screen, the reader's channels as a grid of\n"
    "tiles, registers or logs in with the content server, and keeps running its timers and\n"
    "polls until interrupted (Ctrl-C).\n"
    "\n"
    "options:\n"
    "  --window                 show the app in a desktop window; the mouse is a finger, the\n"
    "                           wheel drags what is under it, typing goes to the text being\n"
    "                           edited; F1 home (again: back to the app), F2 shake, F3 memory\n"
    "                           warning, F12 write the screen to the screens folder; closing\n"
    "                           the window ends the app.  Without a display the app runs\n"
    "                           headless (--headless), saying so.  The app's sounds are\n"
    "                           heard (when its sound setting is on); without an audio\n"
    "                           device they are not, and the app says so once\n"
    "  --mute                   no sound from the window\n"
    "  --window-scale N         window pixels a point, 1 or 2 (default: 2 when the display\n"
    "                           has room for it)\n"
    "  --headless               write each new screen shown (and the home screen once\n"
    "                           start-up is over) to the\n"
    "                           screens folder: NNN-<screen>.png and its view tree in\n"
    "                           NNN-<screen>.txt\n"
    "  --screens DIR            the screens folder (default out/screens); the numbered\n"
    "                           screens of an earlier run there are removed when the first\n"
    "                           one is written.  SIGUSR1 writes the current screen there\n"
    "  --server-port N          send every content-server request (all the service's hosts)\n"
    "                           to the local content server on 127.0.0.1:N\n"
    "  --platform-port N        send the microblog platform's API requests (https, its API\n"
    "                           host) to the local platform server on 127.0.0.1:N\n"
    "  --platform-site-port N   send the requests for the platform's mobile site (http, its\n"
    "                           mobile host) to 127.0.0.1:N\n"
    "  --trust-authority FILE   trust the certificate authority of the PEM file (the local\n"
    "                           platform server's) besides the system's; also read from\n"
    "                           $ZEPT_TRUSTED_AUTHORITY.  Certificates are checked for every\n"
    "                           host all the same\n"
    "  --network KIND           the network the app sees: wifi, wwan, offline, or system\n"
    "                           (read from this machine; the default)\n"
    "  --lumi                   the device has the stand-in Lumi app: the app's shares to it\n"
    "                           arrive there and each is printed as a line \"lumi: ...\"\n"
    "  --exit-after-first-page  end once start-up's login or registration is over and the\n"
    "                           home screen shows its tiles (status 0), or when none can\n"
    "                           show (status 1)\n"
    "  --screenshot FILE        at that moment write what the screen shows to FILE as PNG\n"
    "                           (320 x 480 or 568 points at scale 2) and end (status 0; 1\n"
    "                           when no tiles show or the file could not be written)\n"
    "  --help                   this text\n"
    "\n"
    "The app keeps its state under $ZEPT_HOME (default ~/.local/share/zept) and reads its\n"
    "bundle from $ZEPT_RESOURCES.\n";

// The flags the network kind stands for (none for "system": the machine's own); false for an
// unknown kind.
bool parseNetwork(const std::string& kind, std::optional<SCNetworkReachabilityFlags>* flags) {
  if (kind == "wifi") {
    *flags = kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsIsDirect;
  } else if (kind == "wwan") {
    *flags = kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsIsWWAN;
  } else if (kind == "offline") {
    *flags = SCNetworkReachabilityFlags(0);
  } else if (kind == "system") {
    flags->reset();
  } else {
    return false;
  }
  return true;
}

// What must reach the disk before the process ends: the screens still being written.
std::function<void()> gBeforeExit;

void finishScreens() {
  if (gBeforeExit) gBeforeExit();
}

// Ends the process without running static destructors: the engine's network thread lives as
// long as the process.
[[noreturn]] void endProcess(int status) {
  finishScreens();
  std::fflush(nullptr);
  _exit(status);
}

// The system ends the app: it is told it terminates, then the main loop stops.
void terminateApplication(int status) {
  UIApplicationDriver::terminate();
  UIApplication::stopMainLoop(status);
}

int usageError(const std::string& message) {
  std::fprintf(stderr, "zept: %s\n\n%s", message.c_str(), kUsage);
  return 2;
}

// The screens folder, opened when the first screen is written.
class Screens {
 public:
  // Where the screens go; set before the first is written.
  void setFolder(std::string folder) { folder_ = std::move(folder); }

  // Writes each new screen from now on.
  bool watch() {
    if (!open()) return false;
    recorder_->watchScreens();
    return true;
  }

  // Writes what the screen shows now.
  void record(std::string_view name = {}) {
    if (!open()) return;
    std::string error;
    // Written on the recorder's thread, and reported once on disk.
    if (recorder_->record(name, &error).empty()) report({}, error);
  }

  // Waits for the screens still being written.
  void finish() {
    if (recorder_) recorder_->finishWriting();
  }

 private:
  bool open() {
    if (recorder_) return true;
    std::string error;
    recorder_ = ScreenRecorder::open(folder_, &error);
    if (!recorder_) {
      std::fprintf(stderr, "zept: screens: %s\n", error.c_str());
      return false;
    }
    recorder_->setReporter(report);
    return true;
  }
  static void report(const std::string& path, const std::string& error) {
    if (path.empty()) {
      std::fprintf(stderr, "zept: screen not written: %s\n", error.c_str());
    } else {
      std::printf("screen: %s\n", path.c_str());
    }
    std::fflush(stdout);
  }

  std::string folder_;
  std::unique_ptr<ScreenRecorder> recorder_;
};

// The run's screens, for the handlers (window keys, signals, start-up) that write them.
Screens& screens() {
  static Screens recorder;
  return recorder;
}

// With the tiles awaited, an app that ends itself before they could show (it gave up
// registering, say) reports that, whatever status it ends with.
std::atomic<bool> gAwaitingFirstPage{false};

// What the command line asks for.
struct Options {
  bool exitAfterFirstPage = false;
  bool window = false, headless = false, mute = false, lumi = false;
  int windowScale = 0;
  std::string screensFolder = "out/screens";
  std::optional<std::string> screenshot;
  std::optional<int> serverPort, platformPort, platformSitePort;
  std::optional<std::string> trustedAuthority;
  std::optional<SCNetworkReachabilityFlags> flags;
};

// Reads the command line into `options`; the status to end with at once (--help, a usage
// error), or none to run.
std::optional<int> parseOptions(int argc, char** argv, Options& options) {
  Options& o = options;
  if (const char* env = std::getenv("ZEPT_TRUSTED_AUTHORITY"); env && *env)
    o.trustedAuthority = env;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 < argc) return std::string(argv[++i]);
      return std::nullopt;
    };
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--exit-after-first-page") {
      o.exitAfterFirstPage = true;
    } else if (arg == "--window") {
      o.window = true;
    } else if (arg == "--lumi") {
      o.lumi = true;
    } else if (arg == "--mute") {
      o.mute = true;
    } else if (arg == "--headless") {
      o.headless = true;
    } else if (arg == "--window-scale") {
      auto v = value();
      if (!v || (*v != "1" && *v != "2")) return usageError("--window-scale needs 1 or 2");
      o.windowScale = std::stoi(*v);
    } else if (arg == "--screens") {
      auto v = value();
      if (!v || v->empty()) return usageError("--screens needs a folder");
      o.screensFolder = *v;
    } else if (arg == "--screenshot") {
      auto v = value();
      if (!v || v->empty()) return usageError("--screenshot needs a file name");
      o.screenshot = *v;
    } else if (arg == "--server-port" || arg == "--platform-port" ||
               arg == "--platform-site-port") {
      auto v = value();
      char* end = nullptr;
      long port = v ? std::strtol(v->c_str(), &end, 10) : 0;
      if (!v || v->empty() || *end || port < 1 || port > 65535)
        return usageError(arg + " needs a port number from 1 to 65535");
      (arg == "--server-port"     ? o.serverPort
       : arg == "--platform-port" ? o.platformPort
                                  : o.platformSitePort) = int(port);
    } else if (arg == "--trust-authority") {
      auto v = value();
      if (!v || v->empty()) return usageError("--trust-authority needs a PEM file");
      o.trustedAuthority = *v;
    } else if (arg == "--network") {
      auto v = value();
      if (!v || !parseNetwork(*v, &o.flags))
        return usageError("--network needs wifi, wwan, offline or system");
    } else {
      return usageError("unknown option " + arg);
    }
  }
  if (o.window && o.headless) return usageError("--window and --headless exclude each other");
  return std::nullopt;
}

// SIGINT and SIGTERM (the end) and SIGUSR1 (write the screen) are read from a descriptor on the
// main loop; blocked before any thread starts so that every thread leaves them to it.  The
// descriptor, or -1.
int blockSignalsForTheMainLoop() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  return signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
}

// The service's hosts sent to the local servers, the authority trusted and the network set, as
// the options say; false when the authority's file holds no certificate.
bool setUpNetwork(const Options& o) {
  if (o.serverPort) {
    for (const auto& host : serviceHosts()) CFNetworkMapHost(host, 0, "127.0.0.1", *o.serverPort);
  }
  if (o.platformPort)
    CFNetworkMapHost(NSConfig::platformApiHost(), 443, "127.0.0.1", *o.platformPort);
  if (o.platformSitePort)
    CFNetworkMapHost(NSConfig::platformMobileHost(), 80, "127.0.0.1", *o.platformSitePort);
  if (o.trustedAuthority && !CFNetworkAddTrustedCertificatesFromFile(*o.trustedAuthority)) {
    std::fprintf(stderr, "zept: %s holds no certificate to trust\n", o.trustedAuthority->c_str());
    return false;
  }
  if (o.flags) SCNetworkReachabilitySetTestFlags(o.flags);
  return true;
}

// The stand-in Lumi app, installed before the app starts, as on a device that has it (start-up
// registers with it): each share it receives is printed.
std::shared_ptr<LumiPeer> installLumi() {
  auto lumiApp = LumiPeer::install(true, "1.2");
  lumiApp->setReceiver([](const LumiPeer::Received& got) {
    std::string title(got.message["title"].string());
    std::printf("lumi: %s from %s: %s%s\n", std::string(got.message["command"].string()).c_str(),
                got.appId.c_str(), title.c_str(),
                got.faults.empty() ? "" : " (not in the wire format)");
    std::fflush(stdout);
  });
  return lumiApp;
}

void printRunInfo(const Options& o) {
  std::string version = NSBundle::mainBundle()
                            ->objectForInfoDictionaryKey("CFBundleShortVersionString")
                            .description();
  std::printf("zept %s, app home %s\n", version.c_str(), NSHomeDirectory().c_str());
  if (o.serverPort) std::printf("content server: 127.0.0.1:%d\n", *o.serverPort);
  if (o.platformPort)
    std::printf("platform server: https://%s on 127.0.0.1:%d\n",
                NSConfig::platformApiHost().c_str(), *o.platformPort);
  std::fflush(stdout);
}

// The desktop window, when asked for and one can open; without one the app runs headless.
std::unique_ptr<SDLWindow> openWindow(Options& o) {
  SDLWindow::Options options;
  options.scale = o.windowScale;
  options.title = "zept";
  options.onClose = [] { terminateApplication(0); };
  options.onScreenshot = [] { screens().record(); };
  std::string error;
  auto sdlWindow = SDLWindow::open(std::move(options), &error);
  if (sdlWindow) {
    std::printf(
        "window: %s, frames shown by %s, %d pixels a point (F1 home, F2 shake, F3 memory "
        "warning, F12 screen to %s; close the window to end)\n",
        sdlWindow->driver().c_str(), sdlWindow->presenter().c_str(), sdlWindow->scale(),
        o.screensFolder.c_str());
  } else {
    std::printf("window: none (%s); running headless\n", error.c_str());
    o.headless = true;
  }
  return sdlWindow;
}

// The window's loudspeaker, unless muted; none without an audio device.
std::unique_ptr<SDLAudio> openLoudspeaker(bool mute) {
  if (mute) {
    std::printf("sound: muted\n");
    return nullptr;
  }
  std::string error;
  auto loudspeaker = SDLAudio::open(&error);
  if (loudspeaker) {
    std::printf("sound: SDL's %s audio driver\n", loudspeaker->driver().c_str());
  } else {
    std::printf("sound: no audio device (%s); the app's sounds are not heard\n", error.c_str());
  }
  return loudspeaker;
}

// What happens once start-up is over and the tiles show (or cannot): the screenshot written,
// the app ended, the home screen recorded, as the options ask; none when they ask nothing.
std::shared_ptr<StartUpWatch> watchStartUp(const Options& o) {
  const bool headless = o.headless;
  if (o.screenshot) {
    return StartUpWatch::start([path = *o.screenshot, headless](bool shown) {
      gAwaitingFirstPage = false;
      if (headless && shown) screens().record("home");
      std::string error;
      bool written =
          UIScreenCaptureWritePNG(UIApplication::sharedApplication()->keyWindow(), path, &error);
      if (written) {
        std::printf("screenshot: %s\n", path.c_str());
      } else {
        std::fprintf(stderr, "zept: screenshot %s: %s\n", path.c_str(), error.c_str());
      }
      std::fflush(stdout);
      terminateApplication(shown && written ? 0 : 1);
    });
  }
  if (o.exitAfterFirstPage) {
    return StartUpWatch::start([headless](bool shown) {
      gAwaitingFirstPage = false;
      if (headless && shown) screens().record("home");
      terminateApplication(shown ? 0 : 1);
    });
  }
  if (headless) {
    return StartUpWatch::start([](bool shown) {
      if (shown) screens().record("home");
    });
  }
  return nullptr;
}

// The signals' descriptor on the main loop: SIGUSR1 writes the screen, the others end the app.
std::shared_ptr<RunLoopFdSource> listenForSignals(int signalFd) {
  if (signalFd < 0) return nullptr;
  auto signalSource =
      std::make_shared<RunLoopFdSource>(signalFd, RunLoopFdSource::Read, [](int fd, int) {
        signalfd_siginfo info{};
        if (read(fd, &info, sizeof info) != ssize_t(sizeof info)) return;
        if (info.ssi_signo == SIGUSR1) {
          screens().record();
        } else {
          terminateApplication(0);
        }
      });
  NSRunLoop::mainRunLoop()->addFdSource(signalSource, NSDefaultRunLoopMode);
  return signalSource;
}

}  // namespace

int main(int argc, char** argv) {
  ConfigureProcessHeap();
  Options options;
  if (auto status = parseOptions(argc, argv, options)) return *status;

  int signalFd = blockSignalsForTheMainLoop();
  if (!setUpNetwork(options)) return 2;
  std::shared_ptr<LumiPeer> lumiApp;
  if (options.lumi) lumiApp = installLumi();

  gAwaitingFirstPage = options.exitAfterFirstPage || options.screenshot.has_value();
  UIApplication::setTerminateHook([](int status) { endProcess(gAwaitingFirstPage ? 1 : status); });
  printRunInfo(options);

  screens().setFolder(options.screensFolder);
  gBeforeExit = [] { screens().finish(); };
  std::unique_ptr<SDLWindow> sdlWindow;
  std::unique_ptr<SDLAudio> loudspeaker;
  if (options.window) sdlWindow = openWindow(options);
  if (sdlWindow) loudspeaker = openLoudspeaker(options.mute);
  if (options.headless) {
    if (!screens().watch()) return 1;
    std::printf(
        "screens: each new screen goes to %s/ as NNN-<screen>.png and .txt "
        "(kill -USR1 %d writes the current one)\n",
        options.screensFolder.c_str(), int(getpid()));
  }
  std::fflush(stdout);

  std::shared_ptr<StartUpWatch> startUp = watchStartUp(options);
  std::shared_ptr<RunLoopFdSource> signalSource = listenForSignals(signalFd);

  int result = UIApplicationMain(argc, argv, std::make_shared<AppDelegate>());
  endProcess(result);
}
