// The banner carousel of the seminar list on a shown window and the virtual clock: its pages and
// their wrap-around copies, the 5-second steps and the jump back, swipes onto the copies, taps on
// banners and adverts, the refresh online and offline, replies that are not banners, and a
// picture that never arrives.
#include <gtest/gtest.h>

#include <cmath>

#include "Foundation/NSFileManager.h"
#include "UIKit/UIActivityIndicatorView.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIPageControl.h"
#include "core/NotificationNames.h"
#include "core/UIFilePath.h"
#include "model/NSBanner.h"
#include "model/NSBarnerItem.h"
#include "net/api/ApiTestSupport.h"
#include "screens/reading/UISeminarScrollView.h"
#include "support/BusRecorder.h"
#include "support/ui/ScreenTest.h"
#include "ui/framework/UIZMTapGR.h"

namespace {

// Builds n banner records whose c_id runs upwards from 800, so record i has c_id 800 + i, all
// wrapped as one array Value for the carousel to take at construction.
Value banners(int n) {
  std::vector<Value> records;
  for (int i = 0; i < n; ++i) {
    auto banner = std::make_shared<NSBanner>();
    banner->c_id = 800 + i;
    banner->banner = "";  // no picture: nothing to fetch
    records.emplace_back(banner);
  }
  return Value(makeArray(std::move(records)));
}

class LinkRecorder : public UISeminarScrollViewDelegate {
 public:
  std::vector<std::pair<std::string, bool>> links;
  void openURLisVideo(const std::string& link, bool video) override {
    links.emplace_back(link, video);
  }
};

class SeminarCarouselTest : public ScreenTest {
 protected:
  bool servesContent() const override { return false; }

