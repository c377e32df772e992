// The channel screen's set-up: the table and bars of each list kind, the three top bars, the
// one-time help overlay, the theme, the horizontal pans, and closing the open item.
#include <algorithm>
#include <cmath>

#include "Common/Additions/UIImage+Resize.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSThread.h"
#include "Foundation/NSUserDefaults.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIPanGestureRecognizer.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITapGestureRecognizer.h"
#include "UIKit/UITouch.h"
#include "UIKit/UIWindow.h"
#include "core/ApplicationWindow.h"
#include "core/NotificationNames.h"
#include "core/StoredKeys.h"
#include "core/UIBkImageView.h"
#include "model/NSTopic.h"
#include "screens/reading/ChannelListViewController.h"
#include "screens/reading/ChannelViewController.h"
#include "screens/reading/UIContentView.h"
#include "ui/framework/PHProgressHUD.h"
#include "ui/widgets/UINaviComView.h"
#include "ui/widgets/UINaviTabView.h"

namespace {

// The search bar's count label carries this tag, so it can be found again through viewWithTag.
constexpr long kSearchCountTag = 323;
// Tags of the two buttons on the favourites bar. Both buttons send the same favReadAction:.
constexpr long kFavouritesTabTag = 5;
constexpr long kReadLaterTabTag = 6;
// Height of every top bar built here and of the tab strip's cut from the table; each of these top
// bars is 320 wide.
constexpr CGFloat kNaviBarHeight = 44;
// If the help overlay is not tapped, it closes itself after this many seconds.
constexpr double kHelpSeconds = 10;
// Horizontal translation a pan must pass when it ends: beyond 100 either way inside a detail,
// beyond 150 leftward to slide the screen aside.
constexpr CGFloat kDetailPan = 100;
constexpr CGFloat kSlidePan = 150;

// Read on each call rather than kept, so a rebuild uses the screen's current bounds.
CGFloat screenHeightNow() {
  return UIScreen::mainScreen()->bounds().size.height;
}

// Any theme selection other than 1 counts as the night look.
bool isNight() {
  return UIBkImageView::getCurThemeSelect() != 1;
}

// A picture of the bundle in the day or the night ("_theme1") look.
std::shared_ptr<UIImage> themed(const std::string& name) {
  // Both themes load from the same bundle name. At night the name gets the suffix, so "topBar"
  // becomes "topBar_theme1"; by day it stays "topBar".
  return imageFileNamed(isNight() ? name + "_theme1" : name);
}

// The tab titles of the kinds with sub-channel tabs, when the channel names none.
std::vector<std::string> defaultTabs(ListKind kind) {
  if (kind == ListKind::BusinessManagement) return {"营销", "管理", "创业", "案例"};
  if (kind == ListKind::VideoPlayLocalSub) return {"新品发布", "教育培训", "行业活动"};
  return {"热点", "新品", "酷评", "八卦"};
}

// Kinds whose pans neither slide the screen aside nor show the right-hand panel.
bool pansStayPut(ListKind kind) {
  // For these kinds an ended pan leaves the screen where it is, and a leftward pan does not reveal
  // the panel. The navigation view still follows the finger.
  return listKindIn(kind, {ListKind::TopicTimeline, ListKind::VEZIExpo, ListKind::HotTopicList,
                           ListKind::SearchResults});
}

// The application's right-hand panel, through the application delegate.
void makeRightViewVisible() {
  // The selector is looked up by name. With no application, no delegate, or a delegate without the
  // method, nothing happens.
  auto app = UIApplication::sharedApplication();
  auto delegate = app ? std::dynamic_pointer_cast<NSObject>(app->delegate()) : nullptr;
  if (delegate && delegate->respondsToSelector("makeRightViewVisible"))
    delegate->performSelector("makeRightViewVisible");
}

// Compares raw pointers, so it is true only when this very screen is among the controllers.
// Without a navigation controller it is false.
bool isInNavigationStack(ChannelViewController& screen) {
  auto navigation = screen.navigationController();
  if (!navigation) return false;
  for (const auto& c : navigation->viewControllers())
    if (c.get() == &screen) return true;
  return false;
}

}  // namespace

