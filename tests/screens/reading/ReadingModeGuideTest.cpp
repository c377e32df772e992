// The reading-mode guide over a shown screen on the virtual clock: hidden for two seconds,
// then its four pictures one after another, and gone after the fourth without a tap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "core/NotificationNames.h"
#include "screens/reading/UIModeView.h"
#include "support/ui/ScreenTest.h"

namespace {

class ReadingModeGuideTest : public ScreenTest {
 protected:
  bool servesContent() const override { return false; }
};

TEST_F(ReadingModeGuideTest, ItShowsItsFourPicturesInTurnAndRemovesItselfWithoutATap) {
  auto guide = UIModeView::initWithFrame(CGRectMake(0, 0, 320, 460));
  root->view()->addSubview(guide);
  // Something laid over it meanwhile: the guide comes to the front when it shows.
  root->view()->addSubview(std::make_shared<UIView>(CGRectMake(0, 0, 320, 100)));
  EXPECT_EQ(guide->imgView()->frame(), CGRectMake(0, 0, 320, 460));

  // (time, alpha, picture, in its superview)
  struct Seen {
    double at;
    CGFloat alpha;
    std::string picture;
    bool shown;
  };
  const std::vector<Seen> seen{{0.0, 0, "readMode1", true},  {1.99, 0, "readMode1", true},
                               {2.5, 1, "readMode1", true},  {4.4, 1, "readMode1", true},
                               {5.0, 1, "readMode2", true},  {8.0, 1, "readMode3", true},
                               {10.9, 1, "readMode3", true}, {11.0, 1, "readMode4", true},
                               {11.4, 1, "readMode4", true}, {11.5, 1, "readMode4", false}};
  double now = 0;
  for (const Seen& s : seen) {
    MainLoop::advance(s.at - now);
    now = s.at;
    SCOPED_TRACE(s.at);
    EXPECT_EQ(guide->alpha(), s.alpha);
    EXPECT_EQ(guide->imgView()->image()->name(), s.picture);
    EXPECT_EQ(guide->superview() != nullptr, s.shown);
    if (s.at == 2.5) {
      EXPECT_EQ(root->view()->subviews().back(), guide);
    }
  }
  // Back in place after each slide.
  EXPECT_EQ(guide->frame(), CGRectMake(0, 0, 320, 460));
}

}  // namespace
