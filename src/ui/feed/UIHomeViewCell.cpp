// The feed item view: fields, small actions, touch feedback and the status item.
#include "ui/feed/UIHomeViewCell.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "Foundation/NSBundle.h"
#include "Foundation/NSClass.h"
#include "UIKit/NSString+UIKit.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITapGestureRecognizer.h"
#include "core/NSGlobe.h"
#include "core/UIBkImageView.h"
#include "core/UIFilePath.h"
#include "model/NSProduct.h"
#include "ui/feed/UIHomeViewCellShared.h"
#include "ui/framework/UIButtonView.h"

using namespace home_cell;

namespace {

// A text without a picture is measured to at most this many lines; anything longer is cut to 60
// line heights.
constexpr int kLineCap = 60;

bool present(std::string_view s) {
  return !s.empty();
}

// The lists in which the status row gets no like button. addRowTitle skips the button for these.
bool noLikeButton(ListKind actionType) {
  return listKindIn(actionType,
                    {ListKind::FansStatusWall, ListKind::RoDuda, ListKind::OnlineSeminar,
                     ListKind::SearchResults, ListKind::TopicTimeline});
}

}  // namespace

UIHomeViewCell::UIHomeViewCell(CGRect frame) : UIView(frame) {}

UIHomeViewCell::~UIHomeViewCell() {
  cellDelegate_.reset();
  stopAllRequest();
}

// ---- shared measures ---------------------------------------------------------------------------

bool UIHomeViewCell::isMoreRow(NSIndexPath indexPath, int num, bool isShowAd) {
  // Every 20 statuses (num nonzero and a multiple of 20), the row just past them is the more row,
  // and one row further when an ad row is shown. For example, num 40 makes row 40 the more row, or
  // row 41 with an ad.
  return num != 0 && num % 20 == 0 && num == (isShowAd ? indexPath.row - 1 : indexPath.row);
}

// The line count is the height divided by the engine's line height, truncated and never below 1. A
// zero line height answers 1. For example, 95 / 18 gives 5.
int UIHomeViewCell::getLineOriSH(CGFloat height) {
  CGFloat line = NSGlobe::getEngine()->getLineHeight();
  int lines = line > 0 ? int(height / line) : 1;
  return std::max(lines, 1);
}

// For example, with 18-point lines, text 1200 points tall counts as 66 lines, over the cap, so its
// height becomes 60 × 18 = 1080.
CGFloat UIHomeViewCell::cappedTextHeight(std::string_view text, const std::shared_ptr<UIFont>& font,
                                         CGFloat width) {
  CGFloat h = sizeWithFont(text, font, CGSizeMake(width, 10000)).height;
  if (getLineOriSH(h) > kLineCap) h = kLineCap * NSGlobe::getEngine()->getLineHeight();
  return h;
}

// ---- the status item ---------------------------------------------------------------------------

UIHomeViewCell::StatusLayout UIHomeViewCell::takeItem(
    const StatusPtr& item, std::weak_ptr<UIHomeViewCellDelegate> delegate, ListKind actionType,
    NSIndexPath index, bool picIsInLeft, bool retweent, bool startDownload) {
  // Has to run before any layout step: makePictureButton reads isStartDownload_, the text layout
  // reads picInLeft_, and the callers read needRetShow_. It dereferences item, so callers check
  // for null first.
  isStartDownload_ = startDownload;
  needRetShow_ = retweent;
  picInLeft_ = picIsInLeft;
  weiboitem_ = item;
  cellDelegate_ = std::move(delegate);
  actionType_ = actionType;
  indexPath_ = index;
  timeTampe_ = long(item->createdAt);
  // A status with its own thumbnail always has its picture on the left, whatever picIsInLeft asked
  // for.
  if (present(item->thumbnailPic)) picInLeft_ = true;
  StatusLayout in = layoutInputs(*item);
  in.withType = actionType;
  return in;
}

// Without a user, the head, name and verification keep their defaults. A timestamp shorter than 2
// UTF-16 units leaves the time empty. Withflag is true whenever a repost pointer exists.
UIHomeViewCell::StatusLayout UIHomeViewCell::layoutInputs(const Status& item) {
  StatusLayout in;
  if (item.user) {
    in.head = item.user->profileImageUrl;
    in.name = item.user->screenName;
    in.verification = item.user->verified;
  }
  std::string time = item.timestamp();
  if (utf16Length(time) >= 2) in.time = time;
  if (const auto& re = item.retweetedStatus) {
    in.comment = re->text;
    if (re->user) in.withComName = re->user->screenName;
    in.retweets = re->thumbnailPic;
  }
  in.content = item.text;
  in.src = item.source;
  in.Withflag = item.retweetedStatus != nullptr;
  in.retweetsCount = item.retweetsCount;
  in.commentsCount = item.commentsCount;
  in.likeCount = item.likeCount;
  in.picUrl = item.thumbnailPic;
  in.haveLiked = item.haveLiked;
  return in;
}

