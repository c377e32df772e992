/*
 * Picks a cell class for each row object, makes or reuses cells of that class, and implements list
 * and sectioned data sources. tableViewCellForRowAtIndexPath asks the subclass for the row's
 * object, maps its kind to a cell class, dequeues a cell under that class's name or builds one
 * from the factory table, hands it the object and calls the will-appear hook. ULTableCellRowHeight
 * answers row heights through a second class table with the same entries. ULSectionedDataSource
 * holds either a flat list with no titles or titled sections of rows, and rowsOf gives both shapes
 * one lookup.
 */
#include "uilib/table/ULTableViewDataSource.h"

#include "Foundation/NSClass.h"
#include "UIKit/UISwitch.h"
#include "UIKit/UITextView.h"
#include "uilib/core/ULGlobal.h"
#include "uilib/table/ULTableItemCell.h"
#include "uilib/views/ULTextEditor.h"

namespace {

using CellFactory = std::function<std::shared_ptr<UITableViewCell>(std::string)>;

// Pairs a cell class's class object with a maker that builds that cell in the default style under
// the given reuse identifier.
template <class Cell>
std::pair<const NSClass*, CellFactory> factory() {
  return {&Cell::classObject(), [](std::string identifier) {
            return std::make_shared<Cell>(UITableViewCellStyle::Default, std::move(identifier));
          }};
}

// The cells the data sources hand out, made with their reuse identifier.
const std::vector<std::pair<const NSClass*, CellFactory>>& cellFactories() {
  // Built once, on the first call. Lookup compares class pointers exactly, so the order of entries
  // does not change any result.
  static const std::vector<std::pair<const NSClass*, CellFactory>> factories = {
      factory<ULTableMoreButtonCell>(),       factory<ULTableSubtextItemCell>(),
      factory<ULTableRightCaptionItemCell>(), factory<ULTableCaptionItemCell>(),
      factory<ULTableSubtitleItemCell>(),     factory<ULTableMessageItemCell>(),
      factory<ULTableImageItemCell>(),        factory<ULStyledTextTableItemCell>(),
      factory<ULTableActivityItemCell>(),     factory<ULTableFlushViewCell>(),
      factory<ULTableControlCell>(),          factory<ULTableTextItemCell>(),
      factory<ULStyledTextTableCell>(),       factory<ULTableViewCell>(),
  };
  return factories;
}

// Only an exact class match uses its factory; any class not listed, a subclass of a listed one
// included, gets a plain ULTableViewCell.
std::shared_ptr<UITableViewCell> makeCell(const NSClass& cls, std::string identifier) {
  for (const auto& [c, make] : cellFactories())
    if (c == &cls) return make(std::move(identifier));
  return std::make_shared<ULTableViewCell>(UITableViewCellStyle::Default, std::move(identifier));
}

// A null object is never of any kind, so the checks below need no separate null test.
bool isKind(const std::shared_ptr<NSObject>& object, const NSClass& cls) {
  return object && object->isKindOfClass(cls);
}

// Matches by identity of the userInfo object, not equality, and the first matching row wins. A
// userInfo that is not an object finds nothing, and rows without an object-valued userInfo are
// passed over.
std::optional<NSIndexPath> indexOfUserInfo(const std::vector<Value>& rows, const Value& userInfo,
                                           long section) {
  if (!userInfo.isObject()) return std::nullopt;
  auto wanted = userInfo.object();
  for (size_t i = 0; i < rows.size(); ++i) {
    auto item = rows[i].isObject() ? rows[i].object<ULTableItem>() : nullptr;
    if (item && item->userInfo().isObject() && item->userInfo().object() == wanted)
      return NSIndexPath::indexPathForRow(long(i), section);
  }
  return std::nullopt;
}

// Uses Value equality, so the first equal row wins when duplicates exist; the section number is
// only copied into the result.
std::optional<NSIndexPath> indexOfObject(const std::vector<Value>& rows, const Value& object,
                                         long section) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i] == object) return NSIndexPath::indexPathForRow(long(i), section);
  return std::nullopt;
}

using RowHeight = CGFloat (*)(const UITableView&, const Value&);

template <class Cell>
std::pair<const NSClass*, RowHeight> height() {
  return {&Cell::classObject(), &Cell::rowHeightForObject};
}

}  // namespace

