/*
 * Implements the cells that draw each kind of table item. The table calls each cell's static
 * rowHeightForObject to size a row before any cell exists; setObject/setItem then copy the item's
 * fields into labels and image views, and layoutSubviews places them in the content view. Fonts,
 * colours and the selection style are fetched by name from the global style sheet at each call.
 * Every linked-item cell calls ULTableLinkedItemCell::setItem first, which sets the accessory and
 * selection style, and then refines them by dynamic_cast on the item's class. Several subviews are
 * created lazily, and layout tests the member pointer rather than the getter so that layout never
 * creates them.
 */
#include "uilib/table/ULTableItemCell.h"

#include <algorithm>
#include <cmath>

#include "Foundation/NSClass.h"
#include "UIKit/NSString+UIKit.h"
#include "UIKit/UIColor.h"
#include "UIKit/UISwitch.h"
#include "UIKit/UITextField.h"
#include "UIKit/UITextView.h"
#include "uilib/core/NSDate+ULCategory.h"
#include "uilib/navigator/ULNavigator.h"
#include "uilib/network/ULURLCache.h"
#include "uilib/style/UIFont+ULCategory.h"
#include "uilib/style/ULImageStyle.h"
#include "uilib/style/ULStyleSheet.h"
#include "uilib/views/UIWindow+ULCategory.h"
#include "uilib/views/ULTextEditor.h"

namespace {

constexpr CGFloat kSmallMargin = 6;
constexpr CGFloat kSpacing = 8;
constexpr CGFloat kHPadding = 10;
constexpr CGFloat kVPadding = 10;
constexpr CGFloat kDefaultRowHeight = 44;
constexpr CGFloat kKeySpacing = 12;
constexpr CGFloat kMaxTextHeight = 2000;
// 44 × 1.5 = 66 points, the least height a more-button row gets.
constexpr CGFloat kMoreButtonMinHeight = kDefaultRowHeight * 1.5;
constexpr CGFloat kMoreButtonIndent = 40;
constexpr CGFloat kMessageRowHeight = 90;
constexpr CGFloat kMessageImageSide = 34;
// Side of the square reserved for an image that has a URL but is not cached yet, so the row has
// room before the image arrives.
constexpr CGFloat kUncachedImageSide = 50;

// Each call asks the sheet anew, so a different sheet affects only cells configured after the
// change. lineHeight below treats a null font as zero height.
std::shared_ptr<UIFont> sheetFont(const char* name) {
  return ULStyleSheet::globalStyleSheet()->performSelector(name).object<UIFont>();
}
std::shared_ptr<UIColor> sheetColor(const char* name) {
  return ULStyleSheet::globalStyleSheet()->performSelector(name).object<UIColor>();
}
// A nil entry maps to style value 1; any other value is the sheet's integer cast straight to the
// enum.
UITableViewCellSelectionStyle sheetSelectionStyle() {
  Value style = ULStyleSheet::globalStyleSheet()->performSelector("tableSelectionStyle");
  return UITableViewCellSelectionStyle(style.isNil() ? 1 : style.intValue());
}
// A null font counts as 0, so height sums simply drop that line.
CGFloat lineHeight(const std::shared_ptr<UIFont>& font) {
  return font ? ulLineHeight(*font) : 0;
}

// Only object values are converted; nil or scalar values give null. Callers read null as "not this
// cell's kind" and clear themselves.
template <class T>
std::shared_ptr<T> objectAs(const Value& object) {
  return object.isObject() ? object.object<T>() : nullptr;
}

// Shrinks by dx on the left and right and by dy on the top and bottom, e.g. 320×44 at (0,0) with
// 10,10 gives (10,10) 300×24. Negative values grow the rect, as the activity cell does with -1.
CGRect insetRect(CGRect r, CGFloat dx, CGFloat dy) {
  return CGRectMake(r.origin.x + dx, r.origin.y + dy, r.size.width - 2 * dx,
                    r.size.height - 2 * dy);
}

}  // namespace

// ---- ULTableViewCell

CGFloat ULTableViewCell::rowHeightForObject(const UITableView&, const Value&) {
  return kDefaultRowHeight;
}

// The object is cleared first so subclass setObject/setItem drop their item before the labels are
// emptied and UIKit's own reuse runs.
void ULTableViewCell::prepareForReuse() {
  setObject(Value());
  // Cells of the default style have no detail label.
  if (auto label = textLabel()) label->setText("");
  if (auto label = detailTextLabel()) label->setText("");
  UITableViewCell::prepareForReuse();
}

// ---- ULTableLinkedItemCell

Value ULTableLinkedItemCell::object() const {
  return item_ ? Value(std::static_pointer_cast<NSObject>(item_)) : Value();
}

// The same pointer returns early, so redisplaying an item does not redo the accessory, labels or
// image loads. An object of another kind becomes null and clears the cell.
void ULTableLinkedItemCell::setObject(const Value& object) {
  auto item = objectAs<ULTableLinkedItem>(object);
  if (item == item_) return;
  setItem(item);
}

// The three branches are: a non-empty URL gets an accessory from accessoryURL or the navigator;
// otherwise a live delegate plus a selector gets a disclosure indicator; otherwise the row has no
// accessory and cannot be selected.
void ULTableLinkedItemCell::setItem(const std::shared_ptr<ULTableLinkedItem>& item) {
  item_ = item;
  if (item && !item->URL().empty()) {
    auto navigator = ULBaseNavigator::globalNavigator();
    // Without a global navigator the mode is 0, which falls to the no-accessory branch below.
    int mode = navigator ? navigator->URLMap().navigationModeForURL(item->URL()) : 0;
    // accessoryURL wins over any navigation mode; modes 1 and 2 alone get the disclosure
    // indicator.
    if (!item->accessoryURL().empty())
      setAccessoryType(UITableViewCellAccessoryType::DetailDisclosureButton);
    else if (mode == 1 || mode == 2)
      setAccessoryType(UITableViewCellAccessoryType::DisclosureIndicator);
    else
      setAccessoryType(UITableViewCellAccessoryType::None);
    setSelectionStyle(sheetSelectionStyle());
  } else if (item && item->delegate().lock() && item->selector()) {
    setAccessoryType(UITableViewCellAccessoryType::DisclosureIndicator);
    setSelectionStyle(sheetSelectionStyle());
  } else {
    setAccessoryType(UITableViewCellAccessoryType::None);
    setSelectionStyle(UITableViewCellSelectionStyle::None);
  }
}

