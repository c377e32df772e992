// The detail layout of a status item (reloadCell) and the growth of its picture
// (reloadCellModifyHeight).
#include <algorithm>

#include "Common/Additions/UIImage+Additions.h"
#include "Foundation/NSString.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITapGestureRecognizer.h"
#include "core/NSGlobe.h"
#include "core/UIBkImageView.h"
#include "net/http/HXHTTPRequest.h"
#include "ui/feed/UIHomeViewCell.h"
#include "ui/feed/UIZMLabel.h"
#include "ui/framework/UIButtonView.h"
#include "ui/framework/UIYBImage.h"

namespace {

constexpr CGFloat kDetailWidth = 290;

// The like badge of the header: the list's picture ("goodTag") in the corner, its right end
// fixed.  Its count is read whole: the badge grows to the left for a count that would reach its
// round end (three digits and more), up to a width that leaves the name its room; past that the
// count's font shrinks, to 9 points at the least.
constexpr CGFloat kBadgeRight = 305;
constexpr CGFloat kBadgeLeastWidth = 52;
constexpr CGFloat kBadgeMostWidth = 72;
// The count starts right of the heart and keeps clear of the round end.
constexpr CGFloat kBadgeCountX = 28;
constexpr CGFloat kBadgeCountEnd = 7;
// The round ends' caps of the picture, which do not stretch.
constexpr long kBadgeCap = 25;

// The middle-size picture's address, or the thumbnail's.
std::string pictureAddress(const Status& s) {
  return (s.bmiddlePic.empty() ? s.thumbnailPic : s.bmiddlePic).str();
}

// The picture fitted to the width: scaled down when wider, its size in points.  A picture that
// fits keeps its own size; only a scaled one is made for the screen's scale.
std::shared_ptr<UIImage> fitted(const std::shared_ptr<UIImage>& image, CGFloat width,
                                CGSize& size) {
  size = image->size();
  if (size.width <= width) return image;
  CGFloat height = width * size.height / size.width;
  auto scaled = UIHomeViewCell::processImage(image, width, height);
  size = scaled ? UIYBImage::ybsize(scaled) : CGSizeMake(width, height);
  return scaled ? scaled : image;
}

void removeTagged(UIView& root, long tag) {
  while (auto v = root.viewWithTag(tag)) {
    if (v.get() == &root) return;
    v->removeFromSuperview();
  }
}

void setOrigin(const std::shared_ptr<UIView>& v, CGFloat x, CGFloat y) {
  if (!v) return;
  CGRect f = v->frame();
  v->setFrame(CGRectMake(x, y, f.size.width, f.size.height));
}

std::shared_ptr<UIColor> fontColour(bool day, std::shared_ptr<UIColor> dayColour) {
  return day ? std::move(dayColour) : UIBkImageView::getFontColor();
}

}  // namespace

CGFloat UIHomeViewCell::reloadCellModifyHeight() {
  auto item = status();
  if (!item) return 0;
  if (picBtn_) {
    auto image = cachedImage(pictureAddress(*item));
    if (!image) return 0;
    CGSize size;
    fitted(image, kDetailWidth, size);
    return std::max<CGFloat>(0, size.height - picBtn_->frame().size.height);
  }
  auto quoted = item->retweetedStatus;
  if (!quoted) return 0;
  CGFloat old = rePicBtn_ ? rePicBtn_->frame().size.height : 0;
  std::string path = pictureAddress(*quoted);
  auto image = path.empty() ? nullptr : cachedImage(path);
  if (!image) return 0;
  CGSize size = image->size();
  CGFloat height = size.width > 250 ? size.height * 250 / size.width : size.height;
  return std::max<CGFloat>(0, height - old);
}

// What the detail layout's steps share: the status, the theme and network of the moment, and
// where the layout has got to.
struct UIHomeViewCell::DetailRun {
  const Status& item;
  NSGlobe& globe;
  bool day;
  bool wifi;
  bool heads;  // the reader shows authors' heads
  std::weak_ptr<UIHomeViewCell> self;
  CGFloat u = 0;      // the name's left edge
  CGFloat w = 245;    // the room for the name and its badge
  CGFloat right = 0;  // the right end of the name row
  CGFloat x0 = 0;     // the body's left edge
  CGFloat y = 0;      // the bottom so far
};

