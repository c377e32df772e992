// The message composer: when Send is on, what cancelling asks, what the delegate is handed,
// recipients given at the start, saving and restoring its state, and the main road: opened by
// URL over the local content server's search, a recipient found and chosen, a subject typed,
// and the message sent.
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Common/JXKit/JXDecoder.h"
#include "ComposeTestSupport.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSString.h"
#include "UIKit/UIBarButtonItem.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UINavigationItem.h"
#include "server/ContentServer.h"
#include "support/ui/GoldenImage.h"
#include "support/ui/ScreenDriver.h"
#include "uilib/compose/ULMessageController.h"
#include "uilib/core/ULGlobal.h"
#include "uilib/model/ULURLRequestModel.h"
#include "uilib/network/ULURLRequest.h"
#include "uilib/network/ULURLRequestQueue.h"
#include "uilib/network/ULURLResponse.h"

namespace {

using Strings = std::vector<std::string>;

// Expected titles and button texts go through the same lookup as the library's own strings, so the
// checks hold whatever text a key maps to.
std::string L(const char* key) {
  return ULLibraryLocalizedString(key);
}

// Logs each delegate callback in order in heard, and keeps in sent the fields of the latest send,
// so a test can check both which callbacks came and what they carried.
class Recorder : public ULMessageControllerDelegate {
 public:
  std::vector<std::string> heard;
  ULMessageFields sent;
  void composeControllerDidSendFields(const std::shared_ptr<ULMessageController>&,
                                      const ULMessageFields& fields) override {
    heard.push_back("send");
    sent = fields;
  }
  void composeControllerWillCancel(const std::shared_ptr<ULMessageController>&) override {
    heard.push_back("cancel");
  }
};

// A plain object that cannot be archived.
class Unarchivable : public NSObject {};

// Composer tests share a people data source and a recorder; each test presents its own composer in
// its own window.
class MessageControllerTest : public ComposeTest {
 protected:
  // A composer presented over a root screen in a shown window.
  std::shared_ptr<ULMessageController> present(
      std::shared_ptr<ULMessageController> composer = nullptr) {
    window = showWindow();
    root = std::make_shared<ULViewController>();
    window->setRootViewController(root);
    if (!composer) composer = std::make_shared<ULMessageController>();
    composer->setDataSource(source);
    composer->setDelegate(recorder);
    auto navigation = std::make_shared<UINavigationController>(composer);
    root->presentModalViewController(navigation, false);
    MainLoop::pump();
    return composer;
  }
  // Send is the right bar button of the composer's navigation item; this reads that button
  // directly.
  bool sendEnabled(ULMessageController& composer) {
    return composer.navigationItem()->rightBarButtonItem()->isEnabled();
  }
  // dynamic_pointer_cast yields null when the field view at that index is not a picker text field.
  std::shared_ptr<ULPickerTextField> line(ULMessageController& composer, long index) {
    return std::dynamic_pointer_cast<ULPickerTextField>(composer.viewForFieldAtIndex(index));
  }