// ---- ULTableTextItemCell

ULTableTextItemCell::ULTableTextItemCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : ULTableLinkedItemCell(style, std::move(reuseIdentifier)) {
  // With zero lines and word wrap the label grows with its text, matching the unbounded
  // measurement in rowHeightForObject.
  textLabel()->setHighlightedTextColor(sheetColor("highlightedTextColor"));
  textLabel()->setLineBreakMode(UILineBreakModeWordWrap);
  textLabel()->setNumberOfLines(0);
}

// Long and gray text items are measured with "font", every other kind with "tableFont". This
// includes buttons and summaries, whose labels setItem sets to other fonts.
std::shared_ptr<UIFont> ULTableTextItemCell::textFontForItem(const ULTableTextItem& item) {
  if (dynamic_cast<const ULTableLongTextItem*>(&item) ||
      dynamic_cast<const ULTableGrayTextItem*>(&item))
    return sheetFont("font");
  return sheetFont("tableFont");
}

CGFloat ULTableTextItemCell::rowHeightForObject(const UITableView& table, const Value& object) {
  auto item = objectAs<ULTableTextItem>(object);
  // A null item or empty text still gets 20 points: the two vertical paddings.
  if (!item || item->text().empty()) return 2 * kVPadding;
  CGFloat width = table.frame().size.width - 2 * tableCellMargin(table) - 2 * kHPadding;
  // Measured in full, then capped: a cap given to the measurer would cut at a whole line.
  CGSize size = sizeWithFont(item->text(), textFontForItem(*item), CGSizeMake(width, 1e7),
                             UILineBreakModeWordWrap);
  // Example: a table 320 wide with a cell margin of 10 measures at 320 − 20 − 20 = 280 points
  // wide. Text 2500 points tall is capped to 2000, giving a row of 2020.
  return std::min(size.height, kMaxTextHeight) + 2 * kVPadding;
}

void ULTableTextItemCell::layoutSubviews() {
  ULTableLinkedItemCell::layoutSubviews();
  // The label fills the content view less 10 points on every side, the same padding the height was
  // measured with.
  textLabel()->setFrame(insetRect(contentView()->bounds(), kHPadding, kVPadding));
}

// The base call runs first, so the ULTableButton branch can override its accessory and selection
// style. That branch makes a button row selectable even with no URL or delegate. Caption,
// subtitle, message and image items fall to the final else, and the image cell then replaces the
// font.
void ULTableTextItemCell::setItem(const std::shared_ptr<ULTableLinkedItem>& linked) {
  ULTableLinkedItemCell::setItem(linked);
  auto item = std::dynamic_pointer_cast<ULTableTextItem>(linked);
  if (!item) return;
  auto label = textLabel();
  label->setText(item->text());
  label->setBackgroundColor(sheetColor("backgroundTextColor"));
  const ULTableTextItem& i = *item;
  if (dynamic_cast<const ULTableButton*>(&i)) {
    label->setFont(sheetFont("tableButtonFont"));
    label->setTextColor(sheetColor("linkTextColor"));
    label->setTextAlignment(UITextAlignmentCenter);
    setAccessoryType(UITableViewCellAccessoryType::None);
    setSelectionStyle(sheetSelectionStyle());
  } else if (dynamic_cast<const ULTableLink*>(&i)) {
    label->setFont(sheetFont("tableFont"));
    label->setTextColor(sheetColor("linkTextColor"));
    label->setTextAlignment(UITextAlignmentLeft);
  } else if (dynamic_cast<const ULTableSummaryItem*>(&i)) {
    label->setFont(sheetFont("tableSummaryFont"));
    label->setTextColor(sheetColor("tableSubTextColor"));
    label->setTextAlignment(UITextAlignmentCenter);
  } else if (dynamic_cast<const ULTableLongTextItem*>(&i)) {
    label->setFont(sheetFont("font"));
    label->setTextColor(sheetColor("textColor"));
    label->setTextAlignment(UITextAlignmentLeft);
  } else if (dynamic_cast<const ULTableGrayTextItem*>(&i)) {
    label->setFont(sheetFont("font"));
    label->setTextColor(sheetColor("tableSubTextColor"));
    label->setTextAlignment(UITextAlignmentLeft);
  } else {
    label->setFont(sheetFont("tableFont"));
    label->setTextColor(sheetColor("textColor"));
    label->setTextAlignment(UITextAlignmentLeft);
  }
}

// ---- ULTableSubtitleItemCell

ULTableSubtitleItemCell::ULTableSubtitleItemCell(UITableViewCellStyle, std::string reuseIdentifier)
    : ULTableLinkedItemCell(UITableViewCellStyle::Value2, std::move(reuseIdentifier)) {
  auto text = textLabel();
  text->setFont(sheetFont("tableFont"));
  text->setTextColor(sheetColor("textColor"));
  text->setHighlightedTextColor(sheetColor("highlightedTextColor"));
  text->setBackgroundColor(sheetColor("backgroundTextColor"));
  text->setTextAlignment(UITextAlignmentLeft);
  text->setLineBreakMode(UILineBreakModeTailTruncation);
  text->setAdjustsFontSizeToFitWidth(true);

  auto subtitle = detailTextLabel();
  subtitle->setFont(sheetFont("font"));
  subtitle->setTextColor(sheetColor("tableSubTextColor"));
  subtitle->setHighlightedTextColor(sheetColor("highlightedTextColor"));
  subtitle->setBackgroundColor(sheetColor("backgroundTextColor"));
  subtitle->setTextAlignment(UITextAlignmentLeft);
  subtitle->setContentMode(UIViewContentMode::Top);
  subtitle->setLineBreakMode(UILineBreakModeTailTruncation);
  subtitle->setNumberOfLines(2);
}

// One "tableFont" line plus 20, and one "font" line more when the subtitle is non-empty. For
// example, lines of 18 and 15 give 38, or 53 with a subtitle.
CGFloat ULTableSubtitleItemCell::rowHeightForObject(const UITableView&, const Value& object) {
  CGFloat height = lineHeight(sheetFont("tableFont")) + 2 * kVPadding;
  auto item = objectAs<ULTableSubtitleItem>(object);
  if (item && !item->subtitle().empty()) height += lineHeight(sheetFont("font"));
  return height;
}