void UIHomeViewCell::reloadCell() {
  if (actionType_ == ListKind::Recommendation) return reloadTuiJianCell();
  if (actionType_ == ListKind::ZiViAction) return reloadZiViActionCell();
  auto item = status();
  if (!item) return;
  auto globe = NSGlobe::getEngine();
  DetailRun run{*item,
                *globe,
                globe->getCurThemeSelect() == 1,
                globe->curNetStatus() == 1,
                globe->showUserHead(),
                weakSelf<UIHomeViewCell>()};
  dropListOnlyViews();
  showDetailHead(run);
  placeDetailNameRow(run);
  showDetailLikeRow(item->haveLiked, item->likeCount);
  fitDetailName(run);
  startDetailBody(run);
  addDetailActionBar(run);
  layoutDetailText(run);
  layoutDetailPicture(run);
  if (auto quoted = item->retweetedStatus) layoutDetailQuote(run, *quoted);
  // The list's counts go; the view is as high as its content.
  for (long tag : {kRetweetCountTag, kRetweetIconTag, kCommentCountTag, kCommentIconTag})
    removeTagged(*this, tag);
  CGRect f = frame();
  setFrame(CGRectMake(f.origin.x, f.origin.y, f.size.width, run.y));
}

// What the list layout only shows goes.
void UIHomeViewCell::dropListOnlyViews() {
  if (picBtn_) picBtn_->setUserInteractionEnabled(true);
  if (rePicBtn_) rePicBtn_->setUserInteractionEnabled(true);
  if (goodBtnView_) {
    goodBtnView_->removeFromSuperview();
    goodBtnView_.reset();
  }
  for (long tag : {kPictureMarkTag, kGifBadgeTag, 98L, kPlayBadgeTag}) removeTagged(*this, tag);
}

// The head, where the name stood, when the reader shows heads.
void UIHomeViewCell::showDetailHead(DetailRun& run) {
  if (!run.heads) return;
  auto name = viewWithTag(kNameTag);
  CGPoint nameOrigin = name ? name->frame().origin : CGPointMake(0, 0);
  auto dress = [&](const std::shared_ptr<UIImageView>& head) {
    head->layer()->setCornerRadius(5);
    head->setClipsToBounds(true);
    head->setUserInteractionEnabled(true);
    head->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>(
        selector(run.self, &UIHomeViewCell::showInfo, "showInfo:")));
  };
  if (imgView_ && listKindIn(actionType_, {ListKind::FansStatusWall, ListKind::OnlineSeminar})) {
    CGRect f = imgView_->frame();
    imgView_->setFrame(CGRectMake(f.origin.x, f.origin.y, 50, 50));
    dress(imgView_);
  } else if (!imgView_) {
    imgView_ = std::make_shared<UIImageView>(CGRectMake(nameOrigin.x, nameOrigin.y, 50, 50));
    dress(imgView_);
    addSubview(imgView_);
    imgView_->setImage(UIImage::imageNamed("loading.png"));
  }
  std::string headAddress = run.item.user ? run.item.user->profileImageUrl.str() : std::string();
  if (auto head = cachedImage(headAddress)) {
    imgView_->setImage(getHeadImage(head));
  } else {
    if (request_) request_->clearDelegatesAndCancel();
    request_.reset();
    if (run.wifi)
      request_ = startPictureDownload(headAddress, &UIHomeViewCell::finish, "finish:", false);
  }
  run.u = 60;
  run.w = 185;
}

// The name and its badge at the top, right of the head.
void UIHomeViewCell::placeDetailNameRow(DetailRun& run) {
  auto name = viewWithTag(kNameTag);
  auto badge = viewWithTag(kVerifiedTag);
  run.right = run.u;
  if (name) {
    setOrigin(name, run.u, 12);
    run.right = run.u + name->frame().size.width;
  }
  if (badge) {
    setOrigin(badge, run.right, 17.5);
    run.w -= badge->frame().size.width + 5;
    run.right += badge->frame().size.width;
  }
}

