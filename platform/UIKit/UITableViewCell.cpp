/*
 * Builds a table row's view and the small views it is made of: the content view with its labels
 * and image, the accessory looks, the detail disclosure button, the editing disc, the selection
 * fill, the grouped section piece and the draggable reorder control. The table passes its state in
 * through setTableState, and the cell turns it into subviews: edit and reorder controls, a grouped
 * piece that takes over the cell's background colour, and label backgrounds matched to a plain
 * table's colour. Each setter marks the cell for layout, and layoutSubviews then places the
 * controls, the delete button and the accessory from the right edge inward, giving the content
 * view whatever is left. User actions go back to the table through its private methods:
 * accessoryTapped, editControlTapped, commitDelete, and moveRow from the reorder control.
 */
#include "UIKit/UITableViewCell.h"

#include <algorithm>
#include <cmath>

#include "Foundation/NSClass.h"
#include "UIKit/NSString+UIKit.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UILongPressGestureRecognizer.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITouch.h"

namespace {

// Takes 0–255 channel values and makes an opaque colour.
std::shared_ptr<UIColor> rgb255(int r, int g, int b) {
  return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, 1);
}

// The content view hides the cell's own labels and image view from dumps while they show
// nothing.
class UITableViewCellContentView : public UIView {
 public:
  explicit UITableViewCellContentView(UITableViewCell& cell) : UIView(CGRectZero), cell_(cell) {}
  NS_CLASS(UITableViewCellContentView, UIView)
 public:
 protected:
  // The built-in labels are hidden while their text is empty and the image view while it has no
  // image; any other subview, such as the app's own content, is always listed.
  bool dumpsSubview(const UIView& v) const override {
    if (&v == cell_.textLabel().get() || &v == cell_.detailTextLabel().get())
      return !static_cast<const UILabel&>(v).text().empty();
    if (&v == cell_.imageView().get()) return bool(cell_.imageView()->image());
    return true;
  }

 private:
  UITableViewCell& cell_;
};

// The accessory types' looks: a grey chevron, a blue check mark.
class UITableViewCellAccessoryView : public UIView {
 public:
  // The frame's size is what the cell's layout reads to place the accessory: 14×14 for the check
  // mark and 10×14 for the chevron.
  explicit UITableViewCellAccessoryView(UITableViewCellAccessoryType type)
      : UIView(CGRectMake(0, 0, type == UITableViewCellAccessoryType::Checkmark ? 14 : 10, 14)),
        type_(type) {
    setBackgroundColor(UIColor::clearColor());
    setUserInteractionEnabled(false);
  }
  NS_CLASS_NAMED(UITableViewCellAccessoryView, UIView, "UITableViewCellAccessory")
 public:
  // Strokes with a 3-point square-capped line, so the shapes keep about 2 points from each edge;
  // the check mark's bend sits at 40% of the width and 55% of the height.
  void drawRect(CGRect) override {
    auto ctx = UIGraphicsGetCurrentContext();
    CGRect b = bounds();
    ctx->setLineWidth(3);
    ctx->setLineCap(CGLineCap::Square);
    ctx->beginPath();
    if (type_ == UITableViewCellAccessoryType::Checkmark) {
      ctx->setRGBStrokeColor(50 / 255.0, 79 / 255.0, 133 / 255.0, 1);
      ctx->moveToPoint(2, b.size.height * 0.55);
      ctx->addLineToPoint(b.size.width * 0.4, b.size.height - 2);
      ctx->addLineToPoint(b.size.width - 2, 2);
    } else {
      ctx->setRGBStrokeColor(0.5, 0.5, 0.5, 1);
      ctx->moveToPoint(2, 2);
      ctx->addLineToPoint(b.size.width - 2, b.size.height / 2);
      ctx->addLineToPoint(2, b.size.height - 2);
    }
    ctx->strokePath();
  }

 private:
  UITableViewCellAccessoryType type_;
};

// The detail disclosure button: a blue disc with a white chevron that tells the delegate.
class UITableViewCellDetailButton : public UIButton {
 public:
  // Sized 29×31. cell_ is a plain pointer to the cell that made the button, which the cell's
  // accessory action follows back to the table.
  explicit UITableViewCellDetailButton(UITableViewCell& cell)
      : UIButton(CGRectMake(0, 0, 29, 31)), cell_(&cell) {}
  NS_CLASS_NAMED(UITableViewCellDetailButton, UIButton, "UITableViewCellDetailDisclosureButton")
 public:
  void drawRect(CGRect) override {
    auto ctx = UIGraphicsGetCurrentContext();
    // Insetting by 3 and 4 turns the 29×31 bounds into a 23×23 disc; while the button is pressed
    // the blue is darker.
    CGRect disc = CGRectInset(bounds(), 3, 4);
    ctx->setRGBFillColor(isHighlighted() ? 0.1 : 0.15, isHighlighted() ? 0.35 : 0.45, 0.9, 1);
    ctx->fillEllipseInRect(disc);
    ctx->setRGBStrokeColor(1, 1, 1, 1);
    ctx->setLineWidth(2.5);
    CGFloat cx = CGRectGetMidX(disc), cy = CGRectGetMidY(disc);
    ctx->beginPath();
    ctx->moveToPoint(cx - 2, cy - 5);
    ctx->addLineToPoint(cx + 3, cy);
    ctx->addLineToPoint(cx - 2, cy + 5);
    ctx->strokePath();
  }
  UITableViewCell* cell_;
};

