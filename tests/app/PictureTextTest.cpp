// The words drawn into the bundle's pictures can be read against what they are drawn on: each
// line of words in a picture stands out from the colour around it (the picture's own, or, for a
// picture with a clear ground, the bar it is shown on in each theme) by 4.5 : 1, or 3 : 1 for
// large (18 points or more) or bold (14 or more) words, as the texts of the screens must
// (ReadableTextEndToEndTest.cpp).  Every picture a make-*-images script writes words into is
// listed here, the channels' title tabs by what the bundle holds, and the title pictures the
// content server draws for its own channels, on the title bar of each theme.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "Foundation/NSBundle.h"
#include "UIKit/UIImage.h"
#include "server/DemoData.h"
#include "server/PictureFactory.h"
#include "support/ui/ImagePixels.h"
#include "support/ui/TextContrast.h"

namespace picturetext {
namespace {

// A line of words in a picture: where it lies (points of the picture), what it says and how it
// is set.
struct Words {
  std::string picture;  // file in the bundle, or what names the bytes below
  std::string ground;   // the picture it lies on when its own ground is clear ("" for none)
  CGRect box;
  std::string says;
  bool large = false;  // 18 points or more, or bold and 14 or more
  std::string png;     // the picture's bytes when it comes from elsewhere than the bundle
  uint32_t paper = 0;  // 0xAARRGGBB of a plain ground when `ground` names none
};

// A picture's pixels as straight 0xAARRGGBB words, row by row.
struct Pixels {
  size_t width = 0, height = 0;
  std::vector<uint32_t> argb;
  uint32_t at(size_t x, size_t y) const { return argb[y * width + x]; }
};

Pixels decoded(const std::shared_ptr<UIImage>& image) {
  Pixels p;
  if (!image || !image->CGImage()) return p;
  p.width = image->CGImage()->width();
  p.height = image->CGImage()->height();
  p.argb = pixelsOf(image->CGImage());
  return p;
}

Pixels load(const std::string& file) {
  return decoded(
      UIImage::imageWithContentsOfFile(NSBundle::mainBundle()->resourcePath() + "/" + file));
}

Pixels load(const Words& words) {
  return words.png.empty() ? load(words.picture) : decoded(UIImage::imageWithData(words.png));
}

// The picture laid on its ground (the ground's middle column, at the same share of its height),
// as opaque colours 0xRRGGBB.
Pixels laid(const Pixels& top, const Pixels& ground) {
  Pixels out = top;
  for (size_t y = 0; y < top.height; ++y)
    for (size_t x = 0; x < top.width; ++x) {
      uint32_t a = top.at(x, y);
      uint32_t b =
          ground.width ? ground.at(ground.width / 2, y * ground.height / top.height) : 0xff000000u;
      unsigned alpha = a >> 24;
      uint32_t rgb = 0;
      // Premultiplied: the top's channels plus the ground's where the top lets it through.
      for (int shift : {0, 8, 16}) {
        unsigned c = ((a >> shift) & 255) + ((b >> shift) & 255) * (255 - alpha) / 255;
        rgb |= std::min(c, 255u) << shift;
      }
      out.argb[y * top.width + x] = rgb;
    }
  return out;
}

int differenceOf(uint32_t a, uint32_t b) {
  int most = 0;
  for (int shift : {0, 8, 16})
    most = std::max(most, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
  return most;
}

struct Measured {
  double ratio = 0;
  uint32_t ink = 0, ground = 0;
};

// In the box (pixels), the words' colour against the colour most of the box has: the words'
// own colour is the one of their strongest pixels (a tenth of them stand out more).
Measured measure(const Pixels& p, size_t x0, size_t y0, size_t x1, size_t y1) {
  std::map<uint32_t, size_t> counts;
  for (size_t y = y0; y < std::min(y1, p.height); ++y)
    for (size_t x = x0; x < std::min(x1, p.width); ++x) ++counts[p.at(x, y) & 0xffffff];
  if (counts.empty()) return {};
  uint32_t ground = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                      return a.second < b.second;
                    })->first;
  std::vector<std::pair<int, uint32_t>> ink;
  for (const auto& [pixel, n] : counts)
    if (int d = differenceOf(pixel, ground); d >= 24) ink.insert(ink.end(), n, {d, pixel});
  if (ink.empty()) return {0, ground, ground};
  std::sort(ink.begin(), ink.end());
  uint32_t colour = ink[ink.size() - 1 - (ink.size() - 1) / 10].second;
  return {contrastRatio(colour, ground), colour, ground};
}

std::string hexOf(uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", unsigned(rgb & 0xffffff));
  return text;
}

// Words centred on the picture's middle (or `cx`), their line box from `top`, `size` points.
CGRect line(CGFloat top, CGFloat size, CGFloat cx, CGFloat half) {
  return CGRectMake(cx - half, top, 2 * half, size * 1.4);
}

std::vector<Words> wordsInPictures() {
  std::vector<Words> all;
  // The registration guide of the third launch: its page, words on the blue band and below it.
  for (auto [top, size, says, large] : std::vector<std::tuple<CGFloat, CGFloat, const char*, bool>>{
           {152, 24, "绑定紫扎微博", true},
           {196, 14, "转发、评论、收藏，与行业好友畅聊", false},
           {220, 14, "绑定后收藏在各处同步", false},
           {276, 13, "还没有紫扎微博帐号？一分钟注册一个", false},
           {424, 12, "也可以稍后在“设置 › 帐号管理”中绑定", false}})
    all.push_back({"regBk.jpg", "", line(top, size, 160, 140), says, large});
  // The guide cards of empty lists (drawn alike at both scales).
  struct Card {
    const char* name;
    std::vector<const char*> lines;
  };
  for (const auto& card :
       std::vector<Card>{{"favoriteHelp", {"这里还没有收藏", "在文章详情中点击收藏按钮，"}},
                         {"readLaterHelp", {"稍后阅读还是空的", "在文章详情中点击“稍后阅读”，"}},
                         {"dialogGuide", {"暂无在线研讨会", "新的研讨会发布后会出现在这里，"}},
                         {"veziGuide", {"暂无展会信息", "展会发布后会出现在这里"}}})
    for (size_t i = 0; i < 2; ++i)
      all.push_back({card.name + std::string("@2x.png"), "",
                     i == 0 ? line(186, 19, 139, 120) : line(228, 13, 139, 120), card.lines[i],
                     i == 0});
  // The favourites' bar tabs lie on the day bar in both themes.
  for (const char* tab : {"myFavSel", "myFavUsel", "myReadSel", "myReadUsel"})
    all.push_back(
        {tab + std::string("@2x.png"), "topBar@2x.png", CGRectMake(30, 9, 100, 26), tab, false});
  // A timeline channel's four tabs: the selected one on either bar, the others on their theme's.
  for (const char* tab : {"friendsStatus", "atMe", "myComment", "myStatus"}) {
    std::string name = tab;
    CGRect box = CGRectMake(10, 9, 60, 26);
    all.push_back({name + "Select@2x.png", "topBar@2x.png", box, name + " selected by day", false});
    all.push_back(
        {name + "Select@2x.png", "topBar_theme1@2x.png", box, name + " selected at night", false});
    all.push_back({name + "Normal@2x.png", "topBar@2x.png", box, name, false});
    all.push_back(
        {name + "Normal_theme1@2x.png", "topBar_theme1@2x.png", box, name + " at night", false});
  }
  // The first-use help pictures: captions on the dimmed screens.
  for (auto [file, top, size, cx, says, large] :
       std::vector<std::tuple<const char*, CGFloat, CGFloat, CGFloat, const char*, bool>>{
           {"helpList.jpg", 104, 17, 160, "下拉刷新", false},
           {"helpList.jpg", 252, 17, 160, "点击条目阅读全文", false},
           {"helpList.jpg", 318, 17, 160, "上拉加载更多", false},
           {"helpList.jpg", 432, 11, 160, "轻点任意处关闭", false},
           {"helpDetails.jpg", 204, 17, 160, "右滑返回列表", false},
           {"helpDetails.jpg", 326, 14, 190, "返回 · 上一篇 · 下一篇 · 更多", false},
           {"helpDetails.jpg", 436, 11, 62, "轻点任意处关闭", false},
           {"help0.jpg", 200, 17, 160, "点击频道开始阅读", false},
           {"help0.jpg", 236, 13, 160, "频道管理中可以选择主页显示的频道", false},
           {"help0.jpg", 360, 15, 160, "左右滑动翻页", false},
           {"help1.jpg", 98, 17, 160, "下拉刷新", false},
           {"help1.jpg", 236, 17, 160, "右滑返回上一层", false},
           {"help1.jpg", 300, 17, 160, "上拉加载更多", false},
           {"help2.jpg", 276, 14, 160, "设置中可调整字体、夜景模式和提示音", false},
           {"help2.jpg", 376, 15, 160, "摇一摇更换背景图片", false}}) {
    // The caption's own box: as wide as its words.
    CGFloat half = std::min<CGFloat>(std::string(says).size() / 3.0 * size / 2 + 2, 150);
    all.push_back({file, "", line(top, size, cx, half), says, large});
  }
  // The NEW marks, of a tile and of a list.
  all.push_back({"ShowNEW@2x.png", "", CGRectMake(4, 5, 27, 12), "NEW of a tile", false});
  all.push_back({"channelNew@2x.png", "", CGRectMake(3, 3, 24, 12), "NEW of a list", false});
  // The channels' title tabs, with each channel's name on its own colour.
  std::regex titled("naviTitle([1-9][0-9]*)@2x\\.png");
  std::vector<std::string> titles;
  for (const auto& entry :
       std::filesystem::directory_iterator(NSBundle::mainBundle()->resourcePath()))
    if (std::regex_match(entry.path().filename().string(), titled))
      titles.push_back(entry.path().filename().string());
  std::sort(titles.begin(), titles.end());
  for (const auto& title : titles) {
    auto p = load(title);
    all.push_back({title, "", CGRectMake(6, 2, CGFloat(p.width) / 2 - 12, 20), title, false});
  }
  // The title pictures the content server draws for the channels it adds, in each edition it
  // serves.  The channel screen lays them on its list's paper, light by day and dark at night: a
  // title must read on white and on black alike.
  zept::server::DemoData demo(zept::server::DemoData::defaultDataDir(), false);
  static zept::server::PictureFactory pictures;
  for (const auto& channel : demo.channels()) {
    if (channel.id < 100 || !channel.listed) continue;
    for (int edition = 0; edition < 3; ++edition) {
      Words words{"server title " + std::to_string(channel.id) + " edition " +
                      std::to_string(edition) + " @2x",
                  "",
                  CGRectZero,
                  channel.name,
                  false,
                  pictures.channelPNG("navigation", channel.id, channel.name, 2, edition)};
      auto p = load(words);
      words.box = CGRectMake(6, 2, CGFloat(p.width) / 2 - 12, 20);
      for (uint32_t paper : {0xffffffffu, 0xff000000u}) {
        words.paper = paper;
        all.push_back(words);
      }
    }
  }
  return all;
}

}  // namespace
}  // namespace picturetext

