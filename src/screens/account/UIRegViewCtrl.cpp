/*
 * Runs the registration questionnaire one server step at a time. refresh asks for a step, and
 * setupCallBack stores it in userProfile_, shows the bar's right button and reloads the table. Row
 * taps toggle isSelect on the step's items. rightAction posts the ticked titles, and the reply
 * reaches saveProfileCallBack for an industry step or saveOtherProfileCallBack for any other.
 * These callbacks either ask for the next step through refresh or pop the screen. userProfile_ is
 * the state shared by every handler and table callback.
 */
#include "screens/account/UIRegViewCtrl.h"

#include <string>
#include <vector>

#include "Common/Additions/UIImage+Resize.h"
#include "Common/JXKit/NSString+JXKitDeserializing.h"
#include "Foundation/NSClass.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITableViewCell.h"
#include "core/NSConfig.h"
#include "core/NSObject+UIViewBusy.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/StoredKeys.h"
#include "model/ZizaJsonStatusParser.h"
#include "net/api/ClientRequest.h"
#include "net/api/ServerResult.h"
#include "ui/framework/PHProgressHUD.h"

// Registers the action names used by the selectors built in this file.
NS_CLASS_IMPLEMENTATION(UIRegViewCtrl) {
  c.method("setupCallBack:", &UIRegViewCtrl::setupCallBack);
  c.method("rightAction:", &UIRegViewCtrl::rightAction);
  c.method("saveProfileCallBack:", &UIRegViewCtrl::saveProfileCallBack);
  c.method("saveOtherProfileCallBack:", &UIRegViewCtrl::saveOtherProfileCallBack);
  c.method("cancelButtonPushed:", &UIRegViewCtrl::cancelButtonPushed);
  c.method("back:", &UIRegViewCtrl::back);
}

namespace {

constexpr const char* kRegCellIdentifier = "Cell";
// These are the numeric step types compared with the profile's type and nexttype.
constexpr int kIndustryStep = 1;
constexpr int kJobStep = 2;
constexpr int kNoNextStep = 4;

// A reply that is not a string gives empty text, which the parsers then see as unreadable.
std::string_view replyText(const Value& reply) {
  return reply.isString() ? reply.string() : std::string_view();
}

std::shared_ptr<UIButton> stepBarButton(CGRect frame, std::shared_ptr<UIImage> background,
                                        const std::string& title) {
  auto button = UIButton::buttonWithType(UIButtonType::Custom);
  button->setFrame(frame);
  button->setBackgroundImage(std::move(background), UIControlStateNormal);
  button->setTitle(title, UIControlStateNormal);
  button->titleLabel()->setFont(UIFont::systemFontOfSize(14));
  button->setTitleColor(UIColor::blackColor(), UIControlStateNormal);
  return button;
}

}  // namespace

std::shared_ptr<UIRegViewCtrl> UIRegViewCtrl::initWithNibName() {
  return std::make_shared<UIRegViewCtrl>();
}

UIRegViewCtrl::~UIRegViewCtrl() {
  userProfile_.reset();
  regTableView_.reset();
  titleLabel_.reset();
}

void UIRegViewCtrl::viewDidLoad() {
  UIBaseViewCtrl::viewDidLoad();
  view()->setBackgroundColor(UIColor::whiteColor());
  loadNavigationBar();
  // A table is made only when none exists yet. It starts at y 44, and its height of the screen
  // height less 64 ends it 20 points above the bottom.
  if (!regTableView_) {
    CGFloat height = UIScreen::mainScreen()->bounds().size.height - 64;
    regTableView_ = std::make_shared<UITableView>(CGRectMake(0, 44, 320, height));
    view()->addSubview(regTableView_);
  }
  auto me = self<UIRegViewCtrl>();
  regTableView_->setDataSource(std::weak_ptr<UITableViewDataSource>(me));
  regTableView_->setDelegate(std::weak_ptr<UITableViewDelegate>(me));
  // Asks for the first step, because userProfile_ is still empty.
  refresh();
}

