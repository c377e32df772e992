#include "support/SourceTree.h"
// The bus's notification names come from one table, src/core/NotificationNames.h.  This scans
// src/ for names written anywhere else: a quoted name handed to a post or an observer call, a
// constant of the table spelled out again, and a name constant of the bus defined outside the
// table.  Each finding names the file, the line and what to write instead.  Checked on small
// trees written for each case and on this source tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTablePath = "src/core/NotificationNames.h";

// The calls that post on the default centre or register and remove observers there (the app's
// bus category, the centre itself, the notification factory), with the place of the name among
// their arguments.
const std::map<std::string, size_t> kNameArgumentOfCall = {
    {"postNotification", 0},
    {"postNotificationObject", 0},
    {"postNotificationName", 0},
    {"notificationWithName", 0},
    {"PostNotificationWithOCMsg", 0},
    {"PostNotificationWithOCMsgExtend", 0},
    {"addObserverForName", 0},
    {"addObserverWithSelector", 2},
    {"addObserver", 2},
    {"removeObserverWithName", 1},
    {"removeObserver", 1},
};

// Names that a class below the bus posts about itself, like the platform's own: not bus names.
const std::set<std::string> kOwnNamesOfClasses = {
    "kReachabilityChangedNotification",  // net/http/Reachability.h: the reachability monitor's
};

struct Token {
  enum Kind { Identifier, String, Punct, Other } kind;
  std::string text;  // a string's contents, without quotes or prefix
  size_t offset;
};

