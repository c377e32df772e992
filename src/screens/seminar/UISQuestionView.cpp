#include "screens/seminar/UISQuestionView.h"

#include "Foundation/NSClass.h"

NS_CLASS_IMPLEMENTATION(UISQuestionView) {}
