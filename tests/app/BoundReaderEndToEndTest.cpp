// A reader binds a platform account in the running app against the local servers, as
// scripts/run serves them: through the platform's sign-in page in the web view (a wrong
// password, the cancel button, the remembered account name, the follow switch), the action that
// asked goes on, an expired token asks to bind again, and the bound account, a profile and a
// timeline look as their goldens do; the two servers are one world for the comments, reposts and
// counts a reader sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "AppTestSupport.h"
#include "BoundReaderFixture.h"
#include "PlatformBeside.h"
#include "UIKit/UIAlertView.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImagePickerController.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UISavedPhotosAlbum.h"
#include "UIKit/UISwitch.h"
#include "UIKit/UITableView.h"
#include "UIKit/UIWebView.h"
#include "core/StoredKeys.h"
#include "core/UIFilePath.h"
#include "model/NSTopic.h"
#include "model/Status.h"
#include "model/User.h"
#include "net/api/KeychainUtils.h"
#include "net/api/NSWeiBoNet.h"
#include "net/api/WBEngine.h"
#include "screens/reading/ChannelViewController.h"
#include "screens/reading/UIChannelBaseViewCtrl.h"
#include "screens/reading/UIContentView.h"
#include "screens/reading/UITabContentView.h"
#include "screens/seminar/NSCompanyInfoViewCtrl.h"
#include "screens/seminar/UISeminarBaseView.h"
#include "screens/seminar/UISeminarToolViewCtrl.h"
#include "screens/social/UIMsgViewCtrl.h"
#include "screens/social/UITabWriteViewCtrl.h"
#include "server/DemoData.h"
#include "support/ui/GoldenImage.h"
#include "ui/feed/UIHomeViewCell.h"
#include "ui/framework/ScreenOpeners.h"
#include "ui/widgets/UINaviComView.h"

using namespace apptest;

namespace {

TEST_F(BoundReaderTest, ARepostFromTheItemsMenuShowsInTheItemsRepostsTab) {
  auto detail = openFirstNewsItem();
  ASSERT_TRUE(detail) << shown();
  // The item's tabs lie below the screen until the reader scrolls the item up.
  ASSERT_TRUE(scrollToComments(detail)) << shown();
  auto tabs = detail->headContentView();
  settle(1);

  // 转发微博 from the item's menu asks to bind; bound, its composer opens.
  for (int tries = 0; tries < 2 && !buttonShowing(app->window(), "tapRet"); ++tries) {
    ASSERT_TRUE(ScreenDriver::tap(buttonShowing(app->window(), "toolBarBtn")));
    settle(0.5);
  }
  ASSERT_TRUE(ScreenDriver::tap(buttonShowing(app->window(), "tapRet")));
  bindFromPrompt();
  std::shared_ptr<UIMsgViewCtrl> composer;
  ASSERT_TRUE(settleUntil([&] {
    composer = std::dynamic_pointer_cast<UIMsgViewCtrl>(front());
    return composer != nullptr;
  })) << shown();
  const std::string words = "值得一读的转发";
  if (!composer->textV()->isFirstResponder()) {
    ASSERT_TRUE(ScreenDriver::tap(composer->textV()));
  }
  ASSERT_TRUE(ScreenDriver::typeText(words));
  ASSERT_TRUE(ScreenDriver::tap(composer->sendButton()));
  // The composer closes as it sends: the request reaches the server a moment later.
  ASSERT_TRUE(settleUntil([&] {
    return front() != composer && server.requests("/Operates/StatusesRepost.aspx").size() == 1u;
  })) << shown();

  // The reposts tab lists it, by the bound account, from the platform.
  ASSERT_TRUE(ScreenDriver::tap(tabs->viewWithTag(2))) << shown();
  EXPECT_TRUE(settleUntil([&] { return shows("阅读者小周: " + words); })) << shown();
  auto asked = platform->server->requests("/2/statuses/repost_timeline.json");
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back().status, 200);
  // The tab's title counts the reposts as the item does, this one among them.
  auto title = [&] {
    auto button = std::dynamic_pointer_cast<UIButton>(tabs->viewWithTag(2));
    return button ? button->titleForState(UIControlStateNormal).value_or("") : std::string();
  };
  auto item = std::dynamic_pointer_cast<Status>(detail->contentCell()->weiboitem());
  ASSERT_TRUE(item);
  EXPECT_GE(item->retweetsCount, 1);
  settle(1);
  EXPECT_EQ(title(), "转发:" + std::to_string(item->retweetsCount)) << shown();
}

