/*
 * Shows a scrolling list of sections and rows described by a weakly held data source and delegate,
 * and keeps live cells only for the rows that touch the current bounds. readData asks for counts
 * and heights once and caches each section's header and footer heights and running row tops.
 * computeGeometry then stacks the sections below the table header to set the content size. Each
 * offset change marks layout, and layoutCells hands cells that went off screen back to a pool
 * keyed by reuse identifier, asks for cells for rows that came on, and places section headers,
 * footers and the index view above them. Queries call ensureLoaded first, so the first of them
 * does the read; reloadData drops all cells, headers, selection and any pending touch, then reads
 * again. Touches on a row highlight it and select it on release, and touches elsewhere go to the
 * scroll view.
 */
#include "UIKit/UITableView.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "Foundation/MainThread.h"
#include "Foundation/NSClass.h"
#include "UIKit/NSString+UIKit.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UISwipeGestureRecognizer.h"
#include "UIKit/UITouch.h"

namespace {

// A section's header or footer made from its title.
class UITableViewHeaderFooterView : public UIView {
 public:
  // Grouped tables get a clear background and a bold 17-point bluish-gray title with a white
  // shadow one point down. Plain tables get a tinted bar with a white bold 18-point title.
  UITableViewHeaderFooterView(const std::string& title, bool grouped) : UIView(CGRectZero) {
    label_ = std::make_shared<UILabel>(CGRectZero);
    label_->setText(title);
    label_->setBackgroundColor(UIColor::clearColor());
    if (grouped) {
      setBackgroundColor(UIColor::clearColor());
      label_->setFont(UIFont::boldSystemFontOfSize(17));
      label_->setTextColor(UIColor::colorWithRed(76 / 255.0, 86 / 255.0, 108 / 255.0, 1));
      label_->setShadowColor(UIColor::whiteColor());
      label_->setShadowOffset({0, 1});
    } else {
      // Deep enough for the white title on any ground the table lies on.
      setBackgroundColor(UIColor::colorWithRed(0.38, 0.44, 0.52, 0.9));
      label_->setFont(UIFont::boldSystemFontOfSize(18));
      label_->setTextColor(UIColor::whiteColor());
    }
    addSubview(label_);
  }
  NS_CLASS(UITableViewHeaderFooterView, UIView)
 public:
  // The title keeps a 12-point margin on each side, and the width stops at zero. A 20-point-wide
  // view gives a 0-wide label rather than a width of -4.
  void layoutSubviews() override {
    CGRect b = bounds();
    label_->setFrame(CGRectMake(12, 0, std::max<CGFloat>(0, b.size.width - 24), b.size.height));
  }

 private:
  std::shared_ptr<UILabel> label_;
};

}  // namespace

// ---- the section index at the right edge

class UITableViewIndex : public UIView {
 public:
  // Holds a plain reference to the table, which owns it through indexView_. It reads the table's
  // indexTitles_ directly on every draw and touch.
  explicit UITableViewIndex(UITableView& table) : UIView(CGRectZero), table_(table) {
    setBackgroundColor(UIColor::clearColor());
  }
  NS_CLASS(UITableViewIndex, UIView)
 public:
  // Each title gets an equal slice of the height. At 200 points with 20 titles, step is 10, and
  // title i is drawn in the band starting at i*10.
  void drawRect(CGRect) override {
    const auto& titles = table_.indexTitles_;
    if (titles.empty()) return;
    auto font = UIFont::boldSystemFontOfSize(11);
    CGRect b = bounds();
    CGFloat step = b.size.height / CGFloat(titles.size());
    auto ctx = UIGraphicsGetCurrentContext();
    // A light track of its own under the letters, so that they read on a dark table too.
    CGPath track;
    // The track is at most 18 wide and centered. Its corner radius is half its width, so both ends
    // come out round.
    CGFloat trackWidth = std::min<CGFloat>(18, b.size.width);
    track.addRoundedRect(
        nullptr, CGRectMake(CGRectGetMidX(b) - trackWidth / 2, 0, trackWidth, b.size.height),
        trackWidth / 2, trackWidth / 2);
    ctx->beginPath();
    ctx->addPath(track);
    ctx->setGrayFillColor(1, 0.85);
    ctx->fillPath();
    // This is set after the track is filled, so the titles that follow use dark gray rather than
    // the track's translucent white.
    ctx->setRGBFillColor(0.3, 0.3, 0.3, 1);
    for (size_t i = 0; i < titles.size(); ++i) {
      CGRect row = CGRectMake(0, CGFloat(i) * step, b.size.width, step);
      // The search sentinel takes its slot like any title, so the other titles keep their
      // positions.
      if (titles[i] == UITableViewIndexSearch) {
        drawMagnifier(row);
        continue;
      }
      drawInRect(titles[i], row, font, UILineBreakModeClip, UITextAlignmentCenter);
    }
  }
  void touchesBegan(const UITouchSet& touches, UIEvent*) override { follow(touches); }
  void touchesMoved(const UITouchSet& touches, UIEvent*) override { follow(touches); }
  void touchesEnded(const UITouchSet&, UIEvent*) override {}
  void touchesCancelled(const UITouchSet&, UIEvent*) override {}

