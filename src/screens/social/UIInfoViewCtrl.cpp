/*
 * Builds a user profile screen in code, fills it from the record the opener set, then asks the
 * platform for a fresh copy of that record and draws it again. loadView creates the views, and
 * viewDidLoad colours them for the theme and sends the first look-up, by id or by name.
 * requestUserInfoOk copies the reply into item_ and calls loadInfo again. isInRequest_ is set by
 * every look-up and follow, and reFlreshByName and attendAction do nothing while it is set. The
 * follow button's tag carries the follow state from loadInfo through attendAction to
 * attentionCallBack, and request_ holds the single avatar download that finish uses.
 */
#include "screens/social/UIInfoViewCtrl.h"

#include <algorithm>

#include "Common/Additions/UIImage+Additions.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSClass.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSURL.h"
#include "UIKit/NSString+UIKit.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UISwipeGestureRecognizer.h"
#include "core/FeedbackPresenter.h"
#include "core/NSGlobe.h"
#include "core/NSMsgSend.h"
#include "core/NSObject+UIViewBusy.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/UIBkImageView.h"
#include "core/UIFilePath.h"
#include "model/User.h"
#include "model/ZizaJsonStatusParser.h"
#include "net/api/ClientPlatformAccount.h"
#include "net/api/ClientRequest.h"
#include "net/http/HXHTTPRequest.h"
#include "net/http/Reachability.h"
#include "ui/framework/NSStatusShow.h"
#include "ui/framework/PHProgressHUD.h"

NS_CLASS_IMPLEMENTATION(UIInfoViewCtrl) {}

namespace {

constexpr CGFloat kInfoMostHeight = 200;

std::string idText(int64_t id) {
  return std::to_string(id);
}

// The bound platform account's user id; 0 when none is bound.
int64_t boundAccountId() {
  // The account's userID is turned into a 64-bit number through Value, so loadInfo can compare it
  // with User::userId.
  auto account = ClientPlatformAccount::current();
  return account ? Value(account->userID()).longLongValue() : 0;
}

// A clear background lets the label sit on the frame image or the screen colour behind it.
std::shared_ptr<UILabel> label(CGRect frame, const std::shared_ptr<UIFont>& font) {
  auto l = std::make_shared<UILabel>(frame);
  l->setBackgroundColor(UIColor::clearColor());
  l->setFont(font);
  return l;
}

}  // namespace

// Built in code after the interface file's layout.
UIInfoViewCtrl::UIInfoViewCtrl(std::string nibName) : nibName_(std::move(nibName)) {}

// Stops an avatar download still running and clears its delegate, so finish cannot be called on a
// destroyed screen.
UIInfoViewCtrl::~UIInfoViewCtrl() {
  cancelDownload();
}

std::shared_ptr<UIInfoViewCtrl> UIInfoViewCtrl::initWithNibName(std::string nibName) {
  return std::make_shared<UIInfoViewCtrl>(std::move(nibName));
}

// ---- the views (the interface file's layout) --------------------------------------------------

