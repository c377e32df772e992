// The status search (interface file "UISearchWeiboViewCtrl"), shown modally: a search bar over
// the server's hot search words, one word a row under "热门搜索".
//
// What callers rely on:
// - Presented modally from a screen in a navigation controller (home menu item 8).  The hot
//   words are asked for each time it opens (bus type 109); until they come, or when the reply is
//   no list, the table is empty.
// - A typed keyword is trimmed (blanks, then the punctuation of kTrimmed, at both ends) and cut
//   to 30 UTF-16 units, never inside a character; an empty one only prompts.  A tapped hot word
//   is searched as it came, after cancelling the pending server request (bus type 121).
// - A search opens the channel screen of search results (list kind 51) on the presenting
//   screen's navigation controller, without animation, and the search is dismissed.
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "UIKit/UISearchBar.h"
#include "UIKit/UITableView.h"
#include "model/NSSearchItem.h"
#include "ui/framework/UIBaseViewCtrl.h"

class UISearchWeiboViewCtrl : public UIBaseViewCtrl,
                              public UITableViewDataSource,
                              public UITableViewDelegate,
                              public UISearchBarDelegate {
  NS_CLASS(UISearchWeiboViewCtrl, UIBaseViewCtrl)
 public:
  static constexpr size_t kMostKeywordUnits = 30;
  // Trimmed from the ends of a typed keyword after the blanks.
  static constexpr std::string_view kTrimmed =
      "@-/.,:;?!'[]{}#%*+=_\\|~$^&()\"／：；（）¥「」＂、＜＞€•";
  inline static const std::string kSectionTitle = "热门搜索";

  UISearchWeiboViewCtrl() = default;
  ~UISearchWeiboViewCtrl() override;

  // The keyword a typed text searches for; empty when nothing is left.
  static std::string searchKeyword(std::string_view typed);

  void loadView() override;
  void viewDidLoad() override;
  void initTableView();
  void hotSearchCallBack(const Value& reply);
  void btnAction(const Value& sender);
  void removeNotiFi();
  void goOutViewCtrl();

  const std::shared_ptr<UISearchBar>& searchWeiBoBar() const { return searchWeiBoBar_; }
  const std::shared_ptr<UITableView>& searchTableView() const { return searchTableView_; }
  const std::vector<std::shared_ptr<NSSearchItem>>& dataArray() const { return dataArray_; }

  void searchBarSearchButtonClicked(const std::shared_ptr<UISearchBar>& bar) override;
  void searchBarCancelButtonClicked(const std::shared_ptr<UISearchBar>& bar) override;

  long tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>&, long) override {
    return long(showArray_.size());
  }
  std::string tableViewTitleForHeaderInSection(const std::shared_ptr<UITableView>&, long) override {
    return kSectionTitle;
  }
  std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(
      const std::shared_ptr<UITableView>& table, const NSIndexPath& indexPath) override;
  // Rows act through their button.
  void tableViewDidSelectRowAtIndexPath(const std::shared_ptr<UITableView>&,
                                        const NSIndexPath&) override {}

 private:
  void openResults(const std::string& keyword);

  std::shared_ptr<UISearchBar> searchWeiBoBar_;
  std::shared_ptr<UITableView> searchTableView_;
  std::vector<std::shared_ptr<NSSearchItem>> dataArray_;
  std::vector<std::vector<std::shared_ptr<NSSearchItem>>> showArray_;
};
