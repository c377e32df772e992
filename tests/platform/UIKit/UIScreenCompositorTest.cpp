// The screen kept between frames: after every kind of change the kept pixels are exactly the
// frame UIScreenCaptureFrame composes from scratch (at one pixel a point, what a composition
// from scratch at that density makes), and only the changed part is repainted.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "QuartzCore/CAGradientLayer.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIDevice.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScreenCapture.h"
#include "UIKit/UIScreenCompositor.h"
#include "UIKit/UIScrollView.h"
#include "UIKitTestSupport.h"

namespace {

class UIScreenCompositorTest : public UIKitTest {
 protected:
  void SetUp() override {
    UIKitTest::SetUp();
    window = showWindow();
    window->setBackgroundColor(UIColor::colorWithRed(0.9, 0.9, 0.8, 1));
    label = std::make_shared<UILabel>(CGRectMake(20, 40, 200, 30));
    label->setText("第一条 Industry news 行业新闻");
    window->addSubview(label);
    card = std::make_shared<UIView>(CGRectMake(40, 120, 120, 80));
    card->setBackgroundColor(UIColor::whiteColor());
    card->layer()->setCornerRadius(6);
    card->layer()->setShadowOpacity(0.5);
    card->layer()->setShadowRadius(4);
    window->addSubview(card);
    list = std::make_shared<UIScrollView>(CGRectMake(0, 240, 320, 200));
    list->setContentSize(CGSizeMake(320, 1000));
    for (int i = 0; i < 20; ++i) {
      auto row = std::make_shared<UILabel>(CGRectMake(10, i * 50, 300, 46));
      row->setText("第" + std::to_string(i) + "行 row " + std::to_string(i));
      row->setBackgroundColor(i % 2 ? UIColor::whiteColor() : UIColor::lightGrayColor());
      list->addSubview(row);
    }
    window->addSubview(list);
    pixels.assign(size_t(kWidth) * kHeight, 0x5a5a5a5a);
  }

  // Composes the kept pixels; the boxes repainted.
  std::vector<UIPixelBox> compose() {
    return compositor.compose(
        {reinterpret_cast<uint8_t*>(pixels.data()), kWidth, kHeight, kWidth * 4});
  }
  // Where the kept pixels differ from a frame made from scratch (none: "").
  std::string differenceFromAFreshFrame() {
    CGImageRef frame = UIScreenCaptureFrame();
    if (!frame) return "no frame";
    cairo_surface_t* s = frame->surface();
    cairo_surface_flush(s);
    const uint8_t* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        uint32_t fresh;
        std::memcpy(&fresh, data + y * stride + x * 4, 4);
        uint32_t kept = pixels[size_t(y) * kWidth + size_t(x)];
        if ((fresh & 0xffffff) != (kept & 0xffffff)) {
          char what[96];
          std::snprintf(what, sizeof what, "pixel (%d, %d): kept %06x, fresh %06x", x, y,
                        kept & 0xffffff, fresh & 0xffffff);
          return what;
        }
      }
    }
    return "";
  }

  static constexpr int kWidth = 640, kHeight = 960;
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<UILabel> label;
  std::shared_ptr<UIView> card;
  std::shared_ptr<UIScrollView> list;
  std::vector<uint32_t> pixels;
  UIScreenCompositor compositor;
};

TEST_F(UIScreenCompositorTest, TheFirstFrameIsTheWholeScreenAndAnUnchangedOneRepaintsNothing) {
  EXPECT_EQ(compose(), (std::vector<UIPixelBox>{{0, 0, kWidth, kHeight}}));
  EXPECT_EQ(differenceFromAFreshFrame(), "");
  EXPECT_EQ(compose(), std::vector<UIPixelBox>{});
  compositor.invalidate();
  EXPECT_EQ(compose(), (std::vector<UIPixelBox>{{0, 0, kWidth, kHeight}}));
}

