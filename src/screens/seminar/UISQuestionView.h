// The question, speech, discussion and followed-post list of a seminar tab, least form until it is
// built: the tab's tip line, no request. Main thread only.
#pragma once

#include "screens/seminar/UISeminarTipListView.h"

class UISQuestionView : public UISeminarTipListView {
  NS_CLASS(UISQuestionView, UISeminarTipListView)
 public:
  using UISeminarTipListView::UISeminarTipListView;
};
