// The text view of the growing editor's many-line mode.  While it grows with its text and has
// more lines than it may show, every scroll lands at the bottom, so the line being typed stays
// in sight; while it still fits, every scroll lands at the top.  Without growing, it scrolls
// where asked.  Main thread only.
#pragma once

#include "UIKit/UITextView.h"

class ULTextView : public UITextView {
  NS_CLASS(ULTextView, UITextView)

 public:
  ULTextView() : ULTextView(CGRectZero) {}
  explicit ULTextView(CGRect frame) : UITextView(frame) {}

  bool autoresizesToText() const { return autoresizesToText_; }
  void setAutoresizesToText(bool autoresizes) { autoresizesToText_ = autoresizes; }
  bool overflowed() const { return overflowed_; }
  void setOverflowed(bool overflowed) { overflowed_ = overflowed; }

  void setContentOffset(CGPoint offset) override;
  // The animated form lands where the plain one would, animated as asked.
  void setContentOffset(CGPoint offset, bool animated);

 private:
  CGPoint pinned(CGPoint offset) const;

  bool autoresizesToText_ = false;
  bool overflowed_ = false;
};
