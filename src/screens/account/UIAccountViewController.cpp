/*
 * Runs the account screen: a grouped table of two rows under a drawn title bar, where row 0 offers
 * binding or shows the bound account and row 1 opens the registration page. Each height and cell
 * call asks bound() afresh, and the table is reloaded on the login notification, after a head
 * picture download, after a user record arrives and after log-out. Filling the bound row may post
 * a request for the user record and start one download of the head picture. request_ holds that
 * download; cancelDownload drops it before a new one, on "返回" and at destruction.
 */
#include "screens/account/UIAccountViewController.h"

#include "Common/Additions/UIImage+Additions.h"
#include "Common/JXKit/NSString+JXKitDeserializing.h"
#include "Foundation/NSClass.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSURL.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIDevice.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UITableViewCell.h"
#include "core/DayTheme.h"
#include "core/NSGlobe.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/RequestType.h"
#include "core/UIBkImageView.h"
#include "core/UIFilePath.h"
#include "model/User.h"
#include "model/ZizaJsonStatusParser.h"
#include "net/api/ClientRequest.h"
#include "net/api/NSWeiBoNet.h"
#include "net/api/WBEngine.h"
#include "net/http/HXHTTPRequest.h"
#include "screens/account/DayDetailGrey.h"
#include "screens/account/PlatformRegisterPage.h"
#include "ui/framework/PHProgressHUD.h"
#include "ui/framework/WebViewCtrl.h"

NS_CLASS_IMPLEMENTATION(UIAccountViewController) {}

namespace {

// Both rows share one identifier, so a reused cell may still carry the other row's views; the
// reuse branch below clears them.
constexpr const char* kCellIdentifier = "Cell";

std::shared_ptr<WBEngine> platformClient() {
  return NSWeiBoNet::getNetEngine()->weiboEngine();
}

// Whether an account is bound; asks nothing and leaves the waiting event alone, so that a
// rebuild while a binding is under way keeps the binding's event.
bool bound() {
  return NSWeiBoNet::isLoginedNoPrompt();
}

// Whether the reply is the platform's error: an object with its error keys, or no object.  A
// profile whose own texts hold the word "error" is a record all the same.
bool isErrorReply(std::string_view text) {
  // Example: "[]" parses to an array, not a dictionary, so it counts as an error; {"name":"error"}
  // has neither error key and counts as a record.
  Value doc = objectFromJSONString(text);
  return !doc.isDictionary() || !doc["error"].isNil() || !doc["error_code"].isNil();
}

// The row is laid out for a head picture of 50 points (the name starts 70 points in): a
// larger picture shows at that size, with all its pixels.
std::shared_ptr<UIImage> atRowSize(const std::shared_ptr<UIImage>& head) {
  constexpr CGFloat kSide = 50;
  // A null picture or one 50 points wide or narrower comes back unchanged.
  if (!head || head->size().width <= kSide) return head;
  // Raising the scale shrinks the point size but keeps every pixel: a picture 100 points wide at
  // scale 1 becomes scale 2 and 50 points wide.
  return UIImage::imageWithCGImage(head->CGImage(), head->scale() * head->size().width / kSide);
}

}  // namespace

UIAccountViewController::~UIAccountViewController() {
  removeObserverWithName(weak_from_this(), kWeiboLogin);
  cancelDownload();
}

void UIAccountViewController::cancelDownload() {
  // std::exchange empties request_ before the cancel, so a finish arriving afterwards fails
  // finish's request_ comparison and is ignored.
  if (auto request = std::exchange(request_, nullptr)) request->clearDelegatesAndCancel();
}

