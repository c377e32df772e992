// The product rows (a trial product, a recommendation card), the activity builder and the two
// activity status rows (an activity card over a status; an activity circle status with its
// repost box and counts), with their heights and small handlers.
#include <algorithm>
#include <cmath>

#include "Common/Additions/UIImage+Additions.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSString.h"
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
#include "model/NSProduct.h"
#include "net/http/HXHTTPRequest.h"
#include "ui/feed/UIDrawLabel.h"
#include "ui/feed/UIHomeViewCell.h"
#include "ui/feed/UIHomeViewCellShared.h"
#include "ui/feed/UIZMLabel.h"
#include "ui/framework/UIButtonView.h"
#include "ui/framework/UIYBImage.h"

using namespace home_cell;

namespace {

// Takes 0–255 components and divides each by 255; alpha is always 1.
std::shared_ptr<UIColor> rgb(CGFloat r, CGFloat g, CGFloat b) {
  return UIColor::colorWithRed(r / 255, g / 255, b / 255, 1);
}

// The activity colour of captions, the dotted rule and the sign-up line.
std::shared_ptr<UIColor> activityPink() {
  return rgb(234, 90, 139);
}

std::shared_ptr<UILabel> plainLabel(CGRect frame, std::string text) {
  auto label = std::make_shared<UILabel>(frame);
  label->setBackgroundColor(UIColor::clearColor());
  label->setText(std::move(text));
  return label;
}

// Measures the text wrapped at width, with a 10000-point limit. An empty text measures 0 without
// asking the font.
CGFloat fontTextHeight(std::string_view text, const std::shared_ptr<UIFont>& font, CGFloat width) {
  return text.empty() ? 0 : sizeWithFont(text, font, CGSizeMake(width, 10000)).height;
}

// The fixed texts of the activity card, by tag: three captions, three dotted rules and three
// values.
constexpr std::string_view kDots = "..........................................";
constexpr std::string_view kActivityAddress = "上海市浦东新区世纪大道100号";

}  // namespace

// ---- the trial product -----------------------------------------------------------------------

std::shared_ptr<UIHomeViewCell> UIHomeViewCell::initWithProduct(
    const std::shared_ptr<NSObject>& item, std::weak_ptr<UIHomeViewCellDelegate> delegate,
    ListKind actionType, int subType, NSIndexPath index, bool startDownload) {
  // Builds a trial product row: a 310×120 framed card holding the cropped picture, name, info and
  // a state badge. A non-product item gets a blank row with none of the settings below.
  auto view = std::make_shared<UIHomeViewCell>(CGRectMake(0, 0, 320, 126));
  auto product = std::dynamic_pointer_cast<NSProduct>(item);
  if (!product) return view;
  view->setWeiboitem(product);
  view->setIsStartDownload(startDownload);
  view->setCellDelegate(std::move(delegate));
  view->setActionType(actionType);
  view->setIndexPath(index);
  view->setSubSelectType(subType);

  auto frame = std::make_shared<UIImageView>(CGRectMake(5, 3, 310, 120));
  frame->setTag(kItemFrameTag);
  frame->setImage(UIImage::imageNamed("showFrame"));
  frame->setUserInteractionEnabled(true);
  view->addSubview(frame);
  view->sendSubviewToBack(frame);

  const std::string address = product->imageSPath;
  if (!address.empty()) {
    auto button = std::make_shared<UIButtonView>(CGRectMake(13, 13, 120, 94));
    // Not interactive, so the button itself takes no touches.
    button->setUserInteractionEnabled(false);
    button->setTag(kPictureTag);
    button->layer()->setBorderWidth(1);
    button->layer()->setBorderColor(borderGrey()->CGColor());
    if (auto cached = cachedImage(address)) {
      button->setImage(getSubImage(cached, trialCropRect(cached->size())));
    } else if (startDownload) {
      view->picRequest_ =
          view->startPictureDownload(address, &UIHomeViewCell::picFinish, "picFinish:", true);
    }
    view->picBtn_ = button;
    frame->addSubview(button);
  }

  auto name = plainLabel(CGRectMake(143, 13, 157, 20), product->productName);
  name->setNumberOfLines(0);
  name->setFont(UIFont::systemFontOfSize(13));
  frame->addSubview(name);
  auto info = plainLabel(CGRectMake(143, 23, 157, 70), product->info);
  info->setNumberOfLines(0);
  info->setTextColor(UIColor::darkGrayColor());
  info->setFont(UIFont::systemFontOfSize(12));
  frame->addSubview(info);

  // The first state text and picture sit at x 231, 78 wide. When the product is already applied
  // for or trialType is 1, they move to x 241, 68 wide, showing the second text when isTrial and
  // the third otherwise.
  std::string state = "免费申请", picture = "freeTrial";
  CGFloat x = 231, width = 78;
  if (product->isTrial || product->trialType == 1) {
    state = product->isTrial ? "已申请" : "已结束";
    picture = "alreadTrial";
    x = 241;
    width = 68;
  }
  frame->addSubview(iconView(CGRectMake(x, 96, width, 22), picture));
  // Four points narrower than its picture, so the right-aligned text ends 4 points inside it.
  auto badge = plainLabel(CGRectMake(x, 96, width - 4, 22), state);
  badge->setTextColor(UIColor::whiteColor());
  badge->setFont(UIFont::systemFontOfSize(15));
  badge->setTextAlignment(UITextAlignmentRight);
  frame->addSubview(badge);
  return view;
}

