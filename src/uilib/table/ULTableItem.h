// The items that describe the rows of library tables, one class per kind of row; the data
// sources map each to its cell class.  Every item archives (NSCoding): a class writes its keyed
// fields after its superclass's, only those that are set, and reads them back through its
// setters.  A key holding another kind than its field reads as absent.  The delegate, selector,
// user info, default image, image style, margins and the more button's state are not archived.
// Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Foundation/NSDate.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSObject.h"
#include "UIKit/UIControl.h"
#include "UIKit/UIGeometry.h"
#include "UIKit/UIImage.h"
#include "uilib/model/ULModel.h"
#include "uilib/style/ULStyle.h"
#include "uilib/styledtext/ULStyledText.h"

// Root of every row item. Its coder methods write and read nothing, so a subclass's archive holds
// only the keys of the classes between it and this one.
class ULTableItem : public NSObject, public NSCoding {
  NS_CLASS(ULTableItem, NSObject)

 public:
  // No cell in this document reads the user info; it rides along with the item for whoever built
  // it. It is returned by reference, so the caller sees later changes.
  const Value& userInfo() const { return userInfo_; }
  void setUserInfo(Value userInfo) { userInfo_ = std::move(userInfo); }

  void encodeWithCoder(NSKeyedArchiver& coder) const override {}
  void initWithCoder(const NSKeyedUnarchiver& coder) override {}

 private:
  Value userInfo_;
};

// Base of every tappable row. ULTableLinkedItemCell::setItem picks the accessory and selection
// style from these four fields. A non-empty URL is checked first; failing that, the delegate must
// still be alive and the selector set.
class ULTableLinkedItem : public ULTableItem {
  NS_CLASS(ULTableLinkedItem, ULTableItem)

 public:
  // An empty string means no link: cells test emptiness, never presence. A row whose URL is empty
  // gets no link behaviour even when accessoryURL is set.
  const std::string& URL() const { return URL_; }
  void setURL(std::string URL) { URL_ = std::move(URL); }
  // When both this and URL are non-empty, the cell shows a detail-disclosure button whatever
  // navigation mode the URL has.
  const std::string& accessoryURL() const { return accessoryURL_; }
  void setAccessoryURL(std::string URL) { accessoryURL_ = std::move(URL); }
  // Told of a tap through the selector when the row's URL opens nothing.
  std::weak_ptr<NSObject> delegate() const { return delegate_; }
  // Held weakly, so the item never keeps its delegate alive. Once the delegate is destroyed, the
  // cell treats a URL-less row as having no action and makes it unselectable.
  void setDelegate(std::weak_ptr<NSObject> delegate) { delegate_ = std::move(delegate); }
  // The cell tests the selector for truth; an empty selector with a live delegate still gives no
  // action.
  const Selector& selector() const { return selector_; }
  void setSelector(Selector selector) { selector_ = std::move(selector); }

  void encodeWithCoder(NSKeyedArchiver& coder) const override;
  void initWithCoder(const NSKeyedUnarchiver& coder) override;

 private:
  // Both start empty, so a freshly made item is unlinked until a setter or a factory fills them.
  std::string URL_, accessoryURL_;
  std::weak_ptr<NSObject> delegate_;
  Selector selector_;
};

// Plain text row, and also the base of the caption, subtitle, message and image items. In those
// items the `text` shown or measured by their cells is this field.
class ULTableTextItem : public ULTableLinkedItem {
  NS_CLASS(ULTableTextItem, ULTableLinkedItem)

 public:
  const std::string& text() const { return text_; }
  void setText(std::string text) { text_ = std::move(text); }

  // itemWithText:[URL:[accessoryURL:]] in any of the text item classes.
  template <class T = ULTableTextItem>
  static std::shared_ptr<T> itemWithText(std::string text, std::string URL = {},
                                         std::string accessoryURL = {}) {
    // T must be a default-constructible ULTableTextItem subclass. The result keeps type T, so
    // derived setters stay callable, e.g. itemWithText<ULTableButton>("Retry"). Left at their
    // empty defaults, URL and accessoryURL give an unlinked row.
    auto item = std::make_shared<T>();
    item->setText(std::move(text));
    item->setURL(std::move(URL));
    item->setAccessoryURL(std::move(accessoryURL));
    return item;
  }
  // itemWithText:delegate:selector:
  template <class T = ULTableTextItem>
  static std::shared_ptr<T> itemWithText(std::string text, std::weak_ptr<NSObject> delegate,
                                         Selector selector) {
    // Chosen when a weak_ptr and a selector follow the text. URL stays empty, so the cell falls
    // through to the delegate-and-selector branch and shows a disclosure indicator while the
    // delegate lives.
    auto item = std::make_shared<T>();
    item->setText(std::move(text));
    item->setDelegate(std::move(delegate));
    item->setSelector(std::move(selector));
    return item;
  }

