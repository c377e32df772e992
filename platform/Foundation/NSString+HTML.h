// Text made fit to stand in an HTML page: "&", "<" and ">" always escaped; what else depends on
// where it stands (an attribute in quotes, text whose line breaks are kept).  Any thread.
#pragma once

#include <string>
#include <string_view>

struct HTMLEscaping {
  bool quotes = false;       // '"' as "&quot;"
  bool apostrophes = false;  // "'" as "&#39;"
  bool lineBreaks = false;   // "\n" as "<br/>"
};

inline std::string stringByEscapingHTML(std::string_view text, HTMLEscaping escaping = {}) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += escaping.quotes ? "&quot;" : "\"";
        break;
      case '\'':
        out += escaping.apostrophes ? "&#39;" : "'";
        break;
      case '\n':
        out += escaping.lineBreaks ? "<br/>" : "\n";
        break;
      default:
        out += c;
    }
  }
  return out;
}
