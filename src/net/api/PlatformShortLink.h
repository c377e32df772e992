// The microblog platform's short links in a text: "http://", the platform's short-link host and
// "/", then the letters and digits that follow (the link's code).  The sharing engine shares a
// status's page by it and the video lists open a row's clip by it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The first short link of the text, or nullopt when the text holds none.
std::optional<std::string> firstPlatformShortLink(std::string_view text);
