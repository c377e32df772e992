// The delegate's duties that begin once the client has registered or logged in: the update
// poll, the server message pop-up, the launch counter with its registration guide, and the
// start-up advert.  The poll asks every two minutes which kinds of content changed, stores the
// answer for the channel screens and acts on the kinds it owns: the banner list, the server
// message and the seminars.
#include <cmath>

#include "Common/Additions/NSDictionary+Values.h"
#include "Common/JXKit/NSString+JXKitDeserializing.h"
#include "Foundation/NSDate.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSThread.h"
#include "Foundation/NSTimer.h"
#include "Foundation/NSURL.h"
#include "Foundation/NSUserDefaults.h"
#include "UIKit/NSString+UIKit.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"
#include "app/AppDelegate.h"
#include "core/NSConfig.h"
#include "core/NSGlobe.h"
#include "core/NSObject+UIViewBusy.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/StoredKeys.h"
#include "core/UIFilePath.h"
#include "model/ChannelItem.h"
#include "model/NSLoginData.h"
#include "net/api/NSWeiBoNet.h"
#include "net/api/WBAuthorizeWebView.h"
#include "net/http/HXFileModificationDate.h"
#include "net/http/HXHTTPRequest.h"
#include "net/http/Reachability.h"
#include "screens/account/UILoginAdView.h"
#include "screens/account/UIRegGuideView.h"
#include "screens/home/varimostaViewController.h"

