// The seminar status item: the status layout in a smaller head row (a square 25-point head, a
// follow button in place of the like control, the time before it), the picture always left of
// the text, the counts always drawn, and a mark for questions and answers.
#include <algorithm>
#include <cmath>

#include "UIKit/NSString+UIKit.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "core/NSGlobe.h"
#include "core/UIBkImageView.h"
#include "net/http/HXHTTPRequest.h"
#include "ui/feed/UIHomeViewCell.h"
#include "ui/feed/UIHomeViewCellShared.h"
#include "ui/framework/UIButtonView.h"
#include "ui/framework/UIYBButton.h"

using namespace home_cell;

namespace {

// Answers zero for empty text without measuring. Otherwise it answers the width of the text
// wrapped within `within` points, measured 10000 points tall so that the height never limits the
// measure.
CGFloat widthOf(std::string_view text, const std::shared_ptr<UIFont>& font, CGFloat within) {
  if (text.empty()) return 0;
  return sizeWithFont(text, font, CGSizeMake(within, 10000)).width;
}

// The label takes the theme's font colour only in the night theme; in the day theme it keeps its
// default colour.
std::shared_ptr<UILabel> countText(CGRect frame, int count, const std::shared_ptr<UIFont>& font,
                                   bool night) {
  auto label = std::make_shared<UILabel>(frame);
  label->setFont(font);
  label->setBackgroundColor(UIColor::clearColor());
  if (night) label->setTextColor(UIBkImageView::getFontColor());
  label->setText(std::to_string(count));
  return label;
}

std::shared_ptr<UIImageView> icon(CGRect frame, std::string_view name) {
  auto view = std::make_shared<UIImageView>(frame);
  view->setImage(UIImage::imageNamed(name));
  return view;
}

}  // namespace

// With a null item the cell is returned bare, at the 160-point default frame and holding only the
// follow state. Otherwise takeItem stores the item and settings and hands back the layout inputs,
// which initWithSeminarImagePath draws.
std::shared_ptr<UIHomeViewCell> UIHomeViewCell::initWithSeminarItem(
    const StatusPtr& item, std::weak_ptr<UIHomeViewCellDelegate> delegate, ListKind actionType,
    NSIndexPath index, bool picIsInLeft, bool retweent, bool startDownload, int needAttend,
    int cType) {
  auto view = std::make_shared<UIHomeViewCell>(CGRectMake(15, 10, kWidth, 160));
  view->setNeedSeminarBtn(needAttend);
  if (!item) return view;
  StatusLayout in = view->takeItem(item, std::move(delegate), actionType, index, picIsInLeft,
                                   retweent, startDownload);
  view->setNeedSeminarBtn(needAttend);
  view->initWithSeminarImagePath(in);
  // The mark is shown only for a status whose repost has a nonzero id. cType 1 or 3 picks the
  // commentSeminar picture, 2 picks reply, and any other value adds no mark.
  if (item->retweetedStatus && item->retweetedStatus->statusId != 0) {
    const char* mark = cType == 1 || cType == 3 ? "commentSeminar" : cType == 2 ? "reply" : nullptr;
    if (mark) {
      // At (-15, -11) the 24-point badge overhangs the cell's top-left corner, outside its bounds.
      // Tag 98 lets it be found again by tag.
      auto badge = icon(CGRectMake(-15, -11, 24, 24), mark);
      badge->setTag(98);
      view->addSubview(badge);
    }
  }
  return view;
}

