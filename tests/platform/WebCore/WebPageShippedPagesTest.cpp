// Pages no one here wrote: every HTML page over 1 KB that the Debian packages installed by
// scripts/setup ship (their documentation under /usr/share/doc, found when the test runs), made
// with the style sheets and pictures beside it, laid out and drawn as the web view does, each
// within a time limit.  The pages are split among a few tests that ctest runs side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "Foundation/NSURL.h"
#include "ImageIO/CGImageSource.h"
#include "WebCore/WebPage.h"
#include "webpage/WebPageFuzzCheck.h"

namespace {

namespace fs = std::filesystem;

constexpr int kShards = 16;
const fs::path kShipped = "/usr/share/doc";

// A page's time limit, far beyond what the largest takes (a few seconds), so that only a page
// that would never end meets it: the budget's steps bound the work itself.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::chrono::seconds kTimeLimit{600};
#else
constexpr std::chrono::seconds kTimeLimit{120};
#endif

std::vector<fs::path> shippedPages() {
  std::set<fs::path> found;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(kShipped, ec), end; !ec && it != end; it.increment(ec)) {
    fs::path path = it->path();
    std::string ext = path.extension().string();
    if ((ext != ".html" && ext != ".htm") || !it->is_regular_file(ec)) continue;
    if (it->file_size(ec) <= 1024) continue;
    found.insert(fs::canonical(path, ec));
  }
  found.erase(fs::path());
  // Largest first, dealt to the shards in turn: each shard gets its share of the large ones.
  std::vector<fs::path> pages(found.begin(), found.end());
  std::stable_sort(pages.begin(), pages.end(), [](const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return fs::file_size(a, ec) > fs::file_size(b, ec);
  });
  return pages;
}

std::optional<std::string> readShipped(const std::string& url) {
  auto address = NSURL::URLWithString(url);
  if (!address || !address->isFileURL()) return std::nullopt;
  std::error_code ec;
  fs::path path = fs::weakly_canonical(address->path(), ec);
  // What a page names is read only from the shipped files.
  if (ec || !path.string().starts_with("/usr/share/")) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return std::move(bytes).str();
}

class WebPageShippedPagesTest : public ::testing::TestWithParam<int> {};

TEST_P(WebPageShippedPagesTest, EveryPageIsLaidOutAndDrawnWithinItsTimeLimit) {
  auto pages = shippedPages();
  ASSERT_GT(pages.size(), 100u) << "too few pages under " << kShipped << ": run scripts/setup";
  for (size_t i = size_t(GetParam()); i < pages.size(); i += kShards) {
    const fs::path& path = pages[i];
    SCOPED_TRACE(path.string());
    std::string url = NSURL::fileURLWithPath(path.string())->absoluteString();
    auto html = readShipped(url);
    ASSERT_TRUE(html);
    WebPage::Environment env;
    env.baseURL = url;
    env.styleSheet = readShipped;
    std::vector<std::string> pictures;
    env.wantsPicture = [&](const std::string& picture) { pictures.push_back(picture); };
    env.budget.time = kTimeLimit;
    WebPage page(*html, env);
    EXPECT_FALSE(page.outgrewBudget()) << "not made within " << kTimeLimit.count() << " s";
    if (page.isTooLarge()) {
      // Only a page beyond the bounds any page is held to.
      EXPECT_GT(html->size(), size_t(256 * 1024));
      continue;
    }
    for (const auto& picture : pictures)
      if (auto bytes = readShipped(picture))
        if (auto source = CGImageSource::createWithData(std::move(*bytes)))
          page.setPicture(picture, source->createImageAtIndex(0));
    EXPECT_EQ(checkMadePage(page, 320, 4, false), "");
    EXPECT_FALSE(page.outgrewBudget()) << "not laid out within " << kTimeLimit.count() << " s";
    EXPECT_FALSE(page.text().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Shard, WebPageShippedPagesTest, ::testing::Range(0, kShards));

TEST(WebPageShippedPages, AmongThemAreThePagesThatOnceEndedTheApp) {
  auto pages = shippedPages();
  std::error_code ec;
  for (const char* page :
       {"ccache/manual.html", "ninja-build/manual.html",
        "shared-mime-info/shared-mime-info-spec.html/x34.html", "xtrans-dev/xtrans.html"})
    EXPECT_TRUE(std::find(pages.begin(), pages.end(), fs::canonical(kShipped / page, ec)) !=
                pages.end())
        << page << " is missing: scripts/setup installs it";
}

}  // namespace