TEST_F(UIScreenCompositorTest, EveryKindOfChangeLeavesTheFreshFramesPixels) {
  auto extra = std::make_shared<UIView>(CGRectMake(250, 60, 40, 40));
  extra->setBackgroundColor(UIColor::colorWithRed(0, 0, 1, 0.5));
  auto alert = std::make_shared<UIWindow>(CGRectMake(40, 300, 240, 100));
  alert->setWindowLevel(UIWindowLevelAlert);
  alert->setBackgroundColor(UIColor::colorWithRed(0.2, 0.2, 0.2, 0.9));
  auto gradient = CAGradientLayer::layer();
  gradient->setFrame(CGRectMake(200, 150, 100, 60));
  gradient->setColors({UIColor::redColor()->CGColor(), UIColor::blueColor()->CGColor()});

  const std::vector<std::pair<std::string, std::function<void()>>> changes = {
      {"a label's text", [&] { label->setText("第二条 changed 更新"); }},
      {"a view moved", [&] { card->setFrame(CGRectMake(60, 130, 120, 80)); }},
      {"a view under a shadow's reach", [&] { label->setFrame(CGRectMake(20, 112, 200, 30)); }},
      {"a view with a shadow recoloured",
       [&] { card->setBackgroundColor(UIColor::colorWithRed(1, 1, 0.5, 1)); }},
      {"a view added", [&] { window->addSubview(extra); }},
      {"transparency", [&] { card->setAlpha(0.4); }},
      {"a border", [&] { extra->layer()->setBorderWidth(3); }},
      {"brought to the front over another", [&] { window->bringSubviewToFront(label); }},
      {"turned", [&] { extra->setTransform(CGAffineTransformMakeRotation(0.3)); }},
      {"a list scrolled", [&] { list->setContentOffset(CGPointMake(0, 130)); }},
      {"scrolled by half a point", [&] { list->setContentOffset(CGPointMake(0, 170.5)); }},
      {"hidden", [&] { label->setHidden(true); }},
      {"shown again", [&] { label->setHidden(false); }},
      {"a window above", [&] { alert->makeKeyAndVisible(); }},
      {"the window above gone", [&] { alert->setHidden(true); }},
      {"a gradient", [&] { window->layer()->addSublayer(gradient); }},
      {"the gradient's colours",
       [&] {
         gradient->setColors({UIColor::greenColor()->CGColor(), UIColor::blackColor()->CGColor()});
       }},
      {"the status bar's style", [&] { UIApplication::sharedApplication()->setStatusBarStyle(2); }},
      {"the clock's next minute", [&] { MainLoop::clock()->advance(60); }},
      {"the status bar hidden",
       [&] { UIApplication::sharedApplication()->setStatusBarHidden(true); }},
      {"a view removed", [&] { extra->removeFromSuperview(); }},
      {"the window's colour", [&] { window->setBackgroundColor(UIColor::blackColor()); }},
  };
  compose();
  for (const auto& [what, change] : changes) {
    change();
    EXPECT_FALSE(compose().empty()) << what;
    EXPECT_EQ(differenceFromAFreshFrame(), "") << what;
  }
}

TEST_F(UIScreenCompositorTest, ASmallChangeRepaintsOnlyAroundIt) {
  compose();
  auto dot = std::make_shared<UIView>(CGRectMake(250, 60, 10, 10));
  window->addSubview(dot);
  compose();
  dot->setBackgroundColor(UIColor::redColor());
  auto boxes = compose();
  ASSERT_EQ(boxes.size(), 1u);
  // The dot's 20 × 20 pixels and one around for smooth edges.
  EXPECT_EQ(boxes[0], (UIPixelBox{499, 119, 22, 22}));
  EXPECT_EQ(differenceFromAFreshFrame(), "");

  // A label's new text repaints the label, not the list below it.
  label->setText("短");
  boxes = compose();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], (UIPixelBox{39, 79, 402, 62}));
}

// A picture of width × height points (at two pixels a point) with something in every pixel
// row.
std::shared_ptr<UIImage> tile(CGFloat width, CGFloat height) {
  UIGraphicsBeginImageContextWithOptions(CGSizeMake(width, height), true, 2);
  UIColor::colorWithRed(0.85, 0.9, 0.95, 1)->setFill();
  UIRectFill(CGRectMake(0, 0, width, height));
  UIColor::colorWithRed(0.6, 0.3, 0.2, 1)->setFill();
  for (int i = 0; i < int(height * 2); ++i)
    UIRectFill(CGRectMake((i * 5 % int(width * 2)) / 2.0, i / 2.0, 0.5, 0.5));
  auto image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return image;
}

