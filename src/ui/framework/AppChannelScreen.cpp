/*
 * Resolves the channel screen from the application delegate's "channelViewController" afresh on
 * every call, so no screen is held between calls. `perform`, `value` and `reloadList` all go
 * through `current()` and give nil or do nothing when it is null.
 */
#include "ui/framework/AppChannelScreen.h"

#include "Foundation/NSObject.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UITableView.h"

namespace AppChannelScreen {

std::shared_ptr<NSObject> current() {
  auto app = UIApplication::sharedApplication();
  auto delegate = app ? std::dynamic_pointer_cast<NSObject>(app->delegate()) : nullptr;
  if (!delegate) return nullptr;
  return delegate->valueForKey("channelViewController").object<NSObject>();
}

Value perform(std::string_view selector, std::vector<Value> arguments) {
  auto screen = current();
  // Checking `respondsToSelector` first means an unknown selector yields nil instead of being
  // sent.
  if (!screen || !screen->respondsToSelector(selector)) return Value();
  return screen->performSelector(selector, std::move(arguments));
}

Value value(std::string_view key) {
  auto screen = current();
  return screen ? screen->valueForKey(key) : Value();
}

void reloadList() {
  if (auto table = value("dataTableView").object<UITableView>()) table->reloadData();
}

}  // namespace AppChannelScreen
