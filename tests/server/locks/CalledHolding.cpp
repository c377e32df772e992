// expect: cannot call function 'count' while mutex 'mutex_' is held
#include "Common.h"

namespace zept::server::lockcheck {

void Service::misuse() {
  locks::MutexLock lock(mutex_);
  (void)count();
}

}  // namespace zept::server::lockcheck
