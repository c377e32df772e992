// How one screen opens a screen of another screen library: it fills the request of that kind of
// screen and calls openScreen(from, request).  Each screen library installs the openers of its
// own screens (its register...ScreenOpeners function); the application delegate installs them
// all at start-up.  A kind nobody installed an opener for opens its least screen: a titled screen
// with its own bar and a "返回" button, so that a road to what is not built yet still leads
// somewhere and back.  Tests install recorders through setScreenOpener.
//
// What callers rely on:
// - openScreen returns the screen it opened: pushed animated on `from`'s navigation controller
//   (or on `from` itself when it is one), or presented modally from that navigation controller
//   for the kinds shown so (status search, channel editor, mail and SMS shares).  It returns
//   null when the opener showed no screen of its own (a recorder, a share handed to another
//   app, a view laid over `from`) or when `from` is null.  A caller that keeps the screen (the
//   mail share in `mailVC`) keeps what it returns.
// - The request is the opener's to read during the call only; what it keeps, it copies.
// - A screen library includes another's header only to derive from or embed one of its
//   classes, never to open it: opening goes through here.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "Foundation/Value.h"
#include "model/ListKind.h"

class NSURLRequest;
class UINavigationController;
class UIViewController;
class SendMailDelegate;
struct Comment;
struct User;
struct Status;
struct OriginalArticle;
struct NSSeminar;
struct NSProduct;
struct ChannelItem;

// How a kind's least screen is shown.
enum class ScreenPresentation { Push, Modal };

// ---- writing

// The status composer: a new post (type 0), a share (1), a topic post (3), a tip-off (10),
// feedback (11, 13).  `text` fills its text view, `defaultText` is what it restores when cleared;
// `checkText` recounts the text once filled.  `hidesNavigationBar` hides its navigation
// controller's bar after the push.
struct OpenStatusComposer {
  static constexpr std::string_view kScreenName = "UITabWriteViewCtrl";
  static constexpr std::string_view kTitle = "写微博";
  static constexpr ScreenPresentation kPresentation = ScreenPresentation::Push;
  int type = 0;
  std::string title;
  std::string text;
  std::string defaultText;
  bool checkText = false;
  bool hidesNavigationBar = false;
};

// The comment and repost composer: comment (type 0), repost (1), reply to a comment (2), seminar
// comment (3), seminar repost (4).  `text` fills its text view; `cursorAtStart` puts the cursor
// before it.
struct OpenMessageComposer {
  static constexpr std::string_view kScreenName = "UIMsgViewCtrl";
  static constexpr std::string_view kTitle = "评论";
  static constexpr ScreenPresentation kPresentation = ScreenPresentation::Push;
  static constexpr int kComment = 0;
  static constexpr int kRepost = 1;
  static constexpr int kReply = 2;
  static constexpr int kSeminarComment = 3;
  static constexpr int kSeminarRepost = 4;
  int type = kComment;
  std::string title;
  int64_t weiboId = 0;
  std::shared_ptr<Comment> sourceComment;
  std::string repostText;
  std::string text;
  std::string eventId;
  bool cursorAtStart = false;
};

// The friend picker: the reader checks platform friends and `onSelect` receives their names as
// " @a @b " (a single space when nobody was checked).
struct OpenFriendPicker {
  static constexpr std::string_view kScreenName = "UIFriendListViewCtrl";
  static constexpr std::string_view kTitle = "选择好友";
  static constexpr ScreenPresentation kPresentation = ScreenPresentation::Push;
  std::function<void(const std::string&)> onSelect;
};

// ---- people

// A platform user's profile.  A user with only `username` set is looked up by name.
struct OpenUserProfile {
  static constexpr std::string_view kScreenName = "UIInfoViewCtrl";
  static constexpr std::string_view kTitle = "个人资料";
  static constexpr ScreenPresentation kPresentation = ScreenPresentation::Push;
  std::shared_ptr<User> user;
  bool hidesBottomBar = false;
};

// A platform user's own posts under a profile header.
struct OpenUserTimeline {
  static constexpr std::string_view kScreenName = "SuggestionUserStatusesController";
  static constexpr std::string_view kTitle = "微博";
  static constexpr ScreenPresentation kPresentation = ScreenPresentation::Push;
  std::shared_ptr<User> user;
};

// The recommended accounts.
struct OpenRecommendedAccounts {
  static constexpr std::string_view kScreenName = "UIReAcoundViewCtrl";
  static constexpr std::string_view kTitle = "推荐帐号";
  static constexpr ScreenPresentation kPresentation = ScreenPresentation::Push;
};

// Status search, shown modally.
struct OpenStatusSearch {
  static constexpr std::string_view kScreenName = "UISearchWeiboViewCtrl";
  static constexpr std::string_view kTitle = "搜索微博";
  static constexpr ScreenPresentation kPresentation = ScreenPresentation::Modal;
};

// ---- sharing