void UIInfoViewCtrl::loadView() {
  CGFloat height = UIScreen::mainScreen()->applicationFrame().size.height;
  auto root = std::make_shared<UIView>(CGRectMake(0, 0, 320, height));
  auto frame = std::make_shared<UIImageView>(CGRectMake(10, 10, 300, 110));
  frame->setTag(kFrameTag);
  frame->setImage(UIImage::imageNamed("infoFrame"));
  root->addSubview(frame);

  headView_ = std::make_shared<UIImageView>(CGRectMake(22, 22, 60, 60));
  headView_->setAccessibilityIdentifier("head");
  root->addSubview(headView_);
  // The verified mark, from 72 to 87 on each axis, overlaps the lower-right corner of the 60-point
  // avatar, which ends at 82.
  varify_ = std::make_shared<UIImageView>(CGRectMake(72, 72, 15, 15));
  varify_->setImage(UIImage::imageNamed("zizaVarify"));
  varify_->setAccessibilityIdentifier("verified");
  root->addSubview(varify_);
  name_ = label(CGRectMake(96, 22, 200, 24), UIFont::boldSystemFontOfSize(17));
  name_->setAccessibilityIdentifier("name");
  root->addSubview(name_);

  auto small = UIFont::systemFontOfSize(14);
  // Captions, tags 1 to 7.
  struct Caption {
    long tag;
    CGRect frame;
    const char* text;
  };
  // viewDidLoad recolours these labels by their tags 1 to 7, so the frame's tag 10 must stay
  // outside that range; tags 5 to 7 carry no text.
  const Caption captions[] = {
      {1, CGRectMake(96, 52, 45, 20), "粉丝："},    {2, CGRectMake(20, 140, 70, 24), "性别："},
      {3, CGRectMake(20, 168, 70, 24), "所在地："}, {4, CGRectMake(20, 196, 70, 24), "简介："},
      {5, CGRectMake(20, 90, 60, 20), ""},          {6, CGRectMake(20, 124, 200, 14), ""},
      {7, CGRectMake(20, 224, 200, 4), ""},
  };
  for (const auto& c : captions) {
    auto l = label(c.frame, small);
    l->setTag(c.tag);
    l->setText(c.text);
    l->setTextColor(UIColor::darkGrayColor());
    root->addSubview(l);
  }
  fans_ = label(CGRectMake(141, 52, 100, 20), small);
  fans_->setAccessibilityIdentifier("fans");
  root->addSubview(fans_);
  sex_ = label(CGRectMake(90, 140, 200, 24), small);
  sex_->setAccessibilityIdentifier("sex");
  root->addSubview(sex_);
  address_ = label(CGRectMake(90, 168, 200, 24), small);
  address_->setAccessibilityIdentifier("address");
  root->addSubview(address_);
  // The text view is 120 points high; on the taller screen loadInfo may grow it up to
  // kInfoMostHeight.
  info_ = std::make_shared<UITextView>(CGRectMake(14, 222, 292, 120));
  info_->setEditable(false);
  info_->setFont(small);
  info_->setBackgroundColor(UIColor::clearColor());
  info_->setAccessibilityIdentifier("info");
  root->addSubview(info_);

  attendBtn_ = UIButton::buttonWithType(UIButtonType::Custom);
  attendBtn_->setFrame(CGRectMake(218, 78, 80, 30));
  attendBtn_->setBackgroundImage(UIImage::imageNamed("attendBtn"), UIControlStateNormal);
  attendBtn_->titleLabel()->setFont(UIFont::systemFontOfSize(14));
  attendBtn_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
  // The disabled colour shows on one's own profile, where loadInfo disables the button.
  attendBtn_->setTitleColor(UIColor::lightGrayColor(), UIControlStateDisabled);
  attendBtn_->addTarget(
      selector(weakSelf<UIInfoViewCtrl>(), &UIInfoViewCtrl::attendAction, "attendAction:"),
      UIControlEventTouchUpInside);
  root->addSubview(attendBtn_);
  setView(root);
}

void UIInfoViewCtrl::viewDidLoad() {
  UIBaseViewCtrl::viewDidLoad();
  // Any theme other than 1 gets the themed frame image and font colour.
  if (NSGlobe::getEngine()->themeNum() != 1) {
    if (auto frame = std::dynamic_pointer_cast<UIImageView>(view()->viewWithTag(kFrameTag)))
      frame->setImage(UIImage::imageNamed("infoFrame_theme1"));
    auto colour = UIBkImageView::getFontColor();
    info_->setTextColor(colour);
    for (long tag = 1; tag <= 7; ++tag)
      if (auto caption = std::dynamic_pointer_cast<UILabel>(view()->viewWithTag(tag)))
        caption->setTextColor(colour);
    // The values beside the captions too: black, they would sink into the night card and the
    // night background under it.
    for (const auto& value : {name_, fans_, sex_, address_}) value->setTextColor(colour);
  }
  // Shows the opener's record at once, before any reply comes back.
  loadInfo();
  CGFloat height = UIScreen::mainScreen()->bounds().size.height;
  auto back = UIButton::buttonWithType(UIButtonType::Custom);
  back->setFrame(CGRectMake(270, height - 70, 44, 44));
  back->setImage(UIImage::imageNamed("returnBtn"), UIControlStateNormal);
  back->setImage(UIImage::imageNamed("returnBtnS"), UIControlStateHighlighted);
  back->setAccessibilityLabel("返回");
  back->addTarget(
      selector(weakSelf<UIInfoViewCtrl>(), &UIInfoViewCtrl::returnAction, "returnAction:"),
      UIControlEventTouchUpInside);
  view()->addSubview(back);
  view()->addGestureRecognizer(std::make_shared<UISwipeGestureRecognizer>(
      selector(weakSelf<UIInfoViewCtrl>(), &UIInfoViewCtrl::swipeAction, "swipeAction:")));
  // Without a record there is nothing to show or look up.
  if (!item_) return;
  // An id of 0 means the record only has a username, so it is looked up by name. reFlreshByName
  // sets isInRequest_ itself; the id branch below sets it directly.
  if (item_->userId == 0) {
    recordUserInfo(item_->username);
    reFlreshByName();
  } else {
    std::string id = idText(item_->userId);
    postRequest(RequestType::PlatformUserById, Value(makeArray({Value(id)})),
                &UIInfoViewCtrl::requestUserInfoOk, "requestUserInfoOk:");
    isInRequest_ = true;
    recordUserInfo(id);
  }
}