// Created on first use and then kept across reuse. Until then layoutSubviews, which tests
// imageView2_ directly, leaves the text at the left padding.
const std::shared_ptr<ULImageView>& ULTableSubtitleItemCell::imageView2() {
  if (!imageView2_) {
    imageView2_ = std::make_shared<ULImageView>();
    contentView()->addSubview(imageView2_);
  }
  return imageView2_;
}

// When an image view exists, it is a square as tall as the content view at the left edge, and the
// labels start 6 points past it. For example, a height of 53 puts them at x = 59.
void ULTableSubtitleItemCell::layoutSubviews() {
  ULTableLinkedItemCell::layoutSubviews();
  CGFloat h = contentView()->frame().size.height, w = contentView()->frame().size.width;
  CGFloat left = kHPadding;
  if (imageView2_) {
    imageView2_->setFrame(CGRectMake(0, 0, h, h));
    left = h + kSmallMargin;
  }
  CGFloat width = w - (h + kSmallMargin);
  // Without a subtitle the text gets the full height. With one, the two lines are stacked and
  // centred; for example, h = 53 with lines of 18 and 15 gives top = floor((53 − 33) / 2) = 10.
  if (detailTextLabel()->text().empty()) {
    textLabel()->setFrame(CGRectMake(left, 0, width, h));
    detailTextLabel()->setFrame(CGRectZero);
  } else {
    CGFloat textHeight = lineHeight(textLabel()->font());
    CGFloat subtitleHeight = lineHeight(detailTextLabel()->font());
    CGFloat top = std::floor((h - (textHeight + subtitleHeight)) / 2);
    textLabel()->setFrame(CGRectMake(left, top, width, textHeight));
    detailTextLabel()->setFrame(CGRectMake(left, top + textHeight, width, subtitleHeight));
  }
}

// Only non-empty fields are written. The labels rely on prepareForReuse having emptied them, so an
// empty subtitle keeps the detail label blank.
void ULTableSubtitleItemCell::setItem(const std::shared_ptr<ULTableLinkedItem>& linked) {
  ULTableLinkedItemCell::setItem(linked);
  auto item = std::dynamic_pointer_cast<ULTableSubtitleItem>(linked);
  if (!item) return;
  if (!item->text().empty()) textLabel()->setText(item->text());
  if (!item->subtitle().empty()) detailTextLabel()->setText(item->subtitle());
  if (item->defaultImage()) imageView2()->setDefaultImage(item->defaultImage());
  if (!item->imageURL().empty()) imageView2()->setUrlPath(item->imageURL());
  setNeedsLayout();
}

// ---- ULTableMoreButtonCell

ULTableMoreButtonCell::ULTableMoreButtonCell(UITableViewCellStyle style,
                                             std::string reuseIdentifier)
    : ULTableSubtitleItemCell(style, std::move(reuseIdentifier)) {
  textLabel()->setFont(sheetFont("tableSmallFont"));
  textLabel()->setBackgroundColor(sheetColor("backgroundTextColor"));
}

// Never below 66. A subtitle-less button measured at 38 still gets 66.
CGFloat ULTableMoreButtonCell::rowHeightForObject(const UITableView& table, const Value& object) {
  return std::max(ULTableSubtitleItemCell::rowHeightForObject(table, object), kMoreButtonMinHeight);
}

// The gray spinner is created on first use and added to the content view. layoutSubviews places it
// only once it exists.
const std::shared_ptr<UIActivityIndicatorView>& ULTableMoreButtonCell::activityIndicatorView() {
  if (!activityIndicatorView_) {
    activityIndicatorView_ =
        std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
    contentView()->addSubview(activityIndicatorView_);
  }
  return activityIndicatorView_;
}

// Unchanged state returns early. Stopping never creates a spinner that was never started.
void ULTableMoreButtonCell::setAnimating(bool animating) {
  if (animating == animating_) return;
  animating_ = animating;
  if (animating)
    activityIndicatorView()->startAnimating();
  else if (activityIndicatorView_)
    activityIndicatorView_->stopAnimating();
  setNeedsLayout();
}

// The spinner is centred vertically and ends 6 points before x = 40. For example, a 20-wide
// spinner sits at x = 14. Both labels then move to x = 40 and keep the y and height from the
// subtitle layout.
void ULTableMoreButtonCell::layoutSubviews() {
  ULTableSubtitleItemCell::layoutSubviews();
  CGSize content = contentView()->frame().size;
  if (activityIndicatorView_) {
    CGSize own = activityIndicatorView_->frame().size;
    activityIndicatorView_->setFrame(CGRectMake(kMoreButtonIndent - (kSmallMargin + own.width),
                                                std::floor(content.height / 2 - own.height / 2),
                                                own.width, own.height));
  }
  for (const auto& label : {textLabel(), detailTextLabel()}) {
    CGRect f = label->frame();
    label->setFrame(CGRectMake(kMoreButtonIndent, f.origin.y,
                               content.width - (kMoreButtonIndent + kSmallMargin), f.size.height));
  }
}

// This runs after the subtitle setup. It forces a selection style and no accessory, so the button
// is tappable even without a URL or delegate.
void ULTableMoreButtonCell::setItem(const std::shared_ptr<ULTableLinkedItem>& linked) {
  ULTableSubtitleItemCell::setItem(linked);
  auto item = std::dynamic_pointer_cast<ULTableMoreButton>(linked);
  if (!item) return;
  setAnimating(item->isLoading());
  textLabel()->setTextColor(sheetColor("moreLinkTextColor"));
  setSelectionStyle(sheetSelectionStyle());
  setAccessoryType(UITableViewCellAccessoryType::None);
}

// ---- ULTableMessageItemCell

ULTableMessageItemCell::ULTableMessageItemCell(UITableViewCellStyle, std::string reuseIdentifier)
    : ULTableLinkedItemCell(UITableViewCellStyle::Value2, std::move(reuseIdentifier)) {
  auto caption = textLabel();
  caption->setFont(sheetFont("font"));
  caption->setTextColor(sheetColor("textColor"));
  caption->setHighlightedTextColor(sheetColor("highlightedTextColor"));
  caption->setBackgroundColor(sheetColor("backgroundTextColor"));
  caption->setTextAlignment(UITextAlignmentLeft);
  caption->setLineBreakMode(UILineBreakModeTailTruncation);
  caption->setAdjustsFontSizeToFitWidth(true);
  caption->setContentMode(UIViewContentMode::Left);

  auto text = detailTextLabel();
  text->setFont(sheetFont("font"));
  text->setTextColor(sheetColor("tableSubTextColor"));
  text->setHighlightedTextColor(sheetColor("highlightedTextColor"));
  text->setBackgroundColor(sheetColor("backgroundTextColor"));
  text->setTextAlignment(UITextAlignmentLeft);
  text->setLineBreakMode(UILineBreakModeTailTruncation);
  text->setNumberOfLines(2);
  text->setContentMode(UIViewContentMode::Left);
}

