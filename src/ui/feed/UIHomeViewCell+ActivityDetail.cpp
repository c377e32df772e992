// The detail re-layouts of the activity card (reloadZiViActionCell) and of the recommendation
// card (reloadTuiJianCell): the list row's views, found by tag, turned into the detail form.
#include <algorithm>

#include "Common/Additions/UIImage+Additions.h"
#include "UIKit/NSString+UIKit.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "core/NSGlobe.h"
#include "core/UIBkImageView.h"
#include "model/NSProduct.h"
#include "net/http/HXHTTPRequest.h"
#include "ui/feed/UIHomeViewCell.h"
#include "ui/feed/UIZMLabel.h"
#include "ui/framework/UIButtonView.h"
#include "ui/framework/UIYBImage.h"

namespace {

// Removes every view with this tag under root, one at a time, until none is left. viewWithTag can
// return the root itself when the root carries the tag, and removing the root from its superview
// would not stop the search from finding it again, so the loop stops there instead of spinning.
void removeAllTagged(UIView& root, long tag) {
  while (auto v = root.viewWithTag(tag)) {
    if (v.get() == &root) return;
    v->removeFromSuperview();
  }
}

// A null view is ignored, so callers can pass viewWithTag results directly. Only the y origin
// moves; the size is kept.
void moveBy(const std::shared_ptr<UIView>& v, CGFloat dy) {
  if (!v) return;
  CGRect f = v->frame();
  v->setFrame(CGRectMake(f.origin.x, f.origin.y + dy, f.size.width, f.size.height));
}

// The picture fitted to the width (scaled down when wider) and its shown size.
std::shared_ptr<UIImage> fittedToWidth(const std::shared_ptr<UIImage>& image, CGFloat width,
                                       CGSize& size) {
  // A picture no wider than the width is returned as it is, with its own size. A wider one is
  // scaled keeping its aspect: for example, 490 × 300 at width 245 asks for 245 × 150. If scaling
  // fails, the original picture and its original size are kept.
  size = image->size();
  if (size.width <= width) return image;
  auto scaled = UIHomeViewCell::processImage(image, width, width * size.height / size.width);
  if (!scaled) return image;
  size = UIYBImage::ybsize(scaled);
  return scaled;
}

}  // namespace

// The steps run in order, each placing its view below the last. The text's bottom becomes C, the
// picture pushes C down by its height, and the address row sits at C without moving it. With text
// 100 high, C is 180; a 150-high picture makes it 330; the default sign-up 30 gives a card 420
// high and a cell 450 high.
void UIHomeViewCell::reloadZiViActionCell() {
  auto item = std::dynamic_pointer_cast<Status>(weiboitem());
  if (!item) return;
  auto card = showActivityDetailTitle();
  if (!card) return;
  // The head step dereferences imgView_, so it runs only when that view exists.
  if (NSGlobe::getEngine()->showUserHead() && imgView_) showActivityDetailHead(*item);
  CGFloat C = showActivityDetailText(*item, *card);
  C = showActivityDetailPicture(*item, *card, C);
  placeActivityDetailAddress(*card, C);

  // 10. The sign-up line and the heights.
  CGFloat signUp = 30;
  // Without a sign-up line, 30 stands in for its height.
  if (auto line = viewWithTag(kSignUpTag)) {
    CGRect f = line->frame();
    line->setFrame(CGRectMake(f.origin.x, C + 30, f.size.width, f.size.height));
    signUp = f.size.height;
  }
  CGFloat height = C + 30 + signUp + 30;
  CGRect c = card->frame();
  card->setFrame(CGRectMake(c.origin.x, c.origin.y, c.size.width, height));
  CGRect f = frame();
  setFrame(CGRectMake(f.origin.x, f.origin.y, f.size.width, height + 30));
}

