// The demo site's pages kept as files (data/pages/): HTML templates whose {{name}} marks are
// filled in per request, and the style sheet they share.  The folder's files are read once, when
// it is made (a few small files), so that a page answered under the service's lock waits for no
// disk.
//
// Thread rule: fixed once made; read from any thread.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zept::server {

class PageTemplates {
 public:
  // Reads the folder's plain files; a folder that is missing or does not read holds none.
  explicit PageTemplates(const std::filesystem::path& folder);

  // The file as it is; nothing for a name that is not a plain file name of the folder.
  std::optional<std::string> file(std::string_view name) const;
  // The template with each {{key}} replaced by its value (values go in as given: escape
  // them first); a mark without a value is left out.
  std::optional<std::string> fill(std::string_view name,
                                  const std::map<std::string, std::string>& values) const;

 private:
  std::map<std::string, std::string, std::less<>> files_;  // by file name
};

}  // namespace zept::server
