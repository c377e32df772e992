// The profile wizard and the home guide bubble; the baby form is in UIChannelModifyView+Baby.cpp.
#include "screens/account/UIChannelModifyView.h"

#include <algorithm>
#include <cstdint>

#include "Common/Additions/UIImage+Resize.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSClass.h"
#include "Foundation/NSThread.h"
#include "Foundation/NSTimer.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIPageControl.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"
#include "core/NSConfig.h"
#include "core/NSGlobe.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/StoredKeys.h"
#include "core/UIBkImageView.h"
#include "model/ZizaJsonStatusParser.h"
#include "net/api/ClientRequest.h"
#include "net/http/Reachability.h"
#include "core/ApplicationWindow.h"
#include "ui/framework/NSObject+UIViewBusy.h"
#include "ui/framework/PHProgressHUD.h"
#include "ui/framework/UIYBButton.h"

// Binds names to member functions so they can be found by name. Each name ending in a colon takes
// one Value argument.
NS_CLASS_IMPLEMENTATION(UIChannelModifyView) {
  c.initializer("initWithGuideView", &UIChannelModifyView::initWithGuideView);
  c.method("loadSetupInfo", &UIChannelModifyView::loadSetupInfo);
  c.method("setupCallBack:", &UIChannelModifyView::setupCallBack);
  c.method("channelSelect:", &UIChannelModifyView::channelSelect);
  c.method("channelBusiSelect:", &UIChannelModifyView::channelBusiSelect);
  c.method("workSelect:", &UIChannelModifyView::workSelect);
  c.method("selectAllAction:", &UIChannelModifyView::selectAllAction);
  c.method("selectBusiAllAction:", &UIChannelModifyView::selectBusiAllAction);
  c.method("startAction:", &UIChannelModifyView::startAction);
  c.method("setupInfoCallBack:", &UIChannelModifyView::setupInfoCallBack);
  c.method("disMissView", &UIChannelModifyView::disMissView);
  c.method("RemoveSelfView", &UIChannelModifyView::RemoveSelfView);
  c.method("ziviInfoCallBack:", &UIChannelModifyView::ziviInfoCallBack);
  c.method("ziviSaveInfoCallBack:", &UIChannelModifyView::ziviSaveInfoCallBack);
  c.method("ziviBaseSelectInfoCallBack:", &UIChannelModifyView::ziviBaseSelectInfoCallBack);
  c.method("ziviSelectInfoCallBack:", &UIChannelModifyView::ziviSelectInfoCallBack);
  c.method("goOnAction:", &UIChannelModifyView::goOnAction);
  c.method("lastAction:", &UIChannelModifyView::lastAction);
  c.method("goOuntAction:", &UIChannelModifyView::goOuntAction);
  c.method("tapDateAction:", &UIChannelModifyView::tapDateAction);
  c.method("tapChuShengDateAction:", &UIChannelModifyView::tapChuShengDateAction);
  c.method("sureAction:", &UIChannelModifyView::sureAction);
  c.method("meiChuShengSureAction:", &UIChannelModifyView::meiChuShengSureAction);
  c.method("cancelAction:", &UIChannelModifyView::cancelAction);
}

