/*
 * Builds and runs a one-row registration form inside a seminar table, whose layout is chosen by
 * toolBarType() and indexType(). Each table reload rebuilds the cell, replaces cell_ and reads the
 * cache store to decide between a confirmation panel (the current account or e-mail address
 * already registered) and the form with option boxes, two contact fields and their buttons. A
 * button tap gathers the box states and the contact, posts the registration through the global
 * request notification, and on success the callback writes the "already" mark, saves the samples
 * and reloads. Fields, boxes, the tip and the head picture are found again by tag inside cell_, so
 * they exist only after a cell has been built. initLoadData must run first: it registers the
 * keyboard observers and builds the cell that readSample fills.
 */
#include "screens/seminar/UISPreordainView.h"

#include <algorithm>

#include "Common/Additions/UIImage+Additions.h"
#include "Common/JXKit/NSString+JXKitDeserializing.h"
#include "Foundation/NSClass.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSThread.h"
#include "Foundation/NSURL.h"
#include "UIKit/NSValue+UIGeometry.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIKeyboard.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UITapGestureRecognizer.h"
#include "core/DayTheme.h"
#include "core/FeedbackPresenter.h"
#include "core/NSConfig.h"
#include "core/NSGlobe.h"
#include "core/NSMsgSend.h"
#include "core/NSObject+UIViewBusy.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/RequestType.h"
#include "core/UIBkImageView.h"
#include "core/UIFilePath.h"
#include "model/ZizaJsonStatusParser.h"
#include "net/api/ClientRequest.h"
#include "net/api/NSWeiBoNet.h"
#include "net/api/ServerResult.h"
#include "net/api/WBEngine.h"
#include "net/http/HXDownloadFile.h"
#include "screens/seminar/UIRecordView.h"
#include "ui/framework/UIYBButton.h"

NS_CLASS_IMPLEMENTATION(UISPreordainView) {}

namespace {

// Vertical distance from one contact group to the next: caption at y, field at y+40 (49 tall),
// button at y+54, next caption at y+117.
constexpr CGFloat kGroupStep = 117;
// The queue tag of the registration request.
constexpr int kRegistrationQueueTag = 4;

// Option texts for box tags 1 to 3, read at index tag-1; box tag 4 has no entry here and gets its
// own note label.
const char* const kOptions[] = {"提醒您研讨会开始时间", "下载研讨会资料", "订阅此类相关研讨会"};

// Null when there is no net engine, so every caller must handle a missing platform client.
std::shared_ptr<WBEngine> platformClient() {
  auto net = NSWeiBoNet::getNetEngine();
  return net ? net->weiboEngine() : nullptr;
}

// An empty id makes isComUser report no registration.
std::string userID() {
  auto engine = platformClient();
  return engine ? engine->userID() : std::string();
}

// A missing or non-string value reads as empty, while cachedExists still tells an absent key from
// a stored empty string such as the one removeLastCom writes.
std::string cached(std::string_view key) {
  Value v = NSConfig::readCacheValueWithKey(key);
  return v.isString() ? std::string(v.string()) : std::string();
}

bool cachedExists(std::string_view key) {
  return NSConfig::readCacheValueWithKey(key).isString();
}

// The text colour is changed only off the day theme; on the day theme the label keeps its default
// colour.
std::shared_ptr<UILabel> formLabel(CGRect frame, const std::string& text) {
  auto label = std::make_shared<UILabel>(frame);
  label->setBackgroundColor(UIColor::clearColor());
  label->setFont(NSGlobe::getEngine()->textFont());
  if (!isDayTheme()) label->setTextColor(UIBkImageView::getFontColor());
  label->setText(text);
  return label;
}

struct Form {
  std::string emailCaption, accountCaption, button;
};

// Captions and button title per status and tab: status 1 with tab 4 books, status 2 with tab 4
// pre-registers, and every other pair, status 0 included, uses the subscribe wording.
Form formOf(int status, int tab) {
  if (status == 1 && tab == 4) return {"通过邮箱预订", "通过微博预订", "预订"};
  if (status == 2 && tab == 4) return {"通过邮箱预先登记", "通过微博预先登记", "登记"};
  return {"通过邮箱订阅", "通过微博订阅", "订阅"};
}

// Both normal and highlighted states get the image, so pressing the box does not show the other
// picture.
void setBoxImage(const std::shared_ptr<UIButton>& box, bool ticked) {
  auto image = UIImage::imageNamed(ticked ? "goodSRepostSelected" : "goodSRepostUnselect");
  for (UIControlState s : {UIControlStateNormal, UIControlStateHighlighted})
    box->setImage(image, s);
}

}  // namespace

