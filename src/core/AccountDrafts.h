// The unsent drafts a reader leaves as an account (the post and its picture, the feedback, the
// comment composer's of each post, the seminars' questions and the write screen's recommendation
// and question) outlive a log-out of that account: the log-out puts them away under the account's
// platform user id (the store "account_drafts"), out of every composer's reach, and a binding of
// the same account brings them back; another account bound meanwhile sees none of them.
//
// What callers rely on: putAway before the account's id is forgotten; bringBack once the binding
// is taken.  A draft already in a composer's keys when the account comes back stays, and the
// account's own of that kind waits under the account.  Storage that refuses the change keeps it
// in memory and takes it as soon as it can (PendingWrites).  Main thread.
#pragma once

#include <string>

namespace AccountDrafts {

// Moves the drafts out of the composers' keys and under the account.  An empty id (no account
// bound: a reader who never bound, or a registration anew without an account) touches nothing:
// the drafts stay the reader's.
void putAway(const std::string& account);
// Brings the account's drafts back where the composers find them.
void bringBack(const std::string& account);

}  // namespace AccountDrafts
