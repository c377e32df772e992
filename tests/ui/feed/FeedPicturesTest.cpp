// The feed item view's pictures: cached thumbnails and their GIF badge, downloads restarted
// against a loopback server into the image cache, what a finished, failed or stopped download
// does, the medium-picture handler of the detail layouts, and the link and name tests.
#include <gtest/gtest.h>

#include "FeedTestSupport.h"
#include "Foundation/NSURL.h"
#include "UIKit/UIImageView.h"
#include "net/http/HXHTTPRequest.h"
#include "support/TestHTTPServer.h"
#include "support/TestImages.h"
#include "ui/framework/UIButtonView.h"

namespace {

using feedtest::FeedTest;
using feedtest::inCache;
using feedtest::pngBytes;
using feedtest::putInCache;
using feedtest::status;
using testsupport::TestHTTPReply;
using testsupport::TestHTTPServer;

std::string red() {
  return pngBytes(CGSizeMake(80, 40), UIColor::redColor());
}

class FeedPicturesTest : public FeedTest {
 protected:
  // A status whose thumbnail is the address, with its row built with downloads held back.
  std::shared_ptr<UIHomeViewCell> row(const std::string& address, long index = 3) {
    item = status("图片新闻");
    item->thumbnailPic = address;
    return build(item, ListKind::EditorSuggestion, index, false);
  }
  StatusPtr item;
};

// Each case writes the cache file before the row is built, so the build finds the picture already
// there and never shows the placeholder; the GIF check matches the address suffix in any letter
// case or the bytes' first byte, and a PNG at an address without an extension gets type 2 and no
// badge.
TEST_F(FeedPicturesTest, ACachedThumbnailIsShownFittedAndAGIFGetsItsBadge) {
  struct Case {
    std::string address;
    std::string bytes;
    int imageType;
  } cases[] = {
      {"http://img.example/a.GIF", red(), 1},                       // by the address, any case
      {"http://img.example/noext1", writeGIF(threeFrameGIF()), 1},  // by the file's first byte
      {"http://img.example/noext2", red(), 2},
  };
  for (const auto& c : cases) {
    putInCache(c.address, c.bytes);
    auto view = row(c.address);
    EXPECT_EQ(item->imageType, c.imageType) << c.address;
    auto button = std::dynamic_pointer_cast<UIButtonView>(view->viewWithTag(45));
    ASSERT_TRUE(button && button->image());
    EXPECT_NE(button->image()->name(), "loadImg.png");
    auto badge = view->viewWithTag(81);
    // The badge is expected as a 30-point square at (20, 20) laid on the thumbnail button itself,
    // not on the row.
    if (c.imageType == 1) {
      ASSERT_TRUE(badge) << c.address;
      EXPECT_EQ(badge->frame(), CGRectMake(20, 20, 30, 30));
      EXPECT_EQ(badge->superview(), button);
      EXPECT_EQ(std::dynamic_pointer_cast<UIImageView>(badge)->image()->name(), "gifIcon");
    } else {
      EXPECT_FALSE(badge) << c.address;
    }
  }
}

// The 80 by 40 picture fitted into 50 by 50 is limited by its width: 50 wide and 25 high keeps its
// 2:1 shape, and the expected size doubles when isIphone4 holds.
TEST_F(FeedPicturesTest, PicturesAreFittedInto50PointsKeepingTheirShape) {
  auto wide = UIImage::imageWithData(red());
  auto fitted = UIHomeViewCell::processImage(wide, 50, 50);
  CGSize expected = NSGlobe::getEngine()->isIphone4() ? CGSizeMake(100, 50) : CGSizeMake(50, 25);
  EXPECT_EQ(fitted->size(), expected);
  auto tall = UIImage::imageWithData(pngBytes(CGSizeMake(20, 200), UIColor::blueColor()));
  // The 20 by 200 picture into 290 by 100 is limited by its height instead: 100 high, so 10 wide.
  CGSize t = UIHomeViewCell::processImage(tall, 290, 100)->size();
  EXPECT_EQ(t.height, NSGlobe::getEngine()->isIphone4() ? 200 : 100);
}

// A picture of stripes, a third of them half transparent, so that fitting mixes its pixels;
// `shift` moves them.
std::string stripes(int shift) {
  UIGraphicsBeginImageContextWithOptions(CGSizeMake(160, 120), false, 1);
  auto ctx = UIGraphicsGetCurrentContext();
  for (int x = 0; x < 160; x += 7) {
    // x steps by 7, so the stripes at x 0, 21, 42 and so on (x divisible by 3) are half
    // transparent, and `shift` changes which stripes get the brighter green.
    ctx->setFillColorWithColor(UIColor::colorWithRed((x * 3 % 256) / 255.0,
                                                     (x + shift) % 3 ? 0.2 : 0.9, 0.5,
                                                     x % 3 ? 1.0 : 0.5)
                                   ->CGColor());
    // Stripes 4.5 points wide on a scale-1 context end halfway into a pixel, so their edges blend
    // and any change in how fitting samples them shows in the bytes.
    ctx->fillRect(CGRectMake(x + shift, (x * 5) % 40, 4.5, 80));
  }
  auto image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return *UIImagePNGRepresentation(image);
}

// Compares raw bitmap bytes, which is stricter than comparing sizes; an absent image or bitmap
// gives an empty string.
std::string pixelsOf(const std::shared_ptr<UIImage>& image) {
  return image && image->CGImage() ? std::string(image->CGImage()->dataProvider()->data())
                                   : std::string();
}

TEST_F(FeedPicturesTest, AThumbnailKeptBesideItsPictureIsTheSameAndFollowsAChangedPicture) {
  const std::string address = "http://img.example/kept.png";
  auto kept = UIFilePath::keptThumbnailPath(*UIFilePath::getImageWithPath(address));
  // The second pass overwrites the cached picture with shifted stripes, so a kept thumbnail from
  // the first pass must be replaced rather than reused.
  for (int shift : {0, 3}) {
    putInCache(address, stripes(shift));
    // The freshly fitted picture is the reference that both the drawn and the read-back thumbnail
    // must equal.
    auto fresh = UIHomeViewCell::pressImage(UIHomeViewCell::cachedImage(address));
    ASSERT_TRUE(fresh);
    auto drawn = UIHomeViewCell::cachedThumbnail(address).value_or(nullptr);  // drawn, kept
    ASSERT_TRUE(NSFileManager::defaultManager().fileExistsAtPath(kept));
    auto read = UIHomeViewCell::cachedThumbnail(address).value_or(nullptr);  // the kept file
    // Size, scale, bitmap layout and every pixel must match, so a kept file that is decoded
    // differently from a fresh fit fails here.
    for (const auto& thumbnail : {drawn, read}) {
      ASSERT_TRUE(thumbnail);
      EXPECT_EQ(thumbnail->size(), fresh->size());
      EXPECT_EQ(thumbnail->scale(), fresh->scale());
      EXPECT_EQ(thumbnail->CGImage()->bitmapInfo(), fresh->CGImage()->bitmapInfo());
      EXPECT_TRUE(pixelsOf(thumbnail) == pixelsOf(fresh)) << "shift " << shift;
    }
    // The row shows it.
    auto button = std::dynamic_pointer_cast<UIButtonView>(row(address)->viewWithTag(45));
    ASSERT_TRUE(button);
    EXPECT_TRUE(pixelsOf(button->image()) == pixelsOf(fresh));
  }
  // A damaged kept file is drawn again; a picture that is gone has no thumbnail.
  ASSERT_TRUE(NSFileManager::defaultManager().createFileAtPath(kept, "zthumb2"));
  EXPECT_TRUE(pixelsOf(UIHomeViewCell::cachedThumbnail(address).value_or(nullptr)) ==
              pixelsOf(UIHomeViewCell::pressImage(UIHomeViewCell::cachedImage(address))));
  NSFileManager::defaultManager().removeItemAtPath(*UIFilePath::getImageWithPath(address));
  EXPECT_FALSE(UIHomeViewCell::cachedThumbnail(address));
}

// Index 7 is passed so the delegate's report can be checked for the row {0, 7}.
TEST_F(FeedPicturesTest, ARestartFetchesAnUncachedThumbnailAndReportsTheRow) {
  TestHTTPServer server;
  TestHTTPReply reply;
  reply.contentType = "image/png";
  reply.body = red();
  server.on("/thumb/1", reply);
  std::string address = server.url("/thumb/1");
  auto view = row(address, 7);
  // The row was built with downloads held back, so nothing is requested or reported until the
  // restart.
  EXPECT_FALSE(view->picRequest());
  EXPECT_TRUE(delegate->calls.empty());

  view->reStartDownload();
  ASSERT_TRUE(view->picRequest());
  EXPECT_EQ(view->picRequest()->timeOutSeconds(), 60);
  EXPECT_TRUE(view->isStartDownload());
  // Runs the loop until the download is reported, which happens only after the picture has been
  // written to the cache.
  ASSERT_TRUE(MainLoop::runUntil([&] { return !delegate->downloads.empty(); }));
  EXPECT_EQ(delegate->calls, std::vector<std::string>{"DownloadOver {0, 7}"});
  EXPECT_EQ(server.lastRequest().header("User-Agent"), "ZeptMobileAgent_iphone");
  EXPECT_TRUE(inCache(address));
  // A finished request is dropped from the row.
  EXPECT_FALSE(view->picRequest());

  // The row built again finds it cached; a restart then starts nothing.
  auto rebuilt = row(address, 7);
  EXPECT_NE(std::dynamic_pointer_cast<UIButtonView>(rebuilt->viewWithTag(45))->image()->name(),
            "loadImg.png");
  // With the picture already cached, a restart starts no request, and the server still counts a
  // single request.
  rebuilt->reStartDownload();
  EXPECT_FALSE(rebuilt->picRequest());
  EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(FeedPicturesTest, ADownloadThatIsNoPictureKeepsThePlaceholderAndItsRequest) {
  TestHTTPServer server;
  server.on("/thumb/bad", TestHTTPReply::text("not a picture"));
  auto view = row(server.url("/thumb/bad"));
  view->reStartDownload();
  auto request = view->picRequest();
  ASSERT_TRUE(request);
  // Waits for the request to finish, then pumps once more so that its completion handling runs
  // before the checks.
  ASSERT_TRUE(MainLoop::runUntil([&] { return request->isFinished(); }));
  MainLoop::pump();
  EXPECT_TRUE(delegate->calls.empty());
  EXPECT_EQ(view->picRequest(), request);  // a rebuilt row tries again
  view->reStartDownload();                 // this one does not
  EXPECT_EQ(view->picRequest(), request);
  // The failed request stays on the row, and this stops the row's own restart from fetching it
  // again.
  EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(FeedPicturesTest, AStoppedViewHearsNothingOfItsDownloads) {
  TestHTTPServer server;
  TestHTTPReply slow;
  slow.contentType = "image/png";
  slow.body = red();
  // The 0.3-second delay keeps the request in flight while the view is stopped.
  slow.delaySeconds = 0.3;
  server.on("/thumb/slow", slow);
  auto view = row(server.url("/thumb/slow"));
  view->reStartDownload();
  ASSERT_TRUE(view->picRequest());
  // Waiting until the server has the request makes sure the stop cancels a request that is really
  // under way.
  ASSERT_TRUE(server.waitForRequests(1));
  view->stopAllRequest();
  EXPECT_FALSE(view->picRequest());
  EXPECT_FALSE(view->weiboitem());
  EXPECT_FALSE(view->cellDelegate());
  // The predicate is never true, so the loop runs the whole 0.8 seconds, well past the reply's
  // delay, and any late callback would have been recorded.
  MainLoop::runUntil([] { return false; }, 0.8);
  EXPECT_TRUE(delegate->calls.empty());
}

TEST_F(FeedPicturesTest, AFinishedMediumPictureClearsOnlyItsOwnField) {
  putInCache("http://img.example/m1.jpg", red());
  auto view = row("http://img.example/m1.jpg");
  auto make = [](const std::string& address) {
    auto r = HXHTTPRequest::requestWithURL(NSURL::URLWithString(address));
    r->setDownloadDestinationPath(*UIFilePath::getImageWithPath(address));
    return r;
  };
  auto own = make("http://img.example/m1.jpg");
  auto reposted = make("http://img.example/m2.jpg");
  view->setPicRequest(own);
  view->setRePicRequest(reposted);
  // Only the request passed in is cleared: the repost's request stays, and the delegate is asked
  // once to refresh the detail.
  view->midpicFinish(own);
  EXPECT_EQ(delegate->calls, std::vector<std::string>{"refreshDetail"});
  EXPECT_FALSE(view->picRequest());
  EXPECT_EQ(view->rePicRequest(), reposted);
}

// Locations count UTF-16 units: in "a育儿观察_x，好" each Chinese character is one unit, so the
// full-width comma sits at 7, and the emoji's second unit sits at 1; isHttpString reaching the end
// reports the length (28), while isAtString without an ending character, or with one at the start,
// reports NSNotFound.
TEST(FeedLinkTest, LinksAndNamesEndAtTheFirstCharacterOutsideTheirSet) {
  struct Case {
    NSRange (*test)(std::string_view);
    const char* text;
    size_t location;
  } cases[] = {
      {UIHomeViewCell::isHttpString, "http://abcde z", 12},
      {UIHomeViewCell::isHttpString, "http://t.ziza.example/Mb7kQ2", 28},
      {UIHomeViewCell::isHttpString, "h", NSNotFound},
      {UIHomeViewCell::isHttpString, "http://a.b/c，好", 12},
      {UIHomeViewCell::isAtString, "abcd:", 4},
      {UIHomeViewCell::isAtString, "abcd", NSNotFound},
      {UIHomeViewCell::isAtString, ":abcd", NSNotFound},
      {UIHomeViewCell::isAtDrawString, "a育儿观察_x，好", 7},
      {UIHomeViewCell::isAtDrawString, "a育儿", NSNotFound},
      {UIHomeViewCell::isAtDrawString, "😀x", 1},  // a pair's second unit is outside
  };
  for (const auto& c : cases) EXPECT_EQ(c.test(c.text).location, c.location) << c.text;
}

// Accepted are plain http links on that one host whose path is 5 or 6 letters and digits; 4 or 9
// characters, an underscore, another host or https are refused.
TEST(FeedLinkTest, OnlyThePlatformsShortLinksCount) {
  EXPECT_TRUE(UIHomeViewCell::isShortLink("http://t.ziza.example/Mb7kQ2"));
  EXPECT_TRUE(UIHomeViewCell::isShortLink("http://t.ziza.example/abcde"));
  EXPECT_FALSE(UIHomeViewCell::isShortLink("http://t.ziza.example/abcd"));
  EXPECT_FALSE(UIHomeViewCell::isShortLink("http://t.ziza.example/abcdefghi"));
  EXPECT_FALSE(UIHomeViewCell::isShortLink("http://t.ziza.example/ab_cde"));
  EXPECT_FALSE(UIHomeViewCell::isShortLink("http://other.example/Mb7kQ2"));
  EXPECT_FALSE(UIHomeViewCell::isShortLink("https://t.ziza.example/Mb7kQ2"));
}

}  // namespace
