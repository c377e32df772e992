// A page of the company list from its reply to its rows, as the list screen makes it: the reply
// of 20 exhibitors (names of 8 to 30 characters, brands of 2 to 40, product categories of 6 to
// 50) parsed, then for each company the height rule and the builder of its row, the text
// measurer's cache emptied before each page.
// The two sides are timed side by side (support/SideBySide.h: interleaved, alternating which goes
// first, each checked to have made something of all 20 companies).  Target:
//   wall_ratio = reply to rows / Pango's own layout of each text of the page at its width and
//                size (name 15 points in 240, booth 13 in 240, brand 14 in 240, categories 14
//                in 210, one reused PangoLayout each, asked for its size)  <= 3
// (a full run that misses it fails: support/FullRunAim.h).
// After the timing every row of the last page is held to the row its company should make,
// worked out from the generated reply and the exhibitor row's layout rule with the texts' lines
// as Pango lays them out (expectedRow): its view's dump, line by line, and its height.  Only
// the last page timed keeps its rows for that (support/LastTimedStep.h).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CoreText/TextMeasurer.h"
#include "Foundation/NSString.h"
#include "UIKit/UIApplicationDriver.h"
#include "model/NSComInfo.h"
#include "model/ZizaJsonStatusParser.h"
#include "support/BenchMode.h"
#include "support/BundledPango.h"
#include "support/FullRunAim.h"
#include "support/LastTimedStep.h"
#include "support/MadeUpText.h"
#include "support/SameDump.h"
#include "support/SideBySide.h"
#include "ui/feed/UIHomeViewCell.h"

