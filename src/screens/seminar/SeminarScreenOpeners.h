// The openers of the seminar screens other libraries open: a seminar's page.  The application
// delegate installs them at start-up.
// Main thread only.
#pragma once

// Installs them in the screen openers (ui/framework/ScreenOpeners.h).
void registerSeminarScreenOpeners();
