#include "net/api/PlatformShortLink.h"

#include "net/api/ClientRequest.h"

std::optional<std::string> firstPlatformShortLink(std::string_view text) {
  const std::string prefix = "http://" + std::string(ClientRequest::kPlatformShortLinkHost) + "/";
  size_t at = text.find(prefix);
  if (at == std::string_view::npos) return std::nullopt;
  size_t end = at + prefix.size();
  // Only ASCII letters and digits extend the code, so "…/Ab3, x" stops before the comma.
  auto code = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  };
  while (end < text.size() && code(text[end])) ++end;
  return std::string(text.substr(at, end - at));
}