// The red (delete) or green (insert) disc at the left of an editing row.
class UITableViewCellEditControl : public UIControl {
 public:
  UITableViewCellEditControl() : UIControl(CGRectZero) {
    setBackgroundColor(UIColor::clearColor());
  }
  NS_CLASS(UITableViewCellEditControl, UIControl)
 public:
  void drawRect(CGRect) override {
    auto ctx = UIGraphicsGetCurrentContext();
    CGRect b = bounds();
    // A 20-point disc centred in the control's bounds, whatever frame the cell gives it.
    CGRect disc = CGRectMake(b.size.width / 2 - 10, b.size.height / 2 - 10, 20, 20);
    if (insert) {
      ctx->setRGBFillColor(0.2, 0.7, 0.2, 1);
    } else {
      ctx->setRGBFillColor(0.85, 0.1, 0.1, 1);
    }
    ctx->fillEllipseInRect(disc);
    ctx->setRGBFillColor(1, 1, 1, 1);
    ctx->fillRect(CGRectMake(CGRectGetMidX(disc) - 6, CGRectGetMidY(disc) - 1.5, 12, 3));
    // The horizontal white bar alone makes the minus of delete; the vertical bar added for insert
    // turns it into a plus.
    if (insert)
      ctx->fillRect(CGRectMake(CGRectGetMidX(disc) - 1.5, CGRectGetMidY(disc) - 6, 3, 12));
  }
  bool insert = false;
};

// A plain fill behind a selected row.
class UITableViewCellSelectedBackground : public UIView {
 public:
  UITableViewCellSelectedBackground() : UIView(CGRectZero) { setUserInteractionEnabled(false); }
  NS_CLASS(UITableViewCellSelectedBackground, UIView)
 public:
};

// The white rounded piece of a grouped section behind a row.
class UITableViewCellGroupedBackground : public UIView {
 public:
  UITableViewCellGroupedBackground() : UIView(CGRectZero) {
    setBackgroundColor(UIColor::clearColor());
    setUserInteractionEnabled(false);
  }
  NS_CLASS(UITableViewCellGroupedBackground, UIView)
 public:
  void drawRect(CGRect) override {
    auto ctx = UIGraphicsGetCurrentContext();
    // Insetting by half a point keeps the 1-point stroke inside the bounds.
    CGRect b = CGRectInset(bounds(), 0.5, 0.5);
    bool roundTop = position == UITableViewCellGroupPosition::Top ||
                    position == UITableViewCellGroupPosition::Single;
    bool roundBottom = position == UITableViewCellGroupPosition::Bottom ||
                       position == UITableViewCellGroupPosition::Single;
    CGFloat r = 10, x0 = b.origin.x, y0 = b.origin.y, x1 = CGRectGetMaxX(b), y1 = CGRectGetMaxY(b);
    ctx->beginPath();
    // The path starts at the left edge's middle so that each corner can be either an arc of radius
    // 10 or a square corner. Top and Bottom pieces round only one end, Single rounds both and any
    // other position stays square.
    ctx->moveToPoint(x0, (y0 + y1) / 2);
    if (roundTop) {
      ctx->addArcToPoint(x0, y0, x1, y0, r);
      ctx->addArcToPoint(x1, y0, x1, y1, r);
    } else {
      ctx->addLineToPoint(x0, y0);
      ctx->addLineToPoint(x1, y0);
    }
    if (roundBottom) {
      ctx->addArcToPoint(x1, y1, x0, y1, r);
      ctx->addArcToPoint(x0, y1, x0, y0, r);
    } else {
      ctx->addLineToPoint(x1, y1);
      ctx->addLineToPoint(x0, y1);
    }
    ctx->closePath();
    // The fill is set before the stroke colour, and drawPath(FillStroke) uses both on the same
    // path.
    if (fill)
      fill->setFill();
    else
      ctx->setRGBFillColor(1, 1, 1, 1);
    ctx->setRGBStrokeColor(171 / 255.0, 171 / 255.0, 171 / 255.0, 1);
    ctx->setLineWidth(1);
    ctx->drawPath(CGPathDrawingMode::FillStroke);
  }
  UITableViewCellGroupPosition position = UITableViewCellGroupPosition::Single;
  // The cell's background colour (a clear one shows what is behind the section); white when
  // none.
  std::shared_ptr<UIColor> fill;
};