void ChannelViewController::initView() {
  auto root = view();
  // A rebuild (after a memory warning) keeps the strip's chosen tab and its setting button.
  long chosenTab = naviTapView_ ? naviTapView_->curSelectIndex() : 0;
  // Whether the old strip had its setting button is read before dropBars resets naviTapView_,
  // which would lose it.
  bool settingButton =
      naviTapView_ &&
      std::static_pointer_cast<UIView>(naviTapView_)->viewWithTag(UINaviTabView::kSubscriptionTag);
  // Runs after the old strip's state is read, since it resets naviTapView_.
  dropBars();
  // Must come before any bar is added: the later steps shorten or shift the frame this sets, and
  // the bar positions use the returned height.
  const CGFloat screen = fitTableToView();
  ListKind kind = listKind();
  switch (kind) {
    case ListKind::LocalSubscription:
    case ListKind::MySubscription:
    case ListKind::BusinessManagement:
    case ListKind::VideoPlayLocalSub:
      // After the break, control reaches addBottomBar, which finds the new strip and floats the
      // bar above it.
      addTabStrip(kind, chosenTab, settingButton, screen);
      break;
    case ListKind::SearchResults:
      // The search screen gets no floating bar. dropBars already cleared naviBarView_, so
      // keepRoomForBar leaves a room of 0.
      addSearchNavigationView();
      placeTableUnderTopBar();
      keepRoomForBar();
      root->setBackgroundColor(UIBkImageView::getBkColor());
      return;
    case ListKind::RoDuda: {
      addNavigationView();
      placeTableUnderTopBar();
      naviBarView_ = UINaviComView::initWithAction(selector(weakSelf<ChannelViewController>(),
                                                            &ChannelViewController::naviBarAction,
                                                            "naviBarAction:"));
      CGRect bar = naviBarView_->frame();
      // Here the bar goes straight to screen - 64; there is no strip to rise above.
      naviBarView_->setFrame(
          CGRectMake(bar.origin.x, screen - 64, bar.size.width, bar.size.height));
      root->addSubview(naviBarView_);
      keepRoomForBar();
      // Type 1 matches the friends-status tab that addNavigationView draws as chosen, and that
      // changeTheme keeps chosen.
      currentSelectType_ = 1;
      root->setBackgroundColor(UIBkImageView::getBkColor());
      return;
    }
    default:
      break;
  }
  // The bar comes after a possible strip, and the room is measured last. keepRoomForBar reads the
  // table's end, and addTitle may still move the table for a topic.
  addBottomBar(kind, screen);
  addTitle(kind);
  keepRoomForBar();
  root->setBackgroundColor(UIBkImageView::getBkColor());
}

// The bars, the tab strip and the timeline's tab buttons of an earlier build go.
void ChannelViewController::dropBars() {
  // Each view leaves its superview before its pointer is reset, so a rebuild leaves no stale bar
  // on screen. The title view is not dropped here; addTitle removes it by tag.
  if (naviBarView_) naviBarView_->removeFromSuperview();
  if (naviTapView_) naviTapView_->removeFromSuperview();
  naviBarView_.reset();
  naviTapView_.reset();
  // The four timeline buttons were added straight to the root view, not inside navigationView_.
  // They need their own removal.
  for (auto* field : {&friendsStatusButton_, &atMeButton_, &myCommentButton_, &myStatusButton_}) {
    if (*field) (*field)->removeFromSuperview();
    field->reset();
  }
  if (navigationView_) navigationView_->removeFromSuperview();
  navigationView_.reset();
}

// The table over the whole view; the screen's height.
CGFloat ChannelViewController::fitTableToView() {
  auto root = view();
  CGFloat screen = screenHeightNow();
  // Only a screen height of exactly 568 takes the two adjustments below.
  bool tall = screen == 568;
  // The table fills the view in the view's own coordinates: the view's origin is where its
  // superview put it (under the status bar before it is shown, 0 once shown), and a rebuild
  // after a memory warning must lay the table where the first build did.
  CGRect frame = root->bounds();
  // For example, screen 568 with bounds height 460 gives a table 548 high.
  if (tall && frame.size.height == 460) frame.size.height = screen - 20;
  auto table = dataTableView();
  if (table) {
    table->setBackgroundColor(UIColor::clearColor());
    table->setFrame(frame);
  }
  refreshMoreView();
  // On a 568 screen, after refreshMoreView, the table's height is set once more to the view's
  // frame height.
  if (tall && table) {
    CGRect f = table->frame();
    f.size.height = root->frame().size.height;
    table->setFrame(f);
  }
  return screen;
}