// The two servers are one world: the reader's comment and repost on a news item stay listed
// when the channel is pulled down and the item opened again and pulled down (its lists come from
// the platform), and the lists hold as many as the content server counts for the item.
TEST_F(BoundReaderTest, ACommentAndARepostStayListedAndTheCountsAgreeWithTheLists) {
  auto detail = openFirstNewsItem();
  ASSERT_TRUE(detail) << shown();
  auto list = std::dynamic_pointer_cast<UIChannelBaseViewCtrl>(front());
  ASSERT_TRUE(list);
  auto opened = std::dynamic_pointer_cast<Status>(detail->contentCell()->weiboitem());
  ASSERT_TRUE(opened);
  const int64_t id = opened->statusId;

  // The comment, binding first; then the repost from the item's button.
  ASSERT_TRUE(ScreenDriver::tap(actionButton(detail, "conComment")));
  bindFromPrompt();
  const std::string words = "这条评论一直都在";
  auto composer = composerTakingTyping(words);
  ASSERT_TRUE(composer);
  ASSERT_TRUE(ScreenDriver::tap(composer->sendButton()));
  ASSERT_TRUE(settleUntil([&] { return front() != composer; })) << shown();
  ASSERT_TRUE(scrollToComments(detail)) << shown();
  ASSERT_TRUE(settleUntil([&] { return shows("阅读者小周: " + words); })) << shown();
  // Back to the top of the item, to its repost button.
  ASSERT_TRUE(ScreenDriver::drag(detail, CGPointMake(0, 200)));
  settle(1);
  const std::string repost = "转给同行看看";
  ASSERT_TRUE(ScreenDriver::tap(actionButton(detail, "conRetweet")));
  composer = composerTakingTyping(repost);
  ASSERT_TRUE(composer);
  ASSERT_TRUE(ScreenDriver::tap(composer->sendButton()));
  ASSERT_TRUE(settleUntil([&] {
    auto sent = server.requests("/Operates/StatusesRepost.aspx");
    return front() != composer && sent.size() == 1u && sent[0].status == 200;
  })) << shown();

  // Back in the list, which the reader pulls down.
  for (int taps = 0; taps < 3 && list->contentView(); ++taps) {
    ASSERT_TRUE(ScreenDriver::tap(detail->toolBar()->viewWithTag(UINaviComView::kReturnTag)));
    settleUntil([&] { return !list->contentView(); }, 8);
  }
  ASSERT_FALSE(list->contentView()) << shown();
  auto pages = [&] {
    auto asked = server.requests("/Channels/Channel.aspx");
    for (const auto& r : server.requests("/Channels/ChannelV2.aspx")) asked.push_back(r);
    return asked;
  };
  const size_t before = pages().size();
  ASSERT_TRUE(ScreenDriver::drag(CGPointMake(160, 150), CGPointMake(160, 400), 0.5));
  ASSERT_TRUE(settleUntil([&] {
    auto asked = pages();
    return asked.size() > before && asked.back().status == 200;
  })) << shown();
  settle(1);
  // What the content server counts for the item now, as every list of it says.
  const zept::server::DemoStatus* counted = server.data().findStatus(id);
  ASSERT_TRUE(counted);
  const int comments = server.data().commentCount(counted->eid);
  const int reposts = server.data().repostCount(counted->eid);
  ASSERT_GT(comments, 20);  // more than a page
  ASSERT_EQ(reposts, 1);

  // The item opened again and pulled down: the platform lists, page after page, the comments the
  // content server counts, the reader's first; and the repost.
  ASSERT_TRUE(letGo(detail)) << shown();
  std::shared_ptr<UITableViewCell> row;
  for (const auto& cell : list->dataTableView()->visibleCells())
    for (const auto& sub : cell->contentView()->subviews())
      if (auto view = std::dynamic_pointer_cast<UIHomeViewCell>(sub))
        if (auto s = std::dynamic_pointer_cast<Status>(view->weiboitem()); s && s->statusId == id)
          row = cell;
  ASSERT_TRUE(row) << shown();
  // The first page a platform that did not know the content server's comments answered, as the
  // item's comment cache keeps it: an empty list hides nothing.
  std::ofstream(UIFilePath::cacheCommentPath(std::to_string(id)), std::ios::trunc)
      << R"({"comments":[],"next_cursor":0,"total_number":0})";
  auto listedFromPlatform = [&](size_t asked) {
    return settleUntil(
        [&] {
          auto all = platform->server->requests("/2/comments/show.json");
          return all.size() > asked && all.back().status == 200 && detail->commentArray() &&
                 !detail->commentArray()->empty() && !detail->isInLoad();
        },
        400);
  };
  size_t asked = platform->server->requests("/2/comments/show.json").size();
  ASSERT_TRUE(ScreenDriver::tap(row));
  ASSERT_TRUE(
      settleUntil([&] { return list->contentView() && list->contentView()->ctableView(); }));
  detail = list->contentView();
  tapAwayHelp();
  ASSERT_TRUE(listedFromPlatform(asked)) << shown();
  EXPECT_EQ(detail->commentArray()->front()->text, words);
  asked = platform->server->requests("/2/comments/show.json").size();
  ASSERT_TRUE(ScreenDriver::drag(CGPointMake(160, 150), CGPointMake(160, 400), 0.5));
  ASSERT_TRUE(listedFromPlatform(asked)) << shown();
  EXPECT_EQ(detail->commentArray()->front()->text, words);
  ASSERT_TRUE(ScreenDriver::drag(CGPointMake(160, 400), CGPointMake(160, 250), 0.3));
  settle(1);
  EXPECT_TRUE(shows("阅读者小周: " + words)) << shown();
  // Later pages come as the reader drags to the end of the comments.
  for (int drags = 0; drags < 12 && int(detail->commentArray()->size()) < comments; ++drags) {
    const size_t shownNow = detail->commentArray()->size();
    const size_t pagesAsked = platform->server->requests("/2/comments/show.json").size();
    ASSERT_TRUE(ScreenDriver::drag(CGPointMake(160, 400), CGPointMake(160, 100), 0.3));
    auto grew = [&] { return detail->commentArray()->size() > shownNow; };
    // A drag short of the end asks for nothing; one that asked waits for the page, however
    // slowly a busy machine brings it.
    if (!settleUntil(grew, 40) &&
        platform->server->requests("/2/comments/show.json").size() > pagesAsked)
      settleUntil(grew, 400);
  }
  EXPECT_EQ(int(detail->commentArray()->size()), comments) << shown();
  // The last page lands below what is shown once the list has come to rest: the reader drags
  // on to the end of the list.
  for (int drags = 0; drags < 4 && !shows("已经是最后一条"); ++drags) {
    ASSERT_TRUE(ScreenDriver::drag(CGPointMake(160, 400), CGPointMake(160, 100), 0.3));
    settleUntil([&] { return shows("已经是最后一条"); }, 40);
  }
  EXPECT_TRUE(shows("已经是最后一条")) << shown();

  auto tabs = detail->headContentView();
  ASSERT_TRUE(tabs);
  // Once the list has come to rest (a tap on a moving list only stops it).
  auto reposted = [&] { return detail->retweetArray() && !detail->retweetArray()->empty(); };
  for (int taps = 0; taps < 3 && !reposted(); ++taps) {
    settle(2);
    ASSERT_TRUE(ScreenDriver::tap(tabs->viewWithTag(2))) << shown();
    settleUntil(reposted, 200);
  }
  ASSERT_TRUE(reposted()) << shown();
  EXPECT_EQ(int(detail->retweetArray()->size()), reposts);
  for (int drags = 0; drags < 10 && !shows("阅读者小周: " + repost); ++drags) {
    ASSERT_TRUE(ScreenDriver::drag(CGPointMake(160, 150), CGPointMake(160, 350), 0.3));
    settle(1);
  }
  EXPECT_TRUE(shows("阅读者小周: " + repost)) << shown();
}