// The like control at the top right (the seminar rows have none).
void UIHomeViewCell::showDetailLikeRow(bool liked, int likeCount) {
  if (actionType_ == ListKind::OnlineSeminar) return;
  auto count = std::dynamic_pointer_cast<UILabel>(viewWithTag(kLikeCountTag));
  std::string shown = std::to_string(likeCount);
  CGFloat width = kBadgeLeastWidth;
  if (count && count->font()) {
    CGFloat text =
        sizeWithFont(shown, count->font(), CGSizeMake(1000, 20), UILineBreakModeClip).width;
    width = std::clamp(kBadgeCountX + text + kBadgeCountEnd, kBadgeLeastWidth, kBadgeMostWidth);
  }
  if (auto like = std::dynamic_pointer_cast<UIImageView>(viewWithTag(kLikeButtonTag))) {
    auto picture = UIImage::imageNamed("goodTag");
    like->setImage(picture ? picture->stretchableImageWithLeftCapWidth(kBadgeCap, 0) : nullptr);
    like->setFrame(CGRectMake(kBadgeRight - width, -3, width, 21));
  }
  auto icon = viewWithTag(kLikeIconTag);
  if (icon) icon->setFrame(CGRectMake(7, 0, 21, 21));
  if (liked) {
    if (auto i = std::dynamic_pointer_cast<UIImageView>(icon))
      i->setImage(UIImage::imageNamed("goodAlreadyIcon"));
    if (auto area = viewWithTag(kLikeTapTag))
      for (auto& g : std::vector(area->gestureRecognizers())) area->removeGestureRecognizer(g);
  } else {
    // A like the server never took goes back: the open heart again, and the area takes the tap.
    if (auto i = std::dynamic_pointer_cast<UIImageView>(icon))
      i->setImage(UIImage::imageNamed("goodIcon"));
    if (auto area = viewWithTag(kLikeTapTag)) {
      area->setFrame(CGRectMake(kBadgeRight - width - 3, 0, width + 3, 40));
      if (area->gestureRecognizers().empty())
        area->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>(
            selector(weakSelf<UIHomeViewCell>(), &UIHomeViewCell::goodPress, "goodPress:")));
    }
  }
  if (count) {
    count->setText(shown);
    fitLikeCount(*count, kBadgeCountX);
    CGRect f = count->frame();
    f.size.width = width - kBadgeCountX - kBadgeCountEnd;
    count->setFrame(f);
  }
}

// The time, and the name no wider than its room (its badge behind it).
void UIHomeViewCell::fitDetailName(const DetailRun& run) {
  setOrigin(viewWithTag(kTimeTag), 245, 17.5);
  auto name = viewWithTag(kNameTag);
  if (!name) return;
  auto badge = viewWithTag(kVerifiedTag);
  CGRect f = name->frame();
  if (run.right > 245) {
    f.size.width -= run.right - 245;
    name->setFrame(f);
    if (badge) setOrigin(badge, run.u + f.size.width, 17.5);
  }
  auto label = std::dynamic_pointer_cast<UILabel>(name);
  CGFloat textWidth = label ? sizeWithFont(label->text(), run.globe.nameFont(),
                                           CGSizeMake(240, 10000), UILineBreakModeCharacterWrap)
                                  .width
                            : f.size.width;
  f.size.width = std::min(run.w, textWidth);
  name->setFrame(f);
  if (badge) setOrigin(badge, f.origin.x + f.size.width, badge->frame().origin.y);
}

// The body starts under the head, or under the name.
void UIHomeViewCell::startDetailBody(DetailRun& run) {
  auto name = viewWithTag(kNameTag);
  if (run.heads && imgView_) {
    run.y = imgView_->frame().origin.y + 50;
    run.x0 = imgView_->frame().origin.x;
  } else if (name) {
    run.y = name->frame().origin.y + name->frame().size.height;
    run.x0 = name->frame().origin.x;
  }
}

