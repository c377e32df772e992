// The crash catcher: every crash runs in a forked child, with a bus observer standing in for the
// dispatcher.  The child sends what the observer saw through a pipe; the parent checks that and
// how the child ended.
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Foundation/Clock.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSThread.h"
#include "UIKit/UIDevice.h"
#include "core/FeedbackPresenter.h"
#include "core/NSMsgSend.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/UncaughtExceptionHandler.h"
#include "support/MainLoop.h"
#include "support/ShownFeedback.h"

namespace {

constexpr std::string_view kCrashPrompt = "十分抱歉，暂时有异常退出应用，请重新启动！";
// Long enough that only an answer (or a refusal) can end the report's wait in time.
constexpr double kNoBound = 600;

// ---- the child's side

int gReportFd = -1;

// Sends one record as key, NUL, value, NUL, and the parent splits on NULs, so neither part may
// hold a NUL. Writes loop because a pipe write may take only part of the bytes; an error or a
// zero-byte write drops the rest.
void report(std::string_view key, std::string_view value) {
  std::string record;
  record.append(key).push_back('\0');
  record.append(value).push_back('\0');
  const char* p = record.data();
  size_t left = record.size();
  while (left > 0) {
    ssize_t n = write(gReportFd, p, left);
    if (n <= 0) return;
    p += n;
    left -= size_t(n);
  }
}

// A device unlike the defaults, so the report shows where its text came from.
void prepareChild() {
  MainLoop::install();
  // The model, system, version and address set here are the values kDeviceDescription expects in
  // the report.
  UIDeviceProfile profile;
  profile.model = "iPod touch";
  profile.systemName = "iPhone OS";
  profile.systemVersion = "5.1";
  profile.macAddress = {0x00, 0x1B, 0x63, 0x84, 0x45, 0xE6};
  UIDevice::setProfile(profile);
}

// Stands in for the dispatcher on "globe_request".
class StandInDispatcher : public NSObject {
 public:
  enum class Reply {
    Answer,     // keeps the action and answers through it on the main loop's next pass
    Silent,     // keeps the action and never answers
    DropLater,  // keeps the action, then lets it go without answering
    Refuse,     // as offline: prompts and keeps nothing
    Hang,       // never returns from the post
  };

  explicit StandInDispatcher(Reply reply) : reply_(reply) {}
  ~StandInDispatcher() override { removeObserver(weak_from_this()); }

  // Registers mainRequest: as the observer of kGlobeRequest, the notification the handler posts
  // its report on.
  void listen() {
    addObserverWithSelector(
        self<NSObject>(),
        selector(weakSelf<StandInDispatcher>(), &StandInDispatcher::mainRequest, "mainRequest:"),
        kGlobeRequest);
  }

