// docs/screens.md stays true: a row for every kind of screen the screen openers know, with the
// title and class its request names, a row for every screen class of the tree, and every class,
// header, installer and test it names there in the tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/CppTokens.h"
#include "support/SourceTree.h"

namespace fs = std::filesystem;

namespace {

// A missing or unreadable file gives an empty string, which the tests below take to mean missing.
std::string readTreeFile(const fs::path& relative) {
  std::ifstream in(testsupport::sourceTree() / relative, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A row of the table: the cells as written, and what stands in backquotes in each.
struct ScreenRow {
  // The first cell up to " (", so "Reader (tab)" gives Reader.
  std::string title;
  std::string className;
  std::string header;
  std::string request;    // empty when no opener opens it
  std::string installer;  // the register...ScreenOpeners function of the request's opener
  std::string test;
};

// Each backquoted span in order, without its backquotes; a lone backquote with no partner adds
// nothing.
std::vector<std::string> inBackquotes(const std::string& cell) {
  std::vector<std::string> out;
  static const std::regex code("`([^`]*)`");
  for (std::sregex_iterator it(cell.begin(), cell.end(), code), end; it != end; ++it)
    out.push_back((*it)[1]);
  return out;
}

// Trims spaces only: "  a b  " gives "a b", and a cell of spaces gives an empty string.
std::string trimmed(std::string text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The table begins after the line starting "| Screen |" and ends at the first line that does not
// start with "|", a blank line included; separator rows are skipped. Splitting "| A | B | C | D |
// E |" after its first bar gives five cells, since getline makes no cell after the last bar. A row
// of another count fails the test but is left out, so the tests below still run.
std::vector<ScreenRow> screenRows() {
  std::vector<ScreenRow> rows;
  std::istringstream lines(readTreeFile("docs/screens.md"));
  bool inTable = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("| Screen |", 0) == 0) {
      inTable = true;
      continue;
    }
    if (!inTable || line.rfind("|---", 0) == 0) continue;
    if (line.rfind("|", 0) != 0) break;
    std::vector<std::string> cells;
    std::istringstream split(line.substr(1));
    for (std::string cell; std::getline(split, cell, '|');) cells.push_back(cell);
    EXPECT_EQ(cells.size(), 5u) << line;
    if (cells.size() != 5) continue;
    ScreenRow row;
    row.title = trimmed(cells[0].substr(0, cells[0].find(" (")));
    auto one = [&](const std::string& cell) {
      auto all = inBackquotes(cell);
      return all.empty() ? std::string() : all[0];
    };
    row.className = one(cells[1]);
    row.header = one(cells[2]);
    // The opener cell counts only with exactly two spans, the request then the installer; one span
    // or three leave both empty, as for a screen no opener opens.
    auto opener = inBackquotes(cells[3]);
    if (opener.size() == 2) {
      row.request = opener[0];
      row.installer = opener[1];
    }
    row.test = one(cells[4]);
    rows.push_back(row);
  }
  return rows;
}

// The request kinds of the screen openers, with the class and title each names.
struct RequestKind {
  std::string screenName;
  std::string title;
};

// The pattern wants kScreenName then kTitle as the struct's first two members with only white
// space between, so a struct written another way is not read; the count guard in the first test
// catches a pattern that reads too few.
std::map<std::string, RequestKind> requestKinds() {
  std::map<std::string, RequestKind> kinds;
  const std::string text = readTreeFile("src/ui/framework/ScreenOpeners.h");
  static const std::regex kind(
      "struct (Open\\w+) \\{\\s*static constexpr std::string_view kScreenName = \"([^\"]*)\";"
      "\\s*static constexpr std::string_view kTitle = \"([^\"]*)\";");
  for (std::sregex_iterator it(text.begin(), text.end(), kind), end; it != end; ++it)
    kinds[(*it)[1]] = {(*it)[2], (*it)[3]};
  return kinds;
}

TEST(ScreensDoc, EveryKindOfScreenTheOpenersKnowHasItsRowWithItsTitleAndClass) {
  auto kinds = requestKinds();
  ASSERT_GE(kinds.size(), 20u) << "the request kinds of ScreenOpeners.h were not read";
  std::set<std::string> listed;
  for (const auto& row : screenRows()) {
    if (row.request.empty()) continue;
    SCOPED_TRACE(row.request);
    listed.insert(row.request);
    auto kind = kinds.find(row.request);
    ASSERT_NE(kind, kinds.end()) << "no such request in ScreenOpeners.h";
    EXPECT_EQ(row.title, kind->second.title);
    EXPECT_EQ(row.className, kind->second.screenName);
  }
  // The other direction: every request kind must be named by some row.
  for (const auto& [name, kind] : kinds) EXPECT_TRUE(listed.count(name)) << name << " has no row";
}

// Classes of src/ that derive from UIViewController and are no screen of their own, with why.
const std::map<std::string, std::string> kNoScreens = {
    {"UIBaseViewCtrl", "the base of the app's screens"},
    {"UIViewCtrl", "a base of the app's screens"},
    {"UIScrollViewCtrl", "the base of the list screens"},
    {"UIChannelBaseViewCtrl", "the base of the channel-reading list screens"},
    {"UINavibarBaseViewCtrl", "the base of the screens with the app's own bar"},
    {"AppWebScreen", "the base of the app's web page screens"},
    {"HXAutorotatingViewController", "the base of the HTTP engine's credentials sheet"},
    {"UILeastScreen", "stands in for a screen whose opener nobody registered"},
    {"UINaviCtrl", "the navigation container the screens are pushed on"},
    {"UICustomTabBarController", "a tab container: its tabs are screens"},
    {"SlideTabBarController", "a tab container: its tabs are screens"},
};

// The bases of each class or struct the headers under the folders declare, and the header of
// each declared under `screensUnder`.
struct ClassTree {
  // bases is keyed by the bare class name, so two classes of one name share an entry and the last
  // header read wins.
  std::map<std::string, std::vector<std::string>> bases;
  std::map<std::string, std::string> headerOf;
};

// Only a class or struct followed by its name, an optional final and a colon is recorded, so
// forward declarations and classes without bases never enter the tree; enum class and friend class
// are skipped, else enum class X : int would be recorded with the base int.
void readClasses(const fs::path& header, ClassTree& tree, bool keepHeader) {
  std::ifstream in(header, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto tokens = testsupport::tokenizeCpp(text);
  for (size_t i = 0; i + 2 < tokens.size(); ++i) {
    if (tokens[i].text != "class" && tokens[i].text != "struct") continue;
    if (i > 0 && (tokens[i - 1].text == "enum" || tokens[i - 1].text == "friend")) continue;
    if (tokens[i + 1].kind != testsupport::CppToken::Identifier) continue;
    size_t j = i + 2;
    if (tokens[j].text == "final") ++j;
    if (j >= tokens.size() || tokens[j].text != ":") continue;
    // The base names: the last name before each "<", "," or "{" at the list's own level.
    std::vector<std::string> bases;
    std::string last;
    int angle = 0;
    for (++j; j < tokens.size() && tokens[j].text != "{" && tokens[j].text != ";"; ++j) {
      const std::string& t = tokens[j].text;
      if (t == "<") {
        if (angle++ == 0 && !last.empty()) bases.push_back(last), last.clear();
      } else if (t == ">") {
        --angle;
      } else if (angle == 0 && t == ",") {
        if (!last.empty()) bases.push_back(last);
        last.clear();
      } else if (angle == 0 && tokens[j].kind == testsupport::CppToken::Identifier &&
                 t != "public" && t != "protected" && t != "private" && t != "virtual") {
        last = t;
      }
    }
    if (!last.empty()) bases.push_back(last);
    const std::string& name = tokens[i + 1].text;
    tree.bases[name] = bases;
    // headerOf gets only classes from the headers the caller marks, while bases gets every class,
    // so chains of bases through platform/ still resolve.
    if (keepHeader) tree.headerOf[name] = fs::relative(header, testsupport::sourceTree()).string();
  }
}

// The screen classes of src/ outside the UI library's own controllers (src/uilib/), each with
// its header: the classes that derive from UIViewController.
std::map<std::string, std::string> screenClasses() {
  ClassTree tree;
  for (const char* top : {"platform", "src"}) {
    for (const auto& entry : fs::recursive_directory_iterator(testsupport::sourceTree() / top)) {
      if (entry.path().extension() != ".h") continue;
      const std::string relative =
          fs::relative(entry.path(), testsupport::sourceTree()).generic_string();
      // Every header of platform/ and src/ is read for bases, but headers are kept only under src/
      // outside src/uilib/; generic_string keeps the prefix test on forward slashes.
      readClasses(entry.path(), tree,
                  relative.rfind("src/", 0) == 0 && relative.rfind("src/uilib/", 0) != 0);
    }
  }
  std::function<bool(const std::string&, int)> isController = [&](const std::string& name,
                                                                  int depth) {
    if (name == "UIViewController") return true;
    auto found = tree.bases.find(name);
    // The depth cap ends the walk on a cycle of bases, such as A deriving from B and B from A,
    // which would otherwise recurse forever.
    if (found == tree.bases.end() || depth > 30) return false;
    for (const auto& base : found->second)
      if (isController(base, depth + 1)) return true;
    return false;
  };
  std::map<std::string, std::string> screens;
  for (const auto& [name, header] : tree.headerOf)
    if (isController(name, 0)) screens[name] = header;
  return screens;
}

TEST(ScreensDoc, EveryScreenClassOfTheTreeHasItsRowOrIsListedWithWhyItIsNone) {
  const auto screens = screenClasses();
  ASSERT_GE(screens.size(), 40u) << "the screen classes of src/ were not read";
  std::set<std::string> rowClasses;
  for (const auto& row : screenRows()) rowClasses.insert(row.className);
  for (const auto& [name, header] : screens) {
    if (kNoScreens.count(name)) continue;
    EXPECT_TRUE(rowClasses.count(name))
        << name << " (" << header << ") has no row in docs/screens.md: give it one, or list it "
        << "in kNoScreens with why it is no screen";
  }
  // The reverse check keeps kNoScreens from holding names that are no longer screen classes.
  for (const auto& [name, why] : kNoScreens)
    EXPECT_TRUE(screens.count(name)) << name << " is no longer a class of src/: take it from "
                                     << "kNoScreens";
}

TEST(ScreensDoc, EveryClassHeaderInstallerAndTestItNamesIsInTheTree) {
  auto rows = screenRows();
  ASSERT_GE(rows.size(), 20u);
  std::string installers;
  // Joins every file ending in ScreenOpeners.cpp one folder below src/screens, so an installer is
  // found whichever folder defines it.
  for (const auto& entry : fs::directory_iterator(testsupport::sourceTree() / "src/screens")) {
    for (const auto& file : fs::directory_iterator(entry.path()))
      if (file.path().filename().string().ends_with("ScreenOpeners.cpp"))
        installers += readTreeFile(fs::relative(file.path(), testsupport::sourceTree()));
  }
  for (const auto& row : rows) {
    SCOPED_TRACE(row.className);
    const std::string header = readTreeFile(row.header);
    ASSERT_FALSE(header.empty()) << row.header << " is missing";
    // The class must be declared as class or struct, its name, an optional final, then a base list
    // or a body.
    EXPECT_TRUE(std::regex_search(
        header, std::regex("(class|struct) " + row.className + "( final)?\\s*[:{]")))
        << row.header << " does not declare it";
    const std::string test = readTreeFile(row.test);
    ASSERT_FALSE(test.empty()) << row.test << " is missing";
    EXPECT_NE(test.find(row.className), std::string::npos) << row.test << " does not use it";
    // Rows without a request have no installer to look up.
    if (row.request.empty()) continue;
    // The installer defines itself and installs an opener of the request.
    const auto defined = installers.find("void " + row.installer + "() {");
    ASSERT_NE(defined, std::string::npos) << row.installer << " is not defined";
    const std::string body =
        installers.substr(defined, installers.find("\n}\n", defined) - defined);
    EXPECT_NE(body.find(row.request), std::string::npos)
        << row.installer << " installs no opener of " << row.request;
  }
}

}  // namespace