namespace {

std::shared_ptr<UIImage> guidePicture(int number) {
  // The guide pictures are named "guideHome" plus the number, e.g. "guideHome2".
  return imageFileNamed("guideHome" + std::to_string(number));
}

// The home background: a bundle picture by its name, else the reader's own picture file.
std::shared_ptr<UIImage> homeBackground() {
  std::string name = UIBkImageView::mainBackgroundImage();
  auto image = imageFileNamed(name);
  if (!image) image = UIImage::imageWithContentsOfFile(name);
  return image;
}

// How each section looks and where its buttons stand.
struct SectionLook {
  // The section heading text.
  const char* title;
  // Height of the section's frame; scrollHeight is the paging area inside it, with the page
  // control 15 points below.
  CGFloat height;
  CGFloat scrollHeight;
  // The scroll view's tag; its page control is tagged tag + kPageControlOffset.
  long tag;
  bool selectAll;
  // Buttons per page and per row. stepX and stepY are the distances between button origins.
  int perPage;
  int columns;
  CGSize button;
  CGFloat stepX, stepY;
};

// Eight 62-point tiles per page in two rows of four, 72.5 points apart both ways.
constexpr SectionLook kSectors{"······关注的行业领域(多选)······",
                               190,
                               150,
                               UIChannelModifyView::kSectorsTag,
                               true,
                               8,
                               4,
                               {62, 62},
                               72.5,
                               72.5};
// A single row of four: stepY is 0 and perPage equals columns.
constexpr SectionLook kBusiness{"······您经营的类别(多选)······",
                                120,
                                80,
                                UIChannelModifyView::kBusinessTag,
                                true,
                                4,
                                4,
                                {62, 62},
                                72.5,
                                0};
// A 3×3 grid of 87×30 buttons, 95 points across and 35 down.
constexpr SectionLook kJobs{"······您的职位(单选)······",
                            157,
                            117,
                            UIChannelModifyView::kJobsTag,
                            false,
                            9,
                            3,
                            {87, 30},
                            95,
                            35};
// Equal to the paging scroll view's width, so page p starts at x = p × 280.
constexpr CGFloat kPageWidth = 280;
// The sectors' tile pictures by place on a page, the business types' by column.
constexpr int kSectorTiles[] = {5, 4, 1, 3, 2, 1, 3, 2};
constexpr int kBusinessTiles[] = {1, 2, 3, 2};

// Element descriptions of an array value; anything else gives an empty list.
std::vector<std::string> titlesOf(const Value& list) {
  std::vector<std::string> titles;
  if (const NSArray* array = list.arrayPointer())
    for (const Value& title : *array) titles.push_back(title.description());
  return titles;
}

// Puts a comma before each chosen title, so choosing A and B gives ",A,B". A button without a
// title adds just the comma.
std::string chosenTitles(const std::vector<std::shared_ptr<UIYBButton>>& buttons) {
  std::string text;
  for (const auto& button : buttons)
    if (button->state()) text += "," + button->titleForState(UIControlStateNormal).value_or("");
  return text;
}

}  // namespace

UIChannelModifyView::UIChannelModifyView(CGRect frame) : UIRecordBaseView(frame) {}

UIChannelModifyView::~UIChannelModifyView() {
  // The timer blocks hold the bubble only weakly, but the timers keep firing until they are
  // invalidated.
  if (flipTimer_) flipTimer_->invalidate();
  if (endTimer_) endTimer_->invalidate();
}

// ---- the wizard ------------------------------------------------------------------------------

std::shared_ptr<UIChannelModifyView> UIChannelModifyView::initWithFrame(CGRect frame) {
  auto wizard = UIRecordBaseView::initWithFrame<UIChannelModifyView>(frame);
  // The options request goes out first. The busy animation started below runs until setupCallBack
  // stops it.
  wizard->loadSetupInfo();
  CGRect bounds = wizard->bounds();
  auto background = std::make_shared<UIImageView>(bounds);
  background->setImage(homeBackground());
  background->setUserInteractionEnabled(true);
  wizard->addSubview(background);
  wizard->mainScrollView_ = std::make_shared<UIScrollView>(bounds);
  wizard->addSubview(wizard->mainScrollView_);
  // The sections stack from y 40, below the white prompt line.
  wizard->mStarty_ = 40;
  auto prompt = std::make_shared<UILabel>(CGRectMake(10, 0, 300, 30));
  prompt->setNumberOfLines(0);
  prompt->setFont(UIFont::systemFontOfSize(16));
  prompt->setBackgroundColor(UIColor::clearColor());
  prompt->setTextColor(UIColor::whiteColor());
  prompt->setText("为了给您更精准的推荐,请选择以下信息:");
  wizard->mainScrollView_->addSubview(prompt);
  startBusyAnimationInView(wizard);
  return wizard;
}

