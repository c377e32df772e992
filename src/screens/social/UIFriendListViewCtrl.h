// The friend picker: platform users under a "*ABCDEFGHIJKLMNOPQRSTUVWXYZ#" index, from which the
// reader checks people to @mention, or, in the category modes, opens a recommended account's
// timeline.
//
// What callers rely on:
// - Friend mode (listType 0, initWithNibName("UIFriendListViewCtrl")): the bound account's
//   friends, from the friend cache at once, else fetched in pages of 200 (bus type 20) until the
//   cursor is 0 and only then cached.  The right button hands the checked names to the
//   selection delegate as " @a @b " (" " with nobody checked) and pops.
// - Category mode (listType = a category id) and all-categories mode (1000, after
//   setChannelItemsArray): the recommended accounts (bus type 43); a tap opens the account's
//   timeline through the screen openers once a platform account is bound.
// - The list always has 28 sections once built: "*" the recent user, A to Z, "#" the rest.
// - The back button cancels the avatar downloads and the pending request (bus type 3) and pops.
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "UIKit/UISearchBar.h"
#include "UIKit/UITableView.h"
#include "core/RequestType.h"
#include "model/NSIdollist.h"
#include "model/NSPeopleItem.h"
#include "net/http/HXDownloadFile.h"
#include "screens/social/SelectDelegate.h"
#include "ui/framework/PRRefreshTableHeaderView.h"
#include "ui/framework/UIViewCtrl.h"

// One recommended-account category as the recommended accounts screen hands it over.
struct FriendCategory {
  int channelid = 0;
  std::string name;
};