std::shared_ptr<UIImage> tile(CGFloat size) {
  return tile(size, size);
}

int paintedArea(const UIScreenCompositor& compositor) {
  int area = 0;
  for (const auto& b : compositor.lastPainted()) area += b.width * b.height;
  return area;
}

// A list scrolled by whole pixels over a plain backdrop moves the pixels it showed and paints
// the strip that comes into view and what else changed; every other scroll paints as any
// change does.  Either way the pixels are the fresh frame's.
TEST_F(UIScreenCompositorTest, AScrolledListMovesItsPixelsAndPaintsWhatComesIntoView) {
  auto rows = std::make_shared<UIScrollView>(CGRectMake(0, 20, 320, 400));
  rows->setBackgroundColor(UIColor::whiteColor());
  rows->setContentSize(CGSizeMake(640, 3000));
  std::vector<std::shared_ptr<UILabel>> labels;
  for (int i = 0; i < 60; ++i) {
    auto row = std::make_shared<UILabel>(CGRectMake(6, i * 50 + 2, 620, 46));
    row->setText("第" + std::to_string(i) + "行 row " + std::to_string(i) + " 行业新闻");
    row->setBackgroundColor(i % 3 ? UIColor::whiteColor() : UIColor::colorWithRed(1, 0.9, 0.9, 1));
    rows->addSubview(row);
    labels.push_back(row);
    // A picture at its own size whose edges fall inside pixels.
    auto picture = std::make_shared<UIImageView>(CGRectMake(200.25, i * 50 + 10.25, 30.5, 20.5));
    picture->setImage(tile(30.5, 20.5));
    rows->addSubview(picture);
  }
  window->addSubview(rows);
  // Half see-through, over the list's lower part.
  auto over = std::make_shared<UIView>(CGRectMake(180, 360, 100, 80));
  over->setBackgroundColor(UIColor::colorWithRed(0.1, 0.3, 0.8, 0.6));
  window->addSubview(over);
  compose();
  ASSERT_EQ(differenceFromAFreshFrame(), "");

  const int kWhole = 640 * 800;  // the list's box in pixels
  struct Step {
    std::string what;
    std::function<void()> change;
    bool moves;
  };
  auto offset = [&](CGFloat x, CGFloat y) { return [&, x, y] { rows->setContentOffset({x, y}); }; };
  const std::vector<Step> steps = {
      {"down by 40 points", offset(0, 40), true},
      {"down by a half point more", offset(0, 80.5), true},
      {"up by 80 points", offset(0, 0.5), true},
      // Its rows off the pixels, and back on them.
      {"by a quarter point", offset(0, 0.75), false},
      {"down by 40 points off the pixels", offset(0, 40.75), true},
      {"up by 20 points off the pixels", offset(0, 20.75), true},
      {"back on whole pixels", offset(0, 1), false},
      {"across", offset(37, 1), true},
      {"down with a row's new text",
       [&] {
         rows->setContentOffset({37, 101});
         labels[6]->setText("改了 changed");
       },
       true},
      {"down with a row taken away and another brought to the front",
       [&] {
         rows->setContentOffset({37, 161});
         labels[7]->removeFromSuperview();
         rows->bringSubviewToFront(labels[8]);
       },
       true},
      {"a window over it", offset(37, 201), true},
      {"further than it shows", offset(37, 1500), false},
  };
  auto alert = std::make_shared<UIWindow>(CGRectMake(40, 100, 240, 100));
  alert->setWindowLevel(UIWindowLevelAlert);
  alert->setBackgroundColor(UIColor::colorWithRed(0.2, 0.2, 0.2, 0.9));
  for (const auto& step : steps) {
    if (step.what == "a window over it") alert->makeKeyAndVisible();
    step.change();
    compose();
    EXPECT_EQ(differenceFromAFreshFrame(), "") << step.what;
    EXPECT_EQ(compositor.lastMove().has_value(), step.moves) << step.what;
    if (step.moves) {
      EXPECT_LT(paintedArea(compositor), kWhole / 2) << step.what;
    }
  }
  alert->setHidden(true);

  // A plain step paints the strip and what the half see-through view covers, no more.
  compose();
  rows->setContentOffset({37, 1540});
  compose();
  ASSERT_TRUE(compositor.lastMove());
  EXPECT_EQ(*compositor.lastMove(), (UIPixelMove{{0, 40, 640, 720}, 0, -80}));
  EXPECT_LE(paintedArea(compositor), 640 * 80 + 2 * 202 * 162);
  EXPECT_EQ(differenceFromAFreshFrame(), "");
}

