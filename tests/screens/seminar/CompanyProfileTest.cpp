// A company's profile page: its layout, the follow button without a bound account, with the
// company's own account and with another one (relationship, follow, unfollow, replies that do
// not fit), the waiting follow after a binding, the information rows, and a PNG golden.
#include "TradeFairTestSupport.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIScrollView.h"
#include "core/NSMsgSend.h"
#include "core/NSObject+notification.h"
#include "screens/seminar/NSCompanyInfoViewCtrl.h"
#include "support/ui/GoldenImage.h"

namespace {

using tradefairtest::labelWithText;
using tradefairtest::Strings;

class CompanyProfileTest : public tradefairtest::TradeFairTest {
 protected:
  static std::shared_ptr<User> company(int64_t id = 2010000004) {
    auto user = std::make_shared<User>();
    user->userId = id;
    user->screenName = "禾苗乳业";
    user->followersCount = 128;
    user->verified = true;
    return user;
  }
  std::shared_ptr<NSCompanyInfoViewCtrl> open(std::shared_ptr<User> user) {
    return std::dynamic_pointer_cast<NSCompanyInfoViewCtrl>(
        openScreen(root, OpenCompanyProfile{.user = std::move(user)}));
  }
  static std::string title(const std::shared_ptr<NSCompanyInfoViewCtrl>& s) {
    return s->attendButton()->titleForState(UIControlStateNormal).value_or("");
  }
};

TEST_F(CompanyProfileTest, ThePageShowsTheAccountTheRowsAndTheProductsAndFollowsWithoutFetching) {
  auto page = open(company());
  ASSERT_TRUE(page);
  MainLoop::advance(1);
  auto v = page->view();
  EXPECT_TRUE(labelWithText(v, "公司介绍"));
  EXPECT_EQ(page->headPhoto()->frame(), CGRectMake(18, 53, 51, 51));
  EXPECT_EQ(labelWithText(v, "禾苗乳业")->frame(), CGRectMake(95, 56, 200, 25));
  EXPECT_EQ(labelWithText(v, "粉丝数：")->frame(), CGRectMake(95, 84, 100, 20));
  EXPECT_TRUE(labelWithText(v, "128"));
  EXPECT_NE(v->dump().find("image=\"imageFrame\""), std::string::npos);
  // No bound account: "添加关注", a tap follows; nothing asked.
  EXPECT_EQ(page->attendButton()->frame(), CGRectMake(237, 56, 68, 28));
  EXPECT_EQ(title(page), "添加关注");
  EXPECT_EQ(page->attendButton()->tag(), -1);
  EXPECT_TRUE(page->attendButton()->isEnabled());
  EXPECT_TRUE(requests(RequestType::PlatformRelationshipByName).empty());

  // Four rows of 44 that lead nowhere, and six product slots.
  std::vector<std::string> rows;
  auto table = page->view()->subviews();
  std::shared_ptr<UITableView> info;
  for (const auto& s : table)
    if (auto t = std::dynamic_pointer_cast<UITableView>(s)) info = t;
  ASSERT_TRUE(info);
  EXPECT_EQ(info->frame(), CGRectMake(0, 185, 320, 187));
  for (long r = 0; r < 4; ++r) {
    EXPECT_EQ(page->tableViewHeightForRowAtIndexPath(info, NSIndexPath{0, r}), 44);
    auto cell = page->tableViewCellForRowAtIndexPath(info, NSIndexPath{0, r});
    std::string text;
    for (const auto& sub : cell->contentView()->subviews())
      if (auto l = std::dynamic_pointer_cast<UILabel>(sub); l && !l->text().empty())
        text = l->text();
    rows.push_back(text);
    // A tap on an information row opens nothing: the row does not look as if it would.
    EXPECT_EQ(cell->accessoryType(), UITableViewCellAccessoryType::None) << text;
    EXPECT_EQ(cell->selectionStyle(), UITableViewCellSelectionStyle::None) << text;
  }
  EXPECT_EQ(rows, (Strings{"1.公司网站", "2.常见问题解答", "3.授权代理商信息", "4.联系技术支持"}));
  page->tableViewDidSelectRowAtIndexPath(info, NSIndexPath{0, 1});
  EXPECT_EQ(top(), page);
  size_t icons = 0;
  for (size_t at = v->dump().find("image=\"Icon\""); at != std::string::npos;
       at = v->dump().find("image=\"Icon\"", at + 1))
    ++icons;
  EXPECT_EQ(icons, 6u);

  // Without a user: the title only.
  auto bare = open(nullptr);
  MainLoop::advance(0.5);
  EXPECT_FALSE(bare->attendButton());
  EXPECT_TRUE(labelWithText(bare->view(), "公司介绍"));
}

TEST_F(CompanyProfileTest, WithAnotherBoundAccountTheRelationshipDecidesAndFollowingToggles) {
  bindReader();
  auto page = open(company());
  ASSERT_TRUE(page);
  EXPECT_FALSE(page->attendButton()->isEnabled());
  EXPECT_EQ(requests(RequestType::PlatformRelationshipByName),
            (std::vector<Strings>{{"禾苗乳业"}}));
  ASSERT_TRUE(waitFor([&] { return page->attendButton()->isEnabled(); }));

  page->relationshipCallback(Value(R"({"target":{"followed_by":true}})"));
  EXPECT_EQ(title(page), "取消关注");
  EXPECT_EQ(page->attendButton()->tag(), 0);
  EXPECT_TRUE(page->attendButton()->isEnabled());
  // A reply that is no JSON object keeps the state as it came.
  page->relationshipCallback(Value("[]"));
  EXPECT_EQ(title(page), "取消关注");

  bus->posts.clear();
  page->attendUser(Value());
  EXPECT_FALSE(page->attendButton()->isEnabled());
  auto sent = requests(RequestType::PlatformFollowByNameQueued);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0][0], "禾苗乳业");
  EXPECT_EQ(sent[0][1], Value(false).description());
  // The answer: a user of that name.
  page->attentionCallBack(Value(R"({"id":2010000004,"screen_name":"禾苗乳业"})"));
  EXPECT_EQ(title(page), "添加关注");
  EXPECT_EQ(page->attendButton()->tag(), 1);
  EXPECT_TRUE(page->attendButton()->isEnabled());
  EXPECT_EQ(ShownFeedback::shownPrompt(), "取消关注成功");
  EXPECT_EQ(page->followers()->text(), "127") << "the reader is one follower fewer";
  // A user of another name is a failure: title and tag stay, and the count.
  ShownFeedback::dismissPrompt();
  page->attentionCallBack(Value(R"({"id":5,"screen_name":"别人"})"));
  EXPECT_EQ(ShownFeedback::shownPrompt(), "添加关注失败");
  EXPECT_EQ(page->attendButton()->tag(), 1);
  EXPECT_EQ(page->followers()->text(), "127");
  // Following again: one more, whether or not the reply counts it.
  ShownFeedback::dismissPrompt();
  page->attentionCallBack(Value(R"({"id":2010000004,"screen_name":"禾苗乳业"})"));
  EXPECT_EQ(ShownFeedback::shownPrompt(), "添加关注成功");
  EXPECT_EQ(page->followers()->text(), "128");
}

TEST_F(CompanyProfileTest, TheCompanysOwnAccountFetchesNothingAndAWaitingFollowResumes) {
  bindReader();
  auto own = open(company(kReader));
  EXPECT_EQ(title(own), "添加关注");
  EXPECT_TRUE(own->attendButton()->isEnabled());
  EXPECT_TRUE(requests(RequestType::PlatformRelationshipByName).empty());

  // The binding the follow waited for: always a follow.
  bus->posts.clear();
  own->attendButton()->setTag(0);
  auto msg = std::make_shared<NSMsgSend>();
  msg->type = NSCompanyInfoViewCtrl::kFollowEvent;
  postNotificationObject(kBindAccountOk, msg);
  auto sent = requests(RequestType::PlatformFollowByNameQueued);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0][1], Value(true).description());
}

TEST_F(CompanyProfileTest, Golden_TheCompanyProfile) {
  auto page = open(company());
  MainLoop::advance(2);
  window->layoutIfNeeded();
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "company-profile"));
}

}  // namespace