// Cancelling the pending download here keeps finish from being called on a destroyed view.
UISPreordainView::~UISPreordainView() {
  NSNotificationCenter::defaultCenter()->removeObserver(weak_from_this());
  if (request_) request_->clearDelegatesAndCancel();
}

// ---- keys

std::string UISPreordainView::markKey(std::string_view name) const {
  // Marks are kept per seminar, status and tab: seminar 42, status 2, tab 4 gives
  // "email_already_key_42_2_4"; with no seminar the id part is 0.
  return std::string(name) + "_" + std::to_string(seminar() ? seminar()->seminarId : 0) + "_" +
         std::to_string(toolBarType()) + "_" + std::to_string(indexType());
}

std::string UISPreordainView::boxKey(int tag) const {
  // Box keys omit status and tab, so a seminar's ticks are shared by all its tabs.
  return "UIYBButton_" + std::to_string(seminar() ? seminar()->seminarId : 0) + "_" +
         std::to_string(tag);
}

std::string UISPreordainView::getAlreadEmailKey() const {
  return markKey("email_already_key");
}

std::string UISPreordainView::getAlreadUserKey() const {
  return markKey("user_already_key");
}

std::shared_ptr<UITextField> UISPreordainView::field(long tag) const {
  // Null before the first cell is built, when no view has the tag, or when that view is not a text
  // field.
  return cell_ ? std::dynamic_pointer_cast<UITextField>(cell_->contentView()->viewWithTag(tag))
               : nullptr;
}

std::shared_ptr<UIView> UISPreordainView::box(long tag) const {
  // The cast to UIYBButton means a view with the tag that is not such a button counts as no box.
  return cell_ ? std::dynamic_pointer_cast<UIYBButton>(cell_->contentView()->viewWithTag(tag))
               : nullptr;
}

int UISPreordainView::boxState(long tag) const {
  auto b = std::dynamic_pointer_cast<UIYBButton>(box(tag));
  // -1 marks a box absent from the current layout; saveSample and recordeAction skip or treat such
  // boxes as missing.
  return b ? int(b->state()) : -1;
}

bool UISPreordainView::isSelectRepost(int tag) const {
  Value v = NSConfig::readCacheValueWithKey(boxKey(tag));
  // A box never stored reads as ticked; a stored value ticks only when it is exactly "1", so "0"
  // or "" is unticked.
  return !v.isString() || v.string() == "1";
}

// ---- loading and keeping

void UISPreordainView::initLoadData() {
  // The observer holds only a weak pointer, so the notification centre does not keep the view
  // alive; both show and hide go to keyboardWillShow, which tells them apart by name.
  auto self = weakSelf<UISPreordainView>();
  for (auto name : {UIKeyboardWillShowNotification, UIKeyboardWillHideNotification})
    NSNotificationCenter::defaultCenter()->addObserver(
        weak_from_this(),
        [self](const NSNotificationPtr& n) {
          if (auto view = self.lock())
            view->keyboardWillShow(Value(std::static_pointer_cast<NSObject>(n)));
        },
        name);
  // The reload builds the cell, which readSample needs in order to find the field, the boxes and
  // the tip.
  UISeminarBaseView::initLoadData();
  if (ctableView()) ctableView()->reloadData();
  readSample();
}

void UISPreordainView::readSample() {
  // The cached address goes into the field and recordEmail_, so isComEmailWithStr can compare it
  // with the e-mail mark; on a match the reload shows the confirmation panel and the boxes are
  // left alone.
  std::string email = cached(markKey("email_key"));
  if (auto f = field(kEmailTag)) f->setText(email);
  recordEmail_ = email;
  if (isComEmailWithStr(std::nullopt)) {
    if (ctableView()) ctableView()->reloadData();
    return;
  }
  // An address that never registered is dropped from recordEmail_, so later rebuilds take the
  // field's text instead.
  recordEmail_.reset();
  for (int tag = 1; tag <= 4; ++tag)
    if (auto b = std::dynamic_pointer_cast<UIYBButton>(box(tag))) {
      bool ticked = isSelectRepost(tag);
      b->setState(ticked ? 1 : 0);
      setBoxImage(b, ticked);
    }
  if (auto tip =
          cell_ ? std::dynamic_pointer_cast<UILabel>(cell_->contentView()->viewWithTag(kTipTag))
                : nullptr)
    tip->setText(textInfo().value_or(""));
}

