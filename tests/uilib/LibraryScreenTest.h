// The fixture of the library's tests that show its screens and tables: the views' fixture with a
// fresh global navigator too.
#pragma once

#include "uilib/LibraryViewTest.h"
#include "uilib/navigator/ULNavigator.h"

class LibraryScreenTest : public LibraryViewTest {
 protected:
  void SetUp() override {
    LibraryViewTest::SetUp();
    ULBaseNavigator::setGlobalNavigator(nullptr);
  }
  void TearDown() override {
    ULBaseNavigator::setGlobalNavigator(nullptr);
    LibraryViewTest::TearDown();
  }
};
