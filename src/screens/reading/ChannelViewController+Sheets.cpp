// The channel screen's long-press sheets (an item, a link, a read-later article) and what their
// choices do, and the answers of its alerts (clear the like panel's text, delete a status).
#include "Foundation/NSBundle.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSURL.h"
#include "UIKit/UIActionSheet.h"
#include "UIKit/UIAlertView.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIColor.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIPasteboard.h"
#include "core/NSConfig.h"
#include "core/NSMsgSend.h"
#include "core/NSObject+UIViewBusy.h"
#include "core/UIFilePath.h"
#include "model/Comment.h"
#include "model/NSLoginData.h"
#include "model/OriginalArticle.h"
#include "model/Status.h"
#include "model/User.h"
#include "net/api/NSWeiBoNet.h"
#include "screens/reading/ChannelScreenShared.h"
#include "screens/reading/ChannelViewController.h"
#include "ui/framework/NSStatusShow.h"
#include "ui/framework/PHProgressHUD.h"
#include "ui/framework/ScreenOpeners.h"
#include "ui/framework/UILongPressMSG.h"
#include "ui/widgets/UIZMTextView.h"

using namespace channel_screen;

namespace {

// Sheet tags.
constexpr long kLinkSheet = 100;
constexpr long kTimelineSheet = 200;
constexpr long kItemSheet = 201;
constexpr long kVideoSheet = 202;
constexpr long kArticleSheet = 300;
constexpr long kOwnSheet = 400;
constexpr long kPhoneSheet = 500;

// Usage events.
constexpr int kArticleRemovedEvent = 18;
constexpr int kArticleMailedEvent = 19;
constexpr int kArticleSharedEvent = 20;

// Writes the text to the general pasteboard as plain UTF-8; when `pasteboardWithName` returns
// nothing, the copy is silently skipped.
void copyToPasteboard(std::string_view text) {
  if (auto board = UIPasteboard::pasteboardWithName("general", true))
    board->setData(text, "public.utf8-plain-text");
}

}  // namespace

// Acts only when the press begins, so one press opens one sheet. It needs a selected path whose
// item is a `Status`, and it stores that path with `setCurPressPath` before showing the sheet,
// because the button answer arrives later in `actionSheetClickedButtonAtIndex` without the path.
void ChannelViewController::LongPress(const Value& recognizerValue) {
  auto press = recognizerValue.object<UILongPressMSG>();
  if (!press || press->state() != UIGestureRecognizerState::Began) return;
  if (!press->selectPath()) return;
  auto status = std::dynamic_pointer_cast<Status>(getCurSelectItem(*press->selectPath()));
  if (!status) return;
  setCurPressPath(*press->selectPath());
  ListKind kind = listKind();
  // The tag and the order of `buttons` decide what each index means in
  // `actionSheetClickedButtonAtIndex`; reordering a list here means changing the index checks
  // there too.
  long tag = kItemSheet;
  std::vector<std::string> buttons;
  std::string retweets = NSLocalizedString("Retweets"), comment = NSLocalizedString("Comment"),
              lumi = NSLocalizedString("ShareLumi"), copy = NSLocalizedString("CopyWeibo");
  // The own-status tab and topic timelines get four buttons under `kOwnSheet`, which the answer
  // handler treats like `kTimelineSheet`: index 2 mails, index 3 copies.
  if ((kind == ListKind::RoDuda && currentSelectType_ == kOwnStatusTab) ||
      kind == ListKind::TopicTimeline) {
    tag = kOwnSheet;
    buttons = {retweets, comment, "邮件分享", copy};
  } else if (kind == ListKind::RoDuda || kind == ListKind::FansStatusWall) {
    tag = kTimelineSheet;
    buttons = {retweets, comment, "邮件分享", copy};
  } else if (kind == ListKind::VideoPlay || kind == ListKind::VideoPlayLocalSub) {
    tag = kVideoSheet;
    buttons = {retweets, comment, lumi, "邮件分享", NSLocalizedString("ProfileInfo"), copy};
  } else {
    buttons = {retweets, comment, lumi, "邮件分享", copy};
  }
  auto sheet = std::make_shared<UIActionSheet>(
      press->msg(), std::dynamic_pointer_cast<UIActionSheetDelegate>(selfPtr()),
      NSLocalizedString("CancelButtonTitle"), "", std::move(buttons));
  sheet->setTag(tag);
  sheet->showInView(view());
}

// The link is the sheet's title and is stored nowhere else; the answer handler reads it back from
// `sheet->title()` to open or copy it.
void ChannelViewController::longPressAction(const std::string& link) {
  auto sheet = std::make_shared<UIActionSheet>(
      link, std::dynamic_pointer_cast<UIActionSheetDelegate>(selfPtr()),
      NSLocalizedString("CancelButtonTitle"), "",
      std::vector<std::string>{NSLocalizedString("Open"), NSLocalizedString("Copy")});
  sheet->setTag(kLinkSheet);
  sheet->showInView(view());
}

