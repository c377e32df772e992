// The seminar items: the seminar list row, the header of a seminar's introduction page and the
// rows of its hosts and guests, each with its row height, and the small actions their buttons
// and heads forward to the delegate.
#include <algorithm>
#include <cmath>

#include "Common/Additions/UIImage+Additions.h"
#include "Foundation/NSDate.h"
#include "UIKit/NSString+UIKit.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITapGestureRecognizer.h"
#include "core/NSGlobe.h"
#include "model/NSSHost.h"
#include "model/NSSeminar.h"
#include "net/http/HXHTTPRequest.h"
#include "ui/feed/UIHomeViewCell.h"
#include "ui/feed/UIHomeViewCellShared.h"
#include "ui/framework/UIYBButton.h"

using namespace home_cell;

namespace {

// Caption whose measured size sets the left caption column in both the page header and its height
// estimate.
constexpr std::string_view kTimeCaption = "活动时间:";

// Empty text measures 0 without calling sizeWithFont; otherwise the height is taken at the given
// width with 10000 as a practically unbounded height.
CGFloat heightOf(std::string_view text, const std::shared_ptr<UIFont>& font, CGFloat width) {
  if (text.empty()) return 0;
  return sizeWithFont(text, font, CGSizeMake(width, 10000)).height;
}

// A seminar time in another form; a text that does not read gives "" rather than a hole.
std::string retimed(std::string_view text, std::string_view form) {
  // The input must read as "yyyy-MM-dd HH:mm:ss"; the output keeps only the fields the form names,
  // so "HH:mm" reduces a full start time to hour and minute.
  NSDateFormatter in;
  in.setDateFormat("yyyy-MM-dd HH:mm:ss");
  auto date = in.dateFromString(text);
  if (!date) return "";
  NSDateFormatter out;
  out.setDateFormat(form);
  return out.stringFromDate(*date);
}

// Every label here wraps onto any number of lines on a clear background; when the theme selection
// is 1 the label keeps its default text colour instead of the theme colour.
std::shared_ptr<UILabel> textLabel(CGRect frame, std::string text,
                                   const std::shared_ptr<UIFont>& font) {
  auto label = std::make_shared<UILabel>(frame);
  label->setBackgroundColor(UIColor::clearColor());
  label->setNumberOfLines(0);
  label->setFont(font);
  label->setText(std::move(text));
  auto globe = NSGlobe::getEngine();
  if (globe->getCurThemeSelect() != 1) label->setTextColor(globe->getThemeColor());
  return label;
}

// Shared by the list row, the page header and the host rows; the tag travels with the sender so
// the delegate can tell which row was tapped.
std::shared_ptr<UIButton> smallButton(CGRect frame, std::string_view background,
                                      std::string_view title, long tag, Selector action) {
  auto button = UIButton::buttonWithType(UIButtonType::Custom);
  button->setFrame(frame);
  button->setBackgroundImage(UIImage::imageNamed(background), UIControlStateNormal);
  if (!title.empty()) button->setTitle(std::string(title), UIControlStateNormal);
  button->titleLabel()->setFont(UIFont::systemFontOfSize(12));
  button->setTag(tag);
  button->addTarget(std::move(action), UIControlEventTouchUpInside);
  return button;
}

// The introduction's height, cut to three lines.  Measured within four lines: any more come
// out as three all the same, and a long introduction is then laid out no further.
CGFloat introductionHeight(std::string_view text, CGFloat width) {
  auto globe = NSGlobe::getEngine();
  CGFloat line = globe->getLineHeight();
  auto font = globe->textFont();
  // Room for four lines, using the larger of the global line height and the font's own; with no
  // font and no line height the text is measured unbounded instead.
  const CGFloat room = 4 * std::max(line, font ? font->lineHeight() : 0);
  CGFloat h = text.empty() || room <= 0 ? heightOf(text, font, width)
                                        : sizeWithFont(text, font, CGSizeMake(width, room)).height;
  if (line > 0 && int(h / line + 1) > 3) h = 3 * line;
  return h;
}

}  // namespace