 private:
  // Maps the touch's height to a title index in proportion and jumps to that section, so dragging
  // along the strip moves through sections. At 200 points with 20 titles, y 105 gives 10.5, which
  // becomes 10. y -5 truncates to 0, and y 250 gives 25, which is clamped to 19.
  void follow(const UITouchSet& touches) {
    size_t n = table_.indexTitles_.size();
    if (n == 0) return;
    CGFloat y = touches.anyObject()->locationInView(this).y;
    long i = std::clamp(long(y / bounds().size.height * CGFloat(n)), 0l, long(n) - 1);
    table_.scrollToSectionIndex(i);
  }
  // The search entry: a magnifying glass, a ring with a handle, as high as a letter; never a
  // letter of its own, which would read as one of the sections.
  static void drawMagnifier(CGRect row) {
    auto ctx = UIGraphicsGetCurrentContext();
    // For a 10-point box, the ring is 7 points. It is inset by half the 1.5 line width, so the
    // stroke stays inside the box. The handle runs from 0.85 of the ring, at x+5.95, to the box's
    // far corner at x+10.
    CGFloat size = std::min<CGFloat>(10, row.size.height);
    CGFloat x = CGRectGetMidX(row) - size / 2, y = CGRectGetMidY(row) - size / 2;
    // Saving and restoring the state keeps this stroke color and width out of the later title
    // drawing in drawRect.
    ctx->saveGState();
    ctx->setRGBStrokeColor(0.3, 0.3, 0.3, 1);
    ctx->setLineWidth(1.5);
    CGFloat ring = size * 0.7;
    ctx->strokeEllipseInRect(CGRectMake(x + 0.75, y + 0.75, ring - 1.5, ring - 1.5));
    ctx->strokeLineSegments({{x + ring * 0.85, y + ring * 0.85}, {x + size, y + size}});
    ctx->restoreGState();
  }
  UITableView& table_;
};

// ---- the table

UITableView::UITableView(CGRect frame, UITableViewStyle style)
    : UIScrollView(frame), style_(style) {
  // Default section header and footer heights are 10 for grouped tables and 22 for plain ones.
  // headerHeight falls back to these when the delegate gives no height of its own.
  bool grouped = style == UITableViewStyle::Grouped;
  sectionHeaderHeight_ = grouped ? 10 : 22;
  sectionFooterHeight_ = grouped ? 10 : 22;
  setAlwaysBounceVertical(true);
  setBackgroundColor(grouped ? UIColor::groupTableViewBackgroundColor() : UIColor::whiteColor());
  // The selector captures this. The recognizer lives in swipe_ and is attached to this table, so
  // both go away with it.
  swipe_ = std::make_shared<UISwipeGestureRecognizer>(
      freeSelector("handleSwipe:", [this](const Value& r) { swiped(r); }));
  swipe_->setDirection(UISwipeGestureRecognizerDirectionLeft |
                       UISwipeGestureRecognizerDirectionRight);
  addGestureRecognizer(swipe_);
}

UITableView::~UITableView() = default;

// Every delegate and data source call receives this pointer. It is empty when no shared_ptr owns
// the table, because weak_from_this then has nothing to lock.
std::shared_ptr<UITableView> UITableView::selfPtr() {
  return std::static_pointer_cast<UITableView>(weak_from_this().lock());
}

// The source is held weakly, so the table does not keep it alive. loaded_ is not reset here, so
// counts read earlier stay in use until reloadData.
void UITableView::setDataSource(std::weak_ptr<UITableViewDataSource> dataSource) {
  dataSource_ = std::move(dataSource);
  setNeedsLayout();
}

// A copy goes to tableDelegate_ for the table callbacks before the move hands the same object to
// the scroll view for its own callbacks.
void UITableView::setDelegate(std::weak_ptr<UITableViewDelegate> delegate) {
  tableDelegate_ = delegate;
  UIScrollView::setDelegate(std::move(delegate));
}

void UITableView::setSeparatorStyle(UITableViewCellSeparatorStyle style) {
  separatorStyle_ = style;
  setNeedsLayout();
}

void UITableView::setSeparatorColor(std::shared_ptr<UIColor> color) {
  separatorColor_ = std::move(color);
  // Only cells now on screen are redrawn. Pooled cells pick up the color when they are drawn again
  // after reuse.
  for (auto& [ip, cell] : cells_) cell->setNeedsDisplay();
}

void UITableView::setBackgroundView(std::shared_ptr<UIView> view) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(view);
  // Index 0 puts the background under every cell. layoutCells sets its frame to the visible
  // bounds, so it stays still while the content scrolls.
  if (backgroundView_) insertSubview(backgroundView_, 0);
  setNeedsLayout();
}

