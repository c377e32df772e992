/*
 * Implements a field that turns chosen objects into ULPickerViewCell subviews, laid out in rows
 * ahead of the typing position, and grows as they wrap. addCellWithObject and the remove methods
 * keep cellViews_, selectedCell_ and the delegate in step, then reset the text. When a data source
 * is set, setText remeasures through updateHeight and layoutCells, which recompute cursorOrigin_
 * and lineCount_. Backspace arrives through shouldUpdate: on an empty line it selects the last
 * cell, and on a selected cell it removes that cell. The marker texts give Backspace something to
 * delete while nothing is typed, and hasText ignores them.
 */
#include "uilib/compose/ULPickerTextField.h"

#include <algorithm>
#include <cmath>

#include "Foundation/NSClass.h"
#include "UIKit/NSString+UIKit.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UITouch.h"
#include "UIKit/UIWindow.h"
#include "uilib/screen/ULOrientation.h"
#include "uilib/style/UIFont+ULCategory.h"
#include "uilib/style/ULDefaultStyleSheet.h"
#include "uilib/views/UIView+ULCategory.h"

namespace {

// Vertical gap between lines; heightWithLines, topOfLine and layoutCells all step by lineHeight
// plus this.
constexpr CGFloat kLineSpacing = 12;
constexpr CGFloat kCellPaddingX = 8;
// The label sits this far inside its cell, and layoutCells raises each cell by the vertical
// padding.
constexpr CGFloat kCellPaddingY = 3;
constexpr CGFloat kMaxCellWidth = 250;
constexpr CGFloat kMarginX = 8;
// Square reserved in the bottom-right corner for the right view, and taken off the width of the
// text and cell area.
constexpr CGFloat kRightViewSize = 38;
// If less than this is left after the last cell on a line, the typing position moves to a new
// line.
constexpr CGFloat kMinTypingWidth = 50;

// Objects are matched by identity; values without one (texts, numbers) by equality.
bool sameObject(const Value& a, const Value& b) {
  // If either side is an object, both must be objects with the same pointer; a plain value never
  // matches an object.
  if (a.isObject() || b.isObject()) return a.isObject() && b.isObject() && a.object() == b.object();
  // Requiring the same kind keeps isEqual from matching values of different kinds.
  return a.kind() == b.kind() && a.isEqual(b);
}

}  // namespace

// ---- the cell

ULPickerViewCell::ULPickerViewCell(CGRect frame) : ULView(frame) {
  auto sheet = globalDefaultStyleSheet();
  labelView_ = std::make_shared<UILabel>(CGRectZero);
  labelView_->setBackgroundColor(UIColor::clearColor());
  labelView_->setTextColor(sheet->textColor());
  labelView_->setHighlightedTextColor(sheet->highlightedTextColor());
  labelView_->setLineBreakMode(UILineBreakModeTailTruncation);
  addSubview(labelView_);
  setBackgroundColor(UIColor::clearColor());
  setStyle(
      ULStyleSheet::globalStyleSheet()->styleWithSelector("pickerCell:", UIControlStateNormal));
}

void ULPickerViewCell::setLabel(std::string label) {
  labelView_->setText(std::move(label));
  setNeedsLayout();
}

void ULPickerViewCell::setFont(std::shared_ptr<UIFont> font) {
  labelView_->setFont(std::move(font));
  setNeedsLayout();
}

void ULPickerViewCell::setSelected(bool selected) {
  selected_ = selected;
  labelView_->setHighlighted(selected);
  setStyle(ULStyleSheet::globalStyleSheet()->styleWithSelector(
      "pickerCell:", selected ? UIControlStateSelected : UIControlStateNormal));
  setNeedsDisplay();
}

void ULPickerViewCell::layoutSubviews() {
  CGSize size = bounds().size;
  labelView_->setFrame(CGRectMake(kCellPaddingX, kCellPaddingY, size.width - 2 * kCellPaddingX,
                                  size.height - 2 * kCellPaddingY));
}

CGSize ULPickerViewCell::sizeThatFits(CGSize) const {
  const std::string& text = labelView_->text();
  // An empty label still gives a cell of padding alone, 16 by 6.
  if (text.empty()) return CGSizeMake(2 * kCellPaddingX, 2 * kCellPaddingY);
  CGSize textSize = sizeWithFont(text, labelView_->font());
  // Example: text 100 by 18 gives 116 by 24; text 300 wide is capped at 250, and the label
  // truncates its tail.
  return CGSizeMake(std::min(textSize.width + 2 * kCellPaddingX, kMaxCellWidth),
                    textSize.height + 2 * kCellPaddingY);
}

NS_CLASS_IMPLEMENTATION(ULPickerViewCell) {}

// ---- the field

