/*
 * Builds mail shares (an HTML body for a status or a cached article, a plain one for a free
 * message) and hands each to a UIMailViewCtrl composer, or opens a mailto address when the device
 * cannot send mail. When mail can be sent, every share goes through makeComposer, which makes this
 * object the composer's delegate, and then present, which records the composer and its view in
 * weak fields before presenting it modally. The helpers in the unnamed namespace escape every
 * status text and name, and let only http and https addresses into image sources and links. While
 * it is shown, UIMailViewCtrl swaps the bar's title view for its own label, and it puts the title
 * view back when it disappears.
 */
#include "screens/social/UISendMailViewCtrl.h"

#include "Foundation/NSBundle.h"
#include "Foundation/NSClass.h"
#include "Foundation/NSDate.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSString+HTML.h"
#include "Foundation/NSString.h"
#include "Foundation/NSURL.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIDevice.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationBar.h"
#include "UIKit/UITextView.h"
#include "core/NSObject+notification.h"
#include "core/UIFilePath.h"
#include "model/OriginalArticle.h"
#include "model/Status.h"
#include "model/User.h"
#include "ui/framework/PHProgressHUD.h"

NS_CLASS_IMPLEMENTATION(UIMailViewCtrl) {}
NS_CLASS_IMPLEMENTATION(UISendMailViewCtrl) {}

namespace {

// The platform's web address for an account's page.
constexpr std::string_view kPlatformWebSite = "http://www.ziza.example/";

// Text escaped for the mail's page; an attribute (in single quotes) also escapes apostrophes.
std::string escaped(std::string_view text, bool attribute) {
  // Quotes are always escaped. Apostrophes are escaped only for attribute values, because the
  // markup below wraps every attribute in single quotes.
  return stringByEscapingHTML(text, {.quotes = true, .apostrophes = attribute});
}

// Element content only. Apostrophes stay as they are, since no attribute is involved.
std::string text(std::string_view t) {
  return escaped(t, false);
}

// An http or https address fit for an attribute; nullopt for any other.
std::optional<std::string> webAddress(std::string_view url) {
  if (!hasPrefixCaseInsensitive(url, "http://") && !hasPrefixCaseInsensitive(url, "https://"))
    return std::nullopt;
  return escaped(url, true);
}

// A null user, or an avatar address that fails webAddress, gives an empty string, so no img tag
// with an empty src is written.
std::string avatar(const std::shared_ptr<User>& user) {
  auto src = webAddress(user ? std::string_view(user->profileImageUrl) : std::string_view());
  return src ? "<img style='vertical-align: middle' src='" + *src + "' width='50' height='50'/>"
             : std::string();
}

std::string picture(std::string_view url) {
  auto src = webAddress(url);
  return src ? "<img src='" + *src + "'/>" : std::string();
}

std::string officialAccountLine() {
  // The href joins the platform site with the localized path. If the result is not http or https,
  // value_or leaves the href empty while the escaped subject still shows.
  auto href = webAddress(std::string(kPlatformWebSite) + NSLocalizedString("SourceURL"));
  return "<div>紫扎官方微博：<a href='" + href.value_or("") + "'>@" +
         text(NSLocalizedString("OfficeSourceSubject")) + "</a> </div>";
}

// blank adds a trailing space before the closing div. shareArticle passes true and statusMailBody
// passes false.
std::string sharedFromLine(bool blank) {
  auto href = webAddress(NSLocalizedString("DownloadURL"));
  return "<div>分享自：<a href='" + href.value_or("") + "'>" +
         text(NSLocalizedString("SourceSubject")) + "</a>" + (blank ? " " : "") + "</div>";
}

// A missing user gives an empty name, so the fallback text in shardOdoZu starts with "@:".
std::string name(const std::shared_ptr<User>& user) {
  return user ? user->screenName : std::string();
}

}  // namespace

// ---- the composer

void UIMailViewCtrl::viewDidAppear(bool animated) {
  MFMailComposeViewController::viewDidAppear(animated);
  auto bar = navigationBar();
  if (!bar) return;
  // Only the first visible UINavigationItemView is replaced: its frame is copied onto the new
  // label, the original is hidden, and break stops a second label being added.
  for (const auto& sub : bar->subviews()) {
    if (sub->className() != "UINavigationItemView" || sub->isHidden()) continue;
    auto label = std::make_shared<UILabel>(sub->frame());
    label->setText(NSLocalizedString("SourceSubject"));
    label->setTextAlignment(UITextAlignmentCenter);
    label->setBackgroundColor(UIColor::clearColor());
    label->setTextColor(UIColor::whiteColor());
    // The tag is how viewDidDisappear finds this label again to remove it.
    label->setTag(kTitleTag);
    // Hidden rather than removed: the bar would place its item's title view again.
    sub->setHidden(true);
    bar->addSubview(label);
    break;
  }
}

