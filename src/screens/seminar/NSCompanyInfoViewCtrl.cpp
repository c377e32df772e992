/*
 * Shows the profile page of the account in user_. The page has a head photo (taken from the cache
 * or downloaded), the name with a verified badge, the follower count and a follow button, then a
 * fixed description, a four-row information table and a strip of product icons. The follow
 * button's tag carries its state. It is -1 when there is no relationship to check, 0 while
 * following (a tap unfollows) and 1 while not following (a tap follows). relationshipCallback sets
 * the tag and attentionCallBack updates it. bindAccountOk repeats a follow that was interrupted by
 * a login for kFollowEvent.
 */
#include "screens/seminar/NSCompanyInfoViewCtrl.h"

#include <algorithm>

#include "Common/Additions/UIImage+Additions.h"
#include "Common/JXKit/NSString+JXKitDeserializing.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSClass.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSURL.h"
#include "UIKit/NSString+UIKit.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIDevice.h"
#include "UIKit/UIFont.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UITableViewCell.h"
#include "core/FeedbackPresenter.h"
#include "core/NSGlobe.h"
#include "core/NSMsgSend.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/RequestType.h"
#include "core/UIBkImageView.h"
#include "core/UIFilePath.h"
#include "model/ZizaJsonStatusParser.h"
#include "net/api/NSWeiBoNet.h"
#include "net/api/WBEngine.h"
#include "net/http/HXHTTPRequest.h"
#include "ui/framework/NSStatusShow.h"
#include "ui/framework/PHProgressHUD.h"

NS_CLASS_IMPLEMENTATION(NSCompanyInfoViewCtrl) {}

namespace {

constexpr std::string_view kDescription =
    "专注婴幼儿营养与护理用品的研发和生产，产品覆盖奶粉、辅食和洗护。";

// One label per table row, chosen by row index 0 to 3.
const char* const kInfoRows[] = {"1.公司网站", "2.常见问题解答", "3.授权代理商信息",
                                 "4.联系技术支持"};

// Text takes the current theme's font colour on a clear background.
std::shared_ptr<UILabel> pageLabel(CGRect frame, std::string text, CGFloat size) {
  auto label = std::make_shared<UILabel>(frame);
  label->setBackgroundColor(UIColor::clearColor());
  label->setTextColor(UIBkImageView::getFontColor());
  label->setFont(UIFont::systemFontOfSize(size));
  label->setText(std::move(text));
  return label;
}

std::shared_ptr<UIImageView> imageView(CGRect frame, std::string_view name) {
  auto view = std::make_shared<UIImageView>(frame);
  view->setImage(UIImage::imageNamed(name));
  return view;
}

void prompt(std::string_view text) {
  PHProgressHUD::showPrompt(NSLocalizedString(text));
}

}  // namespace

std::shared_ptr<NSCompanyInfoViewCtrl> NSCompanyInfoViewCtrl::initWithNibName(std::string) {
  return std::make_shared<NSCompanyInfoViewCtrl>();
}

// Cancels a head-photo download that is still running, so its delegate never calls back into this
// freed controller. It also drops the bind-account observer.
NSCompanyInfoViewCtrl::~NSCompanyInfoViewCtrl() {
  if (request_) request_->clearDelegatesAndCancel();
  removeObserver(weak_from_this());
}

// Every platform call goes through the global request notification. The reply selector holds the
// controller weakly.
void NSCompanyInfoViewCtrl::postRequest(int type, Value data,
                                        void (NSCompanyInfoViewCtrl::*action)(const Value&),
                                        const char* name) {
  postNotification(kGlobeRequest, data, type,
                   selector(weakSelf<NSCompanyInfoViewCtrl>(), action, name), weakSelf<NSObject>());
}