// A list reuses the row that scrolled off the top for the one coming in below: that row is
// painted where it comes, its neighbours keep their moved pixels.  Rows that still overlap and
// change their order are painted again.
TEST_F(UIScreenCompositorTest, ARowReusedBelowPaintsOnlyWhatComesIntoView) {
  auto rows = std::make_shared<UIScrollView>(CGRectMake(0, 20, 320, 400));
  rows->setBackgroundColor(UIColor::whiteColor());
  rows->setContentSize(CGSizeMake(320, 3000));
  std::vector<std::shared_ptr<UILabel>> cells;
  for (int i = 0; i < 9; ++i) {
    auto row = std::make_shared<UILabel>(CGRectMake(0, i * 50, 320, 50));
    row->setText("第" + std::to_string(i) + "行 row " + std::to_string(i));
    row->setBackgroundColor(i % 2 ? UIColor::whiteColor() : UIColor::colorWithRed(1, 0.9, 0.9, 1));
    rows->addSubview(row);
    cells.push_back(row);
  }
  window->addSubview(rows);
  compose();

  rows->setContentOffset({0, 50});
  cells[0]->setFrame(CGRectMake(0, 450, 320, 50));
  cells[0]->setText("第9行 row 9");
  rows->bringSubviewToFront(cells[0]);
  compose();
  EXPECT_EQ(differenceFromAFreshFrame(), "");
  ASSERT_TRUE(compositor.lastMove());
  // The strip of 50 points, and a pixel of the rows' smooth edges either side.
  EXPECT_LE(paintedArea(compositor), 640 * 104);

  // The reused row waited below the list undrawn; it is drawn as it comes into view, within
  // the strip that comes with it (and a pixel of smooth edge): nothing outside the list.
  rows->setContentOffset({0, 70});
  compose();
  EXPECT_EQ(differenceFromAFreshFrame(), "");
  ASSERT_TRUE(compositor.lastMove());
  EXPECT_LE(paintedArea(compositor), 640 * 42);
  for (const UIPixelBox& b : compositor.lastPainted()) {
    EXPECT_GE(b.y, 40);
    EXPECT_LE(b.y + b.height, 840) << "painted below the list";
  }

  // Two rows that overlap trade places as the list moves on.
  cells[3]->setFrame(CGRectMake(20, 180, 200, 60));
  compose();
  rows->setContentOffset({0, 90});
  rows->bringSubviewToFront(cells[3]);
  rows->sendSubviewToBack(cells[4]);
  compose();
  EXPECT_TRUE(compositor.lastMove());
  EXPECT_EQ(differenceFromAFreshFrame(), "");
}

// A list that reaches up under the status bar: the bar lies over it, and the pixels the move
// takes from under the bar are put back as the list's, also in the frame where the bar goes
// away or comes back as the list scrolls.
TEST_F(UIScreenCompositorTest, AListUnderTheStatusBarScrollsWhileTheBarComesAndGoes) {
  list->setFrame(CGRectMake(0, 0, 320, 300));
  list->setBackgroundColor(UIColor::whiteColor());
  list->setContentOffset({0, 300});
  compose();
  ASSERT_EQ(differenceFromAFreshFrame(), "");
  auto app = UIApplication::sharedApplication();
  const std::vector<std::pair<std::string, std::function<void()>>> steps = {
      {"up", [] {}},
      {"up as the bar goes", [&] { app->setStatusBarHidden(true); }},
      {"up without the bar", [] {}},
      {"up as the bar comes back", [&] { app->setStatusBarHidden(false); }},
      {"up as the bar turns black", [&] { app->setStatusBarStyle(2); }},
  };
  // Up: the move carries what was under the bar down into the list.
  CGFloat y = 300;
  for (const auto& [what, change] : steps) {
    y -= 30;
    list->setContentOffset({0, y});
    change();
    compose();
    EXPECT_TRUE(compositor.lastMove()) << what;
    EXPECT_EQ(differenceFromAFreshFrame(), "") << what;
  }
}