// The order of the steps matters here. The time label is measured before the name, because the
// name's cap subtracts the time's width. picBtn_ must be set before the text is laid out, because
// its presence decides between drawing the text around a picture and using a capped plain height.
void UIHomeViewCell::initWithSeminarImagePath(const StatusLayout& in) {
  actionType_ = in.withType;
  setFrame(CGRectMake(15, 10, kWidth, 160));
  auto globe = NSGlobe::getEngine();
  const bool PM = globe->showStatusPicture();
  const bool day = globe->getCurThemeSelect() == 1;
  const bool head = globe->showUserHead();
  const auto textFont = globe->textFont();
  // P is the text's left edge: 35 points when heads are shown (the 25-point head plus a 10-point
  // gap), and 0 otherwise.
  const CGFloat P = head ? 35 : 0;

  if (head) {
    imgView_ = std::make_shared<UIImageView>(CGRectMake(0, 0, 25, 25));
    if (auto image = cachedImage(in.head)) {
      imgView_->setImage(image);
    } else {
      imgView_->setImage(UIImage::imageNamed("loading.png"));
      // request_ keeps the head download so that reStartRequest can start it again if it is not
      // running.
      request_ = startPictureDownload(in.head, &UIHomeViewCell::finish, "finish:", true);
    }
    addSubview(imgView_);
  }

  // A needSeminarBtn_ of 0 means no button at all. 1, 2 and -1 each choose a title, but only 1 and
  // -1 attach the watch action, so state 2 shows a title with no tap target.
  const bool followButton = needSeminarBtn_ != 0;
  if (followButton) {
    auto button = std::make_shared<UIYBButton>(CGRectMake(238, 0, 52, 21));
    button->setBackgroundImage(UIImage::imageNamed("goodButton"), UIControlStateNormal);
    // The button carries the row index in its tag, and the follow state number is handed to it
    // unchanged as its control state.
    button->setTag(indexPath_.row);
    button->setState(UIControlState(needSeminarBtn_));
    button->titleLabel()->setFont(UIFont::systemFontOfSize(12));
    auto watch = selector(weakSelf<UIHomeViewCell>(), &UIHomeViewCell::seminarWatchAction,
                          "seminarWatchAction:");
    if (needSeminarBtn_ == 1) {
      button->setTitle(std::string("取消关注"), UIControlStateNormal);
      button->addTarget(watch, UIControlEventTouchUpInside);
    } else if (needSeminarBtn_ == 2) {
      button->setTitle(std::string("已关注"), UIControlStateNormal);
    } else if (needSeminarBtn_ == -1) {
      button->setTitle(std::string("关注"), UIControlStateNormal);
      button->addTarget(watch, UIControlEventTouchUpInside);
      // The follow state -1 reports every control state bit, the disabled one too; a button
      // that still follows on a tap must not look faded.
      button->setTitleColor(UIColor::whiteColor(), button->state());
      button->setAdjustsImageWhenDisabled(false);
    }
    addSubview(button);
    goodBtnView_ = button;
  }

  // The head row: name at the left, time before the follow button.
  auto time = std::make_shared<UILabel>(CGRectZero);
  time->setTag(kTimeTag);
  time->setBackgroundColor(UIColor::clearColor());
  time->setTextAlignment(UITextAlignmentRight);
  time->setFont(globe->timeFont());
  if (!day) time->setTextColor(UIBkImageView::getFontColor());
  time->setText(in.time);
  const CGFloat timeWidth = widthOf(in.time, globe->timeFont(), 240);
  // The time ends 10 points before r, which is the follow button's left edge (238) or the full
  // width. For example, a time 40 points wide next to the button starts at 238 - 40 - 10 = 188.
  const CGFloat r = followButton ? 238 : kWidth;
  time->setFrame(CGRectMake(r - timeWidth - 10, 0, timeWidth, 20));
  addSubview(time);

  auto name = makeNameLabel(in.name, P);
  // F is the room the time, the head and the follow button (62 with its gap) take from the row.
  // For example, a 40-point time with a head and a button gives F = trunc(40 + 25 + 62) = 127.
  const CGFloat F = std::trunc(timeWidth + (head ? 25 : 0) + (followButton ? 62 : 0));
  // The badge and the picture mark take their room from the cap, not from a name that fits.
  CGFloat cap = kWidth - F;
  if (in.verification) cap -= 20;
  const bool ownPicture = !in.picUrl.empty();
  if (ownPicture || (!PM && !in.retweets.empty())) cap -= 25;
  // The name keeps its measured width only up to both kWidth - F and the cap. The outer max keeps
  // the width from going negative when the badge and the mark take more than the cap leaves.
  CGFloat nameWidth =
      std::max<CGFloat>(std::min(widthOf(in.name, globe->nameFont(), kWidth - F), cap), 0);
  name->setFrame(CGRectMake(P, 0, nameWidth, 20));
  addSubview(name);
  std::shared_ptr<UIImageView> verified;
  if (in.verification) {
    // The badge starts where the name's frame ends, truncated to whole points.
    verified = icon(CGRectMake(std::trunc(P + nameWidth), 5, 15, 12), "zizaVarify.png");
    verified->setTag(kVerifiedTag);
    addSubview(verified);
  }

  const CGFloat W = kWidth - P;
  // With pictures shown, the status's own picture becomes a grey-bordered button. If only a mark
  // applies (an own picture while pictures are hidden, or a repost picture while they are hidden),
  // addPictureMark makes room for it in the title row instead.
  if (PM && ownPicture) {
    picBtn_ = makePictureButton(CGPointMake(P, 30), in.picUrl, true);
    picBtn_->setTag(kPictureTag);
    picBtn_->layer()->setBorderWidth(1);
    picBtn_->layer()->setBorderColor(UIColor::colorWithWhite(0.71, 1)->CGColor());
    addSubview(picBtn_);
  } else if (ownPicture || (!PM && !in.retweets.empty())) {
    addPictureMark(time, name, verified);
  }

  auto text = std::make_shared<UIDrawLabel>(CGRectMake(P, 30, W, 100));
  text->setTag(kTextTag);
  text->setLabelDelegate(cellDelegate_);
  if (auto s = std::dynamic_pointer_cast<Status>(weiboitem_))
    text->setHttpLinkTypes(s->httpLinkTypes);
  text->setBackgroundColor(UIColor::clearColor());
  text->setText(in.content);
  text->setFont(textFont);
  if (!day) text->setTextColor(UIBkImageView::getFontColor());
  CGFloat H;
  // The text frame is at least 100 points tall, or the picture's height if that is larger. Its
  // height comes from the label's own layout. Draw types 3 and 4 move the picture down by the
  // label's image start, so the picture lines up with where the text leaves room for it.
  if (picBtn_) {
    CGRect pf = picBtn_->frame();
    text->setDrawType(UIDrawLabel::kPictureLeft);
    text->setFrame(CGRectMake(P, 30, W, pf.size.height >= 100 ? pf.size.height : 100));
    text->setImgSize(pf.size);
    H = text->getContentHeight();
    if (text->drawType() == 3 || text->drawType() == 4) {
      pf.origin.y += text->imgStart().y;
      picBtn_->setFrame(pf);
    }
  } else {
    H = cappedTextHeight(in.content, textFont, W);
    text->setFrame(CGRectMake(P, 30, W, H));
  }
  addSubview(text);
  // The text is added after the picture button, so the button is raised again to stay above it.
  if (picBtn_) bringSubviewToFront(picBtn_);
  // Y is the bottom of the text, measured from the 30-point title row.
  CGFloat Y = std::trunc(H + 30);

  // The repost block is drawn only when the caller asked for reposts and the status has one. It
  // answers the new bottom edge.
  if (needRetShow_ && in.Withflag) Y = layoutRepost(in, P, Y, false);

  // The own counts, right-aligned in every list.
  const CGFloat B = Y + 10;
  const auto fromFont = globe->fromFont();
  CGFloat E = kWidth;
  CGFloat retweetHeight = 18;
  // The comment count sits flush right with its icon at 268 - w. E then becomes 250 - w, the right
  // edge for the repost count. For example, w = 12 gives an icon at 256 and E = 238. Without
  // comments, the repost count ends at kWidth and is 18 points tall instead of 15.
  if (in.commentsCount) {
    CGFloat w = widthOf(std::to_string(in.commentsCount), fromFont, 240);
    auto label = countText(CGRectMake(kWidth - w, B, w, 18), in.commentsCount, fromFont, !day);
    label->setTag(kCommentCountTag);
    addSubview(label);
    auto i = icon(CGRectMake(268 - w, B, 15, 15), day ? "comments.png" : "comments_theme1");
    i->setTag(kCommentIconTag);
    addSubview(i);
    E = std::trunc(250 - w);
    retweetHeight = 15;
  }
  if (in.retweetsCount) {
    CGFloat v = widthOf(std::to_string(in.retweetsCount), fromFont, 240);
    auto label =
        countText(CGRectMake(E - v, B, v, retweetHeight), in.retweetsCount, fromFont, !day);
    label->setTag(kRetweetCountTag);
    addSubview(label);
    auto i = icon(CGRectMake(E - v - 22, B + 1, 15, 15), day ? "retweet.png" : "retweet_theme1");
    i->setTag(kRetweetIconTag);
    addSubview(i);
  }
  CGRect f = frame();
  // The cell ends 25 points below its last content.
  f.size.height = Y + 25;
  setFrame(f);
}

