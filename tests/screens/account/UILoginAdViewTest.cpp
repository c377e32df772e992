// The start-up advert on a shown window, its picture served by the local content server: the
// picture shown from the cache or after its download, the taps that open or close it, and that
// every way it ends lets start-up go on exactly once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/NSClass.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSUserDefaults.h"
#include "core/NSConfig.h"
#include "core/NotificationNames.h"
#include "core/UIFilePath.h"
#include "model/NSLoginData.h"
#include "screens/account/UILoginAdView.h"
#include "server/PictureFactory.h"
#include "support/BusRecorder.h"
#include "support/ui/ScreenTest.h"

namespace {

using zept::server::EndpointScript;

// The application delegate's part: it opens an advert's link.
class AdvertLinkOpener : public NSObject {
  NS_CLASS(AdvertLinkOpener, NSObject)
 public:
  void openAdInfo(const Value& advert) { opened.push_back(advert.object<NSAdInfo>()); }
  std::vector<NSAdInfoPtr> opened;
};

}  // namespace

NS_CLASS_IMPLEMENTATION(AdvertLinkOpener) {
  c.method("openAdInfo:", &AdvertLinkOpener::openAdInfo);
}

namespace {

constexpr const char* kPicturePath = "/img/startup/spring.jpg";

class LoginAdViewTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    NSConfig::engine()->setConfig(std::make_shared<NSLoginData>());
    opener = std::make_shared<AdvertLinkOpener>();
    bus = BusRecorder::observing({kRegisterClientCallBack});
  }

  NSAdInfoPtr advert(std::string picture, std::string link = {}) {
    auto info = std::make_shared<NSAdInfo>();
    info->adId = 7;
    info->c_img = std::move(picture);
    info->c_link_url = std::move(link);
    return info;
  }
  NSAdInfoPtr servedAdvert(std::string link = {}) {
    return advert(content.url(kPicturePath), std::move(link));
  }

  // As the application delegate shows it: made, added to the window, moved below the status
  // bar.
  std::shared_ptr<UILoginAdView> show(const NSAdInfoPtr& info,
                                      std::weak_ptr<NSObject> sender = {}) {
    if (sender.expired()) sender = opener;
    view = UILoginAdView::initWithInfo(info, sender);
    postedAtCreation = posted();
    window->addSubview(view);
    CGRect frame = view->frame();
    frame.origin.y = 20;
    view->setFrame(frame);
    window->layoutIfNeeded();
    return view;
  }
  // The picture file of the advert as the server draws it, as an earlier start left it.
  void cachePicture(const NSAdInfoPtr& info) {
    zept::server::PictureFactory pictures;
    auto path = UIFilePath::getImageWithPath(info->c_img, 0);
    ASSERT_TRUE(path);
    std::ofstream(*path, std::ios::binary) << pictures.bannerJPEG("spring", 640, 920);
  }

  int posted() const { return bus->count(kRegisterClientCallBack, -1); }
  bool onWindow() const { return view && view->superview() == window; }
  bool pictureShown() const { return view && view->imgV() && view->imgV()->image(); }
  size_t pictureRequests() const { return content.requests(kPicturePath).size(); }
  std::shared_ptr<UIView> button(const char* identifier) const {
    return ScreenDriver::findIdentifier(identifier);
  }

  std::shared_ptr<AdvertLinkOpener> opener;
  std::shared_ptr<BusRecorder> bus;
  std::shared_ptr<UILoginAdView> view;
  int postedAtCreation = -1;
};

TEST_F(LoginAdViewTest, ADownloadedPictureShowsThenTheLowerHalfOpensTheLinkAndStartUpGoesOnOnce) {
  auto info = servedAdvert(content.url("/ad/7"));
  show(info);
  EXPECT_EQ(postedAtCreation, 0);
  EXPECT_TRUE(view->request());
  EXPECT_TRUE(view->timer());
  ASSERT_TRUE(MainLoop::runUntil([&] { return pictureShown(); }));
  EXPECT_EQ(posted(), 1);
  EXPECT_FALSE(view->timer());
  EXPECT_FALSE(view->request());
  EXPECT_TRUE(NSConfig::engine()->config()->isShowAdOk);
  EXPECT_EQ(pictureRequests(), 1u);

  // The picture over the whole view, two invisible halves over it.
  EXPECT_EQ(view->frame(), CGRectMake(0, 20, 320, 460));
  EXPECT_EQ(view->imgV()->frame(), CGRectMake(0, 0, 320, 460));
  auto open = button(UILoginAdView::kOpenIdentifier);
  auto close = button(UILoginAdView::kCloseIdentifier);
  ASSERT_TRUE(open && close) << window->dump();
  EXPECT_EQ(open->frame(), CGRectMake(0, 230, 320, 230));
  EXPECT_EQ(close->frame(), CGRectMake(0, 0, 320, 230));

  // It waits for the reader, and the timer of the download does not end it.
  MainLoop::advance(UILoginAdView::kDownloadSeconds + 1);
  EXPECT_TRUE(onWindow());
  ASSERT_TRUE(ScreenDriver::tap(open));
  EXPECT_FALSE(onWindow());
  ASSERT_EQ(opener->opened.size(), 1u);
  EXPECT_EQ(opener->opened[0], info);
  EXPECT_EQ(posted(), 1);
}