void UISPreordainView::saveSample() {
  // An empty field is not stored, so clearing the field keeps the address saved before.
  if (auto f = field(kEmailTag); f && !f->text().empty())
    NSConfig::setCacheValue(Value(f->text()), markKey("email_key"));
  // Boxes missing from the current layout are skipped, which keeps their stored states.
  for (int tag = 1; tag <= 4; ++tag)
    if (int state = boxState(tag); state >= 0)
      NSConfig::setCacheValue(Value(std::to_string(state)), boxKey(tag));
}

void UISPreordainView::removeLastCom() {
  // The marks are overwritten with "" rather than removed; cached() reads that as empty, so both
  // confirmation checks fail.
  NSConfig::setCacheValue(Value(""), getAlreadEmailKey());
  NSConfig::setCacheValue(Value(""), getAlreadUserKey());
}

// ---- confirmation

std::optional<std::string> UISPreordainView::isComUser() const {
  // Registered by account only when the user mark equals the current user id: mark "123" with
  // userID "123" gives "@" + user name + " ", which the panel messages embed.
  std::string mark = cached(getAlreadUserKey());
  std::string user = userID();
  if (!cachedExists(getAlreadUserKey()) || user.empty() || mark.empty() || mark != user)
    return std::nullopt;
  auto engine = platformClient();
  return "@" + (engine ? engine->userName() : std::string()) + " ";
}

std::optional<std::string> UISPreordainView::isComEmailWithStr(
    const std::optional<std::string>& given) const {
  // Candidate order: the given string, else non-empty field text, else recordEmail_; the result is
  // the stored address when it matches.
  std::optional<std::string> candidate = given;
  if (!candidate) {
    auto f = field(kEmailTag);
    if (f && !f->text().empty())
      candidate = f->text();
    else
      candidate = recordEmail_;
  }
  std::string mark = cached(getAlreadEmailKey());
  if (!candidate || mark.empty() || mark != *candidate) return std::nullopt;
  return mark;
}

std::optional<std::string> UISPreordainView::isComUserOrEmail() {
  // One-shot: the first build after reRecordAction shows the form, and clearing the flag lets a
  // later rebuild show the panel again while the marks still match.
  if (needReRcorde_) {
    needReRcorde_ = false;
    return std::nullopt;
  }
  // The account mark is checked before the e-mail mark.
  if (auto user = isComUser()) return user;
  return isComEmailWithStr(std::nullopt);
}

// ---- the e-mail check

bool UISPreordainView::isEmailAddress(std::optional<std::string_view> text) {
  // Empty, missing or '@'-less text is refused before the NSGlobe check runs.
  if (!text || text->empty() || text->find('@') == std::string_view::npos) return false;
  return NSGlobe::isEmailAddress(text);
}

// ---- layout

CGFloat UISPreordainView::tableViewHeightForRowAtIndexPath(const std::shared_ptr<UITableView>&,
                                                           const NSIndexPath&) {
  // Taller rows for pre-registration (450) and for ended-seminar information (460) with tab 4;
  // every other case is 400.
  if (toolBarType() == 2 && indexType() == 4) return 450;
  if (toolBarType() == 3 && indexType() == 4) return 460;
  return 400;
}

