// The tokens of a C++ source, for the tests that read this tree's sources (the bus's names, the
// calls by name): close enough for such checks, not a parser.  Any thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct CppToken {
  enum Kind { Identifier, String, Punct, Other } kind;
  std::string text;  // a string's contents, without quotes or prefix
  size_t offset;     // where it begins in the source
};

// Comments left out: numbers (with digit separators), identifiers, string literals (prefixed and
// raw ones too), char literals, "::", "->" and single punctuation.
std::vector<CppToken> tokenizeCpp(const std::string& source);

// The arguments of the call whose "(" is at `open`, each its tokens, split at the commas of its
// own level; none for "()".
std::vector<std::vector<CppToken>> callArguments(const std::vector<CppToken>& tokens, size_t open);

// The whole file; empty when it cannot be read.
std::string readSourceFile(const std::filesystem::path& path);

// The line of an offset in the source, from 1.
size_t lineOfOffset(const std::string& source, size_t offset);

}  // namespace testsupport
