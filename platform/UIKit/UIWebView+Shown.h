// What the web view keeps of the page on show (private to the web view's files): the style
// sheets and pictures it fetched, the loads under way, and the platform views over its form
// controls.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CoreGraphics/CGImage.h"
#include "UIKit/UITextField.h"
#include "UIKit/UIWebView.h"
#include "WebCore/WebPageWorker.h"

// Return in a field of the page sends the field's form; a field being edited is kept above the
// keyboard.
class UIWebView::FieldDelegate : public UITextFieldDelegate {
 public:
  explicit FieldDelegate(std::weak_ptr<UIWebView> view) : view_(std::move(view)) {}
  bool textFieldShouldReturn(const std::shared_ptr<UITextField>& field) override;
  void textFieldDidBeginEditing(const std::shared_ptr<UITextField>& field) override;
  void textFieldDidEndEditing(const std::shared_ptr<UITextField>& field) override;

 private:
  std::weak_ptr<UIWebView> view_;
};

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
  // The room added under the page while a field is edited, so that its lowest fields can come up
  // above the keyboard.
  CGFloat keyboardRoom = 0;
};
