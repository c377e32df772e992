// What the web view keeps of the page on show (private to the web view's files): the style
// sheets and pictures it fetched, the loads under way, and the platform views over its form
// controls.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "CoreGraphics/CGImage.h"
#include "UIKit/UITextField.h"
#include "UIKit/UITextView.h"
#include "UIKit/UIWebView.h"
#include "WebCore/WebPageWorker.h"

// Return in a field of the page sends the field's form.  A field or text area of the page being
// edited is kept above the keyboard: while the keyboard is up the page has room below it as tall
// as the part of the view the keyboard covers, so that every part of the page can be scrolled
// above the keyboard, and the control being edited is scrolled into sight when the keyboard
// comes up and when editing goes to another control of the page (the keyboard stays up then, and
// so does the room: the page does not move under the reader's finger).  The room goes when the
// keyboard goes down.
class UIWebView::FieldDelegate : public UITextFieldDelegate, public UITextViewDelegate {
 public:
  explicit FieldDelegate(std::weak_ptr<UIWebView> view) : view_(std::move(view)) {}
  // The delegate listens to the keyboard while it lives.
  static void observeKeyboard(const std::shared_ptr<FieldDelegate>& delegate);
  bool textFieldShouldReturn(const std::shared_ptr<UITextField>& field) override;
  void textFieldDidBeginEditing(const std::shared_ptr<UITextField>& field) override;
  void textViewDidBeginEditing(const std::shared_ptr<UITextView>& area) override;

 private:
  void keyboardWillShow();
  void keyboardWillHide();
  std::weak_ptr<UIWebView> view_;
};

// What stands in for a page too large or too deep to lay out.
inline constexpr std::string_view kTooLargePage =
    "<html><head><title>网页太大</title></head><body style=\"margin:24px\">"
    "<p style=\"color:#555;font-size:15px\">网页太大，无法显示。</p></body></html>";

// The bytes of a file in the app's folders (UIWebView::isReadableFile); none for another file
// or one that cannot be read.
std::optional<std::string> readReadableFile(const std::string& path);

struct UIWebView::Shown {
  // Remote style sheets by address: their text, "" when they could not be had.
  std::map<std::string, std::string> sheets;
  // Pictures that arrived, by address (null: asked for, not arrived).
  std::map<std::string, CGImageRef> pictures;
  std::vector<Cancel> loads;
  uint64_t builds = 0;  // a newer build makes the answer of an older one late
  // The threads pages too costly for the main thread are made on: pages being loaded, and the
  // page on show made again (restyled, or laid out at a new width or with new pictures).
  WebPageWorker builder;
  WebPageWorker relayer;
  // The platform view over each form control, by element.
  std::map<WebPage::Element, std::shared_ptr<UIView>> controls;
  // The platform view over each <video>, by element; the clips by address once they came, those
  // on their way, and the full-screen player while one plays.
  std::map<WebPage::Element, std::shared_ptr<UIView>> media;
  struct Clip {
    std::string bytes;  // "" when it could not be had
    CGImageRef still;   // its first frame, decoded once; null when it does not decode
  };
  std::map<std::string, Clip> clips;
  std::set<std::string> clipLoads;
  std::shared_ptr<UIView> player;
  // Values scripts gave controls without a view (hidden inputs), by element.
  std::map<WebPage::Element, std::string> values;
  std::shared_ptr<FieldDelegate> fieldDelegate;
  bool restyleDue = false;  // a script changed an attribute
  // The room added under the page while the keyboard is up for one of its controls, so that its
  // lowest controls can come up above the keyboard.
  CGFloat keyboardRoom = 0;
};