// The action bar (repost, comment, and delete, mail or favourite), once.
void UIHomeViewCell::addDetailActionBar(const DetailRun& run) {
  if (viewWithTag(kActionLineTag)) return;
  auto line = std::make_shared<UIImageView>(CGRectMake(0, run.y, kDetailWidth, 24));
  line->setImage(UIImage::imageNamed(run.day ? "conLine" : "conLine_theme1"));
  line->setTag(kActionLineTag);
  addSubview(line);
  struct Key {
    long tag;
    const char *normal, *highlighted;
  };
  Key third = canDelete_ ? Key{kDeleteTag, "conDel", "conDelS"}
              : listKindIn(actionType_, {ListKind::FansStatusWall, ListKind::RoDuda,
                                         ListKind::OnlineSeminar, ListKind::TopicTimeline})
                  ? Key{kMailTag, "conMail", "conMailS"}
              : run.item.favorited ? Key{kFavouredTag, "conFavS", "conFav"}
                                   : Key{kFavouriteTag, "conFav", "conFavS"};
  const Key keys[] = {{1, "conRetweet", "conRetweetS"}, {2, "conComment", "conCommentS"}, third};
  CGFloat x = 121;
  for (const Key& k : keys) {
    auto button = std::make_shared<UIButton>(CGRectMake(x, run.y - 1, 44, 44));
    button->setImage(UIImage::imageNamed(k.normal), UIControlStateNormal);
    button->setImage(UIImage::imageNamed(k.highlighted), UIControlStateHighlighted);
    button->setTag(k.tag);
    button->addTarget(selector(run.self, &UIHomeViewCell::btnAction, "btnAction:"),
                      UIControlEventTouchUpInside);
    addSubview(button);
    x += 57;
  }
}

// The whole text, as a rich-text label, under the action bar.
void UIHomeViewCell::layoutDetailText(DetailRun& run) {
  CGFloat t = run.y + 34;
  auto old = viewWithTag(kTextTag);
  if (!old) {
    run.y = t;
    return;
  }
  auto textFont = run.globe.textFont();
  std::string text = "        " + run.item.text;
  CGFloat h = sizeWithFont(text, textFont, CGSizeMake(kDetailWidth, 10000)).height;
  CGRect frame = CGRectMake(run.x0, t + 10, kDetailWidth, h);
  old->setFrame(frame);
  if (!std::dynamic_pointer_cast<UIZMLabel>(old)) {
    auto label = std::make_shared<UIZMLabel>(frame);
    label->setTag(kTextTag);
    label->setDelegate(run.self);
    label->setNeedHyperlink(true);
    label->setBackgroundColor(UIColor::clearColor());
    label->setModifyText(text);
    label->setTextColor(fontColour(run.day, UIColor::blackColor()));
    label->setTextFont(textFont);
    old->removeFromSuperview();
    addSubview(label);
  }
  run.y = t + 10 + h;
}

// The own picture at its middle size (the thumbnail, and a download, until it is there).
void UIHomeViewCell::layoutDetailPicture(DetailRun& run) {
  const Status& item = run.item;
  if (!viewWithTag(kPictureTag) && !item.thumbnailPic.empty()) {
    picBtn_ = std::make_shared<UIButtonView>(CGRectMake(0, run.y, 50, 50));
    picBtn_->setImage(UIImage::imageNamed("loadImg.png"));
    picBtn_->setTag(kPictureTag);
    picBtn_->addTarget(selector(run.self, &UIHomeViewCell::tapAction, "tapAction:"),
                       UIControlEventTouchUpInside);
    picBtn_->layer()->setBorderWidth(1);
    picBtn_->layer()->setBorderColor(
        UIColor::colorWithRed(182.0 / 255, 182.0 / 255, 182.0 / 255, 1)->CGColor());
    addSubview(picBtn_);
  }
  if (!picBtn_ || !viewWithTag(kPictureTag)) return;
  std::string path = pictureAddress(item);
  run.y += 10;
  CGSize size = picBtn_->frame().size;
  if (auto middle = cachedImage(path)) {
    picBtn_->setImage(fitted(middle, kDetailWidth, size));
  } else {
    if (auto thumb = cachedImage(item.thumbnailPic)) {
      picBtn_->setImage(thumb);
      size = UIYBImage::ybsize(thumb);
    }
    if (picRequest_) picRequest_->clearDelegatesAndCancel();
    picRequest_.reset();
    if (run.wifi)
      picRequest_ =
          startPictureDownload(path, &UIHomeViewCell::midpicFinish, "midpicFinish:", false);
  }
  picBtn_->setFrame(
      CGRectMake(run.x0 + (kDetailWidth - size.width) / 2, run.y, size.width, size.height));
  run.y += size.height + 10;
}

