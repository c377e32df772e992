#include "screens/seminar/UISPreordainView.h"

#include "Foundation/NSClass.h"

NS_CLASS_IMPLEMENTATION(UISPreordainView) {}