// The floating bar lies over the table's last rows: the table keeps room for it at its end.
void ChannelViewController::keepRoomForBar() {
  auto table = dataTableView();
  CGFloat room = 0;
  // For example, a table ending at 548 under a bar at y 504 keeps 44 of room. A bar below the
  // table's end gives 0 through the max, as does having no bar.
  if (table && naviBarView_)
    room = std::max<CGFloat>(0, CGRectGetMaxY(table->frame()) - naviBarView_->frame().origin.y);
  setTableBottomInset(room);
}

// The table under a top bar of 44.
void ChannelViewController::placeTableUnderTopBar() {
  auto table = dataTableView();
  if (!table) return;
  CGRect f = table->frame();
  // Keeps x and width. For a view 548 high, the table then runs from 44 to 548.
  table->setFrame(CGRectMake(f.origin.x, kNaviBarHeight, f.size.width,
                             view()->frame().size.height - kNaviBarHeight));
  table->setBackgroundColor(UIColor::clearColor());
}

// The subscription lists' tab strip at the bottom: the channel's sub-channels (or the kind's
// own tabs), the tab chosen before a rebuild, the table shortened by it.
void ChannelViewController::addTabStrip(ListKind kind, long chosenTab, bool settingButton,
                                        CGFloat screen) {
  std::vector<std::string> names;
  // A channel with no name list, or an empty one, falls back to the kind's own tabs.
  if (currentChannel_->subChannelNames())
    for (const Value& name : *currentChannel_->subChannelNames()) names.emplace_back(name.string());
  if (names.empty()) names = defaultTabs(kind);
  naviTapView_ = UINaviTabView::initWithArray(names);
  naviTapView_->setTapDelegate(std::dynamic_pointer_cast<UINaviTabViewDelegate>(selfPtr()));
  // A chosenTab of 0 is skipped. A first build and a remembered first tab both keep the strip's
  // initial selection, and the selection is also not set again when it already matches.
  if (chosenTab && chosenTab != naviTapView_->curSelectIndex())
    naviTapView_->setSelectState(chosenTab);
  // The setting button returns only if the strip being replaced had one.
  if (settingButton) naviTapView_->setSubscriptionButton("channelSetting");
  view()->addSubview(naviTapView_);
  if (auto table = dataTableView()) {
    CGRect f = table->frame();
    // The table loses 44 to the strip; its origin stays.
    f.size.height -= kNaviBarHeight;
    table->setFrame(f);
  }
  CGRect tabs = naviTapView_->frame();
  // For example, a screen of 568 puts the strip's top at 504.
  tabs.origin.y = screen - 64;
  naviTapView_->setFrame(tabs);
}

// The kind's floating bar at the bottom, just above a tab strip when there is one.
void ChannelViewController::addBottomBar(ListKind kind, CGFloat screen) {
  // The action holds the screen weakly. Every bar variant below sends taps to naviBarAction:.
  Selector action = selector(weakSelf<ChannelViewController>(),
                             &ChannelViewController::naviBarAction, "naviBarAction:");
  if (kind == ListKind::FansStatusWall) {
    naviBarView_ = UINaviComView::initWithAction(action);
    // The status wall's bar gets one more button, and it sends the same action.
    naviBarView_->setBaoLiaoBtn(action);
  } else if (kind == ListKind::OnlineSeminar || kind == ListKind::VEZIExpo) {
    naviBarView_ = UINaviComView::initWithOnlineAction(action);
  } else if (kind == ListKind::ThirdParty) {
    naviBarView_ = UINaviComView::initWithThirdAction(action);
  } else if (kind == ListKind::TopicTimeline) {
    naviBarView_ = UINaviComView::initWithTopicAction(action);
  } else {
    naviBarView_ = UINaviComView::initWithAction(action);
  }
  CGRect bar = naviBarView_->frame();
  // Over a tab strip the bar would hide it: it floats just above the strip instead.
  CGFloat barY = naviTapView_ ? naviTapView_->frame().origin.y - bar.size.height : screen - 64;
  naviBarView_->setFrame(CGRectMake(bar.origin.x, barY, bar.size.width, bar.size.height));
  view()->addSubview(naviBarView_);
}

