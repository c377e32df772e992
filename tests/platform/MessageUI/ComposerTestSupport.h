// Shared pieces of the composer tests: a fresh application on a virtual clock with a shown
// window whose screen presents the composer, empty outboxes, and the files an outbox holds.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "MessageUI/MFMailComposeViewController.h"
#include "MessageUI/MFMessageComposeViewController.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"
#include "support/MainLoop.h"

class ComposerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainLoop::install();
    std::filesystem::remove_all(MFMailComposeViewController::outboxDirectory());
    std::filesystem::remove_all(MFMessageComposeViewController::outboxDirectory());
    screen = std::make_shared<UIViewController>();
    window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    MainLoop::advance(1);
  }

  void present(const std::shared_ptr<UIViewController>& composer) {
    screen->presentModalViewController(composer, false);
    MainLoop::advance(1);
  }

  // The texts of the outbox's files, oldest first.
  static std::vector<std::string> outbox(const std::string& directory) {
    std::vector<std::filesystem::path> paths;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(directory, ec))
      paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    std::vector<std::string> texts;
    for (const auto& p : paths) {
      std::ifstream in(p, std::ios::binary);
      texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return texts;
  }

  std::shared_ptr<UIViewController> screen;
  std::shared_ptr<UIWindow> window;
};
