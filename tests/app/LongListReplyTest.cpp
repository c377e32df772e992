// A seminar list far longer than a page, from the local content server: the list shows its
// first page, and the screen with all it holds goes once the reader leaves it by the bar's back
// button (and the application's memory warning then finds nothing of it).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AppTestSupport.h"
#include "Foundation/NSUserDefaults.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UITableView.h"
#include "core/StoredKeys.h"
#include "model/NSSeminar.h"
#include "screens/reading/ChannelViewController.h"
#include "support/ui/ScreenDriver.h"
#include "ui/widgets/UINaviComView.h"

using namespace apptest;

namespace {

class LongListReplyTest : public AppTest {};

// `count` seminars, newest first; the first one's description is `description`.
std::string seminarReply(int count, const std::string& description) {
  std::string reply = "[";
  for (int i = 0; i < count; ++i) {
    int id = count - i;
    reply += (i ? "," : "") + std::string(R"({"Id":)") + std::to_string(id) +
             R"(,"c_eventName":"研讨第)" + std::to_string(id) + R"(期","c_eventDescription":")" +
             (i == 0 ? description : "门店运营经验分享。") +
             R"(","c_eventStart_dt":"2013-06-20 14:00:00","c_eventEnd_dt":"2013-06-20 16:00:00",)"
             R"("c_status":1,"c_type":1,"host":[],"dialogsub":[],"tip":[]})";
  }
  return reply + "]";
}

TEST_F(LongListReplyTest, AListOfManyPagesShowsItsFirstAndLeavingLetsTheScreenGo) {
  std::string description;
  for (int i = 0; i < 20000; ++i) description += "会员分层与复购提升。";
  server.script("/Dialog/GetDialogList.aspx",
                zept::server::EndpointScript::replyWith(seminarReply(400, description)));
  storeClientKey();
  NSUserDefaults::standardUserDefaults()->setBool(true, kShowListHelpKey);
  launch();
  ASSERT_TRUE(waitFor([&] { return startedUp(); }));
  advance(3);

  ASSERT_TRUE(tapTile("在线研讨会"));
  auto list = std::dynamic_pointer_cast<ChannelViewController>(
      app->navigationController()->topViewController());
  ASSERT_TRUE(list);
  ASSERT_TRUE(advanceUntil([&] {
    return !server.requests("/Dialog/GetDialogList.aspx").empty() && list->statusCount() > 0;
  }));
  advance(1);
  app->window()->layoutIfNeeded();
  // One page of the 400: the newest 20, the first with its long description cut to three lines.
  EXPECT_EQ(list->statusCount(), 20);
  auto first = list->statuses()->objectAtIndex(0).object<NSSeminar>();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->seminarId, 400);
  auto table = list->dataTableView();
  ASSERT_TRUE(table);
  std::string shown = table->dump();
  EXPECT_NE(shown.find("研讨第400期"), std::string::npos);
  EXPECT_EQ(shown.find("研讨第380期"), std::string::npos);

  std::weak_ptr<ChannelViewController> screen = list;
  if (auto help = app->window()->viewWithTag(ChannelViewController::kHelpTag)) {
    ASSERT_TRUE(ScreenDriver::tap(help));
    advance(0.5);
  }
  auto back = list->naviBarView() ? list->naviBarView()->viewWithTag(1) : nullptr;
  list.reset();
  table.reset();
  first.reset();
  ASSERT_TRUE(back);
  ASSERT_TRUE(ScreenDriver::tap(back));
  advance(1);
  back.reset();
  EXPECT_NE(app->navigationController()->topViewController(), screen.lock());
  EXPECT_TRUE(screen.expired()) << screen.use_count();
  EXPECT_TRUE(UIApplicationDriver::receiveMemoryWarning());
  advance(1);
  EXPECT_TRUE(screen.expired());
}

}  // namespace
