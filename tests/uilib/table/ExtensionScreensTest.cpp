// The add-on screens as the app is: no add-on at all.
#include <gtest/gtest.h>

#include "ExtensionScreensSupport.h"

namespace {

// With no add-ons, the list opens from its URL with its title, grouped style and variable-height
// rows, but has no sections. The details screen still opens for a name, yet holds no extension and
// no sectioned data source.
TEST_F(ExtensionScreensTest, WithoutAddOnsTheListHasNoSections) {
  auto list = open<ULExtensionsController>("zept-demo://extensions");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->title(), "Extensions");
  EXPECT_EQ(list->tableViewStyle(), UITableViewStyle::Grouped);
  EXPECT_TRUE(list->variableHeightRows());
  EXPECT_EQ(list->tableView()->numberOfSections(), 0);

  auto info = open<ULExtensionInfoController>("zept-demo://extensions/Maps");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->title(), "Extension Info");
  EXPECT_EQ(info->extension(), nullptr);
  EXPECT_EQ(std::dynamic_pointer_cast<ULSectionedDataSource>(info->dataSource()), nullptr);
}

}  // namespace
