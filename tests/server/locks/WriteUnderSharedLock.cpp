// expect: writing variable 'values_' requires holding shared mutex 'content_' exclusively
#include "Common.h"

namespace zept::server::lockcheck {

void Service::misuse() {
  locks::SharedLock<FairSharedMutex> reading(content_);
  values_ = {};
}

}  // namespace zept::server::lockcheck
