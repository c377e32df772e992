// What the platform and the app keep for the life of the process: shared objects made on first
// use and the caches beside them (the main bundle, the configuration, the device's identifier,
// made formatters...).  Each owner says, when it first makes such state, how to let it go;
// ProcessState::restart() lets all of it go, so that what comes next finds the process as it was
// at its start.  A host that runs several lives of the app in one process (a test program run
// whole) restarts between them.
#pragma once

#include <functional>

namespace ProcessState {

// Records how to let go of state just made.  Call it once per piece of state, when it is first
// made (a function-local static `registered` flag is the usual way).
void forgetOnRestart(std::function<void()> forget);

// Lets go of everything recorded, newest first, then forgets the records: state made again
// afterwards records itself again.  Main thread, with no transfer or timer using the state.
void restart();

// Lets `slot` (a function-local static) go on restart; for the moment it is filled.
template <class T>
void forgetSlotOnRestart(T& slot) {
  forgetOnRestart([&slot] { slot = T(); });
}

}  // namespace ProcessState