// Gives the largest top-left crop with the picture button's 120:94 shape. For example, 400×200
// gives about 255×200, and 300×500 gives 300×235.
CGRect UIHomeViewCell::trialCropRect(CGSize size) {
  if (size.width > size.height) return CGRectMake(0, 0, size.height * 120 / 94, size.height);
  return CGRectMake(0, 0, size.width, size.width * 94 / 120);
}

// ---- the recommendation card -----------------------------------------------------------------

std::shared_ptr<UIHomeViewCell> UIHomeViewCell::initWithTuiJianItem(
    const std::shared_ptr<NSObject>& item, std::weak_ptr<UIHomeViewCellDelegate> delegate,
    ListKind actionType, int subType, NSIndexPath index) {
  auto view = std::make_shared<UIHomeViewCell>(CGRectMake(15, 10, kWidth, 160));
  auto product = std::dynamic_pointer_cast<NSProduct>(item);
  if (!product) return view;
  view->setWeiboitem(product);
  view->setCellDelegate(std::move(delegate));
  view->setActionType(actionType);
  view->setIndexPath(index);
  view->setSubSelectType(subType);
  // subType 9 gives the structured card. subType 8 gives the plain card only when the product
  // isInTuiJian. Any other subType gives the plain card.
  const bool plain = subType == 9 ? false : subType == 8 ? product->isInTuiJian : true;
  auto globe = NSGlobe::getEngine();
  const bool day = globe->getCurThemeSelect() == 1;
  const auto textFont = globe->textFont();

  auto frame = std::make_shared<UIImageView>(CGRectMake(0, 10, kWidth, 100));
  frame->setTag(kItemFrameTag);
  frame->setImage(UIImage::imageNamed(themed("activtyFrameDetail", day)));
  frame->setUserInteractionEnabled(true);
  view->addSubview(frame);
  view->sendSubviewToBack(frame);

  CGFloat P = 0;
  if (!product->imageSPath.empty()) {
    auto button = std::make_shared<UIButtonView>(CGRectMake(0, 10, 50, 50));
    button->setImage(UIImage::imageNamed("loadImg.png"));
    button->setTag(kPictureTag);
    button->addTarget(selector(view->weakSelf<UIHomeViewCell>(), &UIHomeViewCell::tapTuiJianAction,
                               "tapTuiJianAction:"),
                      UIControlEventTouchUpInside);
    button->layer()->setBorderWidth(1);
    button->layer()->setBorderColor(borderGrey()->CGColor());
    // Without a cached picture, the button keeps its loading picture at 50×50 at (120,10).
    CGRect f = CGRectMake(120, 10, 50, 50);
    if (auto cached = cachedImage(product->imageSPath)) {
      CGSize size = cached->size();
      auto shown = cached;
      // A cached picture wider than 270 is scaled to 270 wide keeping its aspect; 540×360 shows at
      // 270×180, or at 135×90 points over 540×360 pixels. Narrower pictures keep their size, and
      // either way the button is centred in kWidth.
      if (size.width > 270) {
        // Scaled to 270 points wide; shown at half that on an iPhone 4-class device.
        size = CGSizeMake(270, 270 * size.height / size.width);
        shown = processImage(cached, size.width, size.height);
        if (NSGlobe::getEngine()->isIphone4()) size = CGSizeMake(size.width / 2, size.height / 2);
      }
      button->setImage(shown);
      f = CGRectMake((kWidth - size.width) / 2, 10, size.width, size.height);
    }
    button->setFrame(f);
    view->picBtn_ = button;
    frame->addSubview(button);
    // P is the picture's height, and the text starts 20 below it.
    P = f.size.height;
  }

  std::shared_ptr<UILabel> text;
  CGFloat textH;
  if (plain) {
    textH = fontTextHeight(product->info, textFont, 270);
    auto label = std::make_shared<UIZMLabel>(CGRectMake(10, P + 20, 270, textH));
    label->setDelegate(view->weakSelf<MyLabelDelegate>());
    label->setNeedHyperlink(true);
    label->setTextFont(textFont);
    label->setText(product->info);
    text = label;
  } else {
    auto fourteen = textFont;
    CGFloat C = fontTextHeight(product->productName, textFont, 260);
    CGFloat A = fontTextHeight(product->info, textFont, 260);
    std::string count = "共" + product->trialTotalNums + "件";
    CGFloat V = fontTextHeight(count, textFont, 260);
    CGFloat Q = fontTextHeight(product->trialQuestion, textFont, 260);
    // Each caption and value pair takes 35 points plus the value's height, and the last value
    // starts at C+A+V+130. For example, four 20-point values start at 25, 80, 135 and 190, giving
    // textH 210.
    textH = C + A + V + Q + 130;
    text = std::make_shared<UILabel>(CGRectMake(10, P + 20, 270, textH));
    auto captionFont = UIFont::systemFontOfSize(textFont->pointSize() + 2);
    auto caption = [&](CGFloat y, std::string s) {
      auto l = plainLabel(CGRectMake(0, y, 270, 20), std::move(s));
      l->setFont(captionFont);
      l->setTextColor(day ? UIColor::blackColor() : globe->getThemeColor());
      text->addSubview(l);
    };
    auto value = [&](CGFloat y, CGFloat h, std::string s) {
      auto l = plainLabel(CGRectMake(10, y, 260, h), std::move(s));
      l->setFont(textFont);
      l->setNumberOfLines(0);
      l->setTextColor(day ? rgb(20, 20, 20) : UIBkImageView::getFontColor());
      text->addSubview(l);
    };
    caption(0, "【商品名称】");
    value(25, C, product->productName);
    caption(C + 35, "【产品描述】");
    value(C + 60, A, product->info);
    caption(C + A + 70, "【试用数量】");
    value(C + A + 95, V, count);
    caption(C + A + V + 105, "【试用要求】");
    value(C + A + V + 130, Q, product->trialQuestion);
  }
  text->setTag(kTextTag);
  text->setBackgroundColor(UIColor::clearColor());
  text->setTextColor(day ? UIColor::blackColor() : UIBkImageView::getFontColor());
  frame->addSubview(text);

  // Leaves 20 above and below the text; the row is 20 taller than the frame, which starts 10 down.
  // For example, P 50 and textH 210 give a 300-point frame and a 320-point row.
  CGFloat background = P + 20 + textH + 20;
  frame->setFrame(CGRectMake(0, 10, kWidth, background));
  view->setFrame(CGRectMake(15, 10, kWidth, background + 20));
  return view;
}

