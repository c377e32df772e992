/*
 * Takes what the screen shows on the main thread and leaves the slow encoding to a writer thread.
 * record() captures the frame and the view-tree dump and pushes them onto queue_ under mutex_.
 * write() pops each one, writes the PNG and the .txt outside the lock, pushes a Written entry, and
 * posts reportWritten() to the main run loop. The shared alive_ flag lets blocks that were posted
 * earlier, and still run after the destructor, do nothing. screenShown() collapses several shows
 * in one loop pass into a single record of the last one.
 */
#include "ScreenRecorder/ScreenRecorder.h"

#include <cstdio>

#include "Foundation/NSFileManager.h"
#include "Foundation/NSRunLoop.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIScreenCapture.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

namespace {

// Example: "012-Home.png" has 3 digits, then '-', is 12 characters long (at least 8) and ends
// ".png", so it is accepted. "12-a.png" has only 2 digits and is rejected. "001-.png", with an
// empty name, just meets the length check.
bool isRecordName(const std::string& file) {
  // NNN-<name>.png or .txt: three digits or more (a long run goes past 999).
  size_t digits = 0;
  while (digits < file.size() && file[digits] >= '0' && file[digits] <= '9') ++digits;
  if (digits < 3 || digits >= file.size() || file[digits] != '-' || file.size() < digits + 5)
    return false;
  std::string_view tail = std::string_view(file).substr(file.size() - 4);
  return tail == ".png" || tail == ".txt";
}

// Example: "My View!" becomes "My_View_". An empty name becomes "screen".
std::string fileName(std::string_view name) {
  std::string out;
  for (char c : name) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '_';
    out += plain ? c : '_';
  }
  return out.empty() ? "screen" : out;
}

// Falls back to "screen" when there is no key window, no root controller or no front controller.
std::string frontName() {
  auto window = UIApplication::sharedApplication()->keyWindow();
  auto root = window ? window->rootViewController() : nullptr;
  auto front = root ? root->frontViewController() : nullptr;
  return front ? front->className() : "screen";
}

}  // namespace

std::unique_ptr<ScreenRecorder> ScreenRecorder::open(std::string folder, std::string* error) {
  auto& files = NSFileManager::defaultManager();
  NSErrorPtr made;
  if (!files.createDirectoryAtPath(folder, true, &made)) {
    if (error) *error = "cannot make " + folder + (made ? ": " + made->localizedDescription() : "");
    return nullptr;
  }
  // Only files shaped like records are removed, so a new run numbers from 001 without mixing with
  // an earlier run's files.
  if (auto names = files.contentsOfDirectoryAtPath(folder)) {
    for (const auto& name : *names)
      if (isRecordName(name)) files.removeItemAtPath(folder + "/" + name);
  }
  // The constructor is private, so new is called here directly rather than through make_unique.
  return std::unique_ptr<ScreenRecorder>(new ScreenRecorder(std::move(folder)));
}

ScreenRecorder::ScreenRecorder(std::string folder) : folder_(std::move(folder)) {
  // writer_ is declared last and assigned in the body, so the mutex, the condition variable and
  // the queues already exist when the thread starts using them.
  writer_ = std::thread([this] { write(); });
}

// The observer is cleared first so that no new screen can be queued. The join returns only once
// write() finds the queue empty. After that, alive_ turns the posted blocks into no-ops, and
// records written but not yet reported are dropped without reaching the reporter.
ScreenRecorder::~ScreenRecorder() {
  UIViewController::setScreenShownObserver(nullptr);
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  writer_.join();  // writes what is left first
  *alive_ = false;
  std::lock_guard lock(mutex_);
  written_.clear();
}

void ScreenRecorder::finishWriting() {
  {
    std::unique_lock lock(mutex_);
    // writing_ covers the record the writer has popped but not yet pushed to written_. Without it,
    // an empty queue could end this wait while a file is still half written.
    changed_.wait(lock, [this] { return queue_.empty() && !writing_; });
  }
  // Reports here, on the caller's thread and in order; the blocks posted by the writer then find
  // written_ empty.
  reportWritten();
}

void ScreenRecorder::write() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return closing_ || !queue_.empty(); });
    if (queue_.empty()) return;  // closing, with nothing left
    Record record = std::move(queue_.front());
    queue_.pop_front();
    writing_ = true;
    // The lock is released while encoding, so record() on the main thread can keep queueing.
    lock.unlock();
    std::string why, path = record.base + ".png";
    if (!UIScreenCaptureWriteFramePNG(record.frame, path, &why)) {
      why = path + ": " + why;
      // An empty path tells the reporter the record failed; why carries the file's path and the
      // reason.
      path.clear();
    } else if (!writeToFile(record.base + ".txt", record.dump, true, nullptr, /*flush=*/false)) {
      why = record.base + ".txt: the file could not be written";
      path.clear();
    }
    lock.lock();
    // The frame goes back to the main thread with the report: the window may draw its next
    // frame into the same pixels once nobody else holds them, a question asked there.
    written_.push_back({std::move(record.frame), std::move(path), std::move(why)});
    writing_ = false;
    changed_.notify_all();
    NSRunLoop::mainRunLoop()->performBlock([this, alive = alive_] {
      if (*alive) reportWritten();
    });
  }
}

void ScreenRecorder::reportWritten() {
  std::deque<Written> written;
  {
    std::lock_guard lock(mutex_);
    // The entries are swapped out under the lock and reported without it, so a reporter that calls
    // record() (which locks mutex_) does not block on itself.
    written.swap(written_);
  }
  for (Written& w : written) {
    // The frame is dropped here, on the main thread, as the comment in write() requires.
    w.frame = nullptr;
    report(w.path, w.error);
  }
}

void ScreenRecorder::report(const std::string& path, const std::string& error) {
  if (reporter_) reporter_(path, error);
}

void ScreenRecorder::watchScreens() {
  UIViewController::setScreenShownObserver([this](const std::shared_ptr<UIViewController>& screen,
                                                  UIScreenChange) { screenShown(screen); });
}

void ScreenRecorder::screenShown(const std::shared_ptr<UIViewController>& screen) {
  // pending_ is overwritten on every show, so a queued pass records the name of the last screen
  // shown before it runs. A pass is posted only when queued_.take hands one out.
  pending_ = screen->className();
  auto pass = queued_.take([this, alive = alive_] {
    if (!*alive) return;
    std::string error;
    if (record(pending_, &error).empty()) report({}, error);
  });
  if (pass) NSRunLoop::mainRunLoop()->performBlock(std::move(pass));
}

std::string ScreenRecorder::record(std::string_view name, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return std::string();
  };
  CGImageRef frame = UIScreenCaptureFrame();
  if (!frame) return fail("no window is shown");
  char number[16];
  // Example: next_ 7 gives "007-" and next_ 1234 gives "1234-". The number is used only once a
  // frame exists, so a failed capture leaves no gap.
  std::snprintf(number, sizeof number, "%03d-", next_);
  std::string base = folder_ + "/" + number + fileName(name.empty() ? frontName() : name);
  ++next_;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back({std::move(frame), UIScreenCaptureDump(), base});
  }
  changed_.notify_all();
  // The path is returned before the file is on disk; the reporter hears when it is written.
  return base + ".png";
}
