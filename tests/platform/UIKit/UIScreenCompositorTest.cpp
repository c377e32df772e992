// The screen kept between frames: after every kind of change the kept pixels are exactly the
// frame UIScreenCaptureFrame composes from scratch, and only the changed part is repainted.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "QuartzCore/CAGradientLayer.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIDevice.h"
#include "UIKit/UIFont.h"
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
      {"brought to the front", [&] { window->bringSubviewToFront(card); }},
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

TEST_F(UIScreenCompositorTest, PixelsOfAnotherSizeAreLeftAlone) {
  std::vector<uint32_t> small(320 * 480, 7);
  EXPECT_EQ(compositor.compose({reinterpret_cast<uint8_t*>(small.data()), 320, 480, 320 * 4}),
            std::vector<UIPixelBox>{});
  EXPECT_EQ(small[1000], 7u);
}

}  // namespace