// Always the day look: the questionnaire comes before the reader has chosen anything.
void UIRegViewCtrl::loadNavigationBar() {
  auto bar = std::make_shared<UIImageView>(CGRectMake(0, 0, 320, 44));
  bar->setImage(UIImage::imageNamed("topBar"));
  bar->setBackgroundColor(UIColor::blackColor());
  bar->setUserInteractionEnabled(true);
  view()->addSubview(bar);

  auto weak = weakSelf<UIRegViewCtrl>();
  auto back = stepBarButton(CGRectMake(5, 6, 56, 32), UIImage::imageNamed("leftBtn"), "返回");
  back->addTarget(selector(weak, &UIRegViewCtrl::back, "back:"), UIControlEventTouchUpInside);
  bar->addSubview(back);

  titleLabel_ = std::make_shared<UILabel>(CGRectMake(60, 0, 200, 44));
  titleLabel_->setText("订阅兴趣领域");
  titleLabel_->setBackgroundColor(UIColor::clearColor());
  titleLabel_->setFont(UIFont::systemFontOfSize(17));
  titleLabel_->setTextAlignment(UITextAlignmentCenter);
  bar->addSubview(titleLabel_);

  // Stays hidden until setupCallBack receives a step with a list.
  rightBtn_ = stepBarButton(CGRectMake(262, 6, 56, 32), imageFileNamed("sendBtn"), "");
  rightBtn_->addTarget(selector(weak, &UIRegViewCtrl::rightAction, "rightAction:"),
                       UIControlEventTouchUpInside);
  rightBtn_->setHidden(true);
  bar->addSubview(rightBtn_);
}

void UIRegViewCtrl::refresh() {
  // An empty type asks the server for its first step.
  Value type(userProfile_ ? userProfile_->stringNextType : std::string());
  postNotification(
      kGlobeRequest, type, RequestType::QuestionnaireStep,
      selector(weakSelf<UIRegViewCtrl>(), &UIRegViewCtrl::setupCallBack, "setupCallBack:"),
      weakSelf<UIRegViewCtrl>());
}

// Another step follows only when the profile says there is a next one and that next type is not
// kNoNextStep.
bool UIRegViewCtrl::nextStepFollows() const {
  return userProfile_ && userProfile_->hasnext && userProfile_->nexttype != kNoNextStep;
}

void UIRegViewCtrl::setupCallBack(const Value& reply) {
  auto step = ZizaJsonStatusParser::parseToNormalUserSetup(replyText(reply));
  // Nothing to choose from: what shows stays.
  if (!step || step->profilelist.empty()) return;
  userProfile_ = step;
  if (rightBtn_) {
    rightBtn_->setTitle(nextStepFollows() ? "下一步" : "确定", UIControlStateNormal);
    rightBtn_->setHidden(false);
  }
  if (step->type == kIndustryStep) {
    // Ids saved by an earlier industry save are compared by longLongValue with each item's itemId,
    // and the first matching item is ticked.
    Value saved = NSConfig::readCacheArrarWithKey(kUserProfileKey);
    if (saved.isArray()) {
      for (const Value& id : *saved.array()) {
        long long wanted = id.longLongValue();
        for (const auto& item : step->profilelist) {
          if (item && item->itemId == wanted) {
            item->isSelect = true;
            break;
          }
        }
      }
    }
  } else if (step->type == kJobStep && titleLabel_) {
    titleLabel_->setText("工作岗位");
  }
  if (regTableView_) regTableView_->reloadData();
}

long UIRegViewCtrl::tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>&, long) {
  return userProfile_ ? long(userProfile_->profilelist.size()) : 0;
}

std::shared_ptr<UITableViewCell> UIRegViewCtrl::tableViewCellForRowAtIndexPath(
    const std::shared_ptr<UITableView>& table, const NSIndexPath& indexPath) {
  auto cell = table->dequeueReusableCellWithIdentifier(kRegCellIdentifier);
  // A reused cell loses its old text first, so a row without an item shows blank text.
  if (cell) {
    cell->textLabel()->setText("");
  } else {
    cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Subtitle, kRegCellIdentifier);
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
  }
  cell->textLabel()->setFont(UIFont::systemFontOfSize(17));
  long row = indexPath.row;
  bool ticked = false;
  if (userProfile_ && row >= 0 && size_t(row) < userProfile_->profilelist.size()) {
    if (const auto& item = userProfile_->profilelist[size_t(row)]) {
      cell->textLabel()->setText(item->title);
      ticked = item->isSelect;
    }
  }
  cell->setAccessoryType(ticked ? UITableViewCellAccessoryType::Checkmark
                                : UITableViewCellAccessoryType::None);
  return cell;
}