// Draws the badge, the tip and a two-line divider, then one 40-point row per option from y 40; in
// confirmation mode only stored-ticked options are listed, numbered consecutively, with no boxes.
// All three rows give 40+120+10 = 170; one ticked gives 90.
CGFloat UISPreordainView::addOptions(const std::shared_ptr<UIView>& content, bool confirmation) {
  auto badge = UIButton::buttonWithType(UIButtonType::Custom);
  badge->setFrame(CGRectMake(15, 10, 77, 25));
  badge->setBackgroundImage(UIImage::imageNamed("dengjiHou"), UIControlStateNormal);
  badge->setTitle(std::string("登记后您可以"), UIControlStateNormal);
  badge->titleLabel()->setFont(UIFont::systemFontOfSize(10));
  content->addSubview(badge);

  auto tip = formLabel(CGRectMake(92, 10, 213, 25), textInfo().value_or(""));
  tip->setTag(kTipTag);
  tip->setTextAlignment(UITextAlignmentRight);
  tip->setTextColor(isDayTheme() ? UIColor::redColor() : UIBkImageView::getFontColor());
  content->addSubview(tip);

  auto dark = std::make_shared<UIView>(CGRectMake(15, 39, 290, 1));
  dark->setBackgroundColor(isDayTheme() ? UIColor::lightGrayColor() : UIColor::blackColor());
  content->addSubview(dark);
  auto light = std::make_shared<UIView>(CGRectMake(15, 40, 290, 1));
  light->setBackgroundColor(isDayTheme() ? UIColor::whiteColor() : UIColor::colorWithWhite(1, 0.2));
  content->addSubview(light);

  CGFloat y = 40;
  int number = 1;
  for (int tag = 1; tag <= 3; ++tag) {
    if (confirmation && !isSelectRepost(tag)) continue;
    content->addSubview(
        formLabel(CGRectMake(15, y, 285, 30), std::to_string(number++) + "：" + kOptions[tag - 1]));
    if (!confirmation) {
      auto b = std::make_shared<UIYBButton>(CGRectMake(285, y + 10, 16, 16));
      b->setTag(tag);
      // New boxes start ticked; tableViewCellForRowAtIndexPath then overwrites them from the
      // cache.
      b->setState(1);
      b->setAccessibilityLabel(kOptions[tag - 1]);
      setBoxImage(b, true);
      b->addTarget(selector(weakSelf<UISPreordainView>(), &UISPreordainView::saveBtn, "saveBtn:"),
                   UIControlEventTouchUpInside);
      content->addSubview(b);
    }
    y += 40;
  }
  return y + 10;
}

CGFloat UISPreordainView::addContactGroups(const std::shared_ptr<UIView>& content, CGFloat y) {
  // Two groups kGroupStep apart, e-mail first; the result is y+234, so a start of 120 returns 354.
  Form form = formOf(toolBarType(), indexType());
  for (long tag : {kEmailTag, kAccountTag}) {
    bool email = tag == kEmailTag;
    content->addSubview(
        formLabel(CGRectMake(15, y, 290, 30), email ? form.emailCaption : form.accountCaption));
    auto f = std::make_shared<UITextField>(CGRectMake(15, y + 40, 235, 49));
    f->setTag(tag);
    f->setFont(NSGlobe::getEngine()->textFont());
    f->setReturnKeyType(UIReturnKeyType::Next);
    f->setPlaceholder(email ? "请输入有效联系邮箱" : "请绑定紫扎微博帐号");
    f->setBackground(UIImage::imageNamed("inputFrame"));
    f->setContentVerticalAlignment(UIControlContentVerticalAlignment::Center);
    f->setDelegate(weakSelf<UITextFieldDelegate>());
    f->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    f->setLeftViewMode(UITextFieldViewMode::Always);
    // The account field's wider left view holds the 30×30 head picture at (10, 10); the e-mail
    // field's holds only padding.
    auto left = std::make_shared<UIView>(CGRectMake(0, 0, email ? 10 : 49, 49));
    f->setLeftView(left);
    content->addSubview(f);
    if (!email) {
      auto head = std::make_shared<UIImageView>(CGRectMake(10, 10, 30, 30));
      left->addSubview(head);
      loadImageView(head, f);
    }
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(CGRectMake(260, y + 54, 52, 28));
    button->setBackgroundImage(UIImage::imageNamed("goodSButton"), UIControlStateNormal);
    // Button tags are field tag × 10 (110, 120); recordeAction picks the contact path by this tag.
    button->setTag(tag * 10);
    button->setTitle(form.button, UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(12));
    button->addTarget(
        selector(weakSelf<UISPreordainView>(), &UISPreordainView::recordeAction, "recordeAction:"),
        UIControlEventTouchUpInside);
    content->addSubview(button);
    y += kGroupStep;
  }
  return y;
}

