// The name a selector carries beside what it calls.  Deferred calls and control targets are
// made with a name and a typed callable: selector(weak, &Class::member, "member:"), a
// Selector, a UIControlAction or a helper of one file that returns a Selector, each with a
// block.  Cancelling a deferred call, removing a target and adding the same target again go by
// that name, so a name that is not the member's compiles, runs and cancels nothing, or drops
// another action.  And a cancel or a removal by name must name what some selector or action of
// the tree is made with.  This reads platform/, src/ and server/ for every such name and holds it
// to what it calls: the name's first keyword is the member's name ("reload", "reload:",
// "reload:animated:"), or the member is the name's adapter ("onReload" beside "reload:", a
// member taking the platform's one Value beside a typed method of the selector's name), or,
// for a block, a function the block calls.  A name that differs on purpose is listed with why
// in kNamedOnPurpose.  A block with no target (freeSelector) is not held: nothing cancels it by
// its target, and its name is the action's as the platform spells it.  Checked on small trees
// written for each case and on this source tree.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/CppTokens.h"
#include "support/ScratchTree.h"
#include "support/SourceTree.h"

namespace fs = std::filesystem;
using testsupport::CppToken;

namespace {

// Names that differ from what they call on purpose: the name, the member or function it is
// given beside, and why.
struct NamedOnPurpose {
  std::string name;
  std::string calls;
  std::string why;
};
const std::vector<NamedOnPurpose> kNamedOnPurpose = {
    {"imageFinish:", "onChannelImagesFinished",
     "the channel pictures' queue-finished action keeps its selector's name, as callers read it"},
    {"startClose", "closeApplication",
     "the selector the application delegate runs to end the process, copied where it is run"},
    {"registerToken", "registerTokenOnce",
     "the second try of registerToken after 60 s, whose answer nothing reads"},
    {"doneLoadingTableViewData", "refreshShownLongEnough",
     "the refresh's end a second later, held back while the refresh's replies are awaited"},
    {"showGoodCommentView", "goodPanelDelayOver",
     "the like-with-comment panel a moment later, held back until the server said yes"},
    {"request:didReceiveResponseHeaders:", "responseHeaders",
     "the HTTP engine calls its delegate by this name"},
    {"requestFinished:", "finished", "the HTTP engine calls its delegate by this name"},
    {"requestFailed:", "failed", "the HTTP engine calls its delegate by this name"},
    {"return:", "returnAction", "return is a C++ keyword"},
    {"handlePan:", "panned", "the platform's own name of its scroll view's pan action"},
    {"handlePinch:", "pinched", "the platform's own name of its scroll view's pinch action"},
    {"_tabBarItemClicked:", "tapped", "the platform's own name of a tab bar button's action"},
    {"clear:", "clearTapped", "the stand-in's name of a text field's clear button action"},
    {"deleteConfirmed:", "commitDelete", "the stand-in's name of a cell's delete button action"},
    {"buttonClicked:", "tapped", "the stand-in's name of a prompt button's action"},
};

// A name given beside what it calls.
struct GivenName {
  std::string file;
  size_t line;
  std::string name;
  std::string member;           // for selector(weak, &Class::member, "name")
  std::set<std::string> calls;  // for a block: the functions it calls
};

bool isSourceFile(const fs::path& path) {
  return path.extension() == ".cpp" || path.extension() == ".h";
}

std::vector<fs::path> sourcesUnder(const fs::path& root) {
  std::vector<fs::path> files;
  for (const char* top : {"platform", "src", "server"}) {
    if (!fs::is_directory(root / top)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / top))
      if (entry.is_regular_file() && isSourceFile(entry.path())) files.push_back(entry.path());
  }
  return files;
}

// The helpers of the tree that return a Selector made of a name and a block ("Selector
// call(std::weak_ptr<Screen> screen, std::string name, F f)").
std::set<std::string> selectorHelpers(const std::vector<std::vector<CppToken>>& files) {
  std::set<std::string> helpers = {"Selector", "UIControlAction"};
  for (const auto& tokens : files)
    for (size_t i = 0; i + 2 < tokens.size(); ++i)
      if (tokens[i].text == "Selector" && tokens[i + 1].kind == CppToken::Identifier &&
          tokens[i + 2].text == "(" && (i == 0 || tokens[i - 1].text != "::"))
        helpers.insert(tokens[i + 1].text);
  // Made without a target: held to nothing (see above); selector() has its own form.
  helpers.erase("freeSelector");
  helpers.erase("selector");
  return helpers;
}

