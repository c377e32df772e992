// Paths in the source tree, for tests that read fixtures from it (goldens, saved fuzz inputs,
// the bundle, demo data) or write screens under out/.  The tree is the one CTest names in
// ZEPT_SOURCE_DIR, else the one the program was built from.  Test programs name such paths
// relative to the tree in their compile definitions, so that the compiler cache serves a clone
// in another folder from what an earlier build compiled.  Any thread.
#pragma once

#include <filesystem>
#include <string_view>

namespace testsupport {

std::filesystem::path sourceTree();

// `path` under the source tree; an absolute path is returned as it is.
std::filesystem::path inSourceTree(std::string_view path);

}  // namespace testsupport