void UITableView::setTableHeaderView(std::shared_ptr<UIView> view) {
  if (tableHeaderView_) tableHeaderView_->removeFromSuperview();
  tableHeaderView_ = std::move(view);
  if (tableHeaderView_) addSubview(tableHeaderView_);
  // The view's current bounds height decides where the sections start, so the view must be sized
  // before it is set. Before the first load, ensureLoaded computes the geometry later anyway.
  if (loaded_) computeGeometry();
  setNeedsLayout();
}

void UITableView::setTableFooterView(std::shared_ptr<UIView> view) {
  if (tableFooterView_) tableFooterView_->removeFromSuperview();
  tableFooterView_ = std::move(view);
  if (tableFooterView_) addSubview(tableFooterView_);
  if (loaded_) computeGeometry();
  setNeedsLayout();
}

CGFloat UITableView::cellWidth() const {
  CGFloat w = bounds().size.width;
  // Grouped rows lose kGroupedInset on both sides, and the width stops at zero for very narrow
  // tables.
  return style_ == UITableViewStyle::Grouped ? std::max<CGFloat>(0, w - 2 * kGroupedInset) : w;
}

// ---- loading

CGFloat UITableView::headerHeight(long section, bool header) {
  auto self = selfPtr();
  auto d = tableDelegate_.lock();
  CGFloat h = -1;
  if (d)
    h = header ? d->tableViewHeightForHeaderInSection(self, section)
               : d->tableViewHeightForFooterInSection(self, section);
  if (h >= 0) return h;
  bool grouped = style_ == UITableViewStyle::Grouped;
  std::string title;
  if (auto ds = dataSource_.lock())
    title = header ? ds->tableViewTitleForHeaderInSection(self, section)
                   : ds->tableViewTitleForFooterInSection(self, section);
  CGFloat standard = header ? sectionHeaderHeight_ : sectionFooterHeight_;
  if (title.empty()) return grouped ? standard : 0;
  return grouped ? standard + (header ? 36 : 30) : standard;
}

// rowTops holds rows+1 running offsets measured from the end of the section header, and its last
// entry is the total row height. With rowHeight_ 44 and delegate heights 44, -1 and 60, the tops
// are 0, 44, 88 and 148.
void UITableView::readData() {
  auto self = selfPtr();
  auto ds = dataSource_.lock();
  auto d = tableDelegate_.lock();
  sections_.clear();
  // Negative counts become zero. The count is zero without a data source, so ds is non-null inside
  // the loop below.
  long count = ds ? std::max(0l, ds->numberOfSectionsInTableView(self)) : 0;
  sections_.resize(size_t(count));
  for (long s = 0; s < count; ++s) {
    Section& sec = sections_[size_t(s)];
    sec.headerHeight = headerHeight(s, true);
    sec.footerHeight = headerHeight(s, false);
    sec.rows = std::max(0l, ds->tableViewNumberOfRowsInSection(self, s));
    sec.rowTops.resize(size_t(sec.rows) + 1);
    CGFloat y = 0;
    for (long r = 0; r < sec.rows; ++r) {
      sec.rowTops[size_t(r)] = y;
      CGFloat h = d ? d->tableViewHeightForRowAtIndexPath(self, {s, r}) : -1;
      y += h >= 0 ? h : rowHeight_;
    }
    sec.rowTops[size_t(sec.rows)] = y;
  }
  // loaded_ is set before the index titles are read. Any geometry query made during that call then
  // sees the sections already read instead of starting another read.
  loaded_ = true;
  indexTitles_ = ds ? ds->sectionIndexTitlesForTableView(self) : std::vector<std::string>{};
  updateSectionIndex();
}

// Each section's top is the table header's height plus the heights of all earlier sections. The
// footer view's height is added at the end to give the scrollable height.
void UITableView::computeGeometry() {
  CGFloat y = tableHeaderView_ ? tableHeaderView_->bounds().size.height : 0;
  sectionsTop_ = y;
  for (auto& s : sections_) {
    s.top = y;
    y += s.height();
  }
  if (tableFooterView_) y += tableFooterView_->bounds().size.height;
  setContentSize({bounds().size.width, y});
}

// Lets geometry and count queries work before the first layout or reloadData, with the read done
// at most once until reloadData.
void UITableView::ensureLoaded() {
  if (loaded_) return;
  readData();
  computeGeometry();
}

void UITableView::reloadData() {
  // On-screen cells go back to the pool so the coming layout can dequeue them. Headers and footers
  // are removed so they are asked for again.
  assertMainThread("UITableView::reloadData");
  hideDeleteConfirmation();
  for (auto& [ip, cell] : cells_) enqueue(cell);
  cells_.clear();
  for (auto& [s, v] : headers_) v->removeFromSuperview();
  for (auto& [s, v] : footers_) v->removeFromSuperview();
  headers_.clear();
  footers_.clear();
  // The selection, the pending touch and the replaced-cell records all name rows by index, and
  // those indexes may mean other rows after the reload.
  selected_.reset();
  touchedRow_.reset();
  replaced_.clear();
  readData();
  computeGeometry();
  // Offsets past the new end come back within it.
  CGPoint lo = minimumContentOffset(), hi = maximumContentOffset();
  CGPoint o = contentOffset();
  // The offset is clamped only while no drag or deceleration is running, so a gesture in progress
  // is not moved. When the content is shorter than the view, hi.y can fall below lo.y, and the max
  // keeps the offset at lo.y.
  if (o.y > hi.y && !isDragging() && !isDecelerating())
    setContentOffset({o.x, std::max(lo.y, hi.y)});
  setNeedsLayout();
}

