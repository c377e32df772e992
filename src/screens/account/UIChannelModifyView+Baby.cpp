// The baby information form of UIChannelModifyView: the interest page, the two-page
// registration form, the host's base information block and their date picker.
#include <algorithm>

#include "Common/JXKit/NSString+JXKitDeserializing.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSDate.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIDatePicker.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITapGestureRecognizer.h"
#include "UIKit/UIToolbar.h"
#include "UIKit/UIWindow.h"
#include "core/NSConfig.h"
#include "core/NSGlobe.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/StoredKeys.h"
#include "core/UIFilePath.h"
#include "model/ChannelItem.h"
#include "model/NSLoginData.h"
#include "model/ZizaJsonStatusParser.h"
#include "net/api/NSWeiBoNet.h"
#include "screens/account/UIChannelModifyView.h"
#include "ui/framework/NSObject+UIViewBusy.h"
#include "ui/framework/PHProgressHUD.h"
#include "ui/framework/UIYBToolBar.h"

namespace {

// Cache keys of this form alone.
constexpr std::string_view kInterestToServerKey = "zivi_info_str_SELECT_TO_SERVER";
// Keys and values this form writes to the NSConfig cache; the other keys it uses (kZiviInfoStrKey,
// kUserSetupInfoKey and so on) are shared with the rest of the program.
constexpr std::string_view kGenderKey = "xingbie";
constexpr std::string_view kBirthKey = "shengri";
constexpr std::string_view kHostBirthdayKey = "dingyue_shengri";
constexpr std::string_view kHostGenderKey = "dingyue_xingbie";
constexpr std::string_view kNotBorn = "未出生";
// The three values kept under kUserSetupInfoKey: goOnAction stores kSetupSent before its request,
// and ziviSelectInfoCallBack turns it into kSetupAccepted or kSetupPending.
constexpr std::string_view kSetupSent = "3";
constexpr std::string_view kSetupAccepted = "1";
constexpr std::string_view kSetupPending = "2";
// The date picker is kPickerHeight tall, and its button bar of kDateBarHeight sits directly above
// it.
constexpr CGFloat kPickerHeight = UIDatePicker::kHeight;
constexpr CGFloat kDateBarHeight = 44;

std::shared_ptr<UIColor> pink() {
  return UIColor::colorWithRed(235 / 255.0, 102 / 255.0, 147 / 255.0, 1);
}

// Makes a clear-backed label in the system font. By default the text is black, 17 point and left
// aligned unless centred is set.
std::shared_ptr<UILabel> label(CGRect frame, const std::string& text,
                               std::shared_ptr<UIColor> color = UIColor::blackColor(),
                               CGFloat fontSize = 17, bool centred = false) {
  auto l = std::make_shared<UILabel>(frame);
  l->setText(text);
  l->setTextColor(std::move(color));
  l->setFont(UIFont::systemFontOfSize(fontSize));
  l->setBackgroundColor(UIColor::clearColor());
  if (centred) l->setTextAlignment(UITextAlignmentCenter);
  return l;
}

std::shared_ptr<UIImageView> arrow(CGRect frame) {
  auto v = std::make_shared<UIImageView>(frame);
  v->setImage(UIImage::imageNamed("goDetail"));
  return v;
}

// Turns each array element into its description text. A value that is not an array gives an empty
// list.
std::vector<std::string> textsOf(const Value& array) {
  std::vector<std::string> out;
  if (const NSArray* a = array.arrayPointer())
    for (const Value& v : *a) out.push_back(v.description());
  return out;
}

// The inverse of textsOf, used to cache a title list as an array of string values.
Value arrayOfTexts(const std::vector<std::string>& texts) {
  std::vector<Value> values;
  for (const auto& t : texts) values.emplace_back(t);
  return Value::arrayOf(std::move(values));
}

// A row of single choices whose switches are known by their titles.
std::shared_ptr<UISegCtrlSwitchView> choiceRow(std::vector<std::string> titles, CGRect frame,
                                               long tag) {
  // The row's items are looked up at UISegCtrlSwitchView::kItemTag plus their index. An item the
  // lookup does not find simply gets no accessibility identifier.
  auto row = UISegCtrlSwitchView::initWithArray(titles, frame);
  row->setTag(tag);
  for (size_t i = 0; i < titles.size(); ++i)
    if (auto item = row->viewWithTag(UISegCtrlSwitchView::kItemTag + long(i)))
      item->setAccessibilityIdentifier(titles[i]);
  return row;
}

// Parses a "yyyy-MM-dd" text. If parsing fails, a default NSDateValue is returned instead of an
// empty optional.
NSDateValue dayOf(const char* text) {
  NSDateFormatter formatter;
  formatter.setDateFormat("yyyy-MM-dd");
  return formatter.dateFromString(text).value_or(NSDateValue{});
}

}  // namespace

