// The side panels' way to the application's channel screen, which lives in a screen library
// above this one: the application delegate's "channelViewController", and the screen's own
// methods, are reached by name through the class registry.  Every call does nothing while the
// application has no channel screen.  Main thread only.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "Foundation/Value.h"

class NSObject;

namespace AppChannelScreen {

// The application delegate's channel screen; null when there is none.
std::shared_ptr<NSObject> current();
// Calls the screen's method by name; nil when there is no screen or it has no such method.
Value perform(std::string_view selector, std::vector<Value> arguments = {});
// The screen's property by name; nil when there is none.
Value value(std::string_view key);
// Reloads the rows of the screen's list ("dataTableView").
void reloadList();

}  // namespace AppChannelScreen