long UITableView::numberOfSections() {
  ensureLoaded();
  return long(sections_.size());
}

long UITableView::numberOfRowsInSection(long section) {
  ensureLoaded();
  if (section < 0 || size_t(section) >= sections_.size()) return 0;
  return sections_[size_t(section)].rows;
}

// Returns the most recently pooled cell for this identifier, after prepareForReuse. It returns
// null when none is pooled, so the caller must build one. Only cells with a non-empty identifier
// are ever pooled.
std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCellWithIdentifier(
    std::string_view identifier) {
  auto it = pool_.find(identifier);
  if (it == pool_.end() || it->second.empty()) return nullptr;
  auto cell = std::move(it->second.back());
  it->second.pop_back();
  cell->prepareForReuse();
  return cell;
}

// ---- geometry

CGRect UITableView::rectForSection(long section) {
  ensureLoaded();
  if (section < 0 || size_t(section) >= sections_.size()) return CGRectZero;
  const Section& s = sections_[size_t(section)];
  // A section spans the full width, without the grouped inset that rows get.
  return CGRectMake(0, s.top, bounds().size.width, s.height());
}

CGRect UITableView::rectForHeaderInSection(long section) {
  ensureLoaded();
  if (section < 0 || size_t(section) >= sections_.size()) return CGRectZero;
  const Section& s = sections_[size_t(section)];
  return CGRectMake(0, s.top, bounds().size.width, s.headerHeight);
}

CGRect UITableView::rectForFooterInSection(long section) {
  ensureLoaded();
  if (section < 0 || size_t(section) >= sections_.size()) return CGRectZero;
  const Section& s = sections_[size_t(section)];
  // The footer starts after the header and all rows, and rowTops.back() is the total row height.
  return CGRectMake(0, s.top + s.headerHeight + s.rowTops.back(), bounds().size.width,
                    s.footerHeight);
}

// Returns CGRectZero for a section or row out of range. The height is the gap between consecutive
// tops, so a row whose delegate height is 0 has zero height.
CGRect UITableView::rectForRowAtIndexPath(const NSIndexPath& ip) {
  ensureLoaded();
  if (ip.section < 0 || size_t(ip.section) >= sections_.size()) return CGRectZero;
  const Section& s = sections_[size_t(ip.section)];
  if (ip.row < 0 || ip.row >= s.rows) return CGRectZero;
  CGFloat x = style_ == UITableViewStyle::Grouped ? kGroupedInset : 0;
  CGFloat top = s.rowTops[size_t(ip.row)];
  return CGRectMake(x, s.top + s.headerHeight + top, cellWidth(),
                    s.rowTops[size_t(ip.row) + 1] - top);
}

// Both levels use binary search over cached offsets, so the cost grows with the log of the counts
// plus the number of rows returned. A rect of zero or negative height yields nothing.
std::vector<NSIndexPath> UITableView::indexPathsForRowsInRect(CGRect rect) {
  ensureLoaded();
  std::vector<NSIndexPath> out;
  if (rect.size.height <= 0) return out;
  CGFloat top = rect.origin.y, bottom = CGRectGetMaxY(rect);
  // The first section that ends below the top.
  auto first = std::upper_bound(sections_.begin(), sections_.end(), top,
                                [](CGFloat y, const Section& s) { return y < s.top + s.height(); });
  for (auto it = first; it != sections_.end() && it->top < bottom; ++it) {
    long section = long(it - sections_.begin());
    CGFloat origin = it->top + it->headerHeight;
    const auto& tops = it->rowTops;
    if (it->rows == 0) continue;
    // Rows from the one holding the top to the one holding the bottom.
    long from =
        long(std::upper_bound(tops.begin(), tops.end() - 1, top - origin) - tops.begin()) - 1;
    long to =
        long(std::lower_bound(tops.begin(), tops.end() - 1, bottom - origin) - tops.begin()) - 1;
    from = std::max(0l, from);
    to = std::min(it->rows - 1, to);
    for (long r = from; r <= to; ++r)
      if (tops[size_t(r) + 1] > tops[size_t(r)]) out.push_back({section, r});
  }
  return out;
}

std::optional<NSIndexPath> UITableView::indexPathForRowAtPoint(CGPoint point) {
  // A height of exactly zero would return nothing, so the point is taken as the top of a
  // 0.001-high rect.
  auto rows = indexPathsForRowsInRect(CGRectMake(point.x, point.y, 1, 0.001));
  if (rows.empty()) return std::nullopt;
  return rows.front();
}

// ---- cells on screen