// ---- the activity builder --------------------------------------------------------------------

std::shared_ptr<UIHomeViewCell> UIHomeViewCell::initWithActivityItem(
    const std::shared_ptr<NSObject>& item, std::weak_ptr<UIHomeViewCellDelegate> delegate,
    ListKind actionType, NSIndexPath index, bool startDownload) {
  // Only records the item, delegate and settings on a frameless view; no subviews are added.
  auto view = std::make_shared<UIHomeViewCell>();
  view->setIsStartDownload(startDownload);
  view->setWeiboitem(item);
  view->setCellDelegate(std::move(delegate));
  view->setActionType(actionType);
  view->setIndexPath(index);
  return view;
}

// ---- the activity card over a status ---------------------------------------------------------

std::shared_ptr<UIHomeViewCell> UIHomeViewCell::initWithZiViItem(
    const StatusPtr& item, std::weak_ptr<UIHomeViewCellDelegate> delegate, ListKind actionType,
    NSIndexPath index, bool picIsInLeft, bool retweent, bool startDownload) {
  auto view = std::make_shared<UIHomeViewCell>(CGRectMake(15, 10, kWidth, 160));
  // A null item gives a blank 160-high view. Otherwise the StatusLayout from takeItem drives
  // initWithZiViImagePath.
  if (!item) return view;
  StatusLayout in = view->takeItem(item, std::move(delegate), actionType, index, picIsInLeft,
                                   retweent, startDownload);
  view->setPicInLeft(picIsInLeft);
  view->initWithZiViImagePath(in);
  return view;
}

// Builds the like holder at holderFrame with its icon and count, and keeps it in goodBtnView_. An
// unliked post also gets a 52×40 tap area calling goodPress:, placed at x 238 whatever holderFrame
// says. A liked post gets no tap area.
void UIHomeViewCell::addActivityLike(CGRect holderFrame, bool liked, int likeCount,
                                     bool holderPicture) {
  auto holder = std::make_shared<UIImageView>(holderFrame);
  holder->setTag(kLikeButtonTag);
  if (holderPicture) holder->setImage(UIImage::imageNamed("goodButton"));
  auto icon = iconView(CGRectMake(0, 0, 52, 21), liked ? "goodAlreadyIcon" : "goodIcon");
  icon->setTag(kLikeIconTag);
  holder->addSubview(icon);
  auto count = plainLabel(CGRectMake(30, 0, 20, 20), std::to_string(likeCount));
  count->setTag(kLikeCountTag);
  count->setTextColor(rgb(231, 108, 158));
  count->setFont(UIFont::systemFontOfSize(12));
  fitLikeCount(*count, 25);
  holder->addSubview(count);
  addSubview(holder);
  goodBtnView_ = holder;
  if (!liked) {
    auto area = std::make_shared<UIView>(CGRectMake(238, 0, 52, 40));
    area->setTag(kLikeTapTag);
    area->setAccessibilityIdentifier("likeArea");
    area->setBackgroundColor(UIColor::clearColor());
    area->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>(
        selector(weakSelf<UIHomeViewCell>(), &UIHomeViewCell::goodPress, "goodPress:")));
    addSubview(area);
  }
}