// The member of "&Class::member", also inside a cast; empty when the argument has none.
std::string memberOf(const std::vector<CppToken>& argument) {
  std::string member;
  for (size_t i = 0; i + 1 < argument.size(); ++i) {
    if (argument[i].text != "&" || argument[i + 1].kind != CppToken::Identifier) continue;
    size_t j = i + 1;
    while (j + 2 < argument.size() && argument[j + 1].text == "::" &&
           argument[j + 2].kind == CppToken::Identifier)
      j += 2;
    if (j > i + 1) member = argument[j].text;
  }
  return member;
}

// What the tree makes and takes back by name: the names given beside what they call, every
// name a selector or control action is made with, and the names a cancel or a removal goes by
// (in `member`, the call).
struct SelectorScan {
  std::vector<GivenName> given;
  std::set<std::string> made;
  std::vector<GivenName> takenBack;
};

// The calls that take back what was made under a name, with the place of the name.
const std::vector<std::pair<std::string, size_t>> kTakersBack = {
    {"cancelPreviousPerformRequestsWithTarget", 1},
    {"removeTarget", 1},
};

SelectorScan scanSelectors(const fs::path& root) {
  std::vector<fs::path> paths = sourcesUnder(root);
  std::vector<std::string> texts;
  std::vector<std::vector<CppToken>> files;
  for (const auto& path : paths) {
    texts.push_back(testsupport::readSourceFile(path));
    files.push_back(testsupport::tokenizeCpp(texts.back()));
  }
  const std::set<std::string> helpers = selectorHelpers(files);
  SelectorScan scan;
  for (size_t f = 0; f < files.size(); ++f) {
    const auto& tokens = files[f];
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
      const CppToken& t = tokens[i];
      if (t.kind != CppToken::Identifier) continue;
      const bool opens = tokens[i + 1].text == "(" || tokens[i + 1].text == "{";
      const bool typed = t.text == "selector" && tokens[i + 1].text == "(";
      const bool block = helpers.count(t.text) && opens;
      const bool free = t.text == "freeSelector" && tokens[i + 1].text == "(";
      std::optional<size_t> takesBackAt;
      for (const auto& [call, at] : kTakersBack)
        if (t.text == call && tokens[i + 1].text == "(") takesBackAt = at;
      if (!typed && !block && !free && !takesBackAt) continue;
      // A declaration or definition ("Selector call(...)", "Selector s(...)"), not a call.
      if (i > 0 && tokens[i - 1].kind == CppToken::Identifier && tokens[i - 1].text != "return")
        continue;
      const auto arguments = testsupport::callArguments(tokens, i + 1);
      GivenName given{fs::relative(paths[f], root).string(),
                      testsupport::lineOfOffset(texts[f], t.offset),
                      "",
                      "",
                      {}};
      if (takesBackAt) {
        if (*takesBackAt < arguments.size() && arguments[*takesBackAt].size() == 1 &&
            arguments[*takesBackAt][0].kind == CppToken::String) {
          given.name = arguments[*takesBackAt][0].text;
          given.member = t.text;
          scan.takenBack.push_back(std::move(given));
        }
        continue;
      }
      for (const auto& argument : arguments) {
        if (argument.size() == 1 && argument[0].kind == CppToken::String && given.name.empty())
          given.name = argument[0].text;
        if (typed && given.member.empty()) given.member = memberOf(argument);
        if (block && !argument.empty() && argument[0].text == "[") {
          static const std::set<std::string> notCalls = {
              "if",       "for",         "while",      "switch",           "return",
              "sizeof",   "static_cast", "const_cast", "reinterpret_cast", "dynamic_cast",
              "decltype", "catch",       "noexcept",   "alignof"};
          for (size_t k = 0; k + 1 < argument.size(); ++k)
            if (argument[k].kind == CppToken::Identifier && argument[k + 1].text == "(" &&
                !notCalls.count(argument[k].text))
              given.calls.insert(argument[k].text);
        }
      }
      if (given.name.empty()) continue;  // a name passed on: a helper's own parameter
      scan.made.insert(given.name);
      // A free block, or a selector with nothing to call (the defaults of a request).
      if (free || (given.member.empty() && given.calls.empty())) continue;
      scan.given.push_back(std::move(given));
    }
  }
  return scan;
}

