// The topic picker: the service's hot topics, one row each, shown as "#name#".  Choosing one
// hands "#name# " to the selection delegate and pops the picker.
//
// What callers rely on:
// - Create it with initWithNibName("UIInsertTopicViewCtrl"), set the delegate, then push it.
// - It shows the topics downloaded last time and asks the server (bus type 18) only when the
//   update check's "topics" stamp differs from the one of the last request, or when no usable
//   copy is on the device.  The reply's cache file is the dispatcher's own download.
// - The back button cancels a pending request (bus type 3) and pops.
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "UIKit/UIActivityIndicatorView.h"
#include "UIKit/UISearchBar.h"
#include "UIKit/UITableView.h"
#include "screens/social/SelectDelegate.h"
#include "ui/framework/UIViewCtrl.h"

struct Topic;

class UIInsertTopicViewCtrl : public UIViewCtrl,
                              public UITableViewDelegate,
                              public UITableViewDataSource,
                              public UISearchBarDelegate {
  NS_CLASS(UIInsertTopicViewCtrl, UIViewCtrl)
 public:
  static constexpr long kBarTag = 1, kBackTag = 2, kTitleTag = 3;

  static std::shared_ptr<UIInsertTopicViewCtrl> initWithNibName(std::string_view nibName);

  void setSelDelegate(std::weak_ptr<SelectDelegate> delegate) {
    selDelegate_ = std::move(delegate);
  }
  const std::vector<std::shared_ptr<Topic>>& topicArray() const { return topicArray_; }
  const std::shared_ptr<UITableView>& DataTable() const { return DataTable_; }

  // The type 18 reply.
  void requestHotTopicOk(const Value& reply);
  void back(const Value& sender);
  // A tap on the bar: the list back to its top.
  void naviTapAction(const Value& sender);

  // The cache file of the topic request.
  static std::string topicCachePath();

  void loadView() override;
  void viewDidLoad() override;

  long tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>&, long) override;
  std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(
      const std::shared_ptr<UITableView>& table, const NSIndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(const std::shared_ptr<UITableView>& table,
                                        const NSIndexPath& indexPath) override;

 private:
  void loadTopics();

  std::shared_ptr<UITableView> DataTable_;
  std::vector<std::shared_ptr<Topic>> topicArray_;
  std::weak_ptr<SelectDelegate> selDelegate_;
  std::shared_ptr<UIActivityIndicatorView> activityIndicator_;
};
