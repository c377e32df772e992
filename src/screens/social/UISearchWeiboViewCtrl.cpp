/*
 * A modal search bar over a table of server hot words. viewDidLoad wires the bar, styles its
 * cancel button and calls initTableView, which builds the table once and asks for the hot words.
 * hotSearchCallBack fills dataArray_ and showArray_, one word per row. A typed search goes through
 * searchKeyword; a tapped word goes through btnAction. Both end in openResults, which opens the
 * results on the presenting navigation controller's root screen and dismisses this one.
 */
#include "screens/social/UISearchWeiboViewCtrl.h"

#include "Foundation/NSClass.h"
#include "Foundation/NSString.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITableViewCell.h"
#include "core/DayTheme.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/RequestType.h"
#include "core/UIBkImageView.h"
#include "model/ZizaJsonStatusParser.h"
#include "ui/framework/PHProgressHUD.h"
#include "ui/framework/ScreenOpeners.h"
#include "ui/widgets/CaptureView.h"

NS_CLASS_IMPLEMENTATION(UISearchWeiboViewCtrl) {}

namespace {

constexpr const char* kResultCellIdentifier = "Cell";

}  // namespace

UISearchWeiboViewCtrl::~UISearchWeiboViewCtrl() {
  if (searchWeiBoBar_) searchWeiBoBar_->setDelegate({});
}

std::string UISearchWeiboViewCtrl::searchKeyword(std::string_view typed) {
  // The punctuation set is built once and shared by all calls.
  static const NSCharacterSet trimmed =
      NSCharacterSet::characterSetWithCharactersInString(kTrimmed);
  const auto blanks = NSCharacterSet::whitespaceAndNewlineCharacterSet();
  // A pasted text may hold bytes that are no UTF-8: what comes before the first of them is the
  // text, so that no character is searched split.
  size_t valid = 0;
  // Walks code point by code point and stops at the first invalid sequence. For example, "abc", a
  // stray byte, then "def" keeps only "abc".
  while (valid < typed.size()) {
    size_t length = 0;
    codePointAtByteOffset(typed, valid, &length);
    if (!isValidUTF8(typed.substr(valid, length))) break;
    valid += length;
  }
  typed = typed.substr(0, valid);
  // Blanks go first, then the punctuation, both at the ends only. Example: "  #你好#  " gives
  // "#你好#", then "你好".
  std::string word =
      stringByTrimmingCharactersInSet(stringByTrimmingCharactersInSet(typed, blanks), trimmed);
  // Blanks the marks held between them are kept, but blanks alone are no keyword.
  if (stringViewByTrimmingCharactersInSet(word, blanks).empty()) return {};
  // Cut at a character's start: a pair that would straddle the limit stays out whole.
  if (utf16Length(word) >= kMostKeywordUnits) word = substringToIndex(word, kMostKeywordUnits);
  return word;
}

// The interface file's layout, in code: the bar on top, the background behind.
void UISearchWeiboViewCtrl::loadView() {
  CGFloat height = UIScreen::mainScreen()->applicationFrame().size.height;
  auto root = std::make_shared<UIView>(CGRectMake(0, 0, 320, height));
  root->setBackgroundColor(UIBkImageView::getBkColor());
  searchWeiBoBar_ = std::make_shared<UISearchBar>(CGRectMake(0, 0, 320, 44));
  searchWeiBoBar_->setPlaceholder("搜索微博");
  // The cancel button is the way out; its tap dismisses the screen.
  searchWeiBoBar_->setShowsCancelButton(true);
  root->addSubview(searchWeiBoBar_);
  setView(root);
}

void UISearchWeiboViewCtrl::viewDidLoad() {
  UIBaseViewCtrl::viewDidLoad();
  auto self = std::static_pointer_cast<UISearchWeiboViewCtrl>(shared_from_this());
  searchWeiBoBar_->setDelegate(std::weak_ptr<UISearchBarDelegate>(self));
  // Only the first UIButton among the bar's subviews is styled and enabled; that button is taken
  // to be the cancel button.
  for (const auto& sub : searchWeiBoBar_->subviews()) {
    if (auto button = std::dynamic_pointer_cast<UIButton>(sub)) {
      button->setTitleColor(UIColor::blackColor(), UIControlStateNormal);
      button->titleLabel()->setFont(UIFont::systemFontOfSize(14));
      button->setEnabled(true);
      break;
    }
  }
  searchWeiBoBar_->setTintColor(UIBkImageView::getTintColor());
  initTableView();
}

void UISearchWeiboViewCtrl::initTableView() {
  // The table is built once; later calls only ask for the hot words again.
  if (!searchTableView_) {
    CGFloat height = UIScreen::mainScreen()->bounds().size.height;
    // The height leaves out 20 for the status bar and 44 for the search bar.
    searchTableView_ = std::make_shared<UITableView>(CGRectMake(0, 44, 320, height - 20 - 44),
                                                     UITableViewStyle::Plain);
    // At night the hot words lie on the night background, as the other lists do.
    if (!isDayTheme()) {
      searchTableView_->setBackgroundColor(UIColor::clearColor());
      searchTableView_->setSeparatorColor(UIColor::blackColor());
    }
    view()->addSubview(searchTableView_);
    auto self = std::static_pointer_cast<UISearchWeiboViewCtrl>(shared_from_this());
    searchTableView_->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
    searchTableView_->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
  }
  // Sent on every call; the reply arrives at hotSearchCallBack.
  postNotification(kGlobeRequest, Value(), RequestType::HotSearchWords,
                   selector(weakSelf<UISearchWeiboViewCtrl>(),
                            &UISearchWeiboViewCtrl::hotSearchCallBack, "hotSearchCallBack:"),
                   weakSelf<NSObject>());
}

