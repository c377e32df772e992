// What a composer tells the reader when the storage will not take the draft (full, or not
// writable): "存储空间不足，草稿未能保存" or "存储无法写入，草稿未能保存".  The draft waits in
// memory meanwhile (the user defaults and the configuration stores hold it) and is written once
// the storage takes it (PendingWrites).
//
// What callers rely on: one DraftNotice per visit to a composer.  saved() after each save says a
// refusal unless the reader was told of it already; mayLeave() holds the first leaving after a
// refused save back once (the reader stays, with the text, and has been told why; a second try
// leaves); heard() marks a refusal told where nothing is held back (a send, which leaves either
// way).  Told holds while the refusals last: once the storage took everything that waited (a
// save of the composer's own, or the retries), the next refusal is told, and holds a leaving
// back, again.  keepAsTheAppLeaves() keeps an open composer's text as the app goes to the
// background and as it ends, where the reader may never come back to 返回.
// Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Foundation/NSError.h"

// The prompt of a draft the storage refused, naming why.
void tellDraftNotSaved(const NSErrorPtr& error);
// A send that did not go out leaves the draft it kept as the one copy of the text: the store
// that holds it is written now (write: PendingWrites::synchronizeDefaults or NSConfig::
// synchronize), and a refusal is said.  A send that went out puts nothing at risk: a composer
// keeping its text at send says nothing of the storage then.
void tellIfDraftUnkept(bool (*write)(NSErrorPtr*));

class NSObject;

class DraftNotice {
 public:
  DraftNotice() = default;
  DraftNotice(const DraftNotice&) = delete;
  DraftNotice& operator=(const DraftNotice&) = delete;
  ~DraftNotice();

  // The outcome of a save: true when saved.  A refusal is said, unless it was said already.
  bool saved(bool written, const NSErrorPtr& error);
  // Whether leaving after a save with that outcome goes on: a refused save holds the first
  // leaving back.
  bool mayLeave(bool saved);
  void heard();
  // Runs a save whose refusal is not said now (saved() keeps quiet), and answers its outcome.
  bool unsaid(const std::function<bool()>& save);
  // As the app goes to the background and as it ends: keep runs, unsaid (the composer keeps
  // what 返回 would keep; nothing is drawn while the app leaves, and a refusal is told when the
  // reader comes back and leaves the composer), and then what the storage would not take gets
  // its last chance (PendingWrites::writeNow).  keep decides whether the composer is still open;
  // the composer stays as it was.
  void keepAsTheAppLeaves(std::function<void()> keep);

 private:
  // Whether the reader was told of the storage's present refusals.
  bool told() const;

  // The run of refusals (PendingWrites::refusalRun) the reader was told of.
  std::optional<unsigned long> toldOf_;
  bool quiet_ = false;
  std::vector<std::shared_ptr<NSObject>> leaving_;
};