bool isIdentifierChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The tokens of a C++ source, comments left out.  Close enough for the check: numbers (with
// digit separators), identifiers, string literals (prefixed and raw ones too), char literals,
// "::" and single punctuation.
std::vector<Token> tokenize(const std::string& s) {
  std::vector<Token> tokens;
  size_t i = 0;
  const size_t n = s.size();
  auto quoted = [&](size_t start, size_t open) {
    // `open` is at the opening quote; returns the contents and moves past the closing one.
    std::string text;
    size_t j = open + 1;
    while (j < n && s[j] != '"' && s[j] != '\n') {
      if (s[j] == '\\' && j + 1 < n) text += s[j++];
      text += s[j++];
    }
    i = std::min(n, j + 1);
    tokens.push_back({Token::String, text, start});
  };
  auto raw = [&](size_t start, size_t open) {
    size_t paren = s.find('(', open + 1);
    if (paren == std::string::npos) {
      i = n;
      return;
    }
    std::string end = ")" + s.substr(open + 1, paren - open - 1) + "\"";
    size_t close = s.find(end, paren + 1);
    if (close == std::string::npos) close = n;
    tokens.push_back({Token::String, s.substr(paren + 1, close - paren - 1), start});
    i = std::min(n, close + end.size());
  };
  while (i < n) {
    char c = s[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '/' && i + 1 < n && s[i + 1] == '/') {
      i = s.find('\n', i);
      if (i == std::string::npos) i = n;
    } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      size_t end = s.find("*/", i + 2);
      i = end == std::string::npos ? n : end + 2;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      size_t j = i + 1;
      while (j < n && (isIdentifierChar(s[j]) || s[j] == '.' || s[j] == '\'')) ++j;
      tokens.push_back({Token::Other, s.substr(i, j - i), i});
      i = j;
    } else if (isIdentifierChar(c)) {
      size_t j = i + 1;
      while (j < n && isIdentifierChar(s[j])) ++j;
      std::string word = s.substr(i, j - i);
      static const std::set<std::string> prefixes = {"u8", "u", "U", "L"};
      static const std::set<std::string> rawPrefixes = {"R", "u8R", "uR", "UR", "LR"};
      if (j < n && s[j] == '"' && rawPrefixes.count(word)) {
        raw(i, j);
      } else if (j < n && s[j] == '"' && prefixes.count(word)) {
        quoted(i, j);
      } else {
        tokens.push_back({Token::Identifier, word, i});
        i = j;
      }
    } else if (c == '"') {
      quoted(i, i);
    } else if (c == '\'') {
      size_t j = i + 1;
      while (j < n && s[j] != '\'' && s[j] != '\n') j += s[j] == '\\' ? 2 : 1;
      tokens.push_back({Token::Other, s.substr(i, j + 1 - i), i});
      i = std::min(n, j + 1);
    } else if (c == ':' && i + 1 < n && s[i + 1] == ':') {
      tokens.push_back({Token::Punct, "::", i});
      i += 2;
    } else {
      tokens.push_back({Token::Punct, std::string(1, c), i});
      ++i;
    }
  }
  return tokens;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The table: each name's constant.
std::map<std::string, std::string> readTable(const fs::path& root) {
  std::map<std::string, std::string> constantOfName;
  auto tokens = tokenize(readFile(root / kTablePath));
  for (size_t i = 0; i + 2 < tokens.size(); ++i) {
    if (tokens[i].kind == Token::Identifier && tokens[i + 1].text == "=" &&
        tokens[i + 2].kind == Token::String)
      constantOfName[tokens[i + 2].text] = tokens[i].text;
  }
  return constantOfName;
}

// The constants that the platform's headers define (its own notification names among them).
std::set<std::string> platformConstants(const fs::path& root) {
  std::set<std::string> names;
  if (!fs::is_directory(root / "platform")) return names;
  for (const auto& entry : fs::recursive_directory_iterator(root / "platform")) {
    if (entry.path().extension() != ".h") continue;
    auto tokens = tokenize(readFile(entry.path()));
    for (size_t i = 0; i + 1 < tokens.size(); ++i)
      if (tokens[i].kind == Token::Identifier && tokens[i + 1].text == "=")
        names.insert(tokens[i].text);
  }
  return names;
}

// Whether an argument names a constant: "kName", "Class::kName" or "...Notification".
std::string constantNamed(const std::vector<Token>& argument) {
  if (argument.empty()) return {};
  // Identifiers and "::" alternate, ending with an identifier.
  for (size_t i = argument.size(); i-- > 0;) {
    bool identifierHere = (argument.size() - 1 - i) % 2 == 0;
    if (identifierHere ? argument[i].kind != Token::Identifier : argument[i].text != "::")
      return {};
  }
  const std::string& name = argument.back().text;
  bool constantStyle = name.size() > 1 && name[0] == 'k' && std::isupper(name[1]);
  bool notificationStyle = name.ends_with("Notification");
  return constantStyle || notificationStyle ? name : std::string();
}

std::vector<std::string> checkBusNames(const fs::path& root) {
  const auto table = readTable(root);
  std::set<std::string> tableConstants;
  for (const auto& [name, constant] : table) tableConstants.insert(constant);
  const auto platform = platformConstants(root);

  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(root / "src")) {
    auto extension = entry.path().extension();
    if (extension != ".h" && extension != ".cpp") continue;
    if (fs::relative(entry.path(), root) == fs::path(kTablePath)) continue;
    files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());

  std::vector<std::string> problems;
  for (const auto& file : files) {
    const std::string text = readFile(file);
    const auto tokens = tokenize(text);
    const std::string path = fs::relative(file, root).string();
    auto where = [&](const Token& t) {
      return path + ":" +
             std::to_string(1 + std::count(text.begin(), text.begin() + long(t.offset), '\n'));
    };
    std::set<size_t> reported;

    // Quoted names and constants of other origins handed to a post or an observer call.
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
      if (tokens[i].kind != Token::Identifier || tokens[i + 1].text != "(") continue;
      auto call = kNameArgumentOfCall.find(tokens[i].text);
      if (call == kNameArgumentOfCall.end()) continue;
      std::vector<std::vector<Token>> arguments(1);
      int depth = 0;
      for (size_t j = i + 1; j < tokens.size(); ++j) {
        const std::string& t = tokens[j].text;
        bool punct = tokens[j].kind == Token::Punct;
        if (punct && (t == "(" || t == "[" || t == "{")) {
          if (depth++ == 0) continue;
        } else if (punct && (t == ")" || t == "]" || t == "}")) {
          if (--depth == 0) break;
        } else if (punct && t == "," && depth == 1) {
          arguments.emplace_back();
          continue;
        }
        arguments.back().push_back(tokens[j]);
      }
      if (call->second < arguments.size() && !arguments[call->second].empty()) {
        const auto& argument = arguments[call->second];
        bool quotedOnly = std::all_of(argument.begin(), argument.end(),
                                      [](const Token& t) { return t.kind == Token::String; });
        if (quotedOnly) {
          std::string name;
          for (const auto& t : argument) name += t.text;
          auto known = table.find(name);
          problems.push_back(
              where(argument.front()) + ": the bus name \"" + name + "\" is written in place: " +
              (known != table.end()
                   ? "use " + known->second + " from core/NotificationNames.h"
                   : "add it to core/NotificationNames.h (a k-constant with what posts it and "
                     "what observes it) and use that constant"));
          for (const auto& t : argument) reported.insert(t.offset);
        } else if (std::string constant = constantNamed(argument);
                   !constant.empty() && !tableConstants.count(constant) &&
                   !platform.count(constant) && !kOwnNamesOfClasses.count(constant)) {
          problems.push_back(where(argument.back()) + ": the bus name " + constant +
                             " is defined outside the table: move it to core/NotificationNames.h "
                             "(or use the constant already there) and post and observe that");
        }
      }
    }

    // A name of the table spelled out again anywhere else.
    for (const auto& t : tokens) {
      if (t.kind != Token::String || reported.count(t.offset)) continue;
      auto known = table.find(t.text);
      if (known == table.end()) continue;
      problems.push_back(where(t) + ": \"" + t.text + "\" spells out the bus name " +
                         known->second + " again: use the constant from core/NotificationNames.h");
    }
  }
  return problems;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