TEST_F(LoginAdViewTest, TheUpperHalfOnlyClosesAndWithoutALinkTheWholeViewCloses) {
  for (const char* link : {"link", ""}) {
    SCOPED_TRACE(*link ? "with a link" : "without a link");
    opener->opened.clear();
    auto info = servedAdvert(*link ? content.url("/ad/7") : "");
    show(info);
    ASSERT_TRUE(MainLoop::runUntil([&] { return pictureShown(); }));
    auto close = button(UILoginAdView::kCloseIdentifier);
    ASSERT_TRUE(close);
    if (*link) {
      EXPECT_EQ(close->frame(), CGRectMake(0, 0, 320, 230));
    } else {
      EXPECT_EQ(close->frame(), CGRectMake(0, 0, 320, 460));
      EXPECT_FALSE(button(UILoginAdView::kOpenIdentifier)) << window->dump();
    }
    ASSERT_TRUE(ScreenDriver::tap(CGPointMake(160, *link ? 100 : 400)));
    EXPECT_FALSE(onWindow());
    EXPECT_TRUE(opener->opened.empty());
  }
  EXPECT_EQ(posted(), 2);
}

TEST_F(LoginAdViewTest, ACachedPictureShowsAtOnceAndStartUpGoesOnDuringCreation) {
  auto info = servedAdvert();
  cachePicture(info);
  content.clearRequests();
  show(info);
  // Before the view was on the window.
  EXPECT_EQ(postedAtCreation, 1);
  EXPECT_TRUE(pictureShown());
  EXPECT_FALSE(view->request());
  EXPECT_FALSE(view->timer());
  EXPECT_TRUE(NSConfig::engine()->config()->isShowAdOk);
  MainLoop::advance(UILoginAdView::kDownloadSeconds + 1);
  EXPECT_TRUE(onWindow());
  EXPECT_EQ(pictureRequests(), 0u);
  ASSERT_TRUE(ScreenDriver::tapIdentifier(UILoginAdView::kCloseIdentifier));
  EXPECT_FALSE(onWindow());
  EXPECT_EQ(posted(), 1);
}

TEST_F(LoginAdViewTest, ADownloadEndingAt3SecondsShowsThePictureAndStopsTheTimer) {
  // The picture's first half comes at once, the rest only when the test lets it: meanwhile 3 s
  // pass on the app's clock.
  content.script(kPicturePath, EndpointScript::paced(2).forRequests(1));
  show(servedAdvert());
  ASSERT_TRUE(content.waitForRequests(kPicturePath, 1));
  {
    MainLoop::ClockRunsOn slowLink;
    MainLoop::advance(3);
  }
  EXPECT_FALSE(pictureShown());
  EXPECT_EQ(posted(), 0);
  content.releaseSilent();
  ASSERT_TRUE(MainLoop::runUntil([&] { return pictureShown(); }));
  EXPECT_EQ(posted(), 1);
  EXPECT_FALSE(view->timer());
  MainLoop::advance(UILoginAdView::kDownloadSeconds);
  EXPECT_TRUE(onWindow());
  EXPECT_EQ(posted(), 1);
}