// Same exact-pointer lookup as makeCell; an unlisted class falls back to ULTableViewCell's height
// rule.
CGFloat ULTableCellRowHeight(const NSClass& cellClass, const UITableView& table,
                             const Value& object) {
  static const std::vector<std::pair<const NSClass*, RowHeight>> heights = {
      height<ULTableMoreButtonCell>(),       height<ULTableSubtextItemCell>(),
      height<ULTableRightCaptionItemCell>(), height<ULTableCaptionItemCell>(),
      height<ULTableSubtitleItemCell>(),     height<ULTableMessageItemCell>(),
      height<ULTableImageItemCell>(),        height<ULStyledTextTableItemCell>(),
      height<ULTableActivityItemCell>(),     height<ULTableFlushViewCell>(),
      height<ULTableControlCell>(),          height<ULTableTextItemCell>(),
      height<ULStyledTextTableCell>(),       height<ULTableViewCell>(),
  };
  for (const auto& [cls, rowHeight] : heights)
    if (cls == &cellClass) return rowHeight(table, object);
  return ULTableViewCell::rowHeightForObject(table, object);
}

// ---- ULTableViewDataSource

std::shared_ptr<ULModel> ULTableViewDataSource::model() {
  // Without a separate model the data source serves as its own model. This needs the object to be
  // owned by a shared_ptr already and to derive from ULModel, since the cast is unchecked.
  if (model_) return model_;
  return std::static_pointer_cast<ULModel>(shared_from_this());
}

std::shared_ptr<UITableViewCell> ULTableViewDataSource::tableViewCellForRowAtIndexPath(
    const Table& table, const NSIndexPath& indexPath) {
  Value object = tableViewObjectForRowAtIndexPath(table, indexPath);
  const NSClass& cls = tableViewCellClassForObject(table, object);
  // The class name is the reuse identifier, so each cell class has its own reuse pool and a
  // dequeued cell always has the class chosen above.
  const std::string& identifier = cls.name();
  // Without a table nothing can be dequeued, so a new cell is made every time.
  auto cell = table ? table->dequeueReusableCellWithIdentifier(identifier) : nullptr;
  if (!cell) cell = makeCell(cls, identifier);
  // Only cells derived from ULTableViewCell receive the row's object; other cells get just the
  // will-appear hook.
  if (auto own = std::dynamic_pointer_cast<ULTableViewCell>(cell)) own->setObject(object);
  tableViewCellWillAppearAtIndexPath(table, cell, indexPath);
  return cell;
}

// The first kind that matches wins, and kind tests also accept subclasses, so a class that derives
// from one tested later has to be tested earlier. Any other table item gets the text item cell.
const NSClass& ULTableViewDataSource::tableViewCellClassForObject(const Table&,
                                                                  const Value& value) {
  auto object = value.isObject() ? value.object() : nullptr;
  if (isKind(object, ULTableItem::classObject())) {
    if (isKind(object, ULTableMoreButton::classObject()))
      return ULTableMoreButtonCell::classObject();
    if (isKind(object, ULTableSubtextItem::classObject()))
      return ULTableSubtextItemCell::classObject();
    if (isKind(object, ULTableRightCaptionItem::classObject()))
      return ULTableRightCaptionItemCell::classObject();
    if (isKind(object, ULTableCaptionItem::classObject()))
      return ULTableCaptionItemCell::classObject();
    if (isKind(object, ULTableSubtitleItem::classObject()))
      return ULTableSubtitleItemCell::classObject();
    if (isKind(object, ULTableMessageItem::classObject()))
      return ULTableMessageItemCell::classObject();
    if (isKind(object, ULTableImageItem::classObject())) return ULTableImageItemCell::classObject();
    if (isKind(object, ULTableStyledTextItem::classObject()))
      return ULStyledTextTableItemCell::classObject();
    if (isKind(object, ULTableActivityItem::classObject()))
      return ULTableActivityItemCell::classObject();
    if (isKind(object, ULTableViewItem::classObject())) return ULTableFlushViewCell::classObject();
    if (isKind(object, ULTableControlItem::classObject())) return ULTableControlCell::classObject();
    return ULTableTextItemCell::classObject();
  }
  if (isKind(object, ULStyledText::classObject())) return ULStyledTextTableCell::classObject();
  // Controls, text views and text editors share the control cell; any other view is shown flush in
  // the row.
  if (isKind(object, UIControl::classObject()) || isKind(object, UITextView::classObject()) ||
      isKind(object, ULTextEditor::classObject()))
    return ULTableControlCell::classObject();
  if (isKind(object, UIView::classObject())) return ULTableFlushViewCell::classObject();
  return ULTableViewCell::classObject();
}

