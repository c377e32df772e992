#include "support/SourceTree.h"
// Every picture and text key the code names is in the bundle (resources/): the pictures and
// keys given as literals to the image loaders and the strings lookups anywhere in src/, the
// pictures the code builds from numbers or settings at run time (listed below as patterns),
// the "bundle://" addresses, every picture file named anywhere (a placeholder handed to a helper
// that loads it later), and the pictures the channel catalogue names.  A missing one is
// reported with the source line that names it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kSources = testsupport::inSourceTree(ZEPT_BUNDLE_SOURCES);
const fs::path kBundle = testsupport::inSourceTree(ZEPT_BUNDLE_DIR);

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// ---- reading C++ source: comments blanked, literals kept, calls found by name

bool isIdentifierChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Reads the string literal (plain or raw) that starts at `at`; returns its end and its value.
size_t readLiteral(const std::string& code, size_t at, std::string* value) {
  std::string out;
  if (code[at] == 'R') {
    size_t open = code.find('(', at + 2);
    std::string close = ")" + code.substr(at + 2, open - at - 2) + "\"";
    size_t end = code.find(close, open);
    if (value) *value = code.substr(open + 1, end - open - 1);
    return end + close.size();
  }
  size_t i = at + 1;
  for (; i < code.size() && code[i] != '"'; ++i) {
    if (code[i] == '\\' && i + 1 < code.size()) {
      char next = code[++i];
      out += next == 'n' ? '\n' : next == 't' ? '\t' : next;
    } else {
      out += code[i];
    }
  }
  if (value) *value = out;
  return i + 1;
}

bool rawLiteralAt(const std::string& code, size_t i) {
  return code.compare(i, 2, "R\"") == 0 && (i == 0 || !isIdentifierChar(code[i - 1]));
}

// The text with its comments turned into blanks (line breaks kept, so lines still count).
std::string withoutComments(const std::string& text) {
  std::string out = text;
  size_t i = 0;
  while (i < out.size()) {
    if (out.compare(i, 2, "//") == 0) {
      while (i < out.size() && out[i] != '\n') out[i++] = ' ';
    } else if (out.compare(i, 2, "/*") == 0) {
      size_t end = out.find("*/", i + 2);
      end = end == std::string::npos ? out.size() : end + 2;
      for (; i < end; ++i)
        if (out[i] != '\n') out[i] = ' ';
    } else if (out[i] == '"' || rawLiteralAt(out, i)) {
      i = readLiteral(out, i, nullptr);
    } else if (out[i] == '\'') {
      for (++i; i < out.size() && out[i] != '\''; ++i)
        if (out[i] == '\\') ++i;
      ++i;
    } else {
      ++i;
    }
  }
  return out;
}

struct Call {
  std::string function;
  std::vector<std::string> arguments;  // the argument expressions as written
  int line = 0;
};

// The calls of the named functions, with their arguments split at the top-level commas.
std::vector<Call> callsOf(const std::string& code, const std::set<std::string>& functions) {
  std::vector<Call> calls;
  for (size_t i = 0; i < code.size();) {
    if (code[i] == '"' || rawLiteralAt(code, i)) {
      i = readLiteral(code, i, nullptr);
      continue;
    }
    if (!isIdentifierChar(code[i]) || (i > 0 && isIdentifierChar(code[i - 1]))) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < code.size() && isIdentifierChar(code[end])) ++end;
    std::string name = code.substr(i, end - i);
    size_t open = end;
    while (open < code.size() && (code[open] == ' ' || code[open] == '\n')) ++open;
    if (!functions.count(name) || open >= code.size() || code[open] != '(') {
      i = end;
      continue;
    }
    Call call;
    call.function = name;
    call.line = 1 + int(std::count(code.begin(), code.begin() + long(i), '\n'));
    int depth = 0;
    size_t start = open + 1;
    for (size_t j = open; j < code.size(); ++j) {
      char c = code[j];
      if (c == '"' || rawLiteralAt(code, j)) {
        j = readLiteral(code, j, nullptr) - 1;
      } else if (c == '(' || c == '[' || c == '{') {
        ++depth;
      } else if (c == ')' || c == ']' || c == '}') {
        if (--depth == 0) {
          call.arguments.push_back(code.substr(start, j - start));
          break;
        }
      } else if (c == ',' && depth == 1) {
        call.arguments.push_back(code.substr(start, j - start));
        start = j + 1;
      }
    }
    calls.push_back(std::move(call));
    i = end;
  }
  return calls;
}

std::string trimmed(std::string_view text) {
  size_t a = text.find_first_not_of(" \n\t");
  size_t b = text.find_last_not_of(" \n\t");
  return a == std::string_view::npos ? std::string() : std::string(text.substr(a, b - a + 1));
}