void UIMailViewCtrl::viewDidDisappear(bool animated) {
  MFMailComposeViewController::viewDidDisappear(animated);
  if (auto bar = navigationBar()) {
    // viewWithTag removes only the first view carrying the tag. The loop after it unhides every
    // item view, not only the one hidden in viewDidAppear.
    if (auto label = bar->viewWithTag(kTitleTag)) label->removeFromSuperview();
    for (const auto& sub : bar->subviews())
      if (sub->className() == "UINavigationItemView") sub->setHidden(false);
  }
}

bool UIMailViewCtrl::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
  // Every orientation except portrait is refused.
  return orientation == UIInterfaceOrientation::Portrait;
}

// ---- the share

UISendMailViewCtrl::UISendMailViewCtrl() = default;

UISendMailViewCtrl::~UISendMailViewCtrl() {
  // Removes the end-of-editing observer that create registers. An object built with the plain
  // constructor never registered one.
  removeObserver(weak_from_this());
}

std::shared_ptr<UISendMailViewCtrl> UISendMailViewCtrl::create() {
  auto share = std::make_shared<UISendMailViewCtrl>();
  // The observer and the selector target are both weak, so the notification center does not keep
  // the share alive. weak_from_this is valid here because make_shared already owns the object.
  addObserverWithSelector(share->weak_from_this(),
                          selector(std::weak_ptr<UISendMailViewCtrl>(share),
                                   &UISendMailViewCtrl::closeKeyboard, "closeKeyboard"),
                          UITextViewTextDidEndEditingNotification);
  return share;
}

std::shared_ptr<UIView> UISendMailViewCtrl::findFirstResponderBeneathView(
    const std::shared_ptr<UIView>& view) {
  // Depth-first search. A null view, or a tree with no first responder, gives nullptr.
  if (!view) return nullptr;
  for (const auto& child : view->subviews()) {
    if (child->isFirstResponder()) return child;
    if (auto found = findFirstResponderBeneathView(child)) return found;
  }
  return nullptr;
}

void UISendMailViewCtrl::closeKeyboard(const Value&) {
  // keyView_ is weak. Once the composer's view is gone, lock gives nullptr and nothing is
  // resigned.
  if (auto responder = findFirstResponderBeneathView(keyView_.lock()))
    responder->resignFirstResponder();
}

std::string UISendMailViewCtrl::statusMailBody(const Status& status) {
  // The order is: avatar, escaped name, escaped text, then the status picture only when bmiddlePic
  // is non-empty.
  std::string body = "<div><p>" + avatar(status.user) + "<span>" + text(name(status.user)) +
                     "</span></p><p><div>" + text(status.text) + "</div></p></div>";
  if (!status.bmiddlePic.empty()) body += picture(status.bmiddlePic);
  const auto& retweet = status.retweetedStatus;
  // A retweet whose statusId is 0 is treated as no retweet, and its block is left out.
  if (retweet && retweet->statusId != 0) {
    body += "<div>原文：</div><div>" + avatar(retweet->user) + "<span>" +
            text(name(retweet->user)) + "</span></div><div><p>" + text(retweet->text) +
            "</p></div>";
    if (!retweet->bmiddlePic.empty()) body += picture(retweet->bmiddlePic);
  }
  // The shared-from and official-account lines end every status body.
  return body + sharedFromLine(false) + officialAccountLine();
}

std::string UISendMailViewCtrl::mailtoURL(const std::string& subject, const std::string& body) {
  // Nothing is exempted from escaping, and every listed reserved character is escaped too. For
  // example, "a b&c" becomes "a%20b%26c". A part that cannot be escaped becomes empty.
  auto escape = [](const std::string& part) {
    return CFURLCreateStringByAddingPercentEscapes(part, "", "!*'();:@&=+$,/?%#[]",
                                                   NSUTF8StringEncoding)
        .value_or("");
  };
  // There is no recipient, and cc is empty.
  return "mailto:?cc=&subject=" + escape(subject) + "&body=" + escape(body);
}

std::shared_ptr<UIMailViewCtrl> UISendMailViewCtrl::makeComposer() {
  auto composer = std::make_shared<UIMailViewCtrl>();
  // shared_from_this requires this share to be owned by a shared_ptr, as it is when made by
  // create.
  composer->setMailComposeDelegate(
      std::dynamic_pointer_cast<MFMailComposeViewControllerDelegate>(shared_from_this()));
  return composer;
}

void UISendMailViewCtrl::present(const std::shared_ptr<UIMailViewCtrl>& composer,
                                 std::shared_ptr<UIViewController> on) {
  // With no explicit presenter, the mail delegate is used if it is a view controller. Otherwise
  // nothing is presented, and composer_ and keyView_ keep their earlier values.
  if (!on) on = std::dynamic_pointer_cast<UIViewController>(mailDelegate_.lock());
  if (!on) return;
  composer_ = composer;
  keyView_ = composer->view();
  on->presentModalViewController(composer, true);
}