std::vector<std::shared_ptr<UITableViewCell>> UITableView::visibleCells() {
  // Runs any pending layout first, so the cells returned match the current offset.
  layoutIfNeeded();
  std::vector<std::shared_ptr<UITableViewCell>> out;
  for (auto& [ip, cell] : cells_) out.push_back(cell);
  return out;
}

std::vector<NSIndexPath> UITableView::indexPathsForVisibleRows() {
  layoutIfNeeded();
  std::vector<NSIndexPath> out;
  for (auto& [ip, cell] : cells_) out.push_back(ip);
  return out;
}

std::shared_ptr<UITableViewCell> UITableView::cellForRowAtIndexPath(const NSIndexPath& ip) {
  layoutIfNeeded();
  auto it = cells_.find(ip);
  return it == cells_.end() ? nullptr : it->second;
}

std::optional<NSIndexPath> UITableView::indexPathForCell(
    const std::shared_ptr<UITableViewCell>& cell) {
  for (auto& [ip, c] : cells_)
    if (c == cell) return ip;
  return std::nullopt;
}

void UITableView::contentOffsetDidChange() {
  // Every scroll step marks layout, which re-runs layoutCells for the rows that have come into
  // view.
  setNeedsLayout();
}

void UITableView::layoutSubviews() {
  UIScrollView::layoutSubviews();
  layoutCells();
}

std::shared_ptr<UITableViewCell> UITableView::makeCell(const NSIndexPath& ip) {
  auto ds = dataSource_.lock();
  std::shared_ptr<UITableViewCell> cell;
  if (ds) cell = ds->tableViewCellForRowAtIndexPath(selfPtr(), ip);
  // A data source that gives no cell gets an empty row rather than a crash.
  if (!cell) cell = std::make_shared<UITableViewCell>();
  // Handed out again, a cell stands for its new row only.
  std::erase_if(replaced_, [&](const auto& entry) {
    auto old = entry.first.lock();
    return !old || old == cell;
  });
  return cell;
}

// Editing settings apply only while editing_. A row gets an editing style only if the data source
// allows editing it, with Delete when there is no delegate. It gets a reorder control only if the
// data source allows moving it, and it indents unless the delegate says otherwise.
void UITableView::configure(UITableViewCell& cell, const NSIndexPath& ip) {
  auto self = selfPtr();
  auto d = tableDelegate_.lock();
  auto ds = dataSource_.lock();
  auto style = UITableViewCellEditingStyle::None;
  bool reorder = false, indent = true;
  if (editing_) {
    bool editable = ds && ds->tableViewCanEditRowAtIndexPath(self, ip);
    if (editable)
      style = d ? d->tableViewEditingStyleForRowAtIndexPath(self, ip)
                : UITableViewCellEditingStyle::Delete;
    reorder = dataSourceMovesRows() && ds->tableViewCanMoveRowAtIndexPath(self, ip);
    if (d) indent = d->tableViewShouldIndentWhileEditingRowAtIndexPath(self, ip);
  }
  auto position = UITableViewCellGroupPosition::Plain;
  if (style_ == UITableViewStyle::Grouped) {
    // ip comes from rows already checked against sections_, so this index is in range.
    long rows = sections_[size_t(ip.section)].rows;
    // In a 3-row grouped section, row 0 is Top, row 1 Middle and row 2 Bottom. A lone row is
    // Single.
    position = rows == 1            ? UITableViewCellGroupPosition::Single
               : ip.row == 0        ? UITableViewCellGroupPosition::Top
               : ip.row == rows - 1 ? UITableViewCellGroupPosition::Bottom
                                    : UITableViewCellGroupPosition::Middle;
  }
  cell.setTableState(this, style, reorder, indent, position,
                     separatorStyle_ != UITableViewCellSeparatorStyle::None);
  cell.setEditing(editing_);
  bool selected = selected_ && *selected_ == ip;
  // setSelected is called only when the state differs, so repeated layout passes leave the cell's
  // state alone.
  if (cell.isSelected() != selected) cell.setSelected(selected);
}