// Creates the round head view once and reuses it on later calls. A cached picture shows at once,
// with no download. Otherwise the loading picture shows, and only with downloadNow does a new
// download replace any head download held in request_.
void UIHomeViewCell::addRoundHead(CGRect frame, const std::string& address, bool downloadNow) {
  if (!imgView_) {
    imgView_ = std::make_shared<UIImageView>(frame);
    // The radius is half the 50-point frame, which makes the head a circle.
    imgView_->layer()->setCornerRadius(25);
    imgView_->layer()->setBorderWidth(1);
    imgView_->layer()->setBorderColor(rgb(243, 239, 240)->CGColor());
    imgView_->setClipsToBounds(true);
    imgView_->setUserInteractionEnabled(true);
    imgView_->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>(
        selector(weakSelf<UIHomeViewCell>(), &UIHomeViewCell::showInfo, "showInfo:")));
    imgView_->setImage(UIImage::imageNamed("loading.png"));
    addSubview(imgView_);
  }
  if (auto cached = cachedImage(address)) {
    imgView_->setImage(getHeadImage(cached));
    return;
  }
  imgView_->setImage(UIImage::imageNamed("loading.png"));
  if (!downloadNow) return;
  if (request_) {
    request_->clearDelegatesAndCancel();
    request_.reset();
  }
  request_ = startPictureDownload(address, &UIHomeViewCell::finish, "finish:", true);
}

std::shared_ptr<UILabel> UIHomeViewCell::addActivityTime(const std::string& time, CGFloat reserve) {
  auto globe = NSGlobe::getEngine();
  CGFloat t = textWidth(time, globe->timeFont(), 240);
  // The label ends reserve points before kWidth and is as wide as its text, up to 240; the reserve
  // leaves room for the like area.
  auto label = plainLabel(CGRectMake(kWidth - t - reserve, 0, t, 20), time);
  label->setTag(kTimeTag);
  label->setTextAlignment(UITextAlignmentRight);
  label->setFont(globe->timeFont());
  if (globe->getCurThemeSelect() != 1) label->setTextColor(UIBkImageView::getFontColor());
  addSubview(label);
  return label;
}

void UIHomeViewCell::addActivityName(const StatusLayout& in, CGFloat x, CGFloat t) {
  auto globe = NSGlobe::getEngine();
  auto name = makeNameLabel(in.name, x);
  // The name may reach 270, less the head, the time and 52 for the like area, plus 20 without a
  // badge. For example, x 50 and a time 60.4 wide give int(162.4) = 162, so 108, or 128 without a
  // badge.
  CGFloat cap = 270 - CGFloat(int(x + t + 52)) + (in.verification ? 0 : 20);
  CGFloat width = std::min(textWidth(in.name, globe->nameFont(), 240), cap);
  name->setFrame(CGRectMake(x, 0, width, 20));
  addSubview(name);
  if (in.verification) {
    auto badge = iconView(CGRectMake(x + width, 5, 15, 12), "zizaVarify.png");
    badge->setTag(kVerifiedTag);
    addSubview(badge);
  }
}

// Places the picture mark 20 points left of the time. If the name or badge ends less than 20
// points before the time, both shift left by the difference; a badge ending at 190 with the time
// at 200 shifts them 10 left.
void UIHomeViewCell::addPictureMark(const std::shared_ptr<UILabel>& time,
                                    const std::shared_ptr<UIView>& name,
                                    const std::shared_ptr<UIView>& verified) {
  CGRect t = time->frame();
  CGFloat K = CGRectGetMaxX(verified ? verified->frame() : name ? name->frame() : CGRectZero) + 20;
  if (t.origin.x < K) {
    for (const auto& v : {name, verified}) {
      if (!v) continue;
      CGRect f = v->frame();
      f.origin.x -= K - t.origin.x;
      v->setFrame(f);
    }
  }
  auto mark = iconView(CGRectMake(t.origin.x - 20, t.origin.y + 5, 17, 12), "pic");
  mark->setTag(kPictureMarkTag);
  addSubview(mark);
}

