#include "app/StoredDataUpgrade.h"

#include "core/AccountDrafts.h"
#include "core/CommentDrafts.h"
#include "net/api/ClientPlatformAccount.h"

namespace StoredDataUpgrade {

void run() {
  CommentDrafts::bringUp();
  AccountDrafts::bringUpStoredEntries();
  // (an account whose token is missing is still the one whose drafts these are: its first check
  // logs it out, and puts them away)
  auto account = ClientPlatformAccount::current();
  AccountDrafts::settle(account ? account->userID() : std::string());
}

}  // namespace StoredDataUpgrade