void UITableView::layoutCells() {
  // Cell frames, subview changes and delegate callbacks below can ask for layout again. The flag
  // turns such a nested call into a no-op until this pass finishes.
  if (layingOut_) return;
  layingOut_ = true;
  ensureLoaded();
  auto self = selfPtr();
  CGRect visible = bounds();
  auto rows = indexPathsForRowsInRect(visible);
  std::set<NSIndexPath> wanted(rows.begin(), rows.end());
  // Rows gone off screen give their cells back first, so that rows coming on reuse them.
  for (auto it = cells_.begin(); it != cells_.end();) {
    if (!wanted.count(it->first)) {
      enqueue(it->second);
      it = cells_.erase(it);
    } else {
      ++it;
    }
  }
  auto d = tableDelegate_.lock();
  for (const auto& ip : rows) {
    auto found = cells_.find(ip);
    bool fresh = found == cells_.end();
    std::shared_ptr<UITableViewCell> cell;
    if (fresh) {
      cell = makeCell(ip);
      cells_[ip] = cell;
      placeCell(cell);
    } else {
      cell = found->second;
    }
    cell->setFrame(rectForRowAtIndexPath(ip));
    configure(*cell, ip);
    // willDisplay fires only for cells made in this pass, after their frame and configuration are
    // set.
    if (fresh && d) d->tableViewWillDisplayCellForRowAtIndexPath(self, cell, ip);
  }
  // Headers are placed after the cells. The returned list holds the plain-style headers and
  // footers, and the index view is added to it, to be kept above the cells.
  std::vector<std::shared_ptr<UIView>> front = layoutHeaders(visible);
  CGFloat w = bounds().size.width;
  if (tableHeaderView_) {
    tableHeaderView_->setFrame(CGRectMake(0, 0, w, tableHeaderView_->bounds().size.height));
  }
  if (tableFooterView_) {
    CGFloat h = tableFooterView_->bounds().size.height;
    // The footer view sits at the bottom of the content, using the height set by computeGeometry.
    tableFooterView_->setFrame(CGRectMake(0, contentSize().height - h, w, h));
  }
  if (backgroundView_) backgroundView_->setFrame(visible);
  if (indexView_) {
    // A 30-point column at the right with 8 points clear at the top and bottom. It is framed in
    // bounds coordinates, which move with the offset, so it stays put on screen.
    indexView_->setFrame(CGRectMake(CGRectGetMaxX(visible) - 30, visible.origin.y + 8, 30,
                                    std::max<CGFloat>(0, visible.size.height - 16)));
    front.push_back(indexView_);
  }
  keepInFront(front);
  layingOut_ = false;
}

// If the last subviews already match views in order, nothing moves, which spares a reorder on
// every scroll step. Otherwise each view is brought forward in turn, so the last one ends up on
// top.
void UITableView::keepInFront(const std::vector<std::shared_ptr<UIView>>& views) {
  const auto& subs = subviews();
  if (subs.size() >= views.size() &&
      std::equal(views.begin(), views.end(), subs.end() - long(views.size())))
    return;
  for (const auto& v : views) bringSubviewToFront(v);
}

// A new cell goes just below the first header, footer or index view in the subview list, or on top
// when there are none. Header order then holds without another reorder.
void UITableView::placeCell(const std::shared_ptr<UITableViewCell>& cell) {
  // Above the background, below the headers, footers and the index.
  const auto& list = subviews();
  for (const auto& v : list) {
    bool above = v == indexView_;
    for (auto& [s, h] : headers_) above = above || v == h;
    for (auto& [s, f] : footers_) above = above || v == f;
    if (above) {
      insertSubviewBelowSubview(cell, v);
      return;
    }
  }
  addSubview(cell);
}

std::vector<std::shared_ptr<UIView>> UITableView::layoutHeaders(CGRect visible) {
  std::vector<std::shared_ptr<UIView>> front;
  auto self = selfPtr();
  auto d = tableDelegate_.lock();
  auto ds = dataSource_.lock();
  bool plain = style_ == UITableViewStyle::Plain;
  // Plain headers pin to the top edge of the visible area, below the content inset.
  CGFloat pinTop = visible.origin.y + contentInset().top;
  auto place = [&](std::map<long, std::shared_ptr<UIView>>& views, bool header) {
    std::set<long> shown;
    for (size_t i = 0; i < sections_.size(); ++i) {
      long s = long(i);
      const Section& sec = sections_[i];
      CGFloat h = header ? sec.headerHeight : sec.footerHeight;
      if (h <= 0) continue;
      CGRect r = header ? rectForHeaderInSection(s) : rectForFooterInSection(s);
      // A plain table keeps the header of the section at the top in view until the section
      // scrolls away.
      if (header && plain)
        r.origin.y = std::clamp(pinTop, sec.top, sec.top + sec.height() - sec.footerHeight - h);
      // A pinned header whose section spans pinTop is kept even when its clamped frame lies
      // outside the visible rect.
      if (!CGRectIntersectsRect(r, visible) &&
          !(header && plain && sec.top <= pinTop && sec.top + sec.height() > pinTop))
        continue;
      shown.insert(s);
      auto& view = views[s];
      // The delegate's view comes first, then a title view built from the data source title. With
      // neither, the entry that operator[] created is erased so the map holds no null view.
      if (!view) {
        if (d)
          view = header ? d->tableViewViewForHeaderInSection(self, s)
                        : d->tableViewViewForFooterInSection(self, s);
        if (!view && ds) {
          std::string title = header ? ds->tableViewTitleForHeaderInSection(self, s)
                                     : ds->tableViewTitleForFooterInSection(self, s);
          if (!title.empty()) view = std::make_shared<UITableViewHeaderFooterView>(title, !plain);
        }
        if (!view) {
          views.erase(s);
          continue;
        }
        addSubview(view);
      }
      if (plain) front.push_back(view);
      view->setFrame(r);
    }
    // Views for sections that are no longer shown are removed, so they are asked for again when
    // they come back.
    for (auto it = views.begin(); it != views.end();) {
      if (!shown.count(it->first)) {
        it->second->removeFromSuperview();
        it = views.erase(it);
      } else {
        ++it;
      }
    }
  };
  place(headers_, true);
  place(footers_, false);
  return front;
}