void UIChannelModifyView::loadSetupInfo() {
  // Each call counts toward setupCallBack's retry limit.
  ++loadNum_;
  ask(RequestType::ProfileOptions, Value(), &UIChannelModifyView::setupCallBack, "setupCallBack:");
}

// A bus request whose reply comes back to this view.
void UIChannelModifyView::ask(RequestType type, Value data,
                              void (UIChannelModifyView::*reply)(const Value&), const char* name) {
  // Both the reply selector and the sender are built from a weak reference to this view.
  postNotification(kGlobeRequest, data, type,
                   selector(weakSelf<UIChannelModifyView>(), reply, name),
                   weakSelf<UIChannelModifyView>());
}

void UIChannelModifyView::setupCallBack(const Value& reply) {
  // The sections are built once: a late second answer changes nothing.
  if (startButton_.lock()) return;
  // A reply that is not a string parses as empty and fails.
  ValueDictionary lists =
      ZizaJsonStatusParser::parseToUserSetup(reply.isString() ? reply.string() : "");
  if (!lists) {
    // Retries once. The first request brings loadNum_ to 1 and the retry to 2; a second failure
    // shows kNoConnection and schedules closeApplication after kCloseDelay.
    if (loadNum_ < 2) {
      loadSetupInfo();
    } else {
      PHProgressHUD::showPrompt(kNoConnection);
      performSelectorAfterDelay(selector(weakSelf<UIChannelModifyView>(),
                                         &UIChannelModifyView::closeApplication, "startClose"),
                                Value(), kCloseDelay);
    }
    stopActivityIndicatorViewAnimation();
    return;
  }
  Value enable = lists->objectForKey("enable");
  // When the server turns the wizard off, it removes itself and marks the setup as done ("1").
  // keep holds a strong reference so this call outlives its removal from the superview.
  if (!enable.boolValue()) {
    auto keep = self<UIChannelModifyView>();
    RemoveSelfView();
    NSConfig::setCacheValue(Value("1"), kUserSetupInfoKey);
    stopActivityIndicatorViewAnimation();
    return;
  }
  // Sections are built in this order, each placed at the mStarty_ left by the one before. A
  // missing list skips its section.
  if (Value v = lists->objectForKey("industrysectorlist"); v.isArray())
    addServerNewChannel(titlesOf(v));
  if (Value v = lists->objectForKey("businesstypes"); v.isArray()) addNewBusiness(titlesOf(v));
  if (Value v = lists->objectForKey("jobtitlelist"); v.isArray()) addNewServerWork(titlesOf(v));

  // The start button goes below the last section, and the content ends 50 points past its top.
  auto start = std::make_shared<UIButton>(CGRectMake(91, mStarty_, 137, 36));
  start->setBackgroundImage(UIImage::imageNamed("startUse"), UIControlStateNormal);
  start->setTitle("开始体验", UIControlStateNormal);
  start->setTitleEdgeInsets(UIEdgeInsetsMake(0, 0, 0, 24));
  start->addTarget(
      selector(weakSelf<UIChannelModifyView>(), &UIChannelModifyView::startAction, "startAction:"),
      UIControlEventTouchUpInside);
  if (mainScrollView_) {
    mainScrollView_->addSubview(start);
    mainScrollView_->setContentSize(CGSizeMake(320, mStarty_ + 50));
  }
  startButton_ = start;
  stopActivityIndicatorViewAnimation();
}

void UIChannelModifyView::addServerNewChannel(const std::vector<std::string>& titles) {
  addSection(Section::Sectors, titles);
}

void UIChannelModifyView::addNewBusiness(const std::vector<std::string>& titles) {
  addSection(Section::Business, titles);
}

void UIChannelModifyView::addNewServerWork(const std::vector<std::string>& titles) {
  addSection(Section::Jobs, titles);
}

// A reference, so addSection can store the count. Every section other than Sectors and Business
// maps to workCount_.
int& UIChannelModifyView::countOf(Section section) {
  switch (section) {
    case Section::Sectors:
      return channelCount_;
    case Section::Business:
      return busiCount_;
    default:
      return workCount_;
  }
}