// ---- the seminar list row

std::shared_ptr<UIHomeViewCell> UIHomeViewCell::initWithItem(
    const std::shared_ptr<NSObject>& record, std::weak_ptr<UIHomeViewCellDelegate> delegate,
    NSIndexPath index) {
  // The 50-point height is provisional; it is replaced once the content is laid out, or kept as is
  // when the record is not a seminar.
  auto view = std::make_shared<UIHomeViewCell>(CGRectMake(15, 10, kWidth, 50));
  view->setIndexPath(index);
  view->setCellDelegate(std::move(delegate));
  auto item = std::dynamic_pointer_cast<NSSeminar>(record);
  if (!item) return view;
  view->setWeiboitem(item);
  auto globe = NSGlobe::getEngine();
  auto self = view->weakSelf<UIHomeViewCell>();

  // Left indent: 60 leaves the 50-point head plus a 10-point gap; 0 when heads are hidden.
  CGFloat a = 0;
  if (globe->showUserHead()) {
    a = 60;
    view->addSeminarHead(CGRectMake(0, 0, 50, 50), item->imgUrl);
  }
  // The title shares the top line with the 77-point status button, so c + 77 is the full content
  // width used below it.
  const CGFloat c = kWidth - a - 77;
  CGFloat titleHeight = heightOf(item->theme, globe->nameFont(), c);
  auto title = textLabel(CGRectMake(a, 0, c, titleHeight), item->theme, globe->nameFont());
  view->addSubview(title);

  auto button = smallButton(CGRectMake(a + c, 0, 77, 27), "", "", index.row,
                            selector(self, &UIHomeViewCell::seminarAction, "seminarAction:"));
  button->setTitleEdgeInsets(UIEdgeInsetsMake(0, 10, 0, 0));
  std::string_view background, status;
  // An unknown status leaves the button without background image or title.
  switch (item->status) {
    case kSeminarUpcoming:
      background = "dialogNotS", status = "即将推出";
      break;
    case kSeminarLive:
      background = "dialogIng", status = "正在进行";
      break;
    case kSeminarEnded:
      background = "dialogEnd", status = "精彩回顾";
      break;
    default:
      break;
  }
  if (!background.empty())
    button->setBackgroundImage(UIImage::imageNamed(background), UIControlStateNormal);
  if (!status.empty()) button->setTitle(std::string(status), UIControlStateNormal);
  view->addSubview(button);

  // Introduction sits 10 below the title and the 30-point time line below it, so the row is title
  // + introduction + 40 tall.
  CGFloat h = introductionHeight(item->info, c + 77);
  auto intro = textLabel(CGRectMake(a, titleHeight + 10, c + 77, h), item->info, globe->timeFont());
  view->addSubview(intro);
  auto time = textLabel(CGRectMake(a, titleHeight + 10 + h, c + 77, 30),
                        "活动时间:" + retimed(item->timeStart, "MM月dd日 HH:mm") + "---" +
                            retimed(item->timeEnd, "HH:mm"),
                        globe->timeFont());
  view->addSubview(time);
  view->setFrame(CGRectMake(15, 10, kWidth, titleHeight + h + 40));
  return view;
}

// Must follow initWithItem's layout; a record that is not a seminar gets a fixed 128.
CGFloat UIHomeViewCell::getHeightWithSeminar(const std::shared_ptr<NSObject>& item) {
  auto seminar = std::dynamic_pointer_cast<NSSeminar>(item);
  if (!seminar) return 128;
  auto globe = NSGlobe::getEngine();
  // These two widths differ by the 60-point head indent, mirroring the title width c chosen in
  // initWithItem.
  const CGFloat a = globe->showUserHead() ? 153 : 213;
  // Result is title height + clamped introduction + 60; an empty theme counts as 0 title height.
  CGFloat b = seminar->theme.empty() ? 30 : heightOf(seminar->theme, globe->nameFont(), a) + 30;
  CGFloat l = introductionHeight(seminar->info, a + 77);
  return b + l + 30;
}