// Every message row is 90 points, whatever it contains.
CGFloat ULTableMessageItemCell::rowHeightForObject(const UITableView&, const Value&) {
  return kMessageRowHeight;
}

// Created on first use with fixed black/white colours rather than sheet colours. Layout handles it
// only once it exists.
const std::shared_ptr<UILabel>& ULTableMessageItemCell::titleLabel() {
  if (!titleLabel_) {
    titleLabel_ = std::make_shared<UILabel>();
    titleLabel_->setTextColor(UIColor::blackColor());
    titleLabel_->setHighlightedTextColor(UIColor::whiteColor());
    titleLabel_->setFont(sheetFont("tableFont"));
    titleLabel_->setContentMode(UIViewContentMode::Left);
    contentView()->addSubview(titleLabel_);
  }
  return titleLabel_;
}

const std::shared_ptr<UILabel>& ULTableMessageItemCell::timestampLabel() {
  if (!timestampLabel_) {
    timestampLabel_ = std::make_shared<UILabel>();
    timestampLabel_->setFont(sheetFont("tableTimestampFont"));
    timestampLabel_->setTextColor(sheetColor("timestampTextColor"));
    timestampLabel_->setHighlightedTextColor(UIColor::whiteColor());
    timestampLabel_->setContentMode(UIViewContentMode::Left);
    contentView()->addSubview(timestampLabel_);
  }
  return timestampLabel_;
}

const std::shared_ptr<ULImageView>& ULTableMessageItemCell::imageView2() {
  if (!imageView2_) {
    imageView2_ = std::make_shared<ULImageView>();
    contentView()->addSubview(imageView2_);
  }
  return imageView2_;
}

// The image is 34×34 at (6,6), pushing the text to x = 46. Title, caption and two lines of text
// stack downward from top = 6, and any empty label is given a zero frame so it takes no space.
void ULTableMessageItemCell::layoutSubviews() {
  ULTableLinkedItemCell::layoutSubviews();
  CGFloat left = kHPadding;
  if (imageView2_) {
    imageView2_->setFrame(
        CGRectMake(kSmallMargin, kSmallMargin, kMessageImageSide, kMessageImageSide));
    left = kMessageImageSide + 2 * kSmallMargin;
  }
  CGFloat width = contentView()->frame().size.width - left;
  CGFloat top = kSmallMargin;

  if (titleLabel_ && !titleLabel_->text().empty()) {
    CGFloat h = lineHeight(titleLabel_->font());
    titleLabel_->setFrame(CGRectMake(left, top, width, h));
    top += h;
  } else if (titleLabel_) {
    titleLabel_->setFrame(CGRectZero);
  }
  if (!textLabel()->text().empty()) {
    CGFloat h = lineHeight(textLabel()->font());
    textLabel()->setFrame(CGRectMake(left, top, width, h));
    top += h;
  } else {
    textLabel()->setFrame(CGRectZero);
  }
  if (!detailTextLabel()->text().empty()) {
    CGFloat h = 2 * lineHeight(detailTextLabel()->font());
    detailTextLabel()->setFrame(CGRectMake(left, top, width, h));
  } else {
    detailTextLabel()->setFrame(CGRectZero);
  }

  // The timestamp hides (alpha 0) while a delete confirmation shows. It is sized to fit, aligned 6
  // points from the right edge at the title's top, and the title is narrowed by its width plus 12
  // so the two do not overlap.
  if (timestampLabel_ && !timestampLabel_->text().empty()) {
    timestampLabel_->setAlpha(showingDeleteConfirmation() ? 0 : 1);
    timestampLabel_->sizeToFit();
    CGSize own = timestampLabel_->frame().size;
    CGFloat titleTop = titleLabel_ ? titleLabel_->frame().origin.y : top;
    timestampLabel_->setFrame(
        CGRectMake(contentView()->frame().size.width - (own.width + kSmallMargin), titleTop,
                   own.width, own.height));
    if (titleLabel_) {
      CGRect f = titleLabel_->frame();
      f.size.width -= own.width + 2 * kSmallMargin;
      titleLabel_->setFrame(f);
    }
  }
}

// Only subviews that exist are cleared. The base has already emptied both standard labels and the
// item.
void ULTableMessageItemCell::prepareForReuse() {
  ULTableLinkedItemCell::prepareForReuse();
  if (imageView2_) imageView2_->unsetImage();
  if (titleLabel_) titleLabel_->setText("");
  if (timestampLabel_) timestampLabel_->setText("");
  textLabel()->setText("");
}

void ULTableMessageItemCell::setItem(const std::shared_ptr<ULTableLinkedItem>& linked) {
  ULTableLinkedItemCell::setItem(linked);
  auto item = std::dynamic_pointer_cast<ULTableMessageItem>(linked);
  if (!item) return;
  if (!item->title().empty()) titleLabel()->setText(item->title());
  if (!item->caption().empty()) textLabel()->setText(item->caption());
  if (!item->text().empty()) detailTextLabel()->setText(item->text());
  // The timestamp label is created only for items that carry a timestamp.
  if (item->timestamp()) timestampLabel()->setText(formatShortTime(*item->timestamp()));
  if (!item->imageURL().empty()) imageView2()->setUrlPath(item->imageURL());
  setNeedsLayout();
}

// ---- ULTableImageItemCell

ULTableImageItemCell::ULTableImageItemCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : ULTableTextItemCell(style, std::move(reuseIdentifier)) {
  // Unlike the subtitle and message cells, the image view is created eagerly, so layout always has
  // one to place or zero out.
  imageView2_ = std::make_shared<ULImageView>();
  contentView()->addSubview(imageView2_);
}

std::shared_ptr<UIFont> ULTableImageItemCell::fontForImageItem(const ULTableImageItem& item) {
  return dynamic_cast<const ULTableRightImageItem*>(&item) ? sheetFont("tableSmallFont")
                                                           : sheetFont("tableFont");
}