std::shared_ptr<UIHomeViewCell> UIHomeViewCell::initWithItem(
    const StatusPtr& item, std::weak_ptr<UIHomeViewCellDelegate> delegate, ListKind actionType,
    NSIndexPath index, bool picIsInLeft, bool retweent, bool startDownload) {
  auto view = std::make_shared<UIHomeViewCell>();
  if (item)
    view->initWithImagePath(view->takeItem(item, std::move(delegate), actionType, index,
                                           picIsInLeft, retweent, startDownload));
  return view;
}

// Every picture button is 50 by 50 points. An own picture taps through to tapAction, and a repost
// picture to retapAction. A cached thumbnail is shown directly, with the gif icon only for an own
// picture. Otherwise a placeholder is shown, and a download starts only if isStartDownload_ is
// set. The download is kept in picRequest_ or rePicRequest_ so that reStartRequest can find it.
std::shared_ptr<UIButtonView> UIHomeViewCell::makePictureButton(CGPoint origin,
                                                                const std::string& address,
                                                                bool own) {
  auto button = std::make_shared<UIButtonView>(CGRectMake(origin.x, origin.y, 50, 50));
  auto self = weakSelf<UIHomeViewCell>();
  button->addTarget(own ? selector(self, &UIHomeViewCell::tapAction, "tapAction:")
                        : selector(self, &UIHomeViewCell::retapAction, "retapAction:"),
                    UIControlEventTouchUpInside);
  button->setUserInteractionEnabled(false);
  if (auto thumbnail = cachedThumbnail(address)) {
    button->setImage(*thumbnail);
    if (own) addGifIcon(address, button);
  } else {
    button->setImage(UIImage::imageNamed("loadImg.png"));
    if (isStartDownload_) {
      auto& field = own ? picRequest_ : rePicRequest_;
      field =
          own ? startPictureDownload(address, &UIHomeViewCell::picFinish, "picFinish:", false)
              : startPictureDownload(address, &UIHomeViewCell::rePicFinish, "rePicFinish:", false);
    }
  }
  return button;
}

// Link types are set only when the cell's item is a Status.
std::shared_ptr<UIDrawLabel> UIHomeViewCell::makeStatusText(CGRect frame,
                                                            const std::string& content,
                                                            const std::shared_ptr<UIFont>& font,
                                                            bool day) {
  auto text = std::make_shared<UIDrawLabel>(frame);
  text->setTag(kTextTag);
  text->setLabelDelegate(cellDelegate_);
  if (auto item = status()) text->setHttpLinkTypes(item->httpLinkTypes);
  text->setBackgroundColor(UIColor::clearColor());
  text->setText(content);
  text->setFont(font);
  if (!day) text->setTextColor(UIBkImageView::getFontColor());
  return text;
}

// The 110-point frame is a default that callers resize. The theme colour applies outside the day
// theme, and a tap on the name calls showInfo.
std::shared_ptr<UILabel> UIHomeViewCell::makeNameLabel(const std::string& text, CGFloat x) {
  auto globe = NSGlobe::getEngine();
  auto name = std::make_shared<UILabel>(CGRectMake(x, 0, 110, 20));
  name->setTag(kNameTag);
  name->setBackgroundColor(UIColor::clearColor());
  name->setFont(globe->nameFont());
  if (globe->getCurThemeSelect() != 1) name->setTextColor(globe->getThemeColor());
  name->setUserInteractionEnabled(true);
  name->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>(
      selector(weakSelf<UIHomeViewCell>(), &UIHomeViewCell::showInfo, "showInfo:")));
  name->setText(text);
  return name;
}

void UIHomeViewCell::fitLikeCount(UILabel& count, CGFloat x) {
  // The badge is 52 points wide; a point is left at its round end.
  count.setFrame(CGRectMake(x, 0, 51 - x, 20));
  count.setAdjustsFontSizeToFitWidth(true);
  count.setMinimumFontSize(9);
}