// ---- the seminar page header

std::shared_ptr<UIHomeViewCell> UIHomeViewCell::initWithDetailItem(
    const std::shared_ptr<NSObject>& item, std::weak_ptr<UIHomeViewCellDelegate> delegate) {
  auto view = std::make_shared<UIHomeViewCell>(CGRectMake(15, 10, kWidth, 50));
  view->setCellDelegate(std::move(delegate));
  auto seminar = std::dynamic_pointer_cast<NSSeminar>(item);
  if (!seminar) return view;
  view->setWeiboitem(item);
  auto globe = NSGlobe::getEngine();
  auto nameFont = globe->nameFont();
  // The caption is measured once: its width w0 is the left column for every caption, its height h0
  // the caption label height.
  CGSize caption = sizeWithFont(kTimeCaption, nameFont, CGSizeMake(230, 10000));
  const CGFloat w0 = caption.width, h0 = caption.height;
  // Puts a caption at x 0 and its value at w0, and returns the value's height so the caller can
  // advance y; the caption stays h0 tall even beside a taller value.
  auto addPair = [&](CGFloat y, std::string_view name, const std::string& value, CGFloat width,
                     const std::shared_ptr<UIFont>& font) {
    view->addSubview(textLabel(CGRectMake(0, y, w0, h0), std::string(name), nameFont));
    CGFloat h = heightOf(value, font, width);
    view->addSubview(textLabel(CGRectMake(w0, y, width, h), value, font));
    return h;
  };

  std::string when =
      retimed(seminar->timeStart, "M月dd日 HH:mm") + "～" + retimed(seminar->timeEnd, "HH:mm");
  // The time value ends at x 226, where the 64-point share button begins.
  CGFloat t = addPair(0, kTimeCaption, when, 226 - w0, nameFont);
  view->addSubview(smallButton(CGRectMake(226, 0, 64, 27), "attendBtn", "推荐给好友", 1,
                               selector(view->weakSelf<UIHomeViewCell>(),
                                        &UIHomeViewCell::seminarAction, "seminarAction:")));
  // Each pair advances y by its value height plus a 10-point gap.
  CGFloat y = t + 10;
  y += addPair(y, "活动主题:", seminar->theme, kWidth - w0, nameFont) + 10;
  y += addPair(y, "活动介绍:", seminar->info, kWidth - w0, globe->textFont()) + 10;
  // This last caption gets twice the caption column width and no value beside it; the header ends
  // h0 below it.
  view->addSubview(textLabel(CGRectMake(0, y + 1, 2 * w0, h0), "演讲嘉宾及主持:", nameFont));
  view->setFrame(CGRectMake(15, 10, kWidth, y + h0));
  return view;
}

// Estimate for initWithDetailItem; a non-seminar item returns only the caption height.
CGFloat UIHomeViewCell::getHeightWithDetailSeminar(const std::shared_ptr<NSObject>& item) {
  auto seminar = std::dynamic_pointer_cast<NSSeminar>(item);
  auto globe = NSGlobe::getEngine();
  auto nameFont = globe->nameFont();
  CGSize caption = sizeWithFont(kTimeCaption, nameFont, CGSizeMake(230, 10000));
  const CGFloat a = caption.width;
  if (!seminar) return caption.height;
  CGFloat b = heightOf(seminar->timeEnd, nameFont, 226 - a) + 30;
  CGFloat e = heightOf(seminar->theme, nameFont, kWidth - a);
  CGFloat m = heightOf(seminar->info, globe->textFont(), kWidth - a) + 10;
  return b + e + 10 + m + caption.height;
}

// ---- hosts, guests and people

