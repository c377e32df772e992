// The texts the platform draws in its own colours read on the grounds an app gives their views,
// light and dark (4.5 : 1, 3 : 1 for large or bold ones): a text field's placeholder (its text
// colour, faded) on the field's white and on a dark ground under a light text, a search bar's
// cancel title on a light and on a dark tint, a plain table's section titles and its section index
// on a light and on a dark table.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "UIKit/UISearchBar.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UITextField.h"
#include "UIKitTestSupport.h"
#include "support/ui/TextContrast.h"

namespace {

class PlatformTextsReadTest : public UIKitTest {};

// Two sections of one row under their letters, with an index of all of them.
class Lettered : public UITableViewDataSource {
 public:
  long numberOfSectionsInTableView(const std::shared_ptr<UITableView>&) override { return 2; }
  long tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>&, long) override {
    return 1;
  }
  std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(
      const std::shared_ptr<UITableView>&, const NSIndexPath&) override {
    auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "row");
    cell->setBackgroundColor(UIColor::clearColor());
    return cell;
  }
  std::string tableViewTitleForHeaderInSection(const std::shared_ptr<UITableView>&,
                                               long section) override {
    return section == 0 ? "S" : "X";
  }
  std::vector<std::string> sectionIndexTitlesForTableView(
      const std::shared_ptr<UITableView>&) override {
    return {"A", "B", "C", "S", "X", "Y", "Z"};
  }
};

// The grounds an app lays these views on: a light one and a dark one.
const std::vector<std::pair<std::string, std::shared_ptr<UIColor>>>& grounds() {
  static const std::vector<std::pair<std::string, std::shared_ptr<UIColor>>> all = {
      {"light", UIColor::colorWithRed(239 / 255.0, 239 / 255.0, 239 / 255.0, 1)},
      {"dark", UIColor::colorWithRed(66 / 255.0, 74 / 255.0, 82 / 255.0, 1)}};
  return all;
}

TEST_F(PlatformTextsReadTest, AFieldsPlaceholderReadsOnItsWhiteAndALightTextsOnADarkGround) {
  auto window = showWindow();
  window->setBackgroundColor(UIColor::whiteColor());
  auto field = std::make_shared<UITextField>(CGRectMake(20, 60, 280, 32));
  field->setBorderStyle(UITextBorderStyle::RoundedRect);
  field->setPlaceholder("手机/QQ/邮箱");
  window->addSubview(field);
  // A clear field on a dark ground, whose text the app lights.
  auto ground = std::make_shared<UIView>(CGRectMake(0, 120, 320, 60));
  ground->setBackgroundColor(UIColor::colorWithRed(28 / 255.0, 30 / 255.0, 34 / 255.0, 1));
  window->addSubview(ground);
  auto dark = std::make_shared<UITextField>(CGRectMake(20, 14, 280, 32));
  dark->setTextColor(UIColor::colorWithRed(192 / 255.0, 220 / 255.0, 222 / 255.0, 1));
  dark->setPlaceholder("手机/QQ/邮箱");
  ground->addSubview(dark);
  auto texts = measureShownTexts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(unreadableTexts(texts, "field"), "");
}

TEST_F(PlatformTextsReadTest, ASearchBarsCancelTitleReadsOnALightAndADarkTint) {
  for (const auto& [name, tint] : grounds()) {
    auto window = showWindow();
    auto bar = std::make_shared<UISearchBar>(CGRectMake(0, 20, 320, 44));
    bar->setTintColor(tint);
    bar->setShowsCancelButton(true);
    window->addSubview(bar);
    // The app may give the title its own colour (black); the platform's own must read too.
    EXPECT_EQ(unreadableTexts(measureShownTexts(), name + " tint"), "");
    bar->cancelButton()->setTitleColor(UIColor::blackColor(), UIControlStateNormal);
    EXPECT_EQ(unreadableTexts(measureShownTexts(), name + " tint, black title"), "");
    window->setHidden(true);
  }
}

TEST_F(PlatformTextsReadTest, APlainTablesSectionTitlesAndIndexReadOnALightAndADarkTable) {
  auto source = std::make_shared<Lettered>();
  for (const auto& [name, ground] : grounds()) {
    auto window = showWindow();
    auto table =
        std::make_shared<UITableView>(CGRectMake(0, 20, 320, 460), UITableViewStyle::Plain);
    table->setBackgroundColor(ground);
    table->setDataSource(source);
    window->addSubview(table);
    table->reloadData();
    window->layoutIfNeeded();
    auto texts = measureShownTexts();
    size_t measured = 0;
    for (const auto& t : texts) measured += t.text == "S" || t.text == "section index";
    EXPECT_EQ(measured, 2u) << name;
    EXPECT_EQ(unreadableTexts(texts, name + " table"), "");
    window->setHidden(true);
  }
}

}  // namespace
