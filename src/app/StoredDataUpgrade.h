// What earlier versions stored, brought up to today's layout as the app starts, before any
// screen or reply reads it.  The property-list stores carry one version (kStoredDataVersionKey
// of the user defaults, beside the database's own user_version, which NSDatabase brings up as
// its file opens); each step brings them from the version before it to its own, and only the
// steps above the stored version run, once:
// 1. the one comment draft an earlier version kept for the whole app goes under its post
//    (CommentDrafts::bringUp), and so does the one an account's put-away entry holds
//    (AccountDrafts::bringUpStoredEntries).
// The version is stored once what the steps wrote is on disk (on a first start, with the
// defaults' write of the registration): a start whose writes the storage refused, or that ended
// before the version reached the disk, runs them again at the next start (each finds nothing
// left to do where it had done its part).  A home of a later version runs no step and keeps its
// version.  At every start, after the steps, the drafts in the composers follow the account the
// start finds bound (AccountDrafts::settle), which is no upgrade.
//
// A seminar's one question of earlier versions, kept before questions were kept per host, cannot
// be moved here: its per-host key is made of the host's platform id, which only the seminar's
// page names.  It goes to its host when the seminar's write screen opens for that host.
// Main thread, once per start, after the platform account is installed.
#pragma once

namespace StoredDataUpgrade {

// The layout this version writes.
inline constexpr long long kVersion = 1;

void run();

}  // namespace StoredDataUpgrade
