// The pictures the content server draws for any name under /pic/ and /img/, and the pictures
// readers upload: a name nobody else asks for costs a drawing and no memory kept past a bound;
// a drawing keeps no write, and so no read behind it, waiting; an upload's bytes are looked at
// with no lock of the service held.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "ServerTestFixture.h"
#include "server/PictureFactory.h"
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
        auto r = c.Get(("/img/startup/made-up-" + std::to_string(a) + "-" + std::to_string(i) +
                        ".jpg")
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

// The pictures kept for the longest were let go first: one asked again is the same picture.
TEST(PictureFactoryTest, APictureDrawnAgainAfterItWentIsTheSamePicture) {
  PictureFactory pictures;
  const std::string first = pictures.photoGIF("again", 160, 120);
  for (int i = 0; size_t(i) * 7000 < 2 * PictureFactory::kKeptBytes; ++i)
    pictures.photoGIF("other-" + std::to_string(i), 160, 120);
  EXPECT_TRUE(first == pictures.photoGIF("again", 160, 120));
}

// Four clients asking made-up animated pictures held a write 1.2 to 2.2 s, and every read behind
// it as long: each was drawn under the lock reads share, one at a time.  A write beside them now
// waits for no drawing: its time is a fraction of one drawing's, measured in the same run.
TEST_F(PictureBoundsTest, AWriteIsNotHeldBehindPicturesBeingDrawn) {
  bindReader();
  std::vector<double> drawings;
  for (int i = 0; i < 3; ++i) {
    const Clock::time_point start = Clock::now();
    ASSERT_EQ(200, get("/pic/large/alone-" + std::to_string(i) + ".gif")->status);
    drawings.push_back(millisecondsSinceStart(start));
  }
  std::atomic<bool> done = false;
  std::atomic<int> drawn = 0;
  std::vector<std::future<void>> askers;
  for (int a = 0; a < 4; ++a)
    askers.push_back(std::async(std::launch::async, [&, a] {
      httplib::Client c = newClient();
      for (int i = 0; !done; ++i) {
        auto r = c.Get(("/pic/large/beside-" + std::to_string(a) + "-" + std::to_string(i) + ".gif")
                           .c_str());
        if (r && r->status == 200) ++drawn;
      }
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
  for (auto& a : askers) a.get();
  std::printf("a drawing alone: %.1f ms; a write beside four clients drawing: %.1f ms (median)\n",
              medianOf(drawings), medianOf(writes));
  EXPECT_LT(medianOf(writes), medianOf(drawings) / 2);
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
  const std::string page = "<html><body><script>alert(1)</script></body></html>" +
                           std::string(200000, ' ');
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
