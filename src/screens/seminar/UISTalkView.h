// The opinion list of an upcoming seminar (a row opens no detail), least form until it is built:
// the tab's tip line, no request. Main thread only.
#pragma once

#include "screens/seminar/UISeminarTipListView.h"

class UISTalkView : public UISeminarTipListView {
  NS_CLASS(UISTalkView, UISeminarTipListView)
 public:
  using UISeminarTipListView::UISeminarTipListView;
};
