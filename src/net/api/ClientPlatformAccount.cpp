/*
 * Holds the current platform account in a process-state slot; current() returns whatever
 * setCurrent last stored there.
 */
#include "net/api/ClientPlatformAccount.h"

#include "Foundation/ProcessState.h"

namespace {

// Installed for this start of the process's state.
std::shared_ptr<ClientPlatformAccount>& slot() {
  static ProcessState::Slot<std::shared_ptr<ClientPlatformAccount>> account;
  return *account;
}

}  // namespace

std::shared_ptr<ClientPlatformAccount> ClientPlatformAccount::current() {
  return slot();
}

void ClientPlatformAccount::setCurrent(std::shared_ptr<ClientPlatformAccount> account) {
  slot() = std::move(account);
}