  // The same data source is handed to composers restored from saved state, so their cells can be
  // labelled the same way.
  std::shared_ptr<PeopleDataSource> source = std::make_shared<PeopleDataSource>();
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<ULViewController> root;
};

// The first field starts empty, so it takes the keys and Send is off.
TEST_F(MessageControllerTest, SendIsOnOnlyOnceEveryRequiredLineHoldsSomething) {
  auto composer = present();
  EXPECT_EQ(composer->title(), L("New Message"));
  EXPECT_EQ(composer->fieldIndexOfFirstResponder(), 0) << "the first empty line takes the keys";
  EXPECT_FALSE(sendEnabled(*composer));

  // Typed text is no recipient: only cells count.
  ScreenDriver::typeText("Zed");
  MainLoop::pump();
  EXPECT_TRUE(composer->fieldHasValueAtIndex(0));
  EXPECT_FALSE(sendEnabled(*composer));

  line(*composer, 0)->addCellWithObject(textItem("Anna"));
  EXPECT_TRUE(sendEnabled(*composer));

  // A body of only spaces, a newline and a tab counts as blank once a body is required. Each
  // setBody is followed by updateSendCommand before the button is read.
  composer->setRequireNonEmptyMessageBody(true);
  composer->setBody(" \n\t");
  composer->updateSendCommand();
  EXPECT_FALSE(sendEnabled(*composer)) << "a blank body";
  composer->setBody("Hello");
  composer->updateSendCommand();
  EXPECT_TRUE(sendEnabled(*composer));
}

// No edit has been made, so cancel asks nothing: the delegate hears "cancel" at once. The modal
// dismissal is checked only after a second of virtual time.
TEST_F(MessageControllerTest, CancellingAnUntouchedOrEmptyMessageDoesNotAsk) {
  auto composer = present();
  composer->cancel();
  EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
  EXPECT_EQ(recorder->heard, (Strings{"cancel"}));
  MainLoop::advance(1);
  EXPECT_EQ(root->modalViewController(), nullptr);
}

// Typing into the body marks the composer modified, so cancel now raises an alert. Button 0 is Yes
// and button 1 is No.
TEST_F(MessageControllerTest, CancellingAfterABodyEditAsksAndOnlyYesCancels) {
  auto composer = present();
  ASSERT_TRUE(composer->textEditor()->becomeFirstResponder());
  ScreenDriver::typeText("Hi");
  MainLoop::pump();
  EXPECT_TRUE(composer->isModified());

  composer->cancel();
  auto alerts = UIAlertView::visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]->title(), L("Cancel"));
  EXPECT_EQ(alerts[0]->message(), L("Are you sure you want to cancel?"));
  EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), L("Yes"));
  EXPECT_EQ(alerts[0]->buttonTitleAtIndex(1), L("No"));
  // No leaves the delegate silent and the composer presented.
  ASSERT_TRUE(alerts[0]->tapButtonAtIndex(1));
  EXPECT_TRUE(recorder->heard.empty());
  EXPECT_NE(root->modalViewController(), nullptr);

  composer->cancel();
  // The second cancel raises a fresh alert, taken as the newest with back(); Yes lets the cancel
  // through.
  ASSERT_TRUE(UIAlertView::visibleAlerts().back()->tapButtonAtIndex(0));
  EXPECT_EQ(recorder->heard, (Strings{"cancel"}));
  MainLoop::advance(1);
  EXPECT_EQ(root->modalViewController(), nullptr);
}

// The delegate gets the composer's own field objects in order, with the body appended last. With
// the To and Subject fields that makes three entries. The body entry has an empty title and is not
// required.
TEST_F(MessageControllerTest, TheDelegateGetsTheLinesFilledInAndTheBodyLast) {
  auto composer = present();
  line(*composer, 0)->addCellWithObject(textItem("Anna"));
  line(*composer, 0)->addCellWithObject(textItem("Bo"));
  composer->setSubject("Plans");
  composer->setBody("See you");
  composer->send();
  ASSERT_EQ(recorder->sent.size(), composer->fields().size() + 1);
  auto to = std::dynamic_pointer_cast<ULMessageRecipientField>(recorder->sent[0]);
  ASSERT_NE(to, nullptr);
  EXPECT_EQ(to, composer->fields()[0]) << "the field objects are shared";
  ASSERT_EQ(to->recipients().size(), 2u);
  EXPECT_EQ(to->recipients()[1].object<ULTableTextItem>()->text(), "Bo");
  auto subject = std::dynamic_pointer_cast<ULMessageSubjectField>(recorder->sent[1]);
  ASSERT_NE(subject, nullptr);
  EXPECT_EQ(subject->text(), "Plans");
  auto body = std::dynamic_pointer_cast<ULMessageTextField>(recorder->sent[2]);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->title(), "");
  EXPECT_FALSE(body->required());
  EXPECT_EQ(body->text(), "See you");
  // Sending turns Send off and shows an activity view until the send ends.
  EXPECT_FALSE(sendEnabled(*composer)) << "off while sending";
  ASSERT_NE(composer->activityView(), nullptr);
  EXPECT_EQ(composer->activityView()->text(), L("Sending..."));
}