// Every section other than Sectors and Business maps to jobs_.
std::shared_ptr<UIScrollView> UIChannelModifyView::sectionView(Section section) const {
  switch (section) {
    case Section::Sectors:
      return sectors_.lock();
    case Section::Business:
      return business_.lock();
    default:
      return jobs_.lock();
  }
}

void UIChannelModifyView::addSection(Section section, const std::vector<std::string>& titles) {
  // Each section is built at most once, and never without the main scroll view.
  if (!mainScrollView_ || sectionView(section)) return;
  const SectionLook& look = section == Section::Sectors    ? kSectors
                            : section == Section::Business ? kBusiness
                                                           : kJobs;
  auto weak = weakSelf<UIChannelModifyView>();
  auto frame = std::make_shared<UIImageView>(CGRectMake(10, mStarty_, 300, look.height));
  frame->setImage(UIImage::imageNamed("channelFrameSelect"));
  frame->setUserInteractionEnabled(true);
  mainScrollView_->addSubview(frame);

  auto title = std::make_shared<UILabel>(CGRectMake(10, 0, 280, 30));
  title->setNumberOfLines(0);
  title->setFont(UIFont::systemFontOfSize(16));
  title->setBackgroundColor(UIColor::clearColor());
  title->setTextColor(UIColor::whiteColor());
  title->setText(look.title);
  frame->addSubview(title);

  if (look.selectAll) {
    auto all = std::make_shared<UIButton>(CGRectMake(240, 5, 47, 25));
    all->setBackgroundImage(UIImage::imageNamed("selectallBtn"), UIControlStateNormal);
    all->setTitle("全选", UIControlStateNormal);
    all->titleLabel()->setFont(UIFont::systemFontOfSize(16));
    all->addTarget(
        section == Section::Sectors
            ? selector(weak, &UIChannelModifyView::selectAllAction, "selectAllAction:")
            : selector(weak, &UIChannelModifyView::selectBusiAllAction, "selectBusiAllAction:"),
        UIControlEventTouchUpInside);
    frame->addSubview(all);
  }

  auto scroll = std::make_shared<UIScrollView>(CGRectMake(10, 35, kPageWidth, look.scrollHeight));
  scroll->setTag(look.tag);
  scroll->setPagingEnabled(true);
  scroll->setShowsHorizontalScrollIndicator(false);
  scroll->setDelegate(std::weak_ptr<UIScrollViewDelegate>(weak));
  frame->addSubview(scroll);

  // Capped at INT32_MAX − 2 so that the tags count and count + 1 still fit in an int.
  int count = int(std::min<size_t>(titles.size(), size_t(INT32_MAX - 2)));
  countOf(section) = count;
  Selector action =
      section == Section::Sectors
          ? selector(weak, &UIChannelModifyView::channelSelect, "channelSelect:")
      : section == Section::Business
          ? selector(weak, &UIChannelModifyView::channelBusiSelect, "channelBusiSelect:")
          : selector(weak, &UIChannelModifyView::workSelect, "workSelect:");
  // Builds count + 1 buttons: one per title, plus a final kOther button tagged count that opens
  // free-text input.
  for (int i = 0; i <= count; ++i) {
    int page = i / look.perPage, place = i % look.perPage;
    int column = place % look.columns, row = place / look.columns;
    // Example for sectors: i = 9 gives page 1, place 1, column 1, row 0, so x = 72.5 + 280 = 352.5
    // and y = 0.
    auto button = std::make_shared<UIYBButton>(CGRectMake(column * look.stepX + kPageWidth * page,
                                                          row * look.stepY, look.button.width,
                                                          look.button.height));
    button->setTag(i);
    button->setTitle(i < count ? titles[size_t(i)] : kOther, UIControlStateNormal);
    switch (section) {
      case Section::Sectors:
        // The sector tile picture follows the place on the page; business tiles follow the column.
        button->setBackgroundImage(
            UIImage::imageNamed("channelItem" + std::to_string(kSectorTiles[place])),
            UIControlStateNormal);
        // The channel editor's tiles and type: four characters a line.
        button->titleLabel()->setNumberOfLines(0);
        button->titleLabel()->setFont(UIFont::boldSystemFontOfSize(11));
        button->titleLabel()->setLineBreakMode(UILineBreakModeCharacterWrap);
        button->titleLabel()->setFrame(button->bounds());
        button->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Fill);
        button->setTitleEdgeInsets(UIEdgeInsetsMake(0, 12, 0, 5));
        break;
      case Section::Business:
        button->setBackgroundImage(
            UIImage::imageNamed("channelItem" + std::to_string(kBusinessTiles[column])),
            UIControlStateNormal);
        break;
      case Section::Jobs:
        button->titleLabel()->setFont(UIFont::systemFontOfSize(12));
        showJobChoice(button, false);
        break;
    }
    button->addTarget(action, UIControlEventTouchUpInside);
    scroll->addSubview(button);
  }
  // Pages are rounded up over count + 1 buttons. For sectors, 7 titles give (7 + 8) / 8 = 1 page,
  // and 8 titles give 2.
  long pages = (long(count) + look.perPage) / look.perPage;
  scroll->setContentSize(CGSizeMake(CGFloat(pages) * kPageWidth, look.scrollHeight));
  auto pager =
      std::make_shared<UIPageControl>(CGRectMake(10, look.scrollHeight + 15, kPageWidth, 20));
  pager->setTag(look.tag + kPageControlOffset);
  pager->setNumberOfPages(pages);
  frame->addSubview(pager);

  switch (section) {
    case Section::Sectors:
      sectors_ = scroll;
      // Sectors always come first, so their bottom is fixed at 240 = 40 + 190 + 10. The other two
      // advance by their height plus 10.
      mStarty_ = 240;
      break;
    case Section::Business:
      business_ = scroll;
      mStarty_ += 130;
      break;
    case Section::Jobs:
      jobs_ = scroll;
      // −1 means no job is chosen yet.
      lastWorkIndex_ = -1;
      mStarty_ += 167;
      break;
  }
}

