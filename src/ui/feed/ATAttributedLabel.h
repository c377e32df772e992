// A label that draws attributed text: its base attributes come from the ordinary label
// properties; links (web addresses, phone numbers, dates found by a data detector, or given by
// the caller) are drawn in the link attributes; the link under the finger is drawn in the
// active-link attributes and a tap on it goes to the delegate.  The text can be aligned
// vertically and inset, its lines spaced (leading, a line-height multiple) and each paragraph's
// first line indented; a truncating line-break mode cuts the last line with "…"; runs marked
// "ULTStrikeOutAttribute" are struck through.
//
// A label that adjusts its font size to fit its width and has a line limit n shrinks its text
// as it draws, when the text on one line (a little more for word-wrapped lines, which break
// before the edge) is wider than n times the label: every font of the text by the ratio of the
// two widths, rounded down to whole points, never below minimumFontSize.  The text it holds
// stays as it was.
//
// Ranges are in UTF-16 units and are cut to the text: nothing raises on a range past its end.
// The first link added wins where links overlap.  Main thread only.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CoreText/CTFramesetter.h"
#include "Foundation/NSAttributedString.h"
#include "Foundation/NSDataDetector.h"
#include "UIKit/UIGeometry.h"
#include "UIKit/UILabel.h"

inline constexpr const char* ULTStrikeOutAttribute = "ULTStrikeOutAttribute";

// Data-detector kinds, as bits.
inline constexpr unsigned ATDataDetectorTypePhoneNumber = 1;
inline constexpr unsigned ATDataDetectorTypeLink = 2;
inline constexpr unsigned ATDataDetectorTypeAddress = 4;
inline constexpr unsigned ATDataDetectorTypeCalendarEvent = 8;

class ATAttributedLabel;

// Every method is optional.  The specific ones answer whether they took the tap; a tap nobody
// took goes to didSelectLinkWithTextCheckingResult.
class ATAttributedLabelDelegate {
 public:
  virtual ~ATAttributedLabelDelegate() = default;
  virtual bool attributedLabelDidSelectLinkWithURL(ATAttributedLabel&, const std::string&) {
    return false;
  }
  virtual bool attributedLabelDidSelectLinkWithAddress(
      ATAttributedLabel&, const std::vector<std::pair<std::string, std::string>>&) {
    return false;
  }
  virtual bool attributedLabelDidSelectLinkWithPhoneNumber(ATAttributedLabel&, const std::string&) {
    return false;
  }
  virtual bool attributedLabelDidSelectLinkWithDate(ATAttributedLabel&, double) { return false; }
  virtual bool attributedLabelDidSelectLinkWithDate(ATAttributedLabel&, double,
                                                    const std::string& timeZone, double duration) {
    return false;
  }
  virtual void attributedLabelDidSelectLinkWithTextCheckingResult(ATAttributedLabel&,
                                                                  const NSTextCheckingResult&) {}
};

class ATAttributedLabel : public UILabel {
  NS_CLASS(ATAttributedLabel, UILabel)
 public:
  explicit ATAttributedLabel(CGRect frame = CGRectZero);

  // A plain text takes the label's attributes.
  void setText(const std::string& text);
  // The links are found again (when detection is on) and the plain text follows.
  void setText(const NSAttributedString& text);
  // setText:afterInheritingLabelAttributesAndConfiguringWithBlock:
  void setText(const std::string& text,
               const std::function<NSAttributedString(NSAttributedString)>& configure);
  const NSAttributedString& attributedText() const { return attributedText_; }
  // An equal text changes nothing.
  void setAttributedText(const NSAttributedString& text);
  // setTextColor:withRang: the colour over that range of the current text.
  void setTextColorWithRange(const std::shared_ptr<UIColor>& color, NSRange range);

  unsigned dataDetectorTypes() const { return dataDetectorTypes_; }
  void setDataDetectorTypes(unsigned types);
  const std::vector<NSTextCheckingResult>& links() const { return links_; }
  const NSAttributes& linkAttributes() const { return linkAttributes_; }
  void setLinkAttributes(NSAttributes attributes) { linkAttributes_ = std::move(attributes); }
  const NSAttributes& activeLinkAttributes() const { return activeLinkAttributes_; }
  void setActiveLinkAttributes(NSAttributes a) { activeLinkAttributes_ = std::move(a); }
  void addLinkWithTextCheckingResult(const NSTextCheckingResult& result,
                                     const std::optional<NSAttributes>& attributes);
  void addLinkWithTextCheckingResult(const NSTextCheckingResult& result);
  void addLinkToURL(const std::string& url, NSRange range);
  void addLinkToPhoneNumber(const std::string& number, NSRange range);
  void addLinkToDate(double date, NSRange range);
  void addLinkToDate(double date, const std::string& timeZone, double duration, NSRange range);
  void addLinkToAddress(std::vector<std::pair<std::string, std::string>> components, NSRange range);