// The name's first keyword: "reload" of "reload:animated:".
std::string firstKeyword(const std::string& name) {
  return name.substr(0, name.find(':'));
}

// Whether the function is the name's own or its adapter ("onReload" beside "reload:").
bool callsItsName(const std::string& function, const std::string& name) {
  std::string keyword = firstKeyword(name);
  if (function == keyword) return true;
  if (keyword.empty()) return false;
  keyword[0] = char(std::toupper(static_cast<unsigned char>(keyword[0])));
  return function == "on" + keyword;
}

const NamedOnPurpose* listed(const GivenName& given) {
  for (const auto& entry : kNamedOnPurpose) {
    if (entry.name != given.name) continue;
    if (given.member == entry.calls || given.calls.count(entry.calls)) return &entry;
  }
  return nullptr;
}

struct Findings {
  std::vector<std::string> problems;
  std::set<const NamedOnPurpose*> used;
};

Findings checkSelectorNames(const fs::path& root) {
  Findings findings;
  const SelectorScan scan = scanSelectors(root);
  // A cancel or a removal by a name nothing is made with takes back nothing.
  for (const auto& taken : scan.takenBack)
    if (!scan.made.count(taken.name))
      findings.problems.push_back(taken.file + ":" + std::to_string(taken.line) + ": " +
                                  taken.member + " by the name \"" + taken.name +
                                  "\", which no selector or action of the tree is made with");
  for (const auto& given : scan.given) {
    std::set<std::string> callees = given.calls;
    if (!given.member.empty()) callees = {given.member};
    bool matches = false;
    for (const auto& callee : callees) matches = matches || callsItsName(callee, given.name);
    if (matches) continue;
    if (const auto* entry = listed(given)) {
      findings.used.insert(entry);
      continue;
    }
    std::string what;
    for (const auto& callee : callees) what += (what.empty() ? "" : ", ") + callee;
    findings.problems.push_back(
        given.file + ":" + std::to_string(given.line) + ": the selector name \"" + given.name +
        "\" is given beside " + (given.member.empty() ? "a block calling " : "the member ") + what +
        ": name it after what it calls, with its colons, or list it with why in " +
        "kNamedOnPurpose");
  }
  return findings;
}

std::string listedProblems(const std::vector<std::string>& problems) {
  std::string text;
  for (const auto& p : problems) text += p + "\n";
  return text;
}

TEST(SelectorNames, PassesNamesThatAreWhatTheyCall) {
  testsupport::ScratchTree tree;
  tree.write("src/app/Screen.cpp",
             "namespace {\n"
             "template <class F>\n"
             "Selector call(std::weak_ptr<Screen> screen, std::string name, F f) {\n"
             "  return Selector(std::move(name), screen, [screen, f](const Value& v) {});\n"
             "}\n"
             "}  // namespace\n"
             "void Screen::load() {\n"
             "  performSelectorAfterDelay(selector(weakSelf<Screen>(), &Screen::reload, "
             "\"reload\"), {}, 1);\n"
             "  button->addTarget(selector(weak, &Screen::tapped, \"tapped:\"), kEvents);\n"
             "  button->addTarget(selector(weak, &Screen::slide, \"slide:withLen:\"), kEvents);\n"
             "  performSelectorAfterDelay(selector(weak,\n"
             "      static_cast<void (Screen::*)(const Value&)>(&Screen::cancelPushed),\n"
             "      \"cancelPushed:\"), {}, 1);\n"
             "  request->setDidFinishSelector(selector(self, &Screen::onRequestFinished,\n"
             "                                         \"requestFinished:\"));\n"
             "  performSelectorAfterDelay(call(weakSelf<Screen>(), \"reFreshDeleRow\",\n"
             "      [id](Screen& s, const Value&) { s.reFreshDeleRow(id); }), {}, 1);\n"
             "  performSelectorAfterDelay(Selector(\"hide:\", self, [self](const Value& a) {\n"
             "    if (auto h = self.lock()) h->hide(a.boolValue());\n"
             "  }), {}, 1);\n"
             "  close->addTarget(UIControlAction{\"closeTapped:\", weak,\n"
             "      [weak](UIControl&, UIEvent*) { closeTapped(weak); }}, kEvents);\n"
             "  // A block with no target, and names the code does not write here.\n"
             "  button->addTarget(freeSelector(\"cancel:\", [this](const Value&) { finish(); }),"
             " kEvents);\n"
             "  auto defaults = Selector(\"requestStarted:\", {}, {});\n"
             "  auto passed = Selector(name, weak, [](const Value&) { other(); });\n"
             "  // selector(weak, &Screen::reload, \"misspelt\") in a comment\n"
             "  cancelPreviousPerformRequestsWithTarget(self, \"hide:\", Value(true));\n"
             "  button->removeTarget(nullptr, \"tapped:\", kEvents);\n"
             "  button->removeTarget(nullptr, \"cancel:\", kEvents);\n"
             "  button->removeTarget(nullptr, {}, kEvents);\n"
             "}\n");
  const Findings findings = checkSelectorNames(tree.root());
  EXPECT_TRUE(findings.problems.empty()) << listedProblems(findings.problems);
}

