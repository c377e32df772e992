// Scripts in the web view's page: WebCore's small DOM over the page on show, with the values of
// its controls and the restyle a changed attribute needs.
#include "Foundation/ProcessState.h"
#include "UIKit/UITextView.h"
#include "UIKit/UIWebView+Shown.h"
#include "WebCore/WebScript.h"

namespace {

// A test's hook goes with the process's state it was installed in.
UIWebView::ScriptHook& scriptHook() {
  static ProcessState::Slot<UIWebView::ScriptHook> hook;
  return *hook;
}

}  // namespace

void UIWebView::setScriptHook(ScriptHook hook) {
  scriptHook() = std::move(hook);
}

class UIWebScriptHost : public WebScriptHost {
 public:
  explicit UIWebScriptHost(UIWebView& view) : view_(view) {}

  Element elementById(std::string_view id) override {
    auto page = this->page();
    return page ? page->elementById(id) : WebPage::kNoElement;
  }
  std::string title() override { return view_.title_; }
  std::string tagName(Element element) override {
    auto page = this->page();
    return page ? page->tagName(element) : std::string();
  }
  std::optional<std::string> attribute(Element element, std::string_view name) override {
    auto page = this->page();
    if (!page) return std::nullopt;
    return page->attribute(element, name);
  }
  void setAttribute(Element element, const std::string& name, const std::string& value) override {
    auto page = this->page();
    if (!page) return;
    page->setAttribute(element, name, value);
    // The restyle is not done here but marked as due; it runs when geometry is next read or once
    // the script ends, so several attribute changes in one script cost a single restyle.
    view_.state_->restyleDue = true;
  }
  std::string value(Element element) override { return view_.controlValue(element); }
  // A text field or text view over the element takes the text itself; any other element, whether
  // it has a view of another kind or none, keeps the value in state_->values.
  void setValue(Element element, const std::string& value) override {
    auto found = view_.state_->controls.find(element);
    if (found != view_.state_->controls.end()) {
      if (auto field = std::dynamic_pointer_cast<UITextField>(found->second)) {
        field->setText(value);
        return;
      }
      if (auto area = std::dynamic_pointer_cast<UITextView>(found->second)) {
        area->setText(value);
        return;
      }
    }
    view_.state_->values[element] = value;
  }
  void focus(Element element) override {
    if (auto view = controlView(element)) view->becomeFirstResponder();
  }
  void blur(Element element) override {
    if (auto view = controlView(element)) view->resignFirstResponder();
  }
  Element offsetParent(Element element) override {
    auto page = laidOut();
    return page ? page->offsetParent(element) : WebPage::kNoElement;
  }
  // The border box is made relative to the offset parent's: an element at (120,80) under a parent
  // at (100,50) gives origin (20,30), with its size kept; with no parent it stays in page
  // coordinates.
  CGRect offsetBox(Element element) override {
    auto page = laidOut();
    if (!page) return CGRectZero;
    CGRect box = page->borderBox(element);
    Element parent = page->offsetParent(element);
    if (parent != WebPage::kNoElement) {
      CGRect from = page->borderBox(parent);
      box.origin.x -= from.origin.x;
      box.origin.y -= from.origin.y;
    }
    return box;
  }

 private:
  std::shared_ptr<WebPage> page() const { return view_.document_->page(); }
  // Geometry read after an attribute changed sees the page restyled.
  std::shared_ptr<WebPage> laidOut() {
    // Without this restyle, geometry read after a script's attribute change would still reflect
    // the old styles.
    if (view_.state_->restyleDue) view_.restyle();
    return page();
  }
  std::shared_ptr<UIView> controlView(Element element) const {
    auto found = view_.state_->controls.find(element);
    return found == view_.state_->controls.end() ? nullptr : found->second;
  }

  UIWebView& view_;
};

std::string UIWebView::stringByEvaluatingJavaScriptFromString(std::string_view script) {
  // This holds a strong reference, when one exists, until the call returns, since the script and
  // the hook run through this view.
  auto keep = weak_from_this().lock();
  std::string answer;
  if (document_->page()) {
    UIWebScriptHost host(*this);
    answer = WebRunScript(script, host);
    // The restyle left due by a script's last attribute changes is done before the answer goes
    // back.
    if (state_->restyleDue) restyle();
  } else if (script == "document.title") {
    answer = title_;
  }
  // A set hook gets the script and the answer, and what it returns is what the caller gets.
  if (auto& hook = scriptHook()) return hook(*this, script, std::move(answer));
  return answer;
}