  void encodeWithCoder(NSKeyedArchiver& coder) const override;
  void initWithCoder(const NSKeyedUnarchiver& coder) override;

 private:
  std::string text_;
};

// Text items that only choose a look in the text cell.
class ULTableButton : public ULTableTextItem {
  NS_CLASS(ULTableButton, ULTableTextItem)
};
class ULTableLink : public ULTableTextItem {
  NS_CLASS(ULTableLink, ULTableTextItem)
};
class ULTableSummaryItem : public ULTableTextItem {
  NS_CLASS(ULTableSummaryItem, ULTableTextItem)
};
// Long and gray text items are the only text items that ULTableTextItemCell measures with the
// sheet's "font" rather than "tableFont".
class ULTableLongTextItem : public ULTableTextItem {
  NS_CLASS(ULTableLongTextItem, ULTableTextItem)
};
class ULTableGrayTextItem : public ULTableTextItem {
  NS_CLASS(ULTableGrayTextItem, ULTableTextItem)
};

// ULTableCaptionItemCell, ULTableRightCaptionItemCell and ULTableSubtextItemCell all cast to this
// type. The two subclasses below add no fields, so only their class tells the cells apart.
class ULTableCaptionItem : public ULTableTextItem {
  NS_CLASS(ULTableCaptionItem, ULTableTextItem)

 public:
  const std::string& caption() const { return caption_; }
  void setCaption(std::string caption) { caption_ = std::move(caption); }

  // itemWithText:caption:[URL:[accessoryURL:]]
  template <class T = ULTableCaptionItem>
  static std::shared_ptr<T> itemWithTextCaption(std::string text, std::string caption,
                                                std::string URL = {},
                                                std::string accessoryURL = {}) {
    // This reuses ULTableTextItem's template through inheritance, so T also needs setCaption. The
    // caption is set after the text and links are in place.
    auto item = itemWithText<T>(std::move(text), std::move(URL), std::move(accessoryURL));
    item->setCaption(std::move(caption));
    return item;
  }

  void encodeWithCoder(NSKeyedArchiver& coder) const override;
  void initWithCoder(const NSKeyedUnarchiver& coder) override;

 private:
  std::string caption_;
};

class ULTableRightCaptionItem : public ULTableCaptionItem {
  NS_CLASS(ULTableRightCaptionItem, ULTableCaptionItem)
};
class ULTableSubtextItem : public ULTableCaptionItem {
  NS_CLASS(ULTableSubtextItem, ULTableCaptionItem)
};

// Base of ULTableMoreButton as well, whose cell inherits the subtitle layout and then moves the
// labels right to make room for a spinner.
class ULTableSubtitleItem : public ULTableTextItem {
  NS_CLASS(ULTableSubtitleItem, ULTableTextItem)

 public:
  const std::string& subtitle() const { return subtitle_; }
  void setSubtitle(std::string subtitle) { subtitle_ = std::move(subtitle); }
  const std::string& imageURL() const { return imageURL_; }
  void setImageURL(std::string URL) { imageURL_ = std::move(URL); }
  // This is handed to the cell's image view as its default image, only when non-null. It is not
  // archived, so a decoded item has none.
  const std::shared_ptr<UIImage>& defaultImage() const { return defaultImage_; }
  void setDefaultImage(std::shared_ptr<UIImage> image) { defaultImage_ = std::move(image); }

  // itemWithText:subtitle:[imageURL:[defaultImage:]]URL:[accessoryURL:]
  template <class T = ULTableSubtitleItem>
  static std::shared_ptr<T> itemWithTextSubtitle(std::string text, std::string subtitle,
                                                 std::string imageURL = {},
                                                 std::shared_ptr<UIImage> defaultImage = nullptr,
                                                 std::string URL = {},
                                                 std::string accessoryURL = {}) {
    auto item = itemWithText<T>(std::move(text), std::move(URL), std::move(accessoryURL));
    item->setSubtitle(std::move(subtitle));
    item->setImageURL(std::move(imageURL));
    item->setDefaultImage(std::move(defaultImage));
    return item;
  }

