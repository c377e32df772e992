// The menu bar's page indicator and the label pictures it shows: cut-out numerals made from
// a label's own render, or the bundle's "pageImgNum<n>" pictures when there are some.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Common/Additions/UIImage+RawData.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "WidgetTestSupport.h"
#include "support/SourceTree.h"
#include "ui/widgets/UILabel+Image.h"
#include "ui/widgets/UIPageView.h"

namespace fs = std::filesystem;

namespace {

// The picture the indicator makes of a page number in a label of the frame.
std::string numeralPixels(CGRect frame, const char* text) {
  // The label is built with the indicator's settings: centred, black on white. The result is
  // compared with an image view's bytes to show that it holds that numeral cut out at that frame
  // size.
  auto label = std::make_shared<UILabel>(frame);
  label->setTextAlignment(UITextAlignmentCenter);
  label->setTextColor(UIColor::blackColor());
  label->setBackgroundColor(UIColor::whiteColor());
  label->setText(text);
  // An empty string stands for an image with no raw data.
  return rawImageData(getAlphaImage(*label)).value_or("");
}

std::string pixelsOf(const std::shared_ptr<UIImageView>& view) {
  return rawImageData(view->image()).value_or("");
}

// PixelCounts is a tally of the pixels in a raw ARGB buffer, split into fully clear pixels, white
// pixels (red 255) and all the rest.
struct PixelCounts {
  size_t clear = 0, white = 0, other = 0;
};

PixelCounts countPixels(const std::string& argb) {
  PixelCounts c;
  // The loop walks 4-byte pixels, with byte 0 the alpha and byte 1 the red. The i + 3 bound drops
  // a trailing partial pixel, so a 14-byte buffer counts 3 pixels.
  for (size_t i = 0; i + 3 < argb.size(); i += 4) {
    auto a = uint8_t(argb[i]), r = uint8_t(argb[i + 1]);
    // Alpha is tested first, so a clear pixel with red 255 counts as clear.
    if (a == 0)
      ++c.clear;
    else if (r == 255)
      ++c.white;
    else
      ++c.other;
  }
  return c;
}

// WindowTest supplies the window each indicator is added to.
class PageViewTest : public widgettest::WindowTest {};

}  // namespace

TEST_F(PageViewTest, ANewIndicatorShowsTheNumeralOneOnTheLeftAndASmallTwoOnTheRight) {
  auto page = UIPageView::initWithFrame(CGRectMake(100, 10, 30, 30));
  page->setTag(70);
  window->addSubview(page);
  // A fresh indicator stands on page 1 of 2, with its near page 2 and the current page on the
  // left.
  EXPECT_EQ(page->curPage(), 1);
  EXPECT_EQ(page->pageCount(), 2);
  EXPECT_EQ(page->nearPage(), 2);
  EXPECT_FALSE(page->curIsInRight());
  // On the left, the image view shows the numeral and the small label is hidden. On the right, the
  // small "2" label shows and the image view is hidden.
  EXPECT_EQ(page->dump(),
            "UIPageView frame=(100 10; 30 30) tag=70\n"
            "  UIView frame=(6 28; 24 2)\n"
            "  UILabel frame=(22 7.5; 8 22.5) text=\"2\"\n"
            "  UIImageView frame=(14 0; 16 22.5) alpha=0\n"
            "  UILabel frame=(6 7.5; 8 22.5) alpha=0 text=\"1\"\n"
            "  UIImageView frame=(6 0; 16 22.5)\n");
  // The picture-only labels stay off the screen.
  EXPECT_EQ(page->leftImgLabel()->superview(), nullptr);
  // The right picture label shares the right image view's frame, so the numeral is rendered at the
  // size it is shown.
  EXPECT_EQ(page->rightImgLabel()->frame(), CGRectMake(14, 0, 16, 22.5));
  EXPECT_EQ(pixelsOf(page->leftImageV()), numeralPixels(CGRectMake(6, 0, 16, 22.5), "1"));
  EXPECT_EQ(pixelsOf(page->rightImageV()), numeralPixels(CGRectMake(14, 0, 16, 22.5), "2"));
}

