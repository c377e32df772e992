#include "server/PageTemplates.h"

#include <fstream>
#include <sstream>

namespace zept::server {

std::optional<std::string> PageTemplates::file(std::string_view name) const {
  if (name.empty() || name.find('/') != std::string_view::npos ||
      name.find("..") != std::string_view::npos)
    return std::nullopt;
  std::ifstream in(folder_ / std::string(name), std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::optional<std::string> PageTemplates::fill(
    std::string_view name, const std::map<std::string, std::string>& values) const {
  auto text = file(name);
  if (!text) return std::nullopt;
  std::string out;
  size_t at = 0;
  while (true) {
    size_t open = text->find("{{", at);
    size_t close = open == std::string::npos ? open : text->find("}}", open + 2);
    if (close == std::string::npos) break;
    out.append(*text, at, open - at);
    auto value = values.find(text->substr(open + 2, close - open - 2));
    if (value != values.end()) out += value->second;
    at = close + 2;
  }
  out.append(*text, at, std::string::npos);
  return out;
}

}  // namespace zept::server