// What a grouped cell's own view holds once its colour went to its piece: clear, and told apart
// from a clear colour the cell was given.
const std::shared_ptr<UIColor>& colourHandedToPiece() {
  // Built once. Comparisons elsewhere are by pointer, so this colour is never equal to a clear
  // colour the app made, even one with the same components.
  static const auto handed = UIColor::colorWithWhite(0, 0);
  return handed;
}

}  // namespace

// ---- the reorder control: three grey bars that a finger drags (its own recogniser takes the
// finger at once, before the table can scroll)

class UITableViewReorderControl : public UIView {
 public:
  explicit UITableViewReorderControl(UITableViewCell& cell) : UIView(CGRectZero), cell_(cell) {
    setBackgroundColor(UIColor::clearColor());
    // Zero press duration and an effectively unlimited movement make the recogniser begin at
    // touch-down and keep following the finger rather than failing when it moves.
    grip_ = std::make_shared<UILongPressGestureRecognizer>(
        freeSelector("reorder:", [this](const Value&) { dragged(); }));
    grip_->setMinimumPressDuration(0);
    grip_->setAllowableMovement(1e9);
    addGestureRecognizer(grip_);
  }
  NS_CLASS_NAMED(UITableViewReorderControl, UIView, "UITableViewCellReorderControl")
 public:
  void drawRect(CGRect) override {
    auto ctx = UIGraphicsGetCurrentContext();
    CGRect b = bounds();
    ctx->setRGBFillColor(0.6, 0.6, 0.6, 1);
    for (int i = -1; i <= 1; ++i)
      ctx->fillRect(CGRectMake(b.size.width / 2 - 9, b.size.height / 2 + i * 5 - 1, 18, 2));
  }

 private:
  void dragged();

  UITableViewCell& cell_;
  std::shared_ptr<UILongPressGestureRecognizer> grip_;
  std::optional<NSIndexPath> from_;
  CGFloat grab_ = 0;  // the finger's distance from the cell's top
};

// The platform draws the built-in labels of a plain table's row on the colour the row took from
// its table, and clear while the row is lit so that the selection shows through them.
static void matchLabelBackgrounds(UITableViewCell& cell) {
  // Counts as lit only when selected or highlighted and the selection style is not None; this is
  // the same test updateSelectionLook uses.
  bool lit = (cell.isSelected() || cell.isHighlighted()) &&
             cell.selectionStyle() != UITableViewCellSelectionStyle::None;
  auto colour = lit ? UIColor::clearColor() : cell.backgroundColor();
  // The label's colour is set only when its pointer differs, so calling this on every table pass
  // leaves labels that already match untouched.
  for (const auto& label : {cell.textLabel(), cell.detailTextLabel()})
    if (label && label->backgroundColor() != colour) label->setBackgroundColor(colour);
}

// ---- the cell

void UITableViewCell::setBackgroundColor(std::shared_ptr<UIColor> color) {
  // From here on setTableState no longer copies the table's colour onto this cell or its labels.
  backgroundColorGiven_ = true;
  // Only a grouped cell whose background view is still the piece hands the colour on. A plain
  // cell, or a grouped one the app gave its own background view, keeps the colour itself.
  auto piece = position_ != UITableViewCellGroupPosition::Plain
                   ? std::dynamic_pointer_cast<UITableViewCellGroupedBackground>(backgroundView_)
                   : nullptr;
  if (!piece) {
    UIView::setBackgroundColor(std::move(color));
    return;
  }
  piece->fill = std::move(color);
  piece->setNeedsDisplay();
  // The cell's own view turns clear, so only the rounded piece is painted, and it holds the marker
  // colour that lets setTableState tell that the hand-off already took place.
  UIView::setBackgroundColor(colourHandedToPiece());
}