namespace {

// Repeat interval of the poll timer, in seconds; initUpdateTime schedules the first check
// separately, with its own delay.
constexpr double kUpdatePollSeconds = 120;
// The first check: soon when the reader's profile is known, later on Wi-Fi, latest otherwise.
constexpr double kFirstCheckWithProfile = 10;
constexpr double kFirstCheckOnWiFi = 40;
constexpr double kFirstCheckOtherwise = 70;
// Off Wi-Fi the message is fetched a little after the poll's reply.
constexpr double kMessageDelayOffWiFi = 30;
// Time allowed for downloading a picture message's image, in seconds.
constexpr double kMessagePictureTimeout = 60;

// Tried in this order: a text with seconds matches the first format, and one without seconds falls
// through to the second.
constexpr std::string_view kMessageDateFormats[] = {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm"};
// The launch counter's value after a version change (the configuration store sets it).
constexpr int kLaunchAfterUpdate = 10;
// Profile choices stored and waiting to be sent again at each start.
constexpr int kProfileStored = 2;

// Values of a message's "type". Text and link messages are laid out as a framed box, and the two
// picture types fill the screen; saveMessage downloads an image only for types from
// kPictureMessage up.
enum MessageType {
  kTextMessage = 0,
  kLinkMessage = 1,
  kPictureMessage = 2,
  kPictureLinkMessage = 3
};
// Values of the link's "type": a web link goes to openURL and a channel link to openChannel; any
// other value leaves the tap target without an action.
enum LinkType { kWebLink = 0, kChannelLink = 1 };

CGFloat screenHeight() {
  return UIScreen::mainScreen()->bounds().size.height;
}

// The saved message as raw text; showMessage compares it with a new reply as text to decide
// whether to save again.
std::optional<std::string> storedMessageText() {
  return NSFileManager::defaultManager().contentsAtPath(UIFilePath::messageStringPath());
}

Value storedMessage() {
  auto text = storedMessageText();
  // Missing or unreadable text gives an empty Value, which isMessageDue rejects because it is not
  // a dictionary.
  return text ? objectFromJSONString(*text) : Value();
}

// A message date in either of its formats; nothing when the text is missing or unreadable.
std::optional<NSDateValue> messageDate(const Value& message, std::string_view key) {
  Value text = getStringValueForKey(message, key, Value(std::string()));
  // A non-string or empty value counts as no date, so that side of the time window is left open.
  if (!text.isString() || text.string().empty()) return std::nullopt;
  NSDateFormatter formatter;
  for (auto format : kMessageDateFormats) {
    formatter.setDateFormat(format);
    if (auto date = formatter.dateFromString(text.string())) return date;
  }
  return std::nullopt;
}

std::string stringOf(const Value& dict, std::string_view key) {
  Value v = getStringValueForKey(dict, key, Value(std::string()));
  // Any non-string value becomes empty text, so callers only need to test for emptiness.
  return v.isString() ? std::string(v.string()) : std::string();
}

std::shared_ptr<UIButton> messageButton(CGRect frame, std::string_view title) {
  auto button = UIButton::buttonWithType(UIButtonType::Custom);
  button->setFrame(frame);
  button->setTitle(std::string(title), UIControlStateNormal);
  button->titleLabel()->setFont(UIFont::systemFontOfSize(16));
  button->setBackgroundImage(UIImage::imageNamed("messageButton"), UIControlStateNormal);
  button->setBackgroundImage(UIImage::imageNamed("messageButtonSelect"), UIControlStateHighlighted);
  return button;
}

// A transparent tap area laid over a picture message.
std::shared_ptr<UIButton> clearButton(CGRect frame) {
  auto button = UIButton::buttonWithType(UIButtonType::Custom);
  button->setFrame(frame);
  button->setBackgroundColor(UIColor::clearColor());
  return button;
}

}  // namespace

// ---- start and launch counter -----------------------------------------------------------------

void AppDelegate::addGuideView() {
  // The flag lets the stored message be shown once, at this start; showMessage clears it, so later
  // poll replies only save new messages.
  needShowMessage_ = true;
  // An empty Value brings no new message: only the stored one may be shown.
  showMessage(Value());
  initUpdateTime();

  // The counter moves like this: 0 becomes 1; 1 becomes 2; 2 becomes 3, and the guide is shown; 3
  // becomes 4 and 4 becomes 5; 10 becomes 11 and 11 becomes 12; negative values count up. Values 5
  // to 9 and 12 upward stay as they are.
  int launches = NSConfig::readValueWithKey(kRegModeFirstKey).intValue();
  auto store = [](int n) { NSConfig::setValue(Value(std::to_string(n)), kRegModeFirstKey); };
  if (launches == kLaunchAfterUpdate) {
    store(launches + 1);
    setUpUserInfo();
  } else if (launches == 2) {
    store(3);
    setUpUserInfo();
    // The registration guide appears only for a reader who is not logged in, and only when a
    // window exists.
    if (!NSWeiBoNet::isLogined(0) && window_) {
      auto guide = UIRegGuideView::initWithFrame(CGRectMake(0, 10, 320, screenHeight() - 20));
      guide->setAutoresizingMask(UIViewAutoresizingNone);
      window_->addSubview(guide);
    }
  } else if (launches == 0) {
    store(1);
    // On the very first launch the stored profile is sent only for a logged-in reader; every other
    // branch sends it unconditionally.
    if (NSWeiBoNet::isLogined(0)) setUpUserInfo();
  } else if (launches == 1 || launches == 3 || launches == 4 || launches == 11 || launches < 0) {
    store(launches + 1);
    setUpUserInfo();
  } else {
    setUpUserInfo();
  }
  // Reached from every branch, after the counter and the profile are handled.
  appStart();
}

void AppDelegate::setUpUserInfo() {
  // Nothing is sent unless the setup flag equals kProfileStored exactly.
  if (NSConfig::readCacheValueWithKey(kUserSetupInfoKey).intValue() != kProfileStored) return;
  Value business = NSConfig::readCacheValueWithKey(kBusinessTypeKey);
  // A missing business type is sent as empty text, so the array always has three entries in fixed
  // order.
  if (business.isNil()) business = Value(std::string());
  postNotification(kGlobeRequest,
                   Value::arrayOf({NSConfig::readCacheValueWithKey(kIndustrySectorKey),
                                   NSConfig::readCacheValueWithKey(kJobTitleKey), business}),
                   RequestType::SaveIndustryProfile);
}

// ---- the update poll --------------------------------------------------------------------------

void AppDelegate::initUpdateTime() {
  // Invalidating any earlier timer means a second call still leaves a single repeating poll.
  if (updateTimer_) updateTimer_->invalidate();
  updateTimer_ = NSTimer::scheduledTimerWithTimeInterval(
      kUpdatePollSeconds, selector(weakThis(), &AppDelegate::checkUpdateTime, "checkUpdateTime:"),
      Value(), true);
  // The first start's registration reply comes before the network is watched, as a later
  // start's login reply does: both time the first check on the network as it is.
  readNetStatusIfUnwatched();
  // Any non-zero setup flag gives 10 s; a zero flag on Wi-Fi gives 40 s, and a zero flag otherwise
  // gives 70 s.
  double first = kFirstCheckOtherwise;
  if (NSConfig::readCacheValueWithKey(kUserSetupInfoKey).intValue() != 0) {
    first = kFirstCheckWithProfile;
  } else if (NSGlobe::getEngine()->curNetStatus() == ReachableViaWiFi) {
    first = kFirstCheckOnWiFi;
  }
  // This one-off check runs alongside the repeating timer, so the first poll comes well before two
  // minutes have passed.
  performSelectorAfterDelay(selector(weakThis(), &AppDelegate::checkUpdateTime, "checkUpdateTime:"),
                            {}, first);
}

void AppDelegate::checkUpdateTime(const Value&) {
  // No request goes out without a network or when no timer is set; a skipped tick is simply tried
  // again on the next one.
  if (!Reachability::isConnectedToNetwork() || !updateTimer_) return;
  postNotification(
      kGlobeRequest, Value(), RequestType::UpdatePoll,
      selector(weakThis(), &AppDelegate::checkUpdateTimeCallback, "checkUpdateTimeCallback:"),
      weakSelf<NSObject>());
}

void AppDelegate::checkUpdateTimeCallback(const Value& reply) {
  // A reply that is not text, or not a JSON dictionary, is dropped before anything is written, so
  // the saved update date stays as it was.
  if (!reply.isString()) return;
  Value update = objectFromJSONString(reply.string());
  if (!update.isDictionary()) return;
  // The raw reply is saved and kChannelHasNew posted before the entries are read, so the channel
  // screens learn of it even when "otherchannels" is missing.
  UIFilePath::writeFile(UIFilePath::updateDatePath(), reply.string());
  postNotification(kChannelHasNew);

  Value entries = update["otherchannels"];
  if (!entries.isArray()) return;
  // A stamp differs when none is stored under the key or the stored one is another text.
  auto changed = [](const Value& stamp, std::string_view key) {
    Value stored = NSConfig::readCacheValueWithKey(key);
    return !stored.isString() || stored.string() != stamp.string();
  };
  for (size_t i = 0; i < entries.count(); ++i) {
    const Value& entry = entries[i];
    if (!entry.isDictionary()) continue;
    // Each entry names its kind in "cids"; kinds other than the three below are ignored.
    std::string kind = stringOf(entry, "cids");
    // A stamp is compared as text, a number's too.
    Value updt = entry["updt"];
    bool present = updt.isString() || updt.isNumber();
    // A numeric stamp is turned into text through description(), so it compares against the stored
    // string; a missing stamp stays nil.
    Value stamp = present ? Value(updt.description()) : Value();
    if (kind == "bannerdt") {
      if (present && changed(stamp, kBannerListUpdateDataKey)) {
        NSConfig::setCacheTempValue(stamp, kBannerListUpdateDataKey);
        ClientRequest::engine()->getBannerList();
      }
    } else if (kind == "iad") {
      if (present && changed(stamp, kMessageUpdateDateKey)) {
        // Network type "1" fetches the message at once; any other type fetches it
        // kMessageDelayOffWiFi seconds later with the same stamp.
        if (ClientRequest::engine()->getNetworkType() == "1") {
          getNewMessage(stamp);
        } else {
          performSelectorAfterDelay(
              selector(weakThis(), &AppDelegate::getNewMessage, "getNewMessage:"), stamp,
              kMessageDelayOffWiFi);
        }
      }
    } else if (kind == "dialog") {
      if (!present || stamp.string().empty()) return;
      Value seen = NSConfig::readCacheValueWithKey(kSeminarUpdateDateKey);
      if (seen.isString() && seen.string().empty()) {
        // The reader saw the list before any stamp was known: this one is the list seen.
        NSConfig::setCacheValue(stamp, kSeminarUpdateDateKey);
      } else if (changed(stamp, kSeminarUpdateDateKey)) {
        // Only a notification is posted here and the stored stamp is not updated, so each poll
        // that brings this stamp posts it again.
        postNotification(kSeminarHasUpdated, stamp);
      }
    }
  }
}

// ---- the server message -----------------------------------------------------------------------

void AppDelegate::getNewMessage(const Value& stamp) {
  // The stamp is stored as temporary; showMessage calls setCacheValueFormTemp on it when the reply
  // arrives.
  NSConfig::setCacheTempValue(stamp, kMessageUpdateDateKey);
  postNotification(kGlobeRequest, Value(), RequestType::ServerMessage,
                   selector(weakThis(), &AppDelegate::showMessage, "showMessage:"),
                   weakSelf<NSObject>());
  stopActivityIndicatorViewAnimation();
}

bool AppDelegate::isMessageDue(const Value& message) {
  if (!message.isDictionary()) return false;
  // Each id is shown once: it must be positive and greater than the last shown id, which
  // showMessage records in user defaults.
  int id = getIntValueForKey(message, "id", 0);
  int shown = int(NSUserDefaults::standardUserDefaults()->integerForKey(kLoginMessageIdKey));
  if (id <= 0 || id <= shown) return false;
  NSDateValue now = NSDate::date();
  // For example, a startdt in the future means the message is not due yet, and an enddt in the
  // past means it has expired.
  if (auto start = messageDate(message, "startdt");
      start && start->secondsSince1970 > now.secondsSince1970)
    return false;
  if (auto end = messageDate(message, "enddt"); end && end->secondsSince1970 < now.secondsSince1970)
    return false;
  return true;
}

void AppDelegate::showMessage(const Value& newMessage) {
  // Done first, whatever the outcome below.
  NSConfig::setCacheValueFormTemp(kMessageUpdateDateKey);
  auto storedText = storedMessageText();
  Value message = storedText ? objectFromJSONString(*storedText) : Value();
  // Saves the new reply only when it is text that differs from what is stored, so an identical
  // reply does not start the picture download again.
  auto keepNew = [&] {
    if (newMessage.isString() && (!storedText || *storedText != newMessage.string()))
      saveMessage(newMessage);
  };
  // The stored message is shown only on the call made from addGuideView; every other call only
  // keeps the new reply, to be shown at a later start.
  if (!message.isDictionary() || !needShowMessage_) {
    needShowMessage_ = false;
    keepNew();
    return;
  }
  needShowMessage_ = false;
  if (!isMessageDue(message) || !window_) {
    keepNew();
    return;
  }

  auto popup = std::make_shared<UIView>(CGRectMake(0, 20, 320, screenHeight() - 20));
  popup->setTag(kServerMessageViewTag);
  // A null type reads as -1 and shows an empty pop-up, as a missing one reads as a text.
  int type = getIntValueForKey(message, "type", -1);
  std::string title = stringOf(message, "msg");
  std::string intro = stringOf(message, "intro");
  Value link = message["link"];
  // Without a link dictionary, the link type defaults to a web link and its value to empty text.
  int linkType = link.isDictionary() ? getIntValueForKey(link, "type", 0) : kWebLink;
  std::string linkValue = link.isDictionary() ? stringOf(link, "value") : std::string();
  auto weak = weakThis();
  Selector close = selector(weak, &AppDelegate::removeMessageView, "removeMessageView:");

  if (type == kTextMessage || type == kLinkMessage) {
    auto background = std::make_shared<UIImageView>(CGRectMake(27, 145, 264, 137));
    background->setImage(UIImage::imageNamed("messageBackground"));
    popup->addSubview(background);
    // The body starts below the title if there is one: y is 10 without a title and 30 with one,
    // and the body is 80 - y high.
    CGFloat y = 10;
    if (!title.empty()) {
      auto label = std::make_shared<UILabel>(CGRectMake(10, 10, 250, 20));
      label->setTextAlignment(UITextAlignmentCenter);
      label->setFont(UIFont::systemFontOfSize(14));
      label->setTextColor(UIColor::whiteColor());
      label->setBackgroundColor(UIColor::clearColor());
      label->setText(title);
      background->addSubview(label);
      y = 30;
    }
    if (!intro.empty()) {
      auto body = std::make_shared<UILabel>(CGRectMake(15, y, 240, 80 - y));
      body->setTextColor(UIColor::whiteColor());
      body->setBackgroundColor(UIColor::clearColor());
      body->setNumberOfLines(0);
      // The leading spaces indent the first line of the body.
      std::string text = "       " + intro;
      body->setText(text);
      // The largest font whose text fits the body's height; the smallest tried otherwise.
      std::vector<CGFloat> sizes = type == kTextMessage ? std::vector<CGFloat>{13, 12, 11, 10}
                                                        : std::vector<CGFloat>{13, 12, 11};
      UILineBreakMode wrap =
          type == kTextMessage ? UILineBreakModeCharacterWrap : UILineBreakModeWordWrap;
      // Only the text type sets its wrap mode on the label; the link type measures with word wrap
      // but keeps the label's own mode.
      if (type == kTextMessage) body->setLineBreakMode(wrap);
      std::shared_ptr<UIFont> font;
      // For example, with a title the body is 50 high: each size is measured at width 240, and the
      // loop stops at the first size whose height is 50 or less.
      for (CGFloat size : sizes) {
        font = UIFont::systemFontOfSize(size);
        if (sizeWithFont(text, font, CGSizeMake(240, 100), wrap).height <= 80 - y) break;
      }
      body->setFont(font);
      background->addSubview(body);
    }
    if (type == kTextMessage) {
      auto ok = messageButton(CGRectMake(111, 232, 93, 38), "知道了");
      ok->addTarget(close, UIControlEventTouchUpInside);
      popup->addSubview(ok);
    } else {
      auto ok = messageButton(CGRectMake(44, 232, 93, 38), "知道了");
      ok->addTarget(close, UIControlEventTouchUpInside);
      popup->addSubview(ok);
      auto details = messageButton(CGRectMake(181, 232, 93, 38), "查看详情");
      // messageURL_ is shared with openURL, openChannel and the advert, so the latest pop-up's
      // link replaces whatever was there.
      messageURL_ = linkValue;
      if (linkType == kWebLink) {
        details->addTarget(selector(weak, &AppDelegate::openURL, "openURL:"),
                           UIControlEventTouchUpInside);
      } else if (linkType == kChannelLink) {
        int channelId = Value(linkValue).intValue();
        ListKind templateId = ChannelItem::getTemplateIdByChannelId(channelId);
        // For example, channel value "12" with a known template becomes "12," followed by the
        // template's number; an unknown template leaves empty text.
        messageURL_ =
            templateId == ChannelItem::kUnknownTemplate
                ? std::string()
                : std::to_string(channelId) + "," + std::to_string(listKindNumber(templateId));
        details->addTarget(selector(weak, &AppDelegate::openChannel, "openChannel:"),
                           UIControlEventTouchUpInside);
      }
      popup->addSubview(details);
    }
  } else if (type == kPictureMessage || type == kPictureLinkMessage) {
    CGRect whole = CGRectMake(0, 0, 320, screenHeight() - 20);
    auto picture = std::make_shared<UIImageView>(whole);
    picture->setImage(UIImage::imageWithContentsOfFile(
        UIFilePath::messageImagePath(stringOf(message, "imgurl"))));
    popup->addSubview(picture);
    if (type == kPictureMessage) {
      auto button = clearButton(whole);
      button->addTarget(close, UIControlEventTouchUpInside);
      popup->addSubview(button);
    } else {
      // The picture is split into two tap areas: the upper half closes the pop-up, and the lower
      // half follows the link.
      CGFloat half = whole.size.height / 2;
      auto upper = clearButton(CGRectMake(0, 0, 320, half));
      upper->addTarget(close, UIControlEventTouchUpInside);
      popup->addSubview(upper);
      auto lower = clearButton(CGRectMake(0, half, 320, whole.size.height - half));
      messageURL_ = linkValue;
      if (linkType == kWebLink) {
        lower->addTarget(selector(weak, &AppDelegate::openURL, "openURL:"),
                         UIControlEventTouchUpInside);
      } else if (linkType == kChannelLink) {
        lower->addTarget(selector(weak, &AppDelegate::openChannel, "openChannel:"),
                         UIControlEventTouchUpInside);
      }
      popup->addSubview(lower);
    }
  }

  if (curTextView_) {
    curTextView_->resignFirstResponder();
  } else {
    auto key = UIApplication::sharedApplication()->keyWindow();
    if (!key) key = window_;
    // Web views in the key window are asked to hide their keyboards as well.
    for (const auto& view : key->subviews()) {
      if (auto web = std::dynamic_pointer_cast<WBAuthorizeWebView>(view)) web->hideKeyboard();
    }
  }
  window_->addSubview(popup);
  auto defaults = NSUserDefaults::standardUserDefaults();
  // Records the shown id, so isMessageDue refuses this message from now on.
  defaults->setInteger(getIntValueForKey(message, "id", 0), kLoginMessageIdKey);
  defaults->synchronize();
  closeKeyBoard();
  // A new message that came with this chance to show the stored one is kept for the next: its
  // stamp is taken already, so it would not be fetched again.  Whether the re-opened session or
  // the message's own reply comes first, the reader sees both.
  keepNew();
}

void AppDelegate::saveMessage(const Value& text) {
  if (!text.isString()) return;
  Value message = objectFromJSONString(text.string());
  if (!message.isDictionary()) return;
  std::string imageURL = stringOf(message, "imgurl");
  std::string path = UIFilePath::messageImagePath(imageURL);
  // Text messages, and picture messages without an address, are written at once; a picture message
  // waits in currentMessage_ until its image is known to be on disk.
  if (getIntValueForKey(message, "type", -1) < kPictureMessage || imageURL.empty()) {
    UIFilePath::writeFile(UIFilePath::messageStringPath(), text.string());
    return;
  }
  // An address that names no file cannot be fetched: as after a failed download, the stored
  // message stays.
  if (path.empty()) return;
  // Only one download at a time: a newer waiting message replaces the previous one, and the
  // previous request is cancelled.
  currentMessage_ = text.string();
  auto url = NSURL::URLWithString(imageURL);
  if (!url) return;
  if (myRequest_) myRequest_->clearDelegatesAndCancel();
  auto request = HXHTTPRequest::requestWithURL(url);
  myRequest_ = request;
  UIFilePath::makeSureFolderOf(path);
  request->setDownloadDestinationPath(path);
  request->setTimeOutSeconds(kMessagePictureTimeout);
  request->setDelegate(weakSelf<NSObject>());
  request->setDidFinishSelector(
      selector(weakThis(), &AppDelegate::imageDownloadFinish, "imageDownloadFinish:"));
  // When a picture is already on disk, the request asks If-Modified-Since, so a 304 reply can keep
  // the old file.
  if (auto since = HXFileModificationHTTPDate(path)) {
    request->addRequestHeader("If-Modified-Since", *since);
    request->setDidReceiveResponseHeadersSelector(
        selector(weakThis(), &AppDelegate::imageResponseHeader, "imageResponseHeader:obj:"));
  }
  request->startAsynchronous();
}

void AppDelegate::imageResponseHeader(const Value& requestAndHeaders) {
  auto request = requestAndHeaders[0].object<HXHTTPRequest>();
  // Any status other than 304 lets the download continue to imageDownloadFinish.
  if (!request || request->responseStatusCode() != 304) return;
  request->clearDelegatesAndCancel();
  // The picture kept from before is the current one: the waiting message can be stored.
  if (!currentMessage_.empty())
    UIFilePath::writeFile(UIFilePath::messageStringPath(), currentMessage_);
  currentMessage_.clear();
  if (myRequest_ == request) myRequest_.reset();
}

void AppDelegate::imageDownloadFinish(const Value& value) {
  auto request = value.object<HXHTTPRequest>();
  // The request is forgotten only if it is the current one, so a finish from an older request
  // leaves a newer one alone.
  if (myRequest_ == request) myRequest_.reset();
  if (!request || currentMessage_.empty()) return;
  // The message is saved only when the downloaded file reads as an image; either way, the waiting
  // message is dropped.
  if (UIImage::imageWithContentsOfFile(request->downloadDestinationPath()))
    UIFilePath::writeFile(UIFilePath::messageStringPath(), currentMessage_);
  currentMessage_.clear();
}

bool AppDelegate::isShowServerAdOk() {
  // A pop-up already on screen counts as showing; otherwise the stored message's due check
  // decides.
  if (window_ && window_->viewWithTag(kServerMessageViewTag)) return true;
  return isMessageDue(storedMessage());
}

void AppDelegate::removeMessageView(const Value&) {
  if (!window_) return;
  if (auto view = window_->viewWithTag(kServerMessageViewTag)) view->removeFromSuperview();
}

// ---- the start-up advert ----------------------------------------------------------------------

void AppDelegate::showLoginAdView() {
  closeKeyBoard();
  auto data = NSConfig::engine()->config();
  // Without a configuration or a window, nothing is shown.
  if (!data || !window_) return;
  auto advert = UILoginAdView::initWithInfo(data->adInfo, weakSelf<NSObject>());
  window_->addSubview(advert);
  CGRect frame = advert->frame();
  frame.origin.y = 20;
  advert->setFrame(frame);
  // The advert info is cleared once used, so this configuration yields a single advert.
  data->adInfo.reset();
}

void AppDelegate::removeLoginAdView() {
  // The advert is shown in the window, so it is looked for there too, not only in the home
  // screen's view.
  std::vector<std::shared_ptr<UIView>> places;
  if (auto home = homeScreen(); home && home->isViewLoaded()) places.push_back(home->view());
  if (window_) places.push_back(window_);
  // Searches the home view first and stops at the first advert found.
  for (const auto& place : places) {
    for (const auto& view : place->subviews()) {
      if (std::dynamic_pointer_cast<UILoginAdView>(view)) {
        view->removeFromSuperview();
        return;
      }
    }
  }
}

void AppDelegate::openAdInfo(const Value& advert) {
  auto info = advert.object<NSAdInfo>();
  if (!info) return;
  // messageURL_ carries the advert's link into openURLDelay and is emptied once that call returns.
  messageURL_ = ClientRequest::getAdInfoUrl(info);
  openURLDelay();
  messageURL_.clear();
}
