// Calls by name against the classes that answer them.  The code reaches some methods, keys and
// classes by their names: respondsToSelector and performSelector, key-value reads and writes,
// the style sheet's selectors, NSClassFromString, the URL map's patterns and the helpers of this
// tree that pass such a name on.  This reads platform/ and src/ for every such call and checks
// each name against the class registry of this program, which links every class of the tree: a
// method of a registered class, one a class answers for (its capability table,
// NSClassBuilder::answers), a property, a class.  A name no class answers is listed, with why,
// in kAnsweredByNone; a name the code does not write (a caller's, a page's, a file's) is listed
// where it is taken, in kNamesFromElsewhere.  And the capability tables against the methods
// they guard: a class that overrides a method its callers send only after respondsToSelector
// answers for it (else the override is never called), and no class keeps its answers as text of
// its own.  Each finding names the file, the line and what to do.  Checked on small trees
// written for each case and on this source tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/NSClass.h"
#include "support/CppTokens.h"
#include "support/ScratchTree.h"
#include "support/SourceTree.h"

namespace fs = std::filesystem;
using testsupport::CppToken;

namespace {

// What a name must be to be answered.
enum class Answer {
  Responds,  // a method of a class, or one a class answers for
  Method,    // a method a class describes for a call by name (instance or class side)
  Property,  // a property of a class
  Settable,  // a property of a class with a setter
  Class,     // a registered class
  Pattern,   // a URL pattern: the class of the next argument has the selector of its wildcards
};

// How the call is written: on an object (after "." or "->"), as a function of its own, or as
// Qualifier::call.
enum class Form { Member, Free, Qualified };

struct NameTaker {
  std::string call;
  Form form;
  size_t argument;  // where the name is among the arguments
  Answer answer;
  std::string qualifier = {};  // for Form::Qualified; empty: any
  std::string onlyIn = {};     // a helper local to one file
  // The calls of that many arguments only (overloads that take the name elsewhere).
  size_t fewestArguments = 0, mostArguments = SIZE_MAX;
  // Checked only where the name is written: a base's answer to the same question passes on
  // what it was asked.
  bool writtenOnly = false;
};

// Every call of the tree that takes a name, with the place of the name among its arguments.
const std::vector<NameTaker> kNameTakers = {
    // The platform's.
    {.call = "respondsToSelector", .form = Form::Member, .argument = 0, .answer = Answer::Responds},
    {.call = "respondsToSelector", .form = Form::Free, .argument = 0, .answer = Answer::Responds},
    {.call = "respondsToSelector",
     .form = Form::Qualified,
     .argument = 0,
     .answer = Answer::Responds,
     .writtenOnly = true},
    {.call = "instancesRespondToSelector",
     .form = Form::Member,
     .argument = 0,
     .answer = Answer::Responds},
    {.call = "performSelector", .form = Form::Member, .argument = 0, .answer = Answer::Method},
    {.call = "performSelector",
     .form = Form::Free,
     .argument = 0,
     .answer = Answer::Method,
     .mostArguments = 2},
    {.call = "instanceMethod", .form = Form::Member, .argument = 0, .answer = Answer::Method},
    {.call = "classMethod", .form = Form::Member, .argument = 0, .answer = Answer::Method},
    {.call = "valueForKey", .form = Form::Member, .argument = 0, .answer = Answer::Property},
    {.call = "setValueForKey", .form = Form::Member, .argument = 1, .answer = Answer::Settable},
    {.call = "NSClassFromString", .form = Form::Free, .argument = 0, .answer = Answer::Class},
    // The UI library's: performs with several objects, performs on an array's elements, the
    // style sheet's selectors and the URL map's patterns.
    {.call = "performSelector",
     .form = Form::Free,
     .argument = 1,
     .answer = Answer::Method,
     .fewestArguments = 3},
    {.call = "perform", .form = Form::Free, .argument = 1, .answer = Answer::Method},
    {.call = "makeObjectsPerformSelector",
     .form = Form::Free,
     .argument = 1,
     .answer = Answer::Method},
    {.call = "containsObject",
     .form = Form::Free,
     .argument = 2,
     .answer = Answer::Method,
     .fewestArguments = 3},
    {.call = "styleWithSelector", .form = Form::Member, .argument = 0, .answer = Answer::Method},
    {.call = "fromToViewController",
     .form = Form::Member,
     .argument = 0,
     .answer = Answer::Pattern},
    {.call = "fromToSharedViewController",
     .form = Form::Member,
     .argument = 0,
     .answer = Answer::Pattern},
    {.call = "fromToModalViewController",
     .form = Form::Member,
     .argument = 0,
     .answer = Answer::Pattern},
    {.call = "fromToPopoverViewController",
     .form = Form::Member,
     .argument = 0,
     .answer = Answer::Pattern},
    // The app's: the application's channel screen, asked by name from below it.
    {.call = "perform",
     .form = Form::Qualified,
     .argument = 0,
     .answer = Answer::Method,
     .qualifier = "AppChannelScreen"},
    {.call = "value",
     .form = Form::Qualified,
     .argument = 0,
     .answer = Answer::Property,
     .qualifier = "AppChannelScreen"},
    // Helpers of one file that read the style sheet by name.
    {.call = "sheetFont",
     .form = Form::Free,
     .argument = 0,
     .answer = Answer::Method,
     .onlyIn = "src/uilib/table/ULTableItemCell.cpp"},
    {.call = "sheetColor",
     .form = Form::Free,
     .argument = 0,
     .answer = Answer::Method,
     .onlyIn = "src/uilib/table/ULTableItemCell.cpp"},
    {.call = "sheetColor",
     .form = Form::Free,
     .argument = 0,
     .answer = Answer::Method,
     .onlyIn = "src/uilib/styledtext/ULStyledTextLabel.cpp"},
    {.call = "sheetValue",
     .form = Form::Free,
     .argument = 0,
     .answer = Answer::Method,
     .onlyIn = "src/uilib/table/ULTableViewController.cpp"},
    {.call = "styleSheetValue",
     .form = Form::Free,
     .argument = 0,
     .answer = Answer::Method,
     .onlyIn = "src/uilib/table/ULTableViewDelegate.cpp"},
    {.call = "globalColor",
     .form = Form::Free,
     .argument = 0,
     .answer = Answer::Method,
     .onlyIn = "src/uilib/style/ULDefaultStyleSheet.cpp"},
    {.call = "globalFont",
     .form = Form::Free,
     .argument = 0,
     .answer = Answer::Method,
     .onlyIn = "src/uilib/style/ULDefaultStyleSheet.cpp"},
    {.call = "globalSize",
     .form = Form::Free,
     .argument = 0,
     .answer = Answer::Method,
     .onlyIn = "src/uilib/style/ULDefaultStyleSheet.cpp"},
    {.call = "headerLabel",
     .form = Form::Free,
     .argument = 1,
     .answer = Answer::Method,
     .onlyIn = "src/uilib/views/ULTableHeaderDragRefreshView.cpp"},
    {.call = "errorLabel",
     .form = Form::Free,
     .argument = 0,
     .answer = Answer::Method,
     .onlyIn = "src/uilib/views/ULErrorView.cpp"},
};

// Names no class answers, on purpose: the call stays as the program has always made it, and does
// nothing.
struct ByNone {
  std::string name;
  std::string why;
};
const std::vector<ByNone> kAnsweredByNone = {
    {"susbscription",
     "the left panel's subscription entry asks the application's delegate, which nothing answers"},
    {"cleanRequest", "going home asks each screen of the stack; no screen has the method"},
    {"tableViewSelect:add:",
     "the list base asks the screen before the next page; the screens load it in loadMoreData"},
    {"getSuperContentView",
     "the recommendation card's price button goes into the list's content view when the row's "
     "screen gives one; no screen shows recommendation cards"},
    {"tableView:commitEditingStyle:forRowAtIndexPath:",
     "a table shows deleting only for a data source that commits it; no list deletes rows"},
    {"favorited",
     "the favourites list marks any item, whatever its class; a Status has its flag set directly "
     "and no other record has one"},
};

// Calls whose name the code does not write: taken from a caller (which is checked where it
// writes it), a page, a file or a pattern.  File, call and the argument as written, without
// spaces ("*": any).
struct FromElsewhere {
  std::string file, call, argument, why;
};
const std::vector<FromElsewhere> kNamesFromElsewhere = {
    // The registry's own: an object answers from its class.
    {"platform/Foundation/NSClass.cpp", "instancesRespondToSelector", "selector",
     "NSObject::respondsToSelector's argument, its callers'"},
    {"platform/Foundation/NSClass.cpp", "instanceMethod", "selector",
     "NSObject::performSelector's argument, its callers'"},
    // A class named in a file, and the HTTP engine's protocol.
    {"platform/Foundation/NSKeyedArchiver.cpp", "NSClassFromString", "className",
     "a class named in an archive"},
    {"src/net/http/HXHTTPRequest+Callbacks.cpp", "respondsToSelector", "selector.name()",
     "the request's own delegate selectors, named where they are set"},
    {"src/net/http/HXHTTPRequest+Authentication.cpp", "respondsToSelector",
     "credentialsSelector(proxy)", "the two authentication selectors of the delegate protocol"},
    {"src/net/http/HXHTTPRequest+Threads.cpp", "respondsToSelector", "name",
     "the delegate protocol's selectors, sent to a request's queue"},
    {"src/net/http/HXNetworkQueue.cpp", "respondsToSelector", "selectorName",
     "the queue asks its delegate what it is asked"},
    // The app's channel screen, by the names its callers write.
    {"src/ui/framework/AppChannelScreen.cpp", "respondsToSelector", "selector",
     "AppChannelScreen::perform's argument"},
    {"src/ui/framework/AppChannelScreen.cpp", "performSelector", "selector",
     "AppChannelScreen::perform's argument"},
    {"src/ui/framework/AppChannelScreen.cpp", "valueForKey", "key", "AppChannelScreen::value's"},
    // The UI library: helpers that pass a caller's name on, and names from pages and patterns.
    {"src/uilib/core/NSObject+ULAdditions.cpp", "performSelector", "selector",
     "the performs with several objects: their callers' selectors"},
    {"src/uilib/core/NSArray+ULCategory.cpp", "respondsToSelector", "selector",
     "the performs on an array's elements: their callers' selectors"},
    {"src/uilib/core/NSArray+ULCategory.cpp", "performSelector", "selector",
     "the performs on an array's elements: their callers' selectors"},
    {"src/uilib/core/NSArray+ULCategory.cpp", "valueForKey", "key",
     "objectWithValue:forKey:'s key, its caller's"},
    {"src/uilib/extensions/ULExtensionLoader.cpp", "respondsToSelector", "selector",
     "an extension's identifier after a prefix: the extensions linked"},
    {"src/uilib/extensions/ULExtensionLoader.cpp", "performSelector", "selector",
     "an extension's identifier after a prefix: the extensions linked"},
    {"src/uilib/navigator/ULURLMap.cpp", "respondsToSelector", "*fragment",
     "the fragment of a URL dispatched"},
    {"src/uilib/navigator/ULURLMap.cpp", "performSelector", "*fragment",
     "the fragment of a URL dispatched"},
    {"src/uilib/navigator/ULURLPattern.cpp", "instanceMethod", "name",
     "a URL's path step or query key"},
    {"src/uilib/navigator/ULURLPattern.cpp", "instancesRespondToSelector", "selector",
     "a pattern's selector, checked where the pattern is registered"},
    {"src/uilib/navigator/ULURLPattern.cpp", "respondsToSelector", "selector",
     "a pattern's selector, checked where the pattern is registered"},
    {"src/uilib/navigator/ULURLPattern.cpp", "instanceMethod", "selector_",
     "a pattern's selector, checked where the pattern is registered"},
    {"src/uilib/navigator/ULURLPattern.cpp", "classMethod", "selector_",
     "a pattern's selector, checked where the pattern is registered"},
    {"src/uilib/style/ULStyleSheet.cpp", "instanceMethod", "name",
     "styleWithSelector's argument, its callers'"},
    {"src/uilib/style/ULDefaultStyleSheet.cpp", "performSelector", "name",
     "globalColor, globalFont and globalSize's argument, their callers'"},
    {"src/uilib/table/ULTableItemCell.cpp", "performSelector", "name",
     "sheetFont and sheetColor's argument, their callers'"},
    {"src/uilib/table/ULTableViewDelegate.cpp", "performSelector", "name",
     "styleSheetValue's argument, its callers'"},
    {"src/uilib/table/ULTableViewController.cpp", "performSelector", "name",
     "sheetValue's argument, its callers'"},
    {"src/uilib/styledtext/ULStyledTextLabel.cpp", "performSelector", "name",
     "sheetColor's argument, its callers'"},
    {"src/uilib/styledtext/ULStyledTextLabel.cpp", "styleWithSelector", "name",
     "the class of a styled text's element, from the text"},
    {"src/uilib/styledtext/ULStyledLayout.cpp", "styleWithSelector", "element->className()",
     "the class of a styled text's element, from the text"},
    {"src/uilib/styledtext/ULStyledLayout.cpp", "styleWithSelector", "image->className()",
     "the class of a styled text's picture, from the text"},
    {"src/uilib/views/ULTableHeaderDragRefreshView.cpp", "performSelector", "fontName",
     "headerLabel's argument, its callers'"},
    {"src/uilib/views/ULErrorView.cpp", "performSelector", "fontName",
     "errorLabel's argument, its callers'"},
    {"src/uilib/views/ULButton.cpp", "styleWithSelector", "styleName",
     "a button's style, named by its owner"},
    {"src/uilib/views/ULTabStrip.cpp", "styleWithSelector", "styleName",
     "a tab's style, named by its owner"},
    {"src/uilib/views/ULPageControl.cpp", "styleWithSelector", "dotStyle_",
     "the dots' style, named by the control's owner"},
};

// ---- reading the tree

struct Call {
  std::string file;
  size_t line = 0;
  const NameTaker* taker = nullptr;
  std::vector<std::vector<CppToken>> arguments;
};

// An argument as written, without spaces (texts quoted).
std::string textOf(const std::vector<CppToken>& tokens) {
  std::string text;
  for (const auto& t : tokens) text += t.kind == CppToken::String ? "\"" + t.text + "\"" : t.text;
  return text;
}

// Words that may stand before a call, not a declaration's type.
bool opensAnExpression(const std::string& word) {
  static const std::set<std::string> words = {"return", "co_return", "else",    "case",
                                              "throw",  "do",        "co_await"};
  return words.count(word) > 0;
}

std::vector<fs::path> sourcesUnder(const fs::path& root) {
  std::vector<fs::path> files;
  for (const char* folder : {"platform", "src"}) {
    if (!fs::is_directory(root / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      const auto extension = entry.path().extension();
      if (extension == ".h" || extension == ".cpp") files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Whether a name is a constant's: kName.
bool isConstantName(const std::string& name) {
  return name.size() > 1 && name[0] == 'k' && std::isupper(static_cast<unsigned char>(name[1]));
}

// The string constants the tree defines: kName = "text".
std::map<std::string, std::string> stringConstants(const std::vector<CppToken>& tokens) {
  std::map<std::string, std::string> constants;
  for (size_t i = 0; i + 3 < tokens.size(); ++i)
    if (tokens[i].kind == CppToken::Identifier && isConstantName(tokens[i].text) &&
        tokens[i + 1].text == "=" && tokens[i + 2].kind == CppToken::String &&
        tokens[i + 3].text == ";")
      constants[tokens[i].text] = tokens[i + 2].text;
  return constants;
}

struct Tree {
  std::vector<Call> calls;
  std::map<std::string, std::string> constants;
};

Tree readCalls(const fs::path& root) {
  Tree tree;
  struct Source {
    std::string file, text;
    std::vector<CppToken> tokens;
  };
  std::vector<Source> sources;
  for (const auto& path : sourcesUnder(root)) {
    Source source{fs::relative(path, root).string(), testsupport::readSourceFile(path), {}};
    source.tokens = testsupport::tokenizeCpp(source.text);
    for (auto& [name, text] : stringConstants(source.tokens)) tree.constants.emplace(name, text);
    sources.push_back(std::move(source));
  }
  for (const Source& source : sources) {
    const auto& tokens = source.tokens;
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
      if (tokens[i].kind != CppToken::Identifier || tokens[i + 1].text != "(") continue;
      // What stands before the name: an object, a qualifier, or the start of an expression.
      std::string qualifier;
      size_t before = i;
      while (before >= 2 && tokens[before - 1].text == "::" &&
             tokens[before - 2].kind == CppToken::Identifier) {
        if (qualifier.empty()) qualifier = tokens[before - 2].text;
        before -= 2;
      }
      const CppToken* previous = before > 0 ? &tokens[before - 1] : nullptr;
      const bool member = previous && (previous->text == "." || previous->text == "->");
      // A declaration or definition: a type stands before the name (a reference or pointer
      // one too, but "&&" and "a * b" are expressions).
      auto isType = [&](const CppToken& t) {
        return (t.kind == CppToken::Identifier && !opensAnExpression(t.text)) || t.text == ">";
      };
      const bool afterReference = previous && (previous->text == "&" || previous->text == "*") &&
                                  before >= 2 && isType(tokens[before - 2]);
      if (!member && previous && (isType(*previous) || previous->text == "~" || afterReference))
        continue;
      const Form form = member ? Form::Member : !qualifier.empty() ? Form::Qualified : Form::Free;
      auto arguments = testsupport::callArguments(tokens, i + 1);
      for (const NameTaker& taker : kNameTakers) {
        if (taker.call != tokens[i].text || taker.form != form) continue;
        if (!taker.qualifier.empty() && taker.qualifier != qualifier) continue;
        if (!taker.onlyIn.empty() && taker.onlyIn != source.file) continue;
        if (arguments.size() < taker.fewestArguments || arguments.size() > taker.mostArguments ||
            taker.argument >= arguments.size())
          continue;
        tree.calls.push_back({source.file, testsupport::lineOfOffset(source.text, tokens[i].offset),
                              &taker, arguments});
      }
    }
  }
  return tree;
}

// The names an argument writes: its string literals when it is made of them alone or of a
// choice between them, a constant's text; none when it writes no name.
std::optional<std::vector<std::string>> namesWritten(
    const std::vector<CppToken>& argument, const std::map<std::string, std::string>& constants) {
  if (argument.empty()) return std::nullopt;
  const bool literalOnly = std::all_of(argument.begin(), argument.end(), [](const CppToken& t) {
    return t.kind == CppToken::String;
  });
  if (literalOnly) {
    std::string name;
    for (const auto& t : argument) name += t.text;
    return std::vector<std::string>{name};
  }
  // A choice: condition ? "a" : "b".
  auto question = std::find_if(argument.begin(), argument.end(),
                               [](const CppToken& t) { return t.text == "?"; });
  if (question != argument.end()) {
    std::vector<std::string> names;
    bool branchesAreLiterals = true;
    int branch = 0;
    for (auto t = question + 1; t != argument.end(); ++t) {
      if (t->text == ":") {
        ++branch;
        continue;
      }
      if (t->kind == CppToken::String)
        names.push_back(t->text);
      else
        branchesAreLiterals = false;
    }
    if (branchesAreLiterals && branch == 1 && names.size() == 2) return names;
    return std::nullopt;
  }
  // A constant: kName or Class::kName.
  const CppToken& last = argument.back();
  if (last.kind == CppToken::Identifier) {
    bool qualifiedName = true;
    for (size_t i = 0; i + 1 < argument.size(); ++i)
      qualifiedName = qualifiedName && (i % 2 == 0 ? argument[i].kind == CppToken::Identifier
                                                   : argument[i].text == "::");
    auto constant = constants.find(last.text);
    if (qualifiedName && argument.size() % 2 == 1 && constant != constants.end())
      return std::vector<std::string>{constant->second};
  }
  return std::nullopt;
}

// The selector a URL pattern's wildcards make: "(initWithId:)" gives "initWithId:",
// "(a)/(b)" gives "a:b:"; empty without wildcards.
std::string patternSelector(const std::vector<CppToken>& argument) {
  std::string text;
  for (const auto& t : argument)
    if (t.kind == CppToken::String) text += t.text;
  std::string selector;
  for (size_t open = text.find('('); open != std::string::npos; open = text.find('(', open + 1)) {
    size_t close = text.find(')', open);
    if (close == std::string::npos) break;
    std::string name = text.substr(open + 1, close - open - 1);
    if (!name.empty() && name.back() == ':') name.pop_back();
    selector += name + ":";
  }
  return selector;
}

// The class an argument names as &Class::classObject().
std::string classNamed(const std::vector<CppToken>& argument) {
  for (size_t i = 0; i + 2 < argument.size(); ++i)
    if (argument[i].kind == CppToken::Identifier && argument[i + 1].text == "::" &&
        argument[i + 2].text == "classObject")
      return argument[i].text;
  return {};
}

// ---- the registry

struct Registry {
  std::set<std::string> responds, methods, properties, settable, classes;
  std::map<std::string, const NSClass*> byName;

  Registry() {
    for (const NSClass* cls : NSClass::registeredClasses()) {
      classes.insert(cls->name());
      byName[cls->name()] = cls;
      for (const auto& name : cls->instanceMethodNames()) {
        responds.insert(name);
        methods.insert(name);
      }
      for (const auto& name : cls->classMethodNames()) methods.insert(name);
      for (const auto& name : cls->answeredSelectors()) responds.insert(name);
      for (const auto& name : cls->propertyNames()) {
        properties.insert(name);
        if (cls->property(name)->setter()) settable.insert(name);
      }
    }
  }

  bool answers(Answer answer, const std::string& name) const {
    switch (answer) {
      case Answer::Responds:
        return responds.count(name) > 0;
      case Answer::Method:
        return methods.count(name) > 0;
      case Answer::Property:
        return properties.count(name) > 0;
      case Answer::Settable:
        return settable.count(name) > 0;
      case Answer::Class:
        return classes.count(name) > 0;
      case Answer::Pattern:
        return false;
    }
    return false;
  }
};

const Registry& registry() {
  static const Registry answers;
  return answers;
}

const char* whatItNeeds(Answer answer) {
  switch (answer) {
    case Answer::Responds:
      return "a method of a registered class, or one a class answers for (c.answers)";
    case Answer::Method:
      return "a method described for a call by name (c.method, c.classMethod, c.initializer)";
    case Answer::Property:
      return "a property of a registered class (c.property)";
    case Answer::Settable:
      return "a property with a setter (c.property with both)";
    case Answer::Class:
      return "a registered class (NS_CLASS)";
    case Answer::Pattern:
      return "a method of the pattern's class";
  }
  return "";
}

struct Findings {
  std::vector<std::string> problems;
  // Every name checked, and those answered by none on purpose that were met.
  std::set<std::string> names;
  std::set<std::string> byNoneMet;
  std::set<size_t> elsewhereMet;
  size_t calls = 0;
};

Findings checkCallsByName(const fs::path& root) {
  Findings findings;
  const Tree tree = readCalls(root);
  const Registry& known = registry();
  auto byNone = [](const std::string& name) {
    return std::any_of(kAnsweredByNone.begin(), kAnsweredByNone.end(),
                       [&](const ByNone& entry) { return entry.name == name; });
  };
  for (const Call& call : tree.calls) {
    const NameTaker& taker = *call.taker;
    const std::string where = call.file + ":" + std::to_string(call.line) + ": " + taker.call;
    const auto& argument = call.arguments[taker.argument];

    if (taker.answer == Answer::Pattern) {
      ++findings.calls;
      const std::string selector = patternSelector(argument);
      const std::string className =
          call.arguments.size() > 1 ? classNamed(call.arguments[1]) : std::string();
      auto cls = known.byName.find(className);
      if (cls == known.byName.end()) {
        findings.problems.push_back(where + ": the pattern's class \"" + className +
                                    "\" is no registered class (NS_CLASS)");
        continue;
      }
      if (selector.empty()) continue;
      findings.names.insert(selector);
      if (!cls->second->instanceMethod(selector) && !cls->second->classMethod(selector))
        findings.problems.push_back(where + ": " + className + " has no method \"" + selector +
                                    "\" for its pattern's wildcards: describe it (c.initializer, "
                                    "c.method) or name the wildcards after one it has");
      continue;
    }
    auto names = namesWritten(argument, tree.constants);
    if (!names && taker.writtenOnly) continue;
    ++findings.calls;
    if (!names) {
      const std::string written = textOf(argument);
      bool listed = false;
      for (size_t k = 0; k < kNamesFromElsewhere.size(); ++k) {
        const auto& entry = kNamesFromElsewhere[k];
        if (entry.file == call.file && entry.call == taker.call &&
            (entry.argument == written || entry.argument == "*")) {
          listed = true;
          findings.elsewhereMet.insert(k);
        }
      }
      if (!listed)
        findings.problems.push_back(where + ": the name (" + written +
                                    ") is not written here: write it, or list where it comes "
                                    "from in kNamesFromElsewhere (CallsByNameTest.cpp)");
      continue;
    }
    for (const std::string& name : *names) {
      findings.names.insert(name);
      if (known.answers(taker.answer, name)) {
        if (byNone(name))
          findings.problems.push_back(where + ": \"" + name +
                                      "\" is answered now: take it out of kAnsweredByNone");
        continue;
      }
      if (byNone(name)) {
        findings.byNoneMet.insert(name);
        continue;
      }
      findings.problems.push_back(where + ": no class answers \"" + name + "\": it needs " +
                                  whatItNeeds(taker.answer) +
                                  ", or a line in kAnsweredByNone saying why none does");
    }
  }
  return findings;
}

// ---- capability tables

struct Declared {
  std::string className, method, file;
  size_t line = 0, parameters = 0;
};

// The methods the classes of the tree override, with their classes and parameter counts.
std::vector<Declared> overridesOf(const fs::path& root) {
  std::vector<Declared> found;
  for (const auto& path : sourcesUnder(root)) {
    const std::string text = testsupport::readSourceFile(path);
    const auto tokens = testsupport::tokenizeCpp(text);
    // The classes being read, with the depth of braces inside their bodies.
    std::vector<std::pair<std::string, int>> classes;
    int depth = 0;
    std::string pending;  // a class whose body comes next
    for (size_t i = 0; i < tokens.size(); ++i) {
      const CppToken& t = tokens[i];
      if (t.kind == CppToken::Identifier && (t.text == "class" || t.text == "struct") &&
          i + 1 < tokens.size() && tokens[i + 1].kind == CppToken::Identifier) {
        pending = tokens[i + 1].text;
      } else if (t.text == "{") {
        ++depth;
        if (!pending.empty()) {
          classes.emplace_back(pending, depth);
          pending.clear();
        }
      } else if (t.text == "}") {
        if (!classes.empty() && classes.back().second == depth) classes.pop_back();
        --depth;
      } else if (t.text == ";") {
        pending.clear();
      } else if (t.kind == CppToken::Identifier && i + 1 < tokens.size() &&
                 tokens[i + 1].text == "(" && !classes.empty() && classes.back().second == depth) {
        // A member declared in the class's body: is it an override?
        int level = 0;
        size_t close = i + 1;
        for (; close < tokens.size(); ++close) {
          if (tokens[close].text == "(") ++level;
          if (tokens[close].text == ")" && --level == 0) break;
        }
        bool overrides = false;
        for (size_t j = close + 1; j < tokens.size(); ++j) {
          if (tokens[j].text == ";" || tokens[j].text == "{" || tokens[j].text == "=") break;
          if (tokens[j].text == "override" || tokens[j].text == "final") overrides = true;
        }
        if (!overrides) continue;
        auto arguments = testsupport::callArguments(tokens, i + 1);
        found.push_back({classes.back().first, t.text, fs::relative(path, root).string(),
                         testsupport::lineOfOffset(text, t.offset), arguments.size()});
        i = close;
      }
    }
  }
  return found;
}

// A selector's C++ method names, by the conventions: its first keyword, or its keywords joined.
std::set<std::string> methodNamesOf(const std::string& selector) {
  std::vector<std::string> keywords;
  std::string keyword;
  for (char c : selector) {
    if (c == ':') {
      keywords.push_back(keyword);
      keyword.clear();
    } else {
      keyword += c;
    }
  }
  if (!keyword.empty()) keywords.push_back(keyword);
  std::set<std::string> names;
  if (keywords.empty()) return names;
  names.insert(keywords[0]);
  std::string joined = keywords[0];
  for (size_t i = 1; i < keywords.size(); ++i)
    if (!keywords[i].empty()) joined += char(std::toupper(keywords[i][0])) + keywords[i].substr(1);
  names.insert(joined);
  return names;
}

size_t arityOf(const std::string& selector) {
  return size_t(std::count(selector.begin(), selector.end(), ':'));
}

// Every override of a method its callers send only after respondsToSelector, in a class that
// does not answer for it: never called.
std::vector<std::string> checkGuardedOverrides(const fs::path& root) {
  std::set<std::string> guarded;
  for (const Call& call : readCalls(root).calls) {
    if (call.taker->call != "respondsToSelector") continue;
    if (auto names = namesWritten(call.arguments[0], {}))
      guarded.insert(names->begin(), names->end());
  }
  std::vector<std::string> problems;
  const auto overrides = overridesOf(root);
  for (const std::string& selector : guarded) {
    const auto names = methodNamesOf(selector);
    for (const Declared& method : overrides) {
      if (!names.count(method.method) || method.parameters != arityOf(selector)) continue;
      const NSClass* cls = NSClass::named(method.className);
      const std::string where = method.file + ":" + std::to_string(method.line) + ": ";
      if (!cls)
        problems.push_back(where + method.className + " overrides " + method.method +
                           ", which its callers send only to who answers \"" + selector +
                           "\", and is no registered class: register it (NS_CLASS) and answer "
                           "for it (c.answers)");
      else if (!cls->instancesRespondToSelector(selector))
        problems.push_back(where + method.className + " overrides " + method.method +
                           " but does not answer \"" + selector +
                           "\": its callers ask first, so it is never called; add c.answers(\"" +
                           selector + "\", &" + method.className + "::" + method.method +
                           ") to its NS_CLASS_IMPLEMENTATION");
    }
  }
  return problems;
}

// Definitions of respondsToSelector that hold names of their own: hand-kept capability tables.
// The two that keep names for another reason say why.
const std::map<std::string, std::string> kOwnAnswersKept = {
    {"src/net/http/HXHTTPRequestDelegate.h",
     "the delegate protocol's defaults: every delegate takes its informational messages"},
    {"src/net/http/HXNetworkQueue.cpp",
     "the queue answers three selectors as its delegate does (forwarding, not a table)"},
};

std::vector<std::string> checkNoTablesByHand(const fs::path& root) {
  std::vector<std::string> problems;
  for (const auto& path : sourcesUnder(root)) {
    const std::string file = fs::relative(path, root).string();
    if (kOwnAnswersKept.count(file)) continue;
    const std::string text = testsupport::readSourceFile(path);
    const auto tokens = testsupport::tokenizeCpp(text);
    for (size_t i = 1; i + 1 < tokens.size(); ++i) {
      if (tokens[i].text != "respondsToSelector" || tokens[i + 1].text != "(") continue;
      // A definition: the parameter list, then a body.
      size_t at = i + 1;
      for (int level = 0; at < tokens.size(); ++at) {
        if (tokens[at].text == "(") ++level;
        if (tokens[at].text == ")" && --level == 0) break;
      }
      // Past its qualifiers (const, override): a body, or not a definition.
      ++at;
      while (at < tokens.size() && tokens[at].kind == CppToken::Identifier) ++at;
      if (at >= tokens.size() || tokens[at].text != "{") continue;
      const CppToken& before = tokens[i - 1];
      if (before.text == "." || before.text == "->") continue;
      for (int level = 0; at < tokens.size(); ++at) {
        if (tokens[at].text == "{") ++level;
        if (tokens[at].text == "}" && --level == 0) break;
        if (tokens[at].kind == CppToken::String) {
          problems.push_back(file + ":" +
                             std::to_string(testsupport::lineOfOffset(text, tokens[at].offset)) +
                             ": respondsToSelector answers \"" + tokens[at].text +
                             "\" by hand: register it with c.answers beside the method it "
                             "guards, in the class's NS_CLASS_IMPLEMENTATION");
        }
      }
    }
  }
  return problems;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

// ---- the checks on small trees

TEST(CallsByName, PassesNamesAClassAnswersAndListedOnesAndSaysWhereOneIsNot) {
  struct Case {
    std::string text;
    std::vector<std::string> expected;  // parts of each finding, in order; none when it passes
  };
  const std::vector<Case> cases = {
      // Answered: a method by name, one a class answers for, a property, a class, a constant.
      {"void f(NSObject* o, UIViewCtrl* d) {\n"
       "  if (o->respondsToSelector(\"refreshTableView\")) o->performSelector(\"naviGoOut\");\n"
       "  d->respondsToSelector(\"goodAction:\");\n"
       "  o->valueForKey(\"dataTableView\");\n"
       "  o->setValueForKey(Value(), u8\"popTitle\");\n"
       "  NSClassFromString(\"ChannelViewController\");\n"
       "  AppChannelScreen::perform(\"changeTheme\");\n"
       "  sheet->performSelector(big ? \"tableHeaderPlainFont\" : \"font\");\n"
       "  o->respondsToSelector(kOpen);\n"
       "  o->respondsToSelector(\"susbscription\");\n"
       "  if (ready && respondsToSelector(\"changeTheme\")) performSelector(\"changeTheme\");\n"
       "}\n"
       "constexpr const char* kOpen = \"openAdInfo:\";\n",
       {}},
      // Declarations and calls of other things are no calls by name.
      {"bool X::respondsToSelector(std::string_view selector) const { return false; }\n"
       "Value performSelector(NSObject& r, std::string_view s, const Value& a);\n"
       "void g() { route.perform(\"x\"); perform(\"nothing\"); }\n",
       {}},
      {"void f(NSObject* o) {\n  o->performSelector(\"noSuchMethodAnywhere\");\n}\n",
       {"src/app/F.cpp:2: performSelector: no class answers \"noSuchMethodAnywhere\": it needs a "
        "method described for a call by name"}},
      // A class answers for it, but has no method to call by name.
      {"void f() { if (ready && !respondsToSelector(\"nobodysSelector\")) return; }\n",
       {"src/app/F.cpp:1: respondsToSelector: no class answers \"nobodysSelector\""}},
      {"void f(NSObject* o) { o->performSelector(\"goodAction:\"); }\n",
       {"src/app/F.cpp:1: performSelector: no class answers \"goodAction:\""}},
      {"void f(NSObject* o) { o->setValueForKey(Value(), \"curTextViewOfNobody\"); }\n",
       {"no class answers \"curTextViewOfNobody\": it needs a property with a setter"}},
      {"void f() { NSClassFromString(\"NoClassOfThatName\"); }\n",
       {"no class answers \"NoClassOfThatName\": it needs a registered class"}},
      // A name from elsewhere, not listed.
      {"void f(NSObject* o, std::string name) { o->respondsToSelector(name); }\n",
       {"src/app/F.cpp:1: respondsToSelector: the name (name) is not written here"}},
      // Listed as answered by none, yet answered.
      {"void f(NSObject* o) { o->respondsToSelector(\"favorited\"); }\n", {}},
      // A URL pattern's wildcards name a method of its class, or not.
      {"void f(ULURLMap& map) {\n"
       "  map.fromToViewController(prefix + \"x/(initWithExtensionID:)\",\n"
       "                           &ULExtensionInfoController::classObject());\n"
       "  map.fromToViewController(\"y/(initWithNothing:)\", &ULExtensionInfoController::"
       "classObject());\n}\n",
       {"src/app/F.cpp:4: fromToViewController: ULExtensionInfoController has no method "
        "\"initWithNothing:\""}},
  };
  for (const auto& c : cases) {
    testsupport::ScratchTree t;
    t.write("src/app/F.cpp", c.text);
    auto findings = checkCallsByName(t.root());
    ASSERT_EQ(findings.problems.size(), c.expected.size()) << c.text << joined(findings.problems);
    for (size_t i = 0; i < c.expected.size(); ++i)
      EXPECT_NE(findings.problems[i].find(c.expected[i]), std::string::npos)
          << findings.problems[i];
  }
}

TEST(CapabilityTables, FindOverridesOfAskedMethodsTheirClassDoesNotAnswerAndTablesByHand) {
  testsupport::ScratchTree t;
  // SuggestionUserStatusesController and UILauncherTableView are registered classes: the one
  // answers "DownloadOver:" (a method it overrides), the other does not answer "showInfo".
  t.write("src/screens/S.h",
          "class SuggestionUserStatusesController : public UIChannelBaseViewCtrl {\n"
          " public:\n"
          "  void DownloadOver(const NSIndexPath& indexPath) override;\n"
          "  void lineAction(int code, int more) override;\n"
          "  void helper() { if (x) { y(); } }\n"
          "};\n"
          "class UILauncherTableView : public UITableView {\n"
          "  struct Inner { int a; };\n"
          " public:\n"
          "  void showInfo() override;\n"
          "  bool respondsToSelector(std::string_view s) const override {\n"
          "    return s == \"showInfo\" || UITableView::respondsToSelector(s);\n"
          "  }\n"
          "};\n");
  t.write("src/ui/Cell.cpp",
          "void Cell::tap() {\n"
          "  if (d->respondsToSelector(\"DownloadOver:\")) d->DownloadOver(p);\n"
          "  if (d->respondsToSelector(\"showInfo\")) d->showInfo();\n"
          "  if (d->respondsToSelector(\"lineAction:\")) d->lineAction(1);\n"
          "}\n");
  auto overrides = checkGuardedOverrides(t.root());
  ASSERT_EQ(overrides.size(), 1u) << joined(overrides);
  EXPECT_NE(overrides[0].find("src/screens/S.h:10: UILauncherTableView overrides showInfo but "
                              "does not answer \"showInfo\""),
            std::string::npos)
      << overrides[0];
  auto tables = checkNoTablesByHand(t.root());
  ASSERT_EQ(tables.size(), 1u) << joined(tables);
  EXPECT_NE(tables[0].find("src/screens/S.h:12: respondsToSelector answers \"showInfo\" by hand"),
            std::string::npos)
      << tables[0];
}

// ---- this tree

TEST(CallsByName, ThisTreesCallsByNameAreAnsweredOrListedWithWhy) {
  const auto findings = checkCallsByName(testsupport::sourceTree());
  EXPECT_TRUE(findings.problems.empty()) << "Calls by name that no class answers:\n"
                                         << joined(findings.problems);
  // The lists hold nothing the tree no longer does.
  for (const auto& entry : kAnsweredByNone)
    EXPECT_TRUE(findings.byNoneMet.count(entry.name))
        << "\"" << entry.name << "\" is no longer called by name: take it out of kAnsweredByNone";
  for (size_t k = 0; k < kNamesFromElsewhere.size(); ++k)
    EXPECT_TRUE(findings.elsewhereMet.count(k))
        << kNamesFromElsewhere[k].file << ": " << kNamesFromElsewhere[k].call << "("
        << kNamesFromElsewhere[k].argument
        << ") is no longer there: take it out of kNamesFromElsewhere";
  std::cout << findings.calls << " calls by name, " << findings.names.size() << " names, "
            << findings.byNoneMet.size() << " answered by none on purpose, "
            << findings.elsewhereMet.size() << " places taking names from elsewhere; "
            << NSClass::registeredClasses().size() << " classes registered\n";
}

TEST(CapabilityTables, ThisTreesOverridesOfAskedMethodsAreAnsweredByTheirClasses) {
  auto problems = checkGuardedOverrides(testsupport::sourceTree());
  EXPECT_TRUE(problems.empty()) << joined(problems);
}

TEST(CapabilityTables, ThisTreeKeepsNoAnswersByHand) {
  auto problems = checkNoTablesByHand(testsupport::sourceTree());
  EXPECT_TRUE(problems.empty()) << joined(problems);
}

}  // namespace