// A comment on a seminar's question shows under it, from the platform, and again when the
// question is opened again.
TEST_F(BoundReaderTest, ACommentOnASeminarQuestionShowsUnderItAndWhenItIsOpenedAgain) {
  ASSERT_TRUE(tapTile("在线研讨会"));
  auto channel = frontAs<ChannelViewController>();
  ASSERT_TRUE(channel) << shown();
  ASSERT_TRUE(settleUntil([&] { return channel->statusCount() > 0; })) << shown();
  tapAwayHelp();
  ASSERT_TRUE(ScreenDriver::tapText("母婴门店会员运营实战")) << shown();
  ASSERT_TRUE(frontAs<UISeminarToolViewCtrl>()) << shown();
  settle(1);
  ASSERT_TRUE(ScreenDriver::tapText("热门讨论")) << shown();
  // The discussions' list, shown once its rows came.
  std::shared_ptr<UISeminarBaseView> questions;
  std::function<void(const std::shared_ptr<UIView>&)> look = [&](const std::shared_ptr<UIView>& v) {
    if (!v || v->isHidden()) return;
    auto found = std::dynamic_pointer_cast<UISeminarBaseView>(v);
    if (found && found->ctableView() && !found->ctableView()->visibleCells().empty())
      questions = found;
    for (const auto& sub : v->subviews()) look(sub);
  };
  ASSERT_TRUE(settleUntil([&] {
    look(app->window());
    return questions != nullptr;
  })) << shown();
  auto openFirst = [&] {
    settle(1);
    tapAwayHelp();
    auto opened = [&] {
      return questions->contentView() && questions->contentView()->ctableView();
    };
    // The first question's row (the list opens with a line about the seminar's papers), on its
    // margin, clear of the follow button.  The list's help picture may come up after the rows
    // (on a busy machine, after the first tap): a tap it takes away is tapped again.
    for (int tries = 0; tries < 3 && !opened(); ++tries) {
      tapAwayHelp();
      for (const auto& cell : questions->ctableView()->visibleCells()) {
        const auto& inside = cell->contentView()->subviews();
        if (std::none_of(inside.begin(), inside.end(), [](const auto& v) {
              return std::dynamic_pointer_cast<UIHomeViewCell>(v) != nullptr;
            }))
          continue;
        EXPECT_TRUE(ScreenDriver::tap(cell->convertPointToView(CGPointMake(6, 40), nullptr)));
        break;
      }
      settleUntil(opened, tries < 2 ? 40 : 120);
    }
    EXPECT_TRUE(opened()) << shown();
    tapAwayHelp();
    return questions->contentView();
  };
  auto detail = openFirst();
  ASSERT_TRUE(detail);
  auto item = std::dynamic_pointer_cast<Status>(detail->contentCell()->weiboitem());
  ASSERT_TRUE(item);
  const int comments = item->commentsCount, reposts = item->retweetsCount;

  ASSERT_TRUE(ScreenDriver::tap(actionButton(detail, "conComment"))) << shown();
  bindFromPrompt();
  const std::string words = "我们店也在做会员日";
  auto composer = composerTakingTyping(words);
  ASSERT_TRUE(composer);
  ASSERT_TRUE(ScreenDriver::tap(composer->sendButton()));
  EXPECT_TRUE(settleUntil([&] { return front() != composer && shows("阅读者小周: " + words); }))
      << shown();
  ASSERT_EQ(server.requests("/Dialog/DialogComment.aspx").size(), 1u);
  // A seminar comment answers as a repost with comment does: it counts as a comment only.
  EXPECT_EQ(item->commentsCount, comments + 1);
  EXPECT_EQ(item->retweetsCount, reposts);

  // A repost with 同时评论 counts as both, in the tabs too, with the comments' tab still shown.
  ASSERT_TRUE(ScreenDriver::tap(actionButton(detail, "conRetweet"))) << shown();
  const std::string reposted = "会员日值得一试";
  auto repost = composerTakingTyping(reposted);
  ASSERT_TRUE(repost);
  ASSERT_TRUE(ScreenDriver::tap(repost->sametimeButton()));
  ASSERT_TRUE(ScreenDriver::tap(repost->sendButton()));
  ASSERT_TRUE(settleUntil([&] {
    return front() != repost && server.requests("/Dialog/DialogRepost.aspx").size() == 1u;
  })) << shown();
  settle(2);
  item = std::dynamic_pointer_cast<Status>(detail->contentCell()->weiboitem());
  ASSERT_TRUE(item);
  EXPECT_EQ(item->retweetsCount, reposts + 1);
  EXPECT_EQ(item->commentsCount, comments + 2);
  auto tabTitle = [&](long tag) {
    auto button = std::dynamic_pointer_cast<UIButton>(detail->headContentView()->viewWithTag(tag));
    return button ? button->titleForState(UIControlStateNormal).value_or("") : std::string();
  };
  ASSERT_TRUE(detail->headContentView());
  EXPECT_EQ(tabTitle(2), "转发:" + std::to_string(reposts + 1)) << shown();
  EXPECT_EQ(tabTitle(3), "评论:" + std::to_string(comments + 2)) << shown();

  // Closed and opened again: the platform lists it.
  for (int taps = 0; taps < 3 && questions->contentView(); ++taps) {
    ASSERT_TRUE(ScreenDriver::tap(detail->toolBar()->viewWithTag(UINaviComView::kReturnTag)));
    settleUntil([&] { return !questions->contentView(); }, 8);
  }
  ASSERT_FALSE(questions->contentView()) << shown();
  const size_t asked = platform->server->requests("/2/comments/show.json").size();
  ASSERT_TRUE(letGo(detail)) << shown();
  detail = openFirst();
  ASSERT_TRUE(detail);
  EXPECT_TRUE(settleUntil(
      [&] {
        return platform->server->requests("/2/comments/show.json").size() > asked &&
               shows("阅读者小周: " + words);
      },
      400))
      << shown();
}

// The item's own repost or comment button asks to bind; bound, its composer opens by itself
// with the keyboard up, and what the reader types goes into it.
TEST_F(BoundReaderTest, TheItemsRepostButtonOpensItsComposerOnceBound) {
  auto detail = openFirstNewsItem();
  ASSERT_TRUE(detail) << shown();
  ASSERT_TRUE(ScreenDriver::tap(actionButton(detail, "conRetweet")));
  bindFromPrompt();
  auto composer = composerTakingTyping("转发一下");
  ASSERT_TRUE(composer);
  ASSERT_TRUE(ScreenDriver::tap(composer->sendButton()));
  EXPECT_TRUE(settleUntil([&] {
    return server.requests("/Operates/StatusesRepost.aspx").size() == 1u && front() != composer;
  })) << shown();
}

TEST_F(BoundReaderTest,
       TheItemsCommentButtonOpensItsComposerOnceBoundAndTheCommentShowsUnderTheAccountsName) {
  auto detail = openFirstNewsItem();
  ASSERT_TRUE(detail) << shown();
  ASSERT_TRUE(ScreenDriver::tap(actionButton(detail, "conComment")));
  bindFromPrompt();
  const std::string words = "绑定后直接评论";
  auto composer = composerTakingTyping(words);
  ASSERT_TRUE(composer);
  ASSERT_TRUE(ScreenDriver::tap(composer->sendButton()));
  // At the top of the item's comments, under the platform's name of the account.
  ASSERT_TRUE(settleUntil([&] { return front() != composer; })) << shown();
  ASSERT_TRUE(scrollToComments(detail)) << shown();
  EXPECT_TRUE(settleUntil([&] { return shows("阅读者小周: " + words); })) << shown();
  EXPECT_FALSE(shows("微博用户")) << shown();
}

