// A page of the company list from its reply to its rows, as the list screen makes it: the reply
// of 20 exhibitors (names of 8 to 30 characters, brands of 2 to 40, product categories of 6 to
// 50) parsed, then for each company the height rule and the builder of its row, the text
// measurer's cache emptied before each page.
// Target, as a ratio of one run:
//   rows_vs_pango = reply to rows / Pango's own layout of each text of the page at its width and
//                   size (name 15 points in 240, booth 13 in 240, brand 14 in 240, categories
//                   14 in 210)  <= 3
#include <benchmark/benchmark.h>

#include <chrono>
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

using Clock = std::chrono::steady_clock;

double companyMicrosSince(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void BM_CompanyRowsPage(benchmark::State& state) {
  static const std::string page = reply();
  const auto parsed = ZizaJsonStatusParser::praseToCompanyList(page);
  PlainPango name(15), booth(13), other(14);
  auto measurer = TextMeasurer::current();
  std::weak_ptr<UIHomeViewCellDelegate> none;
  double rowsUs = 0, pangoUs = 0;
  size_t rounds = 0;
  for (auto _ : state) {
    // Alternate who goes first, so neither gains from the other's warm caches.
    for (int turn = 0; turn < 2; ++turn) {
      if ((turn == 0) == (rounds % 2 == 0)) {
        auto t = Clock::now();
        for (const auto& c : *parsed->statuses) {
          benchmark::DoNotOptimize(name.height(c->companyName, 240));
          benchmark::DoNotOptimize(booth.height("展位号：" + c->boothNum, 240));
          benchmark::DoNotOptimize(other.height(c->brandName, 240));
          benchmark::DoNotOptimize(other.height(c->productSort, 210));
        }
        pangoUs += companyMicrosSince(t);
      } else {
        measurer->clearCache();
        auto t = Clock::now();
        auto info = ZizaJsonStatusParser::praseToCompanyList(page);
        long row = 0;
        for (const auto& c : *info->statuses) {
          benchmark::DoNotOptimize(UIHomeViewCell::getHeightWithCompanyDetailItem(c));
          benchmark::DoNotOptimize(
              UIHomeViewCell::initWithCompanyDetailItem(c, none, NSIndexPath{0, row++}));
        }
        rowsUs += companyMicrosSince(t);
      }
    }
    ++rounds;
  }
  state.counters["rows_us"] = rowsUs / double(rounds);
  state.counters["pango_us"] = pangoUs / double(rounds);
  state.counters["rows_vs_pango"] = rowsUs / pangoUs;
  UIApplicationDriver::reset();
}
BENCHMARK(BM_CompanyRowsPage)
    ->Iterations(zeptbench::iterations(30))
    ->Repetitions(zeptbench::repetitions(3))
    ->Unit(benchmark::kMillisecond);

}  // namespace
