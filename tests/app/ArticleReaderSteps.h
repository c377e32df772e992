// A reader's steps to the full-article reader in the running app against the local content
// server: the news channel's status that links an article, its detail's article row, and the
// row's read-now button pushing the reader.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "AppTestSupport.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIImage.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITableViewCell.h"
#include "model/Status.h"
#include "screens/reading/ChannelViewController.h"
#include "screens/reading/FullArticleViewController.h"
#include "screens/reading/UIContentView.h"
#include "support/ui/ScreenDriver.h"

namespace apptest {

// The first button showing the picture in the tree, in the order of the subviews.
inline std::shared_ptr<UIButton> buttonShowing(const std::shared_ptr<UIView>& root,
                                               std::string_view image) {
  if (auto button = std::dynamic_pointer_cast<UIButton>(root)) {
    auto shown = button->imageForState(UIControlStateNormal);
    if (shown && shown->name() == image) return button;
  }
  for (const auto& sub : root->subviews())
    if (auto found = buttonShowing(sub, image)) return found;
  return nullptr;
}

class ArticleReaderSteps : public AppTest {
 protected:
  // The news channel's status that links the article, paged to (the list dragged up past its
  // end while it is not listed yet), tapped, its detail's article row scrolled to: the row's
  // read-now button, or null.
  std::shared_ptr<UIButton> readNowOf(const std::shared_ptr<ChannelViewController>& screen,
                                      std::string_view link, StatusPtr* linking = nullptr) {
    auto table = screen->dataTableView();
    long row = -1;
    StatusPtr status;
    for (int page = 0; row < 0 && page < 3; ++page) {
      for (size_t i = 0; i < screen->statusCount(); ++i)
        if (auto s = screen->statuses()->objectAtIndex(i).object<Status>();
            s && s->text.str().find(link) != std::string::npos) {
          row = long(i);
          status = s;
        }
      if (row >= 0) break;
      size_t listed = screen->statusCount();
      table->layoutIfNeeded();
      table->setContentOffset(
          CGPointMake(
              0, std::max<CGFloat>(table->contentSize().height - table->frame().size.height, 0)),
          false);
      table->layoutIfNeeded();
      EXPECT_TRUE(ScreenDriver::drag(CGPointMake(160, 400), CGPointMake(160, 120), 0.5));
      EXPECT_TRUE(advanceUntil([&] { return screen->statusCount() > listed; }, 0.2));
      advance(1);
    }
    EXPECT_GE(row, 0) << link;
    if (row < 0) return nullptr;
    if (linking) *linking = status;
    table->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0),
                                  UITableViewScrollPosition::Top, false);
    advance(1);
    table->layoutIfNeeded();
    auto cell = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
    EXPECT_TRUE(cell);
    if (!cell) return nullptr;
    EXPECT_TRUE(ScreenDriver::tap(cell->convertPointToView(CGPointMake(6, 60), nullptr)));
    advance(1);
    if (auto help = ScreenDriver::findIdentifier("detailHelp")) {
      EXPECT_TRUE(ScreenDriver::tap(help));
      advance(0.5);
    }
    auto detail = screen->contentView();
    EXPECT_TRUE(detail);
    if (!detail) return nullptr;
    EXPECT_TRUE(waitFor([&] {
      advance(0.1);
      return detail->article() != nullptr;
    }));
    advance(0.5);
    auto detailTable = detail->ctableView();
    detailTable->layoutIfNeeded();
    detailTable->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0),
                                        UITableViewScrollPosition::Middle, false);
    detailTable->layoutIfNeeded();
    return buttonShowing(detailTable, "readNow");
  }
  // The reader pushed by the button, once its page is loaded; null when none came.
  std::shared_ptr<FullArticleViewController> readerOpenedBy(const std::shared_ptr<UIButton>& now) {
    if (!now || !ScreenDriver::tap(now)) return nullptr;
    std::shared_ptr<FullArticleViewController> reader;
    bool opened = waitFor([&] {
      advance(0.1);
      reader = std::dynamic_pointer_cast<FullArticleViewController>(
          app->navigationController()->topViewController());
      return reader && reader->articleWebView() && !reader->articleWebView()->isLoading();
    });
    if (!opened) {
      // What stood in the way: the screen in front, the page still loading, what the server
      // was asked and answered last.
      std::string asked;
      auto log = server.requests();
      for (size_t i = log.size() > 12 ? log.size() - 12 : 0; i < log.size(); ++i)
        asked += "  " + log[i].method + " " + log[i].path + " -> " + std::to_string(log[i].status) +
                 "\n";
      auto top = app->navigationController()->topViewController();
      ADD_FAILURE() << "no reader with its page loaded; in front: "
                    << (top ? top->objectClass().name() : std::string("nothing"))
                    << (reader ? (reader->articleWebView() ? ", its page loading" : ", no page")
                               : "")
                    << "\nthe server's last requests:\n"
                    << asked << app->window()->dump();
    }
    return reader;
  }
};

}  // namespace apptest
