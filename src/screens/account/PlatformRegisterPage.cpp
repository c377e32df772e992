#include "screens/account/PlatformRegisterPage.h"

#include <string_view>

#include "core/NSConfig.h"

namespace {

constexpr const char* kRegisterPath = "/prog/wapsite/sso/register.php";
// The platform's name in GBK, percent-encoded, as its pages expect the back link's title.
constexpr const char* kBackTitle = "%D0%C2%C0%CB%CE%A2%B2%A9";

std::string percentEncoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += char(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace

std::string platformRegisterPageURL() {
  std::string site = "http://" + NSConfig::platformMobileHost();
  // The query keys go in this order: the site reads them so.
  return site + kRegisterPath + "?backURL=" + percentEncoded(site + "/") +
         "&backTitle=" + kBackTitle + "&vt=4&revalid=2&ns=1&type=m";
}