// The button's picture is 52 by 21 at x 238, with the icon showing whether the status is liked.
// The 40-point-tall tap area is added only when the status is not yet liked, so a liked status
// offers no tap.
void UIHomeViewCell::addLikeButton(bool liked, int likeCount) {
  auto button = iconView(CGRectMake(238, 0, 52, 21), "goodButton");
  button->setTag(kLikeButtonTag);
  button->setUserInteractionEnabled(false);
  auto icon = iconView(CGRectMake(3, 0, 21, 21), liked ? "goodAlreadyIcon" : "goodIcon");
  icon->setTag(kLikeIconTag);
  icon->setUserInteractionEnabled(false);
  button->addSubview(icon);
  if (!liked) {
    auto area = std::make_shared<UIView>(CGRectMake(238, 0, 52, 40));
    area->setTag(kLikeTapTag);
    // Takes the tap over the like picture, with nothing of its own to read.
    area->setAccessibilityIdentifier("likeArea");
    area->setBackgroundColor(UIColor::clearColor());
    area->setUserInteractionEnabled(true);
    area->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>(
        selector(weakSelf<UIHomeViewCell>(), &UIHomeViewCell::goodPress, "goodPress:")));
    addSubview(area);
  }
  auto count = std::make_shared<UILabel>(CGRectMake(30, 0, 20, 20));
  count->setTag(kLikeCountTag);
  count->setText(std::to_string(likeCount));
  count->setTextColor(UIColor::whiteColor());
  count->setFont(UIFont::systemFontOfSize(12));
  // With x = 25, the count gets 26 points of width, and its font may shrink to 9 points to fit.
  fitLikeCount(*count, 25);
  count->setBackgroundColor(UIColor::clearColor());
  count->setUserInteractionEnabled(false);
  button->addSubview(count);
  addSubview(button);
}

// What the status row layout's steps share: the reader's settings, the left edge of the row's
// text (past the head), the text column's width and the title row's views.
struct UIHomeViewCell::RowRun {
  // in and globe are references, so a RowRun must not outlive the layout inputs and engine it was
  // made from.
  const StatusLayout& in;
  NSGlobe& globe;
  bool PM;  // the reader shows pictures
  bool day;
  CGFloat P = 0;  // the text's left edge
  CGFloat W = 0;  // the text column's width
  // time and name are set by addRowTitle and read by placeRowPicture, so the title has to be laid
  // out first. verified stays null without a badge.
  std::shared_ptr<UILabel> time, name;
  std::shared_ptr<UIImageView> verified;
};

// Each step reads what the earlier ones set: the head sets P, the title sets its views, the
// picture step sets W and picBtn_, and the text step uses them all. The repost and the counts then
// stack below the text's bottom.
void UIHomeViewCell::initWithImagePath(const StatusLayout& in) {
  actionType_ = in.withType;
  setFrame(CGRectMake(15, 10, kWidth, 160));
  auto globe = NSGlobe::getEngine();
  RowRun run{in, *globe, globe->showStatusPicture(), globe->getCurThemeSelect() == 1};
  // Outside the fans' wall, or with heads hidden, P stays 0.
  if (actionType_ == ListKind::FansStatusWall && globe->showUserHead()) addRowHead(run);
  addRowTitle(run);
  placeRowPicture(run);
  CGFloat Y = layoutRowText(run);
  if (needRetShow_ && in.Withflag) Y = layoutRepost(in, run.P, Y, false);
  addRowCounts(run, Y);

  CGRect f = frame();
  f.size.height = Y + 25;
  setFrame(f);
}

// The author's head at the left (the fans' wall only), from the cache or downloaded.
void UIHomeViewCell::addRowHead(RowRun& run) {
  // The 35-point head plus a 10-point gap puts the text at 45.
  run.P = 45;
  imgView_ = std::make_shared<UIImageView>(CGRectMake(0, 0, 35, 35));
  imgView_->layer()->setCornerRadius(5);
  imgView_->setClipsToBounds(true);
  if (auto image = cachedImage(run.in.head)) {
    imgView_->setImage(image);
  } else {
    imgView_->setImage(UIImage::imageNamed("loading.png"));
    request_ = startPictureDownload(run.in.head, &UIHomeViewCell::finish, "finish:", false);
  }
  addSubview(imgView_);
}

