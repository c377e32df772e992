// The feed rows that benchmarks make, worked out the plain way from their items and their
// layout rules, to hold what the row builders and height rules made to: the status item and
// the seminar status item, each as its dump (support/SameDump.h), its view's height and its
// row's height.  The measures the rules take come from outside the row code: a text's lines
// from Pango's own layout of it (the bundled face, support/BundledPango.h), a text beside a
// picture from the label's class method (the height rule's way, not the builder's), the width
// of a short text from the measurer.
//
// Only what the benchmarks show is worked out: picture mode on, the day theme, reposts shown,
// authors neither verified nor liked, reposted statuses without pictures.  An item outside
// that is reported (`uncovered`) rather than guessed at.  Main thread.
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>

#include "UIKit/NSString+UIKit.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIView.h"
#include "core/NSGlobe.h"
#include "model/Status.h"
#include "support/BundledPango.h"
#include "support/SameDump.h"
#include "ui/feed/UIDrawLabel.h"

namespace zeptbench {

// The fonts, line height and settings the rows read, taken from NSGlobe when made.
class RowMeasures {
 public:
  RowMeasures()
      : globe_(NSGlobe::getEngine()),
        lineHeight_(globe_->getLineHeight()),
        pango_(globe_->textFont()->pointSize()) {}

  CGFloat lineHeight() const { return lineHeight_; }

  // A text's height in the text font at a width: its lines as Pango lays them out, at most 60.
  CGFloat textHeight(std::string_view text, CGFloat width) const {
    return std::min(pango_.lines(text, width), 60) * lineHeight_;
  }
  // A text laid out beside the 50-point picture.
  CGFloat besidePicture(std::string_view text, CGFloat width) const {
    return UIDrawLabel::getContentHeightByText(text, width, globe_->textFont());
  }
  // A short text's width in a font, measured within `within` points.
  static CGFloat widthIn(std::string_view text, const std::shared_ptr<UIFont>& font,
                         CGFloat within) {
    return sizeWithFont(text, font, CGSizeMake(within, 10000), UILineBreakModeWordWrap).width;
  }
  CGFloat timeWidth(std::string_view time) const { return widthIn(time, globe_->timeFont(), 240); }
  CGFloat nameWidth(std::string_view name, CGFloat within) const {
    return widthIn(name, globe_->nameFont(), within);
  }
  CGFloat countWidth(int count, CGFloat within = 240) const {
    return widthIn(std::to_string(count), globe_->fromFont(), within);
  }
  bool pictureMode() const { return globe_->showStatusPicture(); }
  bool headShown() const { return globe_->showUserHead(); }
  int theme() const { return globe_->getCurThemeSelect(); }

