#include "screens/seminar/UISTalkView.h"

#include "Foundation/NSClass.h"

NS_CLASS_IMPLEMENTATION(UISTalkView) {}