// The title row: the time at the right (before the like button), the name and its badge.
void UIHomeViewCell::addRowTitle(RowRun& run) {
  const StatusLayout& in = run.in;
  const ListKind at = actionType_;
  const CGFloat P = run.P;
  // T is 0 in these four lists, which puts the time flush right. Elsewhere it is 60, which keeps
  // the time 60 points in from the right edge.
  const CGFloat T = listKindIn(at, {ListKind::FansStatusWall, ListKind::RoDuda,
                                    ListKind::SearchResults, ListKind::TopicTimeline})
                        ? 0
                        : 60;
  auto time = std::make_shared<UILabel>(CGRectMake(kWidth - T, 0, 70, 20));
  time->setTag(kTimeTag);
  time->setBackgroundColor(UIColor::clearColor());
  time->setTextAlignment(UITextAlignmentRight);
  time->setFont(run.globe.timeFont());
  if (!run.day) time->setTextColor(UIBkImageView::getFontColor());
  time->setText(in.time);
  CGFloat L = present(in.time) ? textWidth(in.time, run.globe.timeFont(), 240) : 0;
  // For example, a 40-point time with T = 60 starts at kWidth - 100.
  time->setFrame(CGRectMake(kWidth - L - T, 0, L, 20));
  addSubview(time);
  // R counts the width used by the head, the time and, where present, the 52-point like button.
  CGFloat R = P + L;

  if (!noLikeButton(at)) {
    addLikeButton(in.haveLiked, in.likeCount);
    R += 52;
  }

  const bool markPicture = present(in.picUrl) || (!run.PM && present(in.retweets));
  auto name = makeNameLabel(in.name, P);
  CGFloat nameWidth = present(in.name) ? textWidth(in.name, run.globe.nameFont(), 240) : 0;
  // The name is limited first by the time's left edge (20 less with a badge), then by the room
  // left after R, less 25 for a mark and 15 for a badge. For example, P 0, a 40-point time and a
  // like button give R = 92, so a verified name with a mark gets at most int(kWidth - 92) - 40.
  nameWidth = std::min(nameWidth, time->frame().origin.x - (in.verification ? 20 : 0));
  nameWidth = std::min(
      nameWidth, CGFloat(int(kWidth - R)) - (markPicture ? 25 : 0) - (in.verification ? 15 : 0));
  name->setFrame(CGRectMake(P, 0, nameWidth, 20));
  addSubview(name);

  if (in.verification) {
    run.verified = iconView(CGRectMake(P + nameWidth, 5, 15, 12), "zizaVarify.png");
    run.verified->setTag(kVerifiedTag);
    run.verified->setClipsToBounds(true);
    addSubview(run.verified);
  }
  run.time = time;
  run.name = name;
}

// The own picture at the text's side, or (pictures not shown, or only the repost's) the picture
// mark before the time, the title moved left to make room; the text column's width follows.
void UIHomeViewCell::placeRowPicture(RowRun& run) {
  const StatusLayout& in = run.in;
  const CGFloat P = run.P;
  const bool ownPicture = present(in.picUrl);
  const bool markPicture = ownPicture || (!run.PM && present(in.retweets));
  // A shown picture narrows the column by 50 plus a 15-point gap. The early return means no mark
  // is added in that case.
  if (run.PM && ownPicture) {
    picBtn_ = makePictureButton(CGPointMake(P, 30), in.picUrl, true);
    picBtn_->setTag(kPictureTag);
    picBtn_->layer()->setBorderWidth(1);
    picBtn_->layer()->setBorderColor(borderGrey()->CGColor());
    addSubview(picBtn_);
    run.W = kWidth - 50 - 15 - P;
    return;
  }
  run.W = kWidth - P;
  if (markPicture) addPictureMark(run.time, run.name, run.verified);
}

// The status's text beside its picture; the bottom of the two.
CGFloat UIHomeViewCell::layoutRowText(const RowRun& run) {
  const CGFloat P = run.P, W = run.W;
  const auto textFont = run.globe.textFont();
  auto text = makeStatusText(CGRectMake(P, 30, W, 100), run.in.content, textFont, run.day);
  CGFloat H;
  // The picture goes at P on the left, or at P + W + 15 on the right. The text frame covers kWidth
  // - P and is at least 100 points tall, so the label can lay its lines around the picture.
  if (picBtn_) {
    CGRect pf = picBtn_->frame();
    if (picInLeft_) {
      text->setDrawType(UIDrawLabel::kPictureLeft);
      pf.origin.x = P;
    } else {
      text->setDrawType(UIDrawLabel::kPictureRight);
      pf.origin.x = P + W + 15;
    }
    picBtn_->setFrame(pf);
    text->setFrame(CGRectMake(P, 30, kWidth - P, pf.size.height >= 100 ? pf.size.height : 100));
    text->setImgSize(pf.size);
    H = text->getContentHeight();
  } else {
    H = cappedTextHeight(run.in.content, textFont, W);
    text->setFrame(CGRectMake(P, 30, W, H));
  }
  addSubview(text);
  if (picBtn_) bringSubviewToFront(picBtn_);
  return std::trunc(H + 30);
}