 private:
  std::shared_ptr<NSGlobe> globe_;
  CGFloat lineHeight_;
  mutable PlainPango pango_;
};

namespace feedrows {

inline bool hasCounts(const Status& s) {
  return s.retweetsCount != 0 || s.commentsCount != 0;
}

inline std::string uncovered(const Status& s, const RowMeasures& m) {
  if (!m.pictureMode()) return "picture mode off";
  if (m.theme() != 1) return "a night theme";
  if (s.user && s.user->verified) return "a verified author";
  if (s.haveLiked) return "a liked status";
  if (const auto& r = s.retweetedStatus) {
    if (!r->thumbnailPic.empty()) return "a reposted picture";
    if (r->delected) return "a deleted reposted status";
    if (r->user && r->user->verified) return "a verified reposted author";
  }
  return {};
}

// The text column from y 30 and the repost box under it, at inset p (both items lay them out
// alike), then the reposted status's counts; the y below them all.
inline CGFloat textAndRepost(ExpectedDump& d, const Status& s, CGFloat p, const RowMeasures& m) {
  const bool picture = !s.thumbnailPic.empty();
  CGFloat y;
  if (picture) {
    const CGFloat h = m.besidePicture(s.text, 290 - p);
    d.line(1, "UIDrawLabel", CGRectMake(p, 30, 290 - p, h), 44,
           ExpectedDump::text(s.text) + " drawType=1");
    d.line(1, "UIButtonView", CGRectMake(p, 30, 50, 50), 45);
    y = std::floor(h + 30);
  } else {
    const CGFloat h = m.textHeight(s.text, 290 - p);
    d.line(1, "UIDrawLabel", CGRectMake(p, 30, 290 - p, h), 44, ExpectedDump::text(s.text));
    y = std::floor(h + 30);
  }
  const auto& r = s.retweetedStatus;
  if (!r) return y;
  const CGFloat c = std::max(m.textHeight(r->text, 250 - p), m.lineHeight()) + 20;
  const CGFloat cy = hasCounts(*r) ? 18 : 0;
  const std::string author = r->user ? r->user->screenName : std::string();
  CGFloat u;
  if (!author.empty()) {
    d.line(1, "UIImageView", CGRectMake(p, y, 290 - p, c + 40 + cy), 83,
           ExpectedDump::image("pop.png"));
    d.line(1, "MyLabel", CGRectMake(p + 20, y + 18, 270 - p, 20), 84,
           ExpectedDump::text("@" + author));
    u = y + 18;
  } else {
    d.line(1, "UIImageView", CGRectMake(p, y + 1, 290 - p, c + 20 + cy), 83,
           ExpectedDump::image("pop.png"));
    u = y + 1;
  }
  d.line(1, "UIDrawLabel", CGRectMake(p + 20, u + 20, 250 - p, c - 20), 85,
         ExpectedDump::text(r->text));
  CGFloat y2 = u + c + 10;
  CGFloat edge = 300;
  if (r->commentsCount != 0) {
    const CGFloat w = m.countWidth(r->commentsCount, 290);
    d.line(1, "UILabel", CGRectMake(275 - w, y2, w, 18), 87,
           ExpectedDump::text(std::to_string(r->commentsCount)));
    d.line(1, "UIImageView", CGRectMake(250 - w, y2 + 1, 14, 14), 88,
           ExpectedDump::image("comments.png"));
    edge = 250 - w - 5;
  }
  if (r->retweetsCount != 0) {
    const CGFloat w = m.countWidth(r->retweetsCount, 290);
    d.line(1, "UILabel", CGRectMake(edge - 15 - w, y2, w, 18), 89,
           ExpectedDump::text(std::to_string(r->retweetsCount)));
    d.line(1, "UIImageView", CGRectMake(edge - 15 - w - 25, y2 + 1, 14, 14), 90,
           ExpectedDump::image("retweet.png"));
  }
  if (hasCounts(*r)) y2 += 20;
  return y2;
}

// The height rule's repost part, with the quoted text `quotedWidth` wide.
inline CGFloat repostHeight(const Status& s, CGFloat quotedWidth, const RowMeasures& m) {
  const auto& r = s.retweetedStatus;
  if (!r) return 0;
  CGFloat h = m.textHeight(r->text, quotedWidth) + 30 + 18 + 10;
  if (!hasCounts(*r)) h -= 10;
  h += hasCounts(*r) ? 20 : 10;
  if (hasCounts(s)) h -= 5;
  return h;
}

}  // namespace feedrows

// The status item (the builder and height rule of any status list) of a list kind that shows
// the like control and keeps 60 points for the time (not 1, 5, 7, 51 or 103), in a list of
// `loaded` items.
inline ExpectedRow expectedStatusRow(const Status& s, long row, int loaded, const RowMeasures& m) {
  ExpectedRow out;
  out.uncovered = feedrows::uncovered(s, m);
  if (!out.uncovered.empty()) return out;
  ExpectedDump body;
  const CGFloat p = 0, reserve = 60;
  const std::string time = s.timestamp().size() >= 2 ? s.timestamp() : std::string();
  const CGFloat timeWidth = time.empty() ? 0 : m.timeWidth(time);
  body.line(1, "UILabel", CGRectMake(290 - timeWidth - reserve, 0, timeWidth, 20), 43,
            ExpectedDump::text(time));
  body.line(1, "UIView", CGRectMake(238, 0, 52, 40), 37);
  body.line(1, "UIImageView", CGRectMake(238, 0, 52, 21), 40, ExpectedDump::image("goodButton"));
  body.line(2, "UIImageView", CGRectMake(3, 0, 21, 21), 39, ExpectedDump::image("goodIcon"));
  body.line(2, "UILabel", CGRectMake(25, 0, 26, 20), 38,
            ExpectedDump::text(std::to_string(s.likeCount)));
  const std::string name = s.user ? s.user->screenName : std::string();
  const CGFloat timeX = 290 - timeWidth - reserve, right = p + timeWidth + 52;
  const CGFloat nameWidth = std::min(
      {m.nameWidth(name, 240), timeX, std::floor(290 - right) - (s.thumbnailPic.empty() ? 0 : 25)});
  body.line(1, "UILabel", CGRectMake(p, 0, nameWidth, 20), 41, ExpectedDump::text(name));
  const CGFloat y = feedrows::textAndRepost(body, s, p, m);
  const CGFloat b = y + 10;
  CGFloat commentsWidth = 0;
  if (s.commentsCount != 0) {
    commentsWidth = m.countWidth(s.commentsCount);
    body.line(1, "UILabel", CGRectMake(290 - commentsWidth, b, commentsWidth, 18), 78,
              ExpectedDump::text(std::to_string(s.commentsCount)));
    body.line(1, "UIImageView", CGRectMake(268 - commentsWidth, b + 1, 15, 15), 79,
              ExpectedDump::image("comments.png"));
  }
  if (s.retweetsCount != 0) {
    const CGFloat w = m.countWidth(s.retweetsCount);
    const CGRect label = s.commentsCount != 0
                             ? CGRectMake(268 - commentsWidth - 18 - w, b + 1, w, 15)
                             : CGRectMake(290 - w, b, w, 18);
    body.line(1, "UILabel", label, 46, ExpectedDump::text(std::to_string(s.retweetsCount)));
    body.line(1, "UIImageView", CGRectMake(label.origin.x - 22, b, 15, 15), 47,
              ExpectedDump::image("retweet.png"));
  }
  out.viewHeight = y + 25;
  ExpectedDump whole;
  whole.line(0, "UIHomeViewCell", CGRectMake(15, 10, 290, out.viewHeight));
  out.dump = whole.str() + body.str();

  if (loaded != 0 && loaded % 20 == 0 && loaded == row) {
    out.rowHeight = 40;
    return out;
  }
  out.rowHeight =
      (s.thumbnailPic.empty() ? m.textHeight(s.text, 290) : m.besidePicture(s.text, 290)) + 50 +
      feedrows::repostHeight(s, 250, m) + (feedrows::hasCounts(s) ? 22 : 0);
  return out;
}

// The seminar status item (its builder and height rule) with the head shown, the picture on
// the left, in the row `row`, with a follow state (0 none, 1 followed and cancellable, 2
// followed, -1 not followed) and a post kind (1 or 3 a question's mark, 2 an answer's).
inline ExpectedRow expectedSeminarRow(const Status& s, long row, int follow, int kind,
                                      const RowMeasures& m) {
  ExpectedRow out;
  out.uncovered = feedrows::uncovered(s, m);
  if (out.uncovered.empty() && !m.headShown()) out.uncovered = "the head hidden";
  if (!out.uncovered.empty()) return out;
  ExpectedDump body;
  const CGFloat p = 35;
  body.line(1, "UIImageView", CGRectMake(0, 0, 25, 25), 0, ExpectedDump::image("loading.png"));
  if (follow != 0) {
    const char* title = follow == 1 ? "取消关注" : follow == 2 ? "已关注" : "关注";
    body.line(1, "UIYBButton", CGRectMake(238, 0, 52, 21), row,
              " title=" + dumpQuoted(title) + " background=" + dumpQuoted("goodButton"));
  }
  const std::string time = s.timestamp().size() >= 2 ? s.timestamp() : std::string();
  const CGFloat timeWidth = time.empty() ? 0 : m.timeWidth(time);
  const CGFloat right = follow != 0 ? 238 : 290;
  body.line(1, "UILabel", CGRectMake(right - timeWidth - 10, 0, timeWidth, 20), 43,
            ExpectedDump::text(time));
  const std::string name = s.user ? s.user->screenName : std::string();
  const CGFloat taken = std::floor(timeWidth + 25 + (follow != 0 ? 62 : 0));
  const CGFloat nameWidth =
      std::min(m.nameWidth(name, 290 - taken), 290 - taken - (s.thumbnailPic.empty() ? 0 : 25));
  body.line(1, "UILabel", CGRectMake(p, 0, nameWidth, 20), 41, ExpectedDump::text(name));
  const CGFloat y = feedrows::textAndRepost(body, s, p, m);
  const CGFloat b = y + 10;
  CGFloat edge = 290;
  if (s.commentsCount != 0) {
    const CGFloat w = m.countWidth(s.commentsCount);
    body.line(1, "UILabel", CGRectMake(290 - w, b, w, 18), 78,
              ExpectedDump::text(std::to_string(s.commentsCount)));
    body.line(1, "UIImageView", CGRectMake(268 - w, b, 15, 15), 79,
              ExpectedDump::image("comments.png"));
    edge = std::floor(250 - w);
  }
  if (s.retweetsCount != 0) {
    const CGFloat v = m.countWidth(s.retweetsCount);
    body.line(1, "UILabel", CGRectMake(edge - v, b, v, s.commentsCount != 0 ? 15 : 18), 46,
              ExpectedDump::text(std::to_string(s.retweetsCount)));
    body.line(1, "UIImageView", CGRectMake(edge - v - 22, b + 1, 15, 15), 47,
              ExpectedDump::image("retweet.png"));
  }
  if (s.retweetedStatus && s.retweetedStatus->statusId != 0 && kind >= 1 && kind <= 3)
    body.line(1, "UIImageView", CGRectMake(-15, -11, 24, 24), 98,
              ExpectedDump::image(kind == 2 ? "reply" : "commentSeminar"));
  out.viewHeight = y + 25;
  ExpectedDump whole;
  whole.line(0, "UIHomeViewCell", CGRectMake(15, 10, 290, out.viewHeight));
  out.dump = whole.str() + body.str();
  out.rowHeight =
      (s.thumbnailPic.empty() ? m.textHeight(s.text, 255) : m.besidePicture(s.text, 255)) + 50 +
      feedrows::repostHeight(s, 215, m) + (feedrows::hasCounts(s) ? 22 : 0);
  return out;
}

}  // namespace zeptbench
