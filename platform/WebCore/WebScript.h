// The scripts the app runs in a page (stringByEvaluatingJavaScriptFromString), in duktape with
// the small DOM those scripts use: `document.getElementById`, `document.title`, and of an
// element `value`, `getAttribute`/`setAttribute`, `blur()`/`focus()`, `id`, `tagName`,
// `nodeType`, `offsetParent` and `offsetLeft`/`offsetTop`/`offsetWidth`/`offsetHeight`.
//
// What callers rely on: the answer is the script's last value as text ("" for undefined, null,
// an object, an error of the script, or anything the small DOM does not have); a script that
// runs longer than a second or takes more than 64 MB is stopped and answers "".  Each run
// starts afresh: nothing a script defines lives on to the next.  Any thread, one run at a time
// per host.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "CoreGraphics/CGGeometry.h"
#include "WebCore/WebPage.h"

class WebScriptHost {
 public:
  using Element = WebPage::Element;
  virtual ~WebScriptHost() = default;
  virtual Element elementById(std::string_view id) = 0;
  virtual std::string title() = 0;
  virtual std::string tagName(Element element) = 0;
  virtual std::optional<std::string> attribute(Element element, std::string_view name) = 0;
  virtual void setAttribute(Element element, const std::string& name, const std::string& value) = 0;
  // A form control's text (a field's, as typed); "" for other elements.
  virtual std::string value(Element element) = 0;
  virtual void setValue(Element element, const std::string& value) = 0;
  virtual void focus(Element element) = 0;
  virtual void blur(Element element) = 0;
  virtual Element offsetParent(Element element) = 0;
  // offsetLeft, offsetTop (from the offset parent's box, or the page's origin), offsetWidth,
  // offsetHeight.
  virtual CGRect offsetBox(Element element) = 0;
};

std::string WebRunScript(std::string_view script, WebScriptHost& host);
