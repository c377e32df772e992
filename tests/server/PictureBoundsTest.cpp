// The pictures the content server draws for any name under /pic/ and /img/, and the pictures
// readers upload: a name nobody else asks for costs a drawing and no memory kept past a bound;
// a drawing keeps no write, and so no read behind it, waiting; an upload's bytes are looked at
// with no lock of the service held.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "ServerTestFixture.h"
#include "server/PictureFactory.h"
#include "server/ServerCipher.h"
#include "support/HeapInUse.h"

namespace zept::server::testing {
namespace {

using Clock = std::chrono::steady_clock;

// The demo reader a test client binds, and a status of another author it comments on.
constexpr const char* kPictureTestReader = "2010000004";
constexpr const char* kStatusToCommentOn = "3589120000010087";

double millisecondsSinceStart(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double medianOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

class PictureBoundsTest : public ServerTest {
 protected:
  // A registered client bound to the demo reader, ready to write.
  void bindReader() {
    key = registerClient();
    ASSERT_EQ(true, postJSON("/Accounts/Bind.aspx", {{"keys", key}, {"std", kStd}},
                             {{"uid", kPictureTestReader}, {"token", "t"}})["ResultBoolean"]);
  }
  httplib::Client newClient() {
    httplib::Client c("127.0.0.1", server.port());
    c.set_read_timeout(20);
    return c;
  }
  std::string key;
};

// Each made-up name was drawn and kept for good: 2,000 names cost 36 MB that never came back.
// 2,400 start-up pictures of made-up names (18 KB each, 41 MB drawn) asked from four clients
// leave the server holding no more than the pictures' bound and a little.
TEST_F(PictureBoundsTest, PicturesOfMadeUpNamesAreNotKeptPastTheBound) {
  ASSERT_EQ(200, get("/img/startup/warm.jpg")->status);
  const size_t before = heapInUse();
  std::vector<std::future<size_t>> askers;
  for (int a = 0; a < 4; ++a)
    askers.push_back(std::async(std::launch::async, [this, a] {
      httplib::Client c = newClient();
      size_t drawn = 0;
      for (int i = 0; i < 600; ++i) {
        auto r =
            c.Get(("/img/startup/made-up-" + std::to_string(a) + "-" + std::to_string(i) + ".jpg")
                      .c_str());
        if (r && r->status == 200) drawn += r->body.size();
      }
      return drawn;
    }));
  size_t drawn = 0;
  for (auto& a : askers) drawn += a.get();
  const size_t after = heapInUse();
  std::printf("made-up pictures: %zu kB drawn, the heap %zd kB larger after them\n", drawn / 1024,
              (ssize_t(after) - ssize_t(before)) / 1024);
  ASSERT_GT(drawn, 2 * PictureFactory::kKeptBytes);
  EXPECT_LT(after, before + PictureFactory::kKeptBytes + (size_t(8) << 20));
}

// A picture let go is drawn again when it is asked again, and must be the same bytes (the
// channel list announces their MD5 sums): each kind drawn anew, by another factory, is the same.
TEST(PictureFactoryTest, EveryKindOfPictureDrawnAnewIsTheSameBytes) {
  PictureFactory one, other;
  EXPECT_TRUE(one.photoJPEG("again", 160, 120) == other.photoJPEG("again", 160, 120));
  EXPECT_TRUE(one.photoGIF("again", 160, 120) == other.photoGIF("again", 160, 120));
  EXPECT_TRUE(one.bannerJPEG("again", 290, 60) == other.bannerJPEG("again", 290, 60));
  EXPECT_TRUE(one.avatarPNG("again", "再") == other.avatarPNG("again", "再"));
  EXPECT_TRUE(one.channelPNG("navigation", 120, "再来", 2, 1) ==
              other.channelPNG("navigation", 120, "再来", 2, 1));
}

// Four clients asking made-up animated pictures held a write 1.2 to 2.2 s, and every read behind
// it as long: each was drawn under the lock reads share.  A write beside them now waits for no
// drawing: it takes a fraction of the time a drawing beside it takes, in the same run.
TEST_F(PictureBoundsTest, AWriteIsNotHeldBehindPicturesBeingDrawn) {
  bindReader();
  std::atomic<bool> done = false;
  std::atomic<int> drawn = 0;
  std::vector<std::future<std::vector<double>>> askers;
  for (int a = 0; a < 4; ++a)
    askers.push_back(std::async(std::launch::async, [&, a] {
      httplib::Client c = newClient();
      std::vector<double> times;
      for (int i = 0; !done; ++i) {
        const Clock::time_point start = Clock::now();
        auto r = c.Get(
            ("/pic/large/beside-" + std::to_string(a) + "-" + std::to_string(i) + ".gif").c_str());
        if (r && r->status == 200) times.push_back(millisecondsSinceStart(start));
        ++drawn;
      }
      return times;
    }));
  // The drawings are under way before the first write.
  while (drawn < 4) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::vector<double> writes;
  for (int i = 0; i < 12; ++i) {
    const Clock::time_point start = Clock::now();
    Json reply = postJSON("/Operates/StatusesComment.aspx", {{"keys", key}, {"std", kStd}},
                          {{"blog_id", kStatusToCommentOn}, {"content", "第" + std::to_string(i)}});
    writes.push_back(millisecondsSinceStart(start));
    EXPECT_TRUE(reply.contains("id")) << reply;
  }
  done = true;
  std::vector<double> drawings;
  for (auto& a : askers) {
    std::vector<double> times = a.get();
    drawings.insert(drawings.end(), times.begin(), times.end());
  }
  ASSERT_FALSE(drawings.empty());
  std::printf("beside four clients drawing: a drawing %.1f ms, a write %.1f ms (medians)\n",
              medianOf(drawings), medianOf(writes));
  EXPECT_LT(medianOf(writes), medianOf(drawings) / 4);
}

// The channel list drew its channels' images (for their MD5 sums) under the lock reads share,
// so a write beside the first list after a start, or after a channel's images changed, waited
// for all of its drawings.  They are drawn with the lock let go: a write made while a list draws
// every image anew takes a fraction of the time such a list takes, in the same run, and each
// list announces the sums of the pictures served.
TEST_F(PictureBoundsTest, AWriteIsNotHeldBehindTheChannelListDrawingItsImages) {
  bindReader();
  const std::vector<int> channels = {101, 102, 103, 104, 105};
  const std::vector<std::string> kinds = {"icon", "background", "navigation", "tuijian",
                                          "tuijian_theme1"};
  const std::string path = "/Channels/ChannelListV2.aspx";
  std::vector<double> lists, writes;
  Json last;
  for (int edition = 1; edition <= 8; ++edition) {
    for (int id : channels)
      for (const std::string& kind : kinds) server.setChannelImageEdition(id, kind, edition);
    auto list = std::async(std::launch::async, [&] {
      httplib::Client c = newClient();
      const Clock::time_point start = Clock::now();
      auto r = c.Get((path + "?keys=" + key + "&std=2.0&is2x=1").c_str());
      const double took = millisecondsSinceStart(start);
      return std::pair{took, r && r->status == 200 ? Json::parse(r->body, nullptr, false) : Json()};
    });
    // The list has come and draws: a write now.
    ASSERT_TRUE(server.waitForRequests(path, size_t(edition)));
    const Clock::time_point start = Clock::now();
    Json reply = postJSON(
        "/Operates/StatusesComment.aspx", {{"keys", key}, {"std", kStd}},
        {{"blog_id", kStatusToCommentOn}, {"content", "列表旁" + std::to_string(edition)}});
    writes.push_back(millisecondsSinceStart(start));
    EXPECT_TRUE(reply.contains("id")) << reply;
    auto [took, answer] = list.get();
    ASSERT_TRUE(answer.is_array());
    lists.push_back(took);
    last = answer;
  }
  std::printf(
      "beside a channel list drawing its images: a list %.1f ms, a write %.1f ms (medians)\n",
      medianOf(lists), medianOf(writes));
  EXPECT_LT(medianOf(writes), medianOf(lists) / 4);
  // The last list's sums are those of the pictures served now.
  size_t checked = 0;
  for (const Json& c : last) {
    if (c.value("ID", 0) < 100) continue;
    for (auto [url, md5] : {std::pair<const char*, const char*>{"Logo", "LogoMD5"},
                            {"Background", "BackMD5"},
                            {"NaviTitle", "NaviMD5"},
                            {"ChannelTitle", "ChannelMD5"},
                            {"NightImg", "NightMD5"}}) {
      const std::string address = c.value(url, "");
      auto image = get(address.substr(server.baseURL().size()));
      ASSERT_TRUE(image && image->status == 200) << address;
      std::string sum = md5Hex(image->body);
      for (char& x : sum) x = static_cast<char>(std::toupper(static_cast<unsigned char>(x)));
      EXPECT_EQ(sum, c.value(md5, "")) << address;
      ++checked;
    }
  }
  EXPECT_EQ(channels.size() * kinds.size(), checked);
}

// A picture post's bytes were read under the lock every read shares, taken alone.  They are read
// with no lock held: while a write holds that lock, an upload that is no picture is refused.
TEST_F(PictureBoundsTest, AnUploadThatIsNoPictureIsRefusedWithoutTheServicesLock) {
  bindReader();
  std::promise<void> answered;
  std::future<void> letGo = answered.get_future();
  std::promise<void> held;
  auto holder = std::async(std::launch::async, [&] {
    server.whileLocked([&] {
      held.set_value();
      letGo.wait_for(std::chrono::seconds(10));
    });
  });
  held.get_future().wait();
  const std::string page =
      "<html><body><script>alert(1)</script></body></html>" + std::string(200000, ' ');
  httplib::MultipartFormDataItems upload = {{"content", "新品到店", "", ""},
                                            {"imgfile", page, "a.jpg", "image/jpeg"}};
  httplib::Client c = newClient();
  c.set_read_timeout(5);
  auto r = c.Post(("/Operates/StatusesUpload.aspx?keys=" + key + "&std=2.0").c_str(), upload);
  answered.set_value();
  holder.get();
  ASSERT_TRUE(r);
  Json reply = Json::parse(r->body, nullptr, false);
  EXPECT_EQ(false, reply.value("ResultBoolean", true));
  EXPECT_EQ("图片格式不支持，请上传JPEG、PNG或GIF图片", reply.value("ResultMsg", ""));
}

}  // namespace
}  // namespace zept::server::testing