// Starts 320 wide and one default row height tall; the table sets the real frame when it places
// the cell.
UITableViewCell::UITableViewCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UIView(CGRectMake(0, 0, 320, UITableView::kDefaultRowHeight)),
      style_(style),
      reuseIdentifier_(std::move(reuseIdentifier)) {
  // White until a table shows the cell (see setTableState).
  UIView::setBackgroundColor(UIColor::whiteColor());
  contentView_ = std::make_shared<UITableViewCellContentView>(*this);
  contentView_->setBackgroundColor(UIColor::clearColor());
  addSubview(contentView_);
  imageView_ = std::make_shared<UIImageView>(CGRectZero);
  contentView_->addSubview(imageView_);
  auto label = [](std::shared_ptr<UIFont> font, std::shared_ptr<UIColor> color) {
    auto l = std::make_shared<UILabel>(CGRectZero);
    l->setFont(std::move(font));
    l->setTextColor(std::move(color));
    l->setHighlightedTextColor(UIColor::whiteColor());
    l->setBackgroundColor(UIColor::clearColor());
    return l;
  };
  // Only the Default style has no detail label; code below checks detailTextLabel_ for null only
  // where the style is not known.
  switch (style_) {
    case UITableViewCellStyle::Default:
      textLabel_ = label(UIFont::boldSystemFontOfSize(20), UIColor::blackColor());
      break;
    case UITableViewCellStyle::Value1:
      textLabel_ = label(UIFont::boldSystemFontOfSize(17), UIColor::blackColor());
      detailTextLabel_ = label(UIFont::systemFontOfSize(17), rgb255(56, 84, 135));
      detailTextLabel_->setTextAlignment(UITextAlignmentRight);
      break;
    case UITableViewCellStyle::Value2:
      textLabel_ = label(UIFont::boldSystemFontOfSize(12), rgb255(82, 102, 145));
      textLabel_->setTextAlignment(UITextAlignmentRight);
      detailTextLabel_ = label(UIFont::boldSystemFontOfSize(15), UIColor::blackColor());
      break;
    case UITableViewCellStyle::Subtitle:
      textLabel_ = label(UIFont::boldSystemFontOfSize(18), UIColor::blackColor());
      detailTextLabel_ = label(UIFont::systemFontOfSize(14), UIColor::grayColor());
      break;
  }
  contentView_->addSubview(textLabel_);
  if (detailTextLabel_) contentView_->addSubview(detailTextLabel_);
}

UITableViewCell::~UITableViewCell() = default;

// Clearing selection and highlight removes the selected background and un-highlights the labels
// through updateSelectionLook before the row is filled again.
void UITableViewCell::prepareForReuse() {
  setSelected(false);
  setHighlighted(false);
  // The row's new content is laid out before it shows, the standard views put back among it.
  setNeedsLayout();
}

void UITableViewCell::setAccessoryType(UITableViewCellAccessoryType type) {
  accessoryType_ = type;
  updateAccessory();
}

void UITableViewCell::setAccessoryView(std::shared_ptr<UIView> view) {
  accessoryView_ = std::move(view);
  updateAccessory();
}

void UITableViewCell::setEditingAccessoryType(UITableViewCellAccessoryType type) {
  editingAccessoryType_ = type;
  updateAccessory();
}

void UITableViewCell::updateAccessory() {
  std::shared_ptr<UIView> shown;
  // While editing, the editing accessory type applies and a custom accessory view is ignored.
  auto type = editing_ ? editingAccessoryType_ : accessoryType_;
  if (accessoryView_ && !editing_) {
    shown = accessoryView_;
  } else if (type == UITableViewCellAccessoryType::DetailDisclosureButton) {
    // Each call builds a new built-in accessory, which is why the previous one is removed below.
    // The action looks up the table at tap time and does nothing for a cell that is not in one.
    auto button = std::make_shared<UITableViewCellDetailButton>(*this);
    button->addTarget(UIControlAction{"accessoryTapped:", button,
                                      [](UIControl& sender, UIEvent*) {
                                        auto& b = static_cast<UITableViewCellDetailButton&>(sender);
                                        if (auto t = b.cell_->table()) t->accessoryTapped(*b.cell_);
                                      }},
                      UIControlEventTouchUpInside);
    shown = button;
  } else if (type != UITableViewCellAccessoryType::None) {
    shown = std::make_shared<UITableViewCellAccessoryView>(type);
  }
  // The old accessory is removed only if it is still this cell's child, so a custom view the app
  // has moved elsewhere is left where it is.
  if (shownAccessory_ && shownAccessory_ != shown && shownAccessory_->superview().get() == this)
    shownAccessory_->removeFromSuperview();
  shownAccessory_ = shown;
  // A custom accessory that is kept is added again here, which puts it back above the cell's other
  // subviews.
  if (shown) addSubview(shown);
  setNeedsLayout();
}

void UITableViewCell::setSelectionStyle(UITableViewCellSelectionStyle style) {
  selectionStyle_ = style;
  updateSelectionLook();
}

void UITableViewCell::setSelected(bool selected, bool) {
  selected_ = selected;
  updateSelectionLook();
}

void UITableViewCell::setHighlighted(bool highlighted, bool) {
  highlighted_ = highlighted;
  updateSelectionLook();
}

std::shared_ptr<UIView> UITableViewCell::selectedBackgroundView() const {
  // Falls back to the default fill, which exists only after the cell has been lit once without a
  // custom view.
  return selectedBackgroundView_ ? selectedBackgroundView_ : defaultSelectedBackground_;
}

