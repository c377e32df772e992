// expect: mutex 'changeMutex_' must be acquired before 'content_'
#include "Common.h"

namespace zept::server::lockcheck {

void Service::misuse() {
  locks::SharedLock<FairSharedMutex> reading(content_);
  locks::MutexLock changing(changeMutex_);
}

}  // namespace zept::server::lockcheck