// The own comment and repost counts under the row (none in search results): at the right, or,
// with the picture at the right, at the left.
void UIHomeViewCell::addRowCounts(const RowRun& run, CGFloat Y) {
  const StatusLayout& in = run.in;
  const bool day = run.day;
  const ListKind at = actionType_;
  // In search results both counts count as zero, so nothing is drawn.
  const int comments = at == ListKind::SearchResults ? 0 : in.commentsCount;
  const int retweets = at == ListKind::SearchResults ? 0 : in.retweetsCount;
  const CGFloat B = Y + 10;
  const auto fromFont = run.globe.fromFont();
  const CGFloat w = comments ? textWidth(std::to_string(comments), fromFont, 240) : 0;
  const CGFloat v = retweets ? textWidth(std::to_string(retweets), fromFont, 240) : 0;
  auto put = [&](std::shared_ptr<UIView> view, long tag) {
    view->setTag(tag);
    addSubview(view);
  };
  // On the right side, the comment count is flush right with its icon at 268 - w, and the repost
  // count ends 18 points left of that icon. For example, w = 12 and v = 8 put the repost count at
  // 230 and its icon at 208.
  if (picInLeft_ || !picBtn_) {
    if (comments) {
      put(countLabel(CGRectMake(kWidth - w, B, w, 18), comments, fromFont, day), kCommentCountTag);
      put(iconView(CGRectMake(268 - w, B + 1, 15, 15), themed("comments", day, ".png")),
          kCommentIconTag);
    }
    if (retweets) {
      CGRect f =
          comments ? CGRectMake(268 - w - 18 - v, B + 1, v, 15) : CGRectMake(kWidth - v, B, v, 18);
      put(countLabel(f, retweets, fromFont, day), kRetweetCountTag);
      put(iconView(CGRectMake(f.origin.x - 22, B, 15, 15), themed("retweet", day, ".png")),
          kRetweetIconTag);
    }
  } else {
    // With the picture on the right, the counts move to the left edge: the repost icon at 0 with
    // its count at 22, then the comments at v + 40, or at 0 if there are no reposts.
    if (retweets) {
      put(iconView(CGRectMake(0, Y + 11, 15, 15), themed("retweet", day, ".png")), kRetweetIconTag);
      put(countLabel(CGRectMake(22, Y + 11, v, 15), retweets, fromFont, day), kRetweetCountTag);
    }
    if (comments) {
      CGFloat X = retweets ? v + 40 : 0;
      put(iconView(CGRectMake(X, B, 15, 15), themed("comments", day, ".png")), kCommentIconTag);
      put(countLabel(CGRectMake(X + 22, B, w, 15), comments, fromFont, day), kCommentCountTag);
    }
  }
}