// A cached image for the URL wins over the default image. This only looks in the cache; loading
// from the URL is left to the image view in setItem.
std::shared_ptr<UIImage> ULTableImageItemCell::imageForItem(const ULTableImageItem& item) {
  if (!item.imageURL().empty())
    if (auto image = ULURLCache::sharedCache()->imageForURL(item.imageURL())) return image;
  return item.defaultImage();
}

// Precedence: a non-zero ULImageStyle size, then the found image's size, then 50×50 when a URL
// exists but nothing is cached, then zero.
CGSize ULTableImageItemCell::imageSizeForItem(const ULTableImageItem& item) {
  if (item.imageStyle()) {
    if (auto style = std::dynamic_pointer_cast<ULImageStyle>(
            item.imageStyle()->firstStyleOfClass(ULImageStyle::classObject()))) {
      if (style->size().width != 0 || style->size().height != 0) return style->size();
    }
  }
  if (auto image = imageForItem(item)) return image->size();
  if (!item.imageURL().empty()) return CGSizeMake(kUncachedImageSide, kUncachedImageSide);
  return CGSizeZero;
}

// Example: a 40×40 image gives a column of 52. A table 320 wide then leaves 320 − (52 + 40) = 228
// points for text. Text 36 high gives max(40, 36) + 20 = 60. With no image the column is 0.
CGFloat ULTableImageItemCell::rowHeightForObject(const UITableView& table, const Value& object) {
  auto item = objectAs<ULTableImageItem>(object);
  if (!item) return kDefaultRowHeight;
  CGSize image = imageSizeForItem(*item);
  CGFloat column = image.width == 0 && image.height == 0 ? 0 : image.width + kKeySpacing;
  CGFloat width = table.frame().size.width - (column + 2 * kHPadding + 2 * kHPadding);
  CGSize text = sizeWithFont(item->text(), fontForImageItem(*item),
                             CGSizeMake(width, kMaxTextHeight), UILineBreakModeTailTruncation);
  return std::max(image.height, text.height) + 2 * kVPadding;
}

// With no image found and no URL on the view, the text fills the content and the image collapses.
// The image is centred on the cell's frame height, not the content view's.
void ULTableImageItemCell::layoutSubviews() {
  ULTableTextItemCell::layoutSubviews();
  auto item = std::dynamic_pointer_cast<ULTableImageItem>(item_);
  CGRect content = contentView()->bounds();
  if (!item) return;
  auto image = imageForItem(*item);
  if (!image && imageView2_->urlPath().empty()) {
    textLabel()->setFrame(insetRect(content, kHPadding, kVPadding));
    imageView2_->setFrame(CGRectZero);
    return;
  }
  CGSize size = imageSizeForItem(*item);
  // Example: content 300 wide with a 40-wide image leaves 300 − (40 + 20 + 12) = 228. A left image
  // sits at x = 10 with the text at 62; a right image sits at 10 + 228 + 12 = 250.
  CGFloat textWidth = content.size.width - (size.width + 2 * kHPadding + kKeySpacing);
  CGFloat textHeight = content.size.height - 2 * kVPadding;
  CGFloat imageTop = std::floor(frame().size.height / 2 - size.height / 2);
  if (std::dynamic_pointer_cast<ULTableRightImageItem>(item)) {
    textLabel()->setFrame(CGRectMake(kHPadding, kVPadding, textWidth, textHeight));
    imageView2_->setFrame(
        CGRectMake(kHPadding + textWidth + kKeySpacing, imageTop, size.width, size.height));
  } else {
    imageView2_->setFrame(CGRectMake(kHPadding, imageTop, size.width, size.height));
    textLabel()->setFrame(
        CGRectMake(size.width + kHPadding + kKeySpacing, kVPadding, textWidth, textHeight));
  }
}

// The text cell's setItem runs first and sets "tableFont"; the font is then replaced by the
// image-item choice. Right-image rows centre their text and drop any accessory.
void ULTableImageItemCell::setItem(const std::shared_ptr<ULTableLinkedItem>& linked) {
  ULTableTextItemCell::setItem(linked);
  auto item = std::dynamic_pointer_cast<ULTableImageItem>(linked);
  if (!item) return;
  imageView2_->setStyle(item->imageStyle());
  imageView2_->setDefaultImage(item->defaultImage());
  imageView2_->setUrlPath(item->imageURL());
  textLabel()->setFont(fontForImageItem(*item));
  if (std::dynamic_pointer_cast<ULTableRightImageItem>(item)) {
    textLabel()->setTextAlignment(UITextAlignmentCenter);
    setAccessoryType(UITableViewCellAccessoryType::None);
  } else {
    textLabel()->setTextAlignment(UITextAlignmentLeft);
  }
  setNeedsLayout();
}

// ---- ULTableActivityItemCell

ULTableActivityItemCell::ULTableActivityItemCell(UITableViewCellStyle style,
                                                 std::string reuseIdentifier)
    : ULTableViewCell(style, std::move(reuseIdentifier)) {
  // Activity rows are never selectable and show no accessory.
  setAccessoryType(UITableViewCellAccessoryType::None);
  setSelectionStyle(UITableViewCellSelectionStyle::None);
  activityLabel_ = std::make_shared<ULActivityLabel>(CGRectZero, 1);
  contentView()->addSubview(activityLabel_);
}

Value ULTableActivityItemCell::object() const {
  return item_ ? Value(std::static_pointer_cast<NSObject>(item_)) : Value();
}

// The same item returns early. A non-activity object clears both the item and the label text.
void ULTableActivityItemCell::setObject(const Value& object) {
  auto item = objectAs<ULTableActivityItem>(object);
  if (item == item_) return;
  item_ = item;
  activityLabel_->setText(item ? item->text() : std::string());
}

// The containing table is found by walking up the superviews. In a grouped table the label is
// grown by 1 point on each side.
void ULTableActivityItemCell::layoutSubviews() {
  ULTableViewCell::layoutSubviews();
  const UITableView* table = nullptr;
  for (auto v = superview(); v && !table; v = v->superview())
    table = dynamic_cast<const UITableView*>(v.get());
  CGRect content = contentView()->bounds();
  if (table && table->style() == UITableViewStyle::Grouped)
    activityLabel_->setFrame(insetRect(content, -1, -1));
  else
    activityLabel_->setFrame(content);
}

// ---- ULTableControlCell

ULTableControlCell::ULTableControlCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : ULTableViewCell(style, std::move(reuseIdentifier)) {
  setSelectionStyle(UITableViewCellSelectionStyle::None);
}

