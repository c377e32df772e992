// The general web page screen on answers that are no HTML page, from the local content server
// (loopback): a picture shows alone, narrowed to the page's width, under its name and size, as
// browsers show one; text shows as it came; what cannot be shown (other files, pictures that do
// not decode, bytes that only claim to be a picture) shows a short note, never its bytes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <optional>

#include "ImageIO/CGImageSource.h"
#include "server/PictureFactory.h"
#include "support/MainLoop.h"
#include "support/ui/GoldenImage.h"
#include "support/ui/ImagePixels.h"
#include "support/ui/ScreenTest.h"
#include "ui/web/UIComWebViewCtrl.h"

namespace {

using zept::server::EndpointScript;

constexpr std::string_view kBrokenPicture = "图片已损坏或不完整，无法显示。";
constexpr std::string_view kCannotShow = "此类文件无法在这里显示。";

// The process's peak resident memory in bytes since the last resetPeakMemory().
size_t peakMemory() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("VmHWM:")) return std::stoul(line.substr(6)) * 1024;
  return 0;
}
void resetPeakMemory() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

class AnswersThatAreNoPageTest : public ScreenTest {
 protected:
  std::shared_ptr<UIComWebViewCtrl> open(const std::string& url) {
    auto screen = std::make_shared<UIComWebViewCtrl>();
    screen->initWithNavigatorString(url);
    show(screen);
    EXPECT_TRUE(MainLoop::runUntil([&] { return !screen->webView()->isLoading(); }));
    MainLoop::advance(0.5);
    return screen;
  }
  // The page's first picture element, laid out (page coordinates); null when it has none.
  static std::optional<CGRect> pictureBox(const std::shared_ptr<WebPage>& page) {
    for (WebPage::Element e = 0; page && e < page->elementCount(); ++e)
      if (page->tagName(e) == "img") return page->borderBox(e);
    return std::nullopt;
  }
  // The mean colour of the pixels in the rectangle, as (red, green, blue) out of 255.
  static std::array<double, 3> meanColour(const std::vector<uint32_t>& pixels, size_t width,
                                          size_t x0, size_t y0, size_t w, size_t h) {
    std::array<double, 3> sum{};
    for (size_t y = y0; y < y0 + h; ++y)
      for (size_t x = x0; x < x0 + w; ++x) {
        uint32_t p = pixels[y * width + x];
        sum[0] += (p >> 16) & 0xff;
        sum[1] += (p >> 8) & 0xff;
        sum[2] += p & 0xff;
      }
    for (double& s : sum) s /= double(w * h);
    return sum;
  }
  static bool shows(const std::string& dump, std::string_view line) {
    return dump.find(line) != std::string::npos;
  }

  zept::server::PictureFactory pictures;
};

TEST_F(AnswersThatAreNoPageTest, TheFairsMapShowsAsAPictureAtThePagesWidthUnderItsNameAndSize) {
  const std::string address = content.url("/pic/large/expo_map.jpg");
  auto screen = open(address);
  auto web = screen->webView();
  EXPECT_EQ(screen->titleLabel()->text(), "expo_map.jpg (880×660)");
  // No text at all on the page: the picture's bytes are not read as text.
  EXPECT_EQ(web->pageText(), "");
  std::string dump = screen->view()->dump();
  EXPECT_FALSE(shows(dump, "\xEF\xBF\xBD")) << dump;
  EXPECT_TRUE(shows(dump, "text=\"expo_map.jpg (880×660)\"")) << dump;

  // 880 x 660 narrowed to the 320 points of the page, its shape kept; fetched once.
  auto box = pictureBox(web->page());
  ASSERT_TRUE(box);
  EXPECT_EQ(*box, CGRectMake(0, 0, 320, 240));
  EXPECT_TRUE(web->page()->hasPicture(address));
  EXPECT_EQ(content.requests("/pic/large/expo_map.jpg").size(), 1u);

  // What the reader sees: the picture's colours where it lies, the page's white below it.
  auto source = CGImageSource::createWithData(pictures.photoJPEG("expo_map", 880, 660));
  ASSERT_TRUE(source);
  auto original = source->createImageAtIndex(0);
  auto wanted = meanColour(pixelsOf(original), 880, 0, 0, 880, 660);
  auto frame = window->compositeFrame();
  auto shown = pixelsOf(frame);
  CGRect at = web->convertRectToView(web->bounds(), nullptr);
  size_t top = size_t(at.origin.y * 2), width = frame->width();
  auto drawn = meanColour(shown, width, 0, top, 640, 480);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(drawn[c], wanted[c], 4.0) << "channel " << c;
  auto below = meanColour(shown, width, 0, top + 500, 640, 40);
  for (int c = 0; c < 3; ++c) EXPECT_GT(below[c], 250) << "channel " << c;
  EXPECT_TRUE(matchesGolden(frame, "com_web_lone_picture"));
}