// Draws the reposted status below Y inside a bubble and answers the new bottom edge. The bubble is
// reused by its tag. The picture and the count views are skipped when they already exist, so
// calling again does not duplicate them.
CGFloat UIHomeViewCell::layoutRepost(const StatusLayout& in, CGFloat P, CGFloat Y, bool video) {
  auto globe = NSGlobe::getEngine();
  const bool PM = globe->showStatusPicture();
  const bool day = globe->getCurThemeSelect() == 1;
  const auto textFont = globe->textFont();
  const auto fromFont = globe->fromFont();
  const Status* item = status().get();
  const Status* re = item ? item->retweetedStatus.get() : nullptr;
  const int reComments = re ? re->commentsCount : 0;
  const int reRetweets = re ? re->retweetsCount : 0;

  // C is the repost text's capped height within 250 - P, at least one line, plus 20. Cy adds 18
  // when the repost has counts.
  CGFloat C = cappedTextHeight(in.comment, textFont, 250 - P);
  C = std::max(C, globe->getLineHeight()) + 20;
  const CGFloat Cy = (reRetweets || reComments) ? 18 : 0;

  auto box = std::static_pointer_cast<UIImageView>(viewWithTag(kRepostBoxTag));
  if (!box) {
    box = std::make_shared<UIImageView>(CGRectZero);
    box->setImage(repostBubble(day));
    box->setTag(kRepostBoxTag);
    addSubview(box);
  }
  // With an author row, the bubble is C + 40 + Cy tall. Without one, it starts 1 point lower and
  // is 20 points shorter.
  box->setFrame(CGRectMake(P, Y, kWidth - P, C + 40 + Cy));

  CGFloat U;
  if (present(in.withComName)) {
    auto author = MyLabel::initWithFrame(CGRectMake(P + 20, Y + 18, 270 - P, 20));
    author->setTag(kRepostAuthorTag);
    author->setDelegate(std::static_pointer_cast<MyLabelDelegate>(self<UIHomeViewCell>()));
    author->setTextFont(globe->nameFont());
    author->setTextColor(globe->getThemeColor());
    author->setBackgroundColor(UIColor::clearColor());
    author->setText("@" + in.withComName);
    author->setAccessibilityLabel("@" + in.withComName);
    addSubview(author);
    U = Y + 18;
  } else {
    U = Y + 1;
    box->setFrame(CGRectMake(P, Y + 1, kWidth - P, C + 20 + Cy));
  }

  auto text = std::make_shared<UIDrawLabel>(CGRectMake(P + 20, U + 20, 250 - P, C - 20));
  text->setTag(kRepostTextTag);
  if (item) text->setHttpLinkTypes(item->httpLinkTypes);
  text->setLabelDelegate(cellDelegate_);
  text->setBackgroundColor(UIColor::clearColor());
  text->setText(in.comment);
  text->setFont(textFont);
  text->setTextColor(day ? UIColor::grayColor() : UIBkImageView::getFontColor());
  addSubview(text);

  CGFloat Y2;
  // Without a shown repost picture, the bottom is U + C + 10.
  if (!PM || !present(in.retweets)) {
    Y2 = U + C + 10;
  } else {
    if (!rePicBtn_) {
      rePicBtn_ = makePictureButton(CGPointMake(P + 20, U + 20), in.retweets, false);
      if (video) {
        rePicBtn_->layer()->setBorderWidth(2);
        rePicBtn_->layer()->setBorderColor(UIColor::whiteColor()->CGColor());
        rePicBtn_->layer()->setShadowOpacity(0.2f);
        rePicBtn_->layer()->setShadowOffset(CGSizeMake(0, 0));
        rePicBtn_->layer()->setShadowColor(UIColor::blackColor()->CGColor());
      } else {
        rePicBtn_->layer()->setBorderWidth(1);
        rePicBtn_->layer()->setBorderColor(borderGrey()->CGColor());
      }
      addSubview(rePicBtn_);
    }
    text->setDrawType(UIDrawLabel::kPictureLeft);
    // With a picture, the text wraps around it in a frame at least 50 points tall. The bubble
    // grows by D - C + 10, and the bottom becomes U + D + 20.
    text->setFrame(CGRectMake(P + 20, U + 20, 250 - P, C - 20 > 50 ? C - 20 : 50));
    text->setImgSize(rePicBtn_->frame().size);
    CGFloat D = text->getContentHeight();
    CGRect b = box->frame();
    b.size.height += D - C + 10;
    box->setFrame(b);
    Y2 = U + D + 20;
    bringSubviewToFront(rePicBtn_);
  }

  // The icons are 15 points in video rows and 14 otherwise.
  const CGFloat icon = video ? 15 : 14;
  CGFloat E = 300;
  // The comment count ends at 275 with its icon at 250 - w1, and E sits 5 points left of that
  // icon. The repost count ends 15 points before E, with its icon 25 points left of the count. For
  // example, w1 = 10 and w2 = 8 place the icons at 240 and 187.
  if (reComments && !viewWithTag(kRepostCommentCountTag)) {
    CGFloat w1 = textWidth(std::to_string(reComments), fromFont, 290);
    auto label = countLabel(CGRectMake(275 - w1, Y2, w1, 18), reComments, fromFont, day);
    label->setTag(kRepostCommentCountTag);
    addSubview(label);
    auto iv = iconView(CGRectMake(250 - w1, Y2 + 1, icon, icon), themed("comments", day, ".png"));
    iv->setTag(kRepostCommentIconTag);
    addSubview(iv);
    E = iv->frame().origin.x - 5;
  }
  if (reRetweets && !viewWithTag(kRepostRetweetCountTag)) {
    CGFloat w2 = textWidth(std::to_string(reRetweets), fromFont, 290);
    CGRect lf = CGRectMake(E - 15 - w2, Y2, w2, 18);
    auto label = countLabel(lf, reRetweets, fromFont, day);
    label->setTag(kRepostRetweetCountTag);
    addSubview(label);
    auto iv =
        iconView(CGRectMake(lf.origin.x - 25, Y2 + 1, icon, icon), themed("retweet", day, ".png"));
    iv->setTag(kRepostRetweetIconTag);
    addSubview(iv);
  }
  // The count row adds 20 points below the repost.
  if (reComments || reRetweets) Y2 += 20;
  return Y2;
}

// Predicts the height that initWithImagePath produces. e matches the 45-point head offset, and 22
// points are added for counts except in search results, where none are drawn.
CGFloat UIHomeViewCell::getHeightForCellRowAtIndexPath(NSIndexPath indexPath, const StatusPtr& item,
                                                       int num, ListKind actionType,
                                                       const std::weak_ptr<UIHomeViewCellDelegate>&,
                                                       bool retweent, bool isShowAd) {
  if (isMoreRow(indexPath, num, isShowAd)) return kMoreRowHeight;
  if (!item) return 0;
  auto globe = NSGlobe::getEngine();
  const bool PM = globe->showStatusPicture();
  const auto font = globe->textFont();
  const CGFloat e = (actionType == ListKind::FansStatusWall && globe->showUserHead()) ? 45 : 0;
  CGFloat H = PM && present(item->thumbnailPic)
                  ? UIDrawLabel::getContentHeightByText(item->text, kWidth - e, font)
                  : cappedTextHeight(item->text, font, kWidth - e);
  CGFloat height = H + 50;
  if (retweent) height += repostRowHeight(*item, 250 - e);
  if ((item->retweetsCount || item->commentsCount) && actionType != ListKind::SearchResults)
    height += 22;
  return height;
}