std::string ULTableViewDataSource::tableViewLabelForObject(const Table&, const Value& object) {
  // A text item shows its text; every other value, an empty one included, shows its description.
  if (object.isObject())
    if (auto item = object.object<ULTableTextItem>()) return item->text();
  return object.description();
}

std::string ULTableViewDataSource::titleForLoading(bool refreshing) {
  // refreshing chooses "Updating..." over "Loading...", both in the library's language.
  return ULLibraryLocalizedString(refreshing ? "Updating..." : "Loading...");
}

std::string ULTableViewDataSource::titleForError(const NSErrorPtr& error) {
  return ULErrorUserText(error);
}

std::string ULTableViewDataSource::subtitleForError(const NSErrorPtr&) {
  return ULLibraryLocalizedString("Sorry, there was an error.");
}

long ULTableViewDataSource::tableViewSectionForSectionIndexTitleAtIndex(const Table& table,
                                                                        const std::string& title,
                                                                        long index) {
  // With a header view, index 0 scrolls to that header and answers -1, so no section is chosen.
  if (table && table->tableHeaderView() && index == 0) {
    table->scrollRectToVisible(table->tableHeaderView()->bounds(), false);
    return -1;
  }
  long sections = table ? numberOfSectionsInTableView(table) : 0;
  if (!title.empty()) {
    for (long s = 0; s < sections; ++s) {
      std::string header = tableViewTitleForHeaderInSection(table, s);
      // Compares only the first byte of the title and of each header, taking the first section
      // that matches; an empty title skips the search.
      if (!header.empty() && header[0] == title[0]) return s;
    }
  }
  // Fallback: the index clamped to the last section, e.g. index 30 with 5 sections gives 4. With
  // no sections this answers -1.
  return std::min(index, sections - 1);
}

std::vector<std::string> ULTableViewDataSource::lettersForSectionsWithSearch(bool search,
                                                                             bool summary) {
  // Search symbol first when asked, then A to Z, then "#"; with both flags set that is 28 titles.
  std::vector<std::string> letters;
  if (search) letters.emplace_back(UITableViewIndexSearch);
  for (char c = 'A'; c <= 'Z'; ++c) letters.emplace_back(1, c);
  if (summary) letters.emplace_back("#");
  return letters;
}

// ---- ULListDataSource

Value ULListDataSource::tableViewObjectForRowAtIndexPath(const Table&, const NSIndexPath& path) {
  // A row outside the list answers an empty Value rather than failing.
  if (path.row < 0 || size_t(path.row) >= items_.size()) return Value();
  return items_[size_t(path.row)];
}

std::optional<NSIndexPath> ULListDataSource::tableViewIndexPathForObject(const Table&,
                                                                         const Value& object) {
  return indexOfObject(items_, object, 0);
}

std::optional<NSIndexPath> ULListDataSource::indexPathOfItemWithUserInfo(
    const Value& userInfo) const {
  return indexOfUserInfo(items_, userInfo, 0);
}

// ---- ULSectionedDataSource

std::shared_ptr<ULSectionedDataSource> ULSectionedDataSource::dataSourceWithItems(
    std::vector<std::vector<Value>> items, std::vector<std::string> sections) {
  return std::make_shared<ULSectionedDataSource>(std::move(items), std::move(sections));
}

std::shared_ptr<ULSectionedDataSource> ULSectionedDataSource::dataSourceWithFlatItems(
    std::vector<Value> items) {
  auto source = std::make_shared<ULSectionedDataSource>();
  source->flatItems_ = std::move(items);
  return source;
}

