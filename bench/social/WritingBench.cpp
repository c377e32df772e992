// The writing screens' heavy steps beside their plain peers, each pair timed side by side in
// every iteration (alternating order) so that the machine's load cannot sway their ratio; the
// counters are the ratios of the medians, wall and CPU.  The single steps are out of line so
// that an instruction count (callgrind --toggle-collect) can take either by its name.
//
// - Attaching a 3,264 × 2,448 photo (decode, scale to 640 wide, encode, decode again) over the
//   same steps in plain libjpeg and Cairo.  Aim: at most 1.5 times.  Checked after the timing:
//   the last photo of each side, the same pixels.
// - Placing 2,000 friends that arrive in ten pages of 200 into the 28 sections, over parsing
//   those pages alone.  Aim: the placing adds at most as much as the parsing costs (ratio of
//   the whole handling to the parsing at most 2).  Checked after the timing: every section of
//   the last screen holds the friends of its letter, in the order the pages gave them.
// - One search over the 2,000 friends ("zs", matched by prefix, then by initials) over a plain
//   case-insensitive prefix scan of their names.  Aim: at most 4 times.  Checked after the
//   timing: the last search found the friends named 张三 and 赵三, in their order.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <jpeglib.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/NSThread.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImage.h"
#include "core/UIBkImageView.h"
#include "model/ZizaJsonStatusParser.h"
#include "screens/social/UIFriendListViewCtrl.h"
#include "screens/social/UITabWriteViewCtrl.h"
#include "support/Aims.h"
#include "support/MainLoop.h"
#include "support/SamePixels.h"
#include "support/SideBySide.h"
#include "support/TemporaryFolder.h"
#include "support/WrongResult.h"

namespace {

using zeptbench::sideBySide;

// A fresh app home for what the screens write.
void ensureHome() {
  static const bool done = [] {
    zeptbench::temporaryAppHome();
    MainLoop::install();
    return true;
  }();
  (void)done;
}

// ---- the photo --------------------------------------------------------------------------------

// A camera-sized JPEG with some detail in it.
const std::string& cameraJpeg() {
  static const std::string bytes = [] {
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(3264, 2448), true, 1);
    for (int i = 0; i < 24; ++i) {
      UIColor::colorWithRed(0.1 + i * 0.03, 0.5, 0.9 - i * 0.03, 1)->setFill();
      UIRectFill(CGRectMake(i * 136, (i * 97) % 2448, 136, 2448 - (i * 97) % 2448));
    }
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return UIImageJPEGRepresentation(image, 0.9).value_or("");
  }();
  return bytes;
}

// Both photo steps give the pixel size of the photo they end with, which must agree.
using PixelSize = std::pair<size_t, size_t>;

// Each photo step leaves the photo it ended with for the check after the timing, letting go of
// the one before first (as that went when its step ended, before the next one began).
[[gnu::noinline]] PixelSize attachPhotoOnce(const std::string& jpeg,
                                            std::shared_ptr<UIImage>& photo) {
  photo.reset();
  photo = UITabWriteViewCtrl::bressImage(UIImage::imageWithData(jpeg));
  benchmark::DoNotOptimize(photo);
  CGImageRef pixels = photo ? photo->CGImage() : nullptr;
  return pixels ? PixelSize{pixels->width(), pixels->height()} : PixelSize{};
}

// Plain libjpeg: the decoded BGRX pixels in a Cairo surface.
cairo_surface_t* plainDecode(const std::string& jpeg) {
  jpeg_decompress_struct d{};
  jpeg_error_mgr err{};
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
  jpeg_read_header(&d, TRUE);
  d.out_color_space = JCS_EXT_BGRX;
  jpeg_start_decompress(&d);
  cairo_surface_t* s =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(d.output_width), int(d.output_height));
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  while (d.output_scanline < d.output_height) {
    unsigned char* row = data + long(d.output_scanline) * stride;
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  cairo_surface_mark_dirty(s);
  return s;
}

std::string plainEncode(cairo_surface_t* s, int quality) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = unsigned(cairo_image_surface_get_width(s));
  c.image_height = unsigned(cairo_image_surface_get_height(s));
  c.input_components = 4;
  c.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  while (c.next_scanline < c.image_height) {
    unsigned char* row = data + long(c.next_scanline) * stride;
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::string bytes(reinterpret_cast<char*>(out), size);
  free(out);
  return bytes;
}