void NSCompanyInfoViewCtrl::viewDidLoad() {
  UINavibarBaseViewCtrl::viewDidLoad();
  setTitle("公司介绍");
  auto self = weakSelf<NSCompanyInfoViewCtrl>();
  // The observer is registered before the user_ check, so a controller without a user still hears
  // kBindAccountOk. bindAccountOk does nothing there, because attendButton_ is null.
  addObserverWithSelector(weak_from_this(),
                          selector(self, &NSCompanyInfoViewCtrl::bindAccountOk, "bindAccountOk:"),
                          kBindAccountOk);
  // Without a user the page shows only its title.
  if (!user_) return;
  auto root = view();

  // The head.
  root->addSubview(imageView(CGRectMake(15, 50, 57, 57), "imageFrame"));
  headPhoto_ = std::make_shared<UIImageView>(CGRectMake(18, 53, 51, 51));
  headPhoto_->setAccessibilityIdentifier("head");
  root->addSubview(headPhoto_);
  auto path = UIFilePath::getImageWithPath(user_->profileImageUrl, channelType_);
  // The cached file is used only if the path resolves and the file exists. Otherwise the
  // placeholder is shown and a download into that same path starts, with its folder created first.
  auto cached = path && NSFileManager::defaultManager().fileExistsAtPath(*path)
                    ? UIImage::imageWithContentsOfFile(*path)
                    : nullptr;
  if (cached) {
    headPhoto_->setImage(getHeadImage(cached));
  } else {
    headPhoto_->setImage(UIImage::imageNamed("loading.png"));
    auto address = NSURL::URLWithString(std::string(user_->profileImageUrl));
    if (path && address) {
      UIFilePath::makeSureFolderOf(*path);
      request_ = HXHTTPRequest::requestWithURL(address);
      request_->setDelegate(weakSelf<NSObject>());
      request_->setDownloadDestinationPath(*path);
      request_->setDidFinishSelector(selector(self, &NSCompanyInfoViewCtrl::finish, "finish:"));
      request_->startAsynchronous();
    }
  }

  // The name, its badge and the follower count.
  root->addSubview(pageLabel(CGRectMake(95, 56, 200, 25), user_->screenName, 16));
  if (user_->verified) {
    // The badge goes 5 points after the name, since the label starts at 95. For example, a name 80
    // points wide puts the badge at x = 180.
    CGFloat w =
        sizeWithFont(user_->screenName, UIFont::systemFontOfSize(16), CGSizeMake(200, 10000)).width;
    auto badge = imageView(CGRectMake(w + 100, 60, 15, 15), "zizaVarify");
    badge->setClipsToBounds(true);
    root->addSubview(badge);
  }
  root->addSubview(pageLabel(CGRectMake(95, 84, 100, 20), "粉丝数：", 14));
  followers_ = pageLabel(CGRectMake(143, 84, 100, 20), std::to_string(user_->followersCount), 12);
  root->addSubview(followers_);

  // The follow button.
  attendButton_ = UIButton::buttonWithType(UIButtonType::Custom);
  attendButton_->setBackgroundImage(UIImage::imageNamed("suggestionButton"), UIControlStateNormal);
  attendButton_->setFrame(CGRectMake(237, 56, 68, 28));
  attendButton_->titleLabel()->setFont(UIFont::systemFontOfSize(11));
  attendButton_->setTitleColor(UIColor::darkGrayColor(), UIControlStateNormal);
  attendButton_->addTarget(selector(self, &NSCompanyInfoViewCtrl::attendUser, "attendUser:"),
                           UIControlEventTouchUpInside);
  root->addSubview(attendButton_);
  auto engine = NSWeiBoNet::getNetEngine()->weiboEngine();
  // The relationship is looked up only when logged in and viewing another account. The button
  // stays disabled until relationshipCallback answers. On your own account or when logged out, the
  // button offers following with tag -1.
  if (NSWeiBoNet::isLoginedNoPrompt() && engine &&
      engine->userID() != std::to_string(user_->userId)) {
    attendButton_->setEnabled(false);
    postRequest(int(RequestType::PlatformRelationshipByName),
                Value(makeArray({Value(user_->screenName)})),
                &NSCompanyInfoViewCtrl::relationshipCallback, "relationshipCallback:");
  } else {
    attendButton_->setTitle(std::string("添加关注"), UIControlStateNormal);
    attendButton_->setTag(-1);
  }

  // The description, the information rows and the products.
  auto description = pageLabel(CGRectMake(15, 110, 290, 50), std::string(kDescription), 14);
  description->setNumberOfLines(0);
  root->addSubview(description);
  root->addSubview(pageLabel(CGRectMake(25, 165, 200, 20), "相关信息：", 15));
  auto table =
      std::make_shared<UITableView>(CGRectMake(0, 185, 320, 187), UITableViewStyle::Grouped);
  table->setDataSource(weakSelf<UITableViewDataSource>());
  table->setDelegate(weakSelf<UITableViewDelegate>());
  table->setBackgroundColor(UIBkImageView::getBkColor());
  table->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
  const bool day = NSGlobe::getEngine()->getCurThemeSelect() == 1;
  table->setSeparatorColor(day ? UIColor::lightGrayColor() : UIColor::colorWithRed(0, 0, 0, 1));
  root->addSubview(table);
  root->addSubview(pageLabel(CGRectMake(25, 375, 200, 20), "热门产品：", 15));
  auto products = std::make_shared<UIScrollView>(CGRectMake(15, 395, 290, 65));
  products->setContentSize(CGSizeMake(420, 65));
  // Six framed icons 70 points apart fill 420 points of content in a 290-point frame, so the strip
  // scrolls sideways.
  for (CGFloat x : {10, 80, 150, 220, 290, 360}) {
    products->addSubview(imageView(CGRectMake(x, 0, 57, 57), "imageFrame"));
    products->addSubview(imageView(CGRectMake(x + 3, 3, 51, 51), "Icon"));
  }
  root->addSubview(products);
}

