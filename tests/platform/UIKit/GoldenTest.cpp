// Composed views against PNG goldens, pixel for pixel, at the screen's scale of 2.  Re-make the
// goldens with:  ZEPT_UPDATE_GOLDENS=1 ctest --preset default -L golden
// and look at tests/platform/UIKit/goldens/*.png before committing them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ImageIO/CGImageSource.h"
#include "QuartzCore/CAGradientLayer.h"
#include "UIKit/UIActivityIndicatorView.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIPageControl.h"
#include "UIKit/UIProgressView.h"
#include "UIKit/UISegmentedControl.h"
#include "UIKit/UISlider.h"
#include "UIKit/UISwitch.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UITextField.h"
#include "UIKitTestSupport.h"
#include "support/TestImages.h"
#include "support/ui/GoldenImage.h"

namespace {

class GoldenTest : public UIKitTest {};

// The view and its subviews as a snapshot would take them: its layer rendered into an image
// context of its size at scale 2.
CGImageRef snapshot(const std::shared_ptr<UIView>& view) {
  // Lays out first so that subviews placed by layout are in position before rendering.
  view->layoutIfNeeded();
  // The context is opaque and at scale 2, so a 390 × 64 canvas gives a 780 × 128 pixel image.
  UIGraphicsBeginImageContextWithOptions(view->bounds().size, true, 2);
  auto ctx = UIGraphicsGetCurrentContext();
  // Shifts by the frame origin so the view's own top-left lands at the image's origin; every
  // canvas here sits at (0, 0), so the shift is zero.
  ctx->translateCTM(-view->frame().origin.x, -view->frame().origin.y);
  view->layer()->renderInContext(ctx);
  auto image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return image->CGImage();
}

std::shared_ptr<UIView> canvas(CGFloat w, CGFloat h) {
  auto v = std::make_shared<UIView>(CGRectMake(0, 0, w, h));
  // An opaque ground at 0.93 white, so that white parts of controls differ from the background in
  // the golden.
  v->setBackgroundColor(UIColor::colorWithWhite(0.93, 1));
  return v;
}

// A 30 × 30 button picture: a rounded, bordered, top-lit plate, to be stretched with a left cap
// of 10 points.
std::shared_ptr<UIImage> plate(CGFloat r, CGFloat g, CGFloat b) {
  UIGraphicsBeginImageContextWithOptions(CGSizeMake(30, 30), false, 2);
  auto ctx = UIGraphicsGetCurrentContext();
  CGPath outline;
  // Inset by 1 point, so the 1.5-point stroke reaches out 0.75 to x = 0.25 and stays inside the
  // 30-point image.
  outline.addRoundedRect(nullptr, CGRectMake(1, 1, 28, 28), 8, 8);
  ctx->saveGState();
  ctx->addPath(outline);
  ctx->clip();
  // The top colour is each component raised by 0.25 and capped at 1, fading to the base colour;
  // for r = 0.85 the top red is 1.0, not 1.1.
  auto light = CGGradient::createWithColorComponents(
      CGColorSpace::createDeviceRGB(),
      {std::min(1.0, r + 0.25), std::min(1.0, g + 0.25), std::min(1.0, b + 0.25), 1, r, g, b, 1},
      {}, 2);
  // Runs vertically from y = 1 to y = 29, the top and bottom edges of the rounded rectangle.
  ctx->drawLinearGradient(light, CGPointMake(0, 1), CGPointMake(0, 29), 0);
  // Restoring drops the clip before stroking; otherwise the clip would cut off the outer half of
  // the border line.
  ctx->restoreGState();
  ctx->addPath(outline);
  // The border is the fill colour at 60 percent, for example 0.8 × 0.6 = 0.48 blue for the normal
  // plate.
  ctx->setRGBStrokeColor(r * 0.6, g * 0.6, b * 0.6, 1);
  ctx->setLineWidth(1.5);
  ctx->strokePath();
  auto image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  // A top cap of 0 with a left cap of 10 means only horizontal stretching applies, which fits
  // 44-point buttons drawn from a 30-point picture stretched to 120 wide.
  return image->stretchableImageWithLeftCapWidth(10, 0);
}

TEST_F(GoldenTest, AStretchedImageButtonInItsThreeStates) {
  auto view = canvas(390, 64);
  auto normal = plate(0.2, 0.45, 0.8), selected = plate(0.85, 0.35, 0.25);
  const char* names[] = {"normal", "highlighted", "selected"};
  for (int i = 0; i < 3; ++i) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    // Buttons start at x = 10, 135 and 260 and are each 120 wide, so the last ends at 380 inside
    // the 390-wide canvas.
    button->setFrame(CGRectMake(10 + i * 125, 10, 120, 44));
    button->setBackgroundImage(normal, UIControlStateNormal);
    button->setBackgroundImage(selected, UIControlStateSelected);
    button->setTitle("返回 Back", UIControlStateNormal);
    // Only the highlighted state gets its own title colour, and no highlighted background is set,
    // so the highlighted button uses the normal plate.
    button->setTitleColor(UIColor::colorWithWhite(0.85, 1), UIControlStateHighlighted);
    button->setTitleShadowColor(UIColor::colorWithWhite(0, 0.5), UIControlStateNormal);
    button->setTitleShadowOffset(CGSizeMake(0, -1));
    if (i == 1) button->setHighlighted(true);
    if (i == 2) button->setSelected(true);
    SCOPED_TRACE(names[i]);
    view->addSubview(button);
  }
  EXPECT_TRUE(matchesGolden(snapshot(view), "button_states"));
}