// The quoted status in its bubble: author, text, picture and counts.
void UIHomeViewCell::layoutDetailQuote(DetailRun& run, const Status& quoted) {
  run.y += 2;
  auto textFont = run.globe.textFont();
  CGFloat h = sizeWithFont(quoted.text, textFont, CGSizeMake(250, 10000)).height;
  CGFloat k = run.globe.getLineHeight() > h ? run.globe.getLineHeight() + 20 : h + 20;
  auto bubble = std::dynamic_pointer_cast<UIImageView>(viewWithTag(kRepostBoxTag));
  if (!bubble) {
    bubble = std::make_shared<UIImageView>();
    bubble->setImage(UIImage::imageNamed(run.day ? "pop.png" : "pop_theme1.png")
                         ? UIImage::imageNamed(run.day ? "pop.png" : "pop_theme1.png")
                               ->stretchableImageWithLeftCapWidth(60, 30)
                         : nullptr);
    bubble->setTag(kRepostBoxTag);
    addSubview(bubble);
  }
  bubble->setFrame(CGRectMake(0, run.y, kDetailWidth, k + 63));
  run.y += 18;
  if (auto author = viewWithTag(kRepostAuthorTag)) {
    author->setFrame(CGRectMake(20, run.y, 270, 20));
  } else if (quoted.user && !quoted.user->screenName.empty()) {
    auto label = MyLabel::initWithFrame(CGRectMake(20, run.y, 270, 20));
    label->setTag(kRepostAuthorTag);
    label->setDelegate(run.self);
    label->setTextFont(run.globe.nameFont());
    if (!run.day) label->setTextColor(run.globe.getThemeColor());
    label->setText("@" + quoted.user->screenName);
    addSubview(label);
  } else {
    run.y -= 17;
    bubble->setFrame(CGRectMake(0, run.y, kDetailWidth, k + 10));
  }
  CGRect textFrame = CGRectMake(20, run.y + 20, 250, k - 20);
  if (auto old = std::dynamic_pointer_cast<UIZMLabel>(viewWithTag(kRepostTextTag))) {
    old->setFrame(textFrame);
  } else {
    removeTagged(*this, kRepostTextTag);
    auto label = std::make_shared<UIZMLabel>(textFrame);
    label->setTag(kRepostTextTag);
    label->setDelegate(run.self);
    label->setNeedHyperlink(true);
    label->setText(quoted.text.str());
    label->setTextFont(textFont);
    label->setNumberOfLines(0);
    label->setTextColor(fontColour(run.day, UIColor::grayColor()));
    label->setBackgroundColor(UIColor::clearColor());
    label->setLineBreakMode(UILineBreakModeCharacterWrap);
    addSubview(label);
  }
  run.y += k + (quoted.delected ? 0 : 30);
  layoutDetailQuotePicture(run, quoted, *bubble);
  run.y -= 10;
  addDetailQuoteCounts(run, quoted);
  run.y += 28;
}

