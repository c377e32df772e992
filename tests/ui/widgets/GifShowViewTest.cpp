// The GL GIF player on a shown window, on the virtual clock: the server's picture fitted in the
// middle of a portrait view, frames following their delays, the glide of scale and rotation to
// an orientation and aspect, taps, and files that give no picture.
#include <dirent.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "CFNetwork/NSURLConnection.h"
#include "Foundation/NSURL.h"
#include "Foundation/NSURLRequest.h"
#include "UIKit/UIApplication+IdleTimer.h"
#include "support/TestImages.h"
#include "support/ui/GoldenImage.h"
#include "support/ui/ScreenTest.h"
#include "ui/widgets/GifShowView.h"
#include "ui/widgets/GifVideo.h"

namespace fs = std::filesystem;

namespace {

std::string homeFile(const std::string& name, const std::string& bytes) {
  fs::path path = fs::path(std::getenv("ZEPT_HOME")) / name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path.string();
}

// ARGB of a pixel of the window's frame, in points.
uint32_t pixelAt(const CGImageRef& image, double x, double y) {
  cairo_surface_t* s = image->surface();
  cairo_surface_flush(s);
  int px = int(x * 2), py = int(y * 2);
  const uint8_t* row = cairo_image_surface_get_data(s) + py * cairo_image_surface_get_stride(s);
  return reinterpret_cast<const uint32_t*>(row)[px] | 0xff000000u;
}

// How many of the process's open files are the named one.
int openFilesNamed(const fs::path& file) {
  int n = 0;
  std::error_code ec;
  for (const auto& fd : fs::directory_iterator("/proc/self/fd", ec)) {
    auto target = fs::read_symlink(fd.path(), ec);
    if (!ec && target == file) ++n;
  }
  return n;
}

class GifShowViewTest : public ScreenTest {
 protected:
  // Lets `seconds` of virtual time pass a draw at a time, waiting after each until the video's
  // decoding thread (which runs in real time) has seen the new time, and a moment more for the
  // step it takes then.
  static void play(double seconds, const std::shared_ptr<Video>& video) {
    for (int i = 0; i < int(std::lround(seconds * 60)); ++i) {
      MainLoop::advance(1.0 / 60);
      if (!video || !video->playing()) continue;
      MainLoop::runUntil([&] { return video->lastSync() == MainLoop::now(); }, 2);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // The frame of the server's GIF on screen: where its white ball is along the middle row
  // (frame k at x 29 + 87.7 k), -1 for none.
  int ballFrame() {
    auto image = window->compositeFrame();
    for (int k = 0; k < 4; ++k)
      if (pixelAt(image, 28.8 + (320 - 57.6) * k / 3, 240) == 0xffffffffu) return k;
    return -1;
  }
  std::string serverGif() {
    NSURLRequest request(NSURL::URLWithString(content.baseURL() + "/pic/large/x.gif"));
    NSErrorPtr error;
    auto body = NSURLConnection::sendSynchronousRequest(request, nullptr, &error);
    return body.value_or("");
  }
  std::shared_ptr<GifShowView> show(std::shared_ptr<GifShowView> view) {
    // On the window itself, so that the view's points are the screen's.
    window->addSubview(view);
    window->layoutIfNeeded();
    return view;
  }
};

// A 100 × 50 GIF of one frame.
std::string wideGif() {
  GIFSpec spec;
  spec.width = 100, spec.height = 50;
  spec.palette = {0xFF0000, 0x0000FF};
  GIFFrameSpec f;
  f.width = 100, f.height = 50;
  f.indices.assign(5000, 0);
  spec.frames = {f};
  return writeGIF(spec);
}

}  // namespace

TEST_F(GifShowViewTest, TheServersGifFillsTheMiddleBandAfterASecondAndTheRestIsGrey) {
  std::string bytes = serverGif();
  ASSERT_FALSE(bytes.empty());
  auto view = show(GifShowView::initWithPlayName(homeFile("x.gif", bytes), {{0, 0}, {320, 480}}));
  ASSERT_TRUE(view);
  ASSERT_TRUE(view->vid());
  EXPECT_TRUE(isIdleTimerDisabled(*UIApplication::sharedApplication()));
  // Until asked for its proportions the picture fills the whole box.
  EXPECT_EQ(view->sx(), 2);
  EXPECT_EQ(view->sy(), 3);
  view->setTargetOrient(1);
  play(1.0, view->vid());
  EXPECT_FLOAT_EQ(view->sx(), 2);
  EXPECT_FLOAT_EQ(view->sy(), 1.5f);
  // A frame boundary is a moment away at most: the picture is taken on the second frame.
  for (int i = 0; i < 60 && ballFrame() != 1; ++i) play(1.0 / 60, view->vid());
  ASSERT_EQ(ballFrame(), 1);
  auto frame = window->compositeFrame();
  for (double y : {30.0, 119.0, 361.0, 470.0}) EXPECT_EQ(pixelAt(frame, 160, y), 0xff1a1a1au) << y;
  for (double y : {121.0, 359.0}) EXPECT_NE(pixelAt(frame, 160, y), 0xff1a1a1au) << y;
  EXPECT_TRUE(matchesGolden(frame, "gif_show_view_fitted"));

  view->stopPlayingGif();
  EXPECT_FALSE(view->vid());
  EXPECT_FALSE(isIdleTimerDisabled(*UIApplication::sharedApplication()));
}

TEST_F(GifShowViewTest, FramesFollowTheirDelaysOnTheClock) {
  GIFSpec spec;
  spec.width = 1, spec.height = 1;
  spec.palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  for (int cs : {10, 20, 30}) {
    GIFFrameSpec f;
    f.width = 1, f.height = 1, f.indices = {uint8_t(cs / 10)}, f.delayCs = cs;
    spec.frames.push_back(f);
  }
  auto context = EAGLContext::initWithAPI(kEAGLRenderingAPIOpenGLES1);
  EAGLContext::setCurrentContext(context);
  auto video = GifVideo::initWithSource(
      VideoSourceCreate(std::make_shared<VideoData>(writeGIF(spec))), context);
  ASSERT_TRUE(video);
  video->play(true);
  double start = MainLoop::now();
  std::vector<std::pair<double, double>> uploads;  // (time, display time)
  for (int i = 0; i < 90; ++i) {
    play(1.0 / 60, video);
    bool got = video->getFrame();
    // Once the frame on screen has had its time, the next one is due at this draw: the test
    // waits for the decoding thread (real time) rather than letting the clock run on.
    double shown =
        uploads.empty() ? MainLoop::now() - start : MainLoop::now() - uploads.back().first - start;
    double due = uploads.empty() ? 0.04 + 1.0 / 60 : video->fpsTime() + 1.0 / 60;
    if (!got && shown >= due - 1e-6) got = MainLoop::runUntil([&] { return video->getFrame(); }, 5);
    if (got) uploads.push_back({MainLoop::now() - start, video->fpsTime()});
  }
  ASSERT_GE(uploads.size(), 5u);
  // The first frame after 0.04 s; each then stays its own delay (to the next draw); the loop
  // costs no frame.
  std::vector<double> expected{0.1, 0.2, 0.3, 0.1, 0.2};
  for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(uploads[i].second, expected[i], 1e-6) << i;
  EXPECT_NEAR(uploads[0].first, 0.05, 0.02);
  for (size_t i = 0; i + 1 < 5; ++i)
    EXPECT_NEAR(uploads[i + 1].first - uploads[i].first, expected[i], 0.05) << i;
  video->stop();
  EAGLContext::setCurrentContext(nullptr);
}

TEST_F(GifShowViewTest, AWideGifIsFittedZoomedAndTurnedOverTwentyFiveDraws) {
  auto view =
      show(GifShowView::initWithPlayName(homeFile("wide.gif", wideGif()), {{0, 0}, {320, 480}}));
  ASSERT_TRUE(view && view->vid());
  auto draws = [&](int n) {
    for (int i = 0; i < n; ++i) view->drawView();
  };
  struct Step {
    int orient;
    bool zoom;
    float sx, sy, rot;
  };
  for (Step s : {Step{1, false, 2, 1, 0}, Step{1, true, 6, 3, 0}, Step{3, false, 3, 1.5f, -90},
                 Step{4, true, 4, 2, 90}, Step{2, false, 2, 1, -180}}) {
    view->setZoomAspect(s.zoom);
    view->setTargetOrient(s.orient);
    draws(24);
    bool there = std::abs(view->sx() - s.sx) < 1e-4 && std::abs(view->sy() - s.sy) < 1e-4 &&
                 std::abs(view->rot() - s.rot) < 1e-3;
    EXPECT_FALSE(there && (s.orient != 1 || s.zoom)) << "not before the 25th draw";
    draws(1);
    EXPECT_NEAR(view->sx(), s.sx, 1e-4) << s.orient << s.zoom;
    EXPECT_NEAR(view->sy(), s.sy, 1e-4) << s.orient << s.zoom;
    EXPECT_NEAR(view->rot(), s.rot, 1e-3) << s.orient << s.zoom;
  }
  view->setAspectScale(true);
  EXPECT_EQ(view->sx(), view->targetSx());
}

TEST_F(GifShowViewTest, AStillTapSendsTheActionAndADragDoesNot) {
  auto view =
      show(GifShowView::initWithPlayName(homeFile("wide.gif", wideGif()), {{0, 0}, {320, 480}}));
  ASSERT_TRUE(view);
  struct Receiver {
    int taps = 0;
    void tapped() { ++taps; }
  };
  auto receiver = std::make_shared<Receiver>();
  view->setDelegate(receiver, selector(receiver, &Receiver::tapped, "tapped"));
  ASSERT_TRUE(ScreenDriver::tap(CGPoint{160, 240}));
  MainLoop::advance(0.1);
  EXPECT_EQ(receiver->taps, 1);
  ASSERT_TRUE(ScreenDriver::drag(CGPoint{160, 240}, CGPoint{60, 240}));
  MainLoop::advance(0.1);
  EXPECT_EQ(receiver->taps, 1);
  receiver.reset();
  EXPECT_TRUE(ScreenDriver::tap(CGPoint{160, 240}));  // a delegate gone: nothing
}

TEST_F(GifShowViewTest, FilesThatGiveNoPictureLeaveTheViewEmptyAndClosed) {
  fs::path home = std::getenv("ZEPT_HOME");
  std::string zeroScreen = wideGif();
  zeroScreen[6] = zeroScreen[7] = zeroScreen[8] = zeroScreen[9] = 0;
  GIFSpec huge;
  huge.width = 1025, huge.height = 10;
  huge.palette = {0, 0xFFFFFF};
  GIFFrameSpec f;
  f.width = 1, f.height = 1, f.indices = {1};
  huge.frames = {f};
  for (const std::string& path :
       {homeFile("not.gif", "\x89PNG this is not a GIF"), homeFile("huge.gif", writeGIF(huge)),
        (fs::path(std::getenv("ZEPT_HOME")) / "missing.gif").string()}) {
    auto view = show(GifShowView::initWithPlayName(path, {{0, 0}, {320, 480}}));
    ASSERT_TRUE(view) << path;
    EXPECT_FALSE(view->vid()) << path;
    EXPECT_FALSE(view->animationTimer()) << path;
    view->removeFromSuperview();
  }
  // Each file was closed by the source that held it.
  EXPECT_EQ(openFilesNamed(home / "not.gif"), 0);
  EXPECT_EQ(openFilesNamed(home / "huge.gif"), 0);

  // A GIF that tells no size keeps the box it has.
  auto view =
      show(GifShowView::initWithPlayName(homeFile("zero.gif", zeroScreen), {{0, 0}, {320, 480}}));
  ASSERT_TRUE(view->vid());
  EXPECT_EQ(view->vid()->frameSize(), CGSizeZero);
  view->setTargetOrient(3);
  view->setAspectScale(true);
  EXPECT_EQ(view->sx(), 3);
  EXPECT_EQ(view->sy(), 2);
  EXPECT_EQ(view->rot(), -90);
}

TEST_F(GifShowViewTest, WithoutAGLContextThereIsNoView) {
  EAGLContext::setRefusesContexts(true);
  EXPECT_FALSE(
      GifShowView::initWithPlayName(homeFile("wide.gif", wideGif()), {{0, 0}, {320, 480}}));
  EAGLContext::setRefusesContexts(false);
  EXPECT_TRUE(GifShowView::initWithPlayName(homeFile("wide.gif", wideGif()), {{0, 0}, {320, 480}}));
}

TEST_F(GifShowViewTest, AVideoThatDoesNotLoopStopsByItselfAfterShowingItsLastFrame) {
  GIFSpec spec;
  spec.width = 2, spec.height = 1;
  spec.palette = {0x000000, 0xFF0000, 0x00FF00};
  for (int i = 1; i <= 2; ++i) {
    GIFFrameSpec f;
    f.width = 2, f.height = 1, f.indices = {uint8_t(i), uint8_t(i)};
    spec.frames.push_back(f);
  }
  auto context = EAGLContext::initWithAPI(kEAGLRenderingAPIOpenGLES1);
  EAGLContext::setCurrentContext(context);
  auto video = GifVideo::initWithSource(
      VideoSourceCreate(std::make_shared<VideoData>(writeGIF(spec))), context);
  ASSERT_TRUE(video);
  video->play(false);
  EXPECT_TRUE(video->playing());
  int uploads = 0;
  for (int i = 0; i < 1000 && (video->playing() || uploads < 2); ++i) {
    play(1.0 / 60, video);
    if (video->getFrame()) ++uploads;
  }
  EXPECT_FALSE(video->playing()) << uploads;
  EXPECT_EQ(uploads, 2);
  MainLoop::runUntil([] { return !isIdleTimerDisabled(*UIApplication::sharedApplication()); }, 1);
  EXPECT_FALSE(isIdleTimerDisabled(*UIApplication::sharedApplication()));
  EAGLContext::setCurrentContext(nullptr);
}
