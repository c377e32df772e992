// What a composer tells the reader when the storage will not take the draft (full, or not
// writable): "存储空间不足，草稿未能保存" or "存储无法写入，草稿未能保存".  The draft waits in
// memory meanwhile (the user defaults and the configuration stores hold it) and is written once
// the storage takes it (PendingWrites).
//
// What callers rely on: one DraftNotice per visit to a composer.  saved() after each save says a
// refusal unless the reader was told already; mayLeave() holds the first leaving after a refused
// save back once (the reader stays, with the text, and has been told why; a second try leaves);
// heard() marks a refusal told where nothing is held back (a send, which leaves either way).
// Main thread.
#pragma once

#include "Foundation/NSError.h"

// The prompt of a draft the storage refused, naming why.
void tellDraftNotSaved(const NSErrorPtr& error);

class DraftNotice {
 public:
  // The outcome of a save: true when saved.  A refusal is said, unless it was said this visit.
  bool saved(bool written, const NSErrorPtr& error);
  // Whether leaving after a save with that outcome goes on: a refused save holds the first
  // leaving back.
  bool mayLeave(bool saved);
  void heard() { told_ = true; }

 private:
  bool told_ = false;
};
