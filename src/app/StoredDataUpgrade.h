// What earlier versions stored, brought up to today's layout in one step as the app starts,
// before any screen or reply reads it: the one comment draft an earlier version kept for the
// whole app goes under its post (CommentDrafts::bringUp), and so does the one an account's put-
// away entry holds (AccountDrafts::bringUpStoredEntries); the drafts in the composers follow the
// account the start finds bound (AccountDrafts::settle).  Each part finds nothing left to do once
// it has run, so a start after one whose writes the storage refused runs it again.  (The
// database's tables are brought up as its file is opened: NSDatabase.)
//
// A seminar's one question of earlier versions, kept before questions were kept per host, goes
// to its host when the seminar's write screen opens for that host: only the seminar's page names
// the hosts' platform ids its per-host key is made of.
// Main thread, once per start, after the platform account is installed.
#pragma once

namespace StoredDataUpgrade {

void run();

}  // namespace StoredDataUpgrade