void UISendMailViewCtrl::launchMailAppOnDevice(const std::string& subject,
                                               const std::string& body) {
  // If URLWithString gives null, nothing opens.
  if (auto url = NSURL::URLWithString(mailtoURL(subject, body)))
    UIApplication::sharedApplication()->openURL(url);
}

void UISendMailViewCtrl::shardOdoZu(const std::shared_ptr<Status>& status) {
  shardOdoZu(status, NSLocalizedString("WeiBoSourceSubject"));
}

void UISendMailViewCtrl::shardOdoZu(const std::shared_ptr<Status>& status,
                                    const std::string& subject) {
  if (!status) return;
  if (!MFMailComposeViewController::canSendMail()) {
    // The fallback is plain text, "@name:text", and is not HTML-escaped because it is not sent as
    // markup.
    launchMailAppOnDevice(subject, "@" + name(status->user) + ":" + status->text.str());
    return;
  }
  auto composer = makeComposer();
  composer->setSubject(subject);
  composer->setMessageBody(statusMailBody(*status), true);
  present(composer, nullptr);
}

void UISendMailViewCtrl::shareArticle(const std::shared_ptr<OriginalArticle>& article,
                                      bool fromLater) {
  if (!article) return;
  if (!MFMailComposeViewController::canSendMail()) {
    // In the fallback, the title is the subject and "title url" is the body.
    launchMailAppOnDevice(article->title, article->title + " " + article->originalURL);
    return;
  }
  auto composer = makeComposer();
  composer->setSubject(article->title);
  // The path is chosen by fromLater. If there is no path or the file does not exist, the composer
  // is still presented, with only its subject set.
  auto path = fromLater ? UIFilePath::readLaterHTMLFilePath(article->originalURL)
                        : UIFilePath::localHTMLFilePath(article->originalURL);
  auto& files = NSFileManager::defaultManager();
  if (path && files.fileExistsAtPath(*path)) {
    auto page = files.contentsAtPath(*path);
    // An empty page, one that cannot be read, or one that is not valid UTF-8 falls back to a
    // plain-text body of title, address and the official account name.
    if (!page || page->empty() || !isValidUTF8(*page)) {
      composer->setMessageBody(article->title + " " + article->originalURL + " 分享自：@" +
                                   NSLocalizedString("OfficeSourceSubject"),
                               false);
    } else {
      // The cached page is the article as the reader saw it: it goes in as it is.
      composer->setMessageBody(OriginalArticle::removeCSS(*page) + "<div>原文链接：" +
                                   text(article->originalURL) + "</div>" + sharedFromLine(true) +
                                   officialAccountLine(),
                               true);
    }
  }
  present(composer, nullptr);
}

void UISendMailViewCtrl::sendMail(const std::shared_ptr<UIViewController>& presenting,
                                  const std::string& message, const std::string& subject) {
  if (!MFMailComposeViewController::canSendMail()) {
    launchMailAppOnDevice(subject, message);
    return;
  }
  auto composer = makeComposer();
  composer->setTitle("New Email");
  composer->setSubject(subject);
  // The date is appended after the system version and four spaces, in the form yyyy/MM/dd.
  NSDateFormatter format;
  format.setDateFormat("yyyy/MM/dd");
  composer->setMessageBody(message + "\n" + UIDevice::currentDevice()->systemVersion() + "    " +
                               format.stringFromDate(NSDate::date()),
                           true);
  present(composer, presenting);
}

void UISendMailViewCtrl::sendMail(const std::shared_ptr<UIViewController>& presenting,
                                  const std::string& message) {
  sendMail(presenting, message, NSLocalizedString("SourceSubject"));
}

void UISendMailViewCtrl::mailComposeControllerDidFinishWithResult(
    const std::shared_ptr<MFMailComposeViewController>& controller, int result, const NSErrorPtr&) {
  // A cancel shows no prompt. Any result other than saved, sent or failed gets the last prompt.
  // Each prompt is looked up through NSLocalizedString.
  if (result != MFMailComposeResultCancelled) {
    const char* prompt = result == MFMailComposeResultSaved    ? "保存成功"
                         : result == MFMailComposeResultSent   ? "已提交邮件发送"
                         : result == MFMailComposeResultFailed ? "发送失败"
                                                               : "没有发送";
    PHProgressHUD::showPrompt(NSLocalizedString(prompt));
  }
  if (controller) controller->dismissModalViewControllerAnimated(true);
  // The delegate is told after the dismissal, with every result, including cancel.
  if (auto delegate = mailDelegate_.lock()) delegate->sendEmailOver(result);
}