// ---- making ----------------------------------------------------------------------------------

std::shared_ptr<UIChannelModifyView> UIChannelModifyView::initWithFormView(CGRect frame) {
  // The common base of the form pages: a full-size scroll view that holds every block, with the
  // first block placed 10 points from the top.
  auto form = UIRecordBaseView::initWithFrame<UIChannelModifyView>(frame);
  form->mainScrollView_ = std::make_shared<UIScrollView>(form->bounds());
  form->addSubview(form->mainScrollView_);
  form->mStarty_ = 10;
  return form;
}

std::shared_ptr<UIChannelModifyView> UIChannelModifyView::initWithModifyView(CGRect frame) {
  // The stand-alone interest page has no back button. Its titles come from the cached list, or
  // from the defaults when the cache is empty.
  auto page = initWithFormView(frame);
  page->interestFrame_ = page->makeInterestFrame(10, false);
  Value cached = NSConfig::readCacheArrarWithKey(kZiviInfoStrKey);
  if (cached.isArray() && cached.count() > 0) {
    page->mArray_ = textsOf(cached);
    page->loadFavWithArray(page->mArray_);
  } else {
    page->loadLocalZiViInfo();
  }
  // Restores saved ticks by position, up to the shorter of the flags and the switches. For
  // example, 5 flags against 8 switches restore only switches 0 to 4, and flags that are false
  // leave their switch as it is.
  Value chosen = NSConfig::readCacheArrarWithKey(kZiviInfoSelectKey);
  if (const NSArray* flags = chosen.arrayPointer()) {
    auto switches = page->interestSwitches();
    size_t n = std::min(flags->count(), switches.size());
    for (size_t i = 0; i < n; ++i)
      if (flags->objectAtIndex(i).boolValue()) switches[i]->setIsSelect(true);
  }
  return page;
}

// A 302×254 frame. When withBack is set it carries a back button wired to lastAction, and its
// headings move right to make room. It is added to the scroll view when one exists, and the caller
// keeps it only through the weak interestFrame_.
std::shared_ptr<UIImageView> UIChannelModifyView::makeInterestFrame(CGFloat top, bool withBack) {
  auto frame = std::make_shared<UIImageView>(CGRectMake(9, top, 302, 254));
  frame->setTag(kInterestFrameTag);
  if (auto image = UIImage::imageNamed("favInfoFrame"))
    frame->setImage(image->stretchableImageWithLeftCapWidth(0, 100));
  frame->setUserInteractionEnabled(true);
  if (withBack) {
    frame->addSubview(
        label(CGRectMake(0, 0, 270, 50), "兴趣内容", UIColor::whiteColor(), 17, true));
    frame->addSubview(
        label(CGRectMake(140, 0, 150, 50), "(最多可勾选4个)", UIColor::whiteColor(), 13, true));
    auto back = std::make_shared<UIButton>(CGRectMake(10, 10, 59, 27));
    back->setBackgroundImage(UIImage::imageNamed("goLastBtn"), UIControlStateNormal);
    back->setTitle("上一步", UIControlStateNormal);
    back->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    back->setTitleColor(pink(), UIControlStateNormal);
    back->addTarget(
        selector(weakSelf<UIChannelModifyView>(), &UIChannelModifyView::lastAction, "lastAction:"),
        UIControlEventTouchUpInside);
    frame->addSubview(back);
  } else {
    frame->addSubview(
        label(CGRectMake(0, 0, 200, 50), "兴趣内容", UIColor::whiteColor(), 17, true));
    frame->addSubview(
        label(CGRectMake(110, 0, 150, 50), "(最多可勾选4个)", UIColor::whiteColor(), 13, true));
  }
  if (mainScrollView_) mainScrollView_->addSubview(frame);
  return frame;
}

// ---- the interests ---------------------------------------------------------------------------

void UIChannelModifyView::loadLocalZiViInfo() {
  // Caching the defaults as the title list means the next opening reads them back through
  // kZiviInfoStrKey.
  mArray_ = kDefaultInterests;
  loadFavWithArray(mArray_);
  NSConfig::setCacheArray(arrayOfTexts(mArray_), kZiviInfoStrKey);
}

void UIChannelModifyView::loadZiViInfo() {
  // loadNum_ is the same counter that setupCallBack uses to decide whether to retry.
  ++loadNum_;
  ask(RequestType::BabyInterestOptions, Value(), &UIChannelModifyView::ziviInfoCallBack,
      "ziviInfoCallBack:");
}