// A small tree: a table, a platform header and the files of a case.
class Tree {
 public:
  Tree() {
    std::string tmpl = (fs::temp_directory_path() / "zept-busnames-XXXXXX").string();
    root_ = mkdtemp(tmpl.data());
    write("src/core/NotificationNames.h",
          "// The bus's names.\n"
          "inline constexpr std::string_view kGlobeRequest = \"globe_request\";\n"
          "inline constexpr std::string_view kLogAction = \"log_action\";\n"
          "inline constexpr std::string_view kChannelHasNew = \"channel_has_new\";\n");
    write("platform/UIKit/UIKeyboard.h",
          "inline constexpr std::string_view UIKeyboardWillShowNotification =\n"
          "    \"UIKeyboardWillShowNotification\";\n");
  }
  ~Tree() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  void write(const std::string& path, const std::string& text) {
    fs::create_directories((root_ / path).parent_path());
    std::ofstream(root_ / path) << text;
  }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

TEST(BusNames, PassesNamesTakenFromTheTableThePlatformOrAVariable) {
  Tree t;
  t.write("src/app/Screen.cpp",
          "#include \"core/NotificationNames.h\"\n"
          "// Posts \"globe_request\"; /* observes \"log_action\" */\n"
          "void Screen::load() {\n"
          "  postNotificationObject(kGlobeRequest, msg);\n"
          "  addObserverWithSelector(weak, selector(weak, &Screen::logAction, \"log_action:\"),\n"
          "                          kLogAction);\n"
          "  center->addObserver(self, [this](const NSNotificationPtr&) { show(\"x\"); },\n"
          "                      UIKeyboardWillShowNotification);\n"
          "  removeObserverWithName(weak, name);\n"
          "  removeObserver(weak_from_this());\n"
          "  auto pattern = R\"(\"log_action\" is not here)\";\n"
          "  char quote = '\"';\n"
          "  long big = 1'000'000;\n"
          "}\n");
  t.write("src/net/Reach.h",
          "inline constexpr std::string_view kReachabilityChangedNotification = \"kNRCN\";\n"
          "void post() { center->postNotificationName(kReachabilityChangedNotification); }\n");
  auto problems = checkBusNames(t.root());
  EXPECT_TRUE(problems.empty()) << joined(problems);
}

TEST(BusNames, FailsOnANameWrittenOutsideTheTableAndSaysWhereAndWhatToDo) {
  struct Case {
    std::string text, expected;
  };
  const std::vector<Case> cases = {
      {"void f() {\n  postNotificationObject(\"globe_request\", msg);\n}\n",
       "src/app/F.cpp:2: the bus name \"globe_request\" is written in place: use kGlobeRequest "
       "from core/NotificationNames.h"},
      // Observed, the name on a line of its own.
      {"void f() {\n  NSNotificationCenter::defaultCenter()->addObserver(\n"
       "      self, selector(self, &F::g, \"g:\"),\n      \"channel_has_new\", Value());\n}\n",
       "src/app/F.cpp:4: the bus name \"channel_has_new\" is written in place: use "
       "kChannelHasNew"},
      {"void f() { postNotification(\"start_timer_animal\"); }\n",
       "src/app/F.cpp:1: the bus name \"start_timer_animal\" is written in place: add it to "
       "core/NotificationNames.h"},
      {"void f() { removeObserverWithName(weak, u8\"log_action\"); }\n",
       "src/app/F.cpp:1: the bus name \"log_action\" is written in place: use kLogAction"},
      // A table name spelled out again, whatever the constant is called.
      {"namespace {\nconstexpr std::string_view kLogActionNotification = \"log_action\";\n}\n",
       "src/app/F.cpp:2: \"log_action\" spells out the bus name kLogAction again"},
      // A name constant of the bus's own making.
      {"constexpr const char* kStopSpinner = \"main_timer_animal\";\n"
       "void f() {\n  postNotification(kStopSpinner);\n}\n",
       "src/app/F.cpp:3: the bus name kStopSpinner is defined outside the table: move it to "
       "core/NotificationNames.h"},
      {"void f() { postNotificationObject(MyLabel::kWebLoadNotification, msg); }\n",
       "src/app/F.cpp:1: the bus name kWebLoadNotification is defined outside the table"},
  };
  for (const auto& c : cases) {
    Tree t;
    t.write("src/app/F.cpp", c.text);
    auto problems = checkBusNames(t.root());
    ASSERT_EQ(problems.size(), 1u) << c.text << joined(problems);
    EXPECT_NE(problems[0].find(c.expected), std::string::npos) << problems[0];
  }
}

TEST(BusNames, ThisTreeTakesEveryBusNameFromTheTable) {
  auto problems = checkBusNames(testsupport::sourceTree().string());
  EXPECT_TRUE(problems.empty())
      << "Bus notification names must come from src/core/NotificationNames.h:\n"
      << joined(problems);
}

}  // namespace