std::shared_ptr<ULSectionedDataSource> ULSectionedDataSource::dataSourceWithObjects(
    const std::vector<Value>& objects) {
  std::vector<std::string> sections;
  std::vector<std::vector<Value>> items;
  // Each string starts a new section titled by it, and the values after it become its rows. Values
  // before the first string are dropped, e.g. [x, "A", y, z, "B", w] gives A: [y, z] and B: [w].
  for (const auto& object : objects) {
    if (object.isString()) {
      sections.emplace_back(object.string());
      items.emplace_back();
    } else if (!items.empty()) {
      items.back().push_back(object);
    }
  }
  return dataSourceWithItems(std::move(items), std::move(sections));
}

const std::vector<Value>* ULSectionedDataSource::rowsOf(long section) const {
  // Without titles the source is flat and only section 0 has rows.
  if (!sections_) return section == 0 ? &flatItems_ : nullptr;
  // Row lists are checked against items_, not the titles, so a title with no row list reports zero
  // rows.
  if (section < 0 || size_t(section) >= items_.size()) return nullptr;
  return &items_[size_t(section)];
}

long ULSectionedDataSource::numberOfSectionsInTableView(const Table&) {
  // A flat source reports one section.
  return sections_ ? long(sections_->size()) : 1;
}

long ULSectionedDataSource::tableViewNumberOfRowsInSection(const Table&, long section) {
  auto rows = rowsOf(section);
  return rows ? long(rows->size()) : 0;
}

std::string ULSectionedDataSource::tableViewTitleForHeaderInSection(const Table&, long section) {
  if (!sections_ || section < 0 || size_t(section) >= sections_->size()) return {};
  return (*sections_)[size_t(section)];
}

Value ULSectionedDataSource::tableViewObjectForRowAtIndexPath(const Table&,
                                                              const NSIndexPath& path) {
  auto rows = rowsOf(path.section);
  if (!rows || path.row < 0 || size_t(path.row) >= rows->size()) return Value();
  return (*rows)[size_t(path.row)];
}

std::optional<NSIndexPath> ULSectionedDataSource::tableViewIndexPathForObject(const Table&,
                                                                              const Value& object) {
  if (!sections_) return indexOfObject(flatItems_, object, 0);
  for (size_t s = 0; s < items_.size(); ++s)
    if (auto path = indexOfObject(items_[s], object, long(s))) return path;
  return std::nullopt;
}

std::optional<NSIndexPath> ULSectionedDataSource::indexPathOfItemWithUserInfo(
    const Value& userInfo) const {
  // Unlike tableViewIndexPathForObject, an empty title list also counts as flat here and searches
  // the flat rows.
  if (!sections_ || sections_->empty()) return indexOfUserInfo(flatItems_, userInfo, 0);
  for (size_t s = 0; s < items_.size(); ++s)
    if (auto path = indexOfUserInfo(items_[s], userInfo, long(s))) return path;
  return std::nullopt;
}

bool ULSectionedDataSource::removeItemAtIndexPath(const NSIndexPath& path, bool andSectionIfEmpty) {
  // In a flat source an in-range row is erased, but the answer is always false, since there is no
  // section to remove.
  if (!sections_) {
    if (path.section == 0 && path.row >= 0 && size_t(path.row) < flatItems_.size())
      flatItems_.erase(flatItems_.begin() + path.row);
    return false;
  }
  if (path.section < 0 || size_t(path.section) >= items_.size()) return false;
  auto& rows = items_[size_t(path.section)];
  if (path.row < 0 || size_t(path.row) >= rows.size()) return false;
  rows.erase(rows.begin() + path.row);
  // Answers true only when the emptied section went too, so the caller can delete a section from
  // the table instead of a single row.
  if (andSectionIfEmpty && rows.empty()) {
    items_.erase(items_.begin() + path.section);
    // The title is erased only when one exists at that index, since titles and row lists may
    // differ in count.
    if (size_t(path.section) < sections_->size())
      sections_->erase(sections_->begin() + path.section);
    return true;
  }
  return false;
}

NS_CLASS_IMPLEMENTATION(ULTableViewDataSource) {}
NS_CLASS_IMPLEMENTATION(ULListDataSource) {}
NS_CLASS_IMPLEMENTATION(ULSectionedDataSource) {}
NS_CLASS_IMPLEMENTATION(ULTableViewInterstitialDataSource) {}