void UIChannelModifyView::ziviInfoCallBack(const Value& reply) {
  // A reply that is not a string parses as empty text. When parsing fails, the titles, the
  // switches and the cache are all left unchanged.
  auto titles = ZizaJsonStatusParser::parseToZiViInfo(reply.isString() ? reply.string() : "");
  if (!titles) return;
  // The server's list is always given a final kOther entry before it is stored.
  titles->push_back(kOther);
  mArray_ = *titles;
  // loadFavWithArray builds nothing once switches exist, so a late answer then updates only
  // mArray_ and the cache, not the visible titles.
  loadFavWithArray(mArray_);
  NSConfig::setCacheArray(arrayOfTexts(mArray_), kZiviInfoStrKey);
}

// Switches come back in subview order, so switch i matches mArray_[i] as loadFavWithArray added
// them. The result is empty while no interest page exists.
std::vector<std::shared_ptr<UISwitchView>> UIChannelModifyView::interestSwitches() const {
  std::vector<std::shared_ptr<UISwitchView>> out;
  auto frame = interestFrame_.lock();
  if (!frame) return out;
  for (const auto& sub : frame->subviews())
    if (auto s = std::dynamic_pointer_cast<UISwitchView>(sub); s && s->tag() >= kFirstInterestTag)
      out.push_back(s);
  return out;
}

void UIChannelModifyView::loadFavWithArray(const std::vector<std::string>& titles) {
  auto frame = interestFrame_.lock();
  // Switches are built only once per interest page.
  if (!frame || !interestSwitches().empty()) return;
  auto delegate = std::weak_ptr<UISwitchViewDelegate>(weakSelf<UIChannelModifyView>());
  // Two switches per row, at x 20 and 140, with rows 40 points apart starting at y 70.
  CGFloat y = 70;
  for (size_t i = 0; i < titles.size(); ++i) {
    CGFloat x = i % 2 == 0 ? 20 : 140;
    auto toggle =
        UISwitchView::initWithFrame(CGRectMake(x, y, 40, 40), "ziviSelect", "ziviUnSelect");
    toggle->setTag(kFirstInterestTag + long(i));
    toggle->setAccessibilityIdentifier(titles[i]);
    toggle->setSwitchDelegate(delegate);
    frame->addSubview(toggle);
    frame->addSubview(label(CGRectMake(x + 40, y + 5, 100, 30), titles[i]));
    if (i % 2 == 1) y += 40;
  }
  // Tracing 9 titles: they fill rows at 70, 110, 150 and 190, and the ninth sits at 230. Since 230
  // + 40 = 270 exceeds 254, the frame grows to 270, and the scroll content and the form buttons
  // move to 20 points below its bottom.
  if (y + 40 > frame->frame().size.height) {
    CGRect f = frame->frame();
    frame->setFrame(CGRectMake(f.origin.x, f.origin.y, f.size.width, y + 40));
    CGFloat bottom = CGRectGetMaxY(frame->frame());
    if (mainScrollView_ && mainScrollView_->contentSize().height < bottom + 20)
      mainScrollView_->setContentSize(CGSizeMake(320, bottom + 20));
    moveFormButtons(bottom + 20);
  }
  // Every build relabels the go-on button, which lastAction labels back.
  if (auto goOn = goOnButton_.lock()) goOn->setTitle("开始体验", UIControlStateNormal);
}

bool UIChannelModifyView::changeSwitch(UISwitchView& view) {
  // Switches tagged at or below kGoOnTag pass without being counted.
  if (view.tag() <= kGoOnTag) return false;
  int chosen = 0;
  // Counts the interest switches already on. Once kMaxInterests are on, the prompt is shown and
  // true is returned; otherwise false.
  for (const auto& s : interestSwitches()) chosen += s->isSelect();
  if (chosen >= kMaxInterests) {
    PHProgressHUD::showPrompt(kTooManyInterests);
    return true;
  }
  return false;
}

std::optional<std::pair<std::string, std::vector<bool>>> UIChannelModifyView::collectInterests()
    const {
  // nullopt means there is no interest page to read.
  if (!interestFrame_.lock()) return std::nullopt;
  std::pair<std::string, std::vector<bool>> out;
  auto switches = interestSwitches();
  for (size_t i = 0; i < switches.size(); ++i) {
    bool on = switches[i]->isSelect();
    // The text lists each ticked title followed by a comma, so ticking titles A and C gives
    // "A,C,". A switch past the end of mArray_ still gets a flag but adds no text.
    if (on && i < mArray_.size()) out.first += mArray_[i] + ",";
    out.second.push_back(on);
  }
  return out;
}

bool UIChannelModifyView::interestCountAllowed(const std::vector<bool>& chosen) {
  // A count of zero and a count above kMaxInterests are refused with different prompts.
  long count = std::count(chosen.begin(), chosen.end(), true);
  if (count == 0) {
    PHProgressHUD::showPrompt(kNoInterest);
    return false;
  }
  if (count > kMaxInterests) {
    PHProgressHUD::showPrompt(kOverFourInterests);
    return false;
  }
  return true;
}