void UITableViewCell::setSelectedBackgroundView(std::shared_ptr<UIView> view) {
  if (selectedBackgroundView_ && selectedBackgroundView_->superview().get() == this)
    selectedBackgroundView_->removeFromSuperview();
  selectedBackgroundView_ = std::move(view);
  updateSelectionLook();
}

void UITableViewCell::setBackgroundView(std::shared_ptr<UIView> view) {
  if (backgroundView_ && backgroundView_->superview().get() == this)
    backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(view);
  if (backgroundView_) insertSubview(backgroundView_, 0);
  setNeedsLayout();
}

void UITableViewCell::updateSelectionLook() {
  // The default fill is created only when it is first needed: lit, with no custom selected
  // background.
  bool lit = (selected_ || highlighted_) && selectionStyle_ != UITableViewCellSelectionStyle::None;
  if (lit && !selectedBackgroundView_ && !defaultSelectedBackground_)
    defaultSelectedBackground_ = std::make_shared<UITableViewCellSelectedBackground>();
  // Gray style gets a light grey fill; every other lit style gets blue. Its colour is refreshed on
  // each call so that a style change made while the row is lit takes effect.
  if (defaultSelectedBackground_)
    defaultSelectedBackground_->setBackgroundColor(
        selectionStyle_ == UITableViewCellSelectionStyle::Gray ? rgb255(190, 190, 190)
                                                               : rgb255(4, 123, 237));
  // The view is added only when the state turns lit and removed only when it turns unlit, so
  // repeated calls in the same state do not reorder subviews.
  auto bg = selectedBackgroundView();
  if (bg) {
    if (lit && bg->superview().get() != this) {
      // Above the background view, below the content.
      insertSubviewBelowSubview(bg, contentView_);
    } else if (!lit && bg->superview().get() == this) {
      bg->removeFromSuperview();
    }
  }
  textLabel_->setHighlighted(lit);
  if (detailTextLabel_) detailTextLabel_->setHighlighted(lit);
  // Only a plain row in a table whose colour the app has not set follows the table's colour; the
  // label backgrounds then turn clear while the row is lit.
  if (table_ && position_ == UITableViewCellGroupPosition::Plain && !backgroundColorGiven_)
    matchLabelBackgrounds(*this);
  imageView_->setHighlighted(lit);
  setNeedsLayout();
}

// ---- editing

void UITableViewCell::setEditing(bool editing, bool) {
  // The early return is why setShowsReorderControl and setTableState flip editing_ before calling
  // this method: it forces the controls to be rebuilt.
  if (editing == editing_) return;
  editing_ = editing;
  // Leaving editing mode also drops a delete button shown after a swipe.
  if (!editing) setShowingDeleteConfirmation(false, {});
  updateAccessory();
  auto controls = [&] {
    // A row with editing style None shows no disc, even while editing.
    bool edit = editing_ && editingStyle_ != UITableViewCellEditingStyle::None;
    if (edit && !editControl_) {
      auto control = std::make_shared<UITableViewCellEditControl>();
      // The action reaches the table through the raw table_ pointer and does nothing for a cell
      // outside a table.
      control->addTarget(UIControlAction{"editControlTapped:", weak_from_this(),
                                         [this](UIControl&, UIEvent*) {
                                           if (table_) table_->editControlTapped(*this);
                                         }},
                         UIControlEventTouchUpInside);
      editControl_ = control;
      addSubview(control);
    } else if (!edit && editControl_) {
      editControl_->removeFromSuperview();
      editControl_.reset();
    }
    if (editControl_)
      static_cast<UITableViewCellEditControl&>(*editControl_).insert =
          editingStyle_ == UITableViewCellEditingStyle::Insert;
    // The reorder control exists only while editing and while the table has said the row can move.
    bool reorder = editing_ && showsReorderControl_;
    if (reorder && !reorderControl_) {
      reorderControl_ = std::make_shared<UITableViewReorderControl>(*this);
      addSubview(reorderControl_);
    } else if (!reorder && reorderControl_) {
      reorderControl_->removeFromSuperview();
      reorderControl_.reset();
    }
  };
  controls();
  setNeedsLayout();
}

void UITableViewCell::setShowsReorderControl(bool shows) {
  showsReorderControl_ = shows;
  // Flipping editing_ and passing back its old value gets past setEditing's early return without
  // changing the state, so the reorder control is created or removed to match.
  bool editing = editing_;
  editing_ = !editing;  // refresh the controls
  setEditing(editing);
}

void UITableViewCell::setShouldIndentWhileEditing(bool indent) {
  shouldIndentWhileEditing_ = indent;
  setNeedsLayout();
}

void UITableViewCell::setIndentationLevel(long level) {
  indentationLevel_ = level;
  setNeedsLayout();
}

void UITableViewCell::setIndentationWidth(CGFloat width) {
  indentationWidth_ = width;
  setNeedsLayout();
}

