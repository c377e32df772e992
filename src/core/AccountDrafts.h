// The unsent drafts a reader leaves as an account (the post and its picture, the feedback, the
// comment composer's of each post, the seminars' questions and the write screen's recommendation
// and question) outlive a log-out of that account: the log-out puts them away under the account's
// platform user id (the store "account_drafts"), out of every composer's reach, and a binding of
// the same account brings them back; another account bound meanwhile sees none of them.
//
// Whose the drafts in the composers are is remembered ("drafts_account" in the user defaults):
// the account whose binding brought its drafts back last, or nobody ("", a reader with no
// account).  Only that account's log-out puts them away: a platform sign-in whose binding the
// content server refused, logged out again, leaves the drafts of the reader who had no account
// where they are.
//
// What callers rely on: putAway runs in the platform client's log-out, before the account's id is
// forgotten, whatever ended the account (注销, an ended token, a registration anew, a refused
// binding); bringBack once the binding is taken; settle once at start, with the account the
// start found bound.  A draft already in a composer's keys when the account comes back stays,
// and the account's own of that kind waits under the account.  Storage that refuses the change
// keeps it in memory and takes it as soon as it can (PendingWrites).  Main thread.
#pragma once

#include <string>

namespace AccountDrafts {

// The account whose drafts the composers hold; empty for the reader with no account.
std::string holder();
// Moves the drafts out of the composers' keys and under the account, when they are its own;
// anyone else's (a reader with no account, an account whose binding was never taken) stay.
void putAway(const std::string& account);
// Brings the account's drafts back where the composers find them; they are its own from now on.
void bringBack(const std::string& account);
// At start, with the account bound then (empty for none): the drafts follow the binding.  Those
// of an account that is no longer bound are put away under it; a bound account whose drafts are
// not out (its binding ended before it was taken) gets them back.  The drafts an earlier version
// left in the composers are the bound account's.
void settle(const std::string& bound);
// Brings the entries earlier versions put away up to today's layout: the one comment draft of
// an entry goes under its post.  Run once at start, before the composers read.
void bringUpStoredEntries();

}  // namespace AccountDrafts