// Always removes the list-only views and restyles the theme and address labels. It returns null
// when there is no card, and the reload then stops.
std::shared_ptr<UIView> UIHomeViewCell::showActivityDetailTitle() {
  // 1. What only the list shows goes.
  if (goodBtnView_) {
    goodBtnView_->removeFromSuperview();
    goodBtnView_.reset();
  }
  for (long tag : {kPictureMarkTag, kGifBadgeTag, 98L, 100L, 101L, 102L, 103L})
    removeAllTagged(*this, tag);

  // 2, 3. The theme centred, the address signed at the right.
  if (auto theme = viewWithTag(105)) {
    CGRect f = theme->frame();
    theme->setFrame(CGRectMake(25, f.origin.y, 240, f.size.height));
    if (auto label = std::dynamic_pointer_cast<UILabel>(theme))
      label->setTextAlignment(UITextAlignmentCenter);
  }
  // Retagging the address means a second reload no longer finds tag 107, so the "--" prefix is
  // added only once.
  if (auto address = std::dynamic_pointer_cast<UILabel>(viewWithTag(107))) {
    address->setTag(kActivitySignedTag);
    CGRect f = address->frame();
    address->setFrame(CGRectMake(25, f.origin.y, 240, f.size.height));
    address->setText("--" + address->text());
    address->setFont(UIFont::systemFontOfSize(14));
    address->setTextAlignment(UITextAlignmentRight);
  }

  // 4. The dotted rule under the theme, once.
  auto card = viewWithTag(kActivityCardTag);
  if (!card) return nullptr;
  // The rule is checked by its tag, so reloading does not stack more rules.
  if (!viewWithTag(kActivityRuleTag)) {
    auto theme = viewWithTag(105);
    CGFloat y = (theme ? theme->frame().origin.y : 0) + 35;
    auto rule = std::make_shared<UILabel>(CGRectMake(25, y, 240, 30));
    rule->setBackgroundColor(UIColor::clearColor());
    rule->setTag(kActivityRuleTag);
    rule->setText(std::string(58, '.'));
    rule->setTextColor(UIColor::colorWithRed(234.0 / 255, 90.0 / 255, 139.0 / 255, 1));
    card->addSubview(rule);
  }
  return card;
}

void UIHomeViewCell::showActivityDetailHead(const Status& item) {
  // 5. The head from the cache, else downloaded again.
  const std::string head = item.user ? std::string(item.user->profileImageUrl) : std::string();
  if (auto cached = cachedImage(head)) {
    imgView_->setImage(getHeadImage(cached));
    return;
  }
  // Any earlier head download is cancelled first, so only the latest request stays with the cell.
  if (request_) {
    request_->clearDelegatesAndCancel();
    request_.reset();
  }
  request_ = startPictureDownload(head, &UIHomeViewCell::finish, "finish:", true);
}

// Returns where the next block starts. It returns 80 when there is no text view; otherwise it
// returns the text's bottom, 80 plus its height measured at width 250. Empty text measures 0.
CGFloat UIHomeViewCell::showActivityDetailText(const Status& item, UIView& card) {
  // 6. The whole text with its links.
  auto old = viewWithTag(kTextTag);
  if (!old) return 80;
  auto globe = NSGlobe::getEngine();
  const auto textFont = globe->textFont();
  const std::string text = item.text.str();
  CGFloat h = text.empty() ? 0 : sizeWithFont(text, textFont, CGSizeMake(250, 10000)).height;
  CGRect f = CGRectMake(old->frame().origin.x, 80, 250, h);
  auto label = std::dynamic_pointer_cast<UIZMLabel>(old);
  // A plain text view is replaced by a UIZMLabel with links, added to the card. A label already
  // made by an earlier reload only gets the new text and frame.
  if (!label) {
    label = std::make_shared<UIZMLabel>(f);
    label->setTag(kTextTag);
    label->setDelegate(
        std::static_pointer_cast<MyLabelDelegate>(weakSelf<UIHomeViewCell>().lock()));
    label->setNeedHyperlink(true);
    label->setBackgroundColor(UIColor::clearColor());
    label->setTextColor(globe->getCurThemeSelect() == 1 ? UIColor::blackColor()
                                                        : UIBkImageView::getFontColor());
    label->setTextFont(textFont);
    label->setModifyText(text);
    card.addSubview(label);
    label->setNeedsDisplay();
    old->removeFromSuperview();
  } else {
    label->setModifyText(text);
    label->setFrame(f);
  }
  return h + 80;
}