// What the reader wrote is counted at once: the tab over the new comment and, after a repost,
// the reposts tab, without the item being opened again.
TEST_F(BoundReaderTest, TheDetailsCountsTakeACommentAndARepostAsSoonAsTheServerTookThem) {
  auto detail = openFirstNewsItem();
  ASSERT_TRUE(detail) << shown();
  ASSERT_TRUE(scrollToComments(detail)) << shown();
  auto tabs = detail->headContentView();
  // Back to the top of the item, to its buttons.
  ASSERT_TRUE(ScreenDriver::drag(detail, CGPointMake(0, 200)));
  settle(1);
  auto item = std::dynamic_pointer_cast<Status>(detail->contentCell()->weiboitem());
  ASSERT_TRUE(item);
  const int comments = item->commentsCount, reposts = item->retweetsCount;
  auto title = [&](int tag) {
    auto button = std::dynamic_pointer_cast<UIButton>(tabs->viewWithTag(tag));
    return button ? button->titleForState(UIControlStateNormal).value_or("") : std::string();
  };
  ASSERT_EQ(title(3), "评论:" + std::to_string(comments));

  ASSERT_TRUE(ScreenDriver::tap(actionButton(detail, "conComment")));
  bindFromPrompt();
  const std::string words = "计数跟上了吗";
  auto composer = composerTakingTyping(words);
  ASSERT_TRUE(composer);
  ASSERT_TRUE(ScreenDriver::tap(composer->sendButton()));
  ASSERT_TRUE(settleUntil([&] { return front() != composer; })) << shown();
  ASSERT_TRUE(scrollToComments(detail)) << shown();
  ASSERT_TRUE(settleUntil([&] { return shows("阅读者小周: " + words); })) << shown();
  settle(0.5);
  EXPECT_EQ(title(3), "评论:" + std::to_string(comments + 1)) << shown();
  ASSERT_TRUE(detail->commentArray());
  EXPECT_GE(item->commentsCount, static_cast<int>(detail->commentArray()->size()));
  ASSERT_TRUE(ScreenDriver::drag(detail, CGPointMake(0, 200)));
  settle(1);

  ASSERT_TRUE(ScreenDriver::tap(actionButton(detail, "conRetweet")));
  composer = composerTakingTyping("转发计数");
  ASSERT_TRUE(composer);
  ASSERT_TRUE(ScreenDriver::tap(composer->sendButton()));
  ASSERT_TRUE(settleUntil([&] {
    return front() != composer && server.requests("/Operates/StatusesRepost.aspx").size() == 1u &&
           server.requests("/Operates/StatusesRepost.aspx").back().status == 200;
  })) << shown();
  EXPECT_TRUE(settleUntil([&] { return title(2) == "转发:" + std::to_string(reposts + 1); }, 20))
      << title(2);
  // The comments stay shown, with their count.
  EXPECT_FALSE(detail->isShowRet());
  EXPECT_EQ(title(3), "评论:" + std::to_string(comments + 1));

  // A repost with 同时评论 ticked: the server lists its text among the comments too, and both
  // counts take it.
  ASSERT_TRUE(ScreenDriver::tap(actionButton(detail, "conRetweet")));
  composer = composerTakingTyping("转发也评论");
  ASSERT_TRUE(composer);
  ASSERT_TRUE(ScreenDriver::tap(composer->sametimeButton()));
  ASSERT_TRUE(ScreenDriver::tap(composer->sendButton()));
  ASSERT_TRUE(settleUntil([&] {
    auto sent = server.requests("/Operates/StatusesRepost.aspx");
    return front() != composer && sent.size() == 2u && sent.back().status == 200;
  })) << shown();
  ASSERT_TRUE(scrollToComments(detail)) << shown();
  EXPECT_TRUE(settleUntil([&] { return shows("阅读者小周: 转发也评论"); }, 20)) << shown();
  EXPECT_EQ(title(2), "转发:" + std::to_string(reposts + 2));
  EXPECT_EQ(title(3), "评论:" + std::to_string(comments + 2));
  const zept::server::DemoStatus* counted = server.data().findStatus(item->statusId);
  ASSERT_TRUE(counted);
  EXPECT_EQ(server.data().commentCount(counted->eid), comments + 2);

  // Closed, and the channel opened again from the home screen: its cached page counts them.
  ASSERT_TRUE(ScreenDriver::tap(detail->toolBar()->viewWithTag(UINaviComView::kReturnTag)));
  settle(1);
  app->navigationController()->popToRootViewControllerAnimated(false);
  settle(0.5);
  ASSERT_TRUE(tapTile("要闻")) << shown();
  std::shared_ptr<ChannelViewController> again;
  StatusPtr listed;
  ASSERT_TRUE(settleUntil([&] {
    again = std::dynamic_pointer_cast<ChannelViewController>(front());
    if (!again) return false;
    for (const auto& entry : *again->statuses())
      if (auto s = entry.object<Status>(); s && s->statusId == item->statusId) listed = s;
    return listed != nullptr;
  })) << shown();
  EXPECT_NE(listed, item);
  EXPECT_EQ(listed->commentsCount, comments + 2);
  EXPECT_EQ(listed->retweetsCount, reposts + 2);
}

// 参与话题 on a topic from the topic list: the composer names the topic above an empty text, and
// the post the server takes carries the topic once, in front of what the reader typed.
TEST_F(BoundReaderTest, TakingPartInATopicPostsTheTopicOnceBeforeTheReadersWords) {
  ASSERT_TRUE(bindFromMyStatuses());
  app->navigationController()->popToRootViewControllerAnimated(false);
  settle(0.5);
  ASSERT_TRUE(tapTile("热门话题")) << shown();
  std::shared_ptr<ChannelViewController> topics;
  ASSERT_TRUE(settleUntil([&] {
    topics = std::dynamic_pointer_cast<ChannelViewController>(front());
    return topics && topics->statusCount() > 0;
  })) << shown();
  tapAwayHelp();
  auto topic = topics->statuses()->objectAtIndex(0).object<NSTopic>();
  ASSERT_TRUE(topic);
  ASSERT_FALSE(topic->name.empty());
  // The first topic's row (the list may lead with a banner row).
  std::shared_ptr<UIView> row;
  for (const auto& cell : topics->dataTableView()->visibleCells())
    if (!row && cell->dump().find(" " + topic->name + " ") != std::string::npos) row = cell;
  ASSERT_TRUE(row) << shown();
  ASSERT_TRUE(ScreenDriver::tap(row));
  std::shared_ptr<ChannelViewController> timeline;
  ASSERT_TRUE(settleUntil([&] {
    timeline = std::dynamic_pointer_cast<ChannelViewController>(front());
    return timeline && timeline != topics;
  })) << shown();
  tapAwayHelp();
  auto join = buttonTitled(app->window(), "参与话题");
  ASSERT_TRUE(join) << shown();
  ASSERT_TRUE(ScreenDriver::tap(join));
  auto writer = frontAs<UITabWriteViewCtrl>();
  ASSERT_TRUE(writer) << shown();
  settle(1);
  EXPECT_EQ(writer->bodyTextView()->text(), "");
  EXPECT_NE(shown().find(topic->name), std::string::npos) << shown();

  const std::string words = "我也来说两句";
  if (!writer->bodyTextView()->isFirstResponder())
    ASSERT_TRUE(ScreenDriver::tap(writer->bodyTextView()));
  ASSERT_TRUE(ScreenDriver::typeText(words));
  ASSERT_TRUE(ScreenDriver::tap(writer->rightBtn()));
  ASSERT_TRUE(settleUntil([&] {
    auto asked = server.requests("/Operates/StatusesUpdate.aspx");
    return front() != writer && asked.size() == 1u && asked.back().status == 200;
  })) << shown();
  auto posted = server.postedStatuses();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].content, "#" + topic->name + "# " + words);
}