// The quoted status's picture under its text, the bubble grown to hold it.
void UIHomeViewCell::layoutDetailQuotePicture(DetailRun& run, const Status& quoted,
                                              UIView& bubble) {
  std::string quotedPath = pictureAddress(quoted);
  if (quotedPath.empty()) return;
  if (rePicBtn_) {
    setOrigin(rePicBtn_, rePicBtn_->frame().origin.x, run.y - 20);
  } else {
    rePicBtn_ = std::make_shared<UIButtonView>(CGRectMake(20, run.y - 20, 50, 50));
    rePicBtn_->addTarget(selector(run.self, &UIHomeViewCell::retapAction, "retapAction:"),
                         UIControlEventTouchUpInside);
    rePicBtn_->layer()->setBorderWidth(1);
    rePicBtn_->layer()->setBorderColor(
        UIColor::colorWithRed(182.0 / 255, 182.0 / 255, 182.0 / 255, 1)->CGColor());
    rePicBtn_->setImage(UIImage::imageNamed("loadImg.png"));
    addSubview(rePicBtn_);
  }
  std::shared_ptr<UIImage> image = cachedImage(quotedPath);
  if (!image) {
    image = cachedImage(quoted.thumbnailPic);
    if (rePicRequest_) rePicRequest_->clearDelegatesAndCancel();
    rePicRequest_.reset();
    if (run.wifi)
      rePicRequest_ =
          startPictureDownload(quotedPath, &UIHomeViewCell::midpicFinish, "midpicFinish:", false);
  }
  CGSize size = rePicBtn_->frame().size;
  if (image) rePicBtn_->setImage(fitted(image, 250, size));
  rePicBtn_->setFrame(
      CGRectMake((kDetailWidth - size.width - 40) / 2 + 20, run.y - 20, size.width, size.height));
  run.y += size.height;
  CGRect b = bubble.frame();
  b.size.height += size.height;
  bubble.setFrame(b);
}

// The quoted status's comment and repost counts, right-aligned in the bubble.
void UIHomeViewCell::addDetailQuoteCounts(const DetailRun& run, const Status& quoted) {
  const CGFloat y = run.y;
  const bool day = run.day;
  auto smallFont = run.globe.fromFont();
  auto countLabel = [&](long tag, int count) {
    auto label = std::dynamic_pointer_cast<UILabel>(viewWithTag(tag));
    if (label) return label;
    label = std::make_shared<UILabel>(CGRectMake(0, y, 40, 18));
    label->setBackgroundColor(UIColor::clearColor());
    if (!day) label->setTextColor(UIBkImageView::getFontColor());
    label->setFont(smallFont);
    label->setText(std::to_string(count));
    label->setTag(tag);
    CGFloat width = sizeWithFont(label->text(), smallFont, CGSizeMake(kDetailWidth, 10000)).width;
    label->setFrame(CGRectMake(0, y, width, 18));
    addSubview(label);
    return label;
  };
  auto countIcon = [&](long tag, const char* picture, CGFloat x, CGFloat iconY) {
    auto icon = viewWithTag(tag);
    if (!icon) {
      auto view = std::make_shared<UIImageView>(CGRectMake(x, iconY, 14, 14));
      view->setImage(UIImage::imageNamed(
          stringWithFormat(day ? "%@.png" : "%@_theme1.png", std::string(picture))));
      view->setTag(tag);
      addSubview(view);
      icon = view;
    }
    icon->setFrame(CGRectMake(x, iconY, 14, 14));
    return icon;
  };
  CGFloat rightEdge = 290;
  if (quoted.commentsCount != 0) {
    auto label = countLabel(kRepostCommentCountTag, quoted.commentsCount);
    CGFloat width = label->frame().size.width;
    label->setFrame(CGRectMake(280 - width, y, width, 18));
    auto icon = countIcon(kRepostCommentIconTag, "comments", 280 - width - 20, y + 1);
    rightEdge = icon->frame().origin.x - 15;
  }
  if (quoted.retweetsCount != 0) {
    auto label = countLabel(kRepostRetweetCountTag, quoted.retweetsCount);
    CGFloat width = label->frame().size.width;
    label->setFrame(CGRectMake(rightEdge - width, y, width, 18));
    countIcon(kRepostRetweetIconTag, "retweet", rightEdge - width - 20, y + 2);
  }
}