// Only switches keep their own width and are pushed against the right edge.
bool ULTableControlCell::shouldConsiderControlIntrinsicSize(const UIView& control) {
  return dynamic_cast<const UISwitch*>(&control);
}
// Text views and editors fill the cell and get five lines of default height.
bool ULTableControlCell::shouldSizeControlToFit(const UIView& control) {
  return dynamic_cast<const UITextView*>(&control) || dynamic_cast<const ULTextEditor*>(&control);
}
// Text fields lose only one spacing on the right, and when sized from zero get one line plus 12.
bool ULTableControlCell::shouldRespectControlPadding(const UIView& control) {
  return dynamic_cast<const UITextField*>(&control);
}

namespace {
// Accepts either a control item or a bare view, so both kinds of row share this cell.
std::shared_ptr<UIView> controlOf(const Value& object) {
  if (auto item = objectAs<ULTableControlItem>(object)) return item->control();
  return objectAs<UIView>(object);
}
std::shared_ptr<UIFont> fontOfControl(const UIView& control) {
  if (auto view = dynamic_cast<const UITextView*>(&control)) return view->font();
  if (auto editor = dynamic_cast<const ULTextEditor*>(&control)) return editor->font();
  if (auto field = dynamic_cast<const UITextField*>(&control)) return field->font();
  return nullptr;
}
}  // namespace

// A control's existing frame height wins. Only a zero height is estimated, and the result never
// drops below 44. For example, a text field with an 18-point line gives 30, so the row is 44.
CGFloat ULTableControlCell::rowHeightForObject(const UITableView&, const Value& object) {
  auto control = controlOf(object);
  if (!control) return kDefaultRowHeight;
  CGFloat height = control->frame().size.height;
  if (height == 0) {
    if (shouldSizeControlToFit(*control)) {
      height = 5 * lineHeight(fontOfControl(*control));
    } else if (shouldRespectControlPadding(*control)) {
      height = lineHeight(fontOfControl(*control)) + 2 * kSmallMargin;
    } else {
      height = control->sizeThatFits(CGSizeZero).height;
    }
  }
  return std::max(height, kDefaultRowHeight);
}

Value ULTableControlCell::object() const {
  if (item_) return Value(std::static_pointer_cast<NSObject>(item_));
  return control_ ? Value(std::static_pointer_cast<NSObject>(control_)) : Value();
}

// The previous control is detached first; otherwise it would stay in this content view after the
// cell is reused. There is no same-object shortcut, so resetting the same control removes and
// re-adds it.
void ULTableControlCell::setObject(const Value& object) {
  if (control_) control_->removeFromSuperview();
  item_ = objectAs<ULTableControlItem>(object);
  control_ = controlOf(object);
  textLabel()->setText(item_ ? item_->caption() : std::string());
  if (control_) {
    control_->setBackgroundColor(UIColor::clearColor());
    contentView()->addSubview(control_);
  }
  setNeedsLayout();
}

void ULTableControlCell::layoutSubviews() {
  ULTableViewCell::layoutSubviews();
  if (!control_) return;
  CGRect content = contentView()->bounds();
  // Text views and editors fill the content inset 2 horizontally and 4 vertically.
  if (shouldSizeControlToFit(*control_)) {
    control_->setFrame(insetRect(content, 2, 4));
    return;
  }
  // Example: content 300 with a 100-wide caption and a 51-wide switch. The width goes 292, then
  // 284, then 176 after the caption; x starts at 116 and moves to 116 + 176 − 51 = 241, so the
  // switch ends 8 points from the right edge.
  CGFloat width = content.size.width - kSpacing;
  if (!shouldRespectControlPadding(*control_)) width -= kSpacing;
  CGFloat x = kSpacing;
  if (!textLabel()->text().empty()) {
    CGFloat caption = textLabel()->sizeThatFits(content.size).width;
    x = caption + 2 * kSpacing;
    width -= caption + kSpacing;
  }
  // A control with zero height is sized to fit first, so the centring below has a real height.
  if (control_->frame().size.height == 0) control_->sizeToFit();
  if (shouldConsiderControlIntrinsicSize(*control_)) x += width - control_->frame().size.width;
  CGFloat height = control_->frame().size.height;
  CGFloat ownWidth =
      shouldConsiderControlIntrinsicSize(*control_) ? control_->frame().size.width : width;
  control_->setFrame(
      CGRectMake(x, std::floor(content.size.height / 2 - height / 2), ownWidth, height));
}

// ---- ULTableFlushViewCell

ULTableFlushViewCell::ULTableFlushViewCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : ULTableViewCell(style, std::move(reuseIdentifier)) {
  setSelectionStyle(UITableViewCellSelectionStyle::None);
}

Value ULTableFlushViewCell::object() const {
  if (item_) return Value(std::static_pointer_cast<NSObject>(item_));
  return view_ ? Value(std::static_pointer_cast<NSObject>(view_)) : Value();
}

// The previous view is detached before adopting the new one. An item's view is preferred,
// otherwise a bare view is used.
void ULTableFlushViewCell::setObject(const Value& object) {
  if (view_) view_->removeFromSuperview();
  item_ = objectAs<ULTableViewItem>(object);
  view_ = item_ ? item_->view() : objectAs<UIView>(object);
  if (view_) contentView()->addSubview(view_);
  setNeedsLayout();
}

void ULTableFlushViewCell::layoutSubviews() {
  ULTableViewCell::layoutSubviews();
  if (view_) view_->setFrame(contentView()->bounds());
}

// ---- ULTableCaptionItemCell

namespace {
// The caption column is 75 points wide. 23 points are reserved for the disclosure indicator when a
// styled-text row has a URL.
constexpr CGFloat kKeyWidth = 75;
constexpr CGFloat kDisclosureWidth = 23;

// A styled text without a font of its own takes the sheet's.
void defaultFont(ULStyledText& text) {
  if (!text.font()) text.setFont(sheetFont("font"));
}
}  // namespace

