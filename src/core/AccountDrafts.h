// Whose the unsent drafts are.  Every draft has one owner: an account, by its platform user id,
// or the reader with no account.  The composers' own keys (the post and its picture, the
// feedback, each post's comment, the seminars' questions and the write screen's recommendation
// and question) hold the current owner's drafts only; every other owner's wait in the store
// "account_drafts" under the owner's key (the platform id; "no_account" for the reader with no
// account), out of every composer's reach.  Whose the composers' drafts are is remembered
// ("drafts_account" in the user defaults; "" for the reader with no account).
//
// Every change of owner goes through switchTo: a binding the content server took, any end of an
// account on the phone (注销, an ended token, a registration anew, a refused binding), a binding
// that replaces another without a log-out, a start that finds another account or none.  It
// first puts the current owner's drafts away under that owner, then brings the new owner's back.
// A put-away never writes over a draft waiting for the owner: where two drafts of one composer
// meet, the composer's goes in the composer's place and the other is kept aside under the owner
// ("kept_aside"); a draft kept aside comes back when the composer has none.
//
// The reader with no account and a binding: the drafts the reader typed are taken by the account
// that binds, composer by composer, where the account has none of that composer waiting (a send
// that asked for a binding goes on as that account); where it has one, the reader's stays aside
// for the reader with no account, and comes back when no account is bound again.
//
// An open composer belongs to the owner whose draft it shows: it watches the switch (Watcher).
// Before the switch it keeps what it shows under the owner going; after, it shows the new owner's
// draft of that composer (its own text again when its account binds anew), and tells the reader
// when its text went with its account.  A send asked for under one owner goes on only under that
// owner (sendMayGoOn).
//
// Storage: each step writes the drafts in their new place before it removes them from the old
// one, so a crash in between leaves a copy in both, never none; equal copies are taken as one.
// Storage that refuses the change keeps it in memory and writes it as soon as it can
// (PendingWrites).  Main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace AccountDrafts {

// The key under which the reader with no account's drafts wait: no platform id looks like it.
inline constexpr std::string_view kNoAccountOwner = "no_account";

// The account whose drafts the composers hold; empty for the reader with no account.
std::string owner();
// The one switch: the composers' drafts become the account's (empty: the reader with no account).
void switchTo(const std::string& account);
// At start, with the account bound then (empty for none): the drafts follow the binding, and a
// switch a crash cut short is finished.  The drafts an earlier version left in the composers,
// with no owner remembered, are the bound account's.
void settle(const std::string& bound);
// Brings the entries earlier versions put away up to today's layout: the one comment draft of
// an entry goes under its post.  Run once at start, before the composers read.
void bringUpStoredEntries();

// The composer each draft belongs to, as a watcher names it: "post", "feedback", the post id of
// a comment ("comment:" and the id) or a seminar draft's key ("seminar:" and the key).
std::string postSlot();
std::string feedbackSlot();
std::string commentSlot(long long post);
std::string seminarSlot(const std::string& key);

// An open composer.  Registered while open; main thread.
class Watcher {
 public:
  virtual ~Watcher() = default;
  // The composer this watcher shows the draft of.
  virtual std::string draftSlot() const = 0;
  // Before the switch: keep what the composer shows as the current owner's draft.
  virtual void keepBeforeSwitch() = 0;
  // After the switch: `taken` when the account that bound took the draft the composer shows (it
  // stays as it is); otherwise the composer shows the new owner's draft of it.
  virtual void ownerChanged(const std::string& to, bool taken) = 0;
};
void watch(Watcher* watcher);
void unwatch(Watcher* watcher);

// What a composer holds while open.  It keeps what the composer shows before each switch, shows
// the new owner's draft after it (the text stays where the account that bound took it), and
// tells the reader once when the text it showed went with its account ("DraftWentWithAccount").
class OpenComposer final : public Watcher {
 public:
  OpenComposer() = default;
  OpenComposer(const OpenComposer&) = delete;
  OpenComposer& operator=(const OpenComposer&) = delete;
  ~OpenComposer() override;

  // Starts watching, the text shown being the current owner's.  `slot` names the draft shown
  // (read at each switch), `keep` writes what it shows as the current owner's draft, `show`
  // shows the current owner's draft in place of what it shows.
  // `isOpen` says whether it is on screen: only then is the reader told.
  void open(std::function<std::string()> slot, std::function<void()> keep,
            std::function<void()> show, std::function<bool()> isOpen = {});
  void close();
  // The reader changed the text: it is the current owner's from now on.
  void typed();
  // A send of the text shown is asked for (it may wait for a binding).
  void asked();
  // Whether the send asked for earlier may go on now: it was asked as the account now bound and
  // the composer shows that account's text (its own again, or the reader's with no account,
  // taken by it at the binding, with the send).
  bool sendMayGoOn() const;

  std::string draftSlot() const override;
  void keepBeforeSwitch() override;
  void ownerChanged(const std::string& to, bool taken) override;

 private:
  std::function<std::string()> slot_;
  std::function<void()> keep_;
  std::function<void()> show_;
  std::function<bool()> isOpen_;
  // Whose the text shown is, the owner a send was asked as, and the one a switch under way
  // leaves.
  std::string shownOwner_;
  std::optional<std::string> askedAs_;
  std::string leaving_;
};

}  // namespace AccountDrafts
