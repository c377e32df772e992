#include "UIKit/UIAccelerometer.h"

#include "Foundation/Clock.h"
#include "Foundation/NSClass.h"
#include "Foundation/ProcessState.h"

NS_CLASS_IMPLEMENTATION(UIAccelerometer) {}

std::shared_ptr<UIAccelerometer> UIAccelerometer::sharedAccelerometer() {
  // Made again, with no delegate, after a restart of the process's state.  Main thread only.
  static ProcessState::Slot<std::shared_ptr<UIAccelerometer>> shared;
  if (!*shared) *shared = std::make_shared<UIAccelerometer>();
  return *shared;
}

void UIAccelerometer::deliverSample(UIAccelerationValue x, UIAccelerationValue y,
                                    UIAccelerationValue z) {
  if (auto delegate = delegate_.lock())
    delegate->accelerometerDidAccelerate(self<UIAccelerometer>(), {ClockNow(), x, y, z});
}