  // Reports each field of the request, then ends it as reply_ says; a notification that is not a
  // message is ignored.
  void mainRequest(const Value& notification) {
    auto msg = NSMsgSend::fromNotification(notification);
    if (!msg) return;
    report("type", std::to_string(msg->type));
    report("data", msg->data.isString() ? std::string(msg->data.string()) : "<not a string>");
    report("action", msg->action.name());
    report("onMain", NSThread::isMainThread() ? "yes" : "no");
    // The prompt is read at post time, which shows whether the handler prompted before posting.
    report("prompt", ShownFeedback::shownPrompt());
    // When the sender is the handler, its exception is also reported; errorMsgIsData says whether
    // the posted data is exactly the handler's error message.
    if (auto handler = std::dynamic_pointer_cast<UncaughtExceptionHandler>(msg->sender.lock())) {
      const auto& exception = handler->myException();
      report("exceptionName", exception->name());
      report("errorMsgIsData", handler->errorMsg() == msg->data.string() ? "yes" : "no");
      Value info = exception->userInfo();
      if (info.isDictionary())
        for (const auto& key : info.dictionary()->allKeys())
          report("userInfo", key + "=" + info[key].description());
    }
    switch (reply_) {
      case Reply::Answer: {
        // Kept as a reply route keeps it, so only the answer itself can end the wait.
        kept_.push_back(msg->action);
        Selector action = msg->action;
        // The answer runs on a later main-loop pass, so the handler must keep the loop turning
        // while it waits.
        dispatchAsyncMain([action] {
          report("answered", "yes");
          action(Value("{\"ResultBoolean\":true,\"ResultCode\":\"1\"}"));
        });
        break;
      }
      case Reply::Silent:
        kept_.push_back(msg->action);
        break;
      case Reply::DropLater:
        kept_.push_back(msg->action);
        // The action is released on the next pass without being called, and that alone must end
        // the handler's wait.
        dispatchAsyncMain([self = self<StandInDispatcher>()] { self->kept_.clear(); });
        break;
      case Reply::Refuse:
        // Shows the offline prompt and keeps no action.
        showPrompt(NSLocalizedString("NetworkError"));
        break;
      case Reply::Hang:
        // The post never returns, so only the handler's wait limit can end the crash.
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
  }

 private:
  Reply reply_;
  std::shared_ptr<ShownFeedback> feedback = ShownFeedback::install();
  // Holding the actions keeps their reply routes alive until the reply decides otherwise.
  std::vector<Selector> kept_;
};

std::shared_ptr<StandInDispatcher> listeningDispatcher(StandInDispatcher::Reply reply) {
  auto dispatcher = std::make_shared<StandInDispatcher>(reply);
  dispatcher->listen();
  return dispatcher;
}

// Keeps the main loop turning (for crashes on other threads) until the child dies.
void runMainLoopUntilDeath() {
  // The condition never holds, so the loop turns for up to 120 seconds; reaching the report means
  // the crash did not kill the child.
  MainLoop::runUntil([] { return false; }, 120);
  report("survived", "yes");
}

void crashOnWorkerThread(std::function<void()> crash) {
  // Detached so that the main thread goes straight on to run the loop the crash handler needs.
  std::thread(std::move(crash)).detach();
  runMainLoopUntilDeath();
}

void throwListException() {
  // Raised with a user info of row 3, which the report must carry as row=3.
  NSException::raise("ZeptTestException", "the list ran dry",
                     Value::dictionaryOf({{"row", Value(3)}}));
}

// An exception leaving a noexcept function is uncaught wherever the call sits.
void callWithoutExceptions(void (*f)()) noexcept {
  // The throw happens inside this noexcept frame, which ends in std::terminate whatever the
  // callers would catch.
  f();
}

// ---- the parent's side

struct ChildOutcome {
  bool ended = false;  // within the bound
  bool signaled = false;
  int signal = 0;
  bool exited = false;
  int exitCode = 0;
  // Records are kept in the order the child sent them; one key may appear more than once.
  std::vector<std::pair<std::string, std::string>> records;

