// The openers of the account screens other libraries open: the settings, the account screen,
// the help, the profile form of the registration, the personalised channel editor and the
// interest questionnaire.  The application delegate installs them at start-up.
// Main thread only.
#pragma once

// Installs them in the screen openers (ui/framework/ScreenOpeners.h).
void registerAccountScreenOpeners();
