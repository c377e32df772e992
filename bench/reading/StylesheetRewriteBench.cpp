// The full-article reader's rewriting of a page to the local stylesheet (changeCss: read the
// page, find its link, replace every occurrence, write the page back atomically) on a 2 MB
// page, beside reading the same file and writing it back atomically once.  Each pair is timed
// side by side in every iteration (alternating order) so that the machine's load cannot sway
// their ratio; the counters are the ratios of the medians, wall and CPU.  The single steps are
// out of line so that an instruction count (callgrind --toggle-collect) can take either by its
// name.  Target: at most 1.5 times; a full run that misses it fails (support/FullRunAim.h).
// After the timing the page the last rewriting wrote is held byte for byte to the page with
// every occurrence of its link's address made the local stylesheet's path (made here by a
// plain search and replace), and the file read and written alone to the page as it was.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/NSFileManager.h"
#include "core/UIFilePath.h"
#include "screens/reading/FullArticleViewController.h"
#include "support/BenchMode.h"
#include "support/FullRunAim.h"
#include "support/MainLoop.h"
#include "support/SameBytes.h"
#include "support/SideBySide.h"
#include "support/TemporaryFolder.h"

namespace {

// A fresh app home for the page cache.
void ensureHome() {
  static const bool done = [] {
    zeptbench::temporaryAppHome();
    MainLoop::install();
    return true;
  }();
  (void)done;
}

// A reading page of about 2 MB: the stylesheet link in its head, paragraphs of Chinese text.
const std::string& bigPage() {
  static const std::string page = [] {
    std::string html =
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\" />\n<title>长文</title>\n"
        "<link rel=\"stylesheet\" type=\"text/css\" "
        "href=\"http://127.0.0.1:8080/css/readability.css\" />\n</head>\n<body>\n"
        "<div id=\"readOverlay\" class=\"style-newspaper\">\n";
    const std::string paragraph =
        "<p>纸尿裤品牌贝乐宝近日宣布完成数亿元新一轮融资。公司表示，资金将主要用于智能工厂建设"
        "和线下渠道拓展，其中智能工厂投产后单线日产能将提升一倍。</p>\n";
    while (html.size() < 2 * 1024 * 1024) html += paragraph;
    html += "</div>\n</body>\n</html>\n";
    return html;
  }();
  return page;
}

constexpr std::string_view kRemoteLink = "http://127.0.0.1:8080/css/readability.css";

// The page with every occurrence of the remote link made `local`.
std::string pageWithLocalLink(const std::string& local) {
  std::string page = bigPage();
  for (size_t at = page.find(kRemoteLink); at != std::string::npos;
       at = page.find(kRemoteLink, at + local.size()))
    page.replace(at, kRemoteLink.size(), local);
  return page;
}

// Fails the benchmark when a file is not the bytes expected.
void holdToBytes(benchmark::State& state, const std::string& what, const std::string& path,
                 const std::string& expected) {
  auto bytes = dataWithContentsOfFile(path);
  if (!bytes) return state.SkipWithError((what + ": no file").c_str());
  if (std::string d = zeptbench::bytesDifference(*bytes, expected); !d.empty())
    state.SkipWithError((what + ": " + d).c_str());
}

[[gnu::noinline]] void rewritePageOnce(FullArticleViewController& reader, const std::string& path) {
  reader.changeCss(path);
}

[[gnu::noinline]] void readAndWriteOnce(const std::string& path) {
  auto bytes = dataWithContentsOfFile(path);
  UIFilePath::writeFile(path, bytes ? *bytes : std::string());
}

void BM_RewriteThePageOverReadingAndWritingItOnce(benchmark::State& state) {
  ensureHome();
  const std::string local = UIFilePath::cssFilePath();
  UIFilePath::writeFile(local, "body { color: #333; }\n");
  const std::string page = *UIFilePath::localHTMLFilePath("http://t.ziza.example/Bench01");
  const std::string plain = *UIFilePath::localHTMLFilePath("http://t.ziza.example/Bench02");
  UIFilePath::writeFile(plain, bigPage());
  auto reader = std::make_shared<FullArticleViewController>();
  // The page comes back with its remote link before every rewrite (not timed).
  zeptbench::sideBySide(
      state, [&] { rewritePageOnce(*reader, page); }, [&] { readAndWriteOnce(plain); },
      [&](bool oursNext) {
        if (oursNext) UIFilePath::writeFile(page, bigPage());
      });
  if (state.error_occurred()) return;
  if (reader->cssFilePath() != kRemoteLink)
    return state.SkipWithError("the page's link was not found");
  // The last step of each side is the last of its kind: the page comes back only before a
  // rewrite.
  holdToBytes(state, "the rewritten page differs", page, pageWithLocalLink(local));
  holdToBytes(state, "the page read and written again differs", plain, bigPage());
  zeptbench::holdToAim(state, "wall_ratio", 1.5);
}
BENCHMARK(BM_RewriteThePageOverReadingAndWritingItOnce)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(zeptbench::minTime(2.0));

}  // namespace