  std::vector<std::string> all(std::string_view key) const {
    std::vector<std::string> out;
    for (const auto& [k, v] : records)
      if (k == key) out.push_back(v);
    return out;
  }
  std::string first(std::string_view key) const {
    auto values = all(key);
    return values.empty() ? std::string("<none>") : values.front();
  }
  bool has(std::string_view key) const { return !all(key).empty(); }
};

// Runs the body in a forked child (no core files) and collects its records and its end.  A
// child still alive after `bound` real seconds is killed and reported as not ended.
ChildOutcome runInChild(const std::function<void()>& body, double bound = 60) {
  // If the pipe cannot be made, ended stays false and the test's ASSERT on it fails.
  ChildOutcome outcome;
  int fds[2];
  if (pipe(fds) != 0) return outcome;
  pid_t pid = fork();
  // The child only writes, so it closes the read end and keeps the write end for report.
  if (pid == 0) {
    close(fds[0]);
    gReportFd = fds[1];
    // Both the dumpable flag and the core size limit are cleared, so the many crashes leave no
    // dumps.
    prctl(PR_SET_DUMPABLE, 0);
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    body();
    // Reached only when the body returns instead of crashing; _exit skips exit handlers and gtest
    // teardown in the child.
    report("returned", "yes");
    _exit(0);
  }
  // The parent must close its own write end, or read would never see end of file after the child
  // dies.
  close(fds[1]);
  double deadline = steadySeconds() + bound;
  std::string bytes;
  for (;;) {
    double left = deadline - steadySeconds();
    if (left <= 0) break;
    pollfd p{fds[0], POLLIN, 0};
    // Truncation to int could make the timeout 0 ms with under a millisecond left, so 1 ms is
    // added: 0.0004 s gives 0, plus 1. A timeout or an interrupted poll just rechecks the
    // deadline.
    if (poll(&p, 1, int(left * 1000) + 1) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;  // the child has gone
    bytes.append(buffer, size_t(n));
  }
  close(fds[0]);
  int status = 0;
  for (;;) {
    // Polls without blocking, so a child that has closed its pipe but still runs is bounded by the
    // same deadline.
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      outcome.ended = true;
      break;
    }
    if (steadySeconds() >= deadline) {
      // A killed child keeps ended false, so its kill signal is never read as the crash's own.
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (outcome.ended) {
    outcome.signaled = WIFSIGNALED(status);
    outcome.signal = outcome.signaled ? WTERMSIG(status) : 0;
    outcome.exited = WIFEXITED(status);
    outcome.exitCode = outcome.exited ? WEXITSTATUS(status) : 0;
  }
  // Splits the bytes into key and value pairs; a record cut off by the child's death before its
  // second NUL is dropped.
  size_t pos = 0;
  for (;;) {
    size_t keyEnd = bytes.find('\0', pos);
    if (keyEnd == std::string::npos) break;
    size_t valueEnd = bytes.find('\0', keyEnd + 1);
    if (valueEnd == std::string::npos) break;
    outcome.records.emplace_back(bytes.substr(pos, keyEnd - pos),
                                 bytes.substr(keyEnd + 1, valueEnd - keyEnd - 1));
    pos = valueEnd + 1;
  }
  return outcome;
}

// The stack lines of a report: the array text after the reason.
std::vector<std::string> stackLines(const std::string& data) {
  std::vector<std::string> lines;
  // The last "\n(\n" and "\n)" bound the array: "reason\n(\na\nb\n)" gives the lines a and b. If
  // either is missing, or they are out of order, there are no lines.
  size_t open = data.rfind("\n(\n");
  size_t close = data.rfind("\n)");
  if (open == std::string::npos || close == std::string::npos || close < open) return lines;
  std::string body = data.substr(open + 3, close - open - 3);
  size_t pos = 0;
  // An empty body gives no lines rather than one empty line.
  while (pos <= body.size() && !body.empty()) {
    size_t end = body.find('\n', pos);
    lines.push_back(body.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return lines;
}

// The header the report must carry after its first line, built from the profile that prepareChild
// sets.
const std::string kDeviceDescription =
    "Crash!!!! App : Zept 2.0.1(2.0.1)\nDevice : iPod touch\nOS Version : iPhone OS 5.1\n"
    "macAddress : 001B638445E6\n";

// ---- tests

TEST(UncaughtExceptionHandlerTest, SignalIsReportedOnceAndThenTakesItsDefaultAction) {
  struct Case {
    const char* name;
    std::function<void()> crash;
    size_t minLines;  // a worker's stack is shallow
  };
  // A worker crashes with a shallow stack, so only one line is asked of it, against five on the
  // main thread.
  const Case cases[] = {
      {"on the main thread", [] { raise(SIGTRAP); }, 5},
      {"on a worker thread", [] { crashOnWorkerThread([] { raise(SIGTRAP); }); }, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto outcome = runInChild([&] {
      prepareChild();
      auto dispatcher = listeningDispatcher(StandInDispatcher::Reply::Answer);
      UncaughtExceptionHandler::setReportWaitLimit(kNoBound);
      InstallUncaughtExceptionHandler();
      // With the handler installed, the child must die from the same signal after a single report,
      // neither returning nor surviving the loop.
      c.crash();
    });
    ASSERT_TRUE(outcome.ended);
    EXPECT_TRUE(outcome.signaled);
    EXPECT_EQ(outcome.signal, SIGTRAP);
    EXPECT_FALSE(outcome.has("survived"));
    EXPECT_FALSE(outcome.has("returned"));

    // Exactly one request of the crash report type, so the signal is reported once.
    ASSERT_EQ(outcome.all("type"),
              std::vector<std::string>{std::to_string(toInt(RequestType::CrashReport))});
    EXPECT_EQ(outcome.first("action"), "errorLogCallBack:");
    EXPECT_EQ(outcome.first("onMain"), "yes");
    // The crash prompt was shown before the request was posted, and the answer came back through
    // the kept action.
    EXPECT_EQ(outcome.first("prompt"), kCrashPrompt);
    EXPECT_EQ(outcome.first("answered"), "yes");
    EXPECT_EQ(outcome.first("exceptionName"), UncaughtExceptionHandlerSignalExceptionName);
    EXPECT_EQ(outcome.first("errorMsgIsData"), "yes");
    auto info = outcome.all("userInfo");
    // The user info carries the signal number; SIGTRAP is 5 here, matching the Signal 5 header.
    EXPECT_NE(std::find(info.begin(), info.end(), "UncaughtExceptionHandlerSignalKey=5"),
              info.end());

    std::string data = outcome.first("data");
    // The data opens with the signal line, then the device header, then the opening of the stack
    // array.
    EXPECT_EQ(data.rfind("Signal 5 was raised.\n" + kDeviceDescription + "\n(\n", 0), 0u) << data;
    auto lines = stackLines(data);
    EXPECT_GE(lines.size(), c.minLines) << data;
    // At most five stack lines, and none of them empty.
    EXPECT_LE(lines.size(), 5u) << data;
    for (const auto& line : lines) EXPECT_FALSE(line.empty());
  }
}

TEST(UncaughtExceptionHandlerTest, EveryCaughtSignalIsReportedWithItsNumber) {
  // Each signal is raised in its own child, and the child must still die from that same signal
  // after one report.
  for (int signo : {SIGABRT, SIGILL, SIGSEGV, SIGFPE, SIGBUS, SIGPIPE, SIGTRAP}) {
    SCOPED_TRACE(signo);
    auto outcome = runInChild([signo] {
      prepareChild();
      auto dispatcher = listeningDispatcher(StandInDispatcher::Reply::Answer);
      UncaughtExceptionHandler::setReportWaitLimit(kNoBound);
      InstallUncaughtExceptionHandler();
      raise(signo);
    });
    ASSERT_TRUE(outcome.ended);
    EXPECT_TRUE(outcome.signaled);
    EXPECT_EQ(outcome.signal, signo);
    ASSERT_EQ(outcome.all("type").size(), 1u);
    EXPECT_EQ(outcome.first("data").rfind("Signal " + std::to_string(signo) + " was raised.\n", 0),
              0u);
  }
}

TEST(UncaughtExceptionHandlerTest, NothingIsCaughtWhenNotInstalled) {
  struct Case {
    const char* name;
    std::function<void()> crash;
    int signal;
  };
  const Case cases[] = {
      {"trace trap", [] { raise(SIGTRAP); }, SIGTRAP},
      {"uncaught exception", [] { callWithoutExceptions(throwListException); }, SIGABRT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto outcome = runInChild([&] {
      prepareChild();
      auto dispatcher = listeningDispatcher(StandInDispatcher::Reply::Answer);
      // Without InstallUncaughtExceptionHandler, the trap ends the child at once and the exception
      // leaving a noexcept function aborts it, so nothing is posted.
      c.crash();
    });
    ASSERT_TRUE(outcome.ended);
    EXPECT_TRUE(outcome.signaled);
    EXPECT_EQ(outcome.signal, c.signal);
    EXPECT_FALSE(outcome.has("type"));
  }
}

TEST(UncaughtExceptionHandlerTest, UncaughtExceptionIsReportedWithItsReason) {
  struct Case {
    const char* name;
    std::function<void()> crash;
    std::string exceptionName;
    std::string reason;
    std::string extraUserInfo;
  };
  // A std::runtime_error on a worker is named by its type and carries no extra user info; the
  // platform exception carries row=3.
  const Case cases[] = {
      {"platform exception on the main thread", [] { callWithoutExceptions(throwListException); },
       "ZeptTestException", "the list ran dry", "row=3"},
      {"standard exception on a worker thread",
       [] { crashOnWorkerThread([] { throw std::runtime_error("worker failed"); }); },
       "std::runtime_error", "worker failed", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto outcome = runInChild([&] {
      prepareChild();
      auto dispatcher = listeningDispatcher(StandInDispatcher::Reply::Answer);
      UncaughtExceptionHandler::setReportWaitLimit(kNoBound);
      InstallUncaughtExceptionHandler();
      c.crash();
    });
    ASSERT_TRUE(outcome.ended);
    EXPECT_TRUE(outcome.signaled);
    // An uncaught exception is reported, and the child then ends with SIGABRT.
    EXPECT_EQ(outcome.signal, SIGABRT);
    ASSERT_EQ(outcome.all("type"),
              std::vector<std::string>{std::to_string(toInt(RequestType::CrashReport))});
    EXPECT_EQ(outcome.first("exceptionName"), c.exceptionName);
    EXPECT_EQ(outcome.first("prompt"), kCrashPrompt);
    EXPECT_EQ(outcome.first("answered"), "yes");
    std::string data = outcome.first("data");
    // The reason comes first, directly followed by the stack array.
    EXPECT_EQ(data.rfind(c.reason + "\n(\n", 0), 0u) << data;
    auto lines = stackLines(data);
    EXPECT_GE(lines.size(), 1u);
    EXPECT_LE(lines.size(), 5u);
    auto info = outcome.all("userInfo");
    bool hasLines = false;
    for (const auto& entry : info)
      if (entry.rfind("UncaughtExceptionHandlerAddressesKey=", 0) == 0) hasLines = true;
    EXPECT_TRUE(hasLines);
    if (!c.extraUserInfo.empty()) {
      EXPECT_NE(std::find(info.begin(), info.end(), c.extraUserInfo), info.end());
    }
  }
}

TEST(UncaughtExceptionHandlerTest, CrashEndsWithoutAnAnswer) {
  using Reply = StandInDispatcher::Reply;
  struct Case {
    const char* name;
    // How long the handler waits for the answer; kNoBound leaves the end to the reply itself.
    double waitLimit;
    bool listen;
    Reply reply;
    bool blockMainThread;  // the main thread waits for the crashing thread
    bool posted;
  };
  const Case cases[] = {
      {"nobody answers", 0.5, true, Reply::Silent, false, true},
      {"the reply route lets go of the action", kNoBound, true, Reply::DropLater, false, true},
      {"the request is refused offline", kNoBound, true, Reply::Refuse, false, true},
      {"no dispatcher listens", kNoBound, false, Reply::Answer, false, false},
      {"the post never returns", 0.5, true, Reply::Hang, false, true},
      {"the main thread is blocked", 0.5, true, Reply::Answer, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto outcome = runInChild([&] {
      prepareChild();
      std::shared_ptr<StandInDispatcher> dispatcher;
      if (c.listen) dispatcher = listeningDispatcher(c.reply);
      UncaughtExceptionHandler::setReportWaitLimit(c.waitLimit);
      InstallUncaughtExceptionHandler();
      if (c.blockMainThread) {
        std::thread([] { raise(SIGTRAP); }).join();
        report("survived", "yes");
      } else {
        raise(SIGTRAP);
        report("survived", "yes");
      }
    });
    ASSERT_TRUE(outcome.ended);
    EXPECT_TRUE(outcome.signaled);
    EXPECT_EQ(outcome.signal, SIGTRAP);
    // The child died from SIGTRAP with no survived record and no answer, so the handler ended the
    // crash on its own.
    EXPECT_FALSE(outcome.has("survived"));
    EXPECT_FALSE(outcome.has("answered"));
    EXPECT_EQ(outcome.all("type").size(), c.posted ? 1u : 0u);
  }
}

TEST(UncaughtExceptionHandlerTest, EleventhCrashDoesNothing) {
  auto outcome = runInChild([] {
    prepareChild();
    auto dispatcher = listeningDispatcher(StandInDispatcher::Reply::Answer);
    UncaughtExceptionHandler::setReportWaitLimit(kNoBound);
    InstallUncaughtExceptionHandler();
    // Ten crashes on workers, each waiting for a main thread that does not run its loop.
    for (int i = 0; i < 10; ++i) std::thread([] { raise(SIGTRAP); }).detach();
    double giveUp = steadySeconds() + 30;
    // The 30-second give-up keeps the child from polling forever if fewer than ten crashes are
    // counted.
    while (UncaughtExceptionHandler::crashCount() < 10 && steadySeconds() < giveUp)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    report("crashes", std::to_string(UncaughtExceptionHandler::crashCount()));
    // The eleventh raise returns and posts nothing; the survived record carries the count, 11.
    raise(SIGTRAP);
    report("survived", std::to_string(UncaughtExceptionHandler::crashCount()));
    // An uncaught exception now takes the default path.
    callWithoutExceptions(throwListException);
  });
  ASSERT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.first("crashes"), "10");
  EXPECT_EQ(outcome.first("survived"), "11");
  EXPECT_TRUE(outcome.signaled);
  // The end comes from the later uncaught exception's SIGABRT, not from any of the traps.
  EXPECT_EQ(outcome.signal, SIGABRT);
  // No request was posted, since the main loop never ran.
  EXPECT_FALSE(outcome.has("type"));
}

// ---- the stack lines, in this process

__attribute__((noinline)) Value backtraceAtDepth(int depth) {
  // At depth 0, the backtrace is taken 21 frames of this function deep, far more than the five
  // lines kept.
  if (depth == 0) return UncaughtExceptionHandler::backtrace();
  Value lines = backtraceAtDepth(depth - 1);
  // The empty asm after the call keeps the call from being a tail call, so each level leaves its
  // own frame.
  asm volatile("" ::: "memory");  // keeps the recursion from becoming a loop
  return lines;
}

void* backtraceOnBareThread(void* out) {
  *static_cast<Value*>(out) = UncaughtExceptionHandler::backtrace();
  return nullptr;
}

TEST(UncaughtExceptionHandlerTest, BacktraceKeepsAtMostFiveLinesAfterTheHandlerFrames) {
  Value deep = backtraceAtDepth(20);
  ASSERT_TRUE(deep.isArray());
  // Exactly five lines from a deep stack: the limit, not the depth, sets the count.
  ASSERT_EQ(deep.count(), 5u);
  for (size_t i = 0; i < deep.count(); ++i) EXPECT_FALSE(deep[i].string().empty());

  // A bare thread's stack is only a few frames deep.
  Value shallow;
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, nullptr, backtraceOnBareThread, &shallow), 0);
  pthread_join(thread, nullptr);
  ASSERT_TRUE(shallow.isArray());
  // Fewer than five lines on a bare thread, so the limit cuts a deep stack but does not pad a
  // shallow one.
  EXPECT_LT(shallow.count(), 5u);
}

}  // namespace
