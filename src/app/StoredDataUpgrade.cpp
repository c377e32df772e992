#include "app/StoredDataUpgrade.h"

#include <iterator>

#include "Foundation/NSUserDefaults.h"
#include "core/AccountDrafts.h"
#include "core/CommentDrafts.h"
#include "core/NSConfig.h"
#include "core/PendingWrites.h"
#include "core/StoredKeys.h"
#include "net/api/ClientPlatformAccount.h"

namespace StoredDataUpgrade {

namespace {

struct Step {
  long long to;
  void (*run)();
};

// In the order of their versions.
constexpr Step kSteps[] = {
    {1,
     [] {
       CommentDrafts::bringUp();
       AccountDrafts::bringUpStoredEntries();
     }},
};
static_assert(kSteps[std::size(kSteps) - 1].to == kVersion);

void runSteps() {
  auto defaults = NSUserDefaults::standardUserDefaults();
  const Value stored = defaults->objectForKey(kStoredDataVersionKey);
  const long long from = stored.isNumber() ? stored.longLongValue() : 0;
  long long reached = from;
  for (const Step& step : kSteps) {
    if (step.to <= reached) continue;
    step.run();
    reached = step.to;
  }
  if (reached == from || !NSConfig::synchronize()) return;
  defaults->setObject(Value(reached), kStoredDataVersionKey);
  // A first start writes the defaults with its registration's key, a moment later: the version
  // goes with them, in one write of the file.
  if (!defaults->objectForKey(kRegisterClientKey).isNil()) PendingWrites::synchronizeDefaults();
}

}  // namespace

void run() {
  runSteps();
  // (an account whose token is missing is still the one whose drafts these are: its first check
  // logs it out, and puts them away)
  auto account = ClientPlatformAccount::current();
  AccountDrafts::settle(account ? account->userID() : std::string());
}

}  // namespace StoredDataUpgrade