TEST_F(GoldenTest, ARoundedBorderedViewWithAShadowAndAGradient) {
  auto view = canvas(260, 180);
  // The shadow is cast by a rounded plate; the gradient inside is clipped to the same corners.
  auto card = std::make_shared<UIView>(CGRectMake(30, 30, 200, 110));
  card->setBackgroundColor(UIColor::whiteColor());
  card->layer()->setCornerRadius(14);
  card->layer()->setShadowOpacity(0.45f);
  card->layer()->setShadowOffset(CGSizeMake(0, 5));
  card->layer()->setShadowRadius(8);
  auto face = std::make_shared<UIView>(card->bounds());
  face->layer()->setCornerRadius(14);
  face->setClipsToBounds(true);
  face->layer()->setBorderWidth(2);
  face->layer()->setBorderColor(UIColor::colorWithRed(0.15, 0.3, 0.5, 1)->CGColor());
  auto gradient = CAGradientLayer::layer();
  gradient->setFrame(face->bounds());
  gradient->setColors({UIColor::colorWithRed(0.55, 0.8, 0.95, 1)->CGColor(),
                       UIColor::colorWithRed(0.1, 0.35, 0.7, 1)->CGColor()});
  gradient->setStartPoint(CGPointMake(0, 0.5));
  // With start (0, 0.5) and end (1, 0.5), the gradient runs left to right across the face.
  gradient->setEndPoint(CGPointMake(1, 0.5));
  // Inserted at index 0, so the gradient lies beneath every other sublayer of the face.
  face->layer()->insertSublayer(gradient, 0);
  card->addSubview(face);
  view->addSubview(card);
  EXPECT_TRUE(matchesGolden(snapshot(view), "rounded_shadow_gradient"));
}