std::vector<std::shared_ptr<UIYBButton>> UIChannelModifyView::buttonsOf(
    const std::shared_ptr<UIView>& view) {
  std::vector<std::shared_ptr<UIYBButton>> out;
  // Direct subviews only; the check marks inside buttons are not included.
  if (!view) return out;
  for (const auto& sub : view->subviews())
    if (auto button = std::dynamic_pointer_cast<UIYBButton>(sub)) out.push_back(button);
  return out;
}

// Among the section's own buttons only: the tags of a long list reach the tags of other views.
std::shared_ptr<UIYBButton> UIChannelModifyView::buttonWithTag(const std::shared_ptr<UIView>& view,
                                                               long tag) {
  for (const auto& button : buttonsOf(view))
    if (button->tag() == tag) return button;
  return nullptr;
}

void UIChannelModifyView::addCheck(const std::shared_ptr<UIYBButton>& button) {
  // Adding is idempotent: an existing check image, other than the button's own imageView, means
  // nothing is added.
  for (const auto& sub : button->subviews())
    if (sub->tag() == kCheckTag && std::dynamic_pointer_cast<UIImageView>(sub) &&
        sub != button->imageView())
      return;
  CGSize size = button->frame().size;
  auto check = std::make_shared<UIImageView>(CGRectMake(size.width - 20, size.height - 20, 18, 18));
  check->setImage(UIImage::imageNamed("channelSelect"));
  check->setTag(kCheckTag);
  button->addSubview(check);
}

void UIChannelModifyView::removeCheck(const std::shared_ptr<UIYBButton>& button) {
  // Iterates over a copy because removeFromSuperview changes the subview list.
  for (const auto& sub : std::vector<std::shared_ptr<UIView>>(button->subviews()))
    if (sub->tag() == kCheckTag && sub != button->imageView() &&
        std::dynamic_pointer_cast<UIImageView>(sub))
      sub->removeFromSuperview();
}