// PeopleDataSource labels only text items, so the Unarchivable object gets an empty label and is
// dropped. Anna alone fills the To line, which turns Send on and leaves the subject as the first
// empty line.
TEST_F(MessageControllerTest, InitialRecipientsWithoutALabelAreDropped) {
  auto composer = present(ULMessageController::initWithRecipients(
      {textItem("Anna"),
       Value(std::static_pointer_cast<NSObject>(std::make_shared<Unarchivable>()))}));
  auto to = line(*composer, 0);
  ASSERT_EQ(to->cellViews().size(), 1u);
  EXPECT_EQ(to->cellViews()[0]->label(), "Anna");
  EXPECT_TRUE(sendEnabled(*composer));
  EXPECT_EQ(composer->fieldIndexOfFirstResponder(), 1) << "the subject is the first empty line";
}

// Each Return moves the keys one line down: To (0), then Subject (1), then the body (2).
TEST_F(MessageControllerTest, ReturnMovesOnLineByLineToTheBody) {
  auto composer = present();
  ScreenDriver::pressReturn();
  EXPECT_EQ(composer->fieldIndexOfFirstResponder(), 1);
  ScreenDriver::pressReturn();
  EXPECT_EQ(composer->fieldIndexOfFirstResponder(), 2);
}

// The Unarchivable cell is left out of the saved state, so only Anna's cell is saved. The state is
// also marked "__important__".
TEST_F(MessageControllerTest, ItsStateIsSavedAndRestoredSkippingWhatCannotBeArchived) {
  auto composer = present();
  line(*composer, 0)->addCellWithObject(textItem("Anna"));
  line(*composer, 0)
      ->addCellWithObject(
          Value(std::static_pointer_cast<NSObject>(std::make_shared<Unarchivable>())));
  composer->setSubject("Plans");
  composer->setBody("See you");
  auto state = makeDictionary();
  EXPECT_TRUE(composer->persistView(state));
  EXPECT_EQ(state->objectForKey("__important__"), Value(true));
  EXPECT_EQ(state->objectForKey("fields")[0]["cells"].count(), 1u);

  // The composer is restored without ever being presented; only a data source is set first.
  auto restored = std::make_shared<ULMessageController>();
  restored->setDataSource(source);
  restored->restoreView(state);
  auto to = line(*restored, 0);
  ASSERT_EQ(to->cellViews().size(), 1u);
  EXPECT_EQ(to->cellViews()[0]->label(), "Anna");
  EXPECT_EQ(restored->subject(), "Plans");
  EXPECT_EQ(restored->body(), "See you");

  // Values of the wrong kind and cells that do not unarchive read as absent.
  auto odd = makeDictionary(
      {{"fields",
        Value(makeArray(
            {Value(makeDictionary({{"cells", Value(makeArray({Value::data("junk"), Value(7)}))},
                                   {"text", Value(3)}})),
             Value(makeArray())}))},
       {"body", Value(12)},
       {"scrollOffsetY", Value("far")},
       {"firstResponder", Value("none")}});
  // The body is set to "kept" first, so the check shows that a body of the wrong kind (12) is
  // ignored rather than clearing it. The cells "junk" and 7 do not unarchive, and a subject text
  // of 3 is not a string.
  auto other = std::make_shared<ULMessageController>();
  other->setDataSource(source);
  other->setBody("kept");
  other->restoreView(odd);
  EXPECT_TRUE(line(*other, 0)->cellViews().empty());
  EXPECT_EQ(other->body(), "kept");
  EXPECT_EQ(other->subject(), "");

  // An offset that is no number of points leaves the composer at the top, and what it saves
  // then restores as saved.
  for (double far : {std::nan(""), double(INFINITY), -double(INFINITY)}) {
    // For NaN, +infinity and -infinity alike, the next save writes an offset of 0.
    auto damaged = std::make_shared<ULMessageController>();
    damaged->setDataSource(source);
    damaged->restoreView(makeDictionary({{"scrollOffsetY", Value(far)}}));
    auto saved = makeDictionary();
    damaged->persistView(saved);
    EXPECT_EQ(saved->objectForKey("scrollOffsetY").doubleValue(), 0.0) << far;
  }
}