// The pressed path is stored so the answer handler and `shareArticleCallback` can find the article
// again. Buttons by index: 0 share through the composer or a direct post, 1 `lumi`, 2 mail, 3
// remove from the list.
void ChannelViewController::readPress(const Value& recognizerValue) {
  auto press = recognizerValue.object<UILongPressMSG>();
  if (!press || press->state() != UIGestureRecognizerState::Began || !press->selectPath()) return;
  setCurPressPath(*press->selectPath());
  auto sheet = std::make_shared<UIActionSheet>(
      press->msg(), std::dynamic_pointer_cast<UIActionSheetDelegate>(selfPtr()), "取消", "",
      std::vector<std::string>{"通过紫扎微博分享", "通过路米分享", "通过邮件分享",
                               "从列表中删除此文章"});
  sheet->setTag(kArticleSheet);
  sheet->showInView(view());
}

void ChannelViewController::actionSheetClickedButtonAtIndex(
    const std::shared_ptr<UIActionSheet>& sheet, long index) {
  // A cancel press does nothing; every other answer is sorted by the sheet's tag.
  if (!sheet || index == sheet->cancelButtonIndex()) return;
  long tag = sheet->tag();
  auto self = selfPtr();
  auto status = selectedStatus(*this);
  bool itemSheet =
      tag == kTimelineSheet || tag == kItemSheet || tag == kVideoSheet || tag == kOwnSheet;
  // Returns false when already logged in. Otherwise it keeps the sheet and the pressed index
  // together with `setEvenItem` and returns true, so the caller stops.
  auto needsAccount = [&] {
    if (NSWeiBoNet::isLogined(kSheetEvent)) return false;
    setEvenItem(Value(
        makeArray({Value(std::static_pointer_cast<NSObject>(sheet)), Value(int64_t(index))})));
    return true;
  };
  auto mail = [&] { contentAction(10); };
  auto copy = [&] {
    if (status) copyToPasteboard(status->getPasteboardString());
  };
  auto lumi = [&] { openScreen(self, OpenLumiShare{.status = status}); };
  // The first two buttons of all four item sheets are the same, and both need an account: index 0
  // becomes `contentAction(2)`, index 1 becomes `contentAction(3)`.
  if (itemSheet && (index == 0 || index == 1)) {
    if (needsAccount()) return;
    contentAction(index == 0 ? 2 : 3);
    return;
  }
  switch (tag) {
    case kLinkSheet:
      if (index == 0) openURL(sheet->title());
      if (index == 1) copyToPasteboard(sheet->title());
      return;
    // These sheets have no `lumi` button, so mail and copy sit one index lower than on
    // `kItemSheet`.
    case kTimelineSheet:
    case kOwnSheet:
      if (index == 2) mail();
      if (index == 3) copy();
      return;
    case kItemSheet:
      if (index == 2) lumi();
      if (index == 3) mail();
      if (index == 4) copy();
      return;
    case kVideoSheet:
      if (index == 2) lumi();
      if (index == 3) mail();
      if (index == 4) {
        if (needsAccount()) return;
        // The profile opens with the bottom bar hidden; a missing status opens nothing.
        if (status) openScreen(self, OpenUserProfile{.user = status->user, .hidesBottomBar = true});
      }
      if (index == 5) copy();
      return;
    case kArticleSheet: {
      // The article is looked up again from the pressed path; if that path no longer leads to an
      // `OriginalArticle`, no button does anything.
      auto path = curPressPath();
      auto article =
          path ? std::dynamic_pointer_cast<OriginalArticle>(getCurSelectItem(*path)) : nullptr;
      if (!article) return;
      if (index == 0) {
        if (needsAccount()) return;
        auto config = NSConfig::engine()->config();
        // The composer is used when there is no config or its flag is set; otherwise the share is
        // posted at once with the id as a string, the title and the URL. Both ways log
        // `kArticleSharedEvent`.
        if (!config || config->isShardOdozuEdit) {
          openScreen(self, OpenStatusComposer{.type = 1,
                                              .title = "分享文章",
                                              .text = "好文推荐:" + article->title + " " +
                                                      article->originalURL + " 分享自：@" +
                                                      NSLocalizedString("OfficeSourceSubject"),
                                              .checkText = true,
                                              .hidesNavigationBar = true});
        } else {
          postMessage(int(RequestType::ShareArticleToPlatform),
                      makeArray({Value(std::to_string(article->statusId)), Value(article->title),
                                 Value(article->originalURL)}));
        }
        logAction(kArticleSharedEvent, article->statusId);
      } else if (index == 1) {
        openScreen(self, OpenLumiShare{.article = article});
      } else if (index == 2) {
        auto later = UIFilePath::readLaterHTMLFilePath(article->originalURL);
        // Mail opens at once only when the read-later HTML is on disk. Otherwise the full article
        // is requested, and `shareArticleCallback` opens mail once the reply arrives.
        if (later && NSFileManager::defaultManager().fileExistsAtPath(*later)) {
          setMailVC(openScreen(
              self,
              OpenMailShare{.article = article,
                            .fromLater = true,
                            .delegate = std::dynamic_pointer_cast<SendMailDelegate>(selfPtr())}));
          logAction(kArticleMailedEvent, article->statusId);
        } else {
          postMessage(
              int(RequestType::FullArticle), makeArray({Value(article->originalURL)}),
              weakSelf<NSObject>(),
              selector(weakSelf<ChannelViewController>(),
                       &ChannelViewController::shareArticleCallback, "shareArticleCallback:"));
        }
      } else if (index == 3) {
        // The stored article is removed first. On failure a prompt shows and the table is left as
        // it was.
        if (!OriginalArticle::removeArticle(*article)) {
          PHProgressHUD::showPrompt("删除文章失败，请稍后重试。");
          return;
        }
        logAction(kArticleRemovedEvent, article->statusId);
        PHProgressHUD::showPrompt("删除文章成功。");
        if (soundsOn()) NSStatusShow::engine()->delectSound();
        // The row index is bounds-checked before removal. After the reload, an emptied list
        // fetches the channel's data again.
        long row = getCurSelectIndex(*path);
        if (row >= 0 && size_t(row) < statusCount()) statuses()->removeObjectAtIndex(size_t(row));
        if (auto table = dataTableView()) table->reloadData();
        if (statusCount() == 0) getChannelData();
      }
      return;
    }
    case kPhoneSheet:
      UIApplication::sharedApplication()->openURL(NSURL::URLWithString("tel://" + sheet->title()));
      return;
    default: {
      // The comment tab's sheet, tagged with the row.
      if (tag < 0 || size_t(tag) >= statusCount()) return;
      auto comment = statuses()->objectAtIndex(size_t(tag)).object<Comment>();
      if (!comment) return;
      if (index == 0) {
        OpenMessageComposer request;
        request.type = OpenMessageComposer::kReply;
        request.sourceComment = comment;
        // The weibo id is 0 when the comment carries no status.
        request.weiboId = comment->status ? comment->status->statusId : 0;
        openScreen(self, std::move(request));
      } else if (index == 1) {
        openScreen(self, OpenUserProfile{.user = comment->user});
      }
      return;
    }
  }
}

