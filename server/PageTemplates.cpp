/*
 * Loads every plain file of a folder into memory once, keyed by its bare file name, and hands them
 * back either as they are or with their {{key}} marks replaced by given values.
 */
#include "server/PageTemplates.h"

#include <fstream>
#include <sstream>

namespace zept::server {

PageTemplates::PageTemplates(const std::filesystem::path& folder) {
  std::error_code ec;
  // The error_code forms end the loop on a missing folder or a failed step instead of throwing.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::ifstream in(it->path(), std::ios::binary);
    if (!in) continue;
    std::stringstream bytes;
    bytes << in.rdbuf();
    files_[it->path().filename().string()] = bytes.str();
  }
}

std::optional<std::string> PageTemplates::file(std::string_view name) const {
  auto found = files_.find(name);
  if (found == files_.end()) return std::nullopt;
  return found->second;
}

std::optional<std::string> PageTemplates::fill(
    std::string_view name, const std::map<std::string, std::string>& values) const {
  auto text = file(name);
  if (!text) return std::nullopt;
  std::string out;
  size_t at = 0;
  while (true) {
    size_t open = text->find("{{", at);
    // A "{{" with no "}}" after it ends the scan, and the rest is copied as it is. Values are not
    // scanned again. For example, "a{{x}}b" with x = "1" gives "a1b", and with no x it gives "ab".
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