// ---- the main road

// Authors of the statuses the content server finds for a keyword, one text row each.
class AuthorSearchModel : public ULURLRequestModel {
 public:
  // base is the content server's root URL; search requests are built on it.
  explicit AuthorSearchModel(std::string base) : base_(std::move(base)) {}

  // The keyword is percent-escaped as UTF-8, with the listed reserved characters escaped too, so
  // the server reads back the same text (for example "育儿"). If escaping fails, value_or sends an
  // empty keyword. The model is the request's delegate, so the answer comes back to
  // requestDidFinishLoad below.
  void search(const std::string& keyword) {
    auto escaped = CFURLCreateStringByAddingPercentEscapes(keyword, "", "!*'();:@&=+$,/?%#[]",
                                                           NSUTF8StringEncoding);
    auto request = ULURLRequest::requestWithURL(
        base_ + "/search/search.aspx?std=1&keys=K37QWP2M9XD4HB8N5&keyword=" + escaped.value_or(""),
        self<AuthorSearchModel>());
    request->setResponse(std::make_shared<ULURLDataResponse>());
    request->send();
  }
  // authors is cleared first, so each answer replaces the last one, and a missing response or
  // missing data leaves it empty. Names are taken from statuses[i].user.name in order, keeping
  // only the first of any repeats: A, B, A gives A, B. The base call comes last, so whatever it
  // sets off sees the new list.
  void requestDidFinishLoad(const std::shared_ptr<ULURLRequest>& request) override {
    auto response = std::dynamic_pointer_cast<ULURLDataResponse>(request->response());
    authors.clear();
    if (response && response->data()) {
      Value page = JXDecoder::decoder()->objectWithUTF8String(response->data()->data(),
                                                              response->data()->size());
      std::set<std::string> seen;
      Value list = page["statuses"];
      for (size_t i = 0; i < list.count(); ++i) {
        std::string name(list[i]["user"]["name"].string());
        if (seen.insert(name).second) authors.push_back(name);
      }
    }
    ULURLRequestModel::requestDidFinishLoad(request);
  }

  std::vector<std::string> authors;

 private:
  std::string base_;
};

// Builds the To line's search rows from the author model, one text item per author.
class AuthorSearchDataSource : public ULListDataSource {
 public:
  explicit AuthorSearchDataSource(std::string base)
      : authors_(std::make_shared<AuthorSearchModel>(std::move(base))) {
    setModel(authors_);
  }
  // An empty search sends no request: it clears the authors and signals a change so the rows empty
  // out.
  void search(const std::string& text) override {
    if (text.empty()) {
      authors_->authors.clear();
      authors_->didChange();
      return;
    }
    authors_->search(text);
  }
  // The rows are rebuilt from the model's authors each time the model loads.
  void tableViewDidLoadModel(const Table&) override {
    items().clear();
    for (auto& name : authors_->authors) items().push_back(textItem(name));
  }

 private:
  std::shared_ptr<AuthorSearchModel> authors_;
};

class ComposeRoadTest : public MessageControllerTest {
 protected:
  void SetUp() override {
    MessageControllerTest::SetUp();
    server.start();
    window = showWindow();
    navigator = ULNavigator::navigator();
    navigator->setRootViewController(std::make_shared<ULViewController>());
    navigator->URLMap().fromToModalViewController("zept-demo://compose",
                                                  &ULMessageController::classObject());
  }
  void TearDown() override {
    // Queued requests are cancelled before the server stops.
    ULURLRequestQueue::mainQueue()->cancelAllRequests();
    server.stop();
    MessageControllerTest::TearDown();
  }
  // Counts the search requests the server has received, so the test can tell whether a search went
  // out.
  size_t searchRequests() { return server.requests("/search/search.aspx").size(); }

