/*
 * Builds trade fair table rows from fuzzed replies, with the first byte mod 3 choosing the parser.
 * Kinds 0 and 1 go through the company list parser and become exhibitor rows, whose heights and
 * views are checked. Kind 2 goes through the expo parser, whose entries and their category arrays
 * become rows. checkTradeFairView checks each row's frame and its subviews' frames. Faults go
 * through note, which keeps only the first.
 */
#include "tradefair/TradeFairItemsFuzzCheck.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "CoreText/FixedMetricsTextMeasurer.h"
#include "UIKit/UIFont.h"
#include "core/NSGlobe.h"
#include "model/NSCompanyItem.h"
#include "model/NSVOVUrivItem.h"
#include "model/ZizaJsonStatusParser.h"
#include "ui/feed/UIHomeViewCell.h"

namespace {

// NaN and both infinities fail, as do negative values.
bool saneTradeFair(CGFloat v) {
  return std::isfinite(v) && v >= 0;
}

std::string checkTradeFairView(const char* what, const std::shared_ptr<UIHomeViewCell>& view) {
  if (!view) return std::string(what) + " gave no view";
  CGRect f = view->frame();
  if (!saneTradeFair(f.size.width) || !saneTradeFair(f.size.height) || !std::isfinite(f.origin.x) ||
      !std::isfinite(f.origin.y))
    return std::string(what) + " frame not finite or negative";
  // Every row builder used here is held to a width of 320, whatever the content.
  if (f.size.width != 320) return std::string(what) + " not 320 wide";
  for (const auto& sub : view->subviews()) {
    CGRect s = sub->frame();
    if (!std::isfinite(s.origin.x) || !std::isfinite(s.origin.y) || !saneTradeFair(s.size.width) ||
        !saneTradeFair(s.size.height))
      return std::string(what) + " part frame not finite or negative";
  }
  return {};
}

}  // namespace

std::string tradeFairItemsFuzzCheck(const uint8_t* data, size_t size) {
  if (size == 0) return {};
  // The fixed-metrics measurer and the 15-point font are set once per process, before the first
  // row is built, so every input is measured with the same metrics.
  static bool ready = [] {
    TextMeasurer::setCurrent(std::make_shared<FixedMetricsTextMeasurer>());
    NSGlobe::getEngine()->setTextFont(UIFont::systemFontOfSize(15));
    return true;
  }();
  (void)ready;
  const int kind = data[0] % 3;
  std::string_view reply(reinterpret_cast<const char*>(data + 1), size - 1);
  // Each company needs a dictionary of its own, so the count of '{' bytes bounds the list: the
  // reply "[{},{}]" allows at most 2 companies.
  const size_t dictionaries = size_t(std::count(reply.begin(), reply.end(), '{'));
  std::string fault;
  // Views that pass return an empty string, which leaves the fault unset; once a fault is set,
  // later ones are dropped.
  auto note = [&](std::string f) {
    if (fault.empty()) fault = std::move(f);
  };

  if (kind < 2) {
    // A reply and a page file are the same text; the list reads both the same way.
    auto page = ZizaJsonStatusParser::praseToCompanyList(reply);
    if (!page) return "no page record";
    if (!page->statuses) return {};
    if (page->statuses->size() > dictionaries) return "more companies than dictionaries";
    long row = 0;
    for (const auto& company : *page->statuses) {
      CGFloat h = UIHomeViewCell::getHeightWithCompanyDetailItem(company);
      if (!saneTradeFair(h)) note("exhibitor height " + std::to_string(h));
      // Both the computed height and the built view's height must reach 120, so a row that
      // measures tall enough but builds short is still caught.
      if (h < 120) note("exhibitor height under 120: " + std::to_string(h));
      auto view = UIHomeViewCell::initWithCompanyDetailItem(company, {}, NSIndexPath{0, row++});
      note(checkTradeFairView("exhibitor", view));
      if (view && view->frame().size.height < 120) note("exhibitor view under 120");
    }
    return fault;
  }

  ValueArray entries = ZizaJsonStatusParser::parseToVEZI(reply);
  if (!entries) return {};
  for (const Value& v : entries->toVector()) {
    auto entry = v.object<NSVOVUrivItem>();
    // Entries that are not NSVOVUrivItem objects are skipped rather than reported.
    if (!entry) continue;
    note(checkTradeFairView("entry", UIHomeViewCell::initWithVOVUrivItem(entry)));
    if (auto categories = entry->dataInfo.array()) {
      long row = 0;
      for (const Value& c : categories->toVector())
        note(checkTradeFairView("category",
                                UIHomeViewCell::initWithCompanyItem(c.object<NSCompanyItem>(), {},
                                                                    NSIndexPath{0, row++})));
    }
  }
  return fault;
}
