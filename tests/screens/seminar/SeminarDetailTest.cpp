// The tab view base's detail, on a list of seminar posts made for the test: the rows flying
// apart around the tapped row, the detail growing from the row to the whole view, its loading
// after the animation, pictures that arrive meanwhile, closing, previous and next, and the
// detail's follow action.
#include <gtest/gtest.h>

#include "Foundation/NSUserDefaults.h"
#include "Foundation/ProcessState.h"
#include "UIKit/UITableViewCell.h"
#include "core/NotificationNames.h"
#include "model/NSDialogPost.h"
#include "net/api/ApiTestSupport.h"
#include "screens/seminar/SeminarTestSupport.h"
#include "screens/seminar/UISeminarBaseView.h"
#include "support/BusRecorder.h"
#include "ui/feed/UIHomeViewCell.h"

namespace {

using seminartest::SeminarScreenTest;

// Ten posts: rows 0 to 3 are 50 high, the others 80.
class PostList : public UISeminarBaseView {
 public:
  using UISeminarBaseView::UISeminarBaseView;

  void fill() {
    std::vector<Value> posts;
    for (int i = 0; i < 10; ++i) {
      auto post = std::make_shared<NSDialogPost>();
      post->c_id = 100 + i;
      post->c_ziza_blog_Id = 500 + i;
      post->c_event_id = 42;
      post->needAttend = i == 4 ? -1 : 2;
      post->c_ziza_blogcontent = std::make_shared<Status>();
      post->c_ziza_blogcontent->statusId = 500 + i;
      post->c_ziza_blogcontent->text = "问题" + std::to_string(i);
      post->c_ziza_blogcontent->user = std::make_shared<User>();
      posts.emplace_back(post);
    }
    setMutiArray(makeArray(std::move(posts)));
    ctableView()->reloadData();
  }
  long tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>&, long) override {
    return mutiArray() ? long(mutiArray()->count()) : 0;
  }
  CGFloat tableViewHeightForRowAtIndexPath(const std::shared_ptr<UITableView>&,
                                           const NSIndexPath& p) override {
    return p.row < 4 ? 50 : 80;
  }
  std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(
      const std::shared_ptr<UITableView>& table, const NSIndexPath& p) override {
    auto cell = UISeminarBaseView::tableViewCellForRowAtIndexPath(table, p);
    auto post = mutiArray()->objectAtIndex(size_t(p.row)).object<NSDialogPost>();
    cell->contentView()->addSubview(UIHomeViewCell::initWithSeminarItem(
        post->c_ziza_blogcontent, weakSelf<UIHomeViewCellDelegate>(), ListKind::OnlineSeminar, p,
        true, true, false, post->needAttend, post->c_type));
    return cell;
  }
};

class SeminarDetailTest : public SeminarScreenTest {
 protected:
  void SetUp() override {
    SeminarScreenTest::SetUp();
    list = UISeminarBaseView::make<PostList>(CGRectMake(0, 0, 320, 460));
    list->setViewCtrl(root);
    list->setSeminar(seminartest::seminar(kSeminarLive));
    root->view()->addSubview(list);
    list->fill();
    list->ctableView()->setContentOffset(CGPointMake(0, 100));
    window->layoutIfNeeded();
  }
  std::shared_ptr<UITableViewCell> cell(long row) {
    return list->ctableView()->cellForRowAtIndexPath(NSIndexPath{0, row});
  }
  std::shared_ptr<PostList> list;
};