// The literals of an expression that are whole names: not joined to anything by "+" (a name
// built at run time is listed as a pattern instead) and not a format.
std::vector<std::string> wholeLiterals(const std::string& expression) {
  std::vector<std::string> names;
  for (size_t i = 0; i < expression.size();) {
    if (expression[i] != '"' && !rawLiteralAt(expression, i)) {
      ++i;
      continue;
    }
    std::string value;
    size_t end = readLiteral(expression, i, &value);
    std::string before = trimmed(expression.substr(0, i));
    std::string after = trimmed(expression.substr(end));
    bool joined = (!before.empty() && before.back() == '+') ||
                  (before.size() > 1 && before.compare(before.size() - 2, 2, "+=") == 0) ||
                  (!after.empty() && after[0] == '+');
    if (!joined && !value.empty() && value.find('%') == std::string::npos) names.push_back(value);
    i = end;
  }
  return names;
}

// ---- the bundle

bool bundleHas(const std::string& file) {
  return !file.empty() && fs::is_regular_file(kBundle / file);
}

bool hasPictureExtension(std::string_view name) {
  for (std::string_view ext : {".png", ".jpg", ".gif"})
    if (name.size() > ext.size() && name.substr(name.size() - ext.size()) == ext) return true;
  return false;
}

// UIImage::imageNamed: the file, or its "@2x" beside it; "<name>.png" when it has no extension.
bool namedPictureExists(const std::string& name) {
  if (hasPictureExtension(name)) {
    std::string stem = name.substr(0, name.size() - 4);
    return bundleHas(name) || bundleHas(stem + "@2x" + name.substr(name.size() - 4));
  }
  return bundleHas(name + ".png") || bundleHas(name + "@2x.png");
}

// imageFileNamed: a name with its extension is the file itself, or its "@2x" beside it when
// only that one is there.
bool filePictureExists(const std::string& name) {
  return namedPictureExists(name);
}