ULPickerTextField::ULPickerTextField(CGRect frame) : ULSearchTextField(frame) {
  // The space marker stands only in front of cells: a field without any starts empty, so that
  // a plain line's text is what was typed.
  setContentVerticalAlignment(UIControlContentVerticalAlignment::Top);
  setClearButtonMode(UITextFieldViewMode::Never);
  setReturnKeyType(UIReturnKeyType::Done);
  // Return stays enabled even while the field holds no text.
  traits().enablesReturnKeyAutomatically = false;
  // didEndEditing is already the search field's own target; the override clears the selection.
}

std::shared_ptr<ULPickerTextFieldDelegate> ULPickerTextField::pickerDelegate() const {
  // Null when the delegate is gone or is not a ULPickerTextFieldDelegate.
  return std::dynamic_pointer_cast<ULPickerTextFieldDelegate>(delegate().lock());
}

std::vector<Value> ULPickerTextField::cells() const {
  std::vector<Value> objects;
  for (auto& cell : cellViews_)
    objects.push_back(cell->object().isNil() || cell->object().isNull() ? Value::null()
                                                                        : cell->object());
  return objects;
}

void ULPickerTextField::setSelectedCell(const std::shared_ptr<ULPickerViewCell>& cell) {
  // The old cell is deselected first, so at most one cell shows as selected.
  if (selectedCell_) selectedCell_->setSelected(false);
  selectedCell_ = cell;
  if (cell) {
    cell->setSelected(true);
    // The accent marker is the text while a cell is selected; textRectForBounds hides it.
    setText(kAccentMarker);
  } else if (!cellViews_.empty()) {
    // With no cells left, the text is not touched.
    setText(kSpaceMarker);
  }
}

void ULPickerTextField::selectLastCell() {
  if (!cellViews_.empty()) setSelectedCell(cellViews_.back());
}

void ULPickerTextField::addCellWithObject(const Value& object) {
  // Strong reference that the delegate receives.
  auto keep = pickerSelf();
  auto cell = std::make_shared<ULPickerViewCell>(CGRectZero);
  cell->setObject(object);
  cell->setLabel(labelForObject(object));
  cell->setFont(font());
  cellViews_.push_back(cell);
  addSubview(cell);
  // With a data source, this setText lays out the new cell and may resize the field.
  setText(kSpaceMarker);
  if (auto d = pickerDelegate()) d->textFieldDidAddCellAtIndex(keep, long(cellViews_.size()) - 1);
}

void ULPickerTextField::removeCellWithObject(const Value& object) {
  auto keep = pickerSelf();
  auto it = std::find_if(cellViews_.begin(), cellViews_.end(),
                         [&](const auto& cell) { return sameObject(cell->object(), object); });
  if (it != cellViews_.end()) {
    auto cell = *it;
    // The index is taken before the erase, so the delegate hears the position the cell had.
    long index = long(it - cellViews_.begin());
    cellViews_.erase(it);
    cell->removeFromSuperview();
    if (cell == selectedCell_) selectedCell_.reset();
    if (auto d = pickerDelegate()) d->textFieldDidRemoveCellAtIndex(keep, index);
  }
  // Re-setting the current text remeasures the field, even when no cell matched.
  setText(text());
}

void ULPickerTextField::removeAllCells() {
  for (auto& cell : cellViews_) cell->removeFromSuperview();
  cellViews_.clear();
  // No delegate calls and no setText here, so the height changes only at the next setText or
  // layout.
  selectedCell_.reset();
}

void ULPickerTextField::removeSelectedCell() {
  if (!selectedCell_) return;
  auto keep = pickerSelf();
  // The selected cell itself goes, even when an earlier cell holds the same object.
  auto cell = selectedCell_;
  // Cleared before the erase, so selectedCell_ never names a removed cell.
  selectedCell_.reset();
  if (auto it = std::find(cellViews_.begin(), cellViews_.end(), cell); it != cellViews_.end()) {
    long index = long(it - cellViews_.begin());
    cellViews_.erase(it);
    cell->removeFromSuperview();
    if (auto d = pickerDelegate()) d->textFieldDidRemoveCellAtIndex(keep, index);
  }
  // Empty text once the last cell goes; otherwise the space marker.
  setText(cellViews_.empty() ? std::string() : std::string(kSpaceMarker));
}

std::string ULPickerTextField::labelForObject(const Value& object) {
  // The data source's label is used unless it is empty; the fallback is the object's description.
  if (auto source = dataSource()) {
    std::shared_ptr<UITableView> table = tableView();
    std::string label = source->tableViewLabelForObject(table, object);
    if (!label.empty()) return label;
  }
  return object.description();
}

// ---- geometry

CGFloat ULPickerTextField::lineHeight() const {
  return font() ? ulLineHeight(*font()) : 0;
}