TEST_F(BoundReaderTest, AFavouriteShowsInTheFavouritesTileAndLeavesItWhenRemoved) {
  auto detail = openFirstNewsItem();
  ASSERT_TRUE(detail) << shown();
  const std::string words = firstWords(detail);
  ASSERT_FALSE(words.empty()) << shown();
  favouriteBindingFirst(detail);

  auto nav = app->navigationController();
  // The pages of 我的收藏 asked for, and of those the server answered.
  auto favouritePages = [&](bool answered) {
    size_t n = 0;
    for (const char* path : {"/Channels/Channel.aspx", "/Channels/ChannelV2.aspx"})
      for (const auto& r : server.requests(path))
        if (r.paramOr("channel_id") == "5" && (!answered || r.status == 200)) ++n;
    return n;
  };
  auto goHomeAndOpenFavourites = [&] {
    goHome();
    ASSERT_TRUE(tapTile("我的收藏"));
    ASSERT_TRUE(settleUntil([&] { return front() != nav->viewControllers().front(); }));
    settle(2);
  };
  goHomeAndOpenFavourites();
  ASSERT_TRUE(settleUntil([&] { return shows(words); })) << words << "\n" << shown();

  // Opened from 我的收藏, the item's button takes it out; the list no longer has it.
  auto list = std::dynamic_pointer_cast<UIChannelBaseViewCtrl>(front());
  ASSERT_TRUE(list && list->dataTableView());
  tapAwayHelp();
  ASSERT_TRUE(ScreenDriver::tap(list->dataTableView()->visibleCells().front()));
  ASSERT_TRUE(settleUntil([&] {
    return list->contentView() && list->contentView()->contentCell() &&
           list->contentView()->ctableView();
  }));
  tapAwayHelp();
  ASSERT_TRUE(ScreenDriver::tap(actionButton(list->contentView(), "conFavS"))) << shown();
  // The removal answered: a list asked for before then could be read before the removal.
  ASSERT_TRUE(settleUntil([&] {
    auto removals = server.requests("/Operates/FavoritesDestroy.aspx");
    return !removals.empty() && removals.back().status == 200;
  })) << shown();
  // Only a page asked for after the removal was answered leaves the item out: one under way
  // meanwhile may have been read before it.
  const size_t pages = favouritePages(false);
  goHomeAndOpenFavourites();
  ASSERT_TRUE(settleUntil([&] { return favouritePages(true) > pages; })) << shown();
  // Served is not yet shown: the reply reaches the list in real time, on a busy machine later.
  EXPECT_TRUE(settleUntil([&] { return !shows(words); })) << shown();
}

// A favourite taken out in its detail, opened from 我的收藏: the item's first words and id, and
// the favourites list.
struct FavouriteTakenOut {
  std::string words;
  std::string item;
  std::shared_ptr<UIChannelBaseViewCtrl> list;
};

class FavouriteLeftTest : public BoundReaderTest {
 protected:
  size_t favouritePagesAnswered() const {
    size_t n = 0;
    for (const auto& r : server.requests("/Channels/Channel.aspx"))
      if (r.paramOr("channel_id") == "5" && r.status == 200) ++n;
    return n;
  }
  void openFavourites() {
    const size_t pages = favouritePagesAnswered();
    ASSERT_TRUE(tapTile("我的收藏"));
    auto nav = app->navigationController();
    ASSERT_TRUE(settleUntil([&] {
      return front() != nav->viewControllers().front() && favouritePagesAnswered() > pages;
    })) << shown();
    settle(2);
  }
  bool stillAFavourite(const std::string& item) const {
    const auto& favourites = NSWeiBoNet::getNetEngine()->favoriteList();
    return std::find(favourites.begin(), favourites.end(), item) != favourites.end();
  }
  // The reader favourites the first news item, opens it from 我的收藏 and takes it out there;
  // the server does it at once and holds the rest of its answer back until released.
  void takeOutWithTheAnswerHeld(FavouriteTakenOut& out) {
    auto detail = openFirstNewsItem();
    ASSERT_TRUE(detail) << shown();
    out.words = firstWords(detail);
    ASSERT_FALSE(out.words.empty()) << shown();
    out.item = std::to_string(
        std::dynamic_pointer_cast<Status>(detail->contentCell()->weiboitem())->statusId);
    favouriteBindingFirst(detail);
    goHome();
    ASSERT_TRUE(letGo(detail));
    openFavourites();
    ASSERT_TRUE(settleUntil([&] { return shows(out.words); })) << out.words << "\n" << shown();

    out.list = std::dynamic_pointer_cast<UIChannelBaseViewCtrl>(front());
    ASSERT_TRUE(out.list && out.list->dataTableView());
    tapAwayHelp();
    ASSERT_TRUE(ScreenDriver::tap(out.list->dataTableView()->visibleCells().front()));
    ASSERT_TRUE(settleUntil([&] {
      return out.list->contentView() && out.list->contentView()->contentCell() &&
             out.list->contentView()->ctableView();
    }));
    tapAwayHelp();
    server.script("/Operates/FavoritesDestroy.aspx",
                  zept::server::EndpointScript::paced(2).forRequests(1));
    answerHeld.emplace();
    ASSERT_TRUE(ScreenDriver::tap(actionButton(out.list->contentView(), "conFavS"))) << shown();
    ASSERT_TRUE(settleUntil([&] {
      auto removals = server.requests("/Operates/FavoritesDestroy.aspx");
      return !removals.empty() && removals.back().status == 200;
    })) << shown();
    ASSERT_TRUE(stillAFavourite(out.item));
  }
  // The rest of the removal's answer, which the reader's time ran on without.
  void releaseTheAnswer() {
    answerHeld.reset();
    server.releaseSilent();
  }
  std::optional<MainLoop::ClockRunsOn> answerHeld;
};

// Closing the detail does not give the removal up: the answer, when it comes, takes the row out
// of the list on screen, and 我的收藏 opened again does not bring it back.
TEST_F(FavouriteLeftTest, AFavouriteTakenOutJustBeforeClosingItsDetailLeavesTheListOnScreen) {
  FavouriteTakenOut out;
  takeOutWithTheAnswerHeld(out);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(ScreenDriver::tap(buttonShowing(app->window(), "returnBtn"))) << shown();
  ASSERT_TRUE(settleUntil([&] { return !out.list->contentView(); })) << shown();
  EXPECT_TRUE(shows(out.words)) << shown();

  releaseTheAnswer();
  EXPECT_TRUE(settleUntil([&] { return !shows(out.words); })) << shown();
  EXPECT_FALSE(stillAFavourite(out.item));

  out.list.reset();
  goHome();
  openFavourites();
  EXPECT_FALSE(shows(out.words)) << shown();
}

