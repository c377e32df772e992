// The account library's opener of the modal web page: presented over the navigation controller,
// its web view loading the request it was given.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSURL.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWebView.h"
#include "UIKit/UIWindow.h"
#include "screens/account/AccountScreenOpeners.h"
#include "screens/account/ModalWebViewController.h"
#include "support/MainLoop.h"
#include "ui/framework/ScreenOpeners.h"
#include "ui/framework/UINaviCtrl.h"

namespace {

TEST(ModalWebPageOpenerTest, ThePageIsPresentedOverTheNavigationAndLoadsTheRequest) {
  MainLoop::install();
  // The page lies in the app's folders, the only files a web view reads.
  auto folder = std::filesystem::path(NSTemporaryDirectory()) / "modal";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "page.html") << "<html><head><title>链接的页面</title></head>"
                                         "<body><p>正文</p></body></html>";
  auto root = std::make_shared<UIViewController>();
  auto navigation = std::make_shared<UINaviCtrl>(root);
  auto window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
  window->setRootViewController(navigation);
  window->makeKeyAndVisible();
  registerAccountScreenOpeners();

  auto request =
      std::make_shared<NSURLRequest>(NSURL::fileURLWithPath((folder / "page.html").string()));
  auto shown = openScreen(root, OpenModalWebPage{.request = request});
  auto page = std::dynamic_pointer_cast<ModalWebViewController>(shown);
  ASSERT_TRUE(page);
  EXPECT_EQ(navigation->modalViewController(), page);
  ASSERT_TRUE(page->myWebView());
  EXPECT_EQ(page->myWebView()->request(), request);
  ASSERT_TRUE(MainLoop::runUntil([&] { return !page->myWebView()->isLoading(); }));
  EXPECT_EQ(page->myWebView()->pageTitle(), "链接的页面");

  resetScreenOpeners();
  std::filesystem::remove_all(folder);
}

}  // namespace