std::set<std::string> stringKeys(const fs::path& file) {
  std::set<std::string> keys;
  std::string text = withoutComments(readFile(file));
  static const std::regex entry(R"re(^\s*"((?:[^"\\]|\\.)*)"\s*=)re", std::regex::multiline);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), entry);
       it != std::sregex_iterator(); ++it) {
    std::string value;
    std::string literal = "\"" + (*it)[1].str() + "\"";
    readLiteral(literal, 0, &value);
    keys.insert(value);
  }
  return keys;
}

// ---- what the sources name

struct Missing {
  std::string what;
  std::string where;
};

struct Scan {
  int pictures = 0;
  int keys = 0;
  // Picture files named anywhere, whatever passes them on to a loader.
  int pictureFiles = 0;
  std::vector<Missing> missing;
};

// How a loader finds a picture from the name it is given.
enum class Rule { Named, File, Themed, Exact, GuidePicture };

const std::map<std::string, Rule> kPictureLoaders = {
    {"imageNamed", Rule::Named},
    {"imageFileNamed", Rule::File},
    {"retina4ImageNamed", Rule::File},
    // The theme helpers: one name gives "<name>" in the day theme and "<name>_theme1" in the
    // others (an extension argument goes after both); two names are the two themes' own.  The
    // name goes on to a loader, which finds it as imageNamed does at least.
    {"themed", Rule::Themed},
    {"pathForResource", Rule::Exact},
    // The list's guide picture: pathForResource(name, "png").
    {"addGuideView", Rule::GuidePicture},
};

// Where each strings lookup looks.
const std::map<std::string, fs::path> kStringLookups = {
    {"NSLocalizedString", "zh-Hans.lproj/Localizable.strings"},
    {"localizedStringForKey", "zh-Hans.lproj/Localizable.strings"},
    {"localized", "zh-Hans.lproj/Localizable.strings"},
    {"ULLibraryLocalizedString", "ULKit.bundle/zh-Hans.lproj/Localizable.strings"},
};

void scanSource(const std::string& text, const std::string& file, Scan& scan) {
  std::string code = withoutComments(text);
  std::set<std::string> functions;
  for (const auto& [name, rule] : kPictureLoaders) functions.insert(name);
  for (const auto& [name, table] : kStringLookups) functions.insert(name);
  static std::map<std::string, std::set<std::string>> tables;

  for (const Call& call : callsOf(code, functions)) {
    if (call.arguments.empty()) continue;
    std::string where = file + ":" + std::to_string(call.line);
    auto lookup = kStringLookups.find(call.function);
    if (lookup != kStringLookups.end()) {
      auto& keys = tables[lookup->second.string()];
      if (keys.empty()) keys = stringKeys(kBundle / lookup->second);
      for (const auto& key : wholeLiterals(call.arguments[0])) {
        ++scan.keys;
        if (!keys.count(key))
          scan.missing.push_back(
              {"text key \"" + key + "\" (in " + lookup->second.string() + ")", where});
      }
      continue;
    }
    auto picture = [&](const std::string& name, bool found) {
      if (name.find(' ') != std::string::npos) return;  // a sentence, not a name
      ++scan.pictures;
      if (!found) scan.missing.push_back({"picture \"" + name + "\"", where});
    };
    std::vector<std::string> names = wholeLiterals(call.arguments[0]);
    switch (kPictureLoaders.at(call.function)) {
      case Rule::Named:
        for (const auto& name : names) picture(name, namedPictureExists(name));
        break;
      case Rule::File:
        for (const auto& name : names) picture(name, filePictureExists(name));
        break;
      case Rule::Themed: {
        std::vector<std::string> second;
        if (call.arguments.size() > 1) second = wholeLiterals(call.arguments[1]);
        if (!second.empty()) {
          for (const auto& name : names) picture(name, namedPictureExists(name));
          for (const auto& name : second) picture(name, namedPictureExists(name));
          break;
        }
        std::vector<std::string> ext;
        if (call.arguments.size() > 2) ext = wholeLiterals(call.arguments[2]);
        std::string extension = ext.empty() ? "" : ext[0];
        for (const auto& name : names) {
          picture(name + extension, namedPictureExists(name + extension));
          picture(name + "_theme1" + extension, namedPictureExists(name + "_theme1" + extension));
        }
        break;
      }
      case Rule::Exact: {
        std::vector<std::string> type;
        if (call.arguments.size() > 1) type = wholeLiterals(call.arguments[1]);
        for (const auto& name : names) {
          std::string file = type.empty() ? name : name + "." + type[0];
          picture(file, bundleHas(file));
        }
        break;
      }
      case Rule::GuidePicture:
        for (const auto& name : names) picture(name + ".png", bundleHas(name + ".png"));
        break;
    }
  }

  // "bundle://<path>" addresses of the UI library.
  for (size_t i = 0; i < code.size();) {
    if (code[i] != '"') {
      ++i;
      continue;
    }
    std::string value;
    size_t end = readLiteral(code, i, &value);
    constexpr std::string_view kScheme = "bundle://";
    if (value.size() > kScheme.size() && value.compare(0, kScheme.size(), kScheme) == 0) {
      ++scan.pictures;
      std::string path = value.substr(kScheme.size());
      if (!namedPictureExists(path))
        scan.missing.push_back(
            {"bundle file \"" + path + "\"",
             file + ":" +
                 std::to_string(1 + std::count(code.begin(), code.begin() + long(i), '\n'))});
    }
    i = end;
  }
}

// Every whole literal that names a picture file ("loadYingTonging.png"), wherever it stands: a
// placeholder handed to a helper that loads it later is found here.  Paths and sentences are no
// names.
void scanPictureFiles(const std::string& text, const std::string& file, Scan& scan) {
  std::string code = withoutComments(text);
  for (size_t i = 0; i < code.size();) {
    if (code[i] != '"' && !rawLiteralAt(code, i)) {
      ++i;
      continue;
    }
    size_t start = i;
    size_t end = readLiteral(code, i, nullptr);
    i = end;
    // The literal with what stands around it, for wholeLiterals to judge.
    size_t from = code.rfind('\n', start);
    from = from == std::string::npos ? 0 : from + 1;
    size_t to = code.find('\n', end);
    std::string line = code.substr(from, (to == std::string::npos ? code.size() : to) - from);
    std::string value;
    readLiteral(code, start, &value);
    if (!hasPictureExtension(value) || value.find_first_of("/ ") != std::string::npos) continue;
    std::vector<std::string> whole = wholeLiterals(line);
    if (std::find(whole.begin(), whole.end(), value) == whole.end()) continue;
    ++scan.pictureFiles;
    if (!namedPictureExists(value))
      scan.missing.push_back(
          {"picture file \"" + value + "\"",
           file + ":" +
               std::to_string(1 + std::count(code.begin(), code.begin() + long(start), '\n'))});
  }
}

Scan scanSources() {
  Scan scan;
  for (const auto& entry : fs::recursive_directory_iterator(kSources)) {
    std::string ext = entry.path().extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    std::string text = readFile(entry.path());
    std::string name = "src/" + fs::relative(entry.path(), kSources).string();
    scanSource(text, name, scan);
    scanPictureFiles(text, name, scan);
  }
  return scan;
}

std::string report(const std::vector<Missing>& missing) {
  std::string text;
  for (const auto& m : missing) text += "\n  " + m.where + ": " + m.what + " is not in resources/";
  return text;
}

// "<where> <what>" of each thing a scan found missing.
std::vector<std::string> missingOf(const Scan& scan) {
  std::vector<std::string> found;
  for (const auto& m : scan.missing) found.push_back(m.where + " " + m.what);
  return found;
}

TEST(BundleContentsTest, TheScanReportsAMissingPictureOrKeyWithItsLine) {
  Scan scan;
  scanSource(
      "// imageNamed(\"inAComment\") is no use\n"
      "auto a = UIImage::imageNamed(\"noSuchPicture\");\n"
      "auto b = imageFileNamed(day ? \"topBar\" : \"noNightBar\");\n"
      "auto c = imageFileNamed(\"tabSelect\" + std::to_string(n));\n"
      "auto d = themed(\"conVLine1\");\n"
      "auto e = NSLocalizedString(\"NoSuchKey\");\n"
      "auto f = NSLocalizedString(\"NetworkError\");\n"
      "auto g = pathForResource(\"favoriteHelp\", \"png\");\n",
      "fixture.cpp", scan);
  EXPECT_EQ(missingOf(scan),
            (std::vector<std::string>{
                "fixture.cpp:2 picture \"noSuchPicture\"",
                "fixture.cpp:3 picture \"noNightBar\"",
                "fixture.cpp:6 text key \"NoSuchKey\" (in zh-Hans.lproj/Localizable.strings)",
            }));
  // topBar, noNightBar, conVLine1 and its night form, favoriteHelp.png; the joined name and
  // the comment are not names.
  EXPECT_EQ(scan.pictures, 6);
  EXPECT_EQ(scan.keys, 2);
}

TEST(BundleContentsTest, APictureFileNamedForAHelperIsFoundWithItsRetinaFormAndReported) {
  Scan scan;
  scanPictureFiles(
      "view->showRowPicture(url, \"loadYingTonging.png\", true, true);\n"
      "view->showRowPicture(url, \"noSuchPlaceholder.png\", true, true);\n"
      "path += \"hello.jpg\";\n"
      "auto name = base + \"@2x.png\";\n"
      "// \"inAComment.png\"\n"
      "form->addFile(\"/path/photo.jpg\");\n",
      "fixture.cpp", scan);
  EXPECT_EQ(missingOf(scan),
            (std::vector<std::string>{"fixture.cpp:2 picture file \"noSuchPlaceholder.png\""}));
  EXPECT_EQ(scan.pictureFiles, 2);
}

TEST(BundleContentsTest, EveryPictureAndTextKeyTheCodeNamesIsInTheBundle) {
  Scan scan = scanSources();
  // The scan reads the code's loaders: far more than a handful of names.
  EXPECT_GT(scan.pictures, 150);
  EXPECT_GT(scan.pictureFiles, 40);
  EXPECT_GT(scan.keys, 30);
  EXPECT_TRUE(scan.missing.empty()) << report(scan.missing);
}

TEST(BundleContentsTest, PicturesNamedAtRunTimeAreInTheBundle) {
  struct Pattern {
    const char* where;   // the code that builds the name
    const char* format;  // with one %d
    int from, to;
  };
  const Pattern patterns[] = {
      {"src/core/UIBkImageView.cpp mainBackgroundImage", "mainBackground%d.jpg", 1, 9},
      {"src/ui/widgets/UICustomTabBarController.cpp", "tabSelect%d", 1, 5},
      // The navigation bars of the UI library's theme (3): "mainNavigation" + (theme - 1).
      {"src/core/UIBkImageView.cpp navigationThemeImage", "mainNavigation%d", 2, 2},
      {"src/ui/feed/UIRichTextLabel.cpp emoticons", "face%d.gif", 1, 94},
  };
  std::vector<Missing> missing;
  for (const auto& p : patterns) {
    for (int n = p.from; n <= p.to; ++n) {
      char name[64];
      std::snprintf(name, sizeof name, p.format, n);
      if (!namedPictureExists(name))
        missing.push_back({"picture \"" + std::string(name) + "\"", p.where});
    }
  }
  EXPECT_TRUE(missing.empty()) << report(missing);
}

TEST(BundleContentsTest, EveryPictureTheChannelCatalogueNamesIsInTheBundle) {
  std::string catalogue = readFile(kBundle / "ChannelItems.txt");
  static const std::regex field(
      R"re("(icon|background|NaviTitle|ChannelTitle|NightImg)":"([^"]+)")re");
  std::vector<Missing> missing;
  int named = 0;
  for (auto it = std::sregex_iterator(catalogue.begin(), catalogue.end(), field);
       it != std::sregex_iterator(); ++it) {
    ++named;
    std::string name = (*it)[2].str();
    if (!namedPictureExists(name))
      missing.push_back(
          {"picture \"" + name + "\" (" + (*it)[1].str() + ")", "resources/ChannelItems.txt"});
  }
  EXPECT_GT(named, 50);
  EXPECT_TRUE(missing.empty()) << report(missing);
}

}  // namespace