std::shared_ptr<UIHomeViewCell> UIHomeViewCell::initWithHost(
    const std::shared_ptr<NSObject>& item, std::weak_ptr<UIHomeViewCellDelegate> delegate,
    NSIndexPath path, int action) {
  // A non-host item yields an empty 50-point row with no weiboitem.
  auto host = std::dynamic_pointer_cast<NSSHost>(item);
  if (!host) {
    auto view = std::make_shared<UIHomeViewCell>(CGRectMake(15, 10, kWidth, 50));
    view->setCellDelegate(std::move(delegate));
    view->setIndexPath(path);
    return view;
  }
  // A host without a platform record still shows its row, with nothing to name.
  auto user = host->c_ziza_usercontent ? host->c_ziza_usercontent : std::make_shared<User>();
  // The host is passed as the weiboitem so initWithUser can read its role and contact.
  return initWithUser(user, std::move(delegate), path, action, host);
}

std::shared_ptr<UIHomeViewCell> UIHomeViewCell::initWithUser(
    const std::shared_ptr<NSObject>& item, std::weak_ptr<UIHomeViewCellDelegate> delegate,
    NSIndexPath path, int action, std::shared_ptr<NSObject> weiboitem) {
  auto view = std::make_shared<UIHomeViewCell>(CGRectMake(15, 10, kWidth, 50));
  view->setCellDelegate(std::move(delegate));
  view->setIndexPath(path);
  if (weiboitem) view->setWeiboitem(std::move(weiboitem));
  auto user = std::dynamic_pointer_cast<User>(item);
  if (!user) return view;
  auto globe = NSGlobe::getEngine();
  auto self = view->weakSelf<UIHomeViewCell>();
  // Non-null only when the weiboitem is a host; a bare user row then shows no role badge and an
  // empty contact.
  auto host = std::dynamic_pointer_cast<NSSHost>(view->weiboitem());

  CGFloat b = 0;
  if (globe->showUserHead()) {
    b = 60;
    view->addSeminarHead(CGRectMake(0, 0, 50, 50), std::string(user->profileImageUrl.str()));
    auto head = view->imgView();
    // Tapping the head reaches the delegate via showSemnarInfo with this row's index.
    head->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>(
        selector(self, &UIHomeViewCell::showSemnarInfo, "showSemnarInfo:")));
    // The badge covers the bottom 13 points of the 50-point head (37 + 13 = 50) and appears only
    // for type 1 or 2.
    if (host && (host->c_type == 1 || host->c_type == 2)) {
      auto role = std::make_shared<UILabel>(CGRectMake(0, 37, 50, 13));
      role->setText(host->c_type == 1 ? "主持人" : "嘉宾");
      role->setTextAlignment(UITextAlignmentCenter);
      role->setFont(UIFont::systemFontOfSize(13));
      role->setTextColor(UIColor::whiteColor());
      role->setBackgroundColor(UIColor::colorWithWhite(0, 0.8));
      head->addSubview(role);
    }
  }
  // The name leaves 64 points for the ask button; the contact line below spans both.
  const CGFloat f = kWidth - b - 64;
  CGFloat nameHeight = heightOf(user->screenName, globe->nameFont(), f);
  view->addSubview(textLabel(CGRectMake(b, 0, f, nameHeight), user->screenName, globe->nameFont()));
  // With action 3 no ask button is added, but the name keeps the same narrower width.
  if (action != 3)
    view->addSubview(
        smallButton(CGRectMake(b + f, 0, 64, 27), "attendBtn", "向TA提问", path.row,
                    selector(self, &UIHomeViewCell::seminarAskAction, "seminarAskAction:")));
  // Without a host the contact is empty, so its label gets zero height and the row ends 10 below
  // the name.
  std::string contact = host ? host->c_user_contactinfo : std::string();
  CGFloat contactHeight = heightOf(contact, globe->textFont(), f + 64);
  view->addSubview(
      textLabel(CGRectMake(b, nameHeight + 10, f + 64, contactHeight), contact, globe->textFont()));
  view->setFrame(CGRectMake(15, 10, kWidth, nameHeight + 10 + contactHeight));
  return view;
}