TEST_F(AnswersThatAreNoPageTest, PicturesShowByTheirTypeOrByTheirBytesWhereTheTypeSaysNothing) {
  struct Case {
    std::string path;
    std::string bytes;
    std::string type;
    std::string title;
    CGRect box;
  };
  const std::string jpeg = pictures.photoJPEG("fair_hall", 440, 330);
  const Case cases[] = {
      {"/files/logo.png", pictures.avatarPNG("logo", "展", 100), "image/png", "logo.png (100×100)",
       CGRectMake(110, 0, 100, 100)},
      {"/files/hall.gif", pictures.photoGIF("fair_hall", 160, 120), "image/gif",
       "hall.gif (160×120)", CGRectMake(80, 0, 160, 120)},
      {"/files/hall.bin", jpeg, "application/octet-stream", "hall.bin (440×330)",
       CGRectMake(0, 0, 320, 240)},
      {"/files/hall", jpeg, "", "hall (440×330)", CGRectMake(0, 0, 320, 240)},
      {"/files/hall.jpeg", jpeg, "Image/JPEG; charset=binary", "hall.jpeg (440×330)",
       CGRectMake(0, 0, 320, 240)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " as " + c.type);
    content.script(c.path, EndpointScript::replyWith(c.bytes, 200, c.type));
    // An address whose query holds markup's characters is the picture's, nothing more.
    const std::string address = content.url(c.path + "?from=%22fair%22&a=%3Cb%3E");
    auto screen = open(address);
    EXPECT_EQ(screen->titleLabel()->text(), c.title);
    EXPECT_EQ(screen->webView()->pageText(), "");
    EXPECT_TRUE(screen->webView()->page()->hasPicture(address));
    auto box = pictureBox(screen->webView()->page());
    ASSERT_TRUE(box);
    EXPECT_EQ(*box, c.box);
    EXPECT_EQ(content.requests(c.path).size(), 1u);
    navigation->popViewControllerAnimated(false);
    MainLoop::advance(0.5);
  }
}