TEST_F(PageViewTest, PagingUpPutsTheNewNumeralRightAndPagingDownPutsItLeftInHalfASecond) {
  auto page = UIPageView::initWithFrame(CGRectMake(0, 0, 30, 30));
  window->addSubview(page);

  // Going up from 1 to 2 starts exactly one linear 0.5 s move with no transition. Advancing 0.6 s
  // lets it finish.
  page->setCurPage(2);
  auto running = UIView::runningAnimations();
  ASSERT_EQ(running.size(), 1u);
  EXPECT_EQ(running[0].duration, 0.5);
  EXPECT_EQ(running[0].curve, UIViewAnimationCurve::Linear);
  EXPECT_EQ(running[0].transition, UIViewAnimationTransition::None);
  MainLoop::advance(0.6);
  EXPECT_TRUE(UIView::runningAnimations().empty());
  EXPECT_TRUE(page->curIsInRight());
  EXPECT_EQ(page->curPage(), 2);
  // Going up leaves nearPage one below the current page, and that page's number shows as the small
  // left label.
  EXPECT_EQ(page->nearPage(), 1);
  EXPECT_EQ(page->rightImageV()->alpha(), 1);
  EXPECT_EQ(page->leftImageV()->alpha(), 0);
  EXPECT_EQ(page->leftLabel()->alpha(), 1);
  EXPECT_EQ(page->rightLabel()->alpha(), 0);
  EXPECT_EQ(page->leftLabel()->text(), "1");
  EXPECT_EQ(pixelsOf(page->rightImageV()), numeralPixels(page->rightImgLabel()->frame(), "2"));

  page->setCurPage(3);
  MainLoop::advance(0.6);
  // The left label shows the page just left behind: 2 after moving to 3.
  EXPECT_EQ(page->leftLabel()->text(), "2");
  EXPECT_EQ(pixelsOf(page->rightImageV()), numeralPixels(page->rightImgLabel()->frame(), "3"));

  page->setCurPage(1);
  MainLoop::advance(0.6);
  EXPECT_FALSE(page->curIsInRight());
  EXPECT_EQ(page->curPage(), 1);
  // Going down mirrors the layout. nearPage is 2, one above the current page, while the small
  // right label shows 3, the page just left.
  EXPECT_EQ(page->nearPage(), 2);
  EXPECT_EQ(page->leftImageV()->alpha(), 1);
  EXPECT_EQ(page->rightImageV()->alpha(), 0);
  EXPECT_EQ(page->leftLabel()->alpha(), 0);
  EXPECT_EQ(page->rightLabel()->alpha(), 1);
  EXPECT_EQ(page->rightLabel()->text(), "3");
  EXPECT_EQ(pixelsOf(page->leftImageV()), numeralPixels(page->leftImgLabel()->frame(), "1"));
}

// The same page counts as a higher one: its numeral moves to the right, in the same half
// second, with the page it came from (itself) small on the left.
TEST_F(PageViewTest, ThePageShownAlreadyMovesItsNumeralRightInHalfASecond) {
  auto page = UIPageView::initWithFrame(CGRectMake(0, 0, 30, 30));
  window->addSubview(page);
  // Page 1 is already shown, while 3 needs a move first, settled by 0.6 s.
  for (long shown : {1, 3}) {
    SCOPED_TRACE(shown);
    if (shown != page->curPage()) {
      page->setCurPage(shown);
      MainLoop::advance(0.6);
    }
    // Setting the page already shown still starts a move.
    page->setCurPage(shown);
    auto running = UIView::runningAnimations();
    ASSERT_EQ(running.size(), 1u);
    EXPECT_EQ(running[0].duration, 0.5);
    EXPECT_EQ(running[0].curve, UIViewAnimationCurve::Linear);
    EXPECT_EQ(running[0].transition, UIViewAnimationTransition::None);
    // The check at 0.4 s and again at 0.6 s brackets the 0.5 s duration.
    MainLoop::advance(0.4);
    EXPECT_EQ(UIView::runningAnimations().size(), 1u);
    MainLoop::advance(0.2);
    EXPECT_TRUE(UIView::runningAnimations().empty());
    EXPECT_TRUE(page->curIsInRight());
    EXPECT_EQ(page->curPage(), shown);
    // For page 1 this makes nearPage 0.
    EXPECT_EQ(page->nearPage(), shown - 1);
    EXPECT_EQ(page->rightImageV()->alpha(), 1);
    EXPECT_EQ(page->leftImageV()->alpha(), 0);
    EXPECT_EQ(page->leftLabel()->alpha(), 1);
    EXPECT_EQ(page->rightLabel()->alpha(), 0);
    EXPECT_EQ(page->leftLabel()->text(), std::to_string(shown));
    EXPECT_EQ(pixelsOf(page->rightImageV()),
              numeralPixels(page->rightImgLabel()->frame(), std::to_string(shown).c_str()));
  }
}

