// expect: calling function 'bump' requires holding mutex 'mutex_' exclusively
#include "Common.h"

namespace zept::server::lockcheck {

void Service::misuse() {
  locks::SharedLock<FairSharedMutex> reading(content_);
  bump();
}

}  // namespace zept::server::lockcheck