void UIChannelModifyView::startSaveInfo(const std::weak_ptr<NSObject>& host, Selector callBack) {
  auto interests = collectInterests();
  // Nothing is cached or sent unless the page exists and the tick count passes.
  if (!interests || !interestCountAllowed(interests->second)) return;
  // The flags and the text are cached before the request, so they stay stored whatever the answer
  // is.
  std::vector<Value> flags(interests->second.begin(), interests->second.end());
  NSConfig::setCacheArray(Value::arrayOf(std::move(flags)), kZiviInfoSelectKey);
  NSConfig::setCacheValue(Value(interests->first), kInterestKey);
  // The host is held weakly; ziviSaveInfoCallBack calls callBack_ only while the host is still
  // alive.
  viewCtrl_ = host;
  callBack_ = std::move(callBack);
  startBusyAnimation();
  // isStart_ makes goOnAction and lastAction ignore taps while the request is pending.
  isStart_ = true;
  ask(RequestType::SaveBabyInterests, Value::arrayOf({Value(interests->first)}),
      &UIChannelModifyView::ziviSaveInfoCallBack, "ziviSaveInfoCallBack:");
}

// The answer's channel list is not applied (updataZiViSelectChannel keeps the reader's own).
void UIChannelModifyView::ziviSaveInfoCallBack(const Value& reply) {
  auto list = ZizaJsonStatusParser::praseToChannelList(reply.isString() ? reply.string() : "");
  // Only a non-empty parsed channel list counts as success. The spinner stops in every case.
  if (list && !list->empty()) {
    ChannelItem::updataZiViSelectChannel(reply);
    PHProgressHUD::showPrompt("保存成功！");
    if (!viewCtrl_.expired()) callBack_(Value());
  }
  stopActivityIndicatorViewAnimation();
}

// ---- the host's base information block -------------------------------------------------------

std::shared_ptr<UILabel> UIChannelModifyView::dateLabel(CGRect frame, bool birthday) {
  // An empty gray label means "no date chosen"; choosing a date sets the text and turns it black.
  // Its tap opens the picker, and the birthday flag picks both the handler and the tag.
  auto l = label(frame, "", UIColor::grayColor(), 15, true);
  l->setAdjustsFontSizeToFitWidth(true);
  l->setUserInteractionEnabled(true);
  auto weak = weakSelf<UIChannelModifyView>();
  l->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>(
      birthday
          ? selector(weak, &UIChannelModifyView::tapDateAction, "tapDateAction:")
          : selector(weak, &UIChannelModifyView::tapChuShengDateAction, "tapChuShengDateAction:")));
  l->setTag(birthday ? kBirthdayTag : kDueDateTag);
  l->setAccessibilityIdentifier(birthday ? "birthday" : "dueDate");
  return l;
}

void UIChannelModifyView::loadZiviBaseInfoView() {
  // Does nothing when there is no scroll view to hold the blocks.
  if (!mainScrollView_) return;
  CGFloat top = mStarty_;
  // The "born" block (birthday and gender) sits at mStarty_, and the "not born" block (due date)
  // sits 170 points lower.
  auto born = std::make_shared<UIImageView>(CGRectMake(9, top, 302, 148));
  born->setImage(UIImage::imageNamed("baseInfoFrame"));
  born->setUserInteractionEnabled(true);
  born->addSubview(label(CGRectMake(20, 10, 280, 30), "已出生", pink()));
  born->addSubview(label(CGRectMake(20, 45, 280, 30), "宝宝生日:"));
  born->addSubview(label(CGRectMake(20, 95, 280, 50), "宝宝性别:"));
  auto birthday = dateLabel(CGRectMake(90, 35, 220, 50), true);
  // Prefilled from the host cache. A non-empty value is shown black, like a picked date.
  birthday->setText(textOf(NSConfig::readCacheValueWithKey(kHostBirthdayKey)));
  if (!birthday->text().empty()) birthday->setTextColor(UIColor::blackColor());
  born->addSubview(birthday);
  born->addSubview(arrow(CGRectMake(280, 50, 15, 16)));
  auto gender = choiceRow({"男", "女"}, CGRectMake(100, 100, 190, 40), kGenderTag);
  gender->setSegDelegate(weakSelf<UIChannelModifyView>());
  std::string cachedGender = textOf(NSConfig::readCacheValueWithKey(kHostGenderKey));
  // The gender is cached as its index text (see startZiViSaveInfo), so intValue turns it back into
  // a selection.
  if (!cachedGender.empty()) gender->setCurrentSelectIndex(Value(cachedGender).intValue());
  born->addSubview(gender);
  mainScrollView_->addSubview(born);

  auto notBorn = std::make_shared<UIImageView>(CGRectMake(9, top + 170, 302, 90));
  if (auto image = UIImage::imageNamed("nonBirth"))
    notBorn->setImage(image->stretchableImageWithLeftCapWidth(20, 20));
  notBorn->setUserInteractionEnabled(true);
  notBorn->addSubview(label(CGRectMake(20, 10, 280, 30), "未出生", pink()));
  notBorn->addSubview(label(CGRectMake(20, 40, 280, 30), "宝宝预产期:"));
  notBorn->addSubview(arrow(CGRectMake(280, 50, 15, 16)));
  auto due = dateLabel(CGRectMake(90, 31, 220, 50), false);
  due->setText(textOf(NSConfig::readCacheValueWithKey(kDingyueYucangqiKey)));
  if (!due->text().empty()) due->setTextColor(UIColor::blackColor());
  notBorn->addSubview(due);
  mainScrollView_->addSubview(notBorn);

  // Weak references only; the views are owned by their blocks in the scroll view.
  birthdayLabel_ = birthday;
  dueDateLabel_ = due;
  genderRow_ = gender;
  // Reads the cached interest titles into mArray_; no switches are built here.
  Value cached = NSConfig::readCacheArrarWithKey(kZiviInfoStrKey);
  if (cached.isArray() && cached.count() > 0) mArray_ = textsOf(cached);
}

