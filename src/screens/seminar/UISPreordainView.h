// The pre-registration and subscription view of a seminar, least form until it is built: the tab's
// tip line, no request. Main thread only.
#pragma once

#include "screens/seminar/UISeminarTipListView.h"

class UISPreordainView : public UISeminarTipListView {
  NS_CLASS(UISPreordainView, UISeminarTipListView)
 public:
  using UISeminarTipListView::UISeminarTipListView;
};