void UISearchWeiboViewCtrl::hotSearchCallBack(const Value& reply) {
  auto list = ZizaJsonStatusParser::parseToHotSearchList(textOf(reply));
  // A reply with no list, or an empty one, leaves the current rows as they are.
  if (!list || list->empty()) return;
  dataArray_ = std::move(*list);
  showArray_.clear();
  // Each row holds exactly one word.
  for (const auto& word : dataArray_) showArray_.push_back({word});
  searchTableView_->reloadData();
}

std::shared_ptr<UITableViewCell> UISearchWeiboViewCtrl::tableViewCellForRowAtIndexPath(
    const std::shared_ptr<UITableView>& table, const NSIndexPath& indexPath) {
  auto cell = table->dequeueReusableCellWithIdentifier(kResultCellIdentifier);
  if (!cell) {
    cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Subtitle, kResultCellIdentifier);
  } else {
    for (const auto& sub : std::vector<std::shared_ptr<UIView>>(cell->contentView()->subviews()))
      if (sub != cell->textLabel() && sub != cell->detailTextLabel() && sub != cell->imageView())
        sub->removeFromSuperview();
  }
  if (indexPath.row < 0 || size_t(indexPath.row) >= showArray_.size()) return cell;
  const auto& words = showArray_[size_t(indexPath.row)];
  // The row's 300 points are split among its words, starting at x 10. One word is 300 wide; two
  // words are 150 each, at x 10 and x 160.
  CGFloat width = 300 / CGFloat(words.size());
  for (size_t i = 0; i < words.size(); ++i) {
    auto button = std::make_shared<UIDataButton>(CGRectMake(10 + width * CGFloat(i), 0, width, 40));
    // The button carries its word, which btnAction reads back.
    button->setDataItem(Value(std::static_pointer_cast<NSObject>(words[i])));
    button->setTitle(words[i]->itemName, UIControlStateNormal);
    button->setTitleColor(isDayTheme() ? UIColor::blackColor() : UIBkImageView::getFontColor(),
                          UIControlStateNormal);
    button->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Left);
    button->addTarget(selector(weakSelf<UISearchWeiboViewCtrl>(), &UISearchWeiboViewCtrl::btnAction,
                               "btnAction:"),
                      UIControlEventTouchUpInside);
    cell->contentView()->addSubview(button);
  }
  return cell;
}

void UISearchWeiboViewCtrl::searchBarSearchButtonClicked(const std::shared_ptr<UISearchBar>& bar) {
  // The keyboard goes down before the check; an empty keyword only prompts, and the screen stays.
  bar->resignFirstResponder();
  std::string keyword = searchKeyword(bar->text());
  if (keyword.empty()) {
    PHProgressHUD::showPrompt("请输入要查找的关键词！");
    return;
  }
  openResults(keyword);
}

void UISearchWeiboViewCtrl::searchBarCancelButtonClicked(const std::shared_ptr<UISearchBar>&) {
  // The pending server request is cancelled before the screen dismisses.
  removeNotiFi();
  goOutViewCtrl();
}

void UISearchWeiboViewCtrl::btnAction(const Value& sender) {
  auto button = sender.object<UIDataButton>();
  // A sender that is not a UIDataButton carrying a search item does nothing.
  auto word = button ? button->dataItem().object<NSSearchItem>() : nullptr;
  if (!word) return;
  removeNotiFi();
  // A hot word is searched as it came, without searchKeyword.
  openResults(word->itemName);
}

void UISearchWeiboViewCtrl::openResults(const std::string& keyword) {
  auto presenting = presentingViewController();
  std::shared_ptr<UIViewController> host;
  // The host is the root of the presenting navigation controller. If the presenter is not one, or
  // it is empty, no results open, but the screen is still dismissed.
  if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(presenting)) {
    if (!navigation->viewControllers().empty()) host = navigation->viewControllers().front();
  }
  // The screen keeps itself while it opens the list and goes.
  auto keep = shared_from_this();
  if (host) {
    OpenChannel request;
    request.keyWord = keyword;
    request.actionType = ListKind::SearchResults;
    request.animated = false;
    request.becomesAppChannelScreen = true;
    openScreen(host, std::move(request));
  }
  goOutViewCtrl();
}

void UISearchWeiboViewCtrl::removeNotiFi() {
  // No reply selector is given.
  postNotification(kGlobeRequest, Value(), RequestType::CancelClientRequest);
}

void UISearchWeiboViewCtrl::goOutViewCtrl() {
  dismissModalViewControllerAnimated(true);
}