void UIChannelModifyView::startZiViSaveInfo(const std::weak_ptr<NSObject>& host,
                                            Selector callBack) {
  // Each missing view counts as an empty answer.
  auto birthdayLabel = birthdayLabel_.lock();
  auto dueLabel = dueDateLabel_.lock();
  auto genderRow = genderRow_.lock();
  std::string birthday = birthdayLabel ? birthdayLabel->text() : "";
  std::string due = dueLabel ? dueLabel->text() : "";
  auto gender = genderRow ? genderRow->getCurSelectItem() : std::nullopt;
  // A due date alone is enough. Without one, both a birthday and a gender are needed; a birthday
  // with no gender chosen only shows the prompt.
  if (due.empty() && (birthday.empty() || !gender)) {
    PHProgressHUD::showPrompt(kIncomplete);
    return;
  }
  std::string date, sentGender;
  // The two states exclude each other in the cache. Saving one blanks the other's keys, so the
  // next loadZiviBaseInfoView prefills only one block.
  if (due.empty()) {
    date = birthday;
    sentGender = *gender;
    NSConfig::setCacheValue(Value(""), kDingyueYucangqiKey);
    NSConfig::setCacheValue(Value(birthday), kHostBirthdayKey);
    NSConfig::setCacheValue(Value(std::to_string(genderRow->curSelectIndex())), kHostGenderKey);
  } else {
    date = due;
    sentGender = kNotBorn;
    NSConfig::setCacheValue(Value(due), kDingyueYucangqiKey);
    NSConfig::setCacheValue(Value(""), kHostBirthdayKey);
    NSConfig::setCacheValue(Value(""), kHostGenderKey);
  }
  viewCtrl_ = host;
  callBack_ = std::move(callBack);
  startBusyAnimation();
  isStart_ = true;
  // The first field is sent empty; goOnAction sends the interest text in the same place.
  ask(RequestType::BabyBaseInfo, Value::arrayOf({Value(""), Value(date), Value(sentGender)}),
      &UIChannelModifyView::ziviBaseSelectInfoCallBack, "ziviBaseSelectInfoCallBack:");
}

void UIChannelModifyView::ziviBaseSelectInfoCallBack(const Value& reply) {
  // A parse failure skips the callback but still stops the spinner.
  if (auto profile = ZizaJsonStatusParser::parseToProfile(reply.isString() ? reply.string() : "")) {
    auto login = NSConfig::engine()->config();
    // Only a changed pType is stored. It also removes file type 4 and posts a channel refresh; an
    // unchanged pType triggers none of these.
    if (login && login->pType != profile->pType) {
      login->pType = profile->pType;
      NSConfig::setCacheValue(Value(std::to_string(login->pType)), kCurPTypeKey);
      UIFilePath::removeFileType(4);
      postNotification(kChannelRefresh, Value(), RequestType::ChannelRefreshProfileType);
    }
    if (!viewCtrl_.expired()) callBack_(Value());
  }
  stopActivityIndicatorViewAnimation();
}

// ---- the registration form -------------------------------------------------------------------