namespace {

// Estimate for person rows: the name width is a, and b carries 30 points of spacing beyond the
// name.
CGFloat personHeight(std::string_view name, std::string_view about) {
  auto globe = NSGlobe::getEngine();
  const CGFloat a = globe->showUserHead() ? 230 : 290;
  CGFloat b = name.empty() ? 30 : heightOf(name, globe->nameFont(), a) + 30;
  CGFloat d = heightOf(about, globe->textFont(), a);
  // Short rows get a floor of 80: name 20 and no text give b 50, 50 + 0 - 30 = 20 < 50, so 80;
  // name 20 and text 40 give 60, so 90.
  return b + d - 30 < 50 ? 80 : b + d;
}

}  // namespace

CGFloat UIHomeViewCell::getHeightWithHost(const std::shared_ptr<NSObject>& item) {
  auto host = std::dynamic_pointer_cast<NSSHost>(item);
  // A non-host item measures as empty text and so gets the 80-point floor.
  if (!host) return personHeight("", "");
  // A host without a user record measures an empty name, matching the nameless row initWithHost
  // builds.
  std::string name = host->c_ziza_usercontent ? host->c_ziza_usercontent->screenName : "";
  return personHeight(name, host->c_user_contactinfo);
}

CGFloat UIHomeViewCell::getHeightWithUser(const std::shared_ptr<NSObject>& item) {
  auto user = std::dynamic_pointer_cast<User>(item);
  if (!user) return personHeight("", "");
  return personHeight(user->screenName, user->description);
}

void UIHomeViewCell::addSeminarHead(CGRect frame, const std::string& address) {
  // Each call replaces the head view; only the newest one is kept in imgView_.
  imgView_ = std::make_shared<UIImageView>(frame);
  imgView_->layer()->setCornerRadius(5);
  imgView_->setClipsToBounds(true);
  imgView_->setUserInteractionEnabled(true);
  // A cached picture is shown at once; otherwise a placeholder is shown while the download runs
  // and finish: receives the result.
  if (auto head = cachedImage(address)) {
    imgView_->setImage(getHeadImage(head));
  } else {
    imgView_->setImage(UIImage::imageNamed("loading.png"));
    // Only one download is tracked per cell, so any earlier one is cancelled with its delegates
    // cleared before the new request replaces it.
    if (request_) request_->clearDelegatesAndCancel();
    request_ = startPictureDownload(address, &UIHomeViewCell::finish, "finish:", false);
  }
  addSubview(imgView_);
}

// ---- the seminar rows' actions

void UIHomeViewCell::seminarAction(const Value& sender) {
  // The tap is dropped when the delegate is gone or does not answer the selector.
  auto delegate = cellDelegate();
  if (delegate && delegate->respondsToSelector("seminarAction:")) delegate->seminarAction(sender);
}

void UIHomeViewCell::seminarAskAction(const Value& sender) {
  auto delegate = cellDelegate();
  if (delegate && delegate->respondsToSelector("seminarAskAction:"))
    delegate->seminarAskAction(sender);
}

void UIHomeViewCell::seminarWatchAction(const Value& sender) {
  auto button = sender.object<UIYBButton>();
  // The state is the follow state the row was built with, -1 kept in the control's bits.
  int state = button ? int(button->state()) : 0;
  // Only states 1 and -1 are forwarded; a sender that is not a UIYBButton counts as 0 and is
  // dropped.
  if (state != 1 && state != -1) return;
  auto delegate = cellDelegate();
  if (delegate && delegate->respondsToSelector("seminarWatchAction:"))
    delegate->seminarWatchAction(sender);
}

void UIHomeViewCell::showSemnarInfo(const Value&) {
  auto delegate = cellDelegate();
  // The delegate gets the row of this cell's index path, not the tapped view.
  if (delegate && delegate->respondsToSelector("showSemnarInfo:"))
    delegate->showSemnarInfo(int(indexPath().row));
}
