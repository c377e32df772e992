// The add-on screens opened through a fresh global navigator on a shown window: the list at
// "zept-demo://extensions" and the details under it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "TableTestSupport.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITableView.h"
#include "UIKit/UIWindow.h"
#include "uilib/table/ULExtensionsController.h"
#include "uilib/table/ULTableViewDataSource.h"

class ExtensionScreensTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    window->makeKeyAndVisible();
    ULExtensionsController::registerUrlPathsWithNavigator(*ULNavigator::navigator(),
                                                          "zept-demo://");
  }

  template <class Screen>
  std::shared_ptr<Screen> open(const std::string& url) {
    auto screen = std::dynamic_pointer_cast<Screen>(ULOpenURLString(url));
    MainLoop::advance(1);
    window->layoutIfNeeded();
    return screen;
  }

  // The table as a reader sees it: "section title: row text (detail), ..." a line a section.
  static std::vector<std::string> sections(ULTableViewController& screen) {
    std::vector<std::string> lines;
    auto table = screen.tableView();
    auto source = std::dynamic_pointer_cast<ULSectionedDataSource>(screen.dataSource());
    for (long s = 0; s < table->numberOfSections(); ++s) {
      std::string line = source->tableViewTitleForHeaderInSection(table, s) + ":";
      for (long r = 0; r < table->numberOfRowsInSection(s); ++r) {
        Value object = source->tableViewObjectForRowAtIndexPath(table, NSIndexPath{s, r});
        line += (r ? ", " : " ") + source->tableViewLabelForObject(table, object);
        if (auto caption = object.object<ULTableCaptionItem>())
          line += " (" + caption->caption() + ")";
        if (auto subtitle = object.object<ULTableSubtitleItem>())
          line += " (" + subtitle->subtitle() + " -> " + subtitle->URL() + ")";
      }
      lines.push_back(line);
    }
    return lines;
  }

  std::shared_ptr<UIWindow> window;
};