std::shared_ptr<UIButton> UIChannelModifyView::formButton(long tag, CGRect frame,
                                                          const std::string& background,
                                                          const std::string& title, bool pinkTitle,
                                                          Selector action) {
  // The button goes straight into the scroll view, not into the page frame, so moveFormButtons can
  // move it below a taller interest page.
  auto button = std::make_shared<UIButton>(frame);
  button->setTag(tag);
  button->setBackgroundImage(UIImage::imageNamed(background), UIControlStateNormal);
  button->setTitle(title, UIControlStateNormal);
  button->titleLabel()->setFont(UIFont::systemFontOfSize(15));
  if (pinkTitle) button->setTitleColor(pink(), UIControlStateNormal);
  button->addTarget(std::move(action), UIControlEventTouchUpInside);
  if (mainScrollView_) mainScrollView_->addSubview(button);
  return button;
}

// Page 1 of the registration form. The baby is either born (birthday plus gender) or not born (one
// of the two pregnancy choices), and segCtrlChange and sureAction keep the two answers exclusive.
void UIChannelModifyView::loadBaseInfoView() {
  if (!mainScrollView_) return;
  auto weak = weakSelf<UIChannelModifyView>();
  auto page = std::make_shared<UIImageView>(CGRectMake(9, mStarty_, 302, 254));
  page->setImage(UIImage::imageNamed("baseInfoFrame"));
  page->setUserInteractionEnabled(true);
  page->addSubview(label(CGRectMake(0, 0, 302, 50), "基本资料", UIColor::whiteColor(), 17, true));
  page->addSubview(label(CGRectMake(20, 50, 280, 30), "宝宝已出生:", pink()));
  page->addSubview(label(CGRectMake(20, 80, 280, 30), "宝宝生日:"));
  page->addSubview(label(CGRectMake(90, 85, 200, 30), " ..................................... ",
                         UIColor::grayColor()));
  auto birthday = dateLabel(CGRectMake(90, 70, 180, 50), true);
  page->addSubview(birthday);
  page->addSubview(label(CGRectMake(20, 110, 280, 50), "宝宝性别:"));
  page->addSubview(arrow(CGRectMake(280, 85, 15, 16)));
  auto gender = choiceRow({"男", "女"}, CGRectMake(100, 115, 190, 40), kGenderTag);
  gender->setSegDelegate(weak);
  page->addSubview(gender);
  page->addSubview(label(CGRectMake(20, 180, 280, 30), "宝宝未出生:", pink()));
  auto pregnancy = choiceRow({"备孕中", "孕期中"}, CGRectMake(20, 210, 250, 40), kPregnancyTag);
  pregnancy->setSegDelegate(weak);
  page->addSubview(pregnancy);
  mainScrollView_->addSubview(page);

  // Both buttons start at kFormButtonsY and are kept weakly for relabelling and moving.
  skipButton_ =
      formButton(kSkipTag, CGRectMake(10, kFormButtonsY, 140, 40), "goOuntRegBtn", "跳过注册", true,
                 selector(weak, &UIChannelModifyView::goOuntAction, "goOuntAction:"));
  goOnButton_ =
      formButton(kGoOnTag, CGRectMake(170, kFormButtonsY, 140, 40), "goOnRegBtn", "继续注册", false,
                 selector(weak, &UIChannelModifyView::goOnAction, "goOnAction:"));
  birthdayLabel_ = birthday;
  genderRow_ = gender;
  pregnancyRow_ = pregnancy;
  // The titles are read now so that loadFavInfoView can build page 2 without another lookup.
  Value cached = NSConfig::readCacheArrarWithKey(kZiviInfoStrKey);
  if (cached.isArray() && cached.count() > 0) mArray_ = textsOf(cached);
}