// Lays out the activity card: head, like, time and name above, then the card with three fixed
// rows, the text, the picture or a mark, and the sign-up line.
void UIHomeViewCell::initWithZiViImagePath(const StatusLayout& in) {
  actionType_ = in.withType;
  setFrame(CGRectMake(15, 10, kWidth, 160));
  auto globe = NSGlobe::getEngine();
  const bool PM = globe->showStatusPicture();
  const bool day = globe->getCurThemeSelect() == 1;
  const auto textFont = globe->textFont();

  CGFloat U = 0;
  if (globe->showUserHead()) {
    // The head downloads only when curNetStatus() is 1; otherwise only a cached head shows.
    addRoundHead(CGRectMake(0, 0, 50, 50), in.head, globe->curNetStatus() == 1);
    U = 50;
  }
  addActivityLike(CGRectMake(238, 0, 52, 21), in.haveLiked, in.likeCount, false);
  auto time = addActivityTime(in.time, 52);
  addActivityName(in, U, time->frame().size.width);

  auto card = std::make_shared<UIImageView>(CGRectMake(U / 2, 30, 277, 279));
  card->setTag(kActivityCardTag);
  card->setImage(UIImage::imageNamed(themed("activityFrame", day)));
  card->setUserInteractionEnabled(true);
  addSubview(card);
  sendSubviewToBack(card);
  const std::string captions[] = {"活动主题：", "活动时间：", "活动地址："};
  const std::string values[] = {"宝宝聚餐", "7月25日12：00", std::string(kActivityAddress)};
  const long captionTags[] = {100, 102, 104};
  const long dotTags[] = {101, 103, 98};
  const long valueTags[] = {105, 106, 107};
  for (int i = 0; i < 3; ++i) {
    // Rows sit at 10, 38 and 66, each with its dotted rule 18 below the caption.
    CGFloat y = 10 + 28 * i;
    auto caption = plainLabel(CGRectMake(15, y, 75, 20), captions[i]);
    caption->setTag(captionTags[i]);
    caption->setFont(UIFont::systemFontOfSize(14));
    caption->setTextColor(activityPink());
    card->addSubview(caption);
    auto value = plainLabel(CGRectMake(90, y, 170, 20), values[i]);
    value->setTag(valueTags[i]);
    value->setFont(UIFont::systemFontOfSize(14));
    if (!day) value->setTextColor(UIBkImageView::getFontColor());
    card->addSubview(value);
    auto dots = plainLabel(CGRectMake(15, y + 18, 247, 10), std::string(kDots));
    dots->setTag(dotTags[i]);
    dots->setTextColor(activityPink());
    card->addSubview(dots);
  }

  // The text starts at 115, under the three rows, and may run to 60 lines.
  CGFloat h = cappedTextHeight(in.content, textFont, 250);
  auto text = plainLabel(CGRectMake(20, 115, 250, h), in.content);
  text->setTag(kTextTag);
  text->setFont(textFont);
  text->setNumberOfLines(60);
  if (!day) text->setTextColor(UIBkImageView::getFontColor());
  card->addSubview(text);

  CGFloat B = 115 + h;
  const bool ownPicture = !in.picUrl.empty();
  if (PM && ownPicture) {
    picBtn_ = makePictureButton(CGPointMake(20, 115 + h), in.picUrl, true);
    picBtn_->setTag(kPictureTag);
    picBtn_->layer()->setBorderWidth(1);
    picBtn_->layer()->setBorderColor(borderGrey()->CGColor());
    CGRect f = picBtn_->frame();
    // Centred in the 250-point text column that starts at 20.
    f.origin.x = (250 - f.size.width) / 2 + 20;
    picBtn_->setFrame(f);
    card->addSubview(picBtn_);
    B += f.size.height;
  } else if (ownPicture || (!PM && !in.retweets.empty())) {
    addPictureMark(time, viewWithTag(kNameTag), viewWithTag(kVerifiedTag));
  }

  auto signUp = plainLabel(CGRectMake(80, B + 10, 170, 30), "已报名：10人");
  signUp->setTag(kSignUpTag);
  signUp->setTextAlignment(UITextAlignmentRight);
  signUp->setTextColor(activityPink());
  card->addSubview(signUp);
  CGRect c = card->frame();
  card->setFrame(CGRectMake(c.origin.x, c.origin.y, c.size.width, B + 55));
  // Card and row end 55 below the text or picture; for example, a 40-point text with no picture
  // gives B 155 and a 210-point row.
  setFrame(CGRectMake(15, 10, kWidth, B + 55));
}

CGFloat UIHomeViewCell::getZiViActionHeightForCellRowAtIndexPath(
    NSIndexPath indexPath, const StatusPtr& item, int num, ListKind,
    const std::weak_ptr<UIHomeViewCellDelegate>&, bool, bool isShowAd) {
  // Estimates from the text alone: its height plus 220, or plus 270 when a picture would show.
  if (isMoreRow(indexPath, num, isShowAd)) return kMoreRowHeight;
  if (!item) return 0;
  auto globe = NSGlobe::getEngine();
  CGFloat H = cappedTextHeight(item->text, globe->textFont(), 250);
  return globe->showStatusPicture() && !item->thumbnailPic.empty() ? H + 270 : H + 220;
}

// ---- the activity circle status --------------------------------------------------------------

std::shared_ptr<UIHomeViewCell> UIHomeViewCell::initWithZiViQuanItem(
    const StatusPtr& item, std::weak_ptr<UIHomeViewCellDelegate> delegate, ListKind actionType,
    NSIndexPath index, bool picIsInLeft, bool retweent, bool startDownload) {
  auto view = std::make_shared<UIHomeViewCell>(CGRectMake(15, 10, kWidth, 160));
  // A null item gives a blank 160-high view. Otherwise the StatusLayout from takeItem drives
  // initWithZiViQuanImagePath.
  if (!item) return view;
  StatusLayout in = view->takeItem(item, std::move(delegate), actionType, index, picIsInLeft,
                                   retweent, startDownload);
  view->setPicInLeft(picIsInLeft);
  view->initWithZiViQuanImagePath(in);
  return view;
}

// What the activity circle status layout's steps share: the reader's settings, the card the
// row draws in, the text column's width and the bottom so far.
struct UIHomeViewCell::QuanRun {
  // in and globe are references, so a QuanRun must not outlive the layout call that builds it.
  const StatusLayout& in;
  NSGlobe& globe;
  bool PM;  // the reader shows pictures
  bool day;
  std::shared_ptr<UIFont> textFont, fromFont;
  CGFloat S;  // the text column's width
  std::shared_ptr<UIImageView> card;
  // Y is the bottom so far, in the card's coordinates. layoutQuanText sets it, and each later step
  // reads and advances it.
  CGFloat Y = 0;
};

