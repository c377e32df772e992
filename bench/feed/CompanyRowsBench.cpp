// A page of the company list from its reply to its rows, as the list screen makes it: the reply
// of 20 exhibitors (names of 8 to 30 characters, brands of 2 to 40, product categories of 6 to
// 50) parsed, then for each company the height rule and the builder of its row, the text
// measurer's cache emptied before each page.
// The two sides are timed side by side (support/SideBySide.h: interleaved, alternating which goes
// first, each checked to have made something of all 20 companies).  Target:
//   wall_ratio = reply to rows / Pango's own layout of each text of the page at its width and
//                size (name 15 points in 240, booth 13 in 240, brand 14 in 240, categories 14
//                in 210, one reused PangoLayout each, asked for its size)  <= 3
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
#include "support/MadeUpText.h"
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

std::string reply() {
  uint32_t seed = 20261212;
  std::string companies;
  for (size_t i = 0; i < kCompanies; ++i) {
    if (i) companies += ",";
    companies += "{\"c_id\":" + std::to_string(i + 1) +
                 ",\"c_company_logo\":\"http://img.example/uncached/" + std::to_string(i) +
                 ".png\",\"c_company_name\":" + escaped(companyText(seed, 8 + int(seed % 23))) +
                 ",\"c_expo_no\":\"A1-0" + std::to_string(10 + i) +
                 "\",\"c_company_brand\":" + escaped(companyText(seed, 2 + int(seed % 39))) +
                 ",\"c_category_product\":" + escaped(companyText(seed, 6 + int(seed % 45))) +
                 ",\"c_url\":\"http://example/c\",\"c_ziza_id\":0}";
  }
  return "{\"ResultBoolean\":\"YES\",\"totalpage\":2,\"totalcount\":25,\"pageindex\":1,"
         "\"cbmexpocompanys\":[" +
         companies + "]}";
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
  zeptbench::sideBySide(
      state,
      [&] {
        size_t made = 0;
        auto info = ZizaJsonStatusParser::praseToCompanyList(page);
        long row = 0;
        for (const auto& c : *info->statuses) {
          CGFloat height = UIHomeViewCell::getHeightWithCompanyDetailItem(c);
          auto cell = UIHomeViewCell::initWithCompanyDetailItem(c, none, NSIndexPath{0, row++});
          made += height > 0 && cell;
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
  if (!parsed || lastMade != parsed->statuses->size() || lastMade == 0)
    state.SkipWithError("not every company made a row");
  UIApplicationDriver::reset();
}
BENCHMARK(BM_CompanyRowsPage)
    ->Iterations(zeptbench::iterations(30))
    ->Repetitions(zeptbench::repetitions(3))
    ->Unit(benchmark::kMillisecond);

}  // namespace