void UIRegViewCtrl::tableViewDidSelectRowAtIndexPath(const std::shared_ptr<UITableView>& table,
                                                     const NSIndexPath& indexPath) {
  if (!userProfile_) return;
  auto& items = userProfile_->profilelist;
  long row = indexPath.row;
  if (row < 0 || size_t(row) >= items.size() || !items[size_t(row)]) return;
  auto& tapped = items[size_t(row)];
  // For a job step all other items are cleared and the tapped one is toggled, so tapping the
  // ticked item leaves none ticked. Steps of other types ignore taps.
  if (userProfile_->type == kJobStep) {
    for (const auto& item : items)
      if (item && item != tapped) item->isSelect = false;
    tapped->isSelect = !tapped->isSelect;
  } else if (userProfile_->type == kIndustryStep) {
    tapped->isSelect = !tapped->isSelect;
  }
  if (table) table->reloadData();
}

// For example, ticked titles "A" and "B" give ",A,B".
std::string UIRegViewCtrl::joinedTitles() const {
  std::string text;
  if (!userProfile_) return text;
  for (const auto& item : userProfile_->profilelist)
    if (item && item->isSelect) text += "," + item->title;
  return text;
}

void UIRegViewCtrl::rightAction(const Value&) {
  if (!userProfile_) return;
  auto weak = weakSelf<UIRegViewCtrl>();
  // The reply goes to saveProfileCallBack only for an industry step, and to
  // saveOtherProfileCallBack for any other type.
  Selector action =
      userProfile_->type == kIndustryStep
          ? selector(weak, &UIRegViewCtrl::saveProfileCallBack, "saveProfileCallBack:")
          : selector(weak, &UIRegViewCtrl::saveOtherProfileCallBack, "saveOtherProfileCallBack:");
  Value data = Value::arrayOf({Value(joinedTitles()), Value(userProfile_->stringType)});
  postNotification(kGlobeRequest, data, RequestType::SaveQuestionnaireStep, action, weak);
}

void UIRegViewCtrl::saveProfileCallBack(const Value& reply) {
  auto envelope = ServerResult::resultWithJSONString(replyText(reply));
  bool channels = ClientRequest::engine()->userSelectProfileCallBack(reply);
  // The save counts only if the reply carried channels and the envelope's code is below 1 or it
  // reports success. A code of 1 without success stays on the step.
  if (!channels || !(envelope->resultCode < 1 || envelope->resultSuccess)) {
    stopActivityIndicatorViewAnimation();
    return;
  }
  if (!userProfile_) return;
  if (userProfile_->type == kIndustryStep) {
    std::vector<Value> ids;
    for (const auto& item : userProfile_->profilelist)
      if (item && item->isSelect) ids.emplace_back(std::to_string(item->itemId));
    NSConfig::setCacheArray(Value::arrayOf(std::move(ids)), kUserProfileKey);
  }
  if (nextStepFollows()) {
    // Asks for the next step, which the stored profile names through stringNextType.
    refresh();
  } else if (auto navigation = navigationController()) {
    navigation->popViewControllerAnimated(true);
  }
}

// The last step closes once the server took it.  A refusal says so and stays, so that the reader
// can send the choice again.  The server's "ResultBoolean" decides when it sends one (its
// envelopes carry "ResultCode" 1 either way, and a refusal without a code would read as code 0);
// without it, a code below 1.  A reply that is no JSON object is no answer at all.
void UIRegViewCtrl::saveOtherProfileCallBack(const Value& reply) {
  std::string_view text = replyText(reply);
  Value object = objectFromJSONString(text);
  auto envelope = ServerResult::resultWithJSONString(text);
  Value flag = object["ResultBoolean"];
  // The flag counts as present only when the key exists and is not JSON null. With it, the
  // envelope's success decides; without it, the code must be below 1. Either way the reply must
  // parse as an object.
  bool flagged = !flag.isNil() && !flag.isNull();
  bool saved =
      object.isDictionary() && (flagged ? envelope->resultSuccess : envelope->resultCode < 1);
  if (!saved) {
    stopActivityIndicatorViewAnimation();
    const Value& message = envelope->resultMsg;
    bool told = message.isString() && !message.string().empty();
    // An empty or non-string message falls back to kSaveFailedPrompt.
    PHProgressHUD::showPrompt(told ? std::string(message.string()) : kSaveFailedPrompt);
    return;
  }
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void UIRegViewCtrl::cancelButtonPushed(const Value&) {
  stopActivityIndicatorViewAnimation();
  // Cancels every pending request of the client before closing, so no reply can reach this screen
  // after it is popped.
  ClientRequest::engine()->cacelAll();
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// "返回" takes the same path as the cancel button.
void UIRegViewCtrl::back(const Value& sender) {
  cancelButtonPushed(sender);
}
