// Watches the URLs the application asks to open, through the platform's driver, for the rest of
// the test (the process's restart before the next one ends the watch):
//
//   auto opened = watchOpenedURLs();
//   ... tap a phone number ...
//   EXPECT_EQ(*opened, std::vector<std::string>{"tel:10086"});
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "UIKit/UIApplicationDriver.h"

namespace testsupport {

// Every URL asked for from now on (taken or not), oldest first.
inline std::shared_ptr<std::vector<std::string>> watchOpenedURLs() {
  auto opened = std::make_shared<std::vector<std::string>>();
  UIApplicationDriver::watchOpenedURLs(
      [opened](const std::string& url) { opened->push_back(url); });
  return opened;
}

}  // namespace testsupport