void UIChannelModifyView::showJobChoice(const std::shared_ptr<UIYBButton>& button, bool chosen) {
  // Jobs show their choice through the background, the title colour and the state, with no check
  // mark.
  button->setBackgroundImage(UIImage::imageNamed(chosen ? "workItemS" : "workItem"),
                             UIControlStateNormal);
  button->setTitleColor(chosen ? UIColor::whiteColor() : UIColor::blackColor(),
                        UIControlStateNormal);
  button->setState(chosen ? 1 : 0);
}

void UIChannelModifyView::openInput(int type) {
  // Input opens only when the window's root is a navigation controller. The type is set after the
  // push, and returnInputText's type follows it.
  auto window = applicationWindow();
  auto navigation = std::dynamic_pointer_cast<UINavigationController>(
      window ? window->rootViewController() : nullptr);
  if (!navigation) return;
  auto input = UIInputViewCtrl::initWithNibName();
  input->setInputDelegate(std::weak_ptr<UIInputViewCtrlDelegate>(weakSelf<UIChannelModifyView>()));
  navigation->pushViewController(input, true);
  input->setType(type);
}

void UIChannelModifyView::toggleChoice(Section section, const std::shared_ptr<UIYBButton>& button) {
  if (!button) return;
  int count = countOf(section);
  // Tapping the unchosen kOther button asks for text instead of toggling. returnInputText then
  // retags it to count + 1 and ticks it.
  if (button->tag() == count && !button->state()) {
    openInput(section == Section::Sectors ? UIInputViewCtrl::kIndustry
                                          : UIInputViewCtrl::kBusiness);
    return;
  }
  // Unticking a custom entry (tag count + 1) turns it back into the kOther button tagged count, so
  // the next tap asks for text again.
  if (button->tag() == count + 1 && button->state()) {
    button->setTag(count);
    button->setTitle(kOther, UIControlStateNormal);
  }
  if (button->state())
    removeCheck(button);
  else
    addCheck(button);
  // The state is flipped after the check mark, so the mark always reflects the state read before
  // the flip.
  button->setState(button->state() ? 0 : 1);
}

void UIChannelModifyView::channelSelect(const Value& sender) {
  toggleChoice(Section::Sectors, sender.object<UIYBButton>());
}

void UIChannelModifyView::channelBusiSelect(const Value& sender) {
  toggleChoice(Section::Business, sender.object<UIYBButton>());
}

void UIChannelModifyView::workSelect(const Value& sender) {
  // Single choice: choosing a job unchooses the one at lastWorkIndex_, and tapping the chosen job
  // again unchooses it.
  auto button = sender.object<UIYBButton>();
  if (!button) return;
  if (button->tag() == workCount_ && !button->state()) {
    openInput(UIInputViewCtrl::kJobTitle);
    return;
  }
  auto returnToOther = [this](const std::shared_ptr<UIYBButton>& b) {
    if (b->tag() == workCount_ + 1) {
      b->setTag(workCount_);
      b->setTitle(kOther, UIControlStateNormal);
    }
  };
  // Unchoosing a custom job first turns it back into the kOther button.
  if (button->state()) returnToOther(button);
  if (lastWorkIndex_ >= 0 && lastWorkIndex_ != button->tag()) {
    if (auto last = buttonWithTag(jobs_.lock(), lastWorkIndex_)) {
      showJobChoice(last, false);
      returnToOther(last);
    }
  }
  showJobChoice(button, !button->state());
  // Records the tag after any retagging, so the next lookup finds this button.
  lastWorkIndex_ = int(button->tag());
}

void UIChannelModifyView::selectAllAction(const Value&) {
  // Ticks every button, including kOther. A ticked kOther unticks on its next tap instead of
  // asking for text.
  for (const auto& button : buttonsOf(sectors_.lock())) {
    button->setState(1);
    addCheck(button);
  }
}

void UIChannelModifyView::selectBusiAllAction(const Value&) {
  for (const auto& button : buttonsOf(business_.lock())) {
    button->setState(1);
    addCheck(button);
  }
}

