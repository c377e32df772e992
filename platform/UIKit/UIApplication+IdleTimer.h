// The application's idle timer: while it is disabled the screen does not dim for want of
// touches (a video playing).  Any thread.
#pragma once

class UIApplication;

bool isIdleTimerDisabled(const UIApplication& application);
void setIdleTimerDisabled(UIApplication& application, bool disabled);
