// The comment and repost composer.  Until it is built: a titled least screen that keeps what its
// caller set (kind, title, status id, the comment answered, the repost text, the seminar's
// event) and a text view holding the text it was opened with.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "UIKit/UITextView.h"
#include "ui/framework/UILeastScreen.h"

struct Comment;

class UIMsgViewCtrl : public UILeastScreen {
  NS_CLASS(UIMsgViewCtrl, UILeastScreen)
 public:
  static constexpr int kCommentType = 0;
  static constexpr int kRepostType = 1;

  UIMsgViewCtrl();
  // initWithType: 0 comment, 1 repost, 2 reply to a comment, 3 seminar comment, 4 seminar
  // repost.
  static std::shared_ptr<UIMsgViewCtrl> initWithType(int type);

  int type() const { return type_; }
  // The bar's title.
  void reSetTitle(std::string title);
  const std::string& msgTitle() const { return title_; }
  void setWeiboId(int64_t id) { weiboId_ = id; }
  int64_t weiboId() const { return weiboId_; }
  void setSourceComment(std::shared_ptr<Comment> comment) { sourceComment_ = std::move(comment); }
  const std::shared_ptr<Comment>& sourceComment() const { return sourceComment_; }
  void setRepostText(std::string text) { repostText_ = std::move(text); }
  const std::string& repostText() const { return repostText_; }
  void setEventId(std::string id) { eventId_ = std::move(id); }
  const std::string& eventId() const { return eventId_; }
  // The text view, made on first use.
  const std::shared_ptr<UITextView>& textV();

 private:
  int type_ = kCommentType;
  std::string title_;
  int64_t weiboId_ = 0;
  std::shared_ptr<Comment> sourceComment_;
  std::string repostText_;
  std::string eventId_;
  std::shared_ptr<UITextView> textV_;
};