// The mail share: an article (`fromLater`: its read-later copy), a status, or a free message
// with its subject.  The mail composer is presented on `delegate`'s screen, which is told
// `sendEmailOver:` when it closes.
struct OpenMailShare {
  static constexpr std::string_view kScreenName = "UISendMailViewCtrl";
  static constexpr std::string_view kTitle = "邮件分享";
  static constexpr ScreenPresentation kPresentation = ScreenPresentation::Modal;
  std::shared_ptr<OriginalArticle> article;
  bool fromLater = false;
  std::shared_ptr<Status> status;
  std::string message;
  std::string subject;
  std::weak_ptr<SendMailDelegate> delegate;
};

// The SMS share with its body and recipients.
struct OpenSmsShare {
  static constexpr std::string_view kScreenName = "UIMessageViewCtrl";
  static constexpr std::string_view kTitle = "短信分享";
  static constexpr ScreenPresentation kPresentation = ScreenPresentation::Modal;
  std::string body;
  std::vector<std::string> recipients;
};

// A share to the Lumi app: one of a status, an article or a product.
struct OpenLumiShare {
  static constexpr std::string_view kScreenName = "LMEngine";
  static constexpr std::string_view kTitle = "分享到Lumi";
  static constexpr ScreenPresentation kPresentation = ScreenPresentation::Push;
  std::shared_ptr<Status> status;
  std::shared_ptr<OriginalArticle> article;
  std::shared_ptr<NSProduct> product;
};

// ---- reading

// An article's page full screen: the read-later copy (`readFromChannel`) or the page cache's.
struct OpenArticleReader {
  static constexpr std::string_view kScreenName = "FullArticleViewController";
  static constexpr std::string_view kTitle = "全文";
  static constexpr ScreenPresentation kPresentation = ScreenPresentation::Push;
  std::shared_ptr<OriginalArticle> article;
  bool readFromChannel = false;
};

// A web page shown modally over the navigation controller, loading the request (a link that an
// article's page leads out to).
struct OpenModalWebPage {
  static constexpr std::string_view kScreenName = "ModalWebViewController";
  static constexpr std::string_view kTitle = "网页";
  static constexpr ScreenPresentation kPresentation = ScreenPresentation::Modal;
  std::shared_ptr<NSURLRequest> request;
};

// A channel's list: a catalogue channel (`item`), the search results of a keyword (`keyWord`,
// with the action type of the search list), or a list kind by its channel type and action type.
// `subscription` puts the subscription button into its tab strip.  `animated` false pushes it
// at once; `becomesAppChannelScreen` makes it the application's channel screen.
struct OpenChannel {
  static constexpr std::string_view kScreenName = "ChannelViewController";
  static constexpr std::string_view kTitle = "频道";
  static constexpr ScreenPresentation kPresentation = ScreenPresentation::Push;
  std::shared_ptr<ChannelItem> item;
  std::string keyWord;
  int channelType = 0;
  ListKind actionType = ListKind::EditorSuggestion;
  bool subscription = false;
  bool animated = true;
  bool becomesAppChannelScreen = false;
};

// ---- seminars and the trade fair

// A seminar's page; `toolBarType` is the seminar's status.
struct OpenSeminar {
  static constexpr std::string_view kScreenName = "UISeminarToolViewCtrl";
  static constexpr std::string_view kTitle = "研讨会";
  static constexpr ScreenPresentation kPresentation = ScreenPresentation::Push;
  int toolBarType = 0;
  std::shared_ptr<NSSeminar> seminar;
};

// A company's profile; `user` is the company's platform account.
struct OpenCompanyProfile {
  static constexpr std::string_view kScreenName = "NSCompanyInfoViewCtrl";
  static constexpr std::string_view kTitle = "公司资料";
  static constexpr ScreenPresentation kPresentation = ScreenPresentation::Push;
  std::shared_ptr<User> user;
};

// The sample request form.
struct OpenSampleRequest {
  static constexpr std::string_view kScreenName = "NSSampleRequestViewCtrl";
  static constexpr std::string_view kTitle = "样品申请";
  static constexpr ScreenPresentation kPresentation = ScreenPresentation::Push;
};

// A trade-fair entry's catalogue of categories (`catlogInfo`, the entry's attached data), titled
// with the entry's name.
struct OpenTradeFairCatalogue {
  static constexpr std::string_view kScreenName = "UICatlogViewCtrl";
  static constexpr std::string_view kTitle = "展会";
  static constexpr ScreenPresentation kPresentation = ScreenPresentation::Push;
  Value catlogInfo;
  std::string title;
};

// ---- accounts and settings

// Binding, seeing and logging out the platform account.
struct OpenAccount {
  static constexpr std::string_view kScreenName = "UIAccountViewController";
  static constexpr std::string_view kTitle = "帐号管理";
  static constexpr ScreenPresentation kPresentation = ScreenPresentation::Push;
};

struct OpenSettings {
  static constexpr std::string_view kScreenName = "UISetupViewController";
  static constexpr std::string_view kTitle = "设置";
  static constexpr ScreenPresentation kPresentation = ScreenPresentation::Push;
};