void UIAccountViewController::loadView() {
  UIViewCtrl::loadView();
  if (auto navigation = navigationController()) {
    navigation->setNavigationBarHidden(true);
    navigation->navigationBar()->setTintColor(UIBkImageView::getFontColor());
  }
  setTitle("帐号管理");
  auto root = view();
  auto bar = std::make_shared<UIImageView>(CGRectMake(0, 0, 320, 44));
  bar->setImage(UIImage::imageNamed(isDayTheme() ? "topBar" : "topBar_theme1"));
  root->addSubview(bar);
  auto back = UIButton::buttonWithType(UIButtonType::Custom);
  back->setFrame(CGRectMake(5, 6, 56, 32));
  back->setBackgroundImage(UIImage::imageNamed(isDayTheme() ? "leftBtn" : "leftBtn_theme1"),
                           UIControlStateNormal);
  back->setTitle(std::string("返回"), UIControlStateNormal);
  back->titleLabel()->setFont(UIFont::systemFontOfSize(14));
  back->setTitleColor(UIBkImageView::getFontColor(), UIControlStateNormal);
  back->addTarget(
      selector(weakSelf<UIAccountViewController>(), &UIAccountViewController::back, "back:"),
      UIControlEventTouchUpInside);
  root->addSubview(back);
  auto title = std::make_shared<UILabel>(CGRectMake(60, 0, 200, 44));
  title->setText("帐号管理");
  title->setFont(UIFont::systemFontOfSize(17));
  title->setTextAlignment(UITextAlignmentCenter);
  title->setBackgroundColor(UIColor::clearColor());
  title->setTextColor(UIBkImageView::getFontColor());
  root->addSubview(title);
  // The table starts at y 60 with scrolling off; a 40-point header and rows of 70 and 50 take 160
  // of its 250 points.
  accountTableView_ =
      std::make_shared<UITableView>(CGRectMake(0, 60, 320, 250), UITableViewStyle::Grouped);
  accountTableView_->setBackgroundColor(UIBkImageView::getBkColor());
  root->setBackgroundColor(UIBkImageView::getBkColor());
  accountTableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
  accountTableView_->setSeparatorColor(isDayTheme() ? UIColor::lightGrayColor()
                                                    : UIColor::blackColor());
  accountTableView_->setScrollEnabled(false);
  accountTableView_->setBackgroundView(std::make_shared<UIView>(CGRectZero));
  root->addSubview(accountTableView_);
  // The observer is added in loadView and removed in the destructor.
  addObserverWithSelector(weak_from_this(),
                          selector(weakSelf<UIAccountViewController>(),
                                   &UIAccountViewController::bindCallBack, "bindCallBack:"),
                          kWeiboLogin);
}

void UIAccountViewController::viewDidLoad() {
  UIViewCtrl::viewDidLoad();
  auto self = std::static_pointer_cast<UIAccountViewController>(shared_from_this());
  // Data source and delegate are set only after loadView has made the table, then reloadData fills
  // the rows.
  accountTableView_->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
  accountTableView_->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
  accountTableView_->reloadData();
}

std::shared_ptr<UIView> UIAccountViewController::tableViewViewForHeaderInSection(
    const std::shared_ptr<UITableView>&, long) {
  auto header = std::make_shared<UIView>(CGRectMake(10, 0, 300, 40));
  auto caption = std::make_shared<UILabel>(CGRectMake(20, 5, 200, 30));
  caption->setText("紫扎帐号");
  caption->setFont(UIFont::systemFontOfSize(16));
  caption->setBackgroundColor(UIColor::clearColor());
  caption->setTextColor(UIBkImageView::getFontColor());
  header->addSubview(caption);
  return header;
}

CGFloat UIAccountViewController::tableViewHeightForRowAtIndexPath(
    const std::shared_ptr<UITableView>&, const NSIndexPath& indexPath) {
  // Row 0 is 70 high while bound, else 50; row 1 is 50 high.
  return indexPath.row == 0 && bound() ? kBoundRowHeight : kRowHeight;
}

