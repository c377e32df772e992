/*
 * Each opener turns one request struct into a filled screen controller and, for most kinds, shows
 * it through showScreen. registerSocialScreenOpeners binds each request type to its opener, so an
 * openScreen call with that request runs the matching function. The mail opener leaves the
 * presenting to the mail screen. The SMS opener presents on a navigation controller itself. The
 * Lumi opener hands the content to LMEngine and returns no screen.
 */
#include "screens/social/SocialScreenOpeners.h"

#include "UIKit/UINavigationController.h"
#include "UIKit/UITextView.h"
#include "model/NSProduct.h"
#include "model/OriginalArticle.h"
#include "screens/social/SuggestionUserStatusesController.h"
#include "screens/social/UIFriendListViewCtrl.h"
#include "screens/social/UIInfoViewCtrl.h"
#include "screens/social/UIMessageViewCtrl.h"
#include "screens/social/UIMsgViewCtrl.h"
#include "screens/social/UIReAcoundViewCtrl.h"
#include "screens/social/UISearchWeiboViewCtrl.h"
#include "screens/social/UISendMailViewCtrl.h"
#include "screens/social/UITabWriteViewCtrl.h"
#include "screens/social/lumi/LMEngine.h"
#include "ui/framework/ScreenOpeners.h"

namespace {

using Screen = std::shared_ptr<UIViewController>;

Screen openStatusComposer(const Screen& from, const OpenStatusComposer& request) {
  auto composer = UITabWriteViewCtrl::initWithType(request.type);
  // The topic screen takes its topic before its view loads; a fixed prefix comes after the text.
  const bool topic = request.type == UITabWriteViewCtrl::kTopic;
  if (topic) composer->setDefaultString(request.defaultText);
  Screen shown = showScreen(from, composer, OpenStatusComposer::kPresentation);
  // When nothing was shown, the navigation bar, title and text are left untouched.
  if (!shown) return shown;
  if (request.hidesNavigationBar)
    if (auto navigation = navigationFor(from)) navigation->setNavigationBarHidden(true);
  composer->view();  // loaded, so that its text view is there to fill
  if (!request.title.empty()) composer->setTitle(request.title);
  if (!request.text.empty()) composer->bodyTextView()->setText(request.text);
  if (!topic && !request.defaultText.empty()) composer->setDefaultString(request.defaultText);
  // Runs when the request asks for it or whenever text was pre-filled. suggestToFriend's request
  // relies on the second case.
  if (request.checkText || !request.text.empty()) composer->checkText();
  return shown;
}

Screen openMessageComposer(const Screen& from, const OpenMessageComposer& request) {
  auto composer = UIMsgViewCtrl::initWithType(request.type);
  if (!request.title.empty()) composer->reSetTitle(request.title);
  composer->setWeiboId(request.weiboId);
  composer->setSourceComment(request.sourceComment);
  composer->setRepostText(request.repostText);
  composer->setEventId(request.eventId);
  Screen shown = showScreen(from, composer, OpenMessageComposer::kPresentation);
  // Text and selection are set after showScreen, whatever it returned.
  composer->textV()->setText(request.text);
  // Typing goes after the pre-filled text unless the opener wants it in front.
  composer->setSelectRang(NSMakeRange(request.cursorAtStart ? 0 : utf16Length(request.text), 0));
  return shown;
}

// Hands the picker's answer to the screen of another library that asked.
class FriendPickerAnswer : public SelectFriendDelegate {
 public:
  explicit FriendPickerAnswer(std::function<void(const std::string&)> onSelect)
      : onSelect_(std::move(onSelect)) {}
  void selectTopic(const std::string& text) override {
    // An empty callback drops the picker's answer.
    if (onSelect_) onSelect_(text);
  }

