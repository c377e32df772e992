// One square of the thumbnail grid: a button that shows a photo's thumbnail picture, filled to
// its square over the style sheet's thumbnail background, in the sheet's "thumbView:" styles
// (a faint border, darkened while touched).  Main thread only.
#pragma once

#include <string>

#include "uilib/views/ULButton.h"

class ULThumbView : public ULButton {
  NS_CLASS(ULThumbView, ULButton)

 public:
  ULThumbView() : ULThumbView(CGRectZero) {}
  explicit ULThumbView(CGRect frame);

  // The picture's URL for the normal state (shown in every state); empty: none.
  std::string thumbURL() const { return imageForState(UIControlStateNormal); }
  void setThumbURL(const std::string& url) { setImage(url, UIControlStateNormal); }
};