std::shared_ptr<UITableViewCell> UISPreordainView::tableViewCellForRowAtIndexPath(
    const std::shared_ptr<UITableView>& tableView, const NSIndexPath& indexPath) {
  // The fields' texts survive the rebuild.
  std::string typed = field(kEmailTag) ? field(kEmailTag)->text() : std::string();
  // From here cell_ is the new cell and field() finds the new, empty fields; that is why the typed
  // text was read from the old cell first.
  auto cell = UISeminarBaseView::tableViewCellForRowAtIndexPath(tableView, indexPath);
  cell_ = cell;
  auto content = cell->contentView();
  const int status = toolBarType(), tab = indexType();
  // This call consumes needReRcorde_, so it must run once per build.
  auto panel = isComUserOrEmail();
  CGFloat start = 10;
  // Where the form starts: 120 under the status-0 intro, 70 under the ended-seminar intro, below
  // the options for pre-registration, else 10.
  if (status == 0) {
    auto intro = formLabel(CGRectMake(15, 10, 290, 110),
                           "是否需要订阅此类研讨会，订阅成功后，此类研讨会再次举办时将会通过"
                           "以下订阅方式邀请您的参与");
    intro->setTextAlignment(UITextAlignmentCenter);
    intro->setNumberOfLines(0);
    content->addSubview(intro);
    start = 120;
  } else if (status == 3 && tab == 4) {
    auto intro = formLabel(CGRectMake(15, 10, 290, 60), "资料的下载地址将会通过以下方式发送给您!");
    intro->setTextAlignment(UITextAlignmentCenter);
    intro->setNumberOfLines(0);
    content->addSubview(intro);
    start = 70;
  } else if (status == 2 && tab == 4) {
    // With a panel the options are listed without boxes, as a summary of what was chosen.
    start = addOptions(content, panel.has_value());
  }

  if (panel) {
    std::string message, title, button;
    // Status 2 has no title, so the card takes the overload without one; the default branch covers
    // status 3 and any other value.
    switch (status) {
      case 0:
        message = "此类研讨会再次举办会通过" + *panel + "邀请您参加！";
        title = "订阅成功！";
        button = "重新订阅";
        break;
      case 1:
        message = "稍后我们会把资料下载链接发到您的" + *panel + "中。";
        title = "预订成功！";
        button = "重新预订";
        break;
      case 2:
        message = "您已经通过" + *panel + "登记成功！";
        button = "重新登记";
        break;
      default:
        message = "资料下载地址会通过" + *panel + "发送给您！";
        title = "订阅成功！";
        button = "重新订阅";
        break;
    }
    auto again = selector(weakSelf<UISPreordainView>(), &UISPreordainView::reRecordAction,
                          "reRecordAction:");
    auto card = title.empty() ? UIRecordView::initWithString(message, button, again)
                              : UIRecordView::initWithString(message, title, button, again);
    CGRect f = card->frame();
    // The pre-registration card sits under the option list; every other card is at y 100.
    f.origin = CGPointMake(22, status == 2 ? start : 100);
    card->setFrame(f);
    content->addSubview(card);
    return cell;
  }

  addContactGroups(content, start);
  // Text typed before the rebuild wins over recordEmail_.
  if (auto f = field(kEmailTag)) f->setText(typed.empty() ? recordEmail_.value_or("") : typed);
  // With start 10 the two groups end at 10+234 = 244, where the subscription note begins, with its
  // box (tag 4) beside it.
  if (status == 1 && tab == 4) {
    auto note = formLabel(CGRectMake(15, 244, 235, 60),
                          "订阅成功后此类研讨会再次举办时将会通过以下订阅方式邀请您参与。");
    note->setNumberOfLines(0);
    content->addSubview(note);
    auto b = std::make_shared<UIYBButton>(CGRectMake(265, 264, 16, 16));
    b->setTag(4);
    b->setState(1);
    setBoxImage(b, true);
    b->addTarget(selector(weakSelf<UISPreordainView>(), &UISPreordainView::saveBtn, "saveBtn:"),
                 UIControlEventTouchUpInside);
    content->addSubview(b);
  }
  // The stored box states, not the fresh ticks.
  for (int tag = 1; tag <= 4; ++tag)
    if (auto b = std::dynamic_pointer_cast<UIYBButton>(box(tag))) {
      bool ticked = isSelectRepost(tag);
      b->setState(ticked ? 1 : 0);
      setBoxImage(b, ticked);
    }
  return cell;
}

// ---- actions

void UISPreordainView::saveBtn(const Value& sender) {
  // Flips between 1 and 0; any state other than 1 becomes ticked.
  auto b = sender.object<UIYBButton>();
  if (!b) return;
  bool ticked = b->state() != 1;
  b->setState(ticked ? 1 : 0);
  setBoxImage(b, ticked);
}