CGFloat ULPickerTextField::marginY() const {
  // Example: L = 21 gives floor(12) = 12.
  return std::floor(lineHeight() / 1.75);
}

CGFloat ULPickerTextField::heightWithLines(long lines) const {
  if (lines <= 0) return 2 * marginY();
  // Example: L = 21, marginY 12, 2 lines: 42 + 12 + 24 = 78.
  return CGFloat(lines) * lineHeight() + kLineSpacing * CGFloat(lines - 1) + 2 * marginY();
}

CGFloat ULPickerTextField::topOfLine(long line) const {
  if (line == 0) return 0;
  return CGFloat(line) * lineHeight() + marginY() + kLineSpacing * CGFloat(line) - kLineSpacing;
}

CGFloat ULPickerTextField::centerOfLine(long line) const {
  // Example: L = 21 adds floor(33 / 2) = 16 to the line's top.
  return topOfLine(line) + std::floor((lineHeight() + kLineSpacing) / 2);
}

CGFloat ULPickerTextField::layoutCells() {
  CGFloat lh = lineHeight();
  CGFloat my = std::floor(lh / 1.75);
  CGFloat lineStep = lh + kLineSpacing;
  auto leftView = this->leftView();
  // A left view pushes the cells past its width plus 12 points.
  CGFloat marginLeft = leftView ? width(*leftView) + kMarginX + 4 : kMarginX;
  CGFloat marginRight = kMarginX + (rightView() ? kRightViewSize : 0);
  cursorOrigin_ = CGPointMake(marginLeft, my);
  lineCount_ = 1;
  CGFloat fieldWidth = width(*this);
  // A field with no width places no cells and keeps one line.
  if (fieldWidth != 0) {
    for (auto& cell : cellViews_) {
      CGSize size = cell->sizeThatFits(CGSizeZero);
      // Example: width 320, marginRight 8, x 200, cell 116: 324 ≥ 320, so the cell wraps.
      if (marginRight + cursorOrigin_.x + size.width >= fieldWidth) {
        cursorOrigin_.x = marginLeft;
        cursorOrigin_.y += lineStep;
        ++lineCount_;
      }
      cell->setFrame(
          CGRectMake(cursorOrigin_.x, cursorOrigin_.y - kCellPaddingY, size.width, size.height));
      cursorOrigin_.x += size.width + kMarginX;
    }
    // Example: width 320, marginRight 8, x 270: 42 < 50, so typing starts on a new line.
    if (fieldWidth - (marginRight + cursorOrigin_.x) < kMinTypingWidth) {
      cursorOrigin_.x = marginLeft;
      cursorOrigin_.y += lineStep;
      ++lineCount_;
    }
  }
  // cursorOrigin_.y is marginY plus (lineCount_ − 1) steps, so this equals
  // heightWithLines(lineCount_).
  return cursorOrigin_.y + lh + my;
}

void ULPickerTextField::updateHeight() {
  CGFloat oldHeight = height(*this);
  CGFloat newHeight = layoutCells();
  // A field not yet sized (height 0) is laid out but not resized, and the delegate is not told.
  if (oldHeight == 0 || oldHeight == newHeight) return;
  auto keep = pickerSelf();
  setHeight(*this, newHeight);
  setNeedsDisplay();
  if (auto d = pickerDelegate()) d->textFieldDidResize(keep);
  scrollToVisibleLine(true);
}

void ULPickerTextField::scrollToVisibleLine(bool animated) {
  // Scrolls only while editing, putting the field's top at the scroll view's top.
  if (!isEditing()) return;
  if (auto scroll = enclosingScrollView())
    scroll->setContentOffset(CGPointMake(0, top(*this)), animated);
}

void ULPickerTextField::scrollToEditingLine(bool animated) {
  if (auto scroll = enclosingScrollView()) {
    // Brings the last line, the one being typed on, to the top of the scroll view.
    CGFloat offset = lineCount_ == 1 ? 0 : topOfLine(lineCount_ - 1);
    scroll->setContentOffset(CGPointMake(0, top(*this) + offset), animated);
  }
}

// ---- the search field's

void ULPickerTextField::setText(std::string text) {
  // Without a data source there are no cells to measure, and the search field takes the text
  // unchanged.
  if (dataSource()) {
    // Measure with the text the field is about to hold.
    UITextField::setText(text);
    updateHeight();
  }
  ULSearchTextField::setText(std::move(text));
}

bool ULPickerTextField::hasText() const {
  const std::string& t = text();
  // The markers count as no text.
  return !t.empty() && t != kSpaceMarker && t != kAccentMarker;
}

