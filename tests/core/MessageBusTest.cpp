// The message bus: bus posts deliver on the main thread and have finished when they return;
// the message and usage-event posters build the messages observers read.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/MainThread.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSThread.h"
#include "core/NSMsgSend.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "support/MainLoop.h"

namespace {

// A bus observer that keeps what it received.
class Receiver : public NSObject {
 public:
  struct Got {
    std::string name;
    Value object;
    Value userInfo;
    std::shared_ptr<NSMsgSend> msg;
    bool onMain = false;
  };
  void receive(const Value& arg) {
    // Each delivery is kept as the observer saw it, so the tests can count deliveries with
    // got.size() and read back its name, object, userInfo and thread. The message is rebuilt with
    // NSMsgSend::fromNotification, and it is empty for the integer-pair form.
    auto n = arg.object<NSNotification>();
    got.push_back({n->name(), n->object(), n->userInfo(), NSMsgSend::fromNotification(arg),
                   NSThread::isMainThread()});
  }
  void listen(std::string_view name) {
    // The registration has no object filter, and its selector holds the receiver weakly, so
    // listening does not keep the receiver alive.
    addObserverWithSelector(self<NSObject>(),
                            selector(weakSelf<Receiver>(), &Receiver::receive, "receive:"), name);
  }
  // Every registration is dropped when the receiver goes; AReceiverThatHasGoneIsSkipped relies on
  // this.
  ~Receiver() override { removeObserver(weak_from_this()); }
  std::vector<Got> got;
};

// A sender with a reply action, as screens have.
class Screen : public NSObject {
 public:
  void reply(const Value& text) { replies.emplace_back(text.string()); }
  // The action is bound weakly, so once the screen is released, calling it reaches nobody and
  // returns false.
  Selector replyAction() { return selector(weakSelf<Screen>(), &Screen::reply, "reply:"); }
  std::vector<std::string> replies;
};

class MessageBusTest : public ::testing::Test {
 protected:
  // The main loop is installed before each test, so that posts from workers have a main thread to
  // be queued to and runUntil can pump them.
  void SetUp() override { MainLoop::install(); }
};

TEST_F(MessageBusTest, PostFromTheMainThreadRunsEveryObserverBeforeReturning) {
  auto r1 = std::make_shared<Receiver>();
  auto r2 = std::make_shared<Receiver>();
  r1->listen(kGlobeRequest);
  r2->listen(kGlobeRequest);
  auto msg = std::make_shared<NSMsgSend>();
  msg->type = toInt(RequestType::ChannelStatuses);
  // The message goes in the userInfo, not as the object, which is why the object below is nil.
  postNotificationObject(kGlobeRequest, msg);
  ASSERT_EQ(r1->got.size(), 1u);
  ASSERT_EQ(r2->got.size(), 1u);
  EXPECT_EQ(r1->got[0].msg, msg);
  EXPECT_TRUE(r1->got[0].object.isNil());
  EXPECT_TRUE(r1->got[0].onMain);
}

TEST_F(MessageBusTest, PostFromAWorkerRunsOnTheMainThreadAndHasFinishedWhenItReturns) {
  auto r = std::make_shared<Receiver>();
  r->listen(kLogAction);
  std::atomic<bool> returned{false};
  size_t deliveredWhenReturned = 0;
  auto worker = NSThread::detachNewThread([&] {
    recordeUserInfo(Value("x"), 37);
    // This is read on the worker right after the post returns. It is 1 only if the post waited for
    // the main thread to deliver. The main thread reads it after the worker has finished.
    deliveredWhenReturned = r->got.size();
    returned = true;
  });
  // The main loop must run here so the queued post can be delivered. Until it is, the worker stays
  // inside recordeUserInfo.
  ASSERT_TRUE(MainLoop::runUntil([&] { return returned.load(); }));
  worker->waitUntilFinished();
  EXPECT_EQ(deliveredWhenReturned, 1u);
  ASSERT_EQ(r->got.size(), 1u);
  EXPECT_TRUE(r->got[0].onMain);
}

TEST_F(MessageBusTest, WorkerPostWaitsWhileTheMainThreadRunsAPrivateMode) {
  auto r = std::make_shared<Receiver>();
  r->listen(kGlobeRequest);
  std::atomic<bool> returned{false};
  auto worker = NSThread::detachNewThread([&] {
    postNotification(kGlobeRequest, Value(), RequestType::UpdatePoll);
    returned = true;
  });
  // A synchronous request holds the main thread in its own mode: the post stays queued.
  auto keepAlive = NSRunLoop::mainRunLoop()->addKeepAliveSource("HXHTTPRequestRunLoopMode");
  // The loop runs for 0.05 s in the private mode only, and the queued post is not delivered there.
  // The always-false predicate makes it run the whole time.
  MainLoop::runUntil([] { return false; }, 0.05, "HXHTTPRequestRunLoopMode");
  EXPECT_TRUE(r->got.empty());
  EXPECT_FALSE(returned);
  // Without the keep-alive source the private mode ends, and runUntil in the default mode then
  // delivers the queued post, which lets the worker return.
  keepAlive->invalidate();
  ASSERT_TRUE(MainLoop::runUntil([&] { return returned.load(); }));
  worker->waitUntilFinished();
  ASSERT_EQ(r->got.size(), 1u);
  EXPECT_EQ(r->got[0].msg->requestType(), RequestType::UpdatePoll);
}

TEST_F(MessageBusTest, UsageEventCarriesTheCodeAndTheObject) {
  auto r = std::make_shared<Receiver>();
  r->listen(kLogAction);
  // The code goes first in the data array and the object after it: (37, "x") gives [37, "x"]. A
  // nil object adds nothing, so 901 gives [901].
  recordeUserInfo(Value("x"), 37);
  recordeUserInfo(Value(), 901);
  ASSERT_EQ(r->got.size(), 2u);

  auto first = r->got[0].msg;
  ASSERT_TRUE(first);
  EXPECT_EQ(r->got[0].name, "log_action");
  EXPECT_EQ(first->type, 37);
  ASSERT_TRUE(first->data.isArray());
  EXPECT_EQ(first->data, Value::arrayOf({Value(37), Value("x")}));
  // The code stays a number, not its text.
  EXPECT_TRUE(first->data[0].isNumber());

  auto second = r->got[1].msg;
  EXPECT_EQ(second->type, 901);
  EXPECT_EQ(second->data, Value::arrayOf({Value(901)}));
  EXPECT_EQ(second->data.count(), 1u);
}

TEST_F(MessageBusTest, MessagePostersFillTypeDataSenderAndAction) {
  auto r = std::make_shared<Receiver>();
  r->listen(kGlobeRequest);
  auto screen = std::make_shared<Screen>();

  postNotification(kGlobeRequest, Value(), RequestType::Cancel);
  // The data is passed through unchanged; the four strings are arbitrary.
  auto data = Value::arrayOf({Value("12"), Value("1"), Value("0"), Value("0")});
  postNotification(kGlobeRequest, data, RequestType::ChannelStatuses, screen->replyAction(),
                   screen);
  ASSERT_EQ(r->got.size(), 2u);

  auto cancel = r->got[0].msg;
  EXPECT_EQ(cancel->requestType(), RequestType::Cancel);
  EXPECT_TRUE(cancel->data.isNil());
  EXPECT_FALSE(cancel->action);
  EXPECT_FALSE(cancel->sender.lock());
  // With no subtype given it stays 0.
  EXPECT_EQ(cancel->subType, 0);

  auto request = r->got[1].msg;
  EXPECT_EQ(request->requestType(), RequestType::ChannelStatuses);
  EXPECT_EQ(request->data, data);
  EXPECT_EQ(request->sender.lock(), screen);
  EXPECT_EQ(request->action.name(), "reply:");
  // Calling the action reaches Screen::reply through its weak reference.
  request->action(Value("{\"ResultBoolean\":\"YES\"}"));
  EXPECT_EQ(screen->replies, std::vector<std::string>{"{\"ResultBoolean\":\"YES\"}"});

  // The message does not keep its sender: a gone screen gets no reply.
  screen.reset();
  EXPECT_FALSE(request->sender.lock());
  EXPECT_FALSE(request->action(Value("late")));
}

TEST_F(MessageBusTest, IntegerPairPostCarriesBothIntegersAndTheRequester) {
  auto r = std::make_shared<Receiver>();
  r->listen(kChannelHasNew);
  auto requester = std::make_shared<NSObject>();
  std::atomic<bool> returned{false};
  auto worker = NSThread::detachNewThread([&] {
    // The first integer becomes Noti_wParam and the second Noti_lParam: {7, 9} gives wParam 7,
    // lParam 9. The extended form also sets the requester as the object.
    PostNotificationWithOCMsgExtend(kChannelHasNew, {7, 9}, Value(requester));
    returned = true;
  });
  ASSERT_TRUE(MainLoop::runUntil([&] { return returned.load(); }));
  worker->waitUntilFinished();
  PostNotificationWithOCMsg(kChannelHasNew, {1, 2});
  ASSERT_EQ(r->got.size(), 2u);
  EXPECT_TRUE(r->got[0].onMain);
  EXPECT_EQ(r->got[0].object.object(), requester);
  EXPECT_EQ(r->got[0].userInfo["Noti_lParam"], Value(9));
  EXPECT_EQ(r->got[0].userInfo["Noti_wParam"], Value(7));
  EXPECT_FALSE(r->got[0].msg);  // no message in this form
  EXPECT_TRUE(r->got[1].object.isNil());
  EXPECT_EQ(r->got[1].userInfo["Noti_lParam"], Value(2));
}

TEST_F(MessageBusTest, ObserverRegistrationsCanBeNarrowedAndRemoved) {
  auto r = std::make_shared<Receiver>();
  auto stamp = Value("20130101");
  // Narrowed to the object stamp: a post of the same name with any other object is not delivered.
  addObserverWithSelector(r, selector(r->weakSelf<Receiver>(), &Receiver::receive, "receive:"),
                          kSeminarHasUpdated, stamp);
  r->listen(kBindAccountOk);
  r->listen(kApplicationDelegate);

  postNotification(kSeminarHasUpdated, Value("other"));
  postNotification(kSeminarHasUpdated, stamp);
  postNotification(kChannelRefresh);  // nobody listens
  ASSERT_EQ(r->got.size(), 1u);
  EXPECT_EQ(r->got[0].object, stamp);

  // Only the stamped registration of that name goes, and the kBindAccountOk registration stays, as
  // the third post shows.
  removeObserverWithName(r, kSeminarHasUpdated, stamp);
  removeObserverWithName(r, kApplicationDelegate);
  postNotification(kSeminarHasUpdated, stamp);
  postNotification(kApplicationDelegate);
  postNotification(kBindAccountOk);
  ASSERT_EQ(r->got.size(), 2u);
  EXPECT_EQ(r->got[1].name, "bind_account_ok");

  // Removes every registration the receiver still has.
  removeObserver(r);
  postNotification(kBindAccountOk);
  EXPECT_EQ(r->got.size(), 2u);
}

TEST_F(MessageBusTest, AReceiverThatHasGoneIsSkipped) {
  auto r = std::make_shared<Receiver>();
  r->listen(kLoginClientCallBack);
  std::weak_ptr<Receiver> weak = r;
  r.reset();  // its destructor removed it; a dead registration would be skipped anyway
  EXPECT_TRUE(weak.expired());
  // Nothing is expected but that a post with no live observer returns normally.
  postNotification(kLoginClientCallBack);
}

// The plain posts deliver on the calling thread, so one from a worker would run main-thread
// observers there.  Builds with thread checks stop it at the post.
TEST(MessageBusDeathTest, APlainPostFromAnotherThreadAbortsNamingThePost) {
  if (!kMainThreadChecked) GTEST_SKIP() << "thread checks are compiled out of this build";
  // The threadsafe style re-runs the test binary for the death test, which suits a process where
  // other threads may be running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The post runs on a std::thread, not the main one, and the abort message must name it.
  EXPECT_DEATH(std::thread([] { postNotification(kChannelHasNew); }).join(),
               "postNotification must run on the main thread");
}

}  // namespace
