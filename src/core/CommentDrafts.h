// The comment and repost composer's unsent texts, one per post: a draft kept for one post is
// never replaced by what is typed on another.  They live in the store "comment_drafts", under
// the post's id ("%lld"), each a dictionary of the text ("msg_text_key") and the same-time
// switch ("msg_select_all_key", "1" or "0"), when it was written as it is ("msg_text_time"),
// and, for one kept as it went out and unchanged since, when that was ("msg_sent_time").  A
// draft without a text but with the switch on is kept too: it brings the switch back.
//
// Earlier versions kept one draft for the whole app in the "config" store ("msg_text_key",
// "msg_weiboId_key", "msg_select_all_key"); bringUp, which the start runs before any composer
// opens, moves such a draft under its post, unless that post has a draft of its own already, and
// empties the three keys as a successful send empties them.
//
// What callers rely on: keep() answers false, with the first refusal, when the storage would not
// take the change; the store then holds it in memory (reads answer it) and writes it once the
// storage takes it (PendingWrites).  Main thread, as the composer and the content-server
// client's reply handlers run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/NSError.h"
#include "Foundation/Value.h"

namespace CommentDrafts {

struct Draft {
  std::string text;
  // "1" when the same-time switch was on, "0" when off, "" when not known.
  std::string selectAll;
  // When it was written as it is, and when it was kept as it went out (seconds since 1970):
  // none for a draft kept by an earlier version, and none sent for one never sent as it is.
  std::optional<double> changedAt = std::nullopt;
  std::optional<double> sentAt = std::nullopt;
};

// The draft an earlier version kept for the whole app goes under its post (at start).
void bringUp();
// The post's draft; none when nothing is kept for it.
std::optional<Draft> of(int64_t post);
// Keeps the draft of the post (its times are the store's own); a blank text with the switch off
// forgets it.  The written time stays while the text and the switch are as they were, and so does
// the sent mark; kept as it goes out (`sending`), the draft is marked sent now.
bool keep(int64_t post, const Draft& draft, NSErrorPtr* refused = nullptr, bool sending = false);
// The drafts that know when they were written, by post: those a launch looks for among the
// post's comments and reposts (NSWeiBoNet::forgetSentComments).
std::vector<std::pair<int64_t, Draft>> timed();
// Forgets the draft of the post.
void forget(int64_t post);
// Forgets the draft of the post only when it is the text that went out: one written since, for
// another text, stays.
void forgetSent(int64_t post, const std::string& sent);

// Every post's draft as stored (post id to draft dictionary), for putting them away with an
// account; forgetAll empties the store.  putBack puts such drafts back, but for a post that has
// a draft here already: those it answers, left where they were.
ValueDictionary all();
void forgetAll();
ValueDictionary putBack(const ValueDictionary& drafts);

}  // namespace CommentDrafts