std::shared_ptr<UITableViewCell> UIAccountViewController::tableViewCellForRowAtIndexPath(
    const std::shared_ptr<UITableView>& table, const NSIndexPath& indexPath) {
  auto cell = table->dequeueReusableCellWithIdentifier(kCellIdentifier);
  if (!cell) {
    cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Subtitle, kCellIdentifier);
    cell->textLabel()->setFont(UIFont::systemFontOfSize(15));
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
  } else {
    // A reused cell loses its texts, its picture and every added subview (name label, log-out
    // button, dark-theme line), keeping only the cell's own label, detail label and image view.
    cell->textLabel()->setText("");
    cell->detailTextLabel()->setText("");
    cell->imageView()->setImage(nullptr);
    // Iterates over a copy because removeFromSuperview changes the content view's subview list.
    for (const auto& sub : std::vector<std::shared_ptr<UIView>>(cell->contentView()->subviews()))
      if (sub != cell->textLabel() && sub != cell->detailTextLabel() && sub != cell->imageView())
        sub->removeFromSuperview();
  }
  if (indexPath.row == 0 && bound()) {
    cell->setAccessoryType(UITableViewCellAccessoryType::None);
    fillBoundRow(cell);
  } else {
    cell->textLabel()->setText(indexPath.row == 0 ? "绑定紫扎微博帐号" : "注册新的帐号");
    cell->setAccessoryType(UITableViewCellAccessoryType::DisclosureIndicator);
  }
  if (isDayTheme()) {
    cell->textLabel()->setTextColor(UIColor::blackColor());
    cell->detailTextLabel()->setTextColor(dayDetailGrey());
    // The version is compared as a std::string against "4.2"; a version that orders below it gets
    // a white cell background, others a clear one.
    bool old = UIDevice::currentDevice()->systemVersion() < std::string("4.2");
    cell->setBackgroundColor(old ? UIColor::whiteColor() : UIColor::clearColor());
  } else {
    cell->textLabel()->setTextColor(UIBkImageView::getFontColor());
    cell->detailTextLabel()->setTextColor(UIBkImageView::getFontColor());
    cell->setBackgroundColor(UIColor::colorWithRed(25 / 255.0, 28 / 255.0, 33 / 255.0, 1));
    // In the dark theme row 1 gets a 1-point line across its top as a subview, which the reuse
    // branch removes again.
    if (indexPath.row != 0) {
      auto line = std::make_shared<UIView>(CGRectMake(0, 0, 300, 1));
      line->setBackgroundColor(UIColor::colorWithRed(71 / 255.0, 73 / 255.0, 77 / 255.0, 1));
      cell->contentView()->addSubview(line);
    }
  }
  return cell;
}

void UIAccountViewController::fillBoundRow(const std::shared_ptr<UITableViewCell>& cell) {
  auto engine = platformClient();
  // nullopt means no engine or no known picture address; an empty string is an address known to be
  // empty.
  std::optional<std::string> head = engine ? engine->headUrl() : std::nullopt;
  std::string name = engine ? engine->userName() : std::string();
  // The record is incomplete until it has a picture address or a name.
  if (engine && (!head || (head->empty() && name.empty()))) {
    postNotification(kGlobeRequest, Value(makeArray({Value(engine->userID())})),
                     RequestType::PlatformUserById,
                     selector(weakSelf<UIAccountViewController>(),
                              &UIAccountViewController::requestUserInfoOk, "requestUserInfoOk:"),
                     weakSelf<NSObject>());
  }
  std::shared_ptr<UIImage> picture;
  if (head) {
    auto path = UIFilePath::getImageWithPath(*head, 1);
    auto file = path && NSFileManager::defaultManager().fileExistsAtPath(*path)
                    ? UIImage::imageWithContentsOfFile(*path)
                    : nullptr;
    // A cached file shows at once; otherwise the picture downloads to the same path and finish()
    // reloads the table, so this code finds the file next time.
    if (file) {
      picture = atRowSize(getHeadImage(file));
    } else if (auto address = NSURL::URLWithString(*head); address && path) {
      // Only one download is kept: any earlier one is cancelled before the new request replaces
      // request_.
      cancelDownload();
      UIFilePath::makeSureFolderOf(*path);
      request_ = HXHTTPRequest::requestWithURL(address);
      request_->setDownloadDestinationPath(*path);
      request_->setDelegate(weakSelf<NSObject>());
      request_->setDidFinishSelector(selector(weakSelf<UIAccountViewController>(),
                                              &UIAccountViewController::finish, "finish:"));
      request_->startAsynchronous();
    }
  }
  // The "loading" picture stands in while there is no cached file.
  cell->imageView()->setImage(picture ? picture : UIImage::imageNamed("loading"));
  // The name starts 70 points in, beside the 50-point head picture that atRowSize keeps to that
  // width.
  auto label = std::make_shared<UILabel>(CGRectMake(70, 10, 200, 20));
  label->setText(name);
  label->setFont(UIFont::systemFontOfSize(16));
  label->setTextAlignment(UITextAlignmentLeft);
  label->setBackgroundColor(UIColor::clearColor());
  label->setTextColor(UIBkImageView::getFontColor());
  label->setAccessibilityIdentifier("accountName");
  cell->contentView()->addSubview(label);
  auto logout = UIButton::buttonWithType(UIButtonType::Custom);
  logout->setFrame(CGRectMake(195, 30, 82, 30));
  logout->setTitle(std::string("注 销"), UIControlStateNormal);
  logout->titleLabel()->setFont(UIFont::systemFontOfSize(16));
  logout->setBackgroundImage(UIImage::imageNamed("accountLogout"), UIControlStateNormal);
  logout->addTarget(selector(weakSelf<UIAccountViewController>(),
                             &UIAccountViewController::logoutAction, "logoutAction:"),
                    UIControlEventTouchUpInside);
  cell->contentView()->addSubview(logout);
}