// The caption is right-aligned on one line. The text word-wraps and may shrink to 8 points to fit.
ULTableCaptionItemCell::ULTableCaptionItemCell(UITableViewCellStyle, std::string reuseIdentifier)
    : ULTableLinkedItemCell(UITableViewCellStyle::Value2, std::move(reuseIdentifier)) {
  auto caption = textLabel();
  caption->setFont(sheetFont("tableTitleFont"));
  caption->setTextColor(sheetColor("linkTextColor"));
  caption->setHighlightedTextColor(sheetColor("highlightedTextColor"));
  caption->setBackgroundColor(sheetColor("backgroundTextColor"));
  caption->setTextAlignment(UITextAlignmentRight);
  caption->setLineBreakMode(UILineBreakModeTailTruncation);
  caption->setNumberOfLines(1);
  caption->setAdjustsFontSizeToFitWidth(true);

  auto text = detailTextLabel();
  text->setFont(sheetFont("tableSmallFont"));
  text->setTextColor(sheetColor("textColor"));
  text->setHighlightedTextColor(sheetColor("highlightedTextColor"));
  text->setBackgroundColor(sheetColor("backgroundTextColor"));
  text->setAdjustsFontSizeToFitWidth(true);
  text->setMinimumFontSize(8);
  text->setLineBreakMode(UILineBreakModeWordWrap);
  text->setNumberOfLines(0);
}

// The text is measured in what remains beside the caption column, and the caption within 75
// points. The taller one plus 20 wins. For example, a 320 table with a margin of 10 leaves 320 −
// (20 + 20 + 75 + 12) = 193.
CGFloat ULTableCaptionItemCell::rowHeightForObject(const UITableView& table, const Value& object) {
  auto item = objectAs<ULTableCaptionItem>(object);
  if (!item) return kDefaultRowHeight;
  CGFloat width = table.frame().size.width -
                  (2 * tableCellMargin(table) + 2 * kHPadding + kKeyWidth + kKeySpacing);
  CGSize text = sizeWithFont(item->text(), sheetFont("tableSmallFont"), CGSizeMake(width, 1e7),
                             UILineBreakModeWordWrap);
  CGSize caption = sizeWithFont(item->caption(), sheetFont("tableTitleFont"),
                                CGSizeMake(kKeyWidth, 1e7), UILineBreakModeTailTruncation);
  return std::max(text.height, caption.height) + 2 * kVPadding;
}

// The caption gets one line at (10,10). The text starts at x = 97 and gets the rest of the
// content, less padding.
void ULTableCaptionItemCell::layoutSubviews() {
  ULTableLinkedItemCell::layoutSubviews();
  CGSize content = contentView()->frame().size;
  textLabel()->setFrame(
      CGRectMake(kHPadding, kVPadding, kKeyWidth, lineHeight(textLabel()->font())));
  detailTextLabel()->setFrame(CGRectMake(kHPadding + kKeyWidth + kKeySpacing, kVPadding,
                                         content.width - (2 * kHPadding + kKeyWidth + kKeySpacing),
                                         content.height - 2 * kVPadding));
}

void ULTableCaptionItemCell::setItem(const std::shared_ptr<ULTableLinkedItem>& linked) {
  ULTableLinkedItemCell::setItem(linked);
  auto item = std::dynamic_pointer_cast<ULTableCaptionItem>(linked);
  if (!item) return;
  textLabel()->setText(item->caption());
  detailTextLabel()->setText(item->text());
}

// ---- ULTableRightCaptionItemCell

ULTableRightCaptionItemCell::ULTableRightCaptionItemCell(UITableViewCellStyle,
                                                         std::string reuseIdentifier)
    : ULTableLinkedItemCell(UITableViewCellStyle::Value2, std::move(reuseIdentifier)) {
  // Fonts and colours are not set here, so these labels keep whatever the Value2 style gives them.
  // Only the caption word-wraps.
  for (const auto& label : {textLabel(), detailTextLabel()}) {
    label->setHighlightedTextColor(sheetColor("highlightedTextColor"));
    label->setBackgroundColor(sheetColor("backgroundTextColor"));
  }
  textLabel()->setLineBreakMode(UILineBreakModeWordWrap);
  textLabel()->setNumberOfLines(0);
}

void ULTableRightCaptionItemCell::setItem(const std::shared_ptr<ULTableLinkedItem>& linked) {
  ULTableLinkedItemCell::setItem(linked);
  auto item = std::dynamic_pointer_cast<ULTableCaptionItem>(linked);
  if (!item) return;
  textLabel()->setText(item->caption());
  detailTextLabel()->setText(item->text());
}

// ---- ULTableSubtextItemCell

ULTableSubtextItemCell::ULTableSubtextItemCell(UITableViewCellStyle, std::string reuseIdentifier)
    : ULTableLinkedItemCell(UITableViewCellStyle::Value2, std::move(reuseIdentifier)) {
  auto text = detailTextLabel();
  text->setFont(sheetFont("tableFont"));
  text->setTextColor(sheetColor("textColor"));
  text->setHighlightedTextColor(sheetColor("highlightedTextColor"));
  text->setBackgroundColor(sheetColor("backgroundTextColor"));
  text->setAdjustsFontSizeToFitWidth(true);

  auto caption = textLabel();
  caption->setFont(sheetFont("font"));
  caption->setTextColor(sheetColor("tableSubTextColor"));
  caption->setHighlightedTextColor(sheetColor("highlightedTextColor"));
  caption->setBackgroundColor(sheetColor("backgroundTextColor"));
  caption->setTextAlignment(UITextAlignmentLeft);
  caption->setContentMode(UIViewContentMode::Top);
  caption->setLineBreakMode(UILineBreakModeWordWrap);
  caption->setNumberOfLines(0);
}

// The rows stack vertically, so the heights add up: the text line, plus the wrapped caption, plus
// 20.
CGFloat ULTableSubtextItemCell::rowHeightForObject(const UITableView& table, const Value& object) {
  auto item = objectAs<ULTableCaptionItem>(object);
  if (!item) return kDefaultRowHeight;
  CGFloat width = table.frame().size.width - 2 * tableCellMargin(table) - 2 * kHPadding;
  CGSize text = sizeWithFont(item->text(), sheetFont("tableFont"), CGSizeMake(width, 1e7),
                             UILineBreakModeTailTruncation);
  CGSize caption = sizeWithFont(item->caption(), sheetFont("font"), CGSizeMake(width, 1e7),
                                UILineBreakModeWordWrap);
  return text.height + caption.height + 2 * kVPadding;
}