// Over a tiled backdrop a see-through list moves its pixels only by whole tiles.
TEST_F(UIScreenCompositorTest, AListOverATiledBackdropMovesOnlyByWholeTiles) {
  window->setBackgroundColor(UIColor::colorWithPatternImage(tile(8)));
  list->setBackgroundColor(UIColor::clearColor());
  compose();
  ASSERT_EQ(differenceFromAFreshFrame(), "");
  for (auto [y, moves] : {std::pair{16.0, true}, {19.0, false}, {43.0, true}, {40.5, false}}) {
    list->setContentOffset({0, y});
    compose();
    EXPECT_EQ(differenceFromAFreshFrame(), "") << y;
    EXPECT_EQ(compositor.lastMove().has_value(), moves) << y;
  }
}

TEST_F(UIScreenCompositorTest, ATextAboveAListsTopIsDrawnOnlyWhenPulledIntoView) {
  // Where a pull-down header waits above a list's rows, clipped away by the list.
  auto header = std::make_shared<UILabel>(CGRectMake(10, -40, 300, 40));
  header->setText("下拉可以刷新...");
  list->addSubview(header);
  compose();
  ASSERT_TRUE(UIScreenCaptureFrame());
  EXPECT_FALSE(header->layer()->contents()) << "drawn where no frame shows it";
  for (CGFloat y : {-12.0, -40.0, 0.0, -25.0}) {
    list->setContentOffset({0, y});
    compose();
    EXPECT_EQ(differenceFromAFreshFrame(), "") << y;
  }
  EXPECT_TRUE(header->layer()->contents());
}

TEST_F(UIScreenCompositorTest, PixelsOfAnotherSizeAreLeftAlone) {
  for (auto [w, h] : {std::pair{300, 480}, {320, 400}, {960, 1440}}) {
    std::vector<uint32_t> other(size_t(w) * size_t(h), 7);
    EXPECT_EQ(compositor.compose({reinterpret_cast<uint8_t*>(other.data()), w, h, w * 4}),
              std::vector<UIPixelBox>{});
    EXPECT_EQ(other[1000], 7u);
  }
}

// The same screen kept at one pixel a point (a window that small) or at the screen's two.
class UIScreenCompositorDensityTest : public UIScreenCompositorTest,
                                      public ::testing::WithParamInterface<int> {
 protected:
  int density() const { return GetParam(); }
  int width() const { return 320 * density(); }
  int height() const { return 480 * density(); }
  std::vector<UIPixelBox> composeKept() {
    if (kept.empty()) kept.assign(size_t(width()) * size_t(height()), 0x5a5a5a5a);
    return compositor.compose(
        {reinterpret_cast<uint8_t*>(kept.data()), width(), height(), width() * 4});
  }
  // Where the kept pixels differ from the screen composed from scratch at their density by a
  // compositor that kept nothing (none: "").
  std::string differenceFromAFreshComposition() {
    std::vector<uint32_t> fresh(kept.size(), 0);
    UIScreenCompositor anew;
    anew.compose({reinterpret_cast<uint8_t*>(fresh.data()), width(), height(), width() * 4});
    for (int y = 0; y < height(); ++y) {
      for (int x = 0; x < width(); ++x) {
        const size_t i = size_t(y) * size_t(width()) + size_t(x);
        if ((fresh[i] & 0xffffff) != (kept[i] & 0xffffff)) {
          char what[96];
          std::snprintf(what, sizeof what, "pixel (%d, %d): kept %06x, fresh %06x", x, y,
                        kept[i] & 0xffffff, fresh[i] & 0xffffff);
          return what;
        }
      }
    }
    return "";
  }
  std::vector<uint32_t> kept;
};