// Predicts the seminar row's height without building any views, so it has to follow
// initWithSeminarImagePath. The text width is 255 with heads and 290 without, and a null item
// answers 50. For example, 40 points of text with counts and no repost gives 40 + 50 + 22 = 112.
CGFloat UIHomeViewCell::getSeminarHeightForCellRowAtIndexPath(
    NSIndexPath, const StatusPtr& item, ListKind, const std::weak_ptr<UIHomeViewCellDelegate>&,
    bool retweent) {
  if (!item) return 50;
  auto globe = NSGlobe::getEngine();
  const bool head = globe->showUserHead();
  const CGFloat w = head ? 255 : 290;
  const auto font = globe->textFont();
  CGFloat H = globe->showStatusPicture() && !item->thumbnailPic.empty()
                  ? UIDrawLabel::getContentHeightByText(item->text, w, font)
                  : cappedTextHeight(item->text, font, w);
  CGFloat height = H + 50;
  // The repost text width is 215 with heads and 250 without.
  if (retweent) height += repostRowHeight(*item, head ? 215 : 250);
  if (item->retweetsCount || item->commentsCount) height += 22;
  return height;
}

// Restarts each of the three downloads that exists and is not already running. Null requests are
// skipped.
void UIHomeViewCell::reStartRequest() {
  for (auto* request : {&request_, &picRequest_, &rePicRequest_})
    if (*request && !(*request)->isInRequest()) (*request)->startAsynchronous();
}
