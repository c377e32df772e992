/*
 * Builds two grouped table screens from ULExtensionLoader's registry. The list screen starts from
 * all available add-ons, moves those that are loaded or failed into their own sections, and shows
 * the rest in a last section with a hint row. Each row links to the details screen at this
 * controller's navigator URL plus the add-on's identifier. The details screen is made through the
 * initWithExtensionID: initializer registered at the end, the name the second URL pattern carries,
 * and builds its sections in viewDidLoad from the add-on found then.
 */
#include "uilib/table/ULExtensionsController.h"

#include <vector>

#include "Foundation/NSClass.h"
#include "uilib/extensions/ULExtensionLoader.h"
#include "uilib/navigator/UIViewController+ULNavigator.h"
#include "uilib/navigator/ULNavigator.h"
#include "uilib/table/ULTableViewDataSource.h"

// ---- ULExtensionsController

ULExtensionsController::ULExtensionsController()
    : ULTableViewController(UITableViewStyle::Grouped) {
  setTitle("Extensions");
  setVariableHeightRows(true);
}

void ULExtensionsController::registerUrlPathsWithNavigator(ULBaseNavigator& navigator,
                                                           const std::string& prefix) {
  ULURLMap& map = navigator.URLMap();
  map.fromToViewController(prefix + "extensions", &ULExtensionsController::classObject());
  map.fromToViewController(prefix + "extensions/(initWithExtensionID:)",
                           &ULExtensionInfoController::classObject());
}

std::shared_ptr<ULTableSubtitleItem> ULExtensionsController::tableItemForExtension(
    const ULExtensionInfo& extension) {
  // If this screen's URL ends in extensions, the row for identifier x links to extensions/x, which
  // the second map entry opens as the details screen.
  return ULTableSubtitleItem::itemWithTextSubtitle(
      extension.name(), extension.version(), {}, nullptr,
      ULNavigatorURL(*this) + "/" + extension.identifier());
}

void ULExtensionsController::viewDidLoad() {
  ULTableViewController::viewDidLoad();
  // Every add-on shown in the loaded or failed sections is erased from this copy, so what remains
  // belongs to neither.
  ULExtensionLoader::Extensions remaining = ULExtensionLoader::availableExtensions();
  std::vector<std::vector<Value>> items;
  std::vector<std::string> sections;
  auto addSection = [&](const std::string& title, const ULExtensionLoader::Extensions& list) {
    // An empty list adds neither title nor rows, keeping sections and items the same length.
    if (list.empty()) return;
    std::vector<Value> rows;
    for (const auto& [identifier, extension] : list) {
      rows.emplace_back(tableItemForExtension(*extension));
      remaining.erase(identifier);
    }
    sections.push_back(title);
    items.push_back(std::move(rows));
  };
  addSection("Loaded extensions", ULExtensionLoader::loadedExtensions());
  addSection("Failed extensions", ULExtensionLoader::failedExtensions());
  if (!remaining.empty()) {
    std::vector<Value> rows;
    for (const auto& [identifier, extension] : remaining)
      rows.emplace_back(tableItemForExtension(*extension));
    // The hint row follows the add-on rows in the same section.
    rows.emplace_back(ULTableTextItem::itemWithText<ULTableLongTextItem>(
        "Call [ULExtensionLoader loadAllExtensions] in your app delegate to load extensions."));
    sections.push_back("Linked, but not loaded extensions");
    items.push_back(std::move(rows));
  }
  // Titles and row lists pair by index: sections[i] heads items[i].
  setDataSource(ULSectionedDataSource::dataSourceWithItems(std::move(items), std::move(sections)));
}

// ---- ULExtensionInfoController

ULExtensionInfoController::ULExtensionInfoController()
    : ULTableViewController(UITableViewStyle::Grouped) {
  setTitle("Extension Info");
  setVariableHeightRows(true);
}

std::shared_ptr<ULExtensionInfoController> ULExtensionInfoController::initWithExtensionID(
    const std::string& identifier) {
  auto controller = std::make_shared<ULExtensionInfoController>();
  auto available = ULExtensionLoader::availableExtensions();
  // An unknown identifier still yields a controller, with no add-on.
  if (auto found = available.find(identifier); found != available.end())
    controller->extension_ = found->second;
  return controller;
}

void ULExtensionInfoController::viewDidLoad() {
  ULTableViewController::viewDidLoad();
  // Without an add-on no data source is set and the table stays empty.
  if (!extension_) return;
  const ULExtensionInfo& e = *extension_;
  std::vector<std::vector<Value>> items;
  // The description and general sections are always present; Authors is appended only when the
  // add-on lists any.
  std::vector<std::string> sections{"Description", "General Info"};
  items.push_back({Value(ULTableTextItem::itemWithText<ULTableLongTextItem>(e.description()))});
  items.push_back({
      Value(ULTableCaptionItem::itemWithTextCaption(e.name(), "Name:")),
      Value(ULTableCaptionItem::itemWithTextCaption(e.version(), "Version:")),
      Value(ULTableCaptionItem::itemWithTextCaption(e.license(), "License:")),
      Value(ULTableCaptionItem::itemWithTextCaption(e.copyright(), "Copyright:")),
  });
  if (!e.authors().empty()) {
    std::vector<Value> authors;
    for (const auto& author : e.authors())
      authors.emplace_back(ULTableTextItem::itemWithText(author->name()));
    sections.push_back("Authors");
    items.push_back(std::move(authors));
  }
  setDataSource(ULSectionedDataSource::dataSourceWithItems(std::move(items), std::move(sections)));
}

NS_CLASS_IMPLEMENTATION(ULExtensionsController) {}
NS_CLASS_IMPLEMENTATION(ULExtensionInfoController) {
  // Registers the factory under the name the URL pattern in registerUrlPathsWithNavigator uses.
  c.initializer("initWithExtensionID:", &ULExtensionInfoController::initWithExtensionID);
}