TEST_F(GoldenTest, TheThirdFrameOfAGIF) {
  // 24 × 16: frame 0 a sky with a sun; frame 1 a red kite that goes back to the background
  // afterwards; frame 2 a green hill whose transparent pixels show what is below.
  GIFSpec spec;
  spec.width = 24;
  spec.height = 16;
  spec.palette = {0x87CEEB, 0xFFD700, 0xD0312D, 0x2E8B57, 0xFFFFFF, 0x000000};
  GIFFrameSpec sky;
  sky.width = 24;
  sky.height = 16;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x)
      sky.indices.push_back((x - 18) * (x - 18) + (y - 4) * (y - 4) <= 9 ? 1 : 0);
  GIFFrameSpec kite;
  kite.left = 4;
  kite.top = 2;
  kite.width = 6;
  kite.height = 6;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x)
      kite.indices.push_back(std::abs(x - 2.5) + std::abs(y - 2.5) <= 3 ? 2 : 4);
  kite.transparent = 4;
  // Disposal 2 clears the kite's rectangle back to the background before frame 2 is drawn, so the
  // kite must not appear in the third frame.
  kite.disposal = 2;
  GIFFrameSpec hill;
  hill.top = 8;
  hill.width = 24;
  hill.height = 8;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 24; ++x) hill.indices.push_back((x - 10) * (x - 10) / 12 + 2 <= y ? 3 : 4);
  hill.transparent = 4;
  // Interlaced rows cover the decoder's row reordering on a partial frame that starts at row 8.
  hill.interlaced = true;
  spec.frames = {sky, kite, hill};
  auto source = CGImageSource::createWithData(writeGIF(spec));
  ASSERT_NE(source, nullptr);
  ASSERT_EQ(source->count(), 3u);
  // Index 2 is the third frame, composited over what frames 0 and 1 left; scale 1 keeps it 24 × 16
  // points, drawn four times larger in the 96 × 64 view.
  auto frame = UIImage::imageWithCGImage(source->createImageAtIndex(2), 1);

  auto view = canvas(120, 90);
  auto imageView = std::make_shared<UIImageView>(CGRectMake(12, 13, 96, 64));
  imageView->layer()->setMagnificationFilter(kCAFilterNearest);  // sharp pixels
  imageView->setImage(frame);
  view->addSubview(imageView);
  EXPECT_TRUE(matchesGolden(snapshot(view), "gif_third_frame"));
}

TEST_F(GoldenTest, ALabelWithCJKAndLatinTextWrappedAndTruncated) {
  auto view = canvas(260, 150);
  auto wrapped = std::make_shared<UILabel>(CGRectMake(10, 10, 240, 80));
  // Three lines at most, so the long mixed text has to wrap and then be cut at the end of the
  // third line.
  wrapped->setNumberOfLines(3);
  wrapped->setFont(UIFont::systemFontOfSize(15));
  wrapped->setTextColor(UIColor::colorWithRed(0.1, 0.1, 0.2, 1));
  wrapped->setBackgroundColor(UIColor::whiteColor());
  wrapped->setText(
      "【行业信用评价】Industry credit ratings published: 86家企业获评AAA级，"
      "结果将向社会公开并动态更新，其余企业将在下一轮评价中 re-assessed.");
  view->addSubview(wrapped);
  auto single = std::make_shared<UILabel>(CGRectMake(10, 100, 240, 36));
  single->setFont(UIFont::boldSystemFontOfSize(17));
  single->setTextAlignment(UITextAlignmentCenter);
  // Middle truncation on one centred line keeps both ends of the title and drops its middle.
  single->setLineBreakMode(UILineBreakModeMiddleTruncation);
  single->setTextColor(UIColor::whiteColor());
  single->setShadowColor(UIColor::colorWithWhite(0, 0.6));
  single->setShadowOffset(CGSizeMake(0, 1));
  single->setBackgroundColor(UIColor::colorWithRed(0.2, 0.45, 0.8, 1));
  single->setText("孕婴童资讯 · Mother & Baby Industry Weekly Review");
  view->addSubview(single);
  EXPECT_TRUE(matchesGolden(snapshot(view), "label_cjk_latin"));
}