TEST(SelectorNames, FailsOnANameThatIsNotWhatItCallsAndSaysWhereAndWhatToDo) {
  struct Case {
    std::string text, expected;
  };
  const std::vector<Case> cases = {
      {"void Screen::a() {\n  performSelectorAfterDelay(\n"
       "      selector(weakSelf<Screen>(), &Screen::reload, \"reloda\"), {}, 1);\n}\n",
       "src/app/F.cpp:3: the selector name \"reloda\" is given beside the member reload: name "
       "it after what it calls, with its colons, or list it with why in kNamedOnPurpose"},
      {"void Screen::a() {\n  performSelectorAfterDelay(call(weakSelf<Screen>(), "
       "\"reFreshDeleRow\",\n"
       "      [id](Screen& s, const Value&) { s.removeStatus(id); }), Value(), 1.0);\n}\n",
       "src/app/F.cpp:2: the selector name \"reFreshDeleRow\" is given beside a block calling "
       "removeStatus"},
      {"void Bar::a() {\n  b->addTarget(UIControlAction{\"tabTouchedUp:\", weak,\n"
       "      [weak](UIControl& c, UIEvent*) { if (auto b = weak.lock()) b->tabTouched(c); }},\n"
       "      kEvents);\n}\n",
       "src/app/F.cpp:2: the selector name \"tabTouchedUp:\" is given beside a block calling "
       "lock, tabTouched"},
      // The adapter form is "on" and the name's keyword, nothing else.
      {"void Screen::a() {\n  x(selector(self, &Screen::onFinished, \"requestFinished:\"));\n}\n",
       "src/app/F.cpp:2: the selector name \"requestFinished:\" is given beside the member "
       "onFinished"},
      // Taken back by a name nothing is made with.
      {"void Screen::a() {\n  x(selector(self, &Screen::hideBar, \"hideBar:\"));\n"
       "  cancelPreviousPerformRequestsWithTarget(self, \"hidebar:\", Value());\n}\n",
       "src/app/F.cpp:3: cancelPreviousPerformRequestsWithTarget by the name \"hidebar:\", which "
       "no selector or action of the tree is made with"},
      {"void Screen::a() {\n  b->removeTarget(nullptr, \"readLatre:\", kEvents);\n}\n",
       "src/app/F.cpp:2: removeTarget by the name \"readLatre:\""},
      // A listed name beside another member.
      {"void Screen::a() {\n  x(selector(self, &Screen::quit, \"startClose\"));\n}\n",
       "src/app/F.cpp:2: the selector name \"startClose\" is given beside the member quit"},
  };
  for (const auto& c : cases) {
    testsupport::ScratchTree tree;
    tree.write("src/app/Helper.h",
               "template <class F>\nSelector call(std::weak_ptr<Screen> s, std::string n, F f);\n");
    tree.write("src/app/F.cpp", c.text);
    const Findings findings = checkSelectorNames(tree.root());
    ASSERT_EQ(findings.problems.size(), 1u) << c.text << listedProblems(findings.problems);
    EXPECT_NE(findings.problems[0].find(c.expected), std::string::npos) << findings.problems[0];
  }
}

TEST(SelectorNames, ThisTreesSelectorNamesAreWhatTheyCallOrListedWithWhy) {
  const Findings findings = checkSelectorNames(testsupport::sourceTree());
  EXPECT_TRUE(findings.problems.empty()) << listedProblems(findings.problems);
  // A listed name the tree no longer gives goes from the list.
  for (const auto& entry : kNamedOnPurpose)
    EXPECT_TRUE(findings.used.count(&entry)) << "\"" << entry.name << "\" beside " << entry.calls
                                             << " is no longer given: take it from kNamedOnPurpose";
}

}  // namespace
