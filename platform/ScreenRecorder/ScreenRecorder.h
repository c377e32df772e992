// The headless runner's record of what the screen shows, kept in a folder: every new screen
// (UIViewController's screen-shown observer: a window's root shown, a push, a pop, a
// presentation, a dismissal) and every request is written as two files,
//
//   NNN-<name>.png   the screen's pixels (the shown windows composited)
//   NNN-<name>.txt   the view trees of the shown windows (UIView::dump), lowest window first
//
// numbered from 001 in the order written (more digits past 999).  <name> is the class of the
// controller in front, or the name a request gives; characters other than ASCII letters, digits,
// '-' and '_' become '_'.
//
// A new screen is taken on the main loop's pass after it was shown, so that the picture has
// what its appearance set off in the same pass; of several screens shown in one pass, the last
// is taken.  The main thread only takes the frame and the view trees; the recorder's own thread
// encodes and writes them, in order, and the reporter hears of each on the main loop once it is
// on disk.  finishWriting (and the destructor) wait for what is still being written.  Main
// thread only.
//
//   auto recorder = ScreenRecorder::open("out/screens", &error);   // the program: zept --headless
//   recorder->watchScreens();                 // from now on, each new screen
//   recorder->record("first-page");           // and what shows now, under a name of one's own
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "CoreGraphics/CGImage.h"
#include "Foundation/QueuedOnce.h"

class UIViewController;

class ScreenRecorder {
 public:
  // Writes into `folder`, made when missing.  The numbered records of an earlier run there are
  // removed (other files stay).  nullptr, with the reason, when the folder cannot be made.
  static std::unique_ptr<ScreenRecorder> open(std::string folder, std::string* error = nullptr);
  // Stops watching for new screens, after what was taken is written.
  ~ScreenRecorder();
  ScreenRecorder(const ScreenRecorder&) = delete;
  ScreenRecorder& operator=(const ScreenRecorder&) = delete;

  const std::string& folder() const { return folder_; }

  // Writes every new screen from now on (installs UIViewController's screen-shown observer).
  void watchScreens();

  // Takes what the screen shows now, to be written.  `name` empty: the class of the controller
  // in front of the key window.  Returns the PNG's path; empty, with the reason, when nothing is
  // shown.
  std::string record(std::string_view name = {}, std::string* error = nullptr);

  // Waits until every record taken is on disk (or has failed), and tells the reporter.
  void finishWriting();

  // Told on the main loop the PNG's path after each record written, or the reason a record
  // could not be taken or written.
  void setReporter(std::function<void(const std::string& path, const std::string& error)> r) {
    reporter_ = std::move(r);
  }

 private:
  struct Record {
    CGImageRef frame;
    std::string dump;
    std::string base;  // the path without its extension
  };
  explicit ScreenRecorder(std::string folder);
  void screenShown(const std::shared_ptr<UIViewController>& screen);
  struct Written {
    CGImageRef frame;
    std::string path;  // empty when it failed
    std::string error;
  };
  void write();  // the writer's thread
  void reportWritten();
  void report(const std::string& path, const std::string& error);

  std::string folder_;
  int next_ = 1;
  // The screen to write on the next pass (its name), and whether that pass is queued.
  std::string pending_;
  QueuedOnce queued_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::function<void(const std::string&, const std::string&)> reporter_;
  // The records taken and not yet written, oldest first; `writing_` while the writer has one.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Record> queue_;
  std::deque<Written> written_;  // not yet reported
  bool writing_ = false;
  bool closing_ = false;
  std::thread writer_;
};
