// expect: reading variable 'count_' requires holding mutex 'mutex_'
#include "Common.h"

namespace zept::server::lockcheck {

void Service::misuse() {
  const int seen = count_;
  (void)seen;
}

}  // namespace zept::server::lockcheck
