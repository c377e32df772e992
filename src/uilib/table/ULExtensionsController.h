// Table screens over the library's add-on registry (ULExtensionLoader.h): the list of add-ons
// in up to three sections (loaded, failed, linked but not loaded) and one add-on's details.
// Both are reached by URL: registerUrlPathsWithNavigator adds prefix + "extensions" and
// prefix + "extensions/(initWithExtensionID:)" to a navigator's map.
//
// What callers rely on:
// - A section shows only when it has add-ons: with none at all the list has no sections.
// - A row of the list opens the add-on's details at this screen's URL + "/" + its identifier.
// - The details of an identifier the registry does not know show nothing.
// - Main thread only.
#pragma once

#include <memory>
#include <string>

#include "uilib/extensions/ULExtensionInfo.h"
#include "uilib/table/ULTableItem.h"
#include "uilib/table/ULTableViewController.h"

class ULBaseNavigator;

class ULExtensionsController : public ULTableViewController {
  NS_CLASS(ULExtensionsController, ULTableViewController)
 public:
  // Title "Extensions", grouped, rows as high as their items.
  ULExtensionsController();

  static void registerUrlPathsWithNavigator(ULBaseNavigator& navigator, const std::string& prefix);
  std::shared_ptr<ULTableSubtitleItem> tableItemForExtension(const ULExtensionInfo& extension);

  void viewDidLoad() override;
};

class ULExtensionInfoController : public ULTableViewController {
  NS_CLASS(ULExtensionInfoController, ULTableViewController)
 public:
  // Title "Extension Info", grouped, rows as high as their items; no add-on.
  ULExtensionInfoController();
  static std::shared_ptr<ULExtensionInfoController> initWithExtensionID(
      const std::string& identifier);

  const std::shared_ptr<ULExtensionInfo>& extension() const { return extension_; }

  void viewDidLoad() override;

 private:
  std::shared_ptr<ULExtensionInfo> extension_;
};
