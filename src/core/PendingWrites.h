// What the device's storage would not take yet (a full disk, a home that cannot be written)
// and the app still holds in memory for it: the user defaults' changes and the configuration
// stores' (a draft, or the forgetting of one, among them), and the files their writers hand
// over (keepWriting: the reader's likes).  Once a write is refused, both are
// written again every few seconds until the storage takes them all, so that they reach the disk
// as soon as writing works again, and not only as the app leaves (which an app that is killed
// never does).
//
// What callers rely on: a composer or a reply handler that changes the user defaults writes
// them with synchronizeDefaults, which starts the retries when the storage refuses; the
// configuration stores start them themselves (NSConfig).  writeNow writes everything at once (the
// app calls it as it goes to the background and as it ends).
// Retries run on the main run loop; writeRefused may be called from any thread, the others on
// the main thread.
#pragma once

#include <functional>
#include <string>

#include "Foundation/NSError.h"

namespace PendingWrites {

// Seconds between two tries while something is left to write.
inline constexpr double kRetryInterval = 5;

// The user defaults written now; false (and why, when asked) when the storage refused them,
// and the retries run.
bool synchronizeDefaults(NSErrorPtr* error = nullptr);
// A write was refused: the retries run until everything is written.
void writeRefused();
// A file the storage refused: `write` writes it again (true once written) with the retries and
// with writeNow, until it is written.  A later one under the same key takes the earlier's place
// (it writes what is newer).  `write` itself hands nothing over.
void keepWriting(const std::string& key, std::function<bool()> write);
// The user defaults and the configuration stores written now; true when nothing is left, and
// the retries stop.
bool writeNow();
// Which run of refusals the storage is in: a new run begins with the first refusal after the
// storage took everything that waited.  A reader told of a refusal in one run has not been told
// of the next one.
unsigned long refusalRun();

}  // namespace PendingWrites
