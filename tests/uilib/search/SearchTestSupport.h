// Shared pieces of the search tests: a fresh application, style sheet and navigator on a
// virtual clock with fixed text metrics, a shown key window, and a data source of names that
// searches them by prefix (what an application writes) and remembers what it was asked.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CoreText/FixedMetricsTextMeasurer.h"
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

class SearchTest : public LibraryScreenTest {};

// Text rows of the names that start with the search text (none for the empty text), each
// linked to the person (a row without a URL cannot be selected); the model says it changed
// after each search.  `loading` makes it report a load in progress.
class NamesDataSource : public ULListDataSource {
 public:
  explicit NamesDataSource(std::vector<std::string> names = {"Anna", "Andrew", "Bo"})
      : names_(std::move(names)) {}

  void search(const std::string& text) override {
    searches.push_back(text);
    items().clear();
    for (auto& name : names_)
      if (!text.empty() && name.rfind(text, 0) == 0)
        items().push_back(Value(std::static_pointer_cast<NSObject>(
            ULTableTextItem::itemWithText(name, "zept-demo://person/" + name))));
    if (!holdBack) didChange();
  }
  bool isLoading() const override { return loading; }
  void cancel() override {
    cancels.push_back(searches.size());
    loading = false;
  }
  long numberOfSectionsInTableView(const Table&) override { return sections; }

  std::vector<std::string> searches;
  std::vector<size_t> cancels;  // the number of searches made when each cancel came
  bool loading = false;
  bool holdBack = false;  // no change reported after a search
  long sections = 1;

 private:
  std::vector<std::string> names_;
};