// Every way the advert goes without its picture: the view leaves the window and start-up goes
// on once, whatever of the request and the timer still reports afterwards.
TEST_F(LoginAdViewTest, AnAdvertThatGoesWithoutItsPictureLetsStartUpGoOnOnce) {
  struct Case {
    const char* name;
    std::function<NSAdInfoPtr()> advert;
    std::function<void()> then;
  };
  auto scripted = [this](EndpointScript script) {
    return [this, script] {
      content.script(kPicturePath, script);
      return servedAdvert();
    };
  };
  auto waitForTheEnd = [this] { ASSERT_TRUE(MainLoop::runUntil([&] { return !onWindow(); })); };
  auto downloading = [this] { ASSERT_TRUE(content.waitForRequests(kPicturePath, 1)); };
  const Case cases[] = {
      {"no picture within 5 s: the timer gives up", scripted(EndpointScript::goSilent()),
       [&] {
         downloading();
         MainLoop::ClockRunsOn silent;
         MainLoop::advance(UILoginAdView::kDownloadSeconds - 0.1);
         EXPECT_TRUE(onWindow());
         MainLoop::advance(0.1);
         EXPECT_FALSE(onWindow());
         EXPECT_FALSE(view->request());
       }},
      // The request's own 5 s timeout runs on the network's clock: here it comes first, and
      // the timer, which would fire later, is stopped.
      {"no picture within 5 s: the request times out", scripted(EndpointScript::goSilent()),
       waitForTheEnd},
      {"the server fails", scripted(EndpointScript::failWith(500)), waitForTheEnd},
      {"the picture is missing", scripted(EndpointScript::failWith(404)), waitForTheEnd},
      {"the reply is not a picture",
       scripted(EndpointScript::replyWith("no picture here", 200, "text/plain")), waitForTheEnd},
      {"the server cannot be reached",
       [this] { return advert("http://127.0.0.1:9/img/startup/spring.jpg"); }, waitForTheEnd},
      {"a tap during the download", scripted(EndpointScript::goSilent()),
       [&] {
         downloading();
         MainLoop::ClockRunsOn silent;
         ASSERT_TRUE(ScreenDriver::tap(CGPointMake(160, 300)));
         EXPECT_FALSE(onWindow());
         EXPECT_FALSE(view->request());
       }},
      {"taken off the window during the download", scripted(EndpointScript::goSilent()),
       [&] {
         downloading();
         view->removeFromSuperview();
         EXPECT_FALSE(view->request());
       }},
      {"no picture address: a failed download at once", [this] { return advert(""); },
       [&] {
         EXPECT_FALSE(view->request());
         EXPECT_FALSE(view->timer());
         MainLoop::pump();
         EXPECT_FALSE(onWindow());
       }},
      {"an address that is no URL", [this] { return advert("::"); }, waitForTheEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    content.clearScripts();
    NSUserDefaults::standardUserDefaults()->removeObjectForKey(UILoginAdView::kNoPictureKey);
    auto before = posted();
    show(c.advert());
    EXPECT_EQ(postedAtCreation - before, 0);
    c.then();
    EXPECT_FALSE(onWindow());
    EXPECT_EQ(posted() - before, 1);
    EXPECT_FALSE(view->timer());
    // Nothing reports later.
    content.releaseSilent();
    MainLoop::advance(UILoginAdView::kDownloadSeconds + 1);
    MainLoop::runUntil([] { return false; }, 0.2);
    EXPECT_EQ(posted() - before, 1);
    EXPECT_FALSE(NSConfig::engine()->config()->isShowAdOk);
  }
}

// A download that is no picture leaves nothing in the picture cache, and the next start does
// not fetch the same address again; an advert naming another picture is fetched.
TEST_F(LoginAdViewTest, ADownloadThatIsNoPictureIsNeitherKeptNorFetchedAgain) {
  content.script(kPicturePath, EndpointScript::replyWith("<html>gone</html>", 200, "text/html"));
  auto info = servedAdvert();
  show(info);
  ASSERT_TRUE(MainLoop::runUntil([&] { return !onWindow(); }));
  auto path = UIFilePath::getImageWithPath(info->c_img, 0);
  ASSERT_TRUE(path);
  EXPECT_FALSE(NSFileManager::defaultManager().fileExistsAtPath(*path));
  EXPECT_EQ(posted(), 1);

  content.clearScripts();
  content.clearRequests();
  show(servedAdvert());
  MainLoop::pump();
  ASSERT_TRUE(MainLoop::runUntil([&] { return !onWindow(); }));
  EXPECT_EQ(pictureRequests(), 0u);
  EXPECT_EQ(posted(), 2);

  // Another address: fetched and shown.
  show(advert(content.url(kPicturePath) + "?v=2"));
  ASSERT_TRUE(MainLoop::runUntil([&] { return pictureShown(); }));
}

TEST_F(LoginAdViewTest, ASenderThatCannotOpenLinksOnlyClosesTheAdvert) {
  auto plain = std::make_shared<NSObject>();
  show(servedAdvert(content.url("/ad/7")), plain);
  ASSERT_TRUE(MainLoop::runUntil([&] { return pictureShown(); }));
  ASSERT_TRUE(ScreenDriver::tapIdentifier(UILoginAdView::kOpenIdentifier));
  EXPECT_FALSE(onWindow());
  EXPECT_TRUE(opener->opened.empty());
  EXPECT_EQ(posted(), 1);
}

}  // namespace
