#include "net/api/ClientPlatformAccount.h"

#include "Foundation/ProcessState.h"

namespace {

std::shared_ptr<ClientPlatformAccount>& slot() {
  static std::shared_ptr<ClientPlatformAccount> account;
  return account;
}

}  // namespace

std::shared_ptr<ClientPlatformAccount> ClientPlatformAccount::current() {
  return slot();
}

void ClientPlatformAccount::setCurrent(std::shared_ptr<ClientPlatformAccount> account) {
  if (!slot()) ProcessState::forgetSlotOnRestart(slot());
  slot() = std::move(account);
}