  void encodeWithCoder(NSKeyedArchiver& coder) const override;
  void initWithCoder(const NSKeyedUnarchiver& coder) override;

 private:
  std::string subtitle_, imageURL_;
  std::shared_ptr<UIImage> defaultImage_;
};

// The last row of a paged table: a tap loads the next page of its model (or the table's).
class ULTableMoreButton : public ULTableSubtitleItem {
  NS_CLASS(ULTableMoreButton, ULTableSubtitleItem)

 public:
  // ULTableMoreButtonCell reads this only inside setItem and mirrors it into its spinner. Because
  // the cell skips an item it already holds, flipping the flag on a displayed item does not reach
  // the spinner by itself.
  bool isLoading() const { return loading_; }
  void setIsLoading(bool loading) { loading_ = loading; }
  const std::shared_ptr<ULModel>& model() const { return model_; }
  void setModel(std::shared_ptr<ULModel> model) { model_ = std::move(model); }

 private:
  // False by default, so a new button shows no spinner. Neither field has a coder override, so an
  // archived more button decodes as a plain subtitle item with loading false.
  bool loading_ = false;
  std::shared_ptr<ULModel> model_;
};

// Not a caption item, so the caption cells reject it despite its caption field. In
// ULTableMessageItemCell the caption fills the single line under the title, and the inherited text
// fills two lines below it.
class ULTableMessageItem : public ULTableTextItem {
  NS_CLASS(ULTableMessageItem, ULTableTextItem)

 public:
  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }
  const std::string& caption() const { return caption_; }
  void setCaption(std::string caption) { caption_ = std::move(caption); }
  // std::nullopt means no timestamp. The cell formats a set value with formatShortTime and
  // reserves room for it to the right of the title.
  const std::optional<NSDateValue>& timestamp() const { return timestamp_; }
  void setTimestamp(std::optional<NSDateValue> timestamp) { timestamp_ = timestamp; }
  const std::string& imageURL() const { return imageURL_; }
  void setImageURL(std::string URL) { imageURL_ = std::move(URL); }

  // itemWithTitle:caption:text:timestamp:[imageURL:]URL:
  static std::shared_ptr<ULTableMessageItem> itemWithTitle(std::string title, std::string caption,
                                                           std::string text,
                                                           std::optional<NSDateValue> timestamp,
                                                           std::string imageURL, std::string URL);

  void encodeWithCoder(NSKeyedArchiver& coder) const override;
  void initWithCoder(const NSKeyedUnarchiver& coder) override;

 private:
  std::string title_, caption_;
  std::optional<NSDateValue> timestamp_;
  std::string imageURL_;
};

// ULTableImageItemCell sizes the row from the first non-zero source among the style's image size,
// the cached image at imageURL, a 50-point placeholder when only a URL is known, and no image at
// all.
class ULTableImageItem : public ULTableTextItem {
  NS_CLASS(ULTableImageItem, ULTableTextItem)

 public:
  const std::string& imageURL() const { return imageURL_; }
  void setImageURL(std::string URL) { imageURL_ = std::move(URL); }
  const std::shared_ptr<UIImage>& defaultImage() const { return defaultImage_; }
  void setDefaultImage(std::shared_ptr<UIImage> image) { defaultImage_ = std::move(image); }
  // The cell consults only the first ULImageStyle found in this style, and only if its size is
  // non-zero in some dimension. The whole style is also passed to the image view.
  const ULStylePtr& imageStyle() const { return imageStyle_; }
  void setImageStyle(ULStylePtr style) { imageStyle_ = std::move(style); }

  // itemWithText:imageURL:[defaultImage:[imageStyle:]]URL:
  template <class T = ULTableImageItem>
  static std::shared_ptr<T> itemWithTextImageURL(std::string text, std::string imageURL,
                                                 std::shared_ptr<UIImage> defaultImage = nullptr,
                                                 ULStylePtr imageStyle = nullptr,
                                                 std::string URL = {}) {
    // accessoryURL is not passed on, so rows made here get no detail-disclosure button unless one
    // is set afterwards.
    auto item = itemWithText<T>(std::move(text), std::move(URL));
    item->setImageURL(std::move(imageURL));
    item->setDefaultImage(std::move(defaultImage));
    item->setImageStyle(std::move(imageStyle));
    return item;
  }

