// What the app's web screens tell the reader when a page was not opened because it is on no
// server of this machine (a link, a form or a redirect of a page that leads elsewhere: the web
// view's loader refuses it, HXWebPageLoader.h): the prompt of "WebPageElsewhere" over the page,
// which stays.  Main thread only.
#pragma once

#include <memory>

#include "Foundation/NSError.h"

class NSURL;

// Shows the prompt when the failed load's error is that refusal; true when it did.
bool promptWhenPageElsewhere(const NSErrorPtr& error);
// Shows the prompt when the address is on no server of this machine (before anything opens for
// it); true when it did.
bool promptWhenPageElsewhere(const std::shared_ptr<NSURL>& url);