void UIInfoViewCtrl::postRequest(RequestType type, Value data,
                                 void (UIInfoViewCtrl::*action)(const Value&), const char* name) {
  // Both the callback target and the sender are weak references to this screen.
  postNotification(kGlobeRequest, data, type, selector(weakSelf<UIInfoViewCtrl>(), action, name),
                   weakSelf<NSObject>());
}

// Runs at first show and again after each profile reply, and each run rewrites every field from
// item_.
void UIInfoViewCtrl::loadInfo() {
  if (!view()) return;
  view()->setBackgroundColor(UIBkImageView::getBkColor());
  if (!item_) return;
  name_->setText(item_->screenName);
  info_->setText(std::string(item_->description));
  // The text view only grows, never shrinks, and never past 200. For example, a 120-point frame
  // whose text needs 160 becomes 160; text needing 300 becomes 200.
  if (NSGlobe::getEngine()->isIphone5()) {
    CGRect frame = info_->frame();
    CGSize need =
        sizeWithFont(std::string(item_->description), info_->font(),
                     CGSizeMake(frame.size.width, kInfoMostHeight), UILineBreakModeWordWrap);
    if (need.height > frame.size.height) {
      frame.size.height = need.height;
      info_->setFrame(frame);
    }
  }
  varify_->setHidden(!item_->verified);
  fans_->setText(std::to_string(item_->followersCount));
  // A gender other than 0, 1 or 2 leaves the label's earlier text.
  switch (item_->gender) {
    case 0:
      sex_->setText("保密");
      break;
    case 1:
      sex_->setText("男");
      break;
    case 2:
      sex_->setText("女");
      break;
    default:
      break;
  }
  address_->setText(std::string(item_->location));

  // A cached avatar file is shown straight away. Otherwise a placeholder is shown and the file is
  // downloaded to that same path.
  auto path = UIFilePath::getImageWithPath(std::string(item_->profileImageUrl), 1);
  auto file = path && NSFileManager::defaultManager().fileExistsAtPath(*path)
                  ? UIImage::imageWithContentsOfFile(*path)
                  : nullptr;
  if (file) {
    headView_->setImage(getHeadImage(file));
  } else {
    headView_->setImage(UIImage::imageNamed("loading.png"));
    auto address = NSURL::URLWithString(std::string(item_->profileImageUrl));
    if (path && address) {
      // Only one download is kept in request_, so any earlier one is cancelled before a new one
      // starts.
      cancelDownload();
      UIFilePath::makeSureFolderOf(*path);
      request_ = HXHTTPRequest::requestWithURL(address);
      request_->setDelegate(weakSelf<NSObject>());
      request_->setDownloadDestinationPath(*path);
      request_->setDidFinishSelector(
          selector(weakSelf<UIInfoViewCtrl>(), &UIInfoViewCtrl::finish, "finish:"));
      request_->startAsynchronous();
    }
  }
  // The tag is the follow state that attendAction and attentionCallBack read: 1 means following, 0
  // means not.
  if (item_->following) {
    attendBtn_->setTitle(std::string("取消关注"), UIControlStateNormal);
    attendBtn_->setTag(1);
  } else {
    attendBtn_->setTitle(std::string("添加关注"), UIControlStateNormal);
    attendBtn_->setTag(0);
  }
  // With no account bound, boundAccountId is 0, so a record still at id 0 also disables the
  // button.
  if (item_->userId == boundAccountId()) attendBtn_->setEnabled(false);
}

void UIInfoViewCtrl::requestUserInfoOk(const Value& reply) {
  // Cleared before any check, so a failed reply still frees the guard.
  isInRequest_ = false;
  if (!item_) return;
  auto user = ZizaJsonStatusParser::parseToUser(textOf(reply));
  if (!user || user->userId == 0) return;
  item_->gender = user->gender;
  item_->screenName = user->screenName;
  item_->description = user->description;
  item_->verified = user->verified;
  item_->location = user->location;
  item_->profileImageUrl = user->profileImageUrl;
  item_->following = user->following;
  item_->followersCount = user->followersCount;
  // For a record found by name, this fills in the id that later follows and the own-profile check
  // use.
  item_->userId = user->userId;
  loadInfo();
  // Runs after loadInfo, which would otherwise overwrite this placeholder with the empty text.
  if (info_->text().empty()) {
    info_->setText("无");
    info_->setTextColor(UIColor::grayColor());
  }
}