// The title at the top: the favourites' own bar, the topic's name and introduction (the table
// moved under it), the partner's picture, or the channel's title picture or name.
void ChannelViewController::addTitle(ListKind kind) {
  auto root = view();
  // The earlier title is removed by its tag, so calling this again never stacks two titles.
  if (auto old = root->viewWithTag(kTitleViewTag)) old->removeFromSuperview();
  std::shared_ptr<UINaviComView> title;
  // A partner channel's title is the picture it was sent; without one it is titled as the others.
  auto partnerTitle = kind == ListKind::ThirdParty
                          ? UIImage::imageWithContentsOfFile(getThirdPartyChannelTitle())
                          : nullptr;
  // The favourites screen gets no title view: title stays null and the add at the end is skipped.
  if (kind == ListKind::MyFavAndReadLater) {
    addFevReadNavigationView();
    placeTableUnderTopBar();
    currentSelectType_ = 5;
  } else if (kind == ListKind::TopicTimeline) {
    // With no topic the title shows an empty name and no introduction, rather than an empty one.
    auto topic = selfItem_.object<NSTopic>();
    title = UINaviComView::initWithNaviBarTitle(
        topic ? topic->name : std::string(),
        topic ? std::optional<std::string>(topic->c_intro) : std::nullopt);
    if (auto table = dataTableView()) {
      CGRect f = table->frame();
      CGFloat h = title->frame().size.height;
      // The table moves down by the title's height and shrinks by the same amount, so its bottom
      // edge stays put.
      table->setFrame(CGRectMake(f.origin.x, f.origin.y + h, f.size.width, f.size.height - h));
    }
  } else if (partnerTitle) {
    title = UINaviComView::initWithTitle(partnerTitle);
  } else {
    if (auto image = getCurNaviTitle()) {
      title = UINaviComView::initWithTitle(image);
    } else {
      // With no title picture, a plain picture carries the channel's name as text.
      title = UINaviComView::initWithTitle(imageFileNamed("naviTitle0"));
      title->setTitle(currentChannel_ ? currentChannel_->channelName() : std::string());
    }
  }
  if (title) {
    title->setTag(kTitleViewTag);
    title->setNaviDelegate(std::dynamic_pointer_cast<UINaviComViewDelegate>(selfPtr()));
    root->addSubview(title);
  }
}

void ChannelViewController::addSearchNavigationView() {
  auto root = view();
  navigationView_ = std::make_shared<UIImageView>(CGRectMake(0, 0, 320, kNaviBarHeight));
  navigationView_->setImage(themed("topBar"));
  // A UIImageView ignores touches by default. Without this, the back button inside it would never
  // fire.
  navigationView_->setUserInteractionEnabled(true);
  auto word = std::make_shared<UILabel>(CGRectMake(70, 0, 180, 30));
  word->setBackgroundColor(UIColor::clearColor());
  word->setTextAlignment(UITextAlignmentCenter);
  word->setText(keyWord_);
  // By day the keyword keeps the label's default colour.
  if (isNight()) word->setTextColor(UIBkImageView::getFontColor());
  navigationView_->addSubview(word);
  // The count sits under the keyword, whole within the bar.
  auto count = std::make_shared<UILabel>(CGRectMake(70, 26, 180, 18));
  count->setBackgroundColor(UIColor::clearColor());
  count->setTextColor(isNight() ? UIBkImageView::getFontColor() : UIColor::darkGrayColor());
  count->setFont(UIFont::systemFontOfSize(12));
  count->setTextAlignment(UITextAlignmentCenter);
  count->setTag(kSearchCountTag);
  navigationView_->addSubview(count);
  auto back = UIButton::buttonWithType(UIButtonType::Custom);
  back->setFrame(CGRectMake(5, 6, 56, 32));
  back->setBackgroundImage(themed("leftBtn"), UIControlStateNormal);
  back->setTitle("返回", UIControlStateNormal);
  back->titleLabel()->setFont(UIFont::systemFontOfSize(14));
  back->setTitleColor(UIBkImageView::getFontColor(), UIControlStateNormal);
  // Back leads to cancelButtonPushed:, the same exit a rightward pan takes.
  back->addTarget(selector(weakSelf<ChannelViewController>(),
                           &ChannelViewController::cancelButtonPushed, "cancelButtonPushed:"),
                  UIControlEventTouchUpInside);
  navigationView_->addSubview(back);
  root->addSubview(navigationView_);
}

