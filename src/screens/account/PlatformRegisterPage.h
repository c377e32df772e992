// The address of the platform's registration page on its mobile web site, as the account screen
// and the registration guide open it: "/prog/wapsite/sso/register.php" on the host of
// NSConfig::platformMobileHost(), with the way back to the site's root and the platform's name.
#pragma once

#include <string>

std::string platformRegisterPageURL();

// What the browser says in the page's place when the registration page cannot be opened.
inline constexpr const char* kRegisterPageFailedText = "注册页面打不开，请检查网络后重试";
