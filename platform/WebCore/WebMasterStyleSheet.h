// The web view's user-agent style sheet: what every page gets before its own styles (display
// kinds, margins, heading sizes, lists, tables, links, and the room form controls take).
#pragma once

#include <string_view>

namespace webcore {

std::string_view masterStyleSheet();

}  // namespace webcore
