#include "app/StoredDataUpgrade.h"

#include "core/AccountDrafts.h"
#include "core/CommentDrafts.h"
#include "net/api/ClientPlatformAccount.h"

namespace StoredDataUpgrade {

void run() {
  CommentDrafts::bringUp();
  AccountDrafts::bringUpStoredEntries();
  auto account = ClientPlatformAccount::current();
  AccountDrafts::settle(account && account->isLoggedIn() ? account->userID() : std::string());
}

}  // namespace StoredDataUpgrade
