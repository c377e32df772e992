// The video status item: the status scheme without head, time or own counts, with a like
// button in every list and a play badge on the picture.
#include <algorithm>
#include <cmath>

#include "UIKit/NSString+UIKit.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITapGestureRecognizer.h"
#include "core/NSGlobe.h"
#include "core/UIBkImageView.h"
#include "ui/feed/UIHomeViewCell.h"
#include "ui/feed/UIHomeViewCellShared.h"
#include "ui/framework/UIButtonView.h"

using namespace home_cell;

namespace {

// Gives a view a 2-point white border and a faint black shadow with no offset. layoutRepost sets
// the same style by hand on the repost picture in video mode.
void whiteFramed(UIView& view) {
  view.layer()->setBorderWidth(2);
  view.layer()->setBorderColor(UIColor::whiteColor()->CGColor());
  view.layer()->setShadowOpacity(0.2f);
  view.layer()->setShadowOffset(CGSizeMake(0, 0));
  view.layer()->setShadowColor(UIColor::blackColor()->CGColor());
}

}  // namespace

// A null item returns a default-constructed cell with nothing laid out.
std::shared_ptr<UIHomeViewCell> UIHomeViewCell::initWithVideoItem(
    const StatusPtr& item, std::weak_ptr<UIHomeViewCellDelegate> delegate, ListKind actionType,
    NSIndexPath index, bool picIsInLeft, bool retweent, bool startDownload) {
  auto view = std::make_shared<UIHomeViewCell>();
  if (item)
    view->initWithVideoPath(view->takeItem(item, std::move(delegate), actionType, index,
                                           picIsInLeft, retweent, startDownload));
  return view;
}