void ChannelViewController::addNavigationView() {
  auto root = view();
  // This bar does not enable interaction. The four tab buttons are therefore added to the root
  // view, laid over the bar, rather than inside it.
  navigationView_ = std::make_shared<UIImageView>(CGRectMake(0, 0, 320, kNaviBarHeight));
  navigationView_->setImage(themed("topBar"));
  root->addSubview(navigationView_);
  auto self = weakSelf<ChannelViewController>();
  struct Tab {
    std::shared_ptr<UIButton>* field;
    const char* image;
    void (ChannelViewController::*action)(const Value&);
    const char* name;
  };
  // Each row holds a button field, its picture, its handler, and the selector name.
  const Tab tabs[] = {
      {&friendsStatusButton_, "friendsStatusSelect", &ChannelViewController::friendsStatusDidSelect,
       "friendsStatusDidSelect:"},
      {&atMeButton_, "atMeNormal", &ChannelViewController::atMeDidSelect, "atMeDidSelect:"},
      {&myCommentButton_, "myCommentNormal", &ChannelViewController::myCommentDidSelect,
       "myCommentDidSelect:"},
      {&myStatusButton_, "myStatusNormal", &ChannelViewController::myStatusDidSelect,
       "myStatusDidSelect:"},
  };
  CGFloat x = 0;
  for (const auto& tab : tabs) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    // Buttons are 80 wide at x 0, 80, 160 and 240, filling the 320 width.
    button->setFrame(CGRectMake(x, 0, 80, kNaviBarHeight));
    // The chosen tab's picture is the same in both themes, as when a tab is tapped.
    bool chosen = tab.field == &friendsStatusButton_;
    button->setImage(chosen ? imageFileNamed(tab.image) : themed(tab.image), UIControlStateNormal);
    button->addTarget(selector(self, tab.action, tab.name), UIControlEventTouchUpInside);
    root->addSubview(button);
    *tab.field = button;
    x += 80;
  }
}

void ChannelViewController::addFevReadNavigationView() {
  auto root = view();
  navigationView_ = std::make_shared<UIImageView>(CGRectMake(0, 0, 320, kNaviBarHeight));
  // This bar and its buttons use the same pictures in both themes.
  navigationView_->setImage(imageFileNamed("topBar"));
  navigationView_->setUserInteractionEnabled(true);
  auto self = weakSelf<ChannelViewController>();
  auto favourites = UIButton::buttonWithType(UIButtonType::Custom);
  favourites->setTag(kFavouritesTabTag);
  favourites->setFrame(CGRectMake(0, 0, 160, kNaviBarHeight));
  // Favourites starts out looking chosen and read-later unchosen. Each button's highlighted
  // picture is the opposite of its normal one.
  favourites->setImage(imageFileNamed("myFavSel"), UIControlStateNormal);
  favourites->setImage(imageFileNamed("myFavUsel"), UIControlStateHighlighted);
  favourites->addTarget(selector(self, &ChannelViewController::favReadAction, "favReadAction:"),
                        UIControlEventTouchUpInside);
  navigationView_->addSubview(favourites);
  auto later = UIButton::buttonWithType(UIButtonType::Custom);
  later->setTag(kReadLaterTabTag);
  later->setFrame(CGRectMake(160, 0, 160, kNaviBarHeight));
  later->setImage(imageFileNamed("myReadUsel"), UIControlStateNormal);
  later->setImage(imageFileNamed("myReadSel"), UIControlStateHighlighted);
  later->addTarget(selector(self, &ChannelViewController::favReadAction, "favReadAction:"),
                   UIControlEventTouchUpInside);
  navigationView_->addSubview(later);
  root->addSubview(navigationView_);
  // Favourites is the kind first shown, matching the chosen-looking button.
  setActionType(ListKind::MyFavorite);
}

