// The page's videos: a platform view over each <video> box (black, the clip's first frame once it
// came, a plain "播放" button in its middle), and the full-screen player a press opens: the
// clip's frames once through over the window, with "完成" to leave early.  The movie player's
// notifications say when full screen starts and ends.  A clip is a GIF, the stand-in for a
// movie; one that does not decode does not play.
#include <algorithm>
#include <cmath>

#include "Foundation/NSClass.h"
#include "Foundation/NSTimer.h"
#include "Foundation/NSURL.h"
#include "ImageIO/CGImageSource.h"
#include "ImageIO/ImageIOProperties.h"
#include "QuartzCore/CALayer.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIWebView+Shown.h"
#include "UIKit/UIWindow.h"

namespace {

constexpr std::string_view kPlayTitle = "播放";
constexpr std::string_view kDoneTitle = "完成";
// A frame that says no delay shows this long.
constexpr double kPlainFrameSeconds = 0.1;

// The picture's frame inside the box: as large as fits, its shape kept, centred.
CGRect fitted(CGSize picture, CGRect box) {
  if (picture.width <= 0 || picture.height <= 0) return box;
  CGFloat scale = std::min(box.size.width / picture.width, box.size.height / picture.height);
  CGSize size = CGSizeMake(picture.width * scale, picture.height * scale);
  return CGRectMake(box.origin.x + (box.size.width - size.width) / 2,
                    box.origin.y + (box.size.height - size.height) / 2, size.width, size.height);
}

std::shared_ptr<UIButton> mediaButton(std::string_view title, CGRect frame) {
  // A plain platform button: what a screen looking for the page's play control finds.
  auto button = UIButton::buttonWithType(UIButtonType::Custom);
  button->setFrame(frame);
  button->setTitle(std::string(title), UIControlStateNormal);
  button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
  button->titleLabel()->setFont(UIFont::boldSystemFontOfSize(16));
  button->setBackgroundColor(UIColor::colorWithWhite(0, 0.6));
  button->layer()->setCornerRadius(6);
  return button;
}

}  // namespace

// The box of one <video>: its still and its play button.
class UIWebMediaView : public UIView {
  NS_CLASS(UIWebMediaView, UIView)
 public:
  UIWebMediaView(CGRect frame, std::string clip) : UIView(frame), clip_(std::move(clip)) {
    setBackgroundColor(UIColor::blackColor());
    setClipsToBounds(true);
    still_ = std::make_shared<UIImageView>(bounds());
    still_->setHidden(true);
    addSubview(still_);
    play_ = mediaButton(kPlayTitle, CGRectMake(0, 0, 64, 36));
    addSubview(play_);
  }
  const std::string& clip() const { return clip_; }
  const std::shared_ptr<UIButton>& playButton() const { return play_; }
  void setStill(CGImageRef image) {
    still_->setImage(image ? UIImage::imageWithCGImage(image) : nullptr);
    still_->setHidden(!image);
    setNeedsLayout();
  }
  void layoutSubviews() override {
    UIView::layoutSubviews();
    CGRect b = bounds();
    if (auto image = still_->image()) still_->setFrame(fitted(image->size(), b));
    CGRect f = play_->frame();
    play_->setFrame(CGRectMake(std::round((b.size.width - f.size.width) / 2),
                               std::round((b.size.height - f.size.height) / 2), f.size.width,
                               f.size.height));
  }

 private:
  std::string clip_;
  std::shared_ptr<UIImageView> still_;
  std::shared_ptr<UIButton> play_;
};

// The full-screen player: the frames one after another, each for its delay, then it ends.
class UIWebMoviePlayerView : public UIView {
  NS_CLASS(UIWebMoviePlayerView, UIView)
 public:
  UIWebMoviePlayerView(CGRect frame, std::shared_ptr<CGImageSource> clip,
                       std::function<void()> ended)
      : UIView(frame), clip_(std::move(clip)), ended_(std::move(ended)) {
    setBackgroundColor(UIColor::blackColor());
    picture_ = std::make_shared<UIImageView>(bounds());
    addSubview(picture_);
    done_ = mediaButton(kDoneTitle, CGRectMake(10, 26, 60, 30));
    addSubview(done_);
  }
  void start() {
    done_->addTarget(freeSelector("done:",
                                  [weak = weakSelf<UIWebMoviePlayerView>()](const Value&) {
                                    if (auto player = weak.lock()) player->finish();
                                  }),
                     UIControlEventTouchUpInside);
    show(0);
  }
  // Ends at once: out of the window, its end told.
  void finish() {
    if (!clip_) return;
    auto keep = shared_from_this();
    clip_.reset();
    if (timer_) timer_->invalidate();
    timer_.reset();
    removeFromSuperview();
    if (auto ended = std::move(ended_)) ended();
  }
  // Ends without a word (its web view went away).
  void stop() {
    ended_ = nullptr;
    finish();
  }

 private:
  void show(size_t index) {
    CGImageRef frame = clip_ ? clip_->createImageAtIndex(index) : nullptr;
    if (!frame) {
      finish();
      return;
    }
    auto image = UIImage::imageWithCGImage(frame);
    picture_->setImage(image);
    picture_->setFrame(fitted(image->size(), bounds()));
    double delay = clip_
                       ->copyPropertiesAtIndex(
                           index)[kCGImagePropertyGIFDictionary][kCGImagePropertyGIFDelayTime]
                       .doubleValue();
    std::weak_ptr<UIWebMoviePlayerView> weak = weakSelf<UIWebMoviePlayerView>();
    timer_ =
        NSTimer::scheduledTimerWithTimeInterval(delay > 0 ? delay : kPlainFrameSeconds, false,
                                                [weak, index](const std::shared_ptr<NSTimer>&) {
                                                  if (auto player = weak.lock())
                                                    player->show(index + 1);
                                                });
  }