void UIChannelModifyView::returnInputText(const std::string& text, int type) {
  // Any type other than kIndustry and kBusiness is taken as a job title.
  Section section = type == UIInputViewCtrl::kIndustry   ? Section::Sectors
                    : type == UIInputViewCtrl::kBusiness ? Section::Business
                                                         : Section::Jobs;
  int count = countOf(section);
  // Finds the section's kOther button. If it is already a custom entry (tag count + 1), nothing
  // changes.
  auto button = buttonWithTag(sectionView(section), count);
  if (!button) return;
  button->setTitle(text, UIControlStateNormal);
  // With state 0 and tag count + 1, the toggle that follows takes the ticking path. For example,
  // with 8 sector titles, button 8 becomes a ticked custom entry tagged 9.
  button->setState(0);
  button->setTag(count + 1);
  Value sender(std::static_pointer_cast<NSObject>(button));
  if (section == Section::Jobs)
    workSelect(sender);
  else
    toggleChoice(section, button);
}

void UIChannelModifyView::startAction(const Value&) {
  // Ignored while a save is pending; the network check comes before anything is read.
  if (isStart_) return;
  if (!Reachability::isConnectedToNetwork()) {
    PHProgressHUD::showPrompt(NSLocalizedString("NetworkError"));
    return;
  }
  auto sectorButtons = buttonsOf(sectors_.lock());
  auto businessButtons = buttonsOf(business_.lock());
  std::string sectors = chosenTitles(sectorButtons);
  std::string business = chosenTitles(businessButtons);
  std::optional<std::string> job;
  // The first chosen job wins; workSelect allows at most one.
  for (const auto& button : buttonsOf(jobs_.lock())) {
    if (button->state()) {
      job = button->titleForState(UIControlStateNormal).value_or("");
      break;
    }
  }
  auto anyChosen = [](const std::vector<std::shared_ptr<UIYBButton>>& buttons) {
    return std::any_of(buttons.begin(), buttons.end(), [](const auto& b) { return b->state(); });
  };
  // Requires at least one sector, one business type and one job.
  if (!anyChosen(sectorButtons) || !anyChosen(businessButtons) || !job) {
    PHProgressHUD::showPrompt(kMissingChoice);
    return;
  }
  // The choices are cached before sending, so they stay stored whichever way the answer goes.
  NSConfig::setCacheValue(Value(sectors), kIndustrySectorKey);
  NSConfig::setCacheValue(Value(*job), kJobTitleKey);
  NSConfig::setCacheValue(Value(business), kBusinessTypeKey);
  startBusyAnimation();
  isStart_ = true;
  ask(RequestType::SaveIndustryProfile,
      Value::arrayOf({Value(sectors), Value(*job), Value(business)}),
      &UIChannelModifyView::setupInfoCallBack, "setupInfoCallBack:");
}

// One answer closes the wizard, good or bad: a refused choice is sent again at the next start.
void UIChannelModifyView::setupInfoCallBack(const Value& reply) {
  startBusyAnimation();
  // The reply is handed to the ClientRequest engine before the view starts to slide.
  ClientRequest::engine()->userSelectSetupCallBack(reply);
  disMissView();
}

void UIChannelModifyView::disMissView() {
  // Slides the view 320 points to the left over kSlideSeconds. The animation's end calls
  // RemoveSelfView.
  auto weak = weakSelf<UIChannelModifyView>();
  UIView::beginAnimations("rawReadAnimation");
  UIView::setAnimationDuration(kSlideSeconds);
  UIView::setAnimationCurve(UIViewAnimationCurve::EaseInOut);
  UIView::setAnimationDelegate(weak);
  UIView::setAnimationDidStopSelector(
      selector(weak, &UIChannelModifyView::RemoveSelfView, "RemoveSelfView"));
  CGRect frame = this->frame();
  setFrame(CGRectMake(-320, frame.origin.y, frame.size.width, frame.size.height));
  UIView::commitAnimations();
}

