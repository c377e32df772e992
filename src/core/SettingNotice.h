// What a screen that changes a setting tells the reader when the storage will not keep it
// (full, or not writable): "存储空间不足，设置未能保存" or "存储无法写入，设置未能保存".  The
// new value stays in force meanwhile and is written once the storage takes it (PendingWrites),
// so the control that changed it stays as the reader set it.
// Main thread.
#pragma once

#include "Foundation/NSError.h"

// The prompt of a setting the storage refused, naming why.
void tellSettingNotSaved(const NSErrorPtr& error);