void UITableViewCell::setTableState(UITableView* table, UITableViewCellEditingStyle style,
                                    bool showsReorder, bool indent,
                                    UITableViewCellGroupPosition position, bool separator) {
  table_ = table;
  // table_ is a plain pointer to the table. A plain row takes the table's background colour
  // (compared by pointer, set only when it differs) unless the app gave the cell one.
  if (table && position == UITableViewCellGroupPosition::Plain) {
    if (!backgroundColorGiven_) {
      if (UIView::backgroundColor() != table->backgroundColor())
        UIView::setBackgroundColor(table->backgroundColor());
      matchLabelBackgrounds(*this);
    }
  }
  // Editing style and reorder changes need the controls rebuilt. If nothing at all differs, the
  // method stops here; the colour matching above has already run.
  bool changed = style != editingStyle_ || showsReorder != showsReorderControl_;
  if (!changed && indent == shouldIndentWhileEditing_ && position == position_ &&
      separator == separator_)
    return;
  editingStyle_ = style;
  showsReorderControl_ = showsReorder;
  shouldIndentWhileEditing_ = indent;
  if (changed) {
    bool editing = editing_;
    editing_ = !editing;
    setEditing(editing);
  }
  // The separator is drawn by drawRect, so a change in position or separator needs a redraw, not
  // only a layout.
  if (position != position_ || separator != separator_) {
    position_ = position;
    separator_ = separator;
    setNeedsDisplay();
  }
  bool grouped = position != UITableViewCellGroupPosition::Plain;
  if (grouped) {
    auto bg = std::dynamic_pointer_cast<UITableViewCellGroupedBackground>(backgroundView_);
    // The piece is created only when the cell has no background view. If the app set its own, bg
    // is null and neither the position update nor the colour hand-off applies.
    if (!backgroundView_) {
      bg = std::make_shared<UITableViewCellGroupedBackground>();
      setBackgroundView(bg);
    }
    if (bg) {
      bg->position = position;
      bg->setNeedsDisplay();
    }
    // A colour the cell was given before it had its piece, or while it was plain, goes to the
    // piece (a clear one too); one given since went there already.
    if (auto own = backgroundColor(); bg && own != colourHandedToPiece()) {
      // setBackgroundColor marks the colour as given by the app, so the earlier flag is restored.
      // Example: a fresh cell's constructor white goes to the piece, but the cell stays unmarked,
      // and a later plain table can still give it its colour.
      bool given = backgroundColorGiven_;
      setBackgroundColor(own);
      backgroundColorGiven_ = given;
    }
  }
  setNeedsLayout();
}

void UITableViewCell::setShowingDeleteConfirmation(bool showing, const std::string& title) {
  showingDeleteConfirmation_ = showing;
  // The title is read only when the button is made; a second call while it shows keeps the first
  // title.
  if (showing && !deleteButton_) {
    auto button = std::make_shared<UIButton>(CGRectZero);
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::boldSystemFontOfSize(14));
    button->setBackgroundColor(rgb255(204, 17, 17));
    button->layer()->setCornerRadius(5);
    button->addTarget(
        UIControlAction{"deleteConfirmed:", weak_from_this(),
                        [this](UIControl&, UIEvent*) {
                          // The row is looked up when the button is tapped, so it follows any
                          // renumbering since the swipe; a cell the table no longer shows commits
                          // nothing.
                          if (table_) {
                            auto ip = table_->indexPathForCell(
                                std::static_pointer_cast<UITableViewCell>(weak_from_this().lock()));
                            if (ip) table_->commitDelete(*ip);
                          }
                        }},
        UIControlEventTouchUpInside);
    deleteButton_ = button;
    addSubview(button);
  } else if (!showing && deleteButton_) {
    deleteButton_->removeFromSuperview();
    deleteButton_.reset();
  }
  setNeedsLayout();
}

// ---- layout and looks

