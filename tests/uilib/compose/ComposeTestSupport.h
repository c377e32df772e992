// Shared pieces of the composer tests: a fresh application, style sheet and navigator on a
// virtual clock with fixed text metrics, and a data source of people that searches them by
// prefix and labels only the text items (test code: what an application writes).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CoreText/FixedMetricsTextMeasurer.h"
#include "UIKit/UIAlertView.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"
#include "support/MainLoop.h"
#include "uilib/LibraryScreenTest.h"
#include "uilib/navigator/ULNavigator.h"
#include "uilib/network/ULURLCache.h"
#include "uilib/style/ULStyleSheet.h"
#include "uilib/table/ULTableItem.h"
#include "uilib/table/ULTableViewDataSource.h"

class ComposeTest : public LibraryScreenTest {};

inline Value textItem(const std::string& text) {
  return Value(std::static_pointer_cast<NSObject>(ULTableTextItem::itemWithText(text)));
}

// People whose names start with the search text, as text items; objects other than text items
// have no label.
class PeopleDataSource : public ULListDataSource {
 public:
  explicit PeopleDataSource(std::vector<std::string> names = {"Anna", "Andrew", "Bo"})
      : names_(std::move(names)) {}

  void search(const std::string& text) override {
    searches.push_back(text);
    items().clear();
    for (auto& name : names_)
      if (!text.empty() && name.rfind(text, 0) == 0) items().push_back(textItem(name));
    didChange();
  }
  std::string tableViewLabelForObject(const Table&, const Value& object) override {
    auto item = object.object<ULTableTextItem>();
    return item ? item->text() : std::string();
  }

  std::vector<std::string> searches;

 private:
  std::vector<std::string> names_;
};