// A list scrolled step by step, with rows that overlap and see through, pictures, a shadow and
// views over it, some of them changing as it scrolls: after every step the kept pixels are
// those of a composition from scratch, at either density, and a step by whole pixels moves the
// pixels and paints little.
TEST_P(UIScreenCompositorDensityTest, AListScrolledStepByStepShowsWhatAFreshCompositionShows) {
  window->setBackgroundColor(UIColor::colorWithRed(0.9, 0.85, 0.8, 1));
  auto rows = std::make_shared<UIScrollView>(CGRectMake(0, 40, 320, 380));
  rows->setBackgroundColor(UIColor::whiteColor());
  rows->setContentSize(CGSizeMake(320, 4000));
  std::vector<std::shared_ptr<UILabel>> labels;
  for (int i = 0; i < 70; ++i) {
    // Each row reaches 6 points into the next; every third sees through.
    auto row = std::make_shared<UILabel>(CGRectMake(4, i * 54, 312, 60));
    row->setText("第" + std::to_string(i) + "行 row " + std::to_string(i) + " 行业新闻");
    row->setBackgroundColor(i % 3 ? UIColor::colorWithRed(1, 0.95, 0.9, 1)
                                  : UIColor::colorWithRed(0.3, 0.6, 0.9, 0.5));
    rows->addSubview(row);
    labels.push_back(row);
    auto picture = std::make_shared<UIImageView>(CGRectMake(240, i * 54 + 8, 40, 30));
    picture->setImage(tile(40, 30));
    picture->setAlpha(i % 2 ? 1 : 0.7);
    rows->addSubview(picture);
  }
  window->addSubview(rows);
  // Over the list: a half see-through bar across its top, a card whose shadow falls on it,
  // and a see-through button near its foot.
  auto bar = std::make_shared<UIView>(CGRectMake(100, 44, 120, 24));
  bar->setBackgroundColor(UIColor::colorWithRed(0.7, 0.2, 0.2, 0.8));
  bar->layer()->setCornerRadius(6);
  window->addSubview(bar);
  card->setFrame(CGRectMake(20, 380, 100, 60));
  window->bringSubviewToFront(card);
  auto button = std::make_shared<UIView>(CGRectMake(260, 380, 44, 44));
  button->setBackgroundColor(UIColor::colorWithRed(0.2, 0.3, 0.4, 0.6));
  window->addSubview(button);
  composeKept();
  ASSERT_EQ(differenceFromAFreshComposition(), "");

  const int whole = width() * 380 * density();  // the list's box in pixels
  struct Step {
    std::string what;
    std::function<void()> change;
    bool movesAtOne, movesAtTwo;
  };
  auto to = [&](CGFloat y) { return [&, y] { rows->setContentOffset({0, y}); }; };
  const std::vector<Step> steps = {
      {"down by 40 points", to(40), true, true},
      {"down by 40 more", to(80), true, true},
      {"down by 7", to(87), true, true},
      {"up by 30", to(57), true, true},
      {"down by half a point", to(57.5), false, true},
      {"down by 20 and a half", to(78), false, true},
      {"down with a row's new text",
       [&] {
         rows->setContentOffset({0, 118});
         labels[3]->setText("改了 changed");
       },
       true, true},
      {"down with a row made see-through",
       [&] {
         rows->setContentOffset({0, 158});
         labels[4]->setAlpha(0.4);
       },
       true, true},
      {"down with a row taken away and one added",
       [&] {
         rows->setContentOffset({0, 198});
         labels[5]->removeFromSuperview();
         auto added = std::make_shared<UILabel>(CGRectMake(30, 560, 200, 30));
         added->setText("新的 added");
         added->setBackgroundColor(UIColor::colorWithRed(0.5, 0.9, 0.5, 0.6));
         rows->addSubview(added);
       },
       true, true},
      {"down while the button over it moves",
       [&] {
         rows->setContentOffset({0, 238});
         button->setFrame(CGRectMake(250, 360, 44, 44));
       },
       true, true},
      {"up while the bar over it fades",
       [&] {
         rows->setContentOffset({0, 208});
         bar->setAlpha(0.5);
       },
       true, true},
      {"down while the card's shadow changes",
       [&] {
         rows->setContentOffset({0, 248});
         card->layer()->setShadowOpacity(0.8);
       },
       true, true},
      {"further than it shows", to(2000), false, false},
      {"back by 40", to(1960), true, true},
  };
  for (const auto& step : steps) {
    step.change();
    composeKept();
    EXPECT_EQ(differenceFromAFreshComposition(), "") << step.what;
    const bool moves = density() == 1 ? step.movesAtOne : step.movesAtTwo;
    EXPECT_EQ(compositor.lastMove().has_value(), moves) << step.what;
    if (moves) {
      EXPECT_LT(paintedArea(compositor), whole / 2) << step.what;
    }
  }
}

