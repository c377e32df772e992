/*
 * Resolves test paths against the source tree: ZEPT_SOURCE_DIR when set and non-empty, otherwise
 * the tree compiled from.
 */
#include "support/SourceTree.h"

#include <cstdlib>

namespace testsupport {

std::filesystem::path sourceTree() {
  if (const char* dir = std::getenv("ZEPT_SOURCE_DIR"); dir && *dir) return dir;
  return ZEPT_BUILT_FROM;
}

std::filesystem::path inSourceTree(std::string_view path) {
  std::filesystem::path p(path);
  return p.is_absolute() ? p : sourceTree() / p;
}

}  // namespace testsupport
