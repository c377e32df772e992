// The scripts the app runs in a page, against a host of its own: answers as text, and a script
// or a host that fails ends that script alone, with nothing of it left behind.
#include <gtest/gtest.h>

#include <stdexcept>

#include "WebCore/WebScript.h"

namespace {

// One element, "field", with a value and attributes; `failing` makes every call throw, as the
// app's side of a page may.
class OneFieldHost : public WebScriptHost {
 public:
  Element elementById(std::string_view id) override {
    check();
    return id == "field" ? 7 : WebPage::kNoElement;
  }
  std::string title() override { return "标题"; }
  std::string tagName(Element) override { return "input"; }
  std::optional<std::string> attribute(Element, std::string_view name) override {
    check();
    auto found = attributes.find(std::string(name));
    if (found == attributes.end()) return std::nullopt;
    return found->second;
  }
  void setAttribute(Element, const std::string& name, const std::string& value) override {
    check();
    attributes[name] = value;
  }
  std::string value(Element) override { return fieldValue; }
  void setValue(Element, const std::string& value) override { fieldValue = value; }
  void focus(Element) override {}
  void blur(Element) override {}
  Element offsetParent(Element) override { return WebPage::kNoElement; }
  CGRect offsetBox(Element) override { return CGRectMake(1, 2, 30, 40); }

  void check() const {
    if (failing) throw std::runtime_error("the page went away");
  }
  bool failing = false;
  std::string fieldValue = "值";
  std::map<std::string, std::string> attributes;
};

TEST(WebScriptTest, AScriptReadsAndWritesThePageAndAnswersItsLastValueAsText) {
  OneFieldHost host;
  struct Case {
    const char* script;
    const char* answer;
  } cases[] = {
      {"document.title", "标题"},
      {"document.getElementById('field').value", "值"},
      {"var f = document.getElementById('field'); f.value = '新'; f.value + f.offsetHeight",
       "新40"},
      {"document.getElementById('field').setAttribute('class', 'on'); 1 + 1", "2"},
      {"document.getElementById('missing') === null", "true"},
      {"({})", ""},
      {"throw new Error('no')", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(WebRunScript(c.script, host), c.answer) << c.script;
  EXPECT_EQ(host.attributes["class"], "on");
}

TEST(WebScriptTest, AScriptOrAHostThatFailsEndsThatScriptAlone) {
  OneFieldHost host;
  struct Case {
    const char* name;
    bool failing;
    const char* script;
  } cases[] = {
      // The host's own failure becomes the script's.
      {"a host that throws", true, "document.getElementById('field') ? 'found' : 'none'"},
      {"a host that throws, caught by the script", true,
       "try { document.getElementById('field'); 'no error' } catch (e) { 'caught' }"},
      // An error raised in the middle of a native call, with its texts made.
      {"a method called on no element", false,
       "var f = document.getElementById('field');"
       "f.getAttribute.call({}, 'an-attribute-name-longer-than-any-short-text')"},
      {"an accessor called on no element", false,
       "Object.getOwnPropertyDescriptor(Object.getPrototypeOf(document.getElementById('field')),"
       "'value').set.call({}, 'a value longer than any short text')"},
  };
  for (const auto& c : cases) {
    host.failing = c.failing;
    std::string answer;
    EXPECT_NO_THROW(answer = WebRunScript(c.script, host)) << c.name;
    EXPECT_TRUE(answer == "" || answer == "caught") << c.name << ": " << answer;
  }
  host.failing = false;
  EXPECT_EQ(WebRunScript("document.getElementById('field').value", host), "值");
}

}  // namespace