 private:
  std::function<void(const std::string&)> onSelect_;
};

Screen openFriendPicker(const Screen& from, const OpenFriendPicker& request) {
  auto picker = UIFriendListViewCtrl::initWithNibName("UIFriendListViewCtrl");
  // The adapter is created per opening, so each picker answers only its own request's callback.
  picker->keepSelDelegate(std::make_shared<FriendPickerAnswer>(request.onSelect));
  return showScreen(from, picker, OpenFriendPicker::kPresentation);
}

Screen openUserProfile(const Screen& from, const OpenUserProfile& request) {
  auto profile = UIInfoViewCtrl::initWithNibName("UIInfoViewCtrl");
  profile->setItem(request.user);
  return showScreen(from, profile, OpenUserProfile::kPresentation);
}

Screen openMailShare(const Screen& from, const OpenMailShare& request) {
  auto mail = UISendMailViewCtrl::create();
  mail->setMailDelegate(request.delegate);
  // Precedence is article, then status, then a message without subject, then message and subject.
  // For example, a request carrying both an article and a status shares only the article.
  if (request.article)
    mail->shareArticle(request.article, request.fromLater);
  else if (request.status)
    mail->shardOdoZu(request.status);
  else if (request.subject.empty())
    mail->sendMail(from, request.message);
  else
    mail->sendMail(from, request.message, request.subject);
  // The composer is presented on the delegate's screen; the caller keeps the share while it
  // is up.
  return mail;
}

// The SMS composer, filled and presented on the screen's navigation controller; the screen is
// told when it closes when it listens for that.
Screen openSmsShare(const Screen& from, const OpenSmsShare& request) {
  // A device that cannot send text gets no composer, and the caller receives null.
  if (!UIMessageViewCtrl::iscanSendText()) return nullptr;
  auto composer = std::make_shared<UIMessageViewCtrl>();
  // A screen that is not a UIMessageViewCtrlDelegate leaves the composer with a null delegate.
  composer->setMesDelegate(std::dynamic_pointer_cast<UIMessageViewCtrlDelegate>(from));
  composer->setBody(request.body);
  composer->setRecipients(request.recipients);
  // Presents on the screen's navigation controller when there is one, else on the screen itself.
  Screen on = navigationFor(from);
  if (!on) on = from;
  on->presentModalViewController(composer, true);
  return composer;
}

// The Lumi share hands its message to the Lumi app and shows no screen of its own.
Screen openLumiShare(const Screen&, const OpenLumiShare& request) {
  // Precedence is status, then article, then product. A request with none of them sends nothing,
  // and null is returned in every case.
  if (request.status)
    LMEngine::sendWeibo(request.status);
  else if (request.article)
    LMEngine::sendWebMessage(request.article->title, request.article->source,
                             request.article->imageUrl, request.article->originalURL);
  else if (request.product)
    LMEngine::sendTessamorn(request.product);
  return nullptr;
}

}  // namespace

// Seven request kinds go to the named functions above. The timeline, recommended accounts and
// status search get lambdas that build the controller and show it.
void registerSocialScreenOpeners() {
  setScreenOpener<OpenStatusComposer>(&openStatusComposer);
  setScreenOpener<OpenMessageComposer>(&openMessageComposer);
  setScreenOpener<OpenFriendPicker>(&openFriendPicker);
  setScreenOpener<OpenUserProfile>(&openUserProfile);
  setScreenOpener<OpenUserTimeline>([](const Screen& from, const OpenUserTimeline& request) {
    auto timeline = std::make_shared<SuggestionUserStatusesController>();
    // The user is set before showScreen, so the timeline has it when its view loads.
    timeline->setUser(request.user);
    return showScreen(from, timeline, OpenUserTimeline::kPresentation);
  });
  setScreenOpener<OpenRecommendedAccounts>([](const Screen& from, const OpenRecommendedAccounts&) {
    return showScreen(from, std::make_shared<UIReAcoundViewCtrl>(),
                      OpenRecommendedAccounts::kPresentation);
  });
  setScreenOpener<OpenStatusSearch>([](const Screen& from, const OpenStatusSearch&) {
    return showScreen(from, std::make_shared<UISearchWeiboViewCtrl>(),
                      OpenStatusSearch::kPresentation);
  });
  setScreenOpener<OpenMailShare>(&openMailShare);
  setScreenOpener<OpenLumiShare>(&openLumiShare);
  setScreenOpener<OpenSmsShare>(&openSmsShare);
}
