/*
 * Keeps one process-wide style sheet and looks styles up by method name. The sheet is made as a
 * default sheet on first request and can be replaced. styleWithSelector calls the named method
 * through the class registry with the control state and keeps each style it gets under the name
 * plus the state. From the first kept style on, the sheet listens for memory warnings, which drop
 * everything it has kept.
 */
#include "uilib/style/ULStyleSheet.h"

#include "Foundation/NSClass.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/ProcessState.h"
#include "UIKit/UIApplication.h"
#include "uilib/style/ULDefaultStyleSheet.h"

NS_CLASS_IMPLEMENTATION(ULStyleSheet) {
  c.classMethod("globalStyleSheet", &ULStyleSheet::globalStyleSheet);
  c.method("freeMemory", &ULStyleSheet::freeMemory);
}

namespace {

// Made or set for one start of the process's state.
std::shared_ptr<ULStyleSheet>& globalSheet() {
  static ProcessState::Slot<std::shared_ptr<ULStyleSheet>> sheet;
  return *sheet;
}

}  // namespace

std::shared_ptr<ULStyleSheet> ULStyleSheet::globalStyleSheet() {
  auto& sheet = globalSheet();
  // The sheet is made on first request, so one set earlier stays in place; after setting nullptr,
  // the next call makes a fresh default sheet.
  if (!sheet) sheet = std::make_shared<ULDefaultStyleSheet>();
  return sheet;
}

void ULStyleSheet::setGlobalStyleSheet(std::shared_ptr<ULStyleSheet> sheet) {
  globalSheet() = std::move(sheet);
}

ULStylePtr ULStyleSheet::styleWithSelector(std::string_view name) {
  return styleWithSelector(name, UIControlStateNormal);
}

ULStylePtr ULStyleSheet::styleWithSelector(std::string_view name, UIControlState state) {
  std::string key(name);
  // The normal state keys by the bare name, and other states append their number: "linkText:"
  // asked with state 1 is kept as "linkText:1".
  if (state != UIControlStateNormal) key += std::to_string(state);
  if (styles_) {
    auto it = styles_->find(key);
    if (it != styles_->end()) return it->second;
  }
  const NSMethod* method = objectClass().instanceMethod(name);
  if (!method) return nullptr;
  const Value arguments[] = {Value(state)};
  Value answer = method->invoke(this, arguments);
  auto style = answer.object<ULStyle>();
  // An answer that is not a style is not kept, so the method runs again on the next request.
  if (!style) return nullptr;
  if (!styles_) styles_.emplace();
  (*styles_)[key] = style;
  observeMemoryWarnings();
  return style;
}

void ULStyleSheet::didReceiveMemoryWarning(const Value&) {
  freeMemory();
}

void ULStyleSheet::freeMemory() {
  styles_.reset();
}

// From the first kept chain on: a sheet that keeps nothing has nothing to free.
void ULStyleSheet::observeMemoryWarnings() {
  std::weak_ptr<NSObject> weak = weak_from_this();
  // observing_ limits the sheet to one subscription. A sheet that no shared_ptr owns has an
  // expired weak reference and does not subscribe.
  if (observing_ || weak.expired()) return;
  observing_ = true;
  NSNotificationCenter::defaultCenter()->addObserver(
      weak,
      [weak](const NSNotificationPtr& notification) {
        // The callback holds the sheet only weakly, so the subscription does not keep it alive,
        // and a notification that arrives after the sheet is gone is ignored.
        if (auto sheet = std::dynamic_pointer_cast<ULStyleSheet>(weak.lock()))
          sheet->didReceiveMemoryWarning(Value(std::shared_ptr<NSObject>(notification)));
      },
      UIApplicationDidReceiveMemoryWarningNotification);
}