  // The carousel is 320 points wide, and pageInView divides by that same page width, so a
  // different frame would break its arithmetic.
  std::shared_ptr<UISeminarScrollView> shown(const Value& records) {
    auto carousel = UISeminarScrollView::initWithFrame(CGRectMake(0, 24, 320, 128), records);
    root->view()->addSubview(carousel);
    return carousel;
  }
  // The tag of the page in view.
  static long pageInView(const std::shared_ptr<UISeminarScrollView>& carousel) {
    // The page with tag t starts at x = 320 × (t − 1), so the offset over 320, rounded, plus one
    // is the tag: offset 640 gives 2 + 1 = 3.
    return long(std::lround(carousel->scrollView()->contentOffset().x / 320)) + 1;
  }
};

TEST_F(SeminarCarouselTest, ThreeBannersStepEveryFiveSecondsAndJumpBackFromTheCopy) {
  auto carousel = shown(banners(3));
  auto scroll = carousel->scrollView();
  EXPECT_EQ(scroll->frame(), CGRectMake(0, 0, 320, 128));
  // Three records make five pages, with a copy on each side of the real ones, hence 5 × 320 = 1600
  // points of content.
  EXPECT_EQ(scroll->contentSize(), CGSizeMake(1600, 128));
  for (long tag = 1; tag <= 5; ++tag) {
    auto page = scroll->viewWithTag(tag);
    ASSERT_TRUE(page) << tag;
    EXPECT_EQ(page->frame(), CGRectMake(320 * (tag - 1), 0, 320, 128));
  }
  EXPECT_FALSE(scroll->viewWithTag(6));
  // The copies show the last and the first record.
  auto recordOf = [&](long tag) {
    auto tap =
        std::dynamic_pointer_cast<UIZMTapGR>(scroll->viewWithTag(tag)->gestureRecognizers()[0]);
    return tap->tag();
  };
  // Each page's tap recognizer tag is its record's index: tag 1 repeats record 2 and tag 5 repeats
  // record 0, the copies that let the scroll wrap.
  EXPECT_EQ((std::vector<long>{recordOf(1), recordOf(2), recordOf(4), recordOf(5)}),
            (std::vector<long>{2, 0, 2, 0}));
  auto dots = carousel->pageC();
  EXPECT_FALSE(dots->isHidden());
  EXPECT_EQ(dots->frame(), CGRectMake(0, 108, 320, 20));
  EXPECT_EQ(dots->numberOfPages(), 3);
  // The carousel opens on tag 2, the first real page, not on the leading copy.
  EXPECT_EQ(pageInView(carousel), 2);

  // Read 0.3 s after each step, once its scroll has ended.
  std::vector<long> tags, pages;
  // Steps fire at 5, 10 and 15 seconds, and reading at 5.3, 10.3 and 15.3 sees tags 3, 4 and 5.
  // Tag 5 shows dot 0 because it copies record 0.
  MainLoop::advance(5.3);
  for (int step = 0; step < 3; ++step) {
    tags.push_back(pageInView(carousel));
    pages.push_back(dots->currentPage());
    if (step < 2) MainLoop::advance(5.0);
  }
  EXPECT_EQ(tags, (std::vector<long>{3, 4, 5}));
  EXPECT_EQ(pages, (std::vector<long>{1, 2, 0}));
  // By 15.6 s the view has moved from the copy at tag 5 back to tag 2, and by 20.3 s the next step
  // has reached tag 3.
  MainLoop::advance(0.3);
  EXPECT_EQ(pageInView(carousel), 2);
  EXPECT_EQ(dots->currentPage(), 0);
  MainLoop::advance(4.7);
  EXPECT_EQ(pageInView(carousel), 3);
}

// A single record still gets both copies (tags 1 and 3), but with one page nothing ever steps,
// even across three 5-second periods.
TEST_F(SeminarCarouselTest, OneBannerHasItsTwoCopiesAndNeverSteps) {
  auto carousel = shown(banners(1));
  EXPECT_TRUE(carousel->scrollView()->viewWithTag(3));
  EXPECT_FALSE(carousel->scrollView()->viewWithTag(4));
  EXPECT_EQ(carousel->pageC()->numberOfPages(), 1);
  MainLoop::advance(15.0);
  EXPECT_EQ(pageInView(carousel), 2);
}

TEST_F(SeminarCarouselTest, ASwipeOntoACopyLandsOnTheRealPage) {
  auto carousel = shown(banners(3));
  auto scroll = carousel->scrollView();
  // Offset 0 is the leading copy of record 2, so ending a swipe there moves the view to tag 4
  // (offset 960), the real page, with dot 2.
  scroll->setContentOffset(CGPointMake(0, 0));
  carousel->scrollViewDidEndDecelerating(scroll);
  EXPECT_EQ(pageInView(carousel), 4);
  EXPECT_EQ(carousel->pageC()->currentPage(), 2);
  // Offset 1280 is tag 5, the trailing copy of record 0, so the view lands on tag 2 with dot 0. A
  // real page such as tag 4 only sets its dot.
  scroll->setContentOffset(CGPointMake(1280, 0));
  carousel->scrollViewDidEndDecelerating(scroll);
  EXPECT_EQ(pageInView(carousel), 2);
  EXPECT_EQ(carousel->pageC()->currentPage(), 0);
  scroll->setContentOffset(CGPointMake(960, 0));
  carousel->scrollViewDidEndDecelerating(scroll);
  EXPECT_EQ(carousel->pageC()->currentPage(), 2);
}

// Banner records ignore taps, while advert items report their link; the video flag is true only
// for kBarnerTypeVideo.
TEST_F(SeminarCarouselTest, BannerPagesIgnoreTapsAdvertsReportTheirLink) {
  auto links = std::make_shared<LinkRecorder>();
  auto seminarPages = shown(banners(2));
  seminarPages->setScrollDelegate(links);
  ASSERT_TRUE(ScreenDriver::tap(seminarPages->scrollView()->viewWithTag(2)));
  EXPECT_TRUE(links->links.empty());
  seminarPages->removeFromSuperview();

  auto video = std::make_shared<NSBarnerItem>();
  video->linkPath = "http://v.example/1";
  video->barnerType = kBarnerTypeVideo;
  auto picture = std::make_shared<NSBarnerItem>();
  picture->linkPath = "http://p.example/2";
  auto adverts = shown(Value(makeArray({Value(video), Value(picture)})));
  adverts->setScrollDelegate(links);
  ASSERT_TRUE(ScreenDriver::tap(adverts->scrollView()->viewWithTag(2)));
  adverts->scrollView()->setContentOffset(CGPointMake(640, 0));
  ASSERT_TRUE(ScreenDriver::tap(adverts->scrollView()->viewWithTag(3)));
  EXPECT_EQ(links->links, (std::vector<std::pair<std::string, bool>>{
                              {"http://v.example/1", true}, {"http://p.example/2", false}}));
}

TEST_F(SeminarCarouselTest, OfflineTheRefreshSendsNothingAndBadRepliesChangeNothing) {
  // Removing the stored banner file makes this carousel start with nothing stored, so the page
  // counts below come only from the replies fed in.
  NSFileManager::defaultManager().removeItemAtPath(UIFilePath::getBannerAD());
  auto bus = BusRecorder::observing({kGlobeRequest});
  apitest::forceOffline();
  auto carousel = UISeminarScrollView::initWithFrame(CGRectMake(0, 24, 320, 128));
  root->view()->addSubview(carousel);
  EXPECT_EQ(bus->count(kGlobeRequest, RequestType::SeminarBanners), 0);
  apitest::forceOnline();
  carousel->refresh();
  EXPECT_EQ(bus->count(kGlobeRequest, RequestType::SeminarBanners), 1);

  carousel->bannerCallBack(Value(R"([{"c_id":1,"banner":""},{"c_id":2,"banner":""}])"));
  EXPECT_EQ(carousel->pageC()->numberOfPages(), 2);
  // An object, an empty array, text that is not JSON and an array of non-objects each leave the
  // two pages from the last good reply in place.
  for (const char* reply : {R"({"c_id":1})", "[]", "not json", R"([1, "x"])"}) {
    carousel->bannerCallBack(Value(reply));
    EXPECT_EQ(carousel->pageC()->numberOfPages(), 2) << reply;
  }
  // The banners that were read come back first in the next carousel.
  auto next = UISeminarScrollView::initWithFrame(CGRectMake(0, 24, 320, 128));
  EXPECT_EQ(next->pageC()->numberOfPages(), 2);
}

TEST_F(SeminarCarouselTest, APictureThatNeverComesLeavesItsSpinner) {
  auto banner = std::make_shared<NSBanner>();
  banner->banner = "http://127.0.0.1:9/banner/none.jpg";  // nothing listens there
  auto carousel = shown(Value(makeArray({Value(banner)})));
  auto page = carousel->scrollView()->viewWithTag(2);
  ASSERT_TRUE(page);
  auto spinnerOf = [](const std::shared_ptr<UIView>& view) {
    for (const auto& sub : view->subviews())
      if (auto spinner = std::dynamic_pointer_cast<UIActivityIndicatorView>(sub)) return spinner;
    return std::shared_ptr<UIActivityIndicatorView>();
  };
  ASSERT_TRUE(spinnerOf(page));
  EXPECT_EQ(spinnerOf(page)->center(), CGPointMake(150, 54));
  // The copies fetch nothing of their own.
  EXPECT_FALSE(spinnerOf(carousel->scrollView()->viewWithTag(1)));
  // Runs the real loop for one second so the failed fetch can answer, then advances two virtual
  // seconds; the spinner must still be present and animating.
  MainLoop::runUntil([] { return false; }, 1.0);
  MainLoop::advance(2);
  ASSERT_TRUE(spinnerOf(page));
  EXPECT_TRUE(spinnerOf(page)->isAnimating());
  carousel->autoReleaseObj();
}

}  // namespace