void UIHomeViewCell::initWithZiViQuanImagePath(const StatusLayout& in) {
  actionType_ = in.withType;
  setFrame(CGRectMake(15, 10, kWidth, 160));
  auto globe = NSGlobe::getEngine();
  QuanRun run{in,
              *globe,
              globe->showStatusPicture(),
              globe->getCurThemeSelect() == 1,
              globe->textFont(),
              globe->fromFont(),
              globe->showUserHead() ? CGFloat(250) : CGFloat(275)};
  // The steps must run in this order: addQuanCard creates run.card, which the others fill, and
  // layoutQuanText sets run.Y, which the repost box and the counts build on.
  auto time = addQuanCard(run);
  layoutQuanText(run, time);
  const Status* item = status().get();
  const Status* re = item ? item->retweetedStatus.get() : nullptr;
  // The repost box needs needRetShow_, the layout's Withflag and a reposted status on the item.
  if (needRetShow_ && in.Withflag && re) layoutQuanRepost(run, *re);
  addQuanCounts(run);

  // The card ends 15 below the last content, plus 20 for the count row; for example, Y 178 with
  // counts gives 213.
  CGFloat height = run.Y + 15 + ((in.retweetsCount || in.commentsCount) ? 20 : 0);
  CGRect c = run.card->frame();
  run.card->setFrame(CGRectMake(c.origin.x, c.origin.y, c.size.width, height));
  // A day card under 60 uses the low frame, and a night card uses the night frame. A taller day
  // card keeps the frame set in addQuanCard.
  if (height < 60 && run.day)
    run.card->setImage(UIImage::imageNamed("activityFrameLow"));
  else if (!run.day)
    run.card->setImage(UIImage::imageNamed("activityFrame_theme1"));
  CGRect f = frame();
  setFrame(CGRectMake(f.origin.x, f.origin.y, f.size.width, height));
}

// The head, time, like area and name above the card, and the card behind them; the time label.
std::shared_ptr<UILabel> UIHomeViewCell::addQuanCard(QuanRun& run) {
  const StatusLayout& in = run.in;
  const bool heads = run.globe.showUserHead();
  const CGFloat M = heads ? 50 : 0;
  // No like area on these three list kinds, so the time reaches the row's right end.
  const bool like = !listKindIn(
      actionType_, {ListKind::FansStatusWall, ListKind::RoDuda, ListKind::TopicTimeline});
  // The head always asks to download when it is not cached, unlike the activity card.
  if (heads) addRoundHead(CGRectMake(-10, 0, 50, 50), in.head, true);
  auto time = addActivityTime(in.time, like ? 52 : 0);
  if (like) addActivityLike(CGRectMake(240, 0, 52, 21), in.haveLiked, in.likeCount, false);
  addActivityName(in, M, time->frame().size.width);

  // The card is S + 27 wide: 277 at x 15 with heads, 302 at x -10 without.
  run.card = std::make_shared<UIImageView>(CGRectMake(M / 2 - 10, 30, run.S + 27, 279));
  run.card->setTag(kItemFrameTag);
  run.card->setImage(UIImage::imageNamed(themed("activityFrame", run.day)));
  run.card->setUserInteractionEnabled(true);
  addSubview(run.card);
  sendSubviewToBack(run.card);
  return time;
}

// The own picture (or its mark beside the time) and the text around it; the bottom follows.
void UIHomeViewCell::layoutQuanText(QuanRun& run, const std::shared_ptr<UILabel>& time) {
  const StatusLayout& in = run.in;
  const CGFloat S = run.S;
  const bool ownPicture = !in.picUrl.empty();
  // Same picture-or-mark rule as the activity card, but with a white border.
  if (run.PM && ownPicture) {
    picBtn_ = makePictureButton(CGPointMake(20, 10), in.picUrl, true);
    picBtn_->setTag(kPictureTag);
    picBtn_->layer()->setBorderWidth(1);
    picBtn_->layer()->setBorderColor(UIColor::whiteColor()->CGColor());
  } else if (ownPicture || (!run.PM && !in.retweets.empty())) {
    addPictureMark(time, viewWithTag(kNameTag), viewWithTag(kVerifiedTag));
  }
  auto text = makeStatusText(CGRectMake(20, 10, S, 100), in.content, run.textFont, run.day);
  CGFloat H;
  if (picBtn_) {
    CGRect pf = picBtn_->frame();
    if (picInLeft_) {
      text->setDrawType(UIDrawLabel::kPictureLeft);
      pf.origin.x = 20;
    } else {
      // At the right end of the text column.
      text->setDrawType(UIDrawLabel::kPictureRight);
      pf.origin.x = S - 30;
    }
    // At least 100 high, or the picture's height when that is taller, so the text can wrap around
    // the picture.
    text->setFrame(CGRectMake(20, 10, S, pf.size.height >= 100 ? pf.size.height : 100));
    text->setImgSize(pf.size);
    H = text->getContentHeight();
    // When drawType() is 3 or more, the picture moves down by the label's imgStart.
    if (text->drawType() >= 3) pf.origin.y += text->imgStart().y;
    picBtn_->setFrame(pf);
    run.card->addSubview(text);
    run.card->addSubview(picBtn_);
  } else {
    H = cappedTextHeight(in.content, run.textFont, S);
    text->setFrame(CGRectMake(20, 10, S, H));
    run.card->addSubview(text);
  }
  // Truncated to whole points, so the bottom sits 10 below the text.
  run.Y = std::trunc(H + 10);
}

