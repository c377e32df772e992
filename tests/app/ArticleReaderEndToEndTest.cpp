// The full-article reader in the running app against the local content server: the news
// channel's status that links an article, its detail's article row, and "readNow" pushing the
// reader with the page's text, its bottom bar and the read-later button; the opening is logged
// and the first page after installation fetches the stylesheet without a date.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "ArticleReaderSteps.h"
#include "Foundation/NSUserDefaults.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIImage.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITableViewCell.h"
#include "core/UIFilePath.h"
#include "model/ChannelItem.h"
#include "model/OriginalArticle.h"
#include "model/Status.h"
#include "screens/reading/ChannelViewController.h"
#include "screens/reading/FullArticleViewController.h"
#include "screens/reading/UIContentView.h"
#include "support/BusRecorder.h"
#include "support/ui/GoldenImage.h"
#include "support/ui/ScreenDriver.h"
#include "ui/feed/UIHomeViewCell.h"
#include "ui/web/UIComWebViewCtrl.h"

using namespace apptest;

namespace {

class ArticleReaderEndToEndTest : public ArticleReaderSteps {};

TEST_F(ArticleReaderEndToEndTest, ReadNowOnTheLinkedArticleOpensTheReaderFullScreen) {
  auto screen = openNewsChannel();
  ASSERT_TRUE(screen);
  // The status is on the list's second page.
  StatusPtr status;
  auto readNow = readNowOf(screen, "http://t.ziza.example/Rt3xP9", &status);
  ASSERT_TRUE(readNow);
  EXPECT_GT(screen->statusCount(), 20u);

  auto bus = BusRecorder::observing({kLogAction});
  size_t stylesheets = server.requests("/css/readability.css").size();
  ASSERT_EQ(stylesheets, 0u);
  auto reader = readerOpenedBy(readNow);
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->article()->originalURL, "http://t.ziza.example/Rt3xP9");
  EXPECT_FALSE(reader->readFromChannel());

  // The page's text full screen, the bar at the bottom right, the read-later button.
  advance(1);
  std::string dump = reader->view()->dump();
  EXPECT_NE(dump.find("UIYBWebView frame=(0 0; 320 460)"), std::string::npos) << dump;
  EXPECT_NE(dump.find("UIView frame=(188 416; 320 44)"), std::string::npos) << dump;
  EXPECT_NE(dump.find("UIButton frame=(0 0; 44 44) image=\"returnBtn\""), std::string::npos);
  EXPECT_NE(dump.find("UIButton frame=(44 0; 44 44) image=\"shareArticle\""), std::string::npos);
  EXPECT_NE(dump.find("UIButton frame=(88 0; 44 44) image=\"originalRead\""), std::string::npos);
  EXPECT_NE(dump.find("UIButton frame=(280 0; 40 60) image=\"readLater\""), std::string::npos);
  EXPECT_NE(
      reader->articleWebView()->pageText().find("纸尿裤品牌贝乐宝近日宣布完成数亿元新一轮融资"),
      std::string::npos)
      << reader->articleWebView()->pageText();

  // Opened: [21, statusId].
  ASSERT_EQ(bus->count(kLogAction, 21), 1);
  for (const auto& post : bus->posts) {
    if (post.type == 21) {
      EXPECT_EQ(BusRecorder::texts(post.data),
                (std::vector<std::string>{"21", std::to_string(status->statusId)}));
    }
  }

  // The first page after installation keeps the remote stylesheet and fetches it plainly.
  EXPECT_TRUE(reader->cssFilePath().starts_with("http://")) << reader->cssFilePath();
  EXPECT_TRUE(reader->cssFilePath().ends_with("/css/readability.css")) << reader->cssFilePath();
  // The page itself asks for it too, to draw with it.
  ASSERT_TRUE(waitFor([&] { return server.requests("/css/readability.css").size() >= 2; }));
  auto asked = server.requests("/css/readability.css");
  ASSERT_EQ(asked.size(), 2u);
  for (const auto& request : asked) EXPECT_EQ(request.header("If-Modified-Since"), "");
  EXPECT_GT(NSUserDefaults::standardUserDefaults()->doubleForKey("CssCheckTimeKey"), 0);

  // The page's picture arrives before the picture is taken.
  auto document = reader->articleWebView()->documentView();
  ASSERT_TRUE(waitFor([&] {
    advance(0.1);
    auto page = document->page();
    if (!page) return false;
    for (const auto& url : page->pictureURLs())
      if (page->hasPicture(url)) return true;
    return false;
  }));
  advance(0.5);
  EXPECT_TRUE(matchesGolden(app->window()->compositeFrame(), "article_reader"));
}

TEST_F(ArticleReaderEndToEndTest, TheReadersGlobeButtonOpensTheArticlesOwnPageAlsoOnReload) {
  auto screen = openNewsChannel();
  ASSERT_TRUE(screen);
  auto reader = readerOpenedBy(readNowOf(screen, "http://t.ziza.example/Lq5vZ1"));
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->article()->originalURL, "http://t.ziza.example/Lq5vZ1");
  advance(1);

  // The globe of the reader's bar: the general web page screen on the article's address, which
  // the server answers with the article's own page.
  ASSERT_TRUE(ScreenDriver::tap(buttonShowing(reader->view(), "originalRead")));
  std::shared_ptr<UIComWebViewCtrl> original;
  auto shown = [&] {
    advance(0.1);
    original = std::dynamic_pointer_cast<UIComWebViewCtrl>(
        app->navigationController()->topViewController());
    return original && original->webView() && !original->webView()->isLoading() &&
           original->isFirstFinish() > 0;
  };
  ASSERT_TRUE(waitFor(shown));
  const std::string title = "上半年母婴行业盘点：细分品类成增长引擎 - 母婴商业评论";
  auto web = original->webView();
  EXPECT_EQ(web->pageTitle(), title);
  EXPECT_EQ(original->titleLabel()->text(), title);
  EXPECT_NE(web->pageText().find("上半年，母婴行业整体增速放缓至8%左右"), std::string::npos)
      << web->pageText();
  EXPECT_TRUE(web->request()->URL()->absoluteString().ends_with("/news/Lq5vZ1.html"))
      << web->request()->URL()->absoluteString();

  // Reloaded, the same page.
  int finished = original->isFirstFinish();
  web->reload();
  ASSERT_TRUE(waitFor([&] { return shown() && original->isFirstFinish() > finished; }));
  EXPECT_EQ(original->titleLabel()->text(), title);
  EXPECT_NE(web->pageText().find("上半年，母婴行业整体增速放缓至8%左右"), std::string::npos);
}

}  // namespace