  zept::server::ContentServer server;
  std::shared_ptr<ULBaseNavigator> navigator;
};

TEST_F(ComposeRoadTest, AnAuthorFoundByKeywordIsChosenAndTheMessageSent) {
  // Opening the URL returns the composer. Its data source and delegate are set before the second
  // of virtual time that lets the presentation finish.
  auto composer =
      std::dynamic_pointer_cast<ULMessageController>(ULOpenURLString("zept-demo://compose"));
  ASSERT_NE(composer, nullptr);
  composer->setDataSource(std::make_shared<AuthorSearchDataSource>(server.baseURL()));
  composer->setDelegate(recorder);
  MainLoop::advance(1);
  window = navigator->window();
  EXPECT_EQ(navigator->visibleViewController(), composer);
  ASSERT_EQ(composer->fieldIndexOfFirstResponder(), 0);

  // The committed text does not search at once; the request goes out on a later pass of the main
  // loop. The loop then advances 50 ms at a time until the results table shows.
  ScreenDriver::commitText("育儿");
  EXPECT_EQ(searchRequests(), 0u) << "the search waits for the next pass";
  MainLoop::pump();
  ASSERT_TRUE(MainLoop::runUntil([&] {
    MainLoop::advance(0.05);
    return line(*composer, 0)->isShowingSearchResults();
  }));
  ASSERT_EQ(searchRequests(), 1u);
  EXPECT_EQ(server.requests("/search/search.aspx")[0].paramOr("keyword"), "育儿");
  auto table = line(*composer, 0)->tableView();
  ASSERT_GT(table->numberOfRowsInSection(0), 0);
  window->layoutIfNeeded();
  std::string dump = window->dump();
  EXPECT_NE(dump.find("ULTableView"), std::string::npos) << dump;
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "compose_results"));

  // The author's name is read from the data source's object for row 0 before the tap, so the
  // chosen cell's label can be checked against it.
  auto first = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
  std::string name =
      composer->dataSource()
          ->tableViewObjectForRowAtIndexPath(table, NSIndexPath::indexPathForRow(0, 0))
          .object<ULTableTextItem>()
          ->text();
  ASSERT_TRUE(ScreenDriver::tap(first));
  ASSERT_EQ(line(*composer, 0)->cellViews().size(), 1u);
  EXPECT_EQ(line(*composer, 0)->cellViews()[0]->label(), name);
  EXPECT_TRUE(sendEnabled(*composer));
  MainLoop::advance(0.5);

  // The subject line becomes the title only after the edit lands, which takes a zero-length
  // advance and a pump.
  ASSERT_TRUE(line(*composer, 1)->becomeFirstResponder());
  ScreenDriver::commitText("周报");
  EXPECT_NE(composer->title(), "周报") << "the title follows after the edit lands";
  MainLoop::advance(0);
  MainLoop::pump();
  EXPECT_EQ(composer->title(), "周报");
  window->layoutIfNeeded();
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "compose_filled"));

  // Tapping Send hands over three fields: the one recipient, the subject, and an empty untitled
  // body.
  ASSERT_TRUE(ScreenDriver::tapText(L("Send")));
  EXPECT_FALSE(sendEnabled(*composer));
  ASSERT_NE(composer->activityView(), nullptr);
  EXPECT_EQ(composer->activityView()->text(), L("Sending..."));
  ASSERT_EQ(recorder->sent.size(), 3u);
  auto to = std::dynamic_pointer_cast<ULMessageRecipientField>(recorder->sent[0]);
  ASSERT_EQ(to->recipients().size(), 1u);
  EXPECT_EQ(to->recipients()[0].object<ULTableTextItem>()->text(), name);
  EXPECT_EQ(std::dynamic_pointer_cast<ULMessageTextField>(recorder->sent[1])->text(), "周报");
  auto body = std::dynamic_pointer_cast<ULMessageTextField>(recorder->sent[2]);
  EXPECT_EQ(body->title(), "");
  EXPECT_EQ(body->text(), "");
}

}  // namespace
