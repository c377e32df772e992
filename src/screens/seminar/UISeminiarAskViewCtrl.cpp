#include "screens/seminar/UISeminiarAskViewCtrl.h"

#include "Foundation/NSClass.h"

NS_CLASS_IMPLEMENTATION(UISeminiarAskViewCtrl) {}
