/*
 * Turns a launcher item into a vertical ULButton: its localized title, its picture URL and a style
 * chain for four states, plus a badge label that floats over the picture's top-right corner. For a
 * customer item that has a channel, it also stacks subviews on the button: a background, the icon,
 * an optional "new" mark and a name label. The icon comes from files on disk or the bundle first;
 * only when all of those miss does the tile show a default icon and download the channel's icon
 * into a temporary ".part" file, which is renamed to the icon path once it decodes. Editing adds a
 * close button made on demand, and dragging scales and fades the tile. Every touch goes first to
 * the button and then to its next responder, so the view holding the tile sees it too.
 */
#include "uilib/views/ULLauncherButton.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>

#include "Common/Additions/UIImage+Resize.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSClass.h"
#include "Foundation/NSURL.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "core/UIFilePath.h"
#include "net/http/HXHTTPRequest.h"
#include "uilib/style/ULStyleSheet.h"
#include "uilib/views/CustomerLauncherItem.h"
#include "uilib/views/ULLauncherView.h"

namespace {

constexpr CGRect kBackgroundFrame = {{10, 10}, {100, 95}};
constexpr CGRect kUnnamedIconFrame = {{34, 32}, {52, 45}};
constexpr CGRect kNewMarkFrame = {{73, 12}, {35, 22}};
constexpr CGRect kNameFrame = {{10, 70}, {100, 28}};
constexpr CGFloat kIconHeight = 45;
constexpr CGFloat kIconTop = 22;
constexpr CGFloat kIconSpan = 120;
constexpr CGFloat kIconFallbackWidth = 52;
constexpr const char* kDefaultStyle = "launcherButton:";
constexpr const char* kCloseButtonImage = "bundle://ULKit.bundle/images/closeButton.png";

// An empty path gives null at once, so the fallback chains below can pass a path that was never
// filled in.
std::shared_ptr<UIImage> fileImage(const std::string& path) {
  if (path.empty()) return nullptr;
  return UIImage::imageWithContentsOfFile(path);
}

// A picture inside the bundle (the part of the name after its first "/", as the bundle source
// path takes it): the bundle never changes, so the tiles of one background colour share one
// decoded picture.
std::shared_ptr<UIImage> bundlePicture(std::string_view name) {
  // Example: "images/blue.png" becomes "blue.png", while a name without "/" is used whole; a name
  // ending in "/" leaves nothing and gives null.
  if (size_t slash = name.find('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  if (name.empty()) return nullptr;
  return UIImage::imageNamed(name);
}

// Empty text is not counted as digits, so an empty badge value is never turned into "99+".
bool allDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

// Every launcher tile sets the vertical flag, including one that setUp later leaves blank.
ULLauncherButton::ULLauncherButton(CGRect frame) : ULButton(frame) {
  setIsVertical(true);
}

// The request holds a delegate and selectors that point back at this tile; stopDownload detaches
// them and deletes the ".part" file, so no callback and no partial file outlives the tile.
ULLauncherButton::~ULLauncherButton() {
  stopDownload();
}

// setUp runs only after make_shared, so the button is already shared-owned when buildChannelTile
// takes weak references to itself for the download.
std::shared_ptr<ULLauncherButton> ULLauncherButton::initWithItem(ULLauncherItemPtr item) {
  auto button = std::make_shared<ULLauncherButton>();
  button->setUp(std::move(item));
  return button;
}

// A null item leaves a button with no title, no picture and no styles. The badge is made last, so
// it is added above the channel subviews and is drawn on top of them.
void ULLauncherButton::setUp(ULLauncherItemPtr item) {
  item_ = std::move(item);
  if (!item_) return;
  if (!item_->title().empty()) setTitle(NSLocalizedString(item_->title()), UIControlStateNormal);
  if (!item_->image().empty()) setImage(item_->image(), UIControlStateNormal);
  // An empty style name on the item falls back to the "launcherButton:" chain for the states
  // normal, highlighted, selected and disabled.
  setStylesWithSelector(item_->style().empty() ? std::string(kDefaultStyle) : item_->style());
  if (std::dynamic_pointer_cast<CustomerLauncherItem>(item_)) buildChannelTile();
  updateBadge();
}

void ULLauncherButton::buildChannelTile() {
  // setUp calls this only after a dynamic cast has confirmed the item's type.
  auto tile = std::static_pointer_cast<CustomerLauncherItem>(item_);
  ChannelItemPtr channel = tile->channelItem();
  if (!channel) return;
  int id = channel->type;
  // This is also where a finished download is renamed to, so on the next build fileImage finds the
  // downloaded icon first and nothing is fetched again.
  iconPath_ = UIFilePath::getNewChannelImageIcon(id);

  // The background is tried in this order: the bundle picture named by the channel, then the file
  // kept for the channel id, then "channelPurple".
  auto background = bundlePicture(channel->backgroundImage);
  if (!background) background = fileImage(UIFilePath::getNewChannelImageBackground(id));
  if (!background) background = UIImage::imageNamed("channelPurple");
  auto backgroundView = std::make_shared<UIImageView>(kBackgroundFrame);
  backgroundView->setImage(background);
  addSubview(backgroundView);

  // Set only when every local source missed and the default icon is shown.
  bool download = false;
  auto icon = fileImage(iconPath_);
  if (!icon && !channel->iconImage.empty())
    icon = fileImage(UIFilePath::getBundleSourcePath(channel->iconImage));
  // The bundle's own icon of the channel, "iconID<n>".
  if (!icon) icon = imageFileNamed("iconID" + std::to_string(id));
  if (!icon) {
    icon = UIImage::imageNamed("iconDefault");
    download = true;
  }
  // An unnamed channel gets a fixed frame. A named one keeps the icon's aspect ratio at a height
  // of 45 and is centred across 120: a 90×45 picture gives a width of 90 at x = (120−90)/2 = 15. A
  // zero height falls back to a width of 52.
  CGRect iconFrame = kUnnamedIconFrame;
  if (!channel->name.empty()) {
    CGFloat width = kIconFallbackWidth;
    if (icon && icon->size().height > 0)
      width = kIconHeight * icon->size().width / icon->size().height;
    iconFrame = CGRectMake((kIconSpan - width) / 2, kIconTop, width, kIconHeight);
  }
  auto iconView = std::make_shared<UIImageView>(iconFrame);
  iconView->setImage(icon);
  // finish finds this view again by this tag to swap in the downloaded icon.
  iconView->setTag(kIconTag);
  iconView->layer()->setCornerRadius(5);
  iconView->setClipsToBounds(true);
  addSubview(iconView);

  // The download runs only when the default icon is showing and the channel's icon string both is
  // non-empty and parses as a URL.
  if (download && !channel->iconImage.empty()) {
    if (auto url = NSURL::URLWithString(channel->iconImage)) {
      UIFilePath::getChannelFileDir(id);
      // A name of this button's own: two tiles of one channel may download at once.
      std::string part = iconPath_ + ".part" + std::to_string(reinterpret_cast<uintptr_t>(this));
      request_ = HXHTTPRequest::requestWithURL(url);
      // finish: and failed: are bound through a weak reference, so the pending request does not
      // keep the tile alive.
      request_->setDelegate(weakSelf<NSObject>());
      auto weak = weakSelf<ULLauncherButton>();
      request_->setDidFinishSelector(selector(weak, &ULLauncherButton::finish, "finish:"));
      request_->setDidFailSelector(selector(weak, &ULLauncherButton::failed, "failed:"));
      // The body lands in the ".part" file, never in iconPath_, so a half-written or failed
      // download never sits where fileImage looks first.
      request_->setDownloadDestinationPath(part);
      request_->startAsynchronous();
    }
  }

  if (channel->isShowNews) {
    auto mark = std::make_shared<UIImageView>(kNewMarkFrame);
    mark->setImage(UIImage::imageNamed("ShowNEW"));
    addSubview(mark);
  }

  // With numberOfLines set to 0, a long channel name wraps inside the label's 28-point height
  // instead of being cut to one line.
  auto name = std::make_shared<UILabel>(kNameFrame);
  name->setText(channel->name);
  name->setTextColor(UIColor::whiteColor());
  name->setFont(UIFont::systemFontOfSize(14));
  name->setTextAlignment(UITextAlignmentCenter);
  name->setBackgroundColor(UIColor::clearColor());
  name->setNumberOfLines(0);
  addSubview(name);
}

// A callback for a request that is no longer request_ (one that stopDownload dropped) is ignored.
// request_ is cleared first, so isLoading-style checks see the load as over.
void ULLauncherButton::finish(const Value& value) {
  auto request = value.object<HXHTTPRequest>();
  if (!request || request != request_) return;
  request_.reset();
  std::string part = request->downloadDestinationPath();
  std::error_code ec;
  // A response other than 200 may still have written a body; that body is never decoded, and the
  // ".part" file is deleted.
  auto icon = request->responseStatusCode() == 200 ? fileImage(part) : nullptr;
  if (!icon) {
    std::filesystem::remove(part, ec);
    return;
  }
  // If the rename fails, the icon is still shown this time, but the temporary file is deleted and
  // the next build downloads it again.
  std::filesystem::rename(part, iconPath_, ec);
  if (ec) std::filesystem::remove(part, ec);
  if (auto view = std::dynamic_pointer_cast<UIImageView>(viewWithTag(kIconTag)))
    view->setImage(icon);
}

// This runs only for the current request; it forgets the request and deletes whatever part of the
// body was written.
void ULLauncherButton::failed(const Value& value) {
  auto request = value.object<HXHTTPRequest>();
  if (!request || request != request_) return;
  request_.reset();
  std::error_code ec;
  std::filesystem::remove(request->downloadDestinationPath(), ec);
}

// request_ is moved out first, so the member is already null. The delegate and selectors are
// cleared before the cancel, so cancelling cannot call finish or failed.
void ULLauncherButton::stopDownload() {
  if (!request_) return;
  auto request = std::move(request_);
  request->setDelegate({});
  request->setDidFinishSelector({});
  request->setDidFailSelector({});
  request->clearDelegatesAndCancel();
  std::error_code ec;
  std::filesystem::remove(request->downloadDestinationPath(), ec);
}

// The close button is made lazily and only for an item that can be deleted; otherwise this returns
// null. It lasts until setEditing(false) drops it, so each editing session gets a fresh button
// with no targets.
std::shared_ptr<ULButton> ULLauncherButton::closeButton() {
  if (!closeButton_ && item_ && item_->canDelete()) {
    closeButton_ = ULButton::buttonWithStyle("launcherCloseButton:");
    closeButton_->setImage(kCloseButtonImage, UIControlStateNormal);
    closeButton_->setFrame(CGRectMake(0, 0, 26, 29));
    closeButton_->setIsVertical(true);
  }
  return closeButton_;
}

// Repeating the same value does nothing. Entering editing adds the close button, and
// setNeedsLayout lets layoutSubviews pin it to the origin. Leaving editing removes and releases
// it.
void ULLauncherButton::setEditing(bool editing) {
  if (editing_ == editing) return;
  editing_ = editing;
  if (editing) {
    if (auto close = closeButton()) {
      addSubview(close);
      setNeedsLayout();
    }
  } else if (closeButton_) {
    closeButton_->removeFromSuperview();
    closeButton_.reset();
  }
}

// A dragged tile is drawn 1.4 times larger at 70 % opacity. setNeedsDisplay matters because
// state() reads dragging_, so the drawn state content changes too.
void ULLauncherButton::setDragging(bool dragging) {
  if (dragging_ == dragging) return;
  dragging_ = dragging;
  if (dragging) {
    setTransform(CGAffineTransformMakeScale(1.4, 1.4));
    setAlpha(0.7);
  } else {
    setTransform(CGAffineTransformIdentity);
    setAlpha(1);
  }
  setNeedsDisplay();
}

// While dragging, the highlighted and selected bits are masked out, so the tile draws its normal
// (or disabled) content. Example: highlighted|selected becomes normal.
UIControlState ULLauncherButton::state() const {
  UIControlState s = ULButton::state();
  if (dragging_) s &= ~(UIControlStateHighlighted | UIControlStateSelected);
  return s;
}

// The badge label is made when a value first appears and is kept from then on; an absent value
// only hides it. All-digit text whose badgeNumber is 100 or more shows "99+": "150" with number
// 150 becomes "99+", while "new" is shown as it is.
void ULLauncherButton::updateBadge() {
  if (!item_) return;
  const auto& value = item_->badgeValue();
  if (!badge_ && value) {
    badge_ = std::make_shared<ULLabel>(CGRectZero);
    badge_->setStyle(ULStyleSheet::globalStyleSheet()->styleWithSelector("largeBadge"));
    badge_->setBackgroundColor(UIColor::clearColor());
    badge_->setUserInteractionEnabled(false);
    addSubview(badge_);
  }
  if (!badge_) return;
  if (value) {
    std::string text = *value;
    if (allDigits(text) && item_->badgeNumber() >= 100) text = std::to_string(99) + "+";
    badge_->setText(text);
  }
  badge_->setHidden(!value);
  // The label is resized to its new text, and setNeedsLayout lets layoutSubviews place it again by
  // its new size.
  badge_->sizeToFit();
  setNeedsLayout();
}

// Passing touches on to the next responder is what lets the launcher's own touchesMoved follow a
// dragged tile after the tile has been moved into the launcher view.
void ULLauncherButton::touchesBegan(const UITouchSet& touches, UIEvent* event) {
  ULButton::touchesBegan(touches, event);
  if (auto next = nextResponder()) next->touchesBegan(touches, event);
}

void ULLauncherButton::touchesMoved(const UITouchSet& touches, UIEvent* event) {
  ULButton::touchesMoved(touches, event);
  if (auto next = nextResponder()) next->touchesMoved(touches, event);
}

void ULLauncherButton::touchesEnded(const UITouchSet& touches, UIEvent* event) {
  ULButton::touchesEnded(touches, event);
  if (auto next = nextResponder()) next->touchesEnded(touches, event);
}

// The badge hangs over the picture's top-right corner. With a picture rect of {30,20,50,45} and a
// 30×20 badge, it goes to x = 80 − floor(21) = 59 and y = 20 − floor(5) = 15.
void ULLauncherButton::layoutSubviews() {
  ULButton::layoutSubviews();
  if (!badge_ && !closeButton_) return;
  if (badge_) {
    CGRect image = rectForImage();
    CGRect frame = badge_->frame();
    frame.origin = CGPointMake(CGRectGetMaxX(image) - std::floor(frame.size.width * 0.7),
                               CGRectGetMinY(image) - std::floor(frame.size.height * 0.25));
    badge_->setFrame(frame);
  }
  if (closeButton_) {
    CGRect frame = closeButton_->frame();
    // The close button is always pinned to the tile's top-left corner, keeping the size it was
    // given.
    frame.origin = CGPointZero;
    closeButton_->setFrame(frame);
  }
}

// Registers updateBadge and finish: under these names, so they can be called by selector name.
NS_CLASS_IMPLEMENTATION(ULLauncherButton) {
  c.method("updateBadge", &ULLauncherButton::updateBadge);
  c.method("finish:", &ULLauncherButton::finish);
}