using namespace picturetext;

TEST(PictureTextTest, TheWordsInEveryPictureStandOutFromWhatTheyAreDrawnOn) {
  auto all = wordsInPictures();
  ASSERT_GE(all.size(), 70u);
  std::string unreadable;
  for (const auto& words : all) {
    auto picture = load(words);
    ASSERT_GT(picture.width, 0u) << words.picture << " is in the bundle";
    // Pictures are drawn for a screen 320 points wide or at their named scale.
    double scale = words.picture.find("@2x") != std::string::npos ? 2
                   : picture.width >= 600                         ? 2
                                                                  : 1;
    Pixels ground = words.paper            ? Pixels{1, 1, {words.paper}}
                    : words.ground.empty() ? Pixels{}
                                           : load(words.ground);
    Pixels shown = laid(picture, ground);
    if (words.ground.empty() && !words.paper)
      for (auto& p : shown.argb) p &= 0xffffff;
    auto m =
        measure(shown, size_t(words.box.origin.x * scale), size_t(words.box.origin.y * scale),
                size_t(CGRectGetMaxX(words.box) * scale), size_t(CGRectGetMaxY(words.box) * scale));
    ASSERT_NE(m.ink, m.ground) << words.picture << " \"" << words.says << "\": no words found";
    double needed = words.large ? 3 : 4.5;
    if (m.ratio + 1e-9 < needed) {
      char line[256];
      std::string on = words.paper            ? " on " + hexOf(words.paper)
                       : words.ground.empty() ? std::string()
                                              : " on " + words.ground;
      std::snprintf(line, sizeof line, "%s \"%s\"%s: %s on %s, %.2f : 1, needs %.1f : 1\n",
                    words.picture.c_str(), words.says.c_str(), on.c_str(), hexOf(m.ink).c_str(),
                    hexOf(m.ground).c_str(), m.ratio, needed);
      unreadable += line;
    }
  }
  EXPECT_EQ(unreadable, "");
}