void UIInfoViewCtrl::reFlreshByName() {
  if (isInRequest_ || !item_) return;
  isInRequest_ = true;
  postRequest(RequestType::PlatformUserByName, Value(item_->username),
              &UIInfoViewCtrl::requestUserInfoOk, "requestUserInfoOk:");
}

void UIInfoViewCtrl::recordUserInfo(const std::string& idOrName) {
  // Records the id or name under event kUsageEvent.
  recordeUserInfo(Value(idOrName), kUsageEvent);
}

void UIInfoViewCtrl::attendAction(const Value&) {
  // The network check comes first, so the prompt appears even while another request is running.
  if (!Reachability::isConnectedToNetwork()) {
    PHProgressHUD::showPrompt(NSLocalizedString("NetworkError"));
    return;
  }
  if (isInRequest_ || !item_) return;
  isInRequest_ = true;
  // Tag 0 asks to follow; tag 1 asks to unfollow.
  bool follow = attendBtn_->tag() == 0;
  postRequest(RequestType::PlatformFollowById,
              Value(makeArray({Value(idText(item_->userId)), Value(follow)})),
              &UIInfoViewCtrl::attentionCallBack, "attentionCallBack:");
}

void UIInfoViewCtrl::attentionCallBack(const Value& reply) {
  isInRequest_ = false;
  auto user = ZizaJsonStatusParser::parseToUser(textOf(reply));
  // Success needs a reply that names the shown user's id. The tag has not flipped yet, so it still
  // tells which action failed or succeeded.
  bool ok = user && user->userId != 0 && item_ && user->userId == item_->userId;
  bool wasFollowing = attendBtn_->tag() == 1;
  if (!ok) {
    tellFailure(NSLocalizedString(wasFollowing ? "取消关注失败" : "添加关注失败"));
    return;
  }
  // The shown count follows the reader's own write (whether or not the platform's reply counts
  // it yet), with no profile asked for anew.
  item_->followersCount = std::max(0, item_->followersCount + (wasFollowing ? -1 : 1));
  fans_->setText(std::to_string(item_->followersCount));
  if (wasFollowing) {
    attendBtn_->setTitle(std::string("添加关注"), UIControlStateNormal);
    attendBtn_->setTag(0);
    PHProgressHUD::showPrompt(NSLocalizedString("取消关注成功"));
  } else {
    attendBtn_->setTag(1);
    attendBtn_->setTitle(std::string("取消关注"), UIControlStateNormal);
    // The follow sound plays only when the kSoundSetting switch is on.
    if (UIBkImageView::getCurSelect(kSoundSetting)) NSStatusShow::engine()->guanzhuSound();
    PHProgressHUD::showPrompt(NSLocalizedString("添加关注成功"));
  }
}

void UIInfoViewCtrl::finish(const Value& download) {
  auto request = download.object<HXHTTPRequest>();
  // Ignores any download that is not the current one, such as one that was replaced or cancelled.
  if (!request || request != request_) return;
  // Cleared first so a later cancelDownload does not cancel a request that has already finished.
  request_.reset();
  const std::string& path = request->downloadDestinationPath();
  auto image = UIImage::imageWithContentsOfFile(path);
  if (!image) return;
  // Uses the processed image when pressHeadImage returns one; otherwise keeps the image as loaded.
  if (auto pressed = pressHeadImage(image, path)) image = pressed;
  headView_->setImage(getHeadImage(image));
}

void UIInfoViewCtrl::cancelDownload() {
  // std::exchange empties request_ before the cancel, so the member never points at a cancelled
  // request.
  if (auto request = std::exchange(request_, nullptr)) request->clearDelegatesAndCancel();
}

// Order when leaving: stop the avatar download, stop the busy indicator, post a bus cancel, clear
// the client's string action, then pop.
void UIInfoViewCtrl::returnAction(const Value&) {
  cancelDownload();
  stopActivityIndicatorViewAnimation();
  postNotification(kGlobeRequest, Value(), RequestType::Cancel);
  ClientRequest::engine()->setStringAction(Selector(), {});
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// A swipe leaves the screen the same way as the return button.
void UIInfoViewCtrl::swipeAction(const Value& sender) {
  returnAction(sender);
}