bool ULPickerTextField::shouldUpdate(bool deleting) {
  // First Backspace on an empty line selects the last cell and swallows the deletion.
  if (deleting && !hasText() && !selectedCell_ && !cellViews_.empty()) {
    selectLastCell();
    return false;
  }
  // Backspace on a selected cell removes it; the search field still hears the update, but the edit
  // is swallowed.
  if (deleting && selectedCell_) {
    removeSelectedCell();
    ULSearchTextField::shouldUpdate(deleting);
    return false;
  }
  // Typing while a cell is selected removes that cell and lets the keystroke through.
  if (!deleting && !hasText() && selectedCell_) {
    removeSelectedCell();
    ULSearchTextField::shouldUpdate(deleting);
    return true;
  }
  return ULSearchTextField::shouldUpdate(deleting);
}

void ULPickerTextField::showSearchResults(bool show) {
  ULSearchTextField::showSearchResults(show);
  if (show)
    scrollToEditingLine(true);
  else
    scrollToVisibleLine(true);
}

CGRect ULPickerTextField::rectForSearchResults(bool withKeyboard) {
  auto host = superviewForSearchResults();
  CGFloat keyboard = withKeyboard ? ULCurrentKeyboardHeight() : 0;
  // Example: screen 568, keyboard 216, host at 64, heightWithLines(1) 45: 568 − 325 + 1 = 244.
  CGFloat h = ULOrientedScreenBounds().size.height -
              (keyboard + (host ? ulScreenY(*host) : 0) + heightWithLines(1)) + 1;
  // A field low on the screen leaves no room: the results are then empty, never negative.
  return CGRectMake(0, bottom(*this) - 1, host ? width(*host) : 0, std::max<CGFloat>(0, h));
}

void ULPickerTextField::tableViewDidSelectRowAtIndexPath(const std::shared_ptr<UITableView>& table,
                                                         const NSIndexPath& indexPath) {
  // The row is deselected at once, so it does not stay highlighted.
  table->deselectRowAtIndexPath(indexPath, false);
  if (!dataSource()) return;
  Value object = dataSource()->tableViewObjectForRowAtIndexPath(table, indexPath);
  addCellWithObject(object);
}

void ULPickerTextField::didEndEditing() {
  ULSearchTextField::didEndEditing();
  // Leaving the field deselects any cell, which puts the space marker back.
  if (selectedCell_) setSelectedCell(nullptr);
}

// ---- the platform field's

void ULPickerTextField::touchesBegan(const UITouchSet& touches, UIEvent* event) {
  ULSearchTextField::touchesBegan(touches, event);
  if (!dataSource()) return;
  auto touch = touches.anyObject();
  if (!touch) return;
  auto view = touch->view();
  // A tap on the field clears the selection; a tap on a cell selects it and starts editing.
  if (view.get() == this) {
    setSelectedCell(nullptr);
  } else if (auto cell = std::dynamic_pointer_cast<ULPickerViewCell>(view)) {
    setSelectedCell(cell);
    becomeFirstResponder();
  }
}

void ULPickerTextField::layoutSubviews() {
  if (dataSource()) {
    layoutCells();
  } else {
    // Without a data source there are no cells: typing starts at the left margin, past any left
    // view plus 4.
    cursorOrigin_ = CGPointMake(kMarginX, marginY());
    if (auto left = leftView()) cursorOrigin_.x += width(*left) + 4;
  }
  ULSearchTextField::layoutSubviews();
}

CGSize ULPickerTextField::sizeThatFits(CGSize size) const {
  auto self = const_cast<ULPickerTextField*>(this);
  // The layout runs from a const method so that lineCount_ is current; the width asked for is
  // returned unchanged.
  self->layoutIfNeeded();
  return CGSizeMake(size.width, heightWithLines(lineCount_));
}

CGRect ULPickerTextField::textRectForBounds(CGRect bounds) const {
  // While the accent marker shows, the text rect is empty and left of the bounds, so the marker is
  // not seen.
  if (dataSource() && text() == kAccentMarker) return CGRectMake(-10, 0, 0, 0);
  CGRect rect = CGRectOffset(bounds, cursorOrigin_.x, cursorOrigin_.y);
  // The rect runs from the typing position to the right margin.
  rect.size.width -= cursorOrigin_.x + kMarginX;
  if (rightView()) rect.size.width -= kRightViewSize;
  return rect;
}

CGRect ULPickerTextField::leftViewRectForBounds(CGRect bounds) const {
  if (auto left = leftView())
    return CGRectMake(bounds.origin.x + kMarginX, marginY(), width(*left), height(*left));
  return bounds;
}

CGRect ULPickerTextField::rightViewRectForBounds(CGRect bounds) const {
  if (rightView())
    return CGRectMake(bounds.size.width - kRightViewSize, bounds.size.height - kRightViewSize,
                      kRightViewSize, kRightViewSize);
  return bounds;
}

NS_CLASS_IMPLEMENTATION(ULPickerTextField) {}
