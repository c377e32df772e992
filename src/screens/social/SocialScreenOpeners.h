// The openers of the social screens other libraries open: the status composer, the comment and
// repost composer, the profile, a user's timeline, the recommended accounts, the status search, the
// mail share and the SMS composer.  The application delegate installs them at start-up.  The Lumi
// share hands its message to the Lumi app and shows no screen of its own. Main thread only.
#pragma once

// Installs them in the screen openers (ui/framework/ScreenOpeners.h).
void registerSocialScreenOpeners();