// The repost box under the text: its author, text, picture and counts; the bottom follows.
void UIHomeViewCell::layoutQuanRepost(QuanRun& run, const Status& re) {
  const StatusLayout& in = run.in;
  const CGFloat S = run.S, Y = run.Y;
  const bool day = run.day;
  const auto& textFont = run.textFont;
  const auto& fromFont = run.fromFont;
  UIImageView& card = *run.card;
  const bool reCounts = re.retweetsCount || re.commentsCount;
  // The comment's height at S-20, at least one line, plus 20; 17 against a 20-point line height
  // gives 40.
  CGFloat C =
      std::max(cappedTextHeight(in.comment, textFont, S - 20), run.globe.getLineHeight()) + 20;
  // Extra box height for the count row: 18 when the repost has counts, 6 otherwise.
  const CGFloat Cy = reCounts ? 18 : 6;
  // The box, text and picture are found by tag and made only once, so a repeat layout reuses them.
  auto box = std::dynamic_pointer_cast<UIImageView>(card.viewWithTag(kRepostBoxTag));
  if (!box) {
    box = std::make_shared<UIImageView>(CGRectZero);
    box->setImage(repostBubble(day));
    box->setTag(kRepostBoxTag);
    card.addSubview(box);
  }
  // C + Cy + 18 assumes an author line; without one, the 18 is taken back below.
  box->setFrame(CGRectMake(13, Y, S, C + Cy + 18));
  CGFloat U, a;
  if (!in.withComName.empty()) {
    auto author = MyLabel::initWithFrame(CGRectMake(20, Y + 18, S - 20, 20));
    author->setTag(kRepostAuthorTag);
    author->setDelegate(std::static_pointer_cast<MyLabelDelegate>(self<UIHomeViewCell>()));
    author->setTextFont(run.globe.nameFont());
    author->setTextColor(run.globe.getThemeColor());
    author->setBackgroundColor(UIColor::clearColor());
    author->setText("@" + in.withComName);
    card.addSubview(author);
    // The author line at Y+18 pushes the text down to Y+38; a keeps its 20 points for the box
    // height.
    U = Y + 38;
    a = 20;
  } else {
    U = Y + 18;
    a = 0;
    CGRect b = box->frame();
    box->setFrame(CGRectMake(b.origin.x, b.origin.y, b.size.width, b.size.height - 18));
  }
  auto reText = std::dynamic_pointer_cast<UIDrawLabel>(card.viewWithTag(kRepostTextTag));
  if (!reText) {
    reText = std::make_shared<UIDrawLabel>(CGRectMake(20, U, S - 20, C - 20));
    reText->setTag(kRepostTextTag);
    if (auto item = status()) reText->setHttpLinkTypes(item->httpLinkTypes);
    reText->setLabelDelegate(cellDelegate_);
    reText->setBackgroundColor(UIColor::clearColor());
    reText->setText(in.comment);
    reText->setFont(textFont);
    reText->setTextColor(day ? UIColor::grayColor() : UIBkImageView::getFontColor());
    card.addSubview(reText);
  }
  CGFloat D;
  // Without a shown picture the text takes C-20. With one, the text wraps beside the picture, at
  // least 50 high, and the box is resized to the measured height.
  if (!run.PM || in.retweets.empty()) {
    D = C - 20;
  } else {
    if (!rePicBtn_) {
      rePicBtn_ = makePictureButton(CGPointMake(20, U), in.retweets, false);
      rePicBtn_->layer()->setBorderWidth(1);
      rePicBtn_->layer()->setBorderColor(borderGrey()->CGColor());
      card.addSubview(rePicBtn_);
    }
    reText->setDrawType(UIDrawLabel::kPictureLeft);
    reText->setFrame(CGRectMake(20, U, S - 20, C - 20 > 50 ? C - 20 : 50));
    reText->setImgSize(rePicBtn_->frame().size);
    D = reText->getContentHeight();
    CGRect b = box->frame();
    box->setFrame(CGRectMake(b.origin.x, b.origin.y, b.size.width, Cy + a + D + 18));
    card.bringSubviewToFront(rePicBtn_);
  }
  const CGFloat y = std::trunc(U + D);
  // A count ending at `right`, its icon before it; where a count before them may end.
  auto addCount = [&](int count, CGFloat right, long countTag, long iconTag,
                      std::string_view picture) {
    CGFloat w = textWidth(std::to_string(count), fromFont, S);
    auto label = countLabel(CGRectMake(right - w, y, w, 18), count, fromFont, day);
    label->setTag(countTag);
    card.addSubview(label);
    auto icon = iconView(CGRectMake(right - w - 20, U + D + 1, 14, 14), picture);
    icon->setTag(iconTag);
    card.addSubview(icon);
    return icon->frame().origin.x - 5;
  };
  CGFloat G = S;
  // Comments end at S, and reposts end 5 left of the comment icon. A count already tagged on the
  // card is not added again.
  if (re.commentsCount && !card.viewWithTag(kRepostCommentCountTag))
    G = addCount(re.commentsCount, S, kRepostCommentCountTag, kRepostCommentIconTag,
                 day ? "reComment.png" : "comments_theme1.png");
  if (re.retweetsCount && !card.viewWithTag(kRepostRetweetCountTag))
    addCount(re.retweetsCount, G, kRepostRetweetCountTag, kRepostRetweetIconTag,
             day ? "reRetweet.png" : "retweet_theme1.png");
  // For example, Y 100, C 40, counts, an author and no picture put the box at 100 to 176, the text
  // at 138, the counts at 158, and the next bottom at 178.
  run.Y = y + (reCounts ? 20 : 6);
}