void UISPreordainView::reRecordAction(const Value&) {
  needReRcorde_ = true;
  if (ctableView()) ctableView()->reloadData();
}

void UISPreordainView::recordeAction(const Value& sender) {
  auto button = sender.object<UIView>();
  if (!button) return;
  const int status = toolBarType(), tab = indexType();
  // Without pre-registration options, kind stays "2" and the three option values are sent as "-1".
  std::string kind = "2", remind = "-1", doc = "-1", more = "-1";
  if (status == 2 && tab == 4) {
    kind = "1";
    int states[3] = {boxState(1), boxState(2), boxState(3)};
    bool any = false, present = false;
    for (int s : states) {
      present |= s >= 0;
      any |= s > 0;
    }
    // Refused only when some box exists and none is ticked; with no boxes in the layout all states
    // are -1 and the request goes out with "-1" values.
    if (present && !any) {
      showPrompt("请您至少勾选一个选项!");
      return;
    }
    remind = std::to_string(states[0]);
    doc = std::to_string(states[1]);
    more = std::to_string(states[2]);
  } else if (status == 1 && tab == 4 && boxState(4) >= 0) {
    // Booking sends box 4's state as the last option value.
    more = std::to_string(boxState(4));
  }

  std::string user, contact;
  Selector action;
  auto self = weakSelf<UISPreordainView>();
  if (button->tag() == kEmailTag * 10) {
    // Samples are saved before the address is checked, so a refused address and the ticks survive.
    saveSample();
    auto f = field(kEmailTag);
    contact = f ? f->text() : std::string();
    if (!isEmailAddress(contact)) {
      showPrompt("邮箱格式错误!");
      return;
    }
    // The reply records the address that was sent, whatever the field holds by then.
    action = Selector("recordeCallBack:", self, [self, contact](const Value& reply) {
      auto view = self.lock();
      if (!view) return;
      view->recordEmail_ = contact;
      view->recordeCallBack(reply);
    });
  } else {
    // Without a bound account nothing is sent; bindAccountOk later reloads and calls
    // setEvenItem(Value()).
    if (!NSWeiBoNet::isLogined(kBindAccount)) {
      setEvenItem(sender);
      return;
    }
    user = userID();
    auto f = field(kAccountTag);
    // An empty account field sends nothing and shows no prompt.
    if (!f || f->text().empty()) return;
    contact = f->text();
    action = selector(self, &UISPreordainView::recordeUserCallBack, "recordeUserCallBack:");
  }
  // Array order: seminar id, user id (empty on the e-mail path), kind, the three option values,
  // contact.
  postNotification(
      kGlobeRequest,
      Value(makeArray({Value(std::to_string(seminar() ? seminar()->seminarId : 0)), Value(user),
                       Value(kind), Value(remind), Value(doc), Value(more), Value(contact)})),
      RequestType::SeminarRegistration, action, weakSelf<NSObject>());
}

void UISPreordainView::recordeCallBack(const Value& reply) {
  // The activity indicator stops on failure as well as success.
  stopActivityIndicatorViewAnimation();
  if (!ServerResult::resultWithJSONString(textOf(reply))->resultSuccess) {
    showPrompt(toolBarType() != 0 ? "“登记不成功，请稍后重试！" : "“订阅不成功，请稍后重试！");
    return;
  }
  // recordEmail_ holds the address sent (set with the reply).
  std::string email = recordEmail_.value_or(field(kEmailTag) ? field(kEmailTag)->text() : "");
  // Clearing both marks first leaves only one registration path marked: an e-mail success drops
  // the account mark.
  removeLastCom();
  NSConfig::setCacheValue(Value(email), getAlreadEmailKey());
  if (auto f = field(kEmailTag)) f->setText(email);
  saveSample();
  recordEmail_ = email;
  if (ctableView()) ctableView()->reloadData();
}

void UISPreordainView::recordeUserCallBack(const Value& reply) {
  stopActivityIndicatorViewAnimation();
  if (!ServerResult::resultWithJSONString(textOf(reply))->resultSuccess) {
    showPrompt(toolBarType() != 0 ? "“登记不成功，请稍后重试！" : "“订阅不成功，请稍后重试！");
    return;
  }
  removeLastCom();
  saveSample();
  // Marking with the current user id is what lets isComUser match on the next rebuild.
  NSConfig::setCacheValue(Value(userID()), getAlreadUserKey());
  if (ctableView()) ctableView()->reloadData();
}