void ChannelViewController::alertViewDidDismissWithButtonIndex(
    const std::shared_ptr<UIAlertView>& alert, long index) {
  // A cancel press does nothing; each tag has its own action.
  if (!alert || index == alert->cancelButtonIndex()) return;
  if (alert->tag() == kClearTextAlertTag) {
    if (countLabel_) {
      // Clearing the like panel resets the counter label to "140" in black, restores the default
      // placeholder and empties the text.
      countLabel_->setText("140");
      countLabel_->setTextColor(UIColor::blackColor());
    }
    if (inputView_) {
      inputView_->setPlaceholderText(NSLocalizedString("InputDefault"));
      inputView_->setText("");
    }
  } else if (alert->tag() == kDeleteAlertTag) {
    auto status = selectedStatus(*this);
    if (!status) return;
    // The id is captured by value, so `deleteCallBack` receives the id of the status asked about
    // even if the selection changes before the reply.
    int64_t id = status->statusId;
    auto self = weakSelf<ChannelViewController>();
    postMessage(int(RequestType::DeleteStatus), makeArray({Value(std::to_string(id))}),
                weakSelf<NSObject>(),
                call(self, "deleteCallBack:", [id](ChannelViewController& s, const Value& reply) {
                  s.deleteCallBack(id, reply);
                }));
    // A prompt that cannot be closed shows while the delete request is out.
    stopActivityIndicatorViewAnimation();
    NSStatusShow::engine()->showMsgUnClose("正在删除中...");
  }
}

// Ignores the reply's content. If the cached HTML exists but the read-later copy does not, it
// copies one to the other, then opens mail only if the read-later file now exists; otherwise
// nothing visible happens.
void ChannelViewController::shareArticleCallback(const Value&) {
  auto path = curPressPath();
  auto article =
      path ? std::dynamic_pointer_cast<OriginalArticle>(getCurSelectItem(*path)) : nullptr;
  if (!article) return;
  auto& files = NSFileManager::defaultManager();
  auto cached = UIFilePath::localHTMLFilePath(article->originalURL);
  auto later = UIFilePath::readLaterHTMLFilePath(article->originalURL);
  if (!later) return;
  if (cached && files.fileExistsAtPath(*cached) && !files.fileExistsAtPath(*later))
    files.copyItemAtPath(*cached, *later);
  if (!files.fileExistsAtPath(*later)) return;
  setMailVC(openScreen(
      selfPtr(),
      OpenMailShare{.article = article,
                    .fromLater = true,
                    .delegate = std::dynamic_pointer_cast<SendMailDelegate>(selfPtr())}));
}
