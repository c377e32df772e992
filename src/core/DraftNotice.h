// How a composer keeps what the reader typed as its draft, and what it tells the reader when the
// storage will not take it (full, or not writable): "存储空间不足，草稿未能保存" or
// "存储无法写入，草稿未能保存".  The draft waits in memory meanwhile (the user defaults and the
// configuration stores hold it) and is written once the storage takes it (PendingWrites).
//
// A composer gives its keep once, as it loads (keepWith), and then says what happens:
// - changed(): the reader typed, or changed what the draft holds (a picture, a switch).  The
//   draft is kept by itself at most about a second after the first change not kept yet, without
//   a word, also while the reader goes on typing, so that a crash or a forced end loses at most
//   that second.
// - leave(): the reader leaves the composer.  A refusal is told, and the first refusal holds the
//   leaving back once (the reader stays, with the text, and has been told why; a second try
//   leaves).
// - keep(): the composer goes out of sight without being left (a tab, a pushed picker): a
//   refusal is told once, nothing is held back.
// - keepAndSend(send): the draft is kept as the text goes out, and stays until the server took
//   it.  A send that went out puts nothing at risk: its refusal is told only by the send's reply,
//   if the send fails (tellIfDraftUnkept), and a leaving after it is not held back.
// As the app goes to the background and as it ends, an open composer is kept without a word
// (nothing is drawn while the app leaves; a refusal is told when the reader comes back and
// leaves), and then what the storage would not take gets its last chance
// (PendingWrites::writeNow).  The composer stays as it was.
//
// Told holds while the refusals last: once the storage took everything that waited (a keep of
// the composer's own, or the retries), the next refusal is told, and holds a leaving back, again.
// Whose the draft is: a composer that names the draft it shows (showsDraftOf) keeps it before
// every switch of owner and shows the new owner's after it (AccountDrafts::OpenComposer); a send
// asked for before a switch goes on only when sendMayGoOn.
//
// One DraftNotice per visit to a composer.  Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Foundation/NSError.h"
#include "core/AccountDrafts.h"

class NSObject;
class NSTimer;

// The prompt of a draft the storage refused, naming why.
void tellDraftNotSaved(const NSErrorPtr& error);
// A send that did not go out leaves the draft it kept as the one copy of the text: the store
// that holds it is written now (write: PendingWrites::synchronizeDefaults or NSConfig::
// synchronize), and a refusal is said.  A send that went out puts nothing at risk: a composer
// keeping its text at send says nothing of the storage then.
void tellIfDraftUnkept(bool (*write)(NSErrorPtr*));

class DraftNotice {
 public:
  // Writes what the composer shows as its draft (a blank text forgets it); false, and why, when
  // the storage refused.  `sending` is true for the keep that goes with a send.
  using Keep = std::function<bool(bool sending, NSErrorPtr* refused)>;

  // How long after the first change not kept yet the draft is kept by itself.
  static constexpr double kTypingPause = 1.0;

  DraftNotice() = default;
  DraftNotice(const DraftNotice&) = delete;
  DraftNotice& operator=(const DraftNotice&) = delete;
  ~DraftNotice();

  // The composer's keep, and whether it is still open: the keeps that run by themselves (after a
  // change, as the app leaves) run only while it is.
  void keepWith(Keep keep, std::function<bool()> open);
  void changed();
  // True when leaving goes on.
  bool leave();
  void keep();
  // True when the send went out.
  bool keepAndSend(const std::function<bool()>& send);
  // After keepWith: `slot` names the draft shown (AccountDrafts), `show` shows the current
  // owner's draft of it in place of what is shown.
  void showsDraftOf(std::function<std::string()> slot, std::function<void()> show);
  bool sendMayGoOn() const { return owner_.sendMayGoOn(); }

 private:
  // The keep as the reader asks for it; true when kept.
  bool keepNow(NSErrorPtr* refused);
  bool keepQuietly(bool sending);
  void cancelPause();
  // Whether the reader was told of the storage's present refusals.
  bool told() const;
  void markTold();

  Keep keep_;
  std::function<bool()> open_;
  std::shared_ptr<NSTimer> pause_;
  // The run of refusals (PendingWrites::refusalRun) the reader was told of.
  std::optional<unsigned long> toldOf_;
  std::vector<std::shared_ptr<NSObject>> leaving_;
  AccountDrafts::OpenComposer owner_;
};