// ---- the account field

void UISPreordainView::loadImageView(const std::shared_ptr<UIImageView>& imageView,
                                     const std::shared_ptr<UITextField>& f) {
  // The tag lets finish find this image view through cell_ after a download.
  imageView->setTag(kHeadTag);
  auto engine = platformClient();
  if (!NSWeiBoNet::isLoginedNoPrompt() || !engine) {
    imageView->setImage(UIImage::imageNamed("loading"));
    return;
  }
  std::string name = engine->userName();
  auto head = engine->headUrl();
  // Name or head address missing: the user record is requested, and the code below still uses
  // whatever is present.
  if (name.empty() || !head || head->empty())
    postNotification(kGlobeRequest, Value(makeArray({Value(engine->userID())})),
                     RequestType::PlatformUserById,
                     selector(weakSelf<UISPreordainView>(), &UISPreordainView::requestUserInfoOk,
                              "requestUserInfoOk:"),
                     weakSelf<NSObject>());
  if (!name.empty()) f->setText(name);
  if (!head || head->empty()) {
    imageView->setImage(UIImage::imageNamed("loading"));
    return;
  }
  // A head already stored at its cache path is shown directly; otherwise it is downloaded to that
  // path.
  auto path = UIFilePath::getImageWithPath(*head);
  if (path && NSFileManager::defaultManager().fileExistsAtPath(*path)) {
    if (auto image = UIImage::imageWithContentsOfFile(*path)) {
      imageView->setImage(getHeadImage(image));
      return;
    }
  }
  imageView->setImage(UIImage::imageNamed("loading"));
  // Only one download runs at a time; an earlier one is cancelled first.
  if (request_) {
    request_->clearDelegatesAndCancel();
    request_.reset();
  }
  auto address = NSURL::URLWithString(*head);
  // Without a path or a URL the placeholder stays and nothing is downloaded.
  if (!path || !address) return;
  request_ = HXDownloadFile::requestWithURL(address);
  UIFilePath::makeSureFolderOf(*path);
  request_->setDownloadDestinationPath(*path);
  request_->setDelegate(weakSelf<NSObject>());
  request_->setDidFinishSelector(
      selector(weakSelf<UISPreordainView>(), &UISPreordainView::finish, "finish:"));
  request_->startAsynchronous();
}

void UISPreordainView::requestUserInfoOk(const Value& reply) {
  std::string text = textOf(reply);
  // Only a user record counts: a platform error is a dictionary with "error" or "error_code".
  Value json = objectFromJSONString(text);
  if (!json.isDictionary() || !json.dictionary()->objectForKey("error").isNil() ||
      !json.dictionary()->objectForKey("error_code").isNil())
    return;
  auto user = ZizaJsonStatusParser::parseToUser(text);
  // The record must carry a username or a screen name to be used.
  if (!user || (user->username.empty() && user->screenName.empty())) return;
  // The raw reply text is stored at a local path before the user is set on the engine.
  writeToFile(UIFilePath::localPath(5), text, true);
  if (auto engine = platformClient()) engine->setUser(user);
  if (auto f = field(kAccountTag)) f->setText(user->username);
  if (ctableView()) ctableView()->reloadData();
}

void UISPreordainView::finish(const Value& requestValue) {
  // The image is read back from the destination path; an unreadable file or a missing cell leaves
  // the placeholder.
  auto download = std::dynamic_pointer_cast<HXDownloadFile>(requestValue.object());
  if (!download) return;
  auto image = UIImage::imageWithContentsOfFile(download->downloadDestinationPath());
  if (!image || !cell_) return;
  if (auto head =
          std::dynamic_pointer_cast<UIImageView>(cell_->contentView()->viewWithTag(kHeadTag)))
    head->setImage(getHeadImage(image));
}

void UISPreordainView::bindAccountOk(const Value& notification) {
  auto msg = NSMsgSend::fromNotification(notification);
  // Only a bind-account message reloads the form; setEvenItem(Value()) runs for every message.
  if (msg && msg->type == kBindAccount) {
    if (ctableView()) ctableView()->reloadData();
  }
  setEvenItem(Value());
}

