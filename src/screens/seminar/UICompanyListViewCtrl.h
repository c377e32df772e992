// The exhibitors of one trade-fair category, page by page (bus 91: [category id, page,
// keyword]).  In category mode (isSearch) it has a search bar, shows the category's stored page
// files first and takes further pages from them before the network; in search-result mode
// (isInSearch) it lists the keyword's companies, never touching page files.  A company opens its
// web page, with "官方微博" to its platform profile when it has an account; the tool bar returns,
// shows the fair's schedule or floor picture, and refreshes.
//
// What callers rely on:
// - The opener sets companyInfo and either isSearch, or serachWord and isInSearch, then pushes.
// - The list shown stays until a page 1 with companies replaces it (a failed refresh only ends
//   the refresh); a refresh deletes the stored pages 2 .. the reply's page count, so that they
//   are fetched again.  An unreadable reply or page file changes nothing.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "UIKit/UILabel.h"
#include "UIKit/UISearchBar.h"
#include "model/NSComInfo.h"
#include "model/NSCompanyItem.h"
#include "ui/framework/UIScrollViewCtrl.h"
#include "ui/widgets/UINaviComView.h"

class UICompanyListViewCtrl : public UIScrollViewCtrl, public UISearchBarDelegate {
  NS_CLASS(UICompanyListViewCtrl, UIScrollViewCtrl)
 public:
  static constexpr long kSearchCoverTag = 2012;

  UICompanyListViewCtrl();

  void viewDidLoad() override;
  // Serves the first page or the next from the page files, or asks for it.
  void getChannelData();
  // Posts bus 91 for the page.
  void getChannelStatuses(int page);
  // A reply, the text of a page file, or nothing.
  void statusCallBack(const Value& reply);
  void refresh(const Value& sender) override;
  void loadMoreData() override;
  void toolBarAction(const Value& sender);
  void setDetailTitle(int64_t count);
  void cancelButtonPushed(const Value& sender) override;
  // "官方微博" of the company's web page.
  void rightAction(const Value& sender);

  // ---- search bar
  bool searchBarShouldBeginEditing(const std::shared_ptr<UISearchBar>& bar) override;
  void searchBarTextDidBeginEditing(const std::shared_ptr<UISearchBar>& bar) override;
  void searchBarSearchButtonClicked(const std::shared_ptr<UISearchBar>& bar) override;
  void searchBarCancelButtonClicked(const std::shared_ptr<UISearchBar>& bar) override;

  // ---- table
  long tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>&, long) override;
  CGFloat tableViewHeightForRowAtIndexPath(const std::shared_ptr<UITableView>&,
                                           const NSIndexPath& indexPath) override;
  std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(
      const std::shared_ptr<UITableView>& tableView, const NSIndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(const std::shared_ptr<UITableView>& tableView,
                                        const NSIndexPath& indexPath) override;

  // ---- properties
  const NSCompanyItemPtr& companyInfo() const { return companyInfo_; }
  void setCompanyInfo(NSCompanyItemPtr info) { companyInfo_ = std::move(info); }
  const std::shared_ptr<NSComInfo>& dataInfo() const { return dataInfo_; }
  bool isSearch() const { return isSearch_; }
  void setIsSearch(bool b) { isSearch_ = b; }
  bool isInSearch() const { return isInSearch_; }
  void setIsInSearch(bool b) { isInSearch_ = b; }
  const std::string& serachWord() const { return serachWord_; }
  void setSerachWord(std::string word) { serachWord_ = std::move(word); }
  int pageNo() const { return pageNo_; }
  bool isEnd() const { return isEnd_; }
  const std::shared_ptr<UILabel>& naviTitle() const { return naviTitle_; }
  const std::shared_ptr<UILabel>& naviDetail() const { return naviDetail_; }
  const std::shared_ptr<UISearchBar>& searchBar() const { return searchBar_; }
  const std::shared_ptr<UINaviComView>& naviBarView() const { return naviBarView_; }

 private:
  int64_t categoryId() const { return companyInfo_ ? companyInfo_->itemID : 0; }
  std::string pageFile(int page) const;
  // Feeds the stored page file (when there is one) to statusCallBack.
  void feedPageFile(int page);
  void endSearch();
  void openWebPage(const std::string& address);
  std::size_t companyCount() const;

  NSCompanyItemPtr companyInfo_;
  std::shared_ptr<UILabel> naviTitle_;
  std::shared_ptr<UILabel> naviDetail_;
  std::shared_ptr<UINaviComView> naviBarView_;
  std::shared_ptr<NSComInfo> dataInfo_;
  std::shared_ptr<UISearchBar> searchBar_;
  bool isSearch_ = false;
  bool isInSearch_ = false;
  std::string serachWord_;
  bool isLoadMoreIng_ = false;
  int pageNo_ = 0;
  bool isEnd_ = false;
};