// Gone home before the answer comes, the reader still has the item leave: the answer takes it
// out of the favourites and of the page 我的收藏 kept, so that it does not show there again.
TEST_F(FavouriteLeftTest, AFavouriteTakenOutJustBeforeGoingHomeStaysOutOfTheFavourites) {
  FavouriteTakenOut out;
  takeOutWithTheAnswerHeld(out);
  if (HasFatalFailure()) return;
  std::weak_ptr<UIChannelBaseViewCtrl> left = out.list;
  out.list.reset();
  goHome();
  ASSERT_TRUE(settleUntil([&] { return left.expired(); }));

  releaseTheAnswer();
  ASSERT_TRUE(settleUntil([&] { return !stillAFavourite(out.item); }));
  openFavourites();
  EXPECT_FALSE(shows(out.words)) << shown();
}

// A change of account on the phone: the reader favourites an item, logs out in 帐号管理 and
// binds another account; 我的收藏 then lists nothing of the first account, also when pulled
// down, and the item's detail shows it as no favourite of the new account.
TEST_F(BoundReaderTest, AfterLoggingOutAndBindingAnotherAccountNoFavouriteOfTheFirstShows) {
  auto detail = openFirstNewsItem();
  ASSERT_TRUE(detail) << shown();
  const std::string words = firstWords(detail);
  ASSERT_FALSE(words.empty()) << shown();
  const int64_t item =
      std::dynamic_pointer_cast<Status>(detail->contentCell()->weiboitem())->statusId;
  favouriteBindingFirst(detail);
  letGo(detail);

  auto nav = app->navigationController();
  // The first account's favourites, listed (and so kept for reading offline).
  goHome();
  ASSERT_TRUE(tapTile("我的收藏"));
  ASSERT_TRUE(settleUntil([&] { return shows(words); })) << words << "\n" << shown();
  tapAwayHelp();
  goHome();

  // A draft of a post, written as the first account, waits in the composer's keys.
  NSUserDefaults::standardUserDefaults()->setObject(Value("写给编辑部的草稿"), kWriteTextKey);

  // 帐号管理: 注 销, confirmed.
  ASSERT_NO_FATAL_FAILURE(logOut());
  EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->objectForKey(kWriteTextKey).isNil());

  // Another account binds from the same row.
  ASSERT_NO_FATAL_FAILURE(bindTheEditor());

  // 我的收藏 of the second account: nothing of the first, also once pulled down.
  const auto pagesBefore = server.requests("/Channels/Channel.aspx").size();
  ASSERT_TRUE(tapTile("我的收藏"));
  ASSERT_TRUE(settleUntil([&] {
    return front() != nav->viewControllers().front() &&
           server.requests("/Channels/Channel.aspx").size() > pagesBefore;
  })) << shown();
  settle(2);
  tapAwayHelp();
  EXPECT_FALSE(shows(words)) << shown();
  auto list = std::dynamic_pointer_cast<UIChannelBaseViewCtrl>(front());
  ASSERT_TRUE(list && list->dataTableView());
  EXPECT_EQ(list->dataTableView()->numberOfRowsInSection(0), 0) << shown();
  EXPECT_TRUE(NSWeiBoNet::getNetEngine()->favoriteList().empty());
  goHome();

  // The item, opened again from 要闻, is no favourite of this account.
  detail = openFirstNewsItem();
  ASSERT_TRUE(detail) << shown();
  ASSERT_EQ(std::dynamic_pointer_cast<Status>(detail->contentCell()->weiboitem())->statusId, item);
  EXPECT_TRUE(actionButton(detail, "conFav")) << shown();
  EXPECT_FALSE(actionButton(detail, "conFavS")) << shown();
}

TEST_F(BoundReaderTest, APostWithAPhotoReachesThePlatformAndShowsWithItsPhotoInTheReadersTimeline) {
  // A photo the reader took, in the album.
  UIGraphicsBeginImageContextWithOptions(CGSizeMake(400, 300), true, 1);
  UIColor::colorWithRed(0.2, 0.5, 0.8, 1)->setFill();
  UIRectFill(CGRectMake(0, 0, 400, 300));
  ASSERT_TRUE(UIImageWriteToSavedPhotosAlbum(UIGraphicsGetImageFromCurrentImageContext()));
  UIGraphicsEndImageContext();

  // 写微博 from an item's menu asks to bind; bound, the composer opens.
  auto detail = openFirstNewsItem();
  ASSERT_TRUE(detail) << shown();
  ASSERT_TRUE(settleUntil([&] { return buttonShowing(app->window(), "toolBarBtn") != nullptr; }))
      << shown();
  // The menu may open by itself as a first-use hint, a second after the detail's bar came;
  // each tap lets its menu's slide end.
  for (int tries = 0; tries < 3 && !buttonShowing(app->window(), "tapWrite"); ++tries) {
    ASSERT_TRUE(ScreenDriver::tap(buttonShowing(app->window(), "toolBarBtn")));
    settle(1);
  }
  ASSERT_TRUE(ScreenDriver::tap(buttonShowing(app->window(), "tapWrite")));
  bindFromPrompt();
  std::shared_ptr<UITabWriteViewCtrl> writer;
  ASSERT_TRUE(settleUntil([&] {
    writer = std::dynamic_pointer_cast<UITabWriteViewCtrl>(front());
    return writer != nullptr;
  })) << shown();

  const std::string words = "展会现场随手拍";
  if (!writer->bodyTextView()->isFirstResponder()) {
    ASSERT_TRUE(ScreenDriver::tap(writer->bodyTextView()));
  }
  ASSERT_TRUE(ScreenDriver::typeText(words));
  // The picture button opens the album; the photo tapped comes back to the composer.
  ASSERT_TRUE(ScreenDriver::tap(buttonShowing(writer->view(), "piclib"))) << shown();
  std::shared_ptr<UIImagePickerController> picker;
  ASSERT_TRUE(settleUntil([&] {
    picker = std::dynamic_pointer_cast<UIImagePickerController>(writer->modalViewController());
    return picker != nullptr;
  }));
  ASSERT_EQ(picker->files().size(), 1u);
  ASSERT_TRUE(ScreenDriver::tapLabel(lastPathComponent(picker->files()[0])));
  ASSERT_TRUE(settleUntil([&] { return !writer->modalViewController(); }));
  ASSERT_TRUE(ScreenDriver::tap(writer->rightBtn()));
  ASSERT_TRUE(settleUntil([&] { return front() != writer; })) << shown();
  // The photo goes up after the composer closes.
  ASSERT_TRUE(settleUntil([&] { return !server.postedStatuses().empty(); })) << shown();
  auto posted = server.postedStatuses();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].content, words);
  ASSERT_FALSE(posted[0].pictureBytes().empty());

  // Home, then 我的微博: the post with its photo, fetched from the platform.
  for (int i = 0; i < 4 && front() != app->navigationController()->viewControllers().front(); ++i) {
    ASSERT_TRUE(ScreenDriver::tap(buttonShowing(app->window(), "returnBtn"))) << shown();
    settle(1);
  }
  ASSERT_TRUE(tapTile("我的微博"));
  ASSERT_TRUE(settleUntil([&] { return shows(words); })) << shown();
  auto photoServed = [&] {
    for (const auto& r : platform->server->requests())
      if (r.path.starts_with("/pic/") && r.status == 200) return true;
    return false;
  };
  EXPECT_TRUE(settleUntil(photoServed)) << shown();
  // The post's row carries the photo's view beside its text.
  std::string dump = shown();
  size_t at = dump.find("text=\"" + words + "\"");
  ASSERT_NE(at, std::string::npos) << dump;
  size_t next = dump.find('\n', at) + 1;
  EXPECT_NE(dump.substr(next, dump.find('\n', next) - next).find("tag=45"), std::string::npos)
      << dump;
}