void NSCompanyInfoViewCtrl::finish(const Value& download) {
  auto request = download.object<HXHTTPRequest>();
  // Replies from any request other than the current one are ignored. Clearing request_ keeps the
  // destructor from cancelling a download that has already finished.
  if (!request || request != request_) return;
  request_.reset();
  if (auto image = UIImage::imageWithContentsOfFile(request->downloadDestinationPath()))
    if (headPhoto_) headPhoto_->setImage(getHeadImage(image));
}

void NSCompanyInfoViewCtrl::relationshipCallback(const Value& reply) {
  if (!user_ || !attendButton_) return;
  Value doc = objectFromJSONString(textOf(reply));
  // A reply that is not a JSON object keeps the previous following flag.
  if (doc.isDictionary()) user_->following = doc["target"]["followed_by"].boolValue();
  if (user_->following) {
    attendButton_->setTitle(std::string("取消关注"), UIControlStateNormal);
    attendButton_->setTag(0);
  } else {
    attendButton_->setTitle(std::string("添加关注"), UIControlStateNormal);
    attendButton_->setTag(1);
  }
  attendButton_->setEnabled(true);
}

void NSCompanyInfoViewCtrl::attendUser(const Value&) {
  if (!user_ || !attendButton_) return;
  if (!NSWeiBoNet::isLogined(kFollowEvent)) return;
  attendButton_->setEnabled(false);
  // The second argument is true for tags 1 and -1 (a follow) and false for tag 0 (an unfollow).
  // The button stays disabled until attentionCallBack runs.
  postRequest(int(RequestType::PlatformFollowByNameQueued),
              Value(makeArray({Value(user_->screenName), Value(attendButton_->tag() != 0)})),
              &NSCompanyInfoViewCtrl::attentionCallBack, "attentionCallBack:");
}