// The text is first sized to its own content. With a caption, the caption wraps directly under it.
// Without one, the text is placed from the vertical-centring value top, using it for both offsets.
void ULTableSubtextItemCell::layoutSubviews() {
  ULTableLinkedItemCell::layoutSubviews();
  CGSize content = contentView()->frame().size;
  auto text = detailTextLabel();
  auto caption = textLabel();
  text->sizeToFit();
  if (!caption->text().empty()) {
    text->setFrame(
        CGRectMake(kHPadding, kVPadding, text->frame().size.width, text->frame().size.height));
    CGSize size = caption->sizeThatFits(CGSizeMake(content.width - 2 * kHPadding, 1e7));
    caption->setFrame(CGRectMake(kHPadding, text->frame().origin.y + text->frame().size.height,
                                 size.width, size.height));
  } else {
    CGFloat top = std::floor(content.height / 2 -
                             (caption->frame().size.height + text->frame().size.height) / 2);
    text->setFrame(CGRectMake(2 * top, top, text->frame().size.width, text->frame().size.height));
  }
}

void ULTableSubtextItemCell::setItem(const std::shared_ptr<ULTableLinkedItem>& linked) {
  ULTableLinkedItemCell::setItem(linked);
  auto item = std::dynamic_pointer_cast<ULTableCaptionItem>(linked);
  if (!item) return;
  detailTextLabel()->setText(item->text());
  textLabel()->setText(item->caption());
}

// ---- ULStyledTextTableItemCell

ULStyledTextTableItemCell::ULStyledTextTableItemCell(UITableViewCellStyle style,
                                                     std::string reuseIdentifier)
    : ULTableLinkedItemCell(style, std::move(reuseIdentifier)) {
  label_ = std::make_shared<ULStyledTextLabel>();
  label_->setContentMode(UIViewContentMode::Left);
  contentView()->addSubview(label_);
}

// This mutates the item's styled text: a default font and the width are set on it, so measuring
// also lays it out for the label. Example with the default padding, a URL and a 320 table with a
// margin of 10: inner = 20 + 12 + 23 = 55, the width is 265, and text 40 high gives 52.
CGFloat ULStyledTextTableItemCell::rowHeightForObject(const UITableView& table,
                                                      const Value& object) {
  auto item = objectAs<ULTableStyledTextItem>(object);
  if (!item || !item->text()) return kDefaultRowHeight;
  auto& text = *item->text();
  defaultFont(text);
  UIEdgeInsets padding = item->padding(), margin = item->margin();
  CGFloat inner = 2 * tableCellMargin(table) + padding.left + padding.right +
                  (item->URL().empty() ? 0 : kDisclosureWidth);
  text.setWidth(table.frame().size.width - inner - (margin.left + margin.right));
  return text.height() + padding.top + padding.bottom + margin.top + margin.bottom;
}

// The label fills the content less the item's margins. The padding is applied inside the label as
// its content inset by setItem.
void ULStyledTextTableItemCell::layoutSubviews() {
  ULTableLinkedItemCell::layoutSubviews();
  auto item = std::dynamic_pointer_cast<ULTableStyledTextItem>(item_);
  UIEdgeInsets margin = item ? item->margin() : UIEdgeInsetsMake(0, 0, 0, 0);
  CGRect content = contentView()->bounds();
  label_->setFrame(CGRectMake(margin.left, margin.top,
                              content.size.width - (margin.left + margin.right),
                              content.size.height - (margin.top + margin.bottom)));
}

void ULStyledTextTableItemCell::setItem(const std::shared_ptr<ULTableLinkedItem>& linked) {
  ULTableLinkedItemCell::setItem(linked);
  auto item = std::dynamic_pointer_cast<ULTableStyledTextItem>(linked);
  if (!item) return;
  label_->setText(item->text());
  label_->setContentInset(item->padding());
  setNeedsLayout();
}

// ---- ULStyledTextTableCell

ULStyledTextTableCell::ULStyledTextTableCell(UITableViewCellStyle style,
                                             std::string reuseIdentifier)
    : ULTableViewCell(style, std::move(reuseIdentifier)) {
  // For bare styled text with no item around it: unselectable, with no padding or margin.
  setSelectionStyle(UITableViewCellSelectionStyle::None);
  label_ = std::make_shared<ULStyledTextLabel>();
  label_->setContentMode(UIViewContentMode::Left);
  contentView()->addSubview(label_);
}

// The width is the table less twice the cell margin, and the row is exactly the text's height. As
// above, the text's font and width are set here.
CGFloat ULStyledTextTableCell::rowHeightForObject(const UITableView& table, const Value& object) {
  auto text = objectAs<ULStyledText>(object);
  if (!text) return kDefaultRowHeight;
  defaultFont(*text);
  text->setWidth(table.frame().size.width - 2 * tableCellMargin(table));
  return text->height();
}

// There is no separate member; the label's text is the cell's object.
Value ULStyledTextTableCell::object() const {
  return label_->text() ? Value(std::static_pointer_cast<NSObject>(label_->text())) : Value();
}

void ULStyledTextTableCell::setObject(const Value& object) {
  auto text = objectAs<ULStyledText>(object);
  if (text != label_->text()) label_->setText(text);
}

void ULStyledTextTableCell::layoutSubviews() {
  ULTableViewCell::layoutSubviews();
  label_->setFrame(contentView()->bounds());
}

// Each cell class defined in this file has an entry here.
NS_CLASS_IMPLEMENTATION(ULTableViewCell) {}
NS_CLASS_IMPLEMENTATION(ULTableLinkedItemCell) {}
NS_CLASS_IMPLEMENTATION(ULTableTextItemCell) {}
NS_CLASS_IMPLEMENTATION(ULTableSubtitleItemCell) {}
NS_CLASS_IMPLEMENTATION(ULTableMoreButtonCell) {}
NS_CLASS_IMPLEMENTATION(ULTableMessageItemCell) {}
NS_CLASS_IMPLEMENTATION(ULTableImageItemCell) {}
NS_CLASS_IMPLEMENTATION(ULTableActivityItemCell) {}
NS_CLASS_IMPLEMENTATION(ULTableControlCell) {}
NS_CLASS_IMPLEMENTATION(ULTableFlushViewCell) {}
NS_CLASS_IMPLEMENTATION(ULTableCaptionItemCell) {}
NS_CLASS_IMPLEMENTATION(ULTableRightCaptionItemCell) {}
NS_CLASS_IMPLEMENTATION(ULTableSubtextItemCell) {}
NS_CLASS_IMPLEMENTATION(ULStyledTextTableItemCell) {}
NS_CLASS_IMPLEMENTATION(ULStyledTextTableCell) {}
