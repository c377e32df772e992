// Work another thread does for the process whose end the main loop hears of: the HTTP engine's
// requests on their way to a server and back.  The part that runs such work installs a probe
// once, when it is first used, for the life of the process (a restart of the process's state
// ends the work itself, not the probe); whoever moves a virtual clock by hand asks the probes
// before each move, so that a reply on its way reaches the main loop at the virtual time its
// request went out, however long this machine takes to carry it (tests/support/MainLoop.h).
//
// A probe is called on the asking thread, at any time, and lists what is in flight at that
// moment: each piece by an identity that stays its own while the lister holds it (a weak pointer
// to the request), and, when asked to describe, with a line naming it (its address).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace WorkInFlight {

struct Piece {
  std::weak_ptr<const void> id;
  std::string what;  // empty unless described
};

using Probe = std::function<void(std::vector<Piece>& out, bool describe)>;

// Adds a probe for the rest of the process.
void addProbe(Probe probe);

// What every probe lists now, in the order they were added.
std::vector<Piece> list(bool describe = false);

// The same piece of work.
inline bool same(const Piece& a, const Piece& b) {
  return !a.id.owner_before(b.id) && !b.id.owner_before(a.id);
}

}  // namespace WorkInFlight