struct OpenHelp {
  static constexpr std::string_view kScreenName = "UIHelpViewController";
  static constexpr std::string_view kTitle = "帮助";
  static constexpr ScreenPresentation kPresentation = ScreenPresentation::Push;
};

// The profile form of the registration wizard.
struct OpenProfileForm {
  static constexpr std::string_view kScreenName = "UIRegViewCtrl";
  static constexpr std::string_view kTitle = "个人资料";
  static constexpr ScreenPresentation kPresentation = ScreenPresentation::Push;
};

// The interest questionnaire, laid over `from`'s view as a guide.
struct OpenQuestionnaire {
  static constexpr std::string_view kScreenName = "UIChannelModifyView";
  static constexpr std::string_view kTitle = "兴趣问卷";
  static constexpr ScreenPresentation kPresentation = ScreenPresentation::Push;
};

// The personalised channel editor, shown modally.
struct OpenChannelEditor {
  static constexpr std::string_view kScreenName = "UIModifyViewCtrl";
  static constexpr std::string_view kTitle = "定制频道";
  static constexpr ScreenPresentation kPresentation = ScreenPresentation::Modal;
};

// Every kind of request, one alternative per kind.
using ScreenRequest =
    std::variant<OpenStatusComposer, OpenMessageComposer, OpenFriendPicker, OpenUserProfile,
                 OpenUserTimeline, OpenRecommendedAccounts, OpenStatusSearch, OpenMailShare,
                 OpenSmsShare, OpenLumiShare, OpenArticleReader, OpenChannel, OpenSeminar,
                 OpenCompanyProfile, OpenSampleRequest, OpenTradeFairCatalogue, OpenAccount,
                 OpenSettings, OpenHelp, OpenProfileForm, OpenQuestionnaire, OpenChannelEditor,
                 OpenModalWebPage>;

template <class Request>
using ScreenOpener = std::function<std::shared_ptr<UIViewController>(
    const std::shared_ptr<UIViewController>& from, const Request& request)>;

namespace screen_openers_detail {
using AnyOpener = std::function<std::shared_ptr<UIViewController>(
    const std::shared_ptr<UIViewController>&, const ScreenRequest&)>;
void install(size_t kind, AnyOpener opener);
std::shared_ptr<UIViewController> open(const std::shared_ptr<UIViewController>& from,
                                       const ScreenRequest& request);

template <class Request, size_t I = 0>
constexpr size_t kindOf() {
  static_assert(I < std::variant_size_v<ScreenRequest>, "not a kind of ScreenRequest");
  if constexpr (std::is_same_v<Request, std::variant_alternative_t<I, ScreenRequest>>)
    return I;
  else
    return kindOf<Request, I + 1>();
}
}  // namespace screen_openers_detail

// Opens the screen the request asks for from `from`, through the installed opener or the kind's
// least screen.
template <class Request>
std::shared_ptr<UIViewController> openScreen(const std::shared_ptr<UIViewController>& from,
                                             Request request) {
  return screen_openers_detail::open(from, ScreenRequest(std::move(request)));
}

// Installs the opener of one kind; an empty one brings back the least screen.
template <class Request>
void setScreenOpener(ScreenOpener<Request> opener) {
  screen_openers_detail::AnyOpener any;
  if (opener) {
    any = [opener = std::move(opener)](const std::shared_ptr<UIViewController>& from,
                                       const ScreenRequest& request) {
      return opener(from, std::get<Request>(request));
    };
  }
  screen_openers_detail::install(screen_openers_detail::kindOf<Request>(), std::move(any));
}

// Forgets every installed opener: each kind opens its least screen again.
void resetScreenOpeners();

// The least screen of a kind, shown the kind's way from `from` (what an uninstalled kind opens;
// a library whose screen is not built yet may install it under its own class).
template <class Request>
std::shared_ptr<UIViewController> openLeastScreen(const std::shared_ptr<UIViewController>& from,
                                                  const Request&);

// The navigation controller a screen opened from `from` goes on: its own, or `from` itself.
std::shared_ptr<UINavigationController> navigationFor(
    const std::shared_ptr<UIViewController>& from);

// Shows `screen` from `from` as `presentation` says; returns `screen`, or null when `from` has no
// navigation controller to show it on.
std::shared_ptr<UIViewController> showScreen(const std::shared_ptr<UIViewController>& from,
                                             const std::shared_ptr<UIViewController>& screen,
                                             ScreenPresentation presentation);

std::shared_ptr<UIViewController> showLeastScreen(const std::shared_ptr<UIViewController>& from,
                                                  std::string_view title,
                                                  std::string_view screenName,
                                                  ScreenPresentation presentation);

template <class Request>
std::shared_ptr<UIViewController> openLeastScreen(const std::shared_ptr<UIViewController>& from,
                                                  const Request&) {
  return showLeastScreen(from, Request::kTitle, Request::kScreenName, Request::kPresentation);
}