void UIChannelModifyView::RemoveSelfView() {
  // keep holds this view through removeFromSuperview. isStart_ is cleared, and the application
  // delegate is told that the wizard closed.
  auto keep = self<UIChannelModifyView>();
  isStart_ = false;
  postNotification(kApplicationDelegate, Value(), RequestType::ProfileWizardClosed);
  removeFromSuperview();
}

void UIChannelModifyView::scrollViewDidEndDecelerating(
    const std::shared_ptr<UIScrollView>& scrollView) {
  if (!scrollView) return;
  // Page index = offset ÷ width: an offset of 560 on the 280-wide page gives page 2. A zero width
  // returns early rather than dividing.
  CGFloat width = scrollView->frame().size.width;
  auto container = scrollView->superview();
  if (width <= 0 || !container) return;
  for (const auto& sub : container->subviews()) {
    // The pager is found among the scroll view's siblings by its tag offset.
    if (sub->tag() != scrollView->tag() + kPageControlOffset) continue;
    if (auto pager = std::dynamic_pointer_cast<UIPageControl>(sub))
      pager->setCurrentPage(long(scrollView->contentOffset().x / width));
  }
}

// The application delegate's exit animation when it offers one, else the end at once.
void UIChannelModifyView::closeApplication() {
  auto app = UIApplication::sharedApplication();
  if (auto closer = std::dynamic_pointer_cast<ClientRequest::ApplicationCloser>(app->delegate())) {
    closer->startClose();
    return;
  }
  UIApplication::exitProcess(0);
}

// ---- the guide bubble ------------------------------------------------------------------------

std::shared_ptr<UIChannelModifyView> UIChannelModifyView::initWithGuideView() {
  CGFloat y = 190;
  // The bubble sits at y 190, or 290 above the screen bottom when isIphone5 reports true (a
  // 568-point screen gives 278).
  if (NSGlobe::getEngine()->isIphone5()) y = UIScreen::mainScreen()->bounds().size.height - 290;
  auto bubble = std::make_shared<UIChannelModifyView>(CGRectMake(150, y, 156, 106));
  bubble->isGuide_ = true;
  bubble->setBackgroundColor(UIColor::clearColor());
  bubble->imageView_ = std::make_shared<UIImageView>(CGRectMake(0, 0, 156, 106));
  bubble->imageView_->setImage(guidePicture(1));
  bubble->addSubview(bubble->imageView_);
  // The timer blocks capture the bubble weakly, so the timers do not keep it alive.
  std::weak_ptr<UIChannelModifyView> weak = bubble;
  // The picture swaps every kFlipSeconds, and a one-shot timer ends the bubble after
  // kShownSeconds.
  bubble->flipTimer_ = NSTimer::scheduledTimerWithTimeInterval(
      kFlipSeconds, true, [weak](const std::shared_ptr<NSTimer>&) {
        if (auto self = weak.lock()) self->flip();
      });
  bubble->endTimer_ = NSTimer::scheduledTimerWithTimeInterval(
      kShownSeconds, false, [weak](const std::shared_ptr<NSTimer>&) {
        if (auto self = weak.lock()) self->dismiss();
      });
  return bubble;
}

void UIChannelModifyView::flip() {
  // Alternates between pictures 1 and 2; any value other than 1 switches to 1.
  picture_ = picture_ == 1 ? 2 : 1;
  imageView_->setImage(guidePicture(picture_));
}

void UIChannelModifyView::dismiss() {
  auto keep = shared_from_this();  // a tap ends here: the superview may hold the last reference
  // Both timers are stopped before they are dropped, so none fires after removal.
  if (flipTimer_) flipTimer_->invalidate();
  if (endTimer_) endTimer_->invalidate();
  flipTimer_.reset();
  endTimer_.reset();
  removeFromSuperview();
}

void UIChannelModifyView::touchesEnded(const UITouchSet& touches, UIEvent* event) {
  // Any touch ends the guide bubble; the wizard and form views pass touches to the base class.
  if (isGuide_)
    dismiss();
  else
    UIRecordBaseView::touchesEnded(touches, event);
}