  void encodeWithCoder(NSKeyedArchiver& coder) const override;
  void initWithCoder(const NSKeyedUnarchiver& coder) override;

 private:
  std::string imageURL_;
  std::shared_ptr<UIImage> defaultImage_;
  ULStylePtr imageStyle_;
};

// The image on the right of the text.
class ULTableRightImageItem : public ULTableImageItem {
  NS_CLASS(ULTableRightImageItem, ULTableImageItem)
};

// Derives from ULTableLinkedItem, not ULTableTextItem, so its text is a ULStyledText and the
// string factories above do not apply. ULStyledTextTableItemCell sets the text's width and, when
// it has none, its font while measuring.
class ULTableStyledTextItem : public ULTableLinkedItem {
  NS_CLASS(ULTableStyledTextItem, ULTableLinkedItem)

 public:
  const std::shared_ptr<ULStyledText>& text() const { return text_; }
  void setText(std::shared_ptr<ULStyledText> text) { text_ = std::move(text); }
  // Margin is space outside the label frame. Padding is applied inside the label as its content
  // inset. Both add to the row height the cell computes.
  UIEdgeInsets margin() const { return margin_; }
  void setMargin(UIEdgeInsets margin) { margin_ = margin; }
  UIEdgeInsets padding() const { return padding_; }
  void setPadding(UIEdgeInsets padding) { padding_ = padding; }

  // itemWithText:[URL:[accessoryURL:]]
  static std::shared_ptr<ULTableStyledTextItem> itemWithText(std::shared_ptr<ULStyledText> text,
                                                             std::string URL = {},
                                                             std::string accessoryURL = {});

  void encodeWithCoder(NSKeyedArchiver& coder) const override;
  void initWithCoder(const NSKeyedUnarchiver& coder) override;

 private:
  std::shared_ptr<ULStyledText> text_;
  UIEdgeInsets margin_ = UIEdgeInsetsMake(0, 0, 0, 0);
  // With these defaults a row is 12 points taller than its text and 12 points narrower, plus 23
  // more when URL is set for the disclosure.
  UIEdgeInsets padding_ = UIEdgeInsetsMake(6, 6, 6, 6);
};

// Declares no coder overrides, so the inherited empty ones run and its text is not archived.
class ULTableActivityItem : public ULTableItem {
  NS_CLASS(ULTableActivityItem, ULTableItem)

 public:
  const std::string& text() const { return text_; }
  void setText(std::string text) { text_ = std::move(text); }
  static std::shared_ptr<ULTableActivityItem> itemWithText(std::string text);

 private:
  std::string text_;
};

// ULTableControlCell accepts either this item or a bare control. Only through this item does a
// caption appear to the left of the control.
class ULTableControlItem : public ULTableItem {
  NS_CLASS(ULTableControlItem, ULTableItem)

 public:
  const std::string& caption() const { return caption_; }
  void setCaption(std::string caption) { caption_ = std::move(caption); }
  // The cell moves the control into its own content view. A view has only one superview, so the
  // same control set on two visible rows shows only in the last one configured.
  const std::shared_ptr<UIControl>& control() const { return control_; }
  void setControl(std::shared_ptr<UIControl> control) { control_ = std::move(control); }
  static std::shared_ptr<ULTableControlItem> itemWithCaption(std::string caption,
                                                             std::shared_ptr<UIControl> control);

  void encodeWithCoder(NSKeyedArchiver& coder) const override;
  void initWithCoder(const NSKeyedUnarchiver& coder) override;

 private:
  std::string caption_;
  std::shared_ptr<UIControl> control_;
};

// ULTableFlushViewCell lets the view fill the whole content view and never displays the caption,
// although the caption is archived.
class ULTableViewItem : public ULTableItem {
  NS_CLASS(ULTableViewItem, ULTableItem)

 public:
  const std::string& caption() const { return caption_; }
  void setCaption(std::string caption) { caption_ = std::move(caption); }
  const std::shared_ptr<UIView>& view() const { return view_; }
  void setView(std::shared_ptr<UIView> view) { view_ = std::move(view); }
  static std::shared_ptr<ULTableViewItem> itemWithCaption(std::string caption,
                                                          std::shared_ptr<UIView> view);

  void encodeWithCoder(NSKeyedArchiver& coder) const override;
  void initWithCoder(const NSKeyedUnarchiver& coder) override;

 private:
  std::string caption_;
  std::shared_ptr<UIView> view_;
};