void UIChannelModifyView::goOnAction(const Value&) {
  // Ignored while a request is pending.
  if (isStart_) return;
  auto birthdayLabel = birthdayLabel_.lock();
  auto genderRow = genderRow_.lock();
  auto pregnancyRow = pregnancyRow_.lock();
  std::string birthday = birthdayLabel ? birthdayLabel->text() : "";
  auto gender = genderRow ? genderRow->getCurSelectItem() : std::nullopt;
  auto pregnancy = pregnancyRow ? pregnancyRow->getCurSelectItem() : std::nullopt;
  // With no interest page shown, this tap only checks page 1 and opens page 2. Sending happens on
  // the next tap.
  if (!interestFrame_.lock()) {
    bool born = !birthday.empty() && gender;
    // "Expecting" requires a pregnancy choice together with an empty birthday and no gender.
    bool expecting = pregnancy && birthday.empty() && !gender;
    if (!born && !expecting) {
      PHProgressHUD::showPrompt(kIncomplete);
      return;
    }
    loadFavInfoView();
    return;
  }
  auto interests = collectInterests();
  if (!interests || !interestCountAllowed(interests->second)) return;
  // A network status of 0 stops the send, after the interest check has already passed.
  if (NSGlobe::getEngine()->curNetStatus() == 0) {
    PHProgressHUD::showPrompt(NSLocalizedString("NetworkError"));
    return;
  }
  // When a pregnancy choice is made, its title goes in the date field and kNotBorn goes in the
  // gender field. Otherwise the birthday and the gender title are sent.
  std::string date = pregnancy ? *pregnancy : birthday;
  std::string sentGender = pregnancy ? std::string(kNotBorn) : gender.value_or("");
  std::vector<Value> flags(interests->second.begin(), interests->second.end());
  // Everything is cached before the request, with kSetupSent marking an answer still outstanding.
  NSConfig::setCacheArray(Value::arrayOf(std::move(flags)), kZiviInfoSelectKey);
  NSConfig::setCacheValue(Value(interests->first), kInterestKey);
  NSConfig::setCacheValue(Value(sentGender), kGenderKey);
  NSConfig::setCacheValue(Value(date), kBirthKey);
  NSConfig::setCacheValue(Value(interests->first), kInterestToServerKey);
  NSConfig::setCacheValue(Value(kSetupSent), kUserSetupInfoKey);
  startBusyAnimation();
  isStart_ = true;
  ask(RequestType::BabyBaseInfo,
      Value::arrayOf({Value(interests->first), Value(date), Value(sentGender)}),
      &UIChannelModifyView::ziviSelectInfoCallBack, "ziviSelectInfoCallBack:");
}

// Page 2 over page 1.  Without titles of the server's or a cached list, the usual ones: a page
// with nothing to tick could never be sent.
void UIChannelModifyView::loadFavInfoView() {
  interestFrame_ = makeInterestFrame(mStarty_, true);
  if (mArray_.empty())
    loadLocalZiViInfo();
  else
    loadFavWithArray(mArray_);
}

void UIChannelModifyView::lastAction(const Value&) {
  // Returns to page 1 by removing page 2. Clearing interestFrame_ makes the next goOnAction check
  // page 1 again.
  if (isStart_) return;
  if (auto frame = interestFrame_.lock()) frame->removeFromSuperview();
  interestFrame_.reset();
  if (auto goOn = goOnButton_.lock()) goOn->setTitle("继续注册", UIControlStateNormal);
  moveFormButtons(kFormButtonsY);
}

void UIChannelModifyView::moveFormButtons(CGFloat y) {
  // Each button is moved only if it still exists; only its y changes.
  for (const auto& weak : {goOnButton_, skipButton_}) {
    if (auto button = weak.lock()) {
      CGRect f = button->frame();
      button->setFrame(CGRectMake(f.origin.x, y, f.size.width, f.size.height));
    }
  }
}

void UIChannelModifyView::goOuntAction(const Value&) {
  // Leaving is allowed even mid-request: the pending net request is cancelled and the view slides
  // away.
  if (isStart_) NSWeiBoNet::getNetEngine()->cancel();
  NSConfig::setValue(Value("1"), kUserInfoGoOutKey);
  disMissView();
}

void UIChannelModifyView::ziviSelectInfoCallBack(const Value& reply) {
  // If kUserSetupInfoKey already reads kSetupPending when this answer arrives, it is set to
  // accepted and the view stays open, with no parsing.
  if (textOf(NSConfig::readCacheValueWithKey(kUserSetupInfoKey)) == kSetupPending) {
    NSConfig::setCacheValue(Value(kSetupAccepted), kUserSetupInfoKey);
    stopActivityIndicatorViewAnimation();
    return;
  }
  // A non-empty channel list means accepted and is applied to the channel selection. Anything else
  // stores kSetupPending. Either way the view slides away.
  auto list = ZizaJsonStatusParser::praseToChannelList(textOf(reply));
  if (list && !list->empty()) {
    NSConfig::setCacheValue(Value(kSetupAccepted), kUserSetupInfoKey);
    ChannelItem::updataZiViSelectChannel(reply);
  } else {
    NSConfig::setCacheValue(Value(kSetupPending), kUserSetupInfoKey);
  }
  disMissView();
  stopActivityIndicatorViewAnimation();
}

void UIChannelModifyView::segCtrlChange(UISegCtrlSwitchView& view) {
  // Picking a pregnancy choice clears the gender and the birthday; picking a gender clears the
  // pregnancy choice, matching goOnAction's two valid states.
  if (view.tag() == kPregnancyTag) {
    if (auto gender = genderRow_.lock()) gender->setNull();
    if (auto birthday = birthdayLabel_.lock()) {
      birthday->setText("");
      birthday->setTextColor(UIColor::grayColor());
    }
  } else if (view.tag() == kGenderTag) {
    if (auto pregnancy = pregnancyRow_.lock()) pregnancy->setNull();
  }
}

// ---- the date picker -------------------------------------------------------------------------