TEST_F(PageViewTest, ALabelsPictureKeepsOnlyItsWhitePixelsSoTheNumeralIsCutOut) {
  auto label = std::make_shared<UILabel>(CGRectMake(0, 0, 40, 30));
  label->setTextAlignment(UITextAlignmentCenter);
  label->setTextColor(UIColor::blackColor());
  label->setBackgroundColor(UIColor::whiteColor());
  label->setText("4");
  // createImage is the label's plain render and getAlphaImage is its cut-out. Both must hold 40 x
  // 30 pixels of 4 bytes each.
  auto plain = rawImageData(createImage(*label)).value_or("");
  auto cut = rawImageData(getAlphaImage(*label)).value_or("");
  ASSERT_EQ(plain.size(), 40u * 30 * 4);
  ASSERT_EQ(cut.size(), plain.size());
  // Every pixel whose red byte is 255 is kept as it was; every other one is cleared.
  for (size_t i = 0; i < plain.size(); i += 4) {
    // Byte 1 of each pixel is red.
    if (uint8_t(plain[i + 1]) == 255)
      ASSERT_EQ(cut.substr(i, 4), plain.substr(i, 4)) << "pixel " << i / 4;
    else
      ASSERT_EQ(uint8_t(cut[i]), 0) << "pixel " << i / 4;
  }
  PixelCounts counts = countPixels(cut);
  // Of the 1200 pixels, more than 20 must be cleared and more than 900 must stay white. No pixel
  // may be anything else.
  EXPECT_GT(counts.clear, 20u);   // the numeral's strokes and their edges
  EXPECT_GT(counts.white, 900u);  // the background
  EXPECT_EQ(counts.other, 0u);
}

// A bundle of its own with "pageImgNum2" only, beside the app's font configuration (the
// numerals it lacks are rendered); each test runs in its own process, before anything reads
// the bundle.
TEST(PageViewBundleTest, TheBundlesPageNumeralIsUsedForOneToThreeWhenItExists) {
  // MainLoop::install comes first, and the resource path is set before any label is drawn.
  MainLoop::install();
  // ZEPT_HOME must be set in the environment, or the path cannot be built.
  fs::path dir = fs::path(std::getenv("ZEPT_HOME")) / "bundle";
  fs::create_directories(dir);
  // The fonts are linked in so that the numerals the bundle lacks can still be rendered.
  fs::create_directory_symlink(testsupport::inSourceTree(ZEPT_RESOURCES_DIR) / "fonts",
                               dir / "fonts");
  std::string argb;
  // The picture is 63 pixels of one colour (7 x 9, 252 bytes), saved as pageImgNum2.png.
  for (int i = 0; i < 7 * 9; ++i) argb += std::string("\xff\x10\x20\x30", 4);
  auto png = UIImagePNGRepresentation(imageWithRawImageData(argb, 7, 9));
  ASSERT_TRUE(png);
  std::ofstream(dir / "pageImgNum2.png", std::ios::binary) << *png;
  setenv("ZEPT_RESOURCES", dir.c_str(), 1);

  struct Case {
    const char* text;
    bool bundled;
  };
  // Only "2" is expected from the bundle, recognised by its 7 x 9 size. The other texts must come
  // back at any other size.
  for (Case c : {Case{"2", true}, Case{"4", false}, Case{"1", false}, Case{"02", false}}) {
    auto label = std::make_shared<UILabel>(CGRectMake(0, 0, 16, 22));
    label->setText(c.text);
    auto image = getAlphaImage(*label);
    ASSERT_NE(image, nullptr) << c.text;
    EXPECT_EQ(image->size().width == 7 && image->size().height == 9, c.bundled) << c.text;
    if (c.bundled) {
      // The PNG round trip must give back the exact ARGB bytes that were written.
      EXPECT_EQ(rawImageData(image).value_or(""), argb);
    }
  }
}