TEST_F(BoundReaderTest, AWrongPasswordGetsThePlatformsAnswerCancelLeadsBackAndTheNameIsKept) {
  // 我的微博 needs an account: its tile opens the platform's page at once.
  ASSERT_TRUE(tapTile("我的微博"));
  ASSERT_TRUE(settleUntil([&] { return PlatformBeside::dialog() != nullptr; }, 40)) << shown();
  ASSERT_TRUE(PlatformBeside::pageShown(settle));
  auto front0 = front();

  PlatformBeside::signIn("reader@zept.example", "wrong-pass");
  ASSERT_TRUE(settleUntil([&] {
    auto d = PlatformBeside::dialog();
    return d && !d->webView()->isLoading() && shows("帐号或密码错误");
  }));
  EXPECT_FALSE(NSWeiBoNet::isLoginedNoPrompt());
  // The account name typed was remembered ("needSaveAccount" is on) and fills the page again.
  auto user = std::dynamic_pointer_cast<UITextField>(
      PlatformBeside::dialog()->webView()->controlView("userId"));
  ASSERT_TRUE(user);
  EXPECT_EQ(user->text(), "reader@zept.example");

  // 取消: the dialog goes, the reader is where they were, nothing is bound.
  ASSERT_TRUE(ScreenDriver::tapText("取消"));
  settle(1);
  EXPECT_FALSE(PlatformBeside::dialog());
  EXPECT_EQ(front(), front0);
  EXPECT_FALSE(NSWeiBoNet::isLoginedNoPrompt());
  EXPECT_TRUE(server.requests("/Accounts/Bind.aspx").empty());

  // Again: the page comes with the name filled in; the password is enough, the follow switch
  // is on, and 我的微博 opens once bound.
  ASSERT_TRUE(tapTile("我的微博"));
  ASSERT_TRUE(settleUntil([&] { return PlatformBeside::dialog() != nullptr; }, 40)) << shown();
  ASSERT_TRUE(PlatformBeside::pageShown(settle));
  user = std::dynamic_pointer_cast<UITextField>(
      PlatformBeside::dialog()->webView()->controlView("userId"));
  ASSERT_TRUE(user);
  EXPECT_EQ(user->text(), "reader@zept.example");
  PlatformBeside::signIn("", "reader-pass");
  // The follow may land before the timeline's first page: the service's newer posts then fill
  // the screen and the reader's own come further down.
  ASSERT_TRUE(settleUntil([&] {
    return front() != front0 && (shows("阅读者小周") || shows("Zept官方微博"));
  })) << shown();
  EXPECT_TRUE(NSWeiBoNet::isLoginedNoPrompt());
  EXPECT_EQ(server.requests("/Accounts/Bind.aspx").size(), 1u);
  // With "同时关注官方微博" on, the service's account is followed too (its request may come a
  // moment after the bind's).
  EXPECT_TRUE(
      settleUntil([&] { return server.requests("/Accounts/AttentionI.aspx").size() == 1u; }));
  // The follow reaches the platform: the reader follows the service's own account there.
  EXPECT_TRUE(settleUntil([&] { return platform->server->follows(3100000001, 3100000004); }));
  EXPECT_TRUE(PlatformBeside::dialog() == nullptr);
}

TEST_F(BoundReaderTest, AnExpiredTokenAsksToBindAgainAndTheBindRoadRestoresTheAccount) {
  ASSERT_TRUE(bindFromMyStatuses());

  // The platform ends every token; the next page of 我的微博 meets the error.
  EXPECT_EQ(platform->server->expireAllTokens(), 1);
  ASSERT_TRUE(ScreenDriver::tap(buttonShowing(app->window(), "atMeNormal")));
  EXPECT_TRUE(bindAgainFromTheEndedTokensPrompt());
  EXPECT_FALSE(PlatformBeside::dialog());
  platform->server->clearRequests();
  ASSERT_TRUE(ScreenDriver::tap(buttonShowing(app->window(), "myStatusNormal")));
  ASSERT_TRUE(settleUntil([&] {
    auto asked = platform->server->requests("/2/statuses/user_timeline.json");
    return !asked.empty() && asked.back().status == 200;
  })) << shown();
}

TEST_F(BoundReaderTest, AReaderBoundOnceIsStillBoundWhenThePlatformServerStartsAgain) {
  ASSERT_TRUE(bindFromMyStatuses());

  // A new server on the same home knows the token: the next pages come without a prompt.
  platform->restart();
  ASSERT_TRUE(ScreenDriver::tap(buttonShowing(app->window(), "atMeNormal")));
  ASSERT_TRUE(settleUntil([&] {
    auto asked = platform->server->requests();
    return !asked.empty() && asked.back().status != 0;
  })) << shown();
  settle(2);
  for (const auto& asked : platform->server->requests()) EXPECT_EQ(asked.status, 200) << asked.path;
  EXPECT_FALSE(shows("微博授权已失效，请重新绑定")) << shown();
  EXPECT_TRUE(NSWeiBoNet::isLoginedNoPrompt());
}

