// The add-on screens in a program with add-ons of its own: one loaded, one that failed to
// load, one linked but never loaded.
#include <gtest/gtest.h>

#include "ExtensionScreensSupport.h"
#include "uilib/extensions/ULExtensionLoader.h"

namespace {

// These methods, named by add-on, give Maps and Notes a load that answers true and Charts one that
// answers an empty Value. Each info method fills only some fields: Charts has just a name, Notes
// has a name and version but no authors, and Maps has every field.
NS_CLASS_CATEGORY(ULExtensionLoader, ScreenAddOns) {
  c.method("loadExtensionNamedMaps", [](ULExtensionLoader&) { return Value(true); });
  c.method("extensionInfoNamedMaps", [](ULExtensionLoader&) {
    auto info = std::make_shared<ULExtensionInfo>();
    info->setName("Maps");
    info->setVersion("1.2");
    info->setDescription("Shows places.");
    info->setLicense("MIT");
    info->setAuthors(
        {ULExtensionAuthor::authorWithName("Li"), ULExtensionAuthor::authorWithName("Wang")});
    return info;
  });
  c.method("loadExtensionNamedCharts", [](ULExtensionLoader&) { return Value(); });
  c.method("extensionInfoNamedCharts", [](ULExtensionLoader&) {
    auto info = std::make_shared<ULExtensionInfo>();
    info->setName("Charts");
    return info;
  });
  c.method("loadExtensionNamedNotes", [](ULExtensionLoader&) { return Value(true); });
  c.method("extensionInfoNamedNotes", [](ULExtensionLoader&) {
    auto info = std::make_shared<ULExtensionInfo>();
    info->setName("Notes");
    info->setVersion("0.9");
    return info;
  });
}

TEST_F(ExtensionScreensTest, TheListHasASectionForEachKindOfAddOnAndTheDetailsTellAboutOne) {
  auto available = ULExtensionLoader::availableExtensions();
  auto loader = std::make_shared<ULExtensionLoader>();
  // Maps loads and Charts fails, while Notes is never asked to load. This gives one add-on for
  // each of the list's three sections.
  ASSERT_TRUE(loader->loadExtension(available.at("Maps")));
  ASSERT_FALSE(loader->loadExtension(available.at("Charts")));

  auto list = open<ULExtensionsController>("zept-demo://extensions");
  ASSERT_NE(list, nullptr);
  // Each row shows the add-on's version as its subtitle and links to its details under
  // "extensions/". Charts has no version, so it shows a placeholder text, and the unloaded section
  // ends with a row of advice.
  EXPECT_EQ(sections(*list),
            (std::vector<std::string>{
                "Loaded extensions: Maps (1.2 -> zept-demo://extensions/Maps)",
                "Failed extensions: Charts (No version provided. -> "
                "zept-demo://extensions/Charts)",
                "Linked, but not loaded extensions: Notes (0.9 -> zept-demo://extensions/Notes), "
                "Call [ULExtensionLoader loadAllExtensions] in your app delegate to load "
                "extensions."}));

  auto info = open<ULExtensionInfoController>("zept-demo://extensions/Maps");
  ASSERT_NE(info, nullptr);
  ASSERT_NE(info->extension(), nullptr);
  EXPECT_EQ(sections(*info),
            (std::vector<std::string>{
                "Description: Shows places.",
                "General Info: Maps (Name:), 1.2 (Version:), MIT (License:), No copyright "
                "provided. (Copyright:)",
                "Authors: Li, Wang"}));
  // Without authors there is no such section.
  auto notes = open<ULExtensionInfoController>("zept-demo://extensions/Notes");
  ASSERT_NE(notes, nullptr);
  // Notes has neither description nor authors set, yet it still shows two sections.
  EXPECT_EQ(sections(*notes).size(), 2u);
}

}  // namespace