void UITableView::enqueue(const std::shared_ptr<UITableViewCell>& cell) {
  cell->removeFromSuperview();
  cell->setHighlighted(false);
  // Only cells with a reuse identifier are pooled. Others are removed and dropped from the table.
  if (!cell->reuseIdentifier().empty()) pool_[cell->reuseIdentifier()].push_back(cell);
}

bool UITableView::dumpsSubview(const UIView& v) const {
  return &v != backgroundView_.get();
}

// ---- scrolling to rows

void UITableView::scrollToRowAtIndexPath(const NSIndexPath& ip, UITableViewScrollPosition position,
                                         bool animated) {
  CGRect r = rectForRowAtIndexPath(ip);
  // rectForRowAtIndexPath returns CGRectZero for a bad path, and that case is ignored. A
  // zero-height row at content top is ignored too.
  if (CGRectIsEmpty(r) && r.size.height == 0 && r.origin.y == 0) return;
  CGRect b = bounds();
  UIEdgeInsets inset = contentInset();
  CGFloat y = b.origin.y;
  CGFloat visibleHeight = b.size.height - inset.top - inset.bottom;
  // Top aligns the row's top with the inset top, Bottom aligns its bottom with the visible bottom,
  // and Middle centers it. With inset 0, a 480-point view and a row from 400 to 444, Middle gives
  // 422-240=182. None moves only when the row sticks out, and only by enough to show it.
  switch (position) {
    case UITableViewScrollPosition::Top:
      y = r.origin.y - inset.top;
      break;
    case UITableViewScrollPosition::Middle:
      y = CGRectGetMidY(r) - inset.top - visibleHeight / 2;
      break;
    case UITableViewScrollPosition::Bottom:
      y = CGRectGetMaxY(r) - inset.top - visibleHeight;
      break;
    case UITableViewScrollPosition::None:
      if (r.origin.y < b.origin.y + inset.top) {
        y = r.origin.y - inset.top;
      } else if (CGRectGetMaxY(r) > CGRectGetMaxY(b) - inset.bottom) {
        y = CGRectGetMaxY(r) - inset.top - visibleHeight;
      }
      break;
  }
  CGPoint lo = minimumContentOffset(), hi = maximumContentOffset();
  // Clamping keeps rows near either end from scrolling past the content.
  setContentOffset({b.origin.x, std::clamp(y, lo.y, hi.y)}, animated);
}

void UITableView::scrollToNearestSelectedRowAtScrollPosition(UITableViewScrollPosition position,
                                                             bool animated) {
  if (selected_) scrollToRowAtIndexPath(*selected_, position, animated);
}

// The search sentinel scrolls to the very top. Other titles are mapped to a section by the data
// source, and the section's top is brought under the inset top. Out-of-range answers are ignored.
void UITableView::scrollToSectionIndex(long index) {
  if (index < 0 || size_t(index) >= indexTitles_.size()) return;
  const std::string& title = indexTitles_[size_t(index)];
  if (title == UITableViewIndexSearch) {
    setContentOffset(minimumContentOffset());
    return;
  }
  auto ds = dataSource_.lock();
  if (!ds) return;
  long section = ds->tableViewSectionForSectionIndexTitleAtIndex(selfPtr(), title, index);
  if (section < 0 || size_t(section) >= sections_.size()) return;
  CGPoint lo = minimumContentOffset(), hi = maximumContentOffset();
  setContentOffset({contentOffset().x,
                    std::clamp(sections_[size_t(section)].top - contentInset().top, lo.y, hi.y)});
}

void UITableView::updateSectionIndex() {
  if (indexTitles_.empty()) {
    if (indexView_) {
      indexView_->removeFromSuperview();
      if (tableHeaderView_) tableHeaderView_->setNeedsLayout();
    }
    indexView_.reset();
    return;
  }
  if (!indexView_) {
    indexView_ = std::make_shared<UITableViewIndex>(*this);
    addSubview(indexView_);
    // A search bar heading the table leaves the index its column.
    if (tableHeaderView_) tableHeaderView_->setNeedsLayout();
  }
  // Titles may have changed on reload even when the view already exists.
  indexView_->setNeedsDisplay();
}

// ---- selection

void UITableView::selectRowAtIndexPath(const std::optional<NSIndexPath>& ip, bool animated,
                                       UITableViewScrollPosition position) {
  if (selected_) {
    if (auto it = cells_.find(*selected_); it != cells_.end()) it->second->setSelected(false);
  }
  selected_ = ip;
  if (!ip) return;
  if (auto it = cells_.find(*ip); it != cells_.end()) it->second->setSelected(true, animated);
  if (position != UITableViewScrollPosition::None) scrollToRowAtIndexPath(*ip, position, animated);
}

