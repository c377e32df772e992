// The web view's page laid out as a reader sees it: headings larger and bold, each paragraph a
// block of its own with its <br> line breaks, and the pictures it names from files beside the
// page, narrowed to the page's width; a picture that is not there takes no room.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Foundation/NSURL.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIWebView.h"
#include "UIKitTestSupport.h"
#include "support/MainLoop.h"

namespace {

using Kind = UIWebDocumentView::Block::Kind;

class UIWebViewTest : public UIKitTest {
 protected:
  void SetUp() override {
    UIKitTest::SetUp();
    folder = std::filesystem::temp_directory_path() / ("zept-web-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    std::filesystem::remove_all(folder);
    UIKitTest::TearDown();
  }
  // A plain red picture of the size, in pixels, as a PNG file in the page's folder.
  void writePicture(const std::string& name, CGSize size) {
    UIGraphicsBeginImageContextWithOptions(size, true, 1);
    UIColor::redColor()->setFill();
    UIRectFill(CGRectMake(0, 0, size.width, size.height));
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    std::ofstream(folder / name, std::ios::binary) << UIImagePNGRepresentation(image).value_or("");
  }

  std::filesystem::path folder;
};

TEST_F(UIWebViewTest, APageShowsItsHeadingsParagraphsAndLocalPicturesAsBlocks) {
  writePicture("wide.png", CGSizeMake(400, 100));
  auto web = std::make_shared<UIWebView>(CGRectMake(0, 0, 320, 480));
  web->loadHTMLString(
      "<html><head><title>页面</title></head><body>\n"
      "<h2>小标题</h2>\n<p>第一行<br>第二行\n  接着</p>\n<img src=\"wide.png\">\n"
      "最后一段<img src=\"missing.png\"></body></html>",
      NSURL::fileURLWithPath(folder.string() + "/"));
  auto document = web->documentView();
  const auto& blocks = document->blocks();
  ASSERT_EQ(blocks.size(), 5u);
  EXPECT_EQ(blocks[0], (UIWebDocumentView::Block{Kind::Heading, 2, "小标题", ""}));
  EXPECT_EQ(blocks[1], (UIWebDocumentView::Block{Kind::Paragraph, 0, "第一行\n第二行 接着", ""}));
  EXPECT_EQ(blocks[2], (UIWebDocumentView::Block{Kind::Picture, 0, "", "wide.png"}));
  EXPECT_EQ(blocks[3], (UIWebDocumentView::Block{Kind::Paragraph, 0, "最后一段", ""}));
  EXPECT_EQ(blocks[4], (UIWebDocumentView::Block{Kind::Picture, 0, "", "missing.png"}));
  EXPECT_EQ(web->pageText(), "小标题\n第一行\n第二行 接着\n最后一段");
  EXPECT_EQ(web->pageTitle(), "页面");

  auto heading = UIWebDocumentView::fontForBlock(blocks[0]);
  EXPECT_TRUE(heading->isBold());
  EXPECT_GT(heading->pointSize(), UIWebDocumentView::kFontSize);

  // Top to bottom, a margin apart; the picture narrowed to 304 wide keeping its shape, the
  // missing one with no room.
  const auto& frames = document->blockFrames();
  ASSERT_EQ(frames.size(), 5u);
  EXPECT_EQ(frames[0].origin.y, UIWebDocumentView::kMargin);
  EXPECT_EQ(frames[2], CGRectMake(8, CGRectGetMaxY(frames[1]) + 8, 304, 76));
  EXPECT_EQ(frames[3].origin.y, CGRectGetMaxY(frames[2]) + 8);
  EXPECT_TRUE(CGRectIsEmpty(frames[4]));
  // Two lines for the paragraph with its line break.
  EXPECT_EQ(frames[1].size.height, 2 * UIFont::systemFontOfSize(14)->lineHeight());
  EXPECT_NE(
      document->dump().find("UIImageView frame=(8 " + std::to_string(int(frames[2].origin.y))),
      std::string::npos)
      << document->dump();
  EXPECT_NE(document->dump().find("image=\"wide.png\""), std::string::npos);
  EXPECT_GE(web->scroller()->contentSize().height, CGRectGetMaxY(frames[3]));

  // Wider, the page is laid out again with its picture kept at its own size.
  web->setFrame(CGRectMake(0, 0, 600, 480));
  web->layoutIfNeeded();
  EXPECT_EQ(document->blockFrames()[2].size, CGSizeMake(400, 100));
}

TEST_F(UIWebViewTest, APictureWithoutAnAddressToResolveIsLeftOut) {
  auto web = std::make_shared<UIWebView>(CGRectMake(0, 0, 320, 480));
  web->loadHTMLString("<p>文字</p><img src=\"pic.png\"><img>", nullptr);
  ASSERT_EQ(web->documentView()->blocks().size(), 2u);
  EXPECT_TRUE(CGRectIsEmpty(web->documentView()->blockFrames()[1]));
  EXPECT_EQ(web->pageText(), "文字");
}

// A local page is read by the view itself, whatever loader is installed (or none): the
// delegate sees the load start at once and finish from the run loop; a missing or unreadable
// file fails the load and leaves the view empty.
class WebLoadLog : public UIWebViewDelegate {
 public:
  void webViewDidStartLoad(UIWebView&) override { calls.push_back("start"); }
  void webViewDidFinishLoad(UIWebView&) override { calls.push_back("finish"); }
  void webViewDidFailLoadWithError(UIWebView&, const NSErrorPtr& error) override {
    calls.push_back("fail " + std::to_string(error ? error->code() : 0));
  }
  std::vector<std::string> calls;
};

TEST_F(UIWebViewTest, AFileURLIsReadByTheViewAndAMissingOrUnreadableFileFailsTheLoad) {
  std::ofstream(folder / "page.html") << "<html><head><title>本地</title></head><body>"
                                         "<p>本地的一页</p></body></html>";
  std::filesystem::create_directories(folder / "folder.html");
  struct Case {
    std::string file;
    std::vector<std::string> calls;
    std::string text;
  };
  for (const Case& c : {Case{"page.html", {"start", "finish"}, "本地的一页"},
                        Case{"missing.html", {"start", "fail 260"}, ""},
                        Case{"folder.html", {"start", "fail 260"}, ""}}) {
    SCOPED_TRACE(c.file);
    auto web = std::make_shared<UIWebView>(CGRectMake(0, 0, 320, 480));
    auto log = std::make_shared<WebLoadLog>();
    web->setDelegate(log);
    web->loadRequest(
        std::make_shared<NSURLRequest>(NSURL::fileURLWithPath((folder / c.file).string())));
    EXPECT_EQ(log->calls, std::vector<std::string>{"start"});
    EXPECT_TRUE(web->isLoading());
    MainLoop::pump();
    EXPECT_EQ(log->calls, c.calls);
    EXPECT_FALSE(web->isLoading());
    EXPECT_EQ(web->pageText(), c.text);
  }

  // A load stopped before the file is read reports nothing.
  auto web = std::make_shared<UIWebView>(CGRectMake(0, 0, 320, 480));
  auto log = std::make_shared<WebLoadLog>();
  web->setDelegate(log);
  web->loadRequest(
      std::make_shared<NSURLRequest>(NSURL::fileURLWithPath((folder / "page.html").string())));
  web->stopLoading();
  MainLoop::pump();
  EXPECT_EQ(log->calls, std::vector<std::string>{"start"});
  EXPECT_EQ(web->pageText(), "");
}

}  // namespace