// The own comment and repost counts at the card's bottom right.
void UIHomeViewCell::addQuanCounts(const QuanRun& run) {
  const StatusLayout& in = run.in;
  const CGFloat Y = run.Y;
  const bool day = run.day;
  const auto& fromFont = run.fromFont;
  // Comments end at S+10, and reposts end 40 left of the comment label. For example, S 250 and a
  // comment count 14 wide put it at 246–260, its icon at 224, and the reposts ending at 206.
  const CGFloat R = std::trunc(run.S + 10);
  CGFloat E = R;
  if (in.commentsCount) {
    CGFloat w = textWidth(std::to_string(in.commentsCount), fromFont, 240);
    auto label = countLabel(CGRectMake(R - w, Y + 5, w, 18), in.commentsCount, fromFont, day);
    label->setTag(kCommentCountTag);
    run.card->addSubview(label);
    auto icon =
        iconView(CGRectMake(R - w - 22, Y + 5, 19, 18), day ? "comments.png" : "comments_theme1");
    icon->setTag(kCommentIconTag);
    run.card->addSubview(icon);
    E = std::trunc(R - w - 40);
  }
  if (in.retweetsCount) {
    CGFloat v = textWidth(std::to_string(in.retweetsCount), fromFont, 240);
    auto label = countLabel(CGRectMake(E - v, Y + 5, v, 18), in.retweetsCount, fromFont, day);
    label->setTag(kRetweetCountTag);
    run.card->addSubview(label);
    auto icon =
        iconView(CGRectMake(E - v - 22, Y + 5, 19, 18), day ? "retweet.png" : "retweet_theme1");
    icon->setTag(kRetweetIconTag);
    run.card->addSubview(icon);
  }
}

// Estimates from the status alone: the text wraps around a picture when pictures are on and there
// is a thumbnail, otherwise it is plain capped text, then 70 is added. A repost counts only when
// retweent is set, and own counts add 20.
CGFloat UIHomeViewCell::getZiViQuanHeightForCellRowAtIndexPath(
    NSIndexPath indexPath, const StatusPtr& item, int num, ListKind,
    const std::weak_ptr<UIHomeViewCellDelegate>&, bool retweent, bool isShowAd) {
  if (isMoreRow(indexPath, num, isShowAd)) return kMoreRowHeight;
  if (!item) return 0;
  auto globe = NSGlobe::getEngine();
  const bool PM = globe->showStatusPicture();
  const auto font = globe->textFont();
  const CGFloat W = globe->showUserHead() ? 250 : 275;
  CGFloat H = PM && !item->thumbnailPic.empty()
                  ? UIDrawLabel::getContentHeightByText(item->text, W, font)
                  : cappedTextHeight(item->text, font, W);
  CGFloat height = H + 70;
  if (const auto& re = item->retweetedStatus; re && retweent) {
    const bool reCounts = re->retweetsCount || re->commentsCount;
    CGFloat r = PM && !re->thumbnailPic.empty()
                    ? UIDrawLabel::getContentHeightByText(re->text, W - 20, font)
                    : cappedTextHeight(re->text, font, W - 20);
    // For example, a 30-point repost text with no counts adds 20 + 38 + 10 = 68, or 48 when the
    // repost is delected.
    if (!reCounts) r -= 10;
    height += r + 38 + (reCounts ? 20 : 10);
    if (re->delected) height -= 20;
  }
  if (item->retweetsCount || item->commentsCount) height += 20;
  return height;
}

// ---- small handlers --------------------------------------------------------------------------

void UIHomeViewCell::showDetailInfo(const Value&) {
  // Opens the product link through the delegate, only when the item is a product and the delegate
  // answers openURL:.
  auto product = std::dynamic_pointer_cast<NSProduct>(weiboitem_);
  auto d = cellDelegate();
  if (product && d && d->respondsToSelector("openURL:")) d->openURL(product->productLink);
}

// Raises the view tagged kPriceButtonTag above its siblings in the delegate's content view.
// Nothing happens when the delegate, its content view or that view is missing.
void UIHomeViewCell::bringProductFront() {
  auto d = cellDelegate();
  if (!d || !d->respondsToSelector("getSuperContentView")) return;
  if (auto content = d->getSuperContentView())
    if (auto price = content->viewWithTag(kPriceButtonTag)) content->bringSubviewToFront(price);
}