  std::shared_ptr<CGImageSource> clip_;
  std::function<void()> ended_;
  std::shared_ptr<UIImageView> picture_;
  std::shared_ptr<UIButton> done_;
  std::shared_ptr<NSTimer> timer_;
};

namespace {

// The clip of the video: its own src, else that of the first <source> right after it.
std::string clipAddress(const WebPage& page, WebPage::Element video) {
  if (auto src = page.attribute(video, "src"); src && !src->empty()) return page.resolve(*src);
  for (WebPage::Element e = video + 1; e < page.elementCount() && page.tagName(e) == "source"; ++e)
    if (auto src = page.attribute(e, "src"); src && !src->empty()) return page.resolve(*src);
  return {};
}

CGImageRef firstFrame(const std::string& bytes) {
  auto source = bytes.empty() ? nullptr : CGImageSource::createWithData(bytes);
  return source ? source->createImageAtIndex(0) : nullptr;
}

}  // namespace

void UIWebView::placeMedia() {
  auto page = document_->page();
  if (!page) return;
  std::weak_ptr<UIWebView> self = std::static_pointer_cast<UIWebView>(weak_from_this().lock());
  for (WebPage::Element e = 0, count = page->elementCount(); e < count; ++e) {
    if (page->tagName(e) != "video") continue;
    CGRect box = page->borderBox(e);
    auto found = state_->media.find(e);
    if (box.size.width < 1 || box.size.height < 1) {
      if (found != state_->media.end()) found->second->setHidden(true);
      continue;
    }
    if (found == state_->media.end()) {
      auto view = std::make_shared<UIWebMediaView>(box, clipAddress(*page, e));
      view->playButton()->addTarget(freeSelector("play:",
                                                 [self, e](const Value&) {
                                                   if (auto web = self.lock()) web->playMedia(e);
                                                 }),
                                    UIControlEventTouchUpInside);
      found = state_->media.emplace(e, view).first;
      document_->addSubview(view);
      // A clip that came already shows its still; one still to come sets it when it arrives.
      if (auto clip = state_->clips.find(view->clip()); clip != state_->clips.end())
        view->setStill(clip->second.still);
      else
        fetchClip(view->clip());
    }
    found->second->setHidden(false);
    found->second->setFrame(box);
  }
}

void UIWebView::fetchClip(const std::string& url) {
  if (url.empty() || state_->clips.count(url) || state_->clipLoads.count(url)) return;
  auto address = NSURL::URLWithString(url);
  if (!address) return;
  if (address->isFileURL()) {
    clipArrived(url, readReadableFile(address->path()).value_or(""));
    return;
  }
  auto& load = loader();
  std::weak_ptr<UIWebView> self = std::static_pointer_cast<UIWebView>(weak_from_this().lock());
  if (!load || self.expired() || !isFetchedAddress(*address)) return;
  state_->clipLoads.insert(url);
  uint64_t generation = shownGeneration_;
  state_->loads.push_back(
      load(std::make_shared<NSURLRequest>(address), [self, generation, url](Response answer) {
        auto view = self.lock();
        if (!view || generation != view->shownGeneration_) return;
        bool good = !answer.error && answer.statusCode < 400;
        view->clipArrived(url, good ? std::move(answer.body) : std::string());
      }));
}

void UIWebView::clipArrived(const std::string& url, std::string bytes) {
  state_->clipLoads.erase(url);
  CGImageRef still = firstFrame(bytes);
  state_->clips[url] = {std::move(bytes), still};
  for (auto& [element, view] : state_->media) {
    auto& media = static_cast<UIWebMediaView&>(*view);
    if (media.clip() == url) media.setStill(still);
  }
}

void UIWebView::playMedia(WebPage::Element video) {
  auto found = state_->media.find(video);
  auto win = window();
  if (found == state_->media.end() || state_->player || !win) return;
  // A clip still on its way plays at a later press.
  auto clip = state_->clips.find(static_cast<UIWebMediaView&>(*found->second).clip());
  if (clip == state_->clips.end()) return;
  auto source =
      clip->second.bytes.empty() ? nullptr : CGImageSource::createWithData(clip->second.bytes);
  if (!source || source->count() == 0) return;
  std::weak_ptr<UIWebView> self = std::static_pointer_cast<UIWebView>(shared_from_this());
  auto player = std::make_shared<UIWebMoviePlayerView>(win->bounds(), source, [self] {
    if (auto web = self.lock()) web->state_->player.reset();
    postMovieFullscreen(false);
  });
  state_->player = player;
  win->addSubview(player);
  postMovieFullscreen(true);
  player->start();
}

void UIWebView::stopMedia() {
  if (auto player = std::dynamic_pointer_cast<UIWebMoviePlayerView>(state_->player)) player->stop();
  state_->player.reset();
}

NS_CLASS_IMPLEMENTATION(UIWebMediaView) {}
NS_CLASS_IMPLEMENTATION(UIWebMoviePlayerView) {}