void UITableViewCell::layoutSubviews() {
  CGRect b = bounds();
  // The bottom point is kept for the separator line drawn in drawRect, so no subview covers it.
  CGFloat height = b.size.height - (separator_ ? 1 : 0);
  CGFloat left = 0, right = b.size.width;
  // The edit control always takes the left strip; the content only moves right of it when the row
  // indents while editing.
  if (editControl_) {
    editControl_->setFrame(CGRectMake(0, 0, kEditControlWidth, height));
    if (shouldIndentWhileEditing_) left = kEditControlWidth;
  }
  if (reorderControl_) {
    reorderControl_->setFrame(
        CGRectMake(right - kReorderControlWidth, 0, kReorderControlWidth, height));
    right -= kReorderControlWidth;
  }
  // The button is at least 64 wide, or the title's width plus 20. Example: 43 points of height and
  // right at 320 with a 40-wide title give w 64, a frame at x 246 and y floor(13/2) = 6, and leave
  // right at 241.
  if (deleteButton_) {
    CGSize title = sizeWithFont(deleteButton_->currentTitle().value_or(""),
                                deleteButton_->titleLabel()->font());
    CGFloat w = std::max<CGFloat>(64, title.width + 20);
    deleteButton_->setFrame(CGRectMake(right - 10 - w, std::floor((height - 30) / 2), w, 30));
    right = deleteButton_->frame().origin.x - 5;
  }
  if (shownAccessory_) {
    // The accessory gives way to the delete button and to the reorder control. Example: a 10×14
    // chevron with right at 320 and height 43 goes to x 300 and y 14, leaving right at 295.
    shownAccessory_->setHidden(bool(deleteButton_) || bool(reorderControl_));
    if (!shownAccessory_->isHidden()) {
      CGSize s = shownAccessory_->bounds().size;
      shownAccessory_->setFrame(
          CGRectMake(right - 10 - s.width, std::floor((height - s.height) / 2), s.width, s.height));
      right = shownAccessory_->frame().origin.x - 5;
    }
  }
  // The content view gets whatever width remains, never less than zero.
  contentView_->setFrame(CGRectMake(left, 0, std::max<CGFloat>(0, right - left), height));
  if (backgroundView_) backgroundView_->setFrame(b);
  if (auto bg = selectedBackgroundView(); bg && bg->superview().get() == this)
    bg->setFrame(CGRectMake(0, 0, b.size.width, height));

  // The labels and image in the content view.  As on the platform, a standard view the app took
  // out of the content view (a reused row clearing all it held) comes back once it has something
  // to show, behind the app's own views.
  auto putBack = [this](const std::shared_ptr<UIView>& standard, bool hasContent) {
    // Each view is inserted at index 0 and only when it has no superview at all, so one the app
    // moved into another view stays there. Of the three views put back, the image ends up lowest.
    if (standard && hasContent && !standard->superview()) contentView_->insertSubview(standard, 0);
  };
  putBack(detailTextLabel_, detailTextLabel_ && !detailTextLabel_->text().empty());
  putBack(textLabel_, !textLabel_->text().empty());
  putBack(imageView_, bool(imageView_->image()));
  CGSize c = contentView_->bounds().size;
  // The indentation level times the indentation width moves the text and image right, after a
  // 10-point margin.
  CGFloat x = 10 + CGFloat(indentationLevel_) * indentationWidth_;
  if (auto image = imageView_->image()) {
    CGSize s = image->size();
    // The image keeps its own width but is never taller than the content view, and is centred
    // vertically; the text starts 10 points after it.
    s.height = std::min(s.height, c.height);
    imageView_->setFrame(CGRectMake(x, std::floor((c.height - s.height) / 2), s.width, s.height));
    x = CGRectGetMaxX(imageView_->frame()) + 10;
  } else {
    imageView_->setFrame(CGRectZero);
  }
  CGFloat w = std::max<CGFloat>(0, c.width - x - 10);
  switch (style_) {
    case UITableViewCellStyle::Default:
      textLabel_->setFrame(CGRectMake(x, 0, w, c.height));
      break;
    case UITableViewCellStyle::Subtitle: {
      // The two lines are centred together as one block, and an empty subtitle takes no height, so
      // the title alone is centred.
      CGFloat th = textLabel_->font()->lineHeight(), dh = detailTextLabel_->font()->lineHeight();
      if (detailTextLabel_->text().empty()) dh = 0;
      CGFloat y = std::floor((c.height - th - dh) / 2);
      textLabel_->setFrame(CGRectMake(x, y, w, th));
      detailTextLabel_->setFrame(CGRectMake(x, y + th, w, dh));
      break;
    }
    case UITableViewCellStyle::Value1: {
      // The detail is given its text's width, capped at the space available, and stands 10 points
      // in from the right; the title gets what remains left of it, less a 5-point gap.
      CGFloat dw =
          std::min(w, sizeWithFont(detailTextLabel_->text(), detailTextLabel_->font()).width);
      detailTextLabel_->setFrame(CGRectMake(c.width - 10 - dw, 0, dw, c.height));
      textLabel_->setFrame(
          CGRectMake(x, 0, std::max<CGFloat>(0, c.width - 10 - dw - 5 - x), c.height));
      break;
    }
    case UITableViewCellStyle::Value2:
      // The title column is 67 wide and the detail starts 73 points in, leaving a 6-point gap
      // between them.
      textLabel_->setFrame(CGRectMake(x, 0, 67, c.height));
      detailTextLabel_->setFrame(
          CGRectMake(x + 73, 0, std::max<CGFloat>(0, c.width - x - 73 - 10), c.height));
      break;
  }
}