namespace {

constexpr size_t kCompanies = 20;

std::string companyText(uint32_t& seed, int length) {
  static constexpr std::u32string_view kNameCharacters =
      U"婴童乳业食品用品营养科技股份有限公司奶粉米粉果泥辅食奶瓶湿巾纸尿裤推车座椅玩具服饰洗护"
      U"贝乐宝禾苗米粒熊润芽安亲暖阳小鹿优选森林星月";
  return benchtext::madeUpText(seed, length,
                               {.characters = kNameCharacters, .pause = U'、', .pauseEvery = 9});
}

std::string escaped(const std::string& s) {
  return "\"" + s + "\"";
}

// What the reply says of a company, as its row shows it.
struct Company {
  std::string name, booth, brand, categories;
};

const std::vector<Company>& companies() {
  static const std::vector<Company> list = [] {
    uint32_t seed = 20261212;
    std::vector<Company> made;
    for (size_t i = 0; i < kCompanies; ++i) {
      Company c;
      c.name = companyText(seed, 8 + int(seed % 23));
      c.booth = "A1-0" + std::to_string(10 + i);
      c.brand = companyText(seed, 2 + int(seed % 39));
      c.categories = companyText(seed, 6 + int(seed % 45));
      made.push_back(std::move(c));
    }
    return made;
  }();
  return list;
}

std::string reply() {
  std::string list;
  for (size_t i = 0; i < kCompanies; ++i) {
    const Company& c = companies()[i];
    if (i) list += ",";
    list += "{\"c_id\":" + std::to_string(i + 1) +
            ",\"c_company_logo\":\"http://img.example/uncached/" + std::to_string(i) +
            ".png\",\"c_company_name\":" + escaped(c.name) + ",\"c_expo_no\":\"" + c.booth +
            "\",\"c_company_brand\":" + escaped(c.brand) +
            ",\"c_category_product\":" + escaped(c.categories) +
            ",\"c_url\":\"http://example/c\",\"c_ziza_id\":0}";
  }
  return "{\"ResultBoolean\":\"YES\",\"totalpage\":2,\"totalcount\":25,\"pageindex\":1,"
         "\"cbmexpocompanys\":[" +
         list + "]}";
}

// A company's exhibitor row by the row's rule, with each text as many lines high as Pango lays
// it out at its width (the system font's line height a line), the logo still coming: its dump
// and the height rule's answer.
std::pair<std::string, CGFloat> expectedRow(const Company& c, PlainPango& name15,
                                            PlainPango& text14) {
  const CGFloat line15 = UIFont::systemFontOfSize(15)->lineHeight();
  const CGFloat line14 = UIFont::systemFontOfSize(14)->lineHeight();
  const CGFloat n = name15.lines(c.name, 240) * line15;
  const CGFloat b = text14.lines(c.brand, 240) * line14;
  const CGFloat k = text14.lines(c.categories, 210) * line14;
  using zeptbench::ExpectedDump;
  ExpectedDump body;
  body.line(1, "UIImageView", CGRectMake(10, 10, 50, 50), 0,
            ExpectedDump::image("loadingcbme.png"));
  body.line(1, "UILabel", CGRectMake(70, 10, 240, n > 30 ? n : 30), 0, ExpectedDump::text(c.name));
  CGFloat y = n > 30 ? n + 10 : 40;
  body.line(1, "UILabel", CGRectMake(70, y, 240, 20), 0, ExpectedDump::text("展位号：" + c.booth));
  y += 25;
  body.line(1, "UILabel", CGRectMake(1, y, 70, 20), 0, ExpectedDump::text("【品牌】:"));
  body.line(1, "UILabel", CGRectMake(70, y, 240, b > 20 ? b : 20), 0, ExpectedDump::text(c.brand));
  y += b > 20 ? b + 5 : 25;
  body.line(1, "UILabel", CGRectMake(1, y, 100, 20), 0, ExpectedDump::text("【产品类别】:"));
  body.line(1, "UILabel", CGRectMake(100, y, 210, k > 20 ? k : 20), 0,
            ExpectedDump::text(c.categories));
  ExpectedDump whole;
  whole.line(0, "UIHomeViewCell", CGRectMake(0, 0, 320, y + (k > 20 ? k + 10 : 30)));
  const CGFloat height = (c.name.empty() ? 60
                          : n > 20       ? n + 40
                                         : 60) +
                         std::max<CGFloat>(b, 20) + (k > 20 ? k + 20 : 40);
  return {whole.str() + body.str(), height};
}

void BM_CompanyRowsPage(benchmark::State& state) {
  static const std::string page = reply();
  const auto parsed = ZizaJsonStatusParser::praseToCompanyList(page);
  PlainPango name(15), booth(13), other(14);
  auto measurer = TextMeasurer::current();
  std::weak_ptr<UIHomeViewCellDelegate> none;
  // Each side answers how many companies it made something of: a row with a height, or every
  // text laid out to a height; after the timing ours must have made one of every company.
  size_t lastMade = 0;
  std::vector<std::shared_ptr<UIHomeViewCell>> rows(kCompanies);
  std::vector<CGFloat> heights(kCompanies);
  zeptbench::LastTimedStep pages(state);
  zeptbench::sideBySide(
      state,
      [&] {
        const bool kept = pages.next();
        size_t made = 0;
        auto info = ZizaJsonStatusParser::praseToCompanyList(page);
        size_t row = 0;
        for (const auto& c : *info->statuses) {
          CGFloat height = UIHomeViewCell::getHeightWithCompanyDetailItem(c);
          auto cell = UIHomeViewCell::initWithCompanyDetailItem(c, none, NSIndexPath{0, long(row)});
          made += height > 0 && cell;
          if (kept && row < kCompanies) {
            heights[row] = height;
            rows[row] = std::move(cell);
          }
          ++row;
        }
        return lastMade = made;
      },
      [&] {
        size_t made = 0;
        for (const auto& c : *parsed->statuses) {
          bool laid = name.height(c->companyName, 240) > 0;
          laid = booth.height("展位号：" + c->boothNum, 240) > 0 && laid;
          laid = other.height(c->brandName, 240) > 0 && laid;
          laid = other.height(c->productSort, 210) > 0 && laid;
          made += laid;
        }
        return made;
      },
      [&](bool oursNext) {
        if (oursNext) measurer->clearCache();
      });
  if (!parsed || lastMade != parsed->statuses->size() || lastMade != kCompanies)
    state.SkipWithError("not every company made a row");
  for (size_t r = 0; r < kCompanies && !state.error_occurred(); ++r) {
    const auto [dump, height] = expectedRow(companies()[r], name, other);
    const std::string where = "row " + std::to_string(r) + ": ";
    if (std::string d = zeptbench::dumpDifference(rows[r]->dump(), dump); !d.empty())
      state.SkipWithError(("a row is not its company's: " + where + d).c_str());
    else if (heights[r] != height)
      state.SkipWithError(("a row is not its company's: " + where + "height " +
                           zeptbench::dumpNumber(heights[r]) + " where " +
                           zeptbench::dumpNumber(height) + " was expected")
                              .c_str());
  }
  if (!state.error_occurred()) zeptbench::holdToAim(state, "wall_ratio", 3.0);
  rows.clear();
  UIApplicationDriver::reset();
}
BENCHMARK(BM_CompanyRowsPage)
    ->Iterations(zeptbench::iterations(30))
    ->Repetitions(zeptbench::repetitions(3))
    ->Unit(benchmark::kMillisecond);

}  // namespace