[[gnu::noinline]] PixelSize plainPhotoOnce(const std::string& jpeg, cairo_surface_t*& photo) {
  if (photo) cairo_surface_destroy(photo);
  photo = nullptr;
  cairo_surface_t* full = plainDecode(jpeg);
  const double w = cairo_image_surface_get_width(full), h = cairo_image_surface_get_height(full);
  const int W = 640, H = int(h / w * W + 0.5);
  cairo_surface_t* small = cairo_image_surface_create(CAIRO_FORMAT_RGB24, W, H);
  cairo_t* cr = cairo_create(small);
  cairo_scale(cr, W / w, H / h);
  cairo_set_source_surface(cr, full, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  const std::string encoded = plainEncode(small, 90);
  cairo_surface_t* again = plainDecode(encoded);
  benchmark::DoNotOptimize(again);
  const PixelSize size{size_t(cairo_image_surface_get_width(again)),
                       size_t(cairo_image_surface_get_height(again))};
  photo = again;
  cairo_surface_destroy(small);
  cairo_surface_destroy(full);
  return size;
}

void BM_AttachPhotoOverPlainLibjpegAndCairo(benchmark::State& state) {
  ensureHome();
  UIBkImageView::changeCurIntSelect(0, 5);
  const std::string& jpeg = cameraJpeg();
  std::shared_ptr<UIImage> ours;
  cairo_surface_t* plain = nullptr;
  sideBySide(
      state, [&] { return attachPhotoOnce(jpeg, ours); },
      [&] { return plainPhotoOnce(jpeg, plain); });
  // The last photo of each side: the same pixels.
  if (plain) {
    CGImageRef pixels = ours ? ours->CGImage() : nullptr;
    zeptbench::failOnWrongResult(
        state,
        zeptbench::differingPixels(
            "the attached photo beside plain libjpeg and Cairo's", zeptbench::pixelsOf(plain),
            pixels ? zeptbench::pixelsOf(pixels->surface()) : zeptbench::Pixels{}));
    cairo_surface_destroy(plain);
  }
}
BENCHMARK(BM_AttachPhotoOverPlainLibjpegAndCairo)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// ---- the friends ------------------------------------------------------------------------------

// A friend as the pages give it, and as the screen's rows must show it.
struct Friend {
  int64_t id = 0;
  std::string screenName, name, avatar;
  char initial = 0;  // the initial of the screen name's first character, upper case
  bool operator==(const Friend& o) const {
    return id == o.id && screenName == o.screenName && name == o.name && avatar == o.avatar;
  }
};

std::string shownFriend(const Friend& f) {
  return std::to_string(f.id) + " \"" + f.screenName + "\" (" + f.name + ", " + f.avatar + ")";
}

// The 2,000 friends: three in every four of a family name (the initials of 张三 and 赵三 are
// "zs"), the others "user<n>".
const std::vector<Friend>& friends() {
  static const std::vector<Friend> all = [] {
    static const std::pair<const char*, char> kFamily[] = {{"张", 'Z'}, {"王", 'W'}, {"李", 'L'},
                                                           {"赵", 'Z'}, {"陈", 'C'}, {"刘", 'L'},
                                                           {"杨", 'Y'}, {"黄", 'H'}};
    std::vector<Friend> out;
    for (int n = 0; n < 2000; ++n) {
      const auto& [family, initial] = kFamily[n % 8];
      const bool named = n % 3 != 0;
      out.push_back(
          {3200000000LL + n,
           named ? std::string(family) + "三" + std::to_string(n) : "user" + std::to_string(n),
           "n" + std::to_string(n), "http://img.example/" + std::to_string(n) + ".png",
           named ? initial : 'U'});
    }
    return out;
  }();
  return all;
}

// Ten platform pages of 200 friends; every page names a further one, so nothing is cached.
const std::vector<std::string>& friendPages() {
  static const std::vector<std::string> pages = [] {
    std::vector<std::string> out;
    for (int p = 0; p < 10; ++p) {
      std::string t = "{\"users\":[";
      for (int i = 0; i < 200; ++i) {
        const Friend& f = friends()[size_t(p * 200 + i)];
        if (i) t += ",";
        t += "{\"id\":" + std::to_string(f.id) + ",\"screen_name\":\"" + f.screenName +
             "\",\"name\":\"" + f.name + "\",\"profile_image_url\":\"" + f.avatar +
             "\",\"followers_count\":12}";
      }
      t += "],\"next_cursor\":" + std::to_string((p + 1) * 200) + "}";
      out.push_back(std::move(t));
    }
    return out;
  }();
  return pages;
}

// A friend as a row keeps it: a platform friend record keeps no id.
Friend kept(Friend f) {
  f.id = 0;
  return f;
}

// A screen's rows as friends: a row shows the screen name as its name, the friend's name as
// its nick.
std::vector<Friend> friendsOf(const std::vector<std::shared_ptr<NSPeopleItem>>& rows) {
  std::vector<Friend> out;
  for (const auto& row : rows) out.push_back({row->userId, row->name, row->nick, row->url});
  return out;
}

// What is wrong with the placed friends: every section of the index holds the friends whose
// screen names begin with its letter, in the order they came.
std::string wrongSections(const UIFriendListViewCtrl& screen) {
  const auto& sections = screen.sectionArray();
  if (sections.size() != UIFriendListViewCtrl::kSections)
    return std::to_string(sections.size()) + " sections";
  for (size_t i = 0; i < sections.size(); ++i) {
    std::vector<Friend> expected;
    for (const Friend& f : friends())
      if (UIFriendListViewCtrl::kIndex[i] == f.initial) expected.push_back(kept(f));
    const std::string wrong =
        zeptbench::differingItems(std::string("friends under ") + UIFriendListViewCtrl::kIndex[i],
                                  expected, friendsOf(sections[i]), shownFriend);
    if (!wrong.empty()) return wrong;
  }
  return {};
}

// Both friend steps give the friends they ended with, which must agree.
[[gnu::noinline]] size_t parseFriendPagesOnce() {
  size_t friends = 0;
  for (const auto& page : friendPages()) {
    auto list = ZizaJsonStatusParser::parseToFriend(page);
    benchmark::DoNotOptimize(list);
    if (list) friends += list->info.size();
  }
  return friends;
}

[[gnu::noinline]] std::shared_ptr<UIFriendListViewCtrl> placeFriendPagesOnce() {
  auto screen = UIFriendListViewCtrl::initWithNibName("UIFriendListViewCtrl");
  const auto& pages = friendPages();
  screen->requestFansOk(Value(pages[0]));
  for (size_t p = 1; p < pages.size(); ++p) screen->requestMoreFansOk(Value(pages[p]));
  cancelPreviousPerformRequestsWithTarget(screen);
  return screen;
}

void BM_PlaceFriendsOverParsingThem(benchmark::State& state) {
  ensureHome();
  // The screen of the last step, kept for the check after the timing.
  std::shared_ptr<UIFriendListViewCtrl> screen;
  sideBySide(
      state,
      [&] {
        screen.reset();  // as the screen went when its step ended
        screen = placeFriendPagesOnce();
        return screen->dataArray() ? screen->dataArray()->info.size() : 0;
      },
      [] { return parseFriendPagesOnce(); });
  if (screen) zeptbench::failOnWrongResult(state, wrongSections(*screen));
}
BENCHMARK(BM_PlaceFriendsOverParsingThem)->Unit(benchmark::kMillisecond)->MinTime(2.0);

[[gnu::noinline]] size_t searchFriendsOnce(const std::shared_ptr<UIFriendListViewCtrl>& screen) {
  screen->searchBarSearchButtonClicked(screen->searchBar());
  return screen->filteredArray().size();
}

[[gnu::noinline]] size_t prefixScanOnce(const std::vector<std::string>& names,
                                        const std::string& query) {
  size_t found = 0;
  for (const auto& name : names)
    if (name.size() >= query.size() &&
        std::equal(query.begin(), query.end(), name.begin(),
                   [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
      ++found;
  return found;
}

void BM_SearchFriendsOverAPrefixScan(benchmark::State& state) {
  ensureHome();
  auto screen = placeFriendPagesOnce();
  screen->searchBar()->setText("zs");
  std::vector<std::string> names;
  for (const auto& user : screen->dataArray()->info) names.push_back(user->nick);
  // What an untimed search finds ("zs" matches the initials of names as 张三 and 赵三):
  // every timed search must find the same friends.
  const size_t expected = searchFriendsOnce(screen);
  size_t found = 0;
  bool same = true;
  sideBySide(
      state,
      [&] {
        found = searchFriendsOnce(screen);
        same = same && found == expected;
      },
      [&] { benchmark::DoNotOptimize(prefixScanOnce(names, "zs")); });
  state.counters["found"] = double(found);
  if (expected == 0 || !same) state.SkipWithError("the search did not find the same friends");
  // What the last search found: the friends named 张三 and 赵三, in the order they came.
  std::vector<Friend> named;
  for (const Friend& f : friends())
    if (f.screenName.starts_with("张三") || f.screenName.starts_with("赵三"))
      named.push_back(kept(f));
  zeptbench::failOnWrongResult(
      state, zeptbench::differingItems("friends found for \"zs\"", named,
                                       friendsOf(screen->filteredArray()), shownFriend));
}
BENCHMARK(BM_SearchFriendsOverAPrefixScan)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

const zeptbench::Aims kWritingAims{
    {"BM_AttachPhotoOverPlainLibjpegAndCairo", "wall_ratio", zeptbench::atMost(1.5)},
    {"BM_PlaceFriendsOverParsingThem", "wall_ratio", zeptbench::atMost(2)},
    {"BM_SearchFriendsOverAPrefixScan", "wall_ratio", zeptbench::atMost(4)},
};

}  // namespace