// A tile of 8 points whose look repeats every 4 down (a line every 4 points) and every pixel
// across, as a backdrop's lines do.
std::shared_ptr<UIImage> linedTile() {
  UIGraphicsBeginImageContextWithOptions(CGSizeMake(8, 8), true, 2);
  UIColor::colorWithRed(0.95, 0.94, 0.92, 1)->setFill();
  UIRectFill(CGRectMake(0, 0, 8, 8));
  UIColor::colorWithRed(0.9, 0.89, 0.86, 1)->setFill();
  UIRectFill(CGRectMake(0, 3.5, 8, 0.5));
  UIRectFill(CGRectMake(0, 7.5, 8, 0.5));
  auto image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return image;
}

// A see-through list over a tiled backdrop, pulled past either end and back, moves its pixels
// by every step its backdrop's look repeats by (less than the tile where the tile repeats
// within itself); every frame is a fresh composition's, at either density.  Over the list, as
// over the news list: a title across its top edge, round see-through buttons with pictures
// (one across its foot) and a tag with a shadow, drawn over the list's kept pixels.
TEST_P(UIScreenCompositorDensityTest, AListOverALinedBackdropMovesByTheStepItsLinesRepeatBy) {
  struct Case {
    std::string backdrop;
    std::shared_ptr<UIImage> image;
  };
  auto title = std::make_shared<UILabel>(CGRectMake(90, 228, 140, 24));
  title->setText("行业新闻 News");
  title->setBackgroundColor(UIColor::clearColor());
  window->addSubview(title);
  for (CGFloat x : {150, 200, 250}) {
    auto round = std::make_shared<UIImageView>(CGRectMake(x, x == 250 ? 420 : 396, 40, 40));
    round->setImage(tile(40));
    round->setAlpha(0.8);
    round->layer()->setCornerRadius(20);
    round->layer()->setMasksToBounds(true);
    window->addSubview(round);
  }
  auto tag = std::make_shared<UIView>(CGRectMake(30, 300, 60, 30));
  tag->setBackgroundColor(UIColor::colorWithRed(0.9, 0.3, 0.2, 0.7));
  tag->layer()->setShadowOpacity(0.6);
  window->addSubview(tag);
  // In the list, see-through notes of two lines a point and a half off whole pixels in height,
  // whose pictures the strips coming into view cut through.
  for (int i = 0; i < 20; i += 3) {
    auto note = std::make_shared<UILabel>(CGRectMake(120, i * 50 + 3, 180, 39.5));
    note->setNumberOfLines(2);
    note->setText("第" + std::to_string(i) + "条 两行的说明 a note of two lines");
    note->setBackgroundColor(UIColor::clearColor());
    list->addSubview(note);
  }
  for (const auto& c : {Case{"lined", linedTile()}, Case{"every row its own", tile(8)}}) {
    window->setBackgroundColor(UIColor::colorWithPatternImage(c.image));
    list->setBackgroundColor(UIColor::clearColor());
    list->setContentOffset({0, 0});
    kept.clear();
    compositor.invalidate();
    composeKept();
    ASSERT_EQ(differenceFromAFreshComposition(), "") << c.backdrop;
    const bool lined = c.backdrop == "lined";
    // The list's content is 1000 points tall in a box of 200: its end at 800.
    const std::vector<std::pair<CGFloat, bool>> steps = {
        {20, lined},  {780, false}, {800, lined}, {820, lined}, {840, lined},
        {842, false}, {822, lined}, {800, false}, {760, true},  {0, false},
        {-20, lined}, {-40, lined}, {-42, false}, {0, false},   {8, true}};
    for (auto [y, moves] : steps) {
      list->setContentOffset({0, y});
      composeKept();
      EXPECT_EQ(differenceFromAFreshComposition(), "") << c.backdrop << " at " << y;
      EXPECT_EQ(compositor.lastMove().has_value(), moves) << c.backdrop << " at " << y;
    }
    EXPECT_EQ(composeKept(), std::vector<UIPixelBox>{}) << c.backdrop << " unchanged";
    title->setText("改了 changed");
    composeKept();
    EXPECT_EQ(differenceFromAFreshComposition(), "") << c.backdrop << " with a new title";
  }
}