TEST_F(AnswersThatAreNoPageTest, WhatCannotBeShownShowsANoteAndNeverItsBytes) {
  const std::string jpeg = pictures.photoJPEG("fair_hall", 440, 330);
  // The same picture claiming 60000 x 60000 pixels in its frame header.
  std::string huge = jpeg;
  for (size_t i = 2; i + 9 < huge.size(); ++i)
    if (uint8_t(huge[i]) == 0xFF &&
        (uint8_t(huge[i + 1]) == 0xC0 || uint8_t(huge[i + 1]) == 0xC2)) {
      const char side[2] = {char(0xEA), char(0x60)};
      std::memcpy(&huge[i + 5], side, 2);
      std::memcpy(&huge[i + 7], side, 2);
      break;
    }
  ASSERT_NE(huge, jpeg);
  struct Case {
    std::string name;
    std::string bytes;
    std::string type;
    std::string_view note;
  };
  const Case cases[] = {
      {"cut short", jpeg.substr(0, jpeg.size() / 2), "image/jpeg", kBrokenPicture},
      {"a page claiming to be a picture",
       "<html><body><h1>不是图片</h1><a href=\"/x\">链接</a></body></html>", "image/jpeg",
       kBrokenPicture},
      {"a picture too large to decode", huge, "image/jpeg", kBrokenPicture},
      {"a picture type nothing here decodes", std::string("RIFF\x10\0\0\0WEBPVP8 ", 16),
       "image/webp", kBrokenPicture},
      {"a document", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj <<>> endobj\n", "application/pdf",
       kCannotShow},
      {"bytes of no known kind", std::string("PK\x03\x04\0\0\xFF\xFE<b>", 11),
       "application/octet-stream", kCannotShow},
      {"bytes of no type", std::string("\x01\x02\0\0<html>x</html>", 19), "", kCannotShow},
      {"sound", "ID3\x03\0\0\0\0", "audio/mpeg", kCannotShow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    content.clearScripts();
    content.script("/files/thing", EndpointScript::replyWith(c.bytes, 200, c.type));
    auto screen = open(content.url("/files/thing"));
    auto web = screen->webView();
    EXPECT_EQ(web->pageText(), c.note);
    EXPECT_TRUE(web->pageLinks().empty());
    EXPECT_FALSE(pictureBox(web->page()));
    std::string dump = screen->view()->dump();
    EXPECT_FALSE(shows(dump, "\xEF\xBF\xBD")) << dump;
    navigation->popViewControllerAnimated(false);
    MainLoop::advance(0.5);
  }
}

TEST_F(AnswersThatAreNoPageTest, TextShowsAsItCameWithItsMarkupUnread) {
  const std::string text = "第一行 <b>不是粗体</b> & <a href=\"/x\">不是链接</a>\n第二行";
  for (std::string type : {"text/plain; charset=utf-8", "application/json"}) {
    SCOPED_TRACE(type);
    content.clearScripts();
    content.script("/files/notes.txt", EndpointScript::replyWith(text, 200, type));
    auto screen = open(content.url("/files/notes.txt"));
    auto web = screen->webView();
    // Markup's characters are text; the reader's text collapses the line break.
    EXPECT_EQ(web->pageText(), "第一行 <b>不是粗体</b> & <a href=\"/x\">不是链接</a> 第二行");
    EXPECT_TRUE(web->pageLinks().empty());
    EXPECT_EQ(screen->titleLabel()->text(), "notes.txt");
    navigation->popViewControllerAnimated(false);
    MainLoop::advance(0.5);
  }
}

TEST_F(AnswersThatAreNoPageTest, TextTooLargeToShowIsRefusedWithoutTakingManyTimesItsSize) {
  // Sixteen megabytes of text with markup's characters, which escaping would make larger still.
  const size_t size = 16u << 20;
  std::string line = "<tr><td>第一行 & \"引号\"</td></tr>\n";
  std::string text;
  text.reserve(size + line.size());
  while (text.size() < size) text += line;
  for (std::string type : {"text/plain", "text/html", "application/json", ""}) {
    SCOPED_TRACE("as \"" + type + "\"");
    content.clearScripts();
    content.script("/files/huge", EndpointScript::replyWith(text, 200, type));
    resetPeakMemory();
    size_t before = peakMemory();
    auto screen = open(content.url("/files/huge"));
    // The kernel's resident counts are summed lazily, so a peak read just after the reset can
    // come out a little under the reading before it: that is no growth at all.
    size_t after = peakMemory();
    size_t grew = after > before ? after - before : 0;
    EXPECT_EQ(screen->webView()->pageText(), "网页太大，无法显示。");
    EXPECT_EQ(screen->titleLabel()->text(), "网页太大");
    // What the server sends and the engine receives, each a copy or two of the answer; the
    // refusal itself adds nothing of its size.
    EXPECT_LT(grew, 5 * text.size())
        << grew / (1 << 20) << " MB for a text of " << text.size() / (1 << 20) << " MB";
    navigation->popViewControllerAnimated(false);
    MainLoop::advance(0.5);
  }
}

}  // namespace