void UIAccountViewController::tableViewDidSelectRowAtIndexPath(const std::shared_ptr<UITableView>&,
                                                               const NSIndexPath& indexPath) {
  if (indexPath.row == 0) {
    // A tap on the bound row does nothing; its log-out button handles that row.
    if (bound()) return;
    // The event type is set before the login is posted, so it is in place when the login's result
    // comes back.
    ClientRequest::engine()->setEventType(kBindEvent);
    postNotification(kGlobeRequest, Value(), RequestType::PlatformLogin);
    return;
  }
  auto navigation = navigationController();
  if (!navigation) return;
  auto browser = std::make_shared<WebViewCtrl>();
  navigation->pushViewController(browser, true);
  browser->setLoadFailedText(kRegisterPageFailedText);
  browser->displayWithURL(platformRegisterPageURL());
  browser->setTitle(kRegisterTitle);
}

void UIAccountViewController::bindCallBack(const Value&) {
  // Also called by finish with an empty Value; the argument is not read.
  if (accountTableView_) accountTableView_->reloadData();
}

void UIAccountViewController::finish(const Value& download) {
  auto request = download.object<HXHTTPRequest>();
  // Only the download currently held counts; a finish from a replaced or cancelled request is
  // dropped.
  if (!request || request != request_) return;
  request_.reset();
  // The table reloads only when the file reads back as an image; otherwise the placeholder stays
  // and the next fill tries the download again.
  if (UIImage::imageWithContentsOfFile(request->downloadDestinationPath())) bindCallBack(Value());
}

void UIAccountViewController::requestUserInfoOk(const Value& reply) {
  // Empty text, an error reply, an unparsable user or user id 0 each end here with nothing saved
  // and no reload.
  std::string text = textOf(reply);
  if (text.empty()) return;
  if (isErrorReply(text)) return;
  auto user = ZizaJsonStatusParser::parseToUser(text);
  if (!user || user->userId == 0) return;
  // The reply text is written to the account cache file before the engine takes the parsed user.
  UIFilePath::saveToFile(text, UIFilePath::localPath(kAccountCacheFile));
  if (auto engine = platformClient()) engine->setUser(user);
  if (accountTableView_) accountTableView_->reloadData();
}

void UIAccountViewController::logoutAction(const Value&) {
  auto alert = std::make_shared<UIAlertView>(
      "注销微博帐号",
      "确定要注销微博帐号吗？注销后下次可重新绑定。部分功能必须绑定微博帐号才能使用。",
      std::weak_ptr<UIAlertViewDelegate>(
          std::static_pointer_cast<UIAccountViewController>(shared_from_this())),
      "确定", std::vector<std::string>{"取消"});
  alert->show();
}

void UIAccountViewController::alertViewClickedButtonAtIndex(const std::shared_ptr<UIAlertView>&,
                                                            long index) {
  // "确定" is passed first and so has index 0; "取消" has index 1 and leaves everything as it is.
  if (index != 0) return;
  auto engine = platformClient();
  if (engine) engine->logOut();
  PHProgressHUD::showPrompt("微博帐号已注销!");
  // Reloaded after logOut, so bound() is false and row 0 offers binding again.
  if (accountTableView_) accountTableView_->reloadData();
  UIFilePath::removeFileType(kPlatformCaches);
  NSWeiBoNet::getNetEngine()->forgetAccountData();
  // The login name the sign-in page remembered goes too: whoever binds next on this phone is
  // not offered the account that signed out.  (An ended token keeps it: the same reader signs
  // in again.)
  if (engine) engine->deleteAccountDataInKeychain();
}

void UIAccountViewController::back(const Value& sender) {
  // The download is cancelled first, so its finish cannot reload the table of a screen that is
  // leaving.
  cancelDownload();
  cancelButtonPushed(sender);
}