TEST_F(GoldenTest, TheControlsTextFieldsAndCellsThatTakeTouches) {
  auto view = canvas(320, 330);
  // The switches get zero-sized frames, so the golden records the size the switch itself uses.
  auto on = std::make_shared<UISwitch>(CGRectMake(10, 10, 0, 0));
  on->setOn(true);
  view->addSubview(on);
  view->addSubview(std::make_shared<UISwitch>(CGRectMake(120, 10, 0, 0)));
  auto spinner = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
  spinner->setCenter({260, 23});
  // Started so that the golden captures the spinner in its animating look.
  spinner->startAnimating();
  view->addSubview(spinner);
  auto segments = std::make_shared<UISegmentedControl>(std::vector<std::string>{"大", "中", "小"});
  segments->setFrame(CGRectMake(10, 50, 300, 30));
  segments->setSelectedSegmentIndex(1);
  view->addSubview(segments);
  auto slider = std::make_shared<UISlider>(CGRectMake(10, 90, 300, 23));
  slider->setValue(0.3f);
  view->addSubview(slider);
  auto progress = std::make_shared<UIProgressView>(CGRectMake(10, 125, 300, 9));
  progress->setProgress(0.6f);
  view->addSubview(progress);
  auto empty = std::make_shared<UITextField>(CGRectMake(10, 145, 300, 31));
  empty->setBorderStyle(UITextBorderStyle::RoundedRect);
  empty->setFont(UIFont::systemFontOfSize(15));
  empty->setPlaceholder("说点什么");
  view->addSubview(empty);
  auto filled = std::make_shared<UITextField>(CGRectMake(10, 185, 300, 31));
  filled->setBorderStyle(UITextBorderStyle::Line);
  filled->setFont(UIFont::systemFontOfSize(15));
  filled->setText("你好 hello");
  view->addSubview(filled);
  auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Value1);
  cell->setFrame(CGRectMake(0, 226, 320, 44));
  cell->textLabel()->setText("字体大小");
  cell->detailTextLabel()->setText("中");
  cell->setAccessoryType(UITableViewCellAccessoryType::DisclosureIndicator);
  view->addSubview(cell);
  auto selected = std::make_shared<UITableViewCell>(UITableViewCellStyle::Subtitle);
  selected->setFrame(CGRectMake(0, 272, 320, 44));
  selected->textLabel()->setText("夜间模式");
  selected->detailTextLabel()->setText("Night theme");
  selected->setAccessoryType(UITableViewCellAccessoryType::Checkmark);
  // The selected cell with a checkmark shows the selected background and accessory together.
  selected->setSelected(true);
  view->addSubview(selected);
  auto dots = std::make_shared<UIPageControl>(CGRectMake(0, 316, 320, 14));
  dots->setBackgroundColor(UIColor::darkGrayColor());
  dots->setNumberOfPages(4);
  dots->setCurrentPage(1);
  view->addSubview(dots);
  EXPECT_TRUE(matchesGolden(snapshot(view), "touchable_views"));
}

// A golden read by a test program declared without GOLDENS (planted here by taking this
// program's labels away) fails under CTest, naming the fix; run by hand, with no labels given at
// all, the comparison goes ahead.
TEST_F(GoldenTest, AGoldenReadWithoutTheGoldenLabelFailsUnderCTest) {
  // The current labels are saved so restore can put the environment back, unsetting it if it was
  // absent.
  const char* given = std::getenv("ZEPT_TEST_LABELS");
  std::string saved = given ? given : "";
  auto restore = [&] {
    if (given)
      setenv("ZEPT_TEST_LABELS", saved.c_str(), 1);
    else
      unsetenv("ZEPT_TEST_LABELS");
  };
  auto view = canvas(40, 40);
  // A folder of its own, so that even a run that re-makes goldens writes none beside the tests.
  std::string tmpl = (std::filesystem::temp_directory_path() / "zept-golden-XXXXXX").string();
  // mkdtemp fills in the XXXXXX of tmpl in place, so tmpl then names the created folder.
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  // None of these contains the exact label "golden": "goldens" does not count, and an empty value
  // counts as labels given but not including it.
  for (const char* labels : {"", "slow", "goldens,slow"}) {
    SCOPED_TRACE(labels);
    setenv("ZEPT_TEST_LABELS", labels, 1);
    // Both folder arguments are the temporary folder, so neither reading nor re-making a golden
    // touches the goldens beside the tests.
    auto result = matchesGoldenIn(snapshot(view), "unlabelled", tmpl, tmpl);
    EXPECT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find("without the ctest label"), std::string::npos)
        << result.message();
  }
  for (const char* labels : {"golden", "slow,golden"}) {
    SCOPED_TRACE(labels);
    setenv("ZEPT_TEST_LABELS", labels, 1);
    auto result = matchesGoldenIn(snapshot(view), "unlabelled", tmpl, tmpl);
    // "unlabelled" has no golden, so the comparison may still fail; only the absence of the label
    // message is checked here.
    EXPECT_EQ(std::string(result.message()).find("without the ctest label"), std::string::npos)
        << result.message();
  }
  restore();
  std::filesystem::remove_all(tmpl);
}

}  // namespace