void ChannelViewController::viewDidLoad() {
  UIChannelBaseViewCtrl::viewDidLoad();
  auto self = weakSelf<ChannelViewController>();
  auto pan = std::make_shared<UIPanGestureRecognizer>(
      selector(self, &ChannelViewController::userPinned, "userPinned:"));
  // The screen is the pan's delegate, so the shouldBegin check below admits only mostly-horizontal
  // pans.
  pan->setDelegate(self);
  view()->addGestureRecognizer(pan);
  if (auto table = dataTableView()) table->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
  NSNotificationCenter::defaultCenter()->addObserver(
      self, selector(self, &ChannelViewController::channelHasNew, "channelHasNew:"), kChannelHasNew,
      Value());
  // Night makes the activity colour white. changeTheme sets it to gray when the theme turns to
  // day.
  if (isNight()) setCurActivityColor(UIColor::whiteColor());
  checkForHelp();
}

void ChannelViewController::checkForHelp() {
  ListKind kind = listKind();
  // These kinds, and the favourites and read-later lists, never show the overlay.
  if (listKindIn(kind, {ListKind::MySubscription, ListKind::HotTopicList, ListKind::VEZIExpo,
                        ListKind::SearchResults}) ||
      isInFavorite() || isInReadLater())
    return;
  // The overlay shows once: closeHelp sets this key.
  if (NSUserDefaults::standardUserDefaults()->boolForKey(kShowListHelpKey)) return;
  auto window = applicationWindow();
  // With no window nothing is shown and the key stays unset, so a later load tries again.
  if (!window) return;
  // The overlay starts 20 down. For example, a 568 screen gives an overlay 548 high at y 20.
  CGFloat h = screenHeightNow() - 20;
  auto help = std::make_shared<UIView>(CGRectMake(0, 20, 320, h));
  help->setTag(kHelpTag);
  help->setAccessibilityIdentifier("listHelp");
  auto picture = std::make_shared<UIImageView>(CGRectMake(0, 0, 320, h));
  picture->setImage(imageFileNamed("helpList.jpg"));
  help->addSubview(picture);
  auto self = weakSelf<ChannelViewController>();
  help->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>(
      selector(self, &ChannelViewController::closeHelp, "closeHelp:")));
  window->addSubview(help);
  // A tap and the timer both call closeHelp. Whichever comes second finds no view by the tag, and
  // it rewrites the same true.
  performSelectorAfterDelay(selector(self, &ChannelViewController::closeHelp, "closeHelp:"), {},
                            kHelpSeconds);
}

void ChannelViewController::closeHelp(const Value&) {
  if (auto window = applicationWindow()) {
    if (auto help = window->viewWithTag(kHelpTag)) help->removeFromSuperview();
  }
  auto defaults = NSUserDefaults::standardUserDefaults();
  // The key is set even when no window could be found to remove the overlay from.
  defaults->setBool(true, kShowListHelpKey);
  defaults->synchronize();
}

void ChannelViewController::changeTheme() {
  auto root = view();
  root->setBackgroundColor(UIBkImageView::getBkColor());
  if (auto table = dataTableView()) table->reloadData();
  if (naviTapView_) naviTapView_->changeTheme();
  PHProgressHUD::changeTheme();
  if (navigationView_) navigationView_->setImage(themed("topBar"));
  struct Tab {
    const std::shared_ptr<UIButton>& button;
    int type;
    const char* normal;
    const char* selected;
  };
  const Tab tabs[] = {{friendsStatusButton_, 1, "friendsStatusNormal", "friendsStatusSelect"},
                      {atMeButton_, 2, "atMeNormal", "atMeSelect"},
                      {myCommentButton_, 3, "myCommentNormal", "myCommentSelect"},
                      {myStatusButton_, 4, "myStatusNormal", "myStatusSelect"}};
  for (const auto& tab : tabs) {
    if (!tab.button) continue;
    // The tab whose type equals currentSelectType_ takes its chosen picture, which is not themed;
    // the others take the themed normal one. With type 5, or any other type no tab has, all four
    // look normal.
    tab.button->setImage(
        tab.type == currentSelectType_ ? imageFileNamed(tab.selected) : themed(tab.normal),
        UIControlStateNormal);
  }
  setCurActivityColor(isNight() ? UIColor::whiteColor() : UIColor::grayColor());
  // The channel chooser laid over an empty subscribed feed.
  if (auto chooser = std::dynamic_pointer_cast<ChannelListViewController>(channelView_))
    chooser->setTheme();
  // Guides are added only to an empty list. Favourites and read-later are tested before the kind.
  bool empty = statusCount() == 0;
  ListKind kind = listKind();
  if (!empty) return;
  if (isInFavorite())
    addGuideView("favoriteHelp");
  else if (isInReadLater())
    addGuideView("readLaterHelp");
  else if (kind == ListKind::OnlineSeminar)
    addGuideView("dialogGuide");
  else if (kind == ListKind::VEZIExpo)
    addGuideView("veziGuide");
}