// Follows the status scheme, but the name starts at x 0, the like button is added in every list,
// and there is no time row and no own counts.
void UIHomeViewCell::initWithVideoPath(const StatusLayout& in) {
  setActionType(in.withType);
  setFrame(CGRectMake(15, 10, kWidth, 160));
  auto globe = NSGlobe::getEngine();
  const bool PM = globe->showStatusPicture();
  const bool day = globe->getCurThemeSelect() == 1;
  const auto nameFont = globe->nameFont();

  addLikeButton(in.haveLiked, in.likeCount);

  const bool ownPicture = !in.picUrl.empty();
  const bool markPicture = ownPicture || (!PM && !in.retweets.empty());
  auto name = makeNameLabel(in.name, 0);
  CGFloat nameWidth =
      in.name.empty() ? 0 : sizeWithFont(in.name, nameFont, CGSizeMake(240, 10000)).width;
  // The name is limited three ways: 210 points with a badge or 230 without; 213 with a picture
  // mark or 238 without, less 15 for a badge; and its measure, made within 240. For example, a
  // verified name with a mark can be at most 198 points wide.
  nameWidth = std::min({nameWidth, CGFloat(in.verification ? 210 : 230),
                        CGFloat(markPicture ? 213 : 238) - (in.verification ? 15 : 0)});
  name->setFrame(CGRectMake(0, 0, nameWidth, 20));
  addSubview(name);

  std::shared_ptr<UIImageView> verified;
  if (in.verification) {
    verified = std::make_shared<UIImageView>(CGRectMake(nameWidth, 5, 15, 12));
    verified->setImage(UIImage::imageNamed("zizaVarify.png"));
    verified->setTag(kVerifiedTag);
    verified->setClipsToBounds(true);
    addSubview(verified);
  }

  // W is the text column's width. A picture takes 50 points plus a 15-point gap, so the column
  // becomes kWidth - 65.
  CGFloat W = kWidth;
  if (PM && ownPicture) {
    auto button = makePictureButton(CGPointMake(0, 30), in.picUrl, true);
    button->setTag(kPictureTag);
    whiteFramed(*button);
    // The play badge covers the button's bounds. Mask 63 sets all six UIViewAutoresizing flags, so
    // the badge follows the button's size.
    auto play = std::make_shared<UIImageView>(button->bounds());
    play->setImage(UIImage::imageNamed("videoPlay"));
    play->setTag(kPlayBadgeTag);
    play->setAutoresizingMask(63);
    button->addSubview(play);
    addSubview(button);
    picBtn_ = button;
    W = kWidth - 50 - 15;
  } else if (markPicture) {
    // If the name or its badge would end within 20 points of 238, both are shifted left by the
    // excess so the mark at 218 fits. For example, an end of 250 moves both 12 points left.
    CGFloat end = CGRectGetMaxX(verified ? verified->frame() : name->frame()) + 20;
    if (end > 238) {
      for (const auto& v :
           {std::static_pointer_cast<UIView>(name), std::static_pointer_cast<UIView>(verified)}) {
        if (!v) continue;
        CGRect f = v->frame();
        f.origin.x -= end - 238;
        v->setFrame(f);
      }
    }
    auto mark = std::make_shared<UIImageView>(CGRectMake(218, name->frame().origin.y + 5, 17, 12));
    mark->setImage(UIImage::imageNamed("pic"));
    mark->setTag(kPictureMarkTag);
    addSubview(mark);
  }

  auto text = std::make_shared<UIDrawLabel>(CGRectMake(0, 30, W, 100));
  text->setTag(kTextTag);
  text->setLabelDelegate(cellDelegate_);
  if (auto item = status()) text->setHttpLinkTypes(item->httpLinkTypes);
  text->setBackgroundColor(UIColor::clearColor());
  text->setText(in.content);
  text->setFont(globe->textFont());
  if (!day) text->setTextColor(UIBkImageView::getFontColor());
  CGFloat H;
  // The picture goes at x 0 on the left, or at W + 15 on the right. The text frame spans the full
  // width so that the label can draw its lines around the picture.
  if (picBtn_) {
    CGRect pf = picBtn_->frame();
    if (picInLeft_) {
      text->setDrawType(UIDrawLabel::kPictureLeft);
      pf.origin.x = 0;
    } else {
      text->setDrawType(UIDrawLabel::kPictureRight);
      pf.origin.x = W + 15;
    }
    picBtn_->setFrame(pf);
    text->setFrame(CGRectMake(0, 30, kWidth, std::max<CGFloat>(pf.size.height, 100)));
    text->setImgSize(pf.size);
    H = text->getContentHeight();
  } else {
    H = cappedTextHeight(in.content, globe->textFont(), W);
    text->setFrame(CGRectMake(0, 30, W, H));
  }
  addSubview(text);
  if (picBtn_) bringSubviewToFront(picBtn_);
  CGFloat Y = std::trunc(H + 30);

  if (needRetShow_ && in.Withflag) Y = layoutRepost(in, 0, Y, true);

  CGRect f = frame();
  f.size.height = Y + 25;
  setFrame(f);
}

// Predicts the video row's height. The more row gets kMoreRowHeight and a null item gets 0. The
// text is measured at the full kWidth and the repost at 250, with nothing added for counts, which
// matches a layout that draws no own counts.
CGFloat UIHomeViewCell::getVideoHeightForCellRowAtIndexPath(
    NSIndexPath indexPath, const StatusPtr& item, int num, ListKind,
    const std::weak_ptr<UIHomeViewCellDelegate>&, bool retweent, bool isShowAd) {
  if (isMoreRow(indexPath, num, isShowAd)) return kMoreRowHeight;
  if (!item) return 0;
  auto globe = NSGlobe::getEngine();
  const bool PM = globe->showStatusPicture();
  const auto font = globe->textFont();
  CGFloat H = PM && !item->thumbnailPic.empty()
                  ? UIDrawLabel::getContentHeightByText(item->text, kWidth, font)
                  : cappedTextHeight(item->text, font, kWidth);
  return H + 50 + (retweent ? repostRowHeight(*item, 250) : 0);
}
