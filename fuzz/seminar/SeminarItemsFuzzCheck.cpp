/*
 * Parses a seminar list, a seminar's posts or the banners from the reply, and lays out each
 * record's cells with fixed text metrics. It keeps the first fault but still builds the rest. The
 * fonts and measurer are set once per process, while the head and picture flags are set on each
 * run before any cell is made. Records may not outnumber the reply's "{" bytes.
 */
#include "seminar/SeminarItemsFuzzCheck.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "CoreText/FixedMetricsTextMeasurer.h"
#include "UIKit/UIFont.h"
#include "core/NSGlobe.h"
#include "model/ZizaJsonStatusParser.h"
#include "ui/feed/UIHomeViewCell.h"

namespace {

bool sane(CGFloat v) {
  // Finite and not negative. Sizes and heights must pass this, while origins need only be finite.
  return std::isfinite(v) && v >= 0;
}

std::string checkHeight(const char* what, CGFloat h) {
  return sane(h) ? std::string() : std::string(what) + " height " + std::to_string(h);
}

std::string checkView(const char* what, const std::shared_ptr<UIHomeViewCell>& view) {
  if (!view) return std::string(what) + " gave no view";
  CGRect f = view->frame();
  if (!sane(f.size.width) || !sane(f.size.height) || !std::isfinite(f.origin.x) ||
      !std::isfinite(f.origin.y))
    return std::string(what) + " frame not finite or negative";
  // Checks direct subviews only, and their origins may be negative.
  for (const auto& sub : view->subviews()) {
    CGRect s = sub->frame();
    if (!std::isfinite(s.origin.x) || !std::isfinite(s.origin.y) || !sane(s.size.width) ||
        !sane(s.size.height))
      return std::string(what) + " part frame not finite or negative";
  }
  return {};
}

}  // namespace

std::string seminarItemsFuzzCheck(const uint8_t* data, size_t size) {
  if (size == 0) return {};
  // Runs once per process, so every later input shares this measurer and these fonts.
  static bool ready = [] {
    TextMeasurer::setCurrent(std::make_shared<FixedMetricsTextMeasurer>());
    auto globe = NSGlobe::getEngine();
    globe->setTextFont(UIFont::systemFontOfSize(15));
    globe->setNameFont(UIFont::boldSystemFontOfSize(15));
    globe->setFromFont(UIFont::systemFontOfSize(13));
    globe->setTimeFont(UIFont::systemFontOfSize(12));
    return true;
  }();
  (void)ready;
  // The kind is the whole byte mod 3, while bits 2 and 3 set heads and pictures, so the two
  // overlap: 0x07 is kind 1 with heads shown.
  const int kind = data[0] % 3;
  NSGlobe::getEngine()->setShowUserHead(data[0] & 4);
  NSGlobe::getEngine()->setShowStatusPicture(data[0] & 8);
  std::string_view reply(reinterpret_cast<const char*>(data + 1), size - 1);
  // Each record must come from a JSON object, so the count of "{" bytes bounds the records. Braces
  // inside strings only loosen that bound.
  const size_t dictionaries = size_t(std::count(reply.begin(), reply.end(), '{'));
  std::weak_ptr<UIHomeViewCellDelegate> none;
  std::string fault;
  // Keeps only the first fault; later checks still run, so every cell is built.
  auto note = [&](std::string f) {
    if (fault.empty()) fault = std::move(f);
  };

  if (kind == 0) {
    auto seminars = ZizaJsonStatusParser::parseToSeminar(reply);
    // An unreadable reply is not a fault.
    if (!seminars) return {};
    if (seminars->size() > dictionaries) return "more seminars than dictionaries";
    // List rows are numbered from 1, while host rows always use row 1.
    long row = 1;
    for (const auto& s : *seminars) {
      note(checkHeight("list row", UIHomeViewCell::getHeightWithSeminar(s)));
      note(checkView("list row", UIHomeViewCell::initWithItem(s, none, NSIndexPath{0, row++})));
      note(checkHeight("header", UIHomeViewCell::getHeightWithDetailSeminar(s)));
      note(checkView("header", UIHomeViewCell::initWithDetailItem(s, none)));
      if (!s->hostList) continue;
      for (const auto& h : *s->hostList) {
        note(checkHeight("host", UIHomeViewCell::getHeightWithHost(h)));
        note(
            checkView("host", UIHomeViewCell::initWithHost(h, none, NSIndexPath{0, 1}, s->status)));
      }
    }
  } else if (kind == 1) {
    auto posts = ZizaJsonStatusParser::parseToDialogList(reply);
    if (!posts) return {};
    if (posts->size() > dictionaries) return "more posts than dictionaries";
    for (const auto& p : *posts) {
      note(checkHeight("post", UIHomeViewCell::getSeminarHeightForCellRowAtIndexPath(
                                   NSIndexPath{0, 0}, p->c_ziza_blogcontent,
                                   ListKind::OnlineSeminar, none, true)));
      note(checkView("post", UIHomeViewCell::initWithSeminarItem(
                                 p->c_ziza_blogcontent, none, ListKind::OnlineSeminar,
                                 NSIndexPath{0, 0}, true, true, false, p->needAttend, p->c_type)));
    }
  } else {
    auto banners = ZizaJsonStatusParser::parseToBannerList(reply);
    // Banners are only parsed and counted; no cell is built for them.
    if (banners && banners->size() > dictionaries) return "more banners than dictionaries";
  }
  return fault;
}
