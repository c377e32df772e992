/*
 * Reads the bytes as a property list; anything but a dictionary passes unchecked. A composer
 * restores the dictionary, is laid out and drawn in a window, and saves. A second composer
 * restores that save and saves again, and both saves must be equal. Fixed text metrics are set
 * before the check and cleared after it.
 */
#include "composer_state/ComposerStateFuzzCheck.h"

#include <memory>
#include <string_view>

#include "CoreText/FixedMetricsTextMeasurer.h"
#include "Foundation/NSPropertyList.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"
#include "uilib/compose/ULMessageController.h"
#include "uilib/table/ULTableItem.h"
#include "uilib/table/ULTableViewDataSource.h"

namespace {

// Labels every object, so that restored cells show what they hold.
class AnyLabels : public ULListDataSource {};

std::shared_ptr<ULMessageController> makeComposer() {
  auto composer = std::make_shared<ULMessageController>();
  composer->setDataSource(std::make_shared<AnyLabels>());
  return composer;
}

// persistView fills a fresh dictionary, which is returned.
ValueDictionary saved(ULMessageController& composer) {
  auto state = makeDictionary();
  composer.persistView(state);
  return state;
}

std::string check(const ValueDictionary& state) {
  auto window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
  auto composer = makeComposer();
  composer->restoreView(state);
  window->addSubview(composer->view());
  window->layoutIfNeeded();
  window->compositeFrame();
  // The first save is taken after layout and drawing, so only it, not the raw input, has to
  // survive a round trip.
  auto first = saved(*composer);
  composer->view()->removeFromSuperview();

  auto again = makeComposer();
  again->restoreView(first);
  auto second = saved(*again);
  if (!Value(first).isEqual(Value(second))) return "a saved state that does not restore as saved";
  Value body = first->objectForKey("body");
  // The body is compared only when the save holds it as a string.
  if (body.isString() && again->body() != body.string())
    return "the restored body differs from the saved one";
  return "";
}

}  // namespace

std::string composerStateFuzzCheck(const uint8_t* data, size_t size) {
  Value plist = NSPropertyListSerialization::propertyListWithData(
      std::string_view(reinterpret_cast<const char*>(data), size));
  if (!plist.isDictionary()) return "";
  // Text measured and drawn with fixed metrics: the check is about the state, not the fonts.
  TextMeasurer::setCurrent(std::make_shared<FixedMetricsTextMeasurer>());
  std::string fault = check(plist.dictionary());
  // Cleared once the check returns, so later code measures with whatever is installed by default.
  TextMeasurer::setCurrent(nullptr);
  return fault;
}