void UITableView::deselectRowAtIndexPath(const NSIndexPath& ip, bool animated) {
  // The stored selection is cleared even when the row has no cell on screen.
  if (auto it = cells_.find(ip); it != cells_.end()) it->second->setSelected(false, animated);
  if (selected_ && *selected_ == ip) selected_.reset();
}

// The delegate may redirect the tap to another row, or veto it with an empty result. An earlier,
// different selection is deselected first unless the delegate vetoes that as well. The target is
// then selected and reported.
void UITableView::tapRow(const NSIndexPath& ip) {
  auto self = selfPtr();
  auto d = tableDelegate_.lock();
  std::optional<NSIndexPath> target = d ? d->tableViewWillSelectRowAtIndexPath(self, ip) : ip;
  if (!target) return;
  if (selected_ && *selected_ != *target) {
    auto old = *selected_;
    std::optional<NSIndexPath> leaving =
        d ? d->tableViewWillDeselectRowAtIndexPath(self, old) : old;
    if (leaving) {
      deselectRowAtIndexPath(*leaving, false);
      if (d) d->tableViewDidDeselectRowAtIndexPath(self, *leaving);
    }
  }
  selected_ = target;
  if (auto it = cells_.find(*target); it != cells_.end()) it->second->setSelected(true);
  if (d) d->tableViewDidSelectRowAtIndexPath(self, *target);
}

// Matches by address through the weak pointers, so entries whose cell has been destroyed never
// match.
std::optional<NSIndexPath> UITableView::replacedRow(const UITableViewCell& cell) const {
  for (const auto& [weak, ip] : replaced_)
    if (weak.lock().get() == &cell) return ip;
  return std::nullopt;
}

// Walks up from the touched view to the table's direct child. A cell in cells_ gives its row. A
// cell not there, or a cell met further up that has left the table, falls back to replaced_. Any
// other child, such as a header or the index, gives no row.
std::optional<NSIndexPath> UITableView::rowOfTouch(const UITouch& touch) {
  for (auto v = touch.view(); v; v = v->superview()) {
    auto cell = std::dynamic_pointer_cast<UITableViewCell>(v);
    if (v->superview().get() != this) {
      // A cell of ours that has left the table with its row's reload.
      if (auto row = cell ? replacedRow(*cell) : std::nullopt) return row;
      continue;
    }
    if (!cell) return std::nullopt;
    if (auto row = indexPathForCell(cell)) return row;
    return replacedRow(*cell);
  }
  return std::nullopt;
}

// Nothing is highlighted while a delete confirmation is showing.
void UITableView::touchesBegan(const UITouchSet& touches, UIEvent* event) {
  auto touch = touches.anyObject();
  if (swipedRow_) {
    // A touch anywhere but on the delete button only takes the button away.
    hideDeleteConfirmation();
    touchedRow_.reset();
    return;
  }
  auto ip = touch ? rowOfTouch(*touch) : std::nullopt;
  // A touch on a row that cannot be selected is not passed to the scroll view either. Only touches
  // off every row reach it.
  bool selectable = allowsSelection_ && (!editing_ || allowsSelectionDuringEditing_);
  if (!ip || !selectable) {
    touchedRow_.reset();
    if (!ip) UIScrollView::touchesBegan(touches, event);
    return;
  }
  // The row is only highlighted here, and selection waits for touchesEnded.
  touchedRow_ = ip;
  if (auto it = cells_.find(*ip); it != cells_.end()) it->second->setHighlighted(true);
}

void UITableView::touchesMoved(const UITouchSet& touches, UIEvent* event) {
  // While a row is pending, moves are not passed on, so they do not scroll.
  if (!touchedRow_) UIScrollView::touchesMoved(touches, event);
}

void UITableView::touchesEnded(const UITouchSet& touches, UIEvent* event) {
  if (!touchedRow_) {
    auto touch = touches.anyObject();
    // Only releases off every row are passed on, and none while a row is swiped.
    if (touch && !rowOfTouch(*touch) && !swipedRow_) UIScrollView::touchesEnded(touches, event);
    return;
  }
  auto ip = *touchedRow_;
  touchedRow_.reset();
  auto it = cells_.find(ip);
  // If the row's cell has left cells_ during the touch, the release does nothing.
  if (it == cells_.end()) return;
  auto cell = it->second;
  cell->setHighlighted(false);
  auto touch = touches.anyObject();
  // The tap counts only if the finger lifts inside the cell, so sliding off and releasing cancels
  // it.
  if (touch && CGRectContainsPoint(cell->bounds(), touch->locationInView(cell))) tapRow(ip);
}

void UITableView::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
  if (!touchedRow_) {
    UIScrollView::touchesCancelled(touches, event);
    return;
  }
  // Drops the highlight and the pending row, so no tap follows.
  if (auto it = cells_.find(*touchedRow_); it != cells_.end()) it->second->setHighlighted(false);
  touchedRow_.reset();
}

NS_CLASS_IMPLEMENTATION(UITableView) {}
NS_CLASS_IMPLEMENTATION(UITableViewHeaderFooterView) {}
NS_CLASS_IMPLEMENTATION(UITableViewIndex) {}
