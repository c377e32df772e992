// A library table screen over the local content server: channel 101's statuses, 20 a page, as
// subtitle rows (author, text, avatar, "zept-demo://item/<id>"), shown by a table controller with
// drag to refresh and infinite scroll.  Test code: what an app built on the library writes.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/JXKit/JXDecoder.h"
#include "Foundation/NSClass.h"
#include "uilib/model/ULURLRequestModel.h"
#include "uilib/navigator/ULBaseViewController.h"
#include "uilib/network/ULURLRequest.h"
#include "uilib/network/ULURLResponse.h"
#include "uilib/table/ULTableItem.h"
#include "uilib/table/ULTableViewController.h"
#include "uilib/table/ULTableViewDataSource.h"
#include "uilib/table/ULTableViewDelegate.h"

// The pages of one channel, read with the app's fallback key.
class ChannelStatusesModel : public ULURLRequestModel {
 public:
  explicit ChannelStatusesModel(std::string base, int channel = 101)
      : base_(std::move(base)), channel_(channel) {}

  // Page 1 again unless more; more after the last page asks for nothing.
  void load(int cachePolicy, bool more) override {
    if (isLoading() || (more && hasNoMore())) return;
    int page = more ? pages_ + 1 : 1;
    policies.push_back(cachePolicy);
    auto request = ULURLRequest::requestWithURL(
        base_ + "/channels/channel.aspx?std=1&keys=K37QWP2M9XD4HB8N5&channel_id=" +
            std::to_string(channel_) + "&page=" + std::to_string(page),
        self<ChannelStatusesModel>());
    request->setCachePolicy(cachePolicy);
    request->setResponse(std::make_shared<ULURLDataResponse>());
    request->setUserInfo(Value(page));
    setIsLoadingMore(more);
    request->send();
  }

  void requestDidFinishLoad(const std::shared_ptr<ULURLRequest>& request) override {
    auto response = std::dynamic_pointer_cast<ULURLDataResponse>(request->response());
    Value page;
    if (response && response->data())
      page = JXDecoder::decoder()->objectWithUTF8String(response->data()->data(),
                                                        response->data()->size());
    int number = request->userInfo().intValue();
    if (number == 1) statuses.clear();
    Value list = page["statuses"];
    for (size_t i = 0; i < list.count(); ++i) statuses.push_back(list[i]);
    pages_ = number;
    setHasNoMore(page["next_cursor"].isNull() || page["next_cursor"].isNil());
    ULURLRequestModel::requestDidFinishLoad(request);
    setIsLoadingMore(false);
  }

  std::vector<Value> statuses;
  std::vector<int> policies;  // of every load asked for

 private:
  std::string base_;
  int channel_;
  int pages_ = 0;
};

// Subtitle rows from the model's statuses, made anew after every load.
class ChannelStatusesDataSource : public ULListDataSource {
 public:
  explicit ChannelStatusesDataSource(std::shared_ptr<ChannelStatusesModel> model) {
    setModel(model);
    statuses_ = std::move(model);
  }
  void tableViewDidLoadModel(const Table&) override {
    items().clear();
    for (const Value& status : statuses_->statuses) {
      auto item = ULTableSubtitleItem::itemWithTextSubtitle(
          std::string(status["user"]["name"].string()), std::string(status["text"].string()),
          std::string(status["user"]["profile_image_url"].string()), nullptr,
          "zept-demo://item/" + std::to_string(status["id"].longLongValue()));
      items().push_back(Value(std::static_pointer_cast<NSObject>(item)));
    }
  }
  std::string titleForEmpty() override { return empty ? "Nothing here" : std::string(); }
  std::string subtitleForEmpty() override { return empty ? "No statuses yet." : std::string(); }
  std::string titleForLoading(bool refreshing) override {
    return silentLoading ? std::string() : ULListDataSource::titleForLoading(refreshing);
  }

  bool empty = true;
  bool silentLoading = false;

 private:
  std::shared_ptr<ChannelStatusesModel> statuses_;
};

// The statuses screen: its model is made on first use from the server address below.
class StatusesScreen : public ULTableViewController {
  NS_CLASS(StatusesScreen, ULTableViewController)

 public:
  static std::string& serverBase() {
    static std::string base;
    return base;
  }
  static int& channel() {
    static int number = 101;
    return number;
  }

  void createModel() override {
    auto model = std::make_shared<ChannelStatusesModel>(serverBase(), channel());
    auto source = std::make_shared<ChannelStatusesDataSource>(model);
    source->silentLoading = silentLoading;
    setDataSource(source);
  }
  std::shared_ptr<UITableViewDelegate> createDelegate() override {
    return ULTableViewNetworkEnabledDelegate::create(self<ULTableViewController>(), true, true);
  }
  // After the last page the footer stays idle.
  std::optional<bool> shouldLoadAtScrollRatio(CGFloat ratio) override {
    if (auto m = statuses(); m && m->hasNoMore()) return false;
    return std::nullopt;
  }

  std::shared_ptr<ChannelStatusesModel> statuses() {
    return dataSource() ? std::dynamic_pointer_cast<ChannelStatusesModel>(dataSource()->model())
                        : nullptr;
  }
  std::shared_ptr<ULTableViewNetworkEnabledDelegate> networkDelegate() {
    return std::dynamic_pointer_cast<ULTableViewNetworkEnabledDelegate>(tableDelegate());
  }

  static inline bool silentLoading = false;
};

// The item screen a row opens.
class StatusItemScreen : public ULViewController {
  NS_CLASS(StatusItemScreen, ULViewController)
 public:
  static std::shared_ptr<StatusItemScreen> initWithId(long long itemId, const ValueDictionary&) {
    auto screen = std::make_shared<StatusItemScreen>();
    screen->itemId = itemId;
    return screen;
  }
  long long itemId = 0;
};