TEST_F(SeminarDetailTest, TheRowsFlyApartAndTheDetailFillsTheView) {
  std::map<long, CGRect> before;
  for (long row = 2; row <= 7; ++row) {
    ASSERT_TRUE(cell(row)) << row;
    before[row] = cell(row)->frame();
  }
  ASSERT_EQ(before[4], CGRectMake(0, 200, 320, 80));
  NSUserDefaults::standardUserDefaults()->setBool(true, "showDetailsHelp");  // seen before
  list->tableViewDidSelectRowAtIndexPath(list->ctableView(), NSIndexPath{0, 4});
  ASSERT_TRUE(list->isInDetail());
  ASSERT_TRUE(list->contentView());
  for (long row : {2, 3}) EXPECT_EQ(cell(row)->frame().origin.y, before[row].origin.y - 100);
  for (long row : {5, 6, 7}) EXPECT_EQ(cell(row)->frame().origin.y, before[row].origin.y + 192);
  EXPECT_EQ(cell(4)->frame(), CGRectMake(0, 100, 320, 372));
  EXPECT_EQ(list->contentView()->frame(), CGRectMake(0, 0, 320, 460));
  EXPECT_EQ(list->contentView()->alpha(), 1);

  // The detail loads once the 0.85-second opening is over; until then a touch (the rest of a
  // double tap) reaches nothing in it.
  auto inDetail = [&] {
    CGPoint middle = window->convertPointFromView(CGPointMake(160, 230), list);
    auto hit = window->hitTest(middle, nullptr);
    return hit && hit->isDescendantOfView(list->contentView());
  };
  MainLoop::advance(0.8);
  EXPECT_FALSE(list->contentView()->ctableView());
  EXPECT_FALSE(inDetail());
  MainLoop::advance(0.1);
  EXPECT_TRUE(list->contentView()->ctableView());
  EXPECT_TRUE(inDetail());

  // A picture of row 5 arrives while it is open: the row is reloaded after the close.
  list->DownloadOver(NSIndexPath{0, 5});
  list->DownloadOver(NSIndexPath{0, 5});
  EXPECT_EQ(list->reFreshArray().size(), 1u);
  list->contentAction(1);
  MainLoop::advance(0.9);
  EXPECT_FALSE(list->isInDetail());
  EXPECT_FALSE(list->contentView());
  EXPECT_TRUE(list->reFreshArray().empty());
  for (long row = 2; row <= 7; ++row) {
    if (cell(row)) {
      EXPECT_EQ(cell(row)->frame(), before[row]) << row;
    }
  }
}

// A restart of the process's state ends running animations without their stop handlers: the
// list is left with nothing held and opens and closes its detail again, and goes when let go.
TEST_F(SeminarDetailTest, AnOpeningEndedByARestartLeavesTheDetailWorking) {
  list->tableViewDidSelectRowAtIndexPath(list->ctableView(), NSIndexPath{0, 4});
  ASSERT_TRUE(list->isInDetail());
  MainLoop::advance(0.4);
  ProcessState::restart();
  MainLoop::advance(1);
  EXPECT_FALSE(list->contentView()->ctableView());  // its stop never came

  list->contentAction(1);
  MainLoop::advance(0.9);
  EXPECT_FALSE(list->isInDetail());
  EXPECT_FALSE(list->contentView());
  list->tableViewDidSelectRowAtIndexPath(list->ctableView(), NSIndexPath{0, 4});
  ASSERT_TRUE(list->isInDetail());
  MainLoop::advance(0.9);
  EXPECT_TRUE(list->contentView()->ctableView());

  ProcessState::restart();  // the opening's stop came: nothing is running
  list->contentAction(1);
  ProcessState::restart();  // and the closing ends without its stop too
  list->removeFromSuperview();
  std::weak_ptr<PostList> watch = list;
  list.reset();
  EXPECT_TRUE(watch.expired());
}

TEST_F(SeminarDetailTest, PreviousAndNextStopAtTheEnds) {
  list->setCurPressPath(NSIndexPath{0, 0});
  EXPECT_FALSE(list->getNextPage(true));
  EXPECT_EQ(feedback->shownPrompt(), "已经是第一条了!");
  EXPECT_EQ(list->curPressPath()->row, 0);
  auto next = list->getNextPage(false);
  ASSERT_TRUE(next);
  EXPECT_EQ(list->curPressPath()->row, 1);
  list->setCurPressPath(NSIndexPath{0, 9});
  ShownFeedback::dismissPrompt();
  EXPECT_FALSE(list->getNextPage(false));
  EXPECT_EQ(feedback->shownPrompt(), "已经是最后一条了!");
}

TEST_F(SeminarDetailTest, TheDetailsFollowSendsOnlyForAPostNotYetFollowed) {
  ClientPlatformAccount::setCurrent(std::make_shared<apitest::BoundAccount>());
  auto bus = BusRecorder::observing({kGlobeRequest});
  list->setCurPressPath(NSIndexPath{0, 3});  // followed locally: state 2
  list->contentAction(11);
  EXPECT_EQ(bus->count(kGlobeRequest, RequestType::FollowSeminarPost), 0);
  EXPECT_EQ(bus->count(kGlobeRequest, RequestType::UnfollowSeminarPost), 0);
  // State -1 without a bound user id: a follow with nobody to record is not sent.
  list->setCurPressPath(NSIndexPath{0, 4});
  list->contentAction(11);
  EXPECT_EQ(bus->count(kGlobeRequest, RequestType::FollowSeminarPost), 0);
}

}  // namespace