CGFloat UIHomeViewCell::showActivityDetailPicture(const Status& item, UIView& card, CGFloat C) {
  // 7, 8. The medium-size picture, centred.
  auto button = std::dynamic_pointer_cast<UIButtonView>(viewWithTag(kPictureTag));
  // With no picture button and no thumbnail, nothing is added and C comes back unchanged.
  if (!button && item.thumbnailPic.empty()) return C;
  if (!button) {
    button = std::make_shared<UIButtonView>(CGRectMake(0, C, 50, 50));
    button->setImage(UIImage::imageNamed("loadImg.png"));
    button->setTag(kPictureTag);
    button->addTarget(
        selector(weakSelf<UIHomeViewCell>(), &UIHomeViewCell::tapAction, "tapAction:"),
        UIControlEventTouchUpInside);
    button->layer()->setBorderWidth(1);
    button->layer()->setBorderColor(
        UIColor::colorWithRed(182.0 / 255, 182.0 / 255, 182.0 / 255, 1)->CGColor());
    card.addSubview(button);
    picBtn_ = button;
  }
  // The medium picture is preferred; the thumbnail address is used when there is none.
  const std::string address = (item.bmiddlePic.empty() ? item.thumbnailPic : item.bmiddlePic).str();
  CGSize size = button->frame().size;
  if (auto cached = cachedImage(address)) {
    button->setImage(fittedToWidth(cached, 245, size));
  } else {
    // While the medium picture downloads, a cached thumbnail is shown at its own size. Otherwise
    // the button keeps its current frame size.
    if (auto thumbnail = cachedImage(item.thumbnailPic)) {
      button->setImage(thumbnail);
      size = thumbnail->size();
    }
    if (picRequest_) {
      picRequest_->clearDelegatesAndCancel();
      picRequest_.reset();
    }
    picRequest_ =
        startPictureDownload(address, &UIHomeViewCell::midpicFinish, "midpicFinish:", true);
  }
  // Centred in a 245-wide column starting at 15: a 200-wide picture lands at x 37.5.
  button->setFrame(CGRectMake((245 - size.width) / 2 + 15, C, size.width, size.height));
  return C + size.height;
}

void UIHomeViewCell::placeActivityDetailAddress(UIView& card, CGFloat C) {
  // 9. The address row with its button, once.
  auto address = viewWithTag(104);
  if (!address) return;
  CGRect f = address->frame();
  address->setFrame(CGRectMake(15, C, f.size.width, f.size.height));
  // The pin is looked for inside the address row, so it is added only once. Interaction is enabled
  // on the row and the card so the pin can receive taps.
  if (address->viewWithTag(kAddressButtonTag)) return;
  auto pin = UIButton::buttonWithType(UIButtonType::Custom);
  pin->setFrame(CGRectMake(220, 0, 21, 29));
  pin->setTag(kAddressButtonTag);
  pin->setImage(UIImage::imageNamed("addressBtn"), UIControlStateNormal);
  pin->addTarget(
      selector(weakSelf<UIHomeViewCell>(), &UIHomeViewCell::addRessAction, "addRessAction:"),
      UIControlEventTouchUpInside);
  address->setUserInteractionEnabled(true);
  address->addSubview(pin);
  card.setUserInteractionEnabled(true);
}