// With a shown picture, the height is D + 48. Otherwise it is the capped text height + 58, or 10
// less without counts. Counts add 20, or 10 without. The height drops 5 if the status has its own
// counts and 27 if the repost is deleted. For example, 36 points of text, no picture, no repost
// counts and own counts give 36 + 48 + 10 - 5 = 89.
CGFloat UIHomeViewCell::repostRowHeight(const Status& item, CGFloat width) {
  const auto& re = item.retweetedStatus;
  if (!re) return 0;
  auto globe = NSGlobe::getEngine();
  const auto font = globe->textFont();
  const bool reCounts = re->retweetsCount || re->commentsCount;
  CGFloat height;
  if (globe->showStatusPicture() && present(re->thumbnailPic)) {
    height = UIDrawLabel::getContentHeightByText(re->text, width, font) + 30 + 18;
  } else {
    height = cappedTextHeight(re->text, font, width) + 30 + 18 + 10;
    if (!reCounts) height -= 10;
  }
  height += reCounts ? 20 : 10;
  if (item.retweetsCount || item.commentsCount) height -= 5;
  if (re->delected) height -= 27;
  return height;
}

// Rebuilds a cell from the stored fields. The ZiVi kind uses its own builder. Every other kind
// goes through initWithItem, which always uses the status layout, and only that path carries
// needSeminarBtn_ across.
std::shared_ptr<UIHomeViewCell> UIHomeViewCell::copyWithZone() const {
  auto item = status();
  if (actionType_ == ListKind::ZiViAction)
    return initWithZiViItem(item, cellDelegate_, actionType_, indexPath_, picInLeft_, needRetShow_,
                            isStartDownload_);
  std::shared_ptr<UIHomeViewCell> copy = initWithItem(item, cellDelegate_, actionType_, indexPath_,
                                                      picInLeft_, needRetShow_, isStartDownload_);
  copy->needSeminarBtn_ = needSeminarBtn_;
  return copy;
}

// ---- small actions -----------------------------------------------------------------------------

void UIHomeViewCell::reDrawUIZMLabel() {
  // Marks both text labels for redraw and restores the full alpha that a touch fades.
  for (long tag : {kTextTag, kRepostTextTag})
    if (auto v = viewWithTag(tag)) v->setNeedsDisplay();
  setAlpha(1.0);
}

// Updates only the count labels that already exist. A count that was zero when the cell was built
// has no label, so it does not appear here.
void UIHomeViewCell::reFreshContentCount() {
  auto item = status();
  if (!item) return;
  if (auto l = std::dynamic_pointer_cast<UILabel>(viewWithTag(kRetweetCountTag)))
    l->setText(std::to_string(item->retweetsCount));
  if (auto l = std::dynamic_pointer_cast<UILabel>(viewWithTag(kCommentCountTag)))
    l->setText(std::to_string(item->commentsCount));
}

// The button is found under either tag. Its tag is then switched to match the new state, so the
// next call finds it again, and the normal and highlighted images swap.
void UIHomeViewCell::refreshFavorited(bool favourite) {
  auto view = viewWithTag(kFavouriteTag);
  if (!view) view = viewWithTag(kFavouredTag);
  auto button = std::dynamic_pointer_cast<UIButton>(view);
  if (!button) return;
  button->setTag(favourite ? kFavouredTag : kFavouriteTag);
  button->setImage(UIImage::imageNamed(favourite ? "conFavS" : "conFav"), UIControlStateNormal);
  button->setImage(UIImage::imageNamed(favourite ? "conFav" : "conFavS"),
                   UIControlStateHighlighted);
}

// Takes the first non-empty of the original, middle and thumbnail addresses. A gif address is
// replaced by the middle one when that exists. A null status, or one with no address at all,
// answers nullopt.
std::optional<std::string> UIHomeViewCell::fullPictureAddress(const StatusPtr& status) {
  if (!status) return std::nullopt;
  std::string address;
  for (const RecordText* s : {&status->originalPic, &status->bmiddlePic, &status->thumbnailPic}) {
    if (present(*s)) {
      address = *s;
      break;
    }
  }
  if (address.empty()) return std::nullopt;
  if (address.size() >= 4 && address.compare(address.size() - 4, 4, ".gif") == 0 &&
      present(status->bmiddlePic))
    address = status->bmiddlePic.str();
  return address;
}

void UIHomeViewCell::showInfo(const Value&) {
  if (auto d = cellDelegate(); d && d->respondsToSelector("showInfo")) d->showInfo();
}

