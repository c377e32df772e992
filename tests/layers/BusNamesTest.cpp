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
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/CppTokens.h"
#include "support/ScratchTree.h"
#include "support/SourceTree.h"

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

using Token = testsupport::CppToken;

std::vector<Token> tokenize(const std::string& source) {
  return testsupport::tokenizeCpp(source);
}

std::string readFile(const fs::path& path) {
  return testsupport::readSourceFile(path);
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
      return path + ":" + std::to_string(testsupport::lineOfOffset(text, t.offset));
    };
    std::set<size_t> reported;

    // Quoted names and constants of other origins handed to a post or an observer call.
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
      if (tokens[i].kind != Token::Identifier || tokens[i + 1].text != "(") continue;
      auto call = kNameArgumentOfCall.find(tokens[i].text);
      if (call == kNameArgumentOfCall.end()) continue;
      const auto arguments = testsupport::callArguments(tokens, i + 1);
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
class Tree : public testsupport::ScratchTree {
 public:
  Tree() {
    write("src/core/NotificationNames.h",
          "// The bus's names.\n"
          "inline constexpr std::string_view kGlobeRequest = \"globe_request\";\n"
          "inline constexpr std::string_view kLogAction = \"log_action\";\n"
          "inline constexpr std::string_view kChannelHasNew = \"channel_has_new\";\n");
    write("platform/UIKit/UIKeyboard.h",
          "inline constexpr std::string_view UIKeyboardWillShowNotification =\n"
          "    \"UIKeyboardWillShowNotification\";\n");
  }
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