class UIFriendListViewCtrl : public UIViewCtrl,
                             public UITableViewDelegate,
                             public UITableViewDataSource,
                             public UISearchBarDelegate,
                             public PRRefreshTableHeaderDelegate {
  NS_CLASS(UIFriendListViewCtrl, UIViewCtrl)
 public:
  static constexpr int kFriendMode = 0;
  static constexpr int kAllCategories = 1000;
  static constexpr long kBarTag = 1, kBackTag = 2, kTitleTag = 3, kRightTag = 4;
  static constexpr std::string_view kIndex = "*ABCDEFGHIJKLMNOPQRSTUVWXYZ#";
  static constexpr size_t kSections = 28;
  static constexpr CGFloat kRowHeight = 57;
  static constexpr int kBindEvent = 156;

  UIFriendListViewCtrl();
  ~UIFriendListViewCtrl() override;

  static std::shared_ptr<UIFriendListViewCtrl> initWithNibName(std::string_view nibName);
  static std::shared_ptr<UIFriendListViewCtrl> initWithNibName(std::string_view nibName,
                                                               int listType);

  // ---- the list (loading and grouping)
  int listType() const { return listType_; }
  void setChannelItemsArray(std::vector<FriendCategory> items) {
    channelItemsArray_ = std::move(items);
  }
  void setSelDelegate(std::weak_ptr<SelectFriendDelegate> d) { selDelegate_ = std::move(d); }
  // A delegate the picker itself keeps (an answer to another library's screen).
  void keepSelDelegate(std::shared_ptr<SelectFriendDelegate> d) {
    selDelegate_ = d;
    keptSelDelegate_ = std::move(d);
  }
  int weiBoType() const { return weiBoType_; }
  void setWeiBoType(int type) { weiBoType_ = type; }
  int pageNo() const { return pageNo_; }
  void setPageNo(int page) { pageNo_ = page; }
  const std::vector<std::shared_ptr<NSPeopleItem>>& selectPeople() const { return selectPeople_; }
  void setSelectPeople(std::vector<std::shared_ptr<NSPeopleItem>> people) {
    selectPeople_ = std::move(people);
  }
  const std::shared_ptr<NSIdollist>& dataArray() const { return dataArray_; }
  const std::vector<std::vector<std::shared_ptr<NSPeopleItem>>>& sectionArray() const {
    return sectionArray_;
  }
  const std::vector<std::shared_ptr<NSPeopleItem>>& filteredArray() const { return filteredArray_; }
  const std::shared_ptr<UITableView>& DataTable() const { return DataTable_; }
  const std::shared_ptr<UITableView>& filteredTable() const { return filteredTable_; }
  const std::shared_ptr<UISearchBar>& searchBar() const { return searchBar_; }
  bool isSearch() const { return isSearch_; }

  void refresh(const Value& sender);
  void getAllFriend(const std::string& ids);
  void requestFansOk(const Value& reply);
  void requestMoreFansOk(const Value& reply);
  void requestUserCallBack(const Value& reply);
  void requestUserAllCallBack(const Value& reply);
  void saveDataInfo();
  void removeSameItem();
  void removeSameItemByArray(std::vector<std::shared_ptr<NSFriendItem>>& incoming);
  void checkIsSelect(const std::shared_ptr<NSPeopleItem>& row);
  void setDelayRefresh();

  // The section of a screen name: its first character's pinyin initial (or the character
  // itself), upper-cased, found in kIndex; 27 ("#") for anything else, an empty name included.
  static size_t sectionOfName(std::string_view screenName);
  static std::string getDefaultKey() { return "ZUIJING_USER_FRIEND_ZIZA"; }
  static std::string getDefaultNameKey() { return "ZUIJING_USER_FRIEND_ZIZA_NAME"; }
  static std::string getDefaultPhotoKey() { return "ZUIJING_USER_FRIEND_ZIZA_PHOTO"; }

  // ---- the screen
  void upDataTheme();
  void upDataName(const std::string& name);
  void save(const Value& sender);
  void saveSetting(const Value& sender);
  void back(const Value& sender);
  void cancelButtonPushed(const Value& sender) override;
  void naviTapAction(const Value& sender);
  void selectRow(const NSIndexPath& indexPath, bool check);
  void bindAccountOk(const Value& notification);
  void openSuggestionView();
  // An avatar download ended (its request is the argument).
  void finish(const Value& download);
  // Whether the query holds a character outside the index characters.
  static bool isNormalString(std::string_view query);
  // The upper-case pinyin initials of a text.
  static std::string initialsOf(std::string_view text);
  // Whether the candidate begins with the query, ignoring case.
  static bool beginsWith(std::string_view candidate, std::string_view query);

  void loadView() override;
  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;

  // Tables.
  long numberOfSectionsInTableView(const std::shared_ptr<UITableView>& table) override;
  long tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>& table,
                                      long section) override;
  CGFloat tableViewHeightForRowAtIndexPath(const std::shared_ptr<UITableView>&,
                                           const NSIndexPath&) override {
    return kRowHeight;
  }
  std::string tableViewTitleForHeaderInSection(const std::shared_ptr<UITableView>& table,
                                               long section) override;
  std::vector<std::string> sectionIndexTitlesForTableView(
      const std::shared_ptr<UITableView>& table) override;
  long tableViewSectionForSectionIndexTitleAtIndex(const std::shared_ptr<UITableView>& table,
                                                   const std::string& title, long index) override;
  std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(
      const std::shared_ptr<UITableView>& table, const NSIndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(const std::shared_ptr<UITableView>& table,
                                        const NSIndexPath& indexPath) override;
  void scrollViewDidScroll(const std::shared_ptr<UIScrollView>& scrollView) override;
  void scrollViewDidEndDraggingWillDecelerate(const std::shared_ptr<UIScrollView>& scrollView,
                                              bool decelerate) override;

  // Search.
  bool searchBarShouldBeginEditing(const std::shared_ptr<UISearchBar>&) override;
  void searchBarTextDidBeginEditing(const std::shared_ptr<UISearchBar>&) override;
  void searchBarSearchButtonClicked(const std::shared_ptr<UISearchBar>&) override;
  void searchBarCancelButtonClicked(const std::shared_ptr<UISearchBar>&) override;

  // Pull to refresh.
  void prRefreshTableHeaderDidTriggerRefresh(PRRefreshTableHeaderView&) override;
  bool prRefreshTableHeaderDataSourceIsLoading(PRRefreshTableHeaderView&) override {
    return reloading_;
  }
  std::optional<NSDateValue> prRefreshTableHeaderDataSourceLastUpdated(
      PRRefreshTableHeaderView&) override;

 private:
  bool friendMode() const { return listType_ == kFriendMode; }
  bool allCategories() const { return listType_ == kAllCategories; }
  void postRequest(RequestType type, Value data, void (UIFriendListViewCtrl::*action)(const Value&),
                   const char* name);
  void requestFriendPage(int cursor);
  void loadList();
  void resetSections();
  void placeAll(bool restoreChecks);
  void place(const std::shared_ptr<NSFriendItem>& user, bool hashInFront, bool restoreChecks);
  std::shared_ptr<NSPeopleItem> rowOf(const std::shared_ptr<NSFriendItem>& user) const;
  void addRecentUser();
  void finishPage(int cursor);
  std::string categoryIds() const;
  std::shared_ptr<NSIdollist> cachedCategory(int id) const;
  std::shared_ptr<NSPeopleItem> rowAt(const std::shared_ptr<UITableView>& table,
                                      const NSIndexPath& indexPath) const;
  std::shared_ptr<UITableView> shownTable() const {
    return isSearch_ ? filteredTable_ : DataTable_;
  }
  void openTimeline(const std::shared_ptr<NSPeopleItem>& row);
  void downloadAvatar(const std::string& url, const std::string& path, const NSIndexPath& row);
  void cancelDownloads();
  void reloadTableViewDataSource();
  void doneLoadingTableViewData();

  int listType_ = kFriendMode;
  std::shared_ptr<UITableView> DataTable_;
  std::shared_ptr<NSIdollist> dataArray_;
  std::vector<std::vector<std::shared_ptr<NSPeopleItem>>> sectionArray_;
  std::vector<std::shared_ptr<NSPeopleItem>> filteredArray_;
  std::shared_ptr<UITableView> filteredTable_;
  std::shared_ptr<UISearchBar> searchBar_;
  std::weak_ptr<SelectFriendDelegate> selDelegate_;
  std::shared_ptr<SelectFriendDelegate> keptSelDelegate_;
  int weiBoType_ = 0;
  int pageNo_ = 0;
  bool isSearch_ = false;
  std::vector<std::shared_ptr<NSPeopleItem>> selectPeople_;
  std::shared_ptr<PRRefreshTableHeaderView> refreshHeaderView_;
  bool reloading_ = false;
  std::vector<FriendCategory> channelItemsArray_;
  std::shared_ptr<NSPeopleItem> curSelectPeople_;
  // The avatar downloads under way; each leaves the list when it ends.
  std::vector<std::shared_ptr<HXDownloadFile>> queue_;
  // The initials of the friends of initialsList_, in its order.
  std::vector<std::string> initials_;
  std::weak_ptr<NSIdollist> initialsList_;
};