void UITableViewCell::drawRect(CGRect) {
  // Grouped rows draw no line here; their piece strokes its own outline.
  if (!separator_ || position_ != UITableViewCellGroupPosition::Plain) return;
  auto ctx = UIGraphicsGetCurrentContext();
  // Without a table, or a table with no separator colour, the line is a light grey.
  auto color = table_ ? table_->separatorColor() : nullptr;
  if (color) {
    ctx->setFillColorWithColor(color->CGColor());
  } else {
    ctx->setRGBFillColor(224 / 255.0, 224 / 255.0, 224 / 255.0, 1);
  }
  CGRect b = bounds();
  // The line fills the bottom point that layoutSubviews left out of the content's height.
  ctx->fillRect(CGRectMake(0, b.size.height - 1, b.size.width, 1));
}

void UITableViewCell::describeAttributes(std::string& line) const {
  if (!reuseIdentifier_.empty()) line += " reuse=" + quoted(reuseIdentifier_);
  // Indexed by the accessory type's integer value; None gives the empty entry, but that case is
  // skipped above.
  static const char* accessories[] = {"", "disclosure", "detailDisclosure", "checkmark"};
  if (accessoryView_) {
    line += " accessory=view";
  } else if (accessoryType_ != UITableViewCellAccessoryType::None) {
    line += std::string(" accessory=") + accessories[int(accessoryType_)];
  }
  if (selected_) line += " selected";
  if (highlighted_) line += " highlighted";
  if (editing_) line += " editing";
  if (showingDeleteConfirmation_) line += " deleteConfirmation";
}

bool UITableViewCell::dumpsSubview(const UIView& v) const {
  // The cell's own parts show on its line; custom content and the delete button show.
  if (&v == contentView_.get() || &v == deleteButton_.get()) return true;
  // A custom accessory view is listed, while the built-in accessory, the edit and reorder controls
  // and the background views are not; their state appears on the cell's own line instead.
  if (&v == accessoryView_.get()) return true;
  return false;
}

// ---- reordering

void UITableViewReorderControl::dragged() {
  auto table = cell_.table();
  if (!table) return;
  auto self = std::static_pointer_cast<UITableViewCell>(cell_.weak_from_this().lock());
  // A drag moves the cell itself and tells the table only at the end, which then renumbers the
  // rows.
  switch (grip_->state()) {
    case UIGestureRecognizerState::Began:
      // A cell the table cannot find gives no starting row, and the Changed and Ended steps then
      // do nothing.
      from_ = table->indexPathForCell(self);
      // The finger's height inside the cell is kept, so the cell follows the finger without
      // jumping to its top.
      grab_ = grip_->locationInView(&cell_).y;
      // Brought to the front so the moving row passes over its neighbours.
      table->bringSubviewToFront(self);
      break;
    case UIGestureRecognizerState::Changed: {
      if (!from_) return;
      CGRect f = cell_.frame();
      // Only the vertical position changes; the row keeps its column.
      f.origin.y = grip_->locationInView(table).y - grab_;
      cell_.setFrame(f);
      break;
    }
    case UIGestureRecognizerState::Ended: {
      if (!from_) return;
      auto from = *from_;
      from_.reset();
      // The row whose place the cell's middle is over; before the first or after the last.
      CGFloat middle = grip_->locationInView(table).y - grab_ + cell_.bounds().size.height / 2;
      // The x of 1 keeps the test inside the rows' horizontal span. The cell's middle, not the
      // finger, picks the target row.
      auto to = table->indexPathForRowAtPoint(CGPointMake(1, middle));
      // Above the first section the row drops at the very top. Anywhere else that has no row, such
      // as a footer or the space below the last row, it drops at the last row of the last section,
      // or row 0 when that section is empty.
      if (!to) {
        long last = table->numberOfSections() - 1;
        to = middle < table->sectionsTop_
                 ? NSIndexPath{0, 0}
                 : NSIndexPath{last, std::max(0l, table->numberOfRowsInSection(last) - 1)};
      }
      table->moveRow(from, *to);
      break;
    }
    // A cancelled or failed drag moves no row, and laying out the cells again puts the dragged
    // cell back in its place.
    default:
      from_.reset();
      table->layoutCells();
      break;
  }
}

// Registers the cell and each of the helper views with the runtime's class table, the same macro
// used once for every class.
NS_CLASS_IMPLEMENTATION(UITableViewCell) {}
NS_CLASS_IMPLEMENTATION(UITableViewCellContentView) {}
NS_CLASS_IMPLEMENTATION(UITableViewCellAccessoryView) {}
NS_CLASS_IMPLEMENTATION(UITableViewCellDetailButton) {}
NS_CLASS_IMPLEMENTATION(UITableViewCellEditControl) {}
NS_CLASS_IMPLEMENTATION(UITableViewCellSelectedBackground) {}
NS_CLASS_IMPLEMENTATION(UITableViewCellGroupedBackground) {}
NS_CLASS_IMPLEMENTATION(UITableViewReorderControl) {}