void NSCompanyInfoViewCtrl::attentionCallBack(const Value& reply) {
  if (!user_ || !attendButton_) return;
  auto answer = ZizaJsonStatusParser::parseToUser(textOf(reply));
  // Success means the reply parses as an account with a non-zero id and the same screen name as
  // this page.
  const bool ok = answer && answer->userId != 0 && answer->screenName == user_->screenName;
  const bool follow = attendButton_->tag() != 0;
  if (!ok) {
    tellFailure(NSLocalizedString(follow ? "添加关注失败" : "取消关注失败"));
    attendButton_->setEnabled(true);
    return;
  }
  // The shown count follows the reader's own write (whether or not the platform's reply counts
  // it yet), with no profile asked for anew.
  user_->followersCount = std::max(0, user_->followersCount + (follow ? 1 : -1));
  if (followers_) followers_->setText(std::to_string(user_->followersCount));
  if (follow) {
    attendButton_->setTag(0);
    attendButton_->setTitle(std::string("取消关注"), UIControlStateNormal);
    // The sound plays only when the sound setting is on.
    if (UIBkImageView::getCurSelect(kSoundSetting)) NSStatusShow::engine()->guanzhuSound();
    prompt("添加关注成功");
  } else {
    attendButton_->setTitle(std::string("添加关注"), UIControlStateNormal);
    attendButton_->setTag(1);
    prompt("取消关注成功");
  }
  attendButton_->setEnabled(true);
}

void NSCompanyInfoViewCtrl::bindAccountOk(const Value& notification) {
  auto msg = NSMsgSend::fromNotification(notification);
  if (!msg || msg->type != kFollowEvent || !attendButton_) return;
  // Tag 1 makes the repeated call a follow, whatever the button showed before the login.
  attendButton_->setTag(1);
  attendUser(Value(std::static_pointer_cast<NSObject>(attendButton_)));
}

std::shared_ptr<UITableViewCell> NSCompanyInfoViewCtrl::tableViewCellForRowAtIndexPath(
    const std::shared_ptr<UITableView>& tableView, const NSIndexPath& indexPath) {
  auto cell = tableView->dequeueReusableCellWithIdentifier("LeftViewTableCell");
  if (!cell) {
    cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "LeftViewTableCell");
  } else {
    // A reused cell loses its earlier labels, so rows never stack text.
    for (auto v : std::vector(cell->contentView()->subviews())) v->removeFromSuperview();
  }
  // The rows inform: a tap opens nothing, so they neither point onward nor light up.
  cell->setAccessoryType(UITableViewCellAccessoryType::None);
  cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
  const long row = indexPath.row;
  // Rows outside 0 to 3 get no label.
  if (row >= 0 && row < 4)
    cell->contentView()->addSubview(pageLabel(CGRectMake(10, 5, 280, 34), kInfoRows[row], 14));
  const bool day = NSGlobe::getEngine()->getCurThemeSelect() == 1;
  if (day) {
    cell->textLabel()->setTextColor(UIColor::blackColor());
    // Prefixing "0" lets an empty version string parse as 0. For example, "5.1" becomes "05.1",
    // which is 5.1, so the cell is clear rather than white.
    cell->setBackgroundColor(std::stod("0" + UIDevice::currentDevice()->systemVersion()) < 4.2
                                 ? UIColor::whiteColor()
                                 : UIColor::clearColor());
  } else {
    cell->textLabel()->setTextColor(UIBkImageView::getFontColor());
    cell->setBackgroundColor(UIColor::colorWithRed(25.0 / 255, 28.0 / 255, 33.0 / 255, 1));
    // In the night theme, each row after the first gets a 1-point line drawn at its top.
    if (row > 0) {
      auto line = std::make_shared<UIView>(CGRectMake(0, 0, 300, 1));
      line->setBackgroundColor(UIColor::colorWithRed(71.0 / 255, 73.0 / 255, 77.0 / 255, 1));
      cell->contentView()->addSubview(line);
    }
  }
  return cell;
}