// The user comes from the status or, failing that, from a comment item. Otherwise the delegate
// receives a null user.
void UIHomeViewCell::showHead(const Value&) {
  auto d = cellDelegate();
  if (!d || !d->respondsToSelector("showHead:")) return;
  std::shared_ptr<User> user;
  if (auto s = status())
    user = s->user;
  else if (auto comment = std::dynamic_pointer_cast<Comment>(weiboitem_))
    user = comment->user;
  d->showHead(user);
}

void UIHomeViewCell::goodPress(const Value&) {
  if (auto d = cellDelegate(); d && d->respondsToSelector("goodAction:")) d->goodAction(indexPath_);
}

void UIHomeViewCell::tapAction(const Value&) {
  if (auto d = cellDelegate()) d->showPic(fullPictureAddress(status()));
}

// Opens the repost's full picture. A missing item or repost sends nullopt.
void UIHomeViewCell::retapAction(const Value&) {
  auto item = status();
  if (auto d = cellDelegate())
    d->showPic(fullPictureAddress(item ? item->retweetedStatus : nullptr));
}

// Without a product that has a large image, the delegate is sent nullopt.
void UIHomeViewCell::tapTuiJianAction(const Value&) {
  auto d = cellDelegate();
  if (!d) return;
  auto product = std::dynamic_pointer_cast<NSProduct>(weiboitem_);
  if (product && present(product->imageBPath))
    d->showPic(product->imageBPath);
  else
    d->showPic(std::nullopt);
}

// Tags 91 and 92 send 4, 93 sends 6, 94 sends 8, 117 sends 9, and 95 and 96 send 11. Any other tag
// is sent unchanged, and a sender that is not a view sends 0.
void UIHomeViewCell::btnAction(const Value& sender) {
  auto d = cellDelegate();
  if (!d || !d->respondsToSelector("lineAction:")) return;
  auto view = sender.object<UIView>();
  long tag = view ? view->tag() : 0;
  int code;
  switch (tag) {
    case 91:
    case 92:
      code = 4;
      break;
    case 93:
      code = 6;
      break;
    case 94:
      code = 8;
      break;
    case 117:
      code = 9;
      break;
    case 95:
    case 96:
      code = 11;
      break;
    default:
      code = int(tag);
  }
  d->lineAction(code);
}

void UIHomeViewCell::OriginalComment(const Value&) {
  // OriginalAction takes 1 for comment and 0 for retweet, the opposite of ret_comAction below.
  if (auto d = cellDelegate(); d && d->respondsToSelector("OriginalAction:")) d->OriginalAction(1);
}

void UIHomeViewCell::OriginalRetweet(const Value&) {
  if (auto d = cellDelegate(); d && d->respondsToSelector("OriginalAction:")) d->OriginalAction(0);
}

void UIHomeViewCell::commentAction(const Value&) {
  if (auto d = cellDelegate()) d->ret_comAction(0);
}

void UIHomeViewCell::retweetAction(const Value&) {
  if (auto d = cellDelegate()) d->ret_comAction(1);
}

void UIHomeViewCell::replyComment(const Value&) {
  if (auto d = cellDelegate(); d && d->respondsToSelector("replyComment:"))
    d->replyComment(weiboitem_);
}

void UIHomeViewCell::detail(const Value&) {
  if (auto d = cellDelegate()) d->loadInfoViewCtrl();
}

void UIHomeViewCell::openURL(const std::string& text) {
  if (auto d = cellDelegate(); d && d->respondsToSelector("openURL:")) d->openURL(text);
}

void UIHomeViewCell::longPressAction(const std::string& text) {
  if (auto d = cellDelegate(); d && d->respondsToSelector("longPressAction:"))
    d->longPressAction(text);
}

bool UIHomeViewCell::respondsToSelector(std::string_view selector) const {
  return UIView::respondsToSelector(selector);
}

void UIHomeViewCell::touchesBegan(const UITouchSet& touches, UIEvent* event) {
  UIView::touchesBegan(touches, event);
  // The cell fades to 0.3 on touch down. Ending or cancelling the touch restores 1.0, and moving
  // leaves the fade in place.
  setAlpha(0.3);
}

void UIHomeViewCell::touchesMoved(const UITouchSet& touches, UIEvent* event) {
  UIView::touchesMoved(touches, event);
}

void UIHomeViewCell::touchesEnded(const UITouchSet& touches, UIEvent* event) {
  UIView::touchesEnded(touches, event);
  setAlpha(1.0);
}

void UIHomeViewCell::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
  UIView::touchesCancelled(touches, event);
  setAlpha(1.0);
}

// What the reposted author's label may send its delegate, the view.
NS_CLASS_IMPLEMENTATION(UIHomeViewCell) {
  // Binds the two selector names the author label may send to these methods.
  c.answers("openURL:", &UIHomeViewCell::openURL)
      .answers("longPressAction:", &UIHomeViewCell::longPressAction);
}
