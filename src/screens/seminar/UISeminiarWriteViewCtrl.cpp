#include "screens/seminar/UISeminiarWriteViewCtrl.h"

#include "Foundation/NSClass.h"

NS_CLASS_IMPLEMENTATION(UISeminiarWriteViewCtrl) {}