  const NSTextCheckingResult* linkAtCharacterIndex(size_t index) const;
  // NSNotFound when no character lies under the point.
  size_t characterIndexAtPoint(CGPoint point);
  const NSTextCheckingResult* linkAtPoint(CGPoint point);
  const NSTextCheckingResult* activeLink() const { return activeLink_ ? &*activeLink_ : nullptr; }

  std::shared_ptr<ATAttributedLabelDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ATAttributedLabelDelegate> d) { delegate_ = std::move(d); }
  UIEdgeInsets textInsets() const { return textInsets_; }
  void setTextInsets(UIEdgeInsets insets) { textInsets_ = insets; }
  // 0 centre, 1 top, 2 bottom.
  int verticalAlignment() const { return verticalAlignment_; }
  void setVerticalAlignment(int alignment) { verticalAlignment_ = alignment; }
  CGFloat shadowRadius() const { return shadowRadius_; }
  void setShadowRadius(CGFloat radius) { shadowRadius_ = radius; }
  // Extra space between lines.
  CGFloat leading() const { return leading_; }
  void setLeading(CGFloat leading);
  // Of the font's line height; 0: the font's own.
  CGFloat lineHeightMultiple() const { return lineHeightMultiple_; }
  void setLineHeightMultiple(CGFloat multiple);
  // Of the first line of each paragraph, beyond the left inset.
  CGFloat firstLineIndent() const { return firstLineIndent_; }
  void setFirstLineIndent(CGFloat indent);

  // The layout of the current text, built when first needed after a change.
  const std::shared_ptr<CTFramesetter>& framesetter();

  CGRect textRectForBounds(CGRect bounds, long numberOfLines) const override;
  void drawTextInRect(CGRect rect) override;
  CGSize sizeThatFits(CGSize size) const override;
  void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
  void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
  void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
  void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

 private:
  NSAttributes labelAttributes() const;
  // The text laid out in the label's font, or in `font` (the shrunk one).
  std::shared_ptr<CTFramesetter> makeFramesetter(const NSAttributedString& text,
                                                 const TextFont* font = nullptr) const;
  CGRect textRectWith(const CTFramesetter& setter, CGRect bounds, long numberOfLines) const;
  // The layout to draw shrunk to the label's width, or nullptr when the text fits.
  std::shared_ptr<CTFramesetter> shrunkToFit(const CTFramesetter& setter) const;
  void paragraphChanged();
  void setActiveLink(std::optional<NSTextCheckingResult> link);
  void drawStrike(const CTFrame& frame, CGRect rect);
  // The last line drawn of a text that goes on: its own text and "…", cut to the width as the
  // mode says, each part in its own colour.
  void drawTruncatedLine(const CTFramesetter& setter, const CTLine& line, CTLineBreakMode mode,
                         CGFloat width, CGPoint at, const std::shared_ptr<UIFont>& font,
                         const std::shared_ptr<UIColor>& fallbackColor) const;
  void notifyDelegate(const NSTextCheckingResult& link);

  NSAttributedString attributedText_;
  std::optional<NSAttributedString> inactiveAttributedText_;
  std::shared_ptr<CTFramesetter> framesetter_, highlightFramesetter_;
  bool needsFramesetter_ = true;
  std::weak_ptr<ATAttributedLabelDelegate> delegate_;
  unsigned dataDetectorTypes_ = 0;
  std::optional<NSDataDetector> dataDetector_;
  std::vector<NSTextCheckingResult> links_;
  NSAttributes linkAttributes_, activeLinkAttributes_;
  CGFloat shadowRadius_ = 0;
  CGFloat leading_ = 0, lineHeightMultiple_ = 0, firstLineIndent_ = 0;
  UIEdgeInsets textInsets_ = UIEdgeInsetsZero;
  int verticalAlignment_ = 0;
  std::optional<NSTextCheckingResult> activeLink_;
};
