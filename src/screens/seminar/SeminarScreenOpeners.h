// The openers of the seminar screens other libraries open: a seminar's page, the trade fair's
// catalogue, a company's profile and the sample request form.  The application
// delegate installs them at start-up.
// Main thread only.
#pragma once

// Installs them in the screen openers (ui/framework/ScreenOpeners.h).
void registerSeminarScreenOpeners();
