/*
 * Splits C++ source into identifiers, string literals, punctuation and other tokens, each tagged
 * with its byte offset, and skips whitespace and comments. callArguments then splits a call's
 * bracketed token run at its top-level commas. lineOfOffset maps a token's offset back to a
 * one-based line in the text that readSourceFile returns.
 */
#include "support/CppTokens.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>

namespace testsupport {

namespace {

bool isIdentifierChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

}  // namespace

std::vector<CppToken> tokenizeCpp(const std::string& s) {
  std::vector<CppToken> tokens;
  size_t i = 0;
  const size_t n = s.size();
  // Each escape is kept as written, both the backslash and the character after it. A string left
  // open ends at the newline or at the end of input. The token's offset is start, which is where
  // the prefix begins if there is one.
  auto quoted = [&](size_t start, size_t open) {
    // `open` is at the opening quote; returns the contents and moves past the closing one.
    std::string text;
    size_t j = open + 1;
    while (j < n && s[j] != '"' && s[j] != '\n') {
      if (s[j] == '\\' && j + 1 < n) text += s[j++];
      text += s[j++];
    }
    i = std::min(n, j + 1);
    tokens.push_back({CppToken::String, text, start});
  };
  // The text between the quote and '(' forms the terminator: for R"x(a)"b)x" the end is )x" and
  // the contents are a)"b. With no '(' the rest of the input is skipped.
  auto raw = [&](size_t start, size_t open) {
    size_t paren = s.find('(', open + 1);
    if (paren == std::string::npos) {
      i = n;
      return;
    }
    std::string end = ")" + s.substr(open + 1, paren - open - 1) + "\"";
    size_t close = s.find(end, paren + 1);
    if (close == std::string::npos) close = n;
    tokens.push_back({CppToken::String, s.substr(paren + 1, close - paren - 1), start});
    i = std::min(n, close + end.size());
  };
  while (i < n) {
    char c = s[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '/' && i + 1 < n && s[i + 1] == '/') {
      i = s.find('\n', i);
      if (i == std::string::npos) i = n;
    } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      size_t end = s.find("*/", i + 2);
      i = end == std::string::npos ? n : end + 2;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      // Letters, dots and digit separators stay in the number, so 1'000 and 0x1Fu are one token
      // each.
      size_t j = i + 1;
      while (j < n && (isIdentifierChar(s[j]) || s[j] == '.' || s[j] == '\'')) ++j;
      tokens.push_back({CppToken::Other, s.substr(i, j - i), i});
      i = j;
    } else if (isIdentifierChar(c)) {
      size_t j = i + 1;
      while (j < n && isIdentifierChar(s[j])) ++j;
      std::string word = s.substr(i, j - i);
      // A prefix counts only when a quote follows it at once, so u8"x" is one string token while a
      // lone u8 is an identifier.
      static const std::set<std::string> prefixes = {"u8", "u", "U", "L"};
      static const std::set<std::string> rawPrefixes = {"R", "u8R", "uR", "UR", "LR"};
      if (j < n && s[j] == '"' && rawPrefixes.count(word)) {
        raw(i, j);
      } else if (j < n && s[j] == '"' && prefixes.count(word)) {
        quoted(i, j);
      } else {
        tokens.push_back({CppToken::Identifier, word, i});
        i = j;
      }
    } else if (c == '"') {
      quoted(i, i);
    } else if (c == '\'') {
      // An escape skips two bytes, so a quote after a backslash does not end the literal, and the
      // token keeps both quotes.
      size_t j = i + 1;
      while (j < n && s[j] != '\'' && s[j] != '\n') j += s[j] == '\\' ? 2 : 1;
      tokens.push_back({CppToken::Other, s.substr(i, j + 1 - i), i});
      i = std::min(n, j + 1);
    } else if ((c == ':' && i + 1 < n && s[i + 1] == ':') ||
               (c == '-' && i + 1 < n && s[i + 1] == '>')) {
      tokens.push_back({CppToken::Punct, s.substr(i, 2), i});
      i += 2;
    } else {
      tokens.push_back({CppToken::Punct, std::string(1, c), i});
      ++i;
    }
  }
  return tokens;
}

// open indexes the opening bracket, and all three bracket kinds share one depth. For f(a, g(b, c))
// the result is [a] and [g ( b , c )], without the outer brackets. An empty list gives no
// arguments rather than one empty argument.
std::vector<std::vector<CppToken>> callArguments(const std::vector<CppToken>& tokens, size_t open) {
  std::vector<std::vector<CppToken>> arguments(1);
  int depth = 0;
  for (size_t j = open; j < tokens.size(); ++j) {
    const std::string& t = tokens[j].text;
    const bool punct = tokens[j].kind == CppToken::Punct;
    if (punct && (t == "(" || t == "[" || t == "{")) {
      if (depth++ == 0) continue;
    } else if (punct && (t == ")" || t == "]" || t == "}")) {
      if (--depth == 0) break;
    } else if (punct && t == "," && depth == 1) {
      arguments.emplace_back();
      continue;
    }
    arguments.back().push_back(tokens[j]);
  }
  if (arguments.size() == 1 && arguments[0].empty()) arguments.clear();
  return arguments;
}

std::string readSourceFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

size_t lineOfOffset(const std::string& source, size_t offset) {
  offset = std::min(offset, source.size());
  return 1 + size_t(std::count(source.begin(), source.begin() + long(offset), '\n'));
}

}  // namespace testsupport
