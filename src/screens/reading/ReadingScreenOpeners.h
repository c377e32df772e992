// The openers of the reading screens other libraries open: the full-article reader and the
// channel screen.  The application delegate installs them at start-up.
// Main thread only.
#pragma once

// Installs them in the screen openers (ui/framework/ScreenOpeners.h), each pushing its screen on
// the opening screen's navigation controller; a channel screen asked with `subscription` carries
// the "channelSetting" button in its tab strip.
void registerReadingScreenOpeners();