// Only the picture step depends on picBtn_. The price step runs for any product that has a content
// view.
void UIHomeViewCell::reloadTuiJianCell() {
  auto product = std::dynamic_pointer_cast<NSProduct>(weiboitem());
  if (!product) return;
  auto self = weakSelf<UIHomeViewCell>();

  // 1-4. The large picture, centred; the card grows by what it adds.
  if (picBtn_) {
    const std::string address = product->imageBPath;
    // A is the button's height before the change. E is how much the cell and item frame grow (or
    // shrink, when the new size is smaller). For example, 100 to 180 gives E 80, and the time,
    // text and tag 115 views move down by 80. Without a cached picture the size is unchanged, so E
    // is 0.
    const CGFloat A = picBtn_->frame().size.height;
    CGSize size = picBtn_->frame().size;
    if (auto cached = cachedImage(address)) {
      picBtn_->setImage(fittedToWidth(cached, 270, size));
    } else {
      if (picRequest_) {
        picRequest_->clearDelegatesAndCancel();
        picRequest_.reset();
      }
      picRequest_ =
          startPictureDownload(address, &UIHomeViewCell::midpicFinish, "midpicFinish:", true);
    }
    CGRect f = picBtn_->frame();
    picBtn_->setFrame(CGRectMake((270 - size.width) / 2 + 10, f.origin.y, size.width, size.height));
    const CGFloat E = size.height - A;
    for (const auto& grown :
         {viewWithTag(kItemFrameTag), std::static_pointer_cast<UIView>(self.lock())}) {
      if (!grown) continue;
      CGRect g = grown->frame();
      grown->setFrame(CGRectMake(g.origin.x, g.origin.y, g.size.width, g.size.height + E));
    }
    for (long tag : {kTimeTag, kTextTag, 115L}) moveBy(viewWithTag(tag), E);
  }

  // 5, 6. The price button in the list's content view.
  auto d = cellDelegate();
  // The content view is asked for only when the delegate answers getSuperContentView; without it
  // no price button is made.
  auto content =
      d && d->respondsToSelector("getSuperContentView") ? d->getSuperContentView() : nullptr;
  if (!content) return;
  // No price is shown for sub-select type 9, or for type 8 when the product is not in the
  // recommendations.
  const bool noPrice = subSelectType() == 9 || (subSelectType() == 8 && !product->isInTuiJian);
  if (!noPrice && !content->viewWithTag(kPriceButtonTag)) {
    auto price = UIButton::buttonWithType(UIButtonType::Custom);
    price->setTag(kPriceButtonTag);
    price->setFrame(CGRectMake(200, 240, 107, 26));
    if (auto bk = UIImage::imageNamed("showInfoBk"))
      price->setBackgroundImage(bk->stretchableImageWithLeftCapWidth(60, 2), UIControlStateNormal);
    price->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    auto font = UIFont::systemFontOfSize(11);
    price->titleLabel()->setFont(font);
    price->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Left);
    const std::string title = "   ¥" + product->salePrice;
    price->setTitle(title, UIControlStateNormal);
    price->addTarget(selector(self, &UIHomeViewCell::showDetailInfo, "showDetailInfo:"),
                     UIControlEventTouchUpInside);
    // The width is the title width plus 62, and the button is kept right-aligned at 307. A 40-wide
    // title gives R 102 and x 205, with the 52-wide mark at x 50 filling its right end.
    CGFloat R = sizeWithFont(title, font, CGSizeMake(1000, 26)).width + 62;
    price->setFrame(CGRectMake(307 - R, 240, R, 26));
    auto mark = std::make_shared<UIImageView>(CGRectMake(R - 52, 0, 52, 26));
    mark->setImage(UIImage::imageNamed("showInDetail"));
    mark->setUserInteractionEnabled(false);
    price->addSubview(mark);
    content->addSubview(price);
  }
  // Raised on every reload, including when the button already existed.
  if (auto price = content->viewWithTag(kPriceButtonTag)) content->bringSubviewToFront(price);
}