bool ChannelViewController::gestureRecognizerShouldReceiveTouch(const Value&, const Value& touch) {
  // The touch's previous location becomes the start point against which shouldBegin measures the
  // pan. Every touch is accepted.
  if (auto t = touch.object<UITouch>()) panPoint_ = t->previousLocationInView(view());
  return true;
}

bool ChannelViewController::gestureRecognizerShouldBegin(const Value& recognizer) {
  auto r = recognizer.object<UIGestureRecognizer>();
  if (!r) return false;
  CGPoint now = r->locationInView(view());
  // For example, a move from (100,200) to (110,205) begins, since 10 > 5. An equal or mostly
  // vertical move does not, which leaves vertical movement to the table.
  return std::fabs(now.x - panPoint_.x) > std::fabs(now.y - panPoint_.y);
}

bool ChannelViewController::gestureRecognizerShouldReceiveTouch(
    const std::shared_ptr<UIGestureRecognizer>& recognizer, const std::shared_ptr<UITouch>& touch) {
  // The typed overloads wrap their arguments in Value and forward to the Value forms above.
  return gestureRecognizerShouldReceiveTouch(Value(std::static_pointer_cast<NSObject>(recognizer)),
                                             Value(std::static_pointer_cast<NSObject>(touch)));
}

bool ChannelViewController::gestureRecognizerShouldBegin(
    const std::shared_ptr<UIGestureRecognizer>& recognizer) {
  return gestureRecognizerShouldBegin(Value(std::static_pointer_cast<NSObject>(recognizer)));
}

void ChannelViewController::userPinned(const Value& sender) {
  auto pan = sender.object<UIPanGestureRecognizer>();
  if (!pan) return;
  // While the comment view is on screen, every pan is ignored.
  if (goodCommentView_ && goodCommentView_->superview()) return;
  CGPoint t = pan->translationInView(view());
  ListKind kind = listKind();
  auto state = pan->state();
  // Inside a detail only the end of a pan counts. Right beyond 100 returns, left beyond -100 opens
  // the article, and anything between does nothing.
  if (isInDetail()) {
    if (state != UIGestureRecognizerState::Ended) return;
    if (t.x > kDetailPan) {
      returnAction(Value());
    } else if (t.x < -kDetailPan) {
      openDetailArticle();
    }
    return;
  }
  if (state == UIGestureRecognizerState::Ended) {
    if (pansStayPut(kind)) return;
    // A left pan beyond -150 slides the screen aside; a shorter pan, or one to the right, puts it
    // back.
    if (t.x < -kSlidePan)
      moveToLeftSide();
    else
      restoreViewLocation();
    return;
  }
  // Only moves count, and none while the home view is out of stage.
  if (state != UIGestureRecognizerState::Changed || homeViewIsOutOfStage_) return;
  if (t.x < 0) {
    // A leftward move asks for the right-hand panel on every change of the pan.
    if (!pansStayPut(kind)) makeRightViewVisible();
  } else if (t.x > 0 && isInNavigationStack(*this)) {
    // The screen leaves its navigation stack once, not on every move of the pan.
    cancelButtonPushed();
  }
  if (auto navigation = navigationController()) {
    auto navView = navigation->view();
    CGRect f = navView->frame();
    // The x is set to the whole translation, not added to it. A translation of -60 places the
    // navigation view at x -60, for stay-put kinds too.
    f.origin.x = t.x;
    navView->setFrame(f);
  }
}