void UIChannelModifyView::tapDateAction(const Value&) {
  textAction(true);
}

void UIChannelModifyView::tapChuShengDateAction(const Value&) {
  textAction(false);
}

// The picker at the bottom of the screen, its bar above it, both in this view.
void UIChannelModifyView::textAction(bool birthday) {
  // Only one picker at a time; a tap while the bar exists does nothing.
  if (dateBar_.lock()) return;
  CGFloat screenHeight = UIScreen::mainScreen()->bounds().size.height;
  // The fallback place is screen height − 20 − kPickerHeight. Inside a window, the window's bottom
  // strip is converted into this view's coordinates instead.
  CGRect place = CGRectMake(0, screenHeight - 20 - kPickerHeight, 320, kPickerHeight);
  if (auto window = this->window()) {
    CGRect screen = window->bounds();
    place = convertRectFromView(
        CGRectMake(0, CGRectGetMaxY(screen) - kPickerHeight, screen.size.width, kPickerHeight),
        static_cast<const UIView*>(nullptr));
  }
  auto picker = std::make_shared<UIDatePicker>(place);
  picker->setTag(kDatePickerTag);
  picker->setDatePickerMode(UIDatePickerMode::Date);
  // Dates are limited to 1900-01-01 through 2099-01-01, and the picker starts at the current date.
  picker->setMinimumDate(dayOf("1900-01-01"));
  picker->setMaximumDate(dayOf("2099-01-01"));
  picker->setDate(NSDate::date());
  addSubview(picker);

  auto bar = std::make_shared<UIYBToolBar>(
      CGRectMake(place.origin.x, place.origin.y - kDateBarHeight, 320, kDateBarHeight));
  bar->setTag(kDateBarTag);
  bar->setTintColor(UIColor::blackColor());
  auto weak = weakSelf<UIChannelModifyView>();
  // Captures bar by reference; it is only called within this function.
  auto barButton = [&](CGRect frame, const char* title, Selector action) {
    auto button = std::make_shared<UIButton>(frame);
    button->setBackgroundImage(UIImage::imageNamed("naviBarItemBlack"), UIControlStateNormal);
    button->setTitle(std::string(title), UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    button->addTarget(std::move(action), UIControlEventTouchUpInside);
    bar->addSubview(button);
  };
  // The confirm button writes to the label that was tapped: the birthday through sureAction, the
  // due date through meiChuShengSureAction.
  barButton(CGRectMake(260, 7, 52, 30), "确定",
            birthday ? selector(weak, &UIChannelModifyView::sureAction, "sureAction:")
                     : selector(weak, &UIChannelModifyView::meiChuShengSureAction,
                                "meiChuShengSureAction:"));
  barButton(CGRectMake(205, 7, 52, 30), "取消",
            selector(weak, &UIChannelModifyView::cancelAction, "cancelAction:"));
  addSubview(bar);
  datePicker_ = picker;
  dateBar_ = bar;
}

std::string UIChannelModifyView::pickedDate() const {
  // Returns empty text when no picker is open, otherwise the date in the same "yyyy-MM-dd" format
  // that dayOf reads.
  auto picker = datePicker_.lock();
  if (!picker) return {};
  NSDateFormatter formatter;
  formatter.setDateFormat("yyyy-MM-dd");
  return formatter.stringFromDate(picker->date());
}

void UIChannelModifyView::sureAction(const Value&) {
  // A picked birthday clears the pregnancy choice, keeping page 1's answers exclusive.
  if (auto pregnancy = pregnancyRow_.lock()) pregnancy->setNull();
  if (auto birthday = birthdayLabel_.lock()) {
    birthday->setText(pickedDate());
    birthday->setTextColor(UIColor::blackColor());
  }
  closeDatePicker();
}

void UIChannelModifyView::meiChuShengSureAction(const Value&) {
  // A picked due date clears the gender and the birthday. dueDateLabel_ is set only by
  // loadZiviBaseInfoView, so on page 1 only the clearing happens.
  if (auto gender = genderRow_.lock()) gender->setNull();
  if (auto birthday = birthdayLabel_.lock()) {
    birthday->setText("");
    birthday->setTextColor(UIColor::grayColor());
  }
  if (auto due = dueDateLabel_.lock()) {
    due->setText(pickedDate());
    due->setTextColor(UIColor::blackColor());
  }
  closeDatePicker();
}

void UIChannelModifyView::cancelAction(const Value&) {
  closeDatePicker();
}

void UIChannelModifyView::closeDatePicker() {
  // Resetting both weak references is what lets textAction open a picker again.
  if (auto bar = dateBar_.lock()) bar->removeFromSuperview();
  if (auto picker = datePicker_.lock()) picker->removeFromSuperview();
  dateBar_.reset();
  datePicker_.reset();
}
