// The openers of the social screens other libraries open: the status composer, the comment and
// repost composer, the profile, the recommended accounts, the status search and the mail share.
// The application delegate installs them at start-up.  The Lumi and SMS shares hand their
// message to another app and show no screen of their own; until they are built their least
// screens show.
// Main thread only.
#pragma once

// Installs them in the screen openers (ui/framework/ScreenOpeners.h).
void registerSocialScreenOpeners();