TEST_F(BoundReaderTest, TheBoundAccountAProfileAndATimelineShowAndTheAccountLogsOut) {
  ASSERT_TRUE(bindFromMyStatuses());
  auto nav = app->navigationController();
  auto timelines = front();

  // An @name in 我的微博 opens the profile.
  ASSERT_TRUE(ScreenDriver::tapText("@行业编辑部"));
  ASSERT_TRUE(settleUntil([&] { return front() != timelines; })) << shown();
  auto profile = front();
  EXPECT_EQ(profile->className(), "UIInfoViewCtrl");
  // Its record and picture come from the platform.
  ASSERT_TRUE(settleUntil([&] {
    std::string dump = shown();
    return dump.find("text=\"行业编辑部\"") != std::string::npos &&
           dump.find("loading.png") == std::string::npos;
  })) << shown();
  EXPECT_TRUE(matchesGolden(app->window()->compositeFrame(), "bound_profile"));

  // Following: the reader follows the editor; the button ends it and starts it again.
  ASSERT_TRUE(platform->server->follows(3100000001, 3100000002));
  ASSERT_TRUE(ScreenDriver::tapText("取消关注"));
  EXPECT_TRUE(settleUntil([&] {
    return !platform->server->follows(3100000001, 3100000002) && shows("添加关注");
  })) << shown();
  settle(2);  // the prompt that tells it goes
  ASSERT_TRUE(ScreenDriver::tapText("添加关注"));
  bool followed = settleUntil(
      [&] { return platform->server->follows(3100000001, 3100000002) && shows("取消关注"); });
  EXPECT_TRUE(followed) << shown();

  // The account's timeline (opened as the friend list's rows open it: the Parts give the profile
  // screen no way there).
  auto editor = std::make_shared<User>();
  editor->userId = 3100000002;
  editor->screenName = "行业编辑部";
  editor->profileImageUrl = "https://" + NSConfig::platformApiHost() + "/avatar/3100000002.png";
  editor->verified = true;
  editor->followersCount = 3;
  editor->statusesCount = 2;
  openScreen(profile, OpenUserTimeline{.user = editor});
  ASSERT_TRUE(settleUntil([&] {
    return front() != profile && shown().find("UIHomeViewCell") != std::string::npos &&
           shown().find("loading.png") == std::string::npos;
  })) << shown();
  settle(1);
  EXPECT_EQ(front()->className(), "SuggestionUserStatusesController");
  EXPECT_TRUE(matchesGolden(app->window()->compositeFrame(), "bound_timeline"));
  nav->popToRootViewControllerAnimated(false);
  settle(1);

  // 帐号管理 from the settings shows the bound account and logs out.
  openAccountScreen();
  settle(1);
  EXPECT_TRUE(matchesGolden(app->window()->compositeFrame(), "bound_account"));
  ASSERT_TRUE(ScreenDriver::tapText("注 销"));
  ASSERT_FALSE(UIApplicationDriver::visibleAlerts().empty());
  ASSERT_TRUE(UIApplicationDriver::visibleAlerts().back()->tapButtonAtIndex(0));
  settle(1);
  EXPECT_FALSE(NSWeiBoNet::isLoginedNoPrompt());
  EXPECT_TRUE(shows("绑定紫扎微博帐号")) << shown();
}

// 合作媒体's bar opens the company of its first item; 添加关注 asks to bind, the follow goes on
// once bound, and the page shows it followed, also when opened again.
TEST_F(BoundReaderTest, FollowingACompanyShowsOnItsPageAndStaysWhenItIsOpenedAgain) {
  ASSERT_TRUE(tapTile("合作媒体"));
  auto list = frontAs<ChannelViewController>();
  ASSERT_TRUE(list) << shown();
  ASSERT_TRUE(settleUntil([&] { return list->statusCount() > 0; })) << shown();
  tapAwayHelp();
  auto openCompany = [&] {
    EXPECT_TRUE(ScreenDriver::tap(buttonShowing(app->window(), "naviinfo"))) << shown();
    return frontAs<NSCompanyInfoViewCtrl>();
  };
  auto page = openCompany();
  ASSERT_TRUE(page && page->user()) << shown();
  const int64_t company = page->user()->userId;
  ASSERT_TRUE(ScreenDriver::tap(buttonTitled(app->window(), "添加关注"))) << shown();
  bindFromPrompt();
  EXPECT_TRUE(settleUntil([&] { return buttonTitled(app->window(), "取消关注") != nullptr; }))
      << shown();
  EXPECT_TRUE(platform->server->follows(3100000001, company));

  // Once the prompt over the page has gone, back to the list and in again: the page asks the
  // platform and shows the follow.
  settle(3);
  ASSERT_TRUE(ScreenDriver::tap(buttonTitled(app->window(), "返回"))) << shown();
  ASSERT_TRUE(settleUntil([&] { return front() == list; })) << shown();
  page = openCompany();
  ASSERT_TRUE(page) << shown();
  EXPECT_TRUE(settleUntil([&] {
    auto button = buttonTitled(app->window(), "取消关注");
    return button && button->isEnabled();
  })) << shown();
  EXPECT_FALSE(buttonTitled(app->window(), "添加关注")) << shown();
}

// A seminar's hot discussion followed from its row: the row says 已关注, 我的关注 lists it, and the
// seminar opened again still shows it followed.
TEST_F(BoundReaderTest, FollowingASeminarPostShowsOnItsRowAndInTheFollowListAndStaysWhenReopened) {
  ASSERT_TRUE(tapTile("在线研讨会"));
  auto list = frontAs<ChannelViewController>();
  ASSERT_TRUE(list) << shown();
  ASSERT_TRUE(settleUntil([&] { return list->statusCount() > 0; })) << shown();
  tapAwayHelp();
  auto openDiscussions = [&] {
    EXPECT_TRUE(ScreenDriver::tapText("母婴门店会员运营实战")) << shown();
    auto seminar = frontAs<UISeminarToolViewCtrl>();
    settle(1);
    EXPECT_TRUE(ScreenDriver::tapText("热门讨论")) << shown();
    return seminar;
  };
  auto seminar = openDiscussions();
  ASSERT_TRUE(seminar) << shown();
  ASSERT_TRUE(settleUntil([&] { return buttonTitled(app->window(), "关注") != nullptr; }))
      << shown();
  // Not bound yet: the follow asks to bind; bound, the reader follows.
  ASSERT_TRUE(ScreenDriver::tap(buttonTitled(app->window(), "关注")));
  bindFromPrompt();
  settle(1);
  if (server.requests("/Dialog/WatchDialogPost.aspx").empty()) {
    // The row's follow is not one of the actions a bind resumes: the reader taps again.
    ASSERT_TRUE(ScreenDriver::tap(buttonTitled(app->window(), "关注"))) << shown();
  }
  ASSERT_TRUE(settleUntil([&] { return buttonTitled(app->window(), "已关注") != nullptr; }))
      << shown();
  ASSERT_EQ(server.requests("/Dialog/WatchDialogPost.aspx").size(), 1u);

  // 我的关注 lists it, with 取消关注.
  ASSERT_TRUE(ScreenDriver::tapText("我的关注"));
  EXPECT_TRUE(settleUntil([&] { return buttonTitled(app->window(), "取消关注") != nullptr; }))
      << shown();

  // Back to the list and in again: the row still says 已关注.
  ASSERT_TRUE(ScreenDriver::tap(buttonTitled(app->window(), "返回"))) << shown();
  ASSERT_TRUE(settleUntil([&] { return front() == list; })) << shown();
  const size_t asked = server.requests("/Dialog/GetWatchDialogPost.aspx").size();
  seminar = openDiscussions();
  ASSERT_TRUE(seminar) << shown();
  EXPECT_TRUE(settleUntil([&] { return buttonTitled(app->window(), "已关注") != nullptr; }))
      << shown();
  // The row may say so from what the app kept before its question reaches the server.
  EXPECT_TRUE(settleUntil(
      [&] { return server.requests("/Dialog/GetWatchDialogPost.aspx").size() > asked; }));
}

}  // namespace