// A list resting a quarter of a point off whole points (as one does at its end) and moved by
// whole points, its rows' edges a fraction into their pixels: a row that changes, a row whose
// part changes and a view over the list are repainted in boxes apart, and each edge comes out
// as in a composition from scratch (the pixels a fill covers in part were once laid on in
// steps where the repaint had several boxes).
TEST_P(UIScreenCompositorDensityTest, ARowChangedOffWholePixelsShowsWhatAFreshCompositionShows) {
  auto rows = std::make_shared<UIScrollView>(CGRectMake(0, 40, 320, 380));
  rows->setBackgroundColor(UIColor::colorWithRed(0.97, 0.97, 0.96, 1));
  rows->setContentSize(CGSizeMake(320, 4000));
  std::vector<std::shared_ptr<UIView>> cells, marks;
  for (int i = 0; i < 70; ++i) {
    auto cell = std::make_shared<UIView>(CGRectMake(15, i * 56 + 10, 290, 46));
    cell->setBackgroundColor(UIColor::colorWithRed(0.95, 0.94, 0.92, 1));
    auto mark = std::make_shared<UIView>(CGRectMake(8, 0, 30, 30));
    mark->setBackgroundColor(UIColor::colorWithRed(0.2, 0.4, 0.7, 1));
    cell->addSubview(mark);
    rows->addSubview(cell);
    cells.push_back(cell);
    marks.push_back(mark);
  }
  window->addSubview(rows);
  auto badge = std::make_shared<UIView>(CGRectMake(250, 50, 50, 20));
  badge->setBackgroundColor(UIColor::colorWithRed(0.8, 0.2, 0.2, 1));
  window->addSubview(badge);
  rows->setContentOffset({0, 0.25});
  composeKept();
  ASSERT_EQ(differenceFromAFreshComposition(), "");
  for (int step = 1; step <= 6; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    rows->setContentOffset({0, 0.25 + 20 * step});
    cells[size_t(2 + step)]->setBackgroundColor(
        UIColor::colorWithRed(0.9, 0.93 - 0.01 * step, 0.95, 1));
    marks[size_t(4 + step)]->setBackgroundColor(
        UIColor::colorWithRed(0.3, 0.2 + 0.1 * step, 0.6, 1));
    badge->setFrame(CGRectMake(250 - 10 * step, 50, 50, 20));
    composeKept();
    EXPECT_TRUE(compositor.lastMove().has_value());
    EXPECT_GT(compositor.lastPainted().size(), 1u);
    EXPECT_EQ(differenceFromAFreshComposition(), "");
  }
}

// Composing at another density than the last repaints everything at the new one.
TEST_P(UIScreenCompositorDensityTest, ADensityOtherThanTheLastRepaintsEverything) {
  std::vector<uint32_t> other(size_t(640 / density()) * size_t(960 / density()), 0);
  compositor.compose({reinterpret_cast<uint8_t*>(other.data()), 640 / density(), 960 / density(),
                      640 / density() * 4});
  EXPECT_EQ(composeKept(), (std::vector<UIPixelBox>{{0, 0, width(), height()}}));
  EXPECT_EQ(differenceFromAFreshComposition(), "");
}

INSTANTIATE_TEST_SUITE_P(Densities, UIScreenCompositorDensityTest, ::testing::Values(1, 2),
                         [](const auto& info) {
                           return info.param == 1 ? std::string("OnePixelAPoint")
                                                  : std::string("TwoPixelsAPoint");
                         });

}  // namespace