// Stops every pending exchange: the download, the global request, the client's string action and
// the queued registration, then keeps the samples.
void UISPreordainView::cancelViewCtrl() {
  if (request_) {
    request_->clearDelegatesAndCancel();
    request_.reset();
  }
  stopActivityIndicatorViewAnimation();
  postNotification(kGlobeRequest, Value(), RequestType::Cancel);
  if (auto client = ClientRequest::engine()) {
    client->setStringAction(Selector(), {});
    client->removeQueueActionByTag(kRegistrationQueueTag);
  }
  saveSample();
}

// ---- keyboard

bool UISPreordainView::textFieldShouldBeginEditing(const std::shared_ptr<UITextField>& f) {
  // The account field never takes text input: tapping it asks for login if needed, dismisses the
  // keyboard and refuses editing.
  if (f->tag() == kAccountTag) {
    if (!NSWeiBoNet::isLoginedNoPrompt()) NSWeiBoNet::isLogined(kBindAccount);
    tapAction(Value());
    return false;
  }
  // Each begin on the e-mail field adds a tap recogniser; tapAction and textFieldShouldReturn
  // remove all of them.
  auto tap = std::make_shared<UITapGestureRecognizer>(
      selector(weakSelf<UISPreordainView>(), &UISPreordainView::tapAction, "tapAction:"));
  tap->setDelegate(weakSelf<UIGestureRecognizerDelegate>());
  addGestureRecognizer(tap);
  // The scroll waits half a second, as the keyboard-shown offset in keyboardWillShow is also being
  // applied.
  performSelectorAfterDelay(selector(weakSelf<UISPreordainView>(),
                                     &UISPreordainView::moveContentOffset, "moveContentOffset:"),
                            Value(std::static_pointer_cast<NSObject>(f)), 0.5);
  return true;
}

void UISPreordainView::moveContentOffset(const Value& fieldValue) {
  auto f = fieldValue.object<UIView>();
  auto table = ctableView();
  if (!f || !table) return;
  // Field y clamped to content height minus 372 and to at least 0: a field at 234 in a 450-high
  // table gives min(234, 78) = 78.
  CGFloat y = std::min(f->frame().origin.y, table->contentSize().height - 372);
  table->setContentOffset(CGPointMake(0, std::max<CGFloat>(0, y)), true);
}

bool UISPreordainView::textFieldShouldReturn(const std::shared_ptr<UITextField>& f) {
  if (f->tag() == kAccountTag) {
    // The list is copied because removing recognisers changes it while iterating.
    for (const auto& g : std::vector<std::shared_ptr<UIGestureRecognizer>>(gestureRecognizers()))
      removeGestureRecognizer(g);
    return true;
  }
  // From 11 the next is 12, whose begin handler refuses, so focus never moves to the account
  // field.
  if (auto next = field(f->tag() + 1)) {
    if (!textFieldShouldBeginEditing(next)) return true;
    next->becomeFirstResponder();
  }
  return true;
}

void UISPreordainView::tapAction(const Value&) {
  for (long tag : {kEmailTag, kAccountTag})
    if (auto f = field(tag); f && f->isFirstResponder()) f->resignFirstResponder();
  for (const auto& g : std::vector<std::shared_ptr<UIGestureRecognizer>>(gestureRecognizers()))
    removeGestureRecognizer(g);
}

bool UISPreordainView::gestureRecognizerShouldBegin(const std::shared_ptr<UIGestureRecognizer>& g) {
  auto f = field(kEmailTag);
  if (!f || !g) return true;
  // Touches on the clear button are left to the field, so clearing still works while the tap
  // recogniser is attached.
  CGPoint at = g->locationInView(f.get());
  CGRect clear = f->clearButtonRectForBounds(f->bounds());
  return !CGRectContainsPoint(clear, at);
}

void UISPreordainView::keyboardWillShow(const Value& notificationValue) {
  auto note = std::dynamic_pointer_cast<NSNotification>(notificationValue.object());
  auto table = ctableView();
  if (!note || !table) return;
  // 0.25 seconds is used when the notification has no userInfo.
  double duration = 0.25;
  if (auto info = note->userInfo().dictionary())
    duration = info->objectForKey(UIKeyboardAnimationDurationUserInfoKey).doubleValue();
  // Hiding scrolls back to 0; showing lifts the table by 65.
  CGFloat y = note->name() == UIKeyboardWillHideNotification ? 0 : 65;
  UIView::animateWithDuration(duration,
                              [table, y]() { table->setContentOffset(CGPointMake(0, y), true); });
}
