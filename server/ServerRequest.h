// One request as the local content server received it, and one reply as it sends it.
#pragma once

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zept::server {

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct RecordedRequest {
  // A part of a multipart form that carried a file name.
  struct FilePart {
    std::string name;
    std::string filename;
    std::string contentType;
    // The bytes, when they are kept in memory; empty when the part went to `spooled`.
    std::string content;
    // The file a large upload was streamed to while it came; empty when it is in `content`.
    // The server removes it once the request is answered.
    std::filesystem::path spooled;
    size_t size = 0;  // of the whole part, wherever it is kept

    // The part's bytes, read from the spool file when it went there; empty when that file is
    // gone.
    std::string bytes() const;
  };

  std::string method;
  std::string path;   // as sent, without the query
  std::string query;  // raw, without "?"; empty when there is none
  Pairs headers;      // as sent
  std::string body;   // raw body; empty for multipart forms, whose parts are below
  Pairs queryParams;  // decoded query parameters, in order
  Pairs formParams;   // decoded fields of a URL-encoded or multipart form, in order
  std::vector<FilePart> files;
  std::string remoteAddress;  // the client's IP address, as text
  int remotePort = 0;
  // The body's size as it came (the request log keeps only its first bytes).
  size_t bodySize = 0;
  // The body was over the server's limit: it was not read to the end and the request is refused.
  bool tooLarge = false;
  // The disk refused part of an uploaded file as it came (full, failing, read-only): the rest of
  // the body was read and dropped, and the request is refused.
  bool storageRefused = false;
  // The multipart body had more parts than the server takes, or the URL-encoded form more
  // fields: it was not read to the end, its parts are not kept and the request is refused.
  bool tooManyParts = false;
  // Status of the reply; 0 while none has been sent (or when the connection was dropped).
  int status = 0;

  // First value of a header (case-insensitive name); empty when absent.
  std::string header(std::string_view name) const;
  // First value of a parameter, the query before the form.
  std::optional<std::string> param(std::string_view name) const;
  // The same where the request keeps it, without a copy (a reader that may refuse a long one
  // looks at it so); null when absent.
  const std::string* paramText(std::string_view name) const;
  std::string paramOr(std::string_view name, std::string fallback = {}) const;
  bool hasQueryParam(std::string_view name) const;
  bool hasFormParam(std::string_view name) const;
  const FilePart* file(std::string_view name) const;
};

struct ServerReply {
  int status = 200;
  std::string contentType = "application/json; charset=utf-8";
  std::string body;
  Pairs headers;
  // How long the server holds the reply back.
  std::chrono::milliseconds delay{0};
};

// ASCII-only case, as HTTP names and the server's paths compare.
std::string lowercaseASCII(std::string_view s);
// The text with &, <, > and " escaped for HTML text and double-quoted attributes.
std::string htmlEscape(std::string_view s);
bool equalsIgnoringASCIICase(std::string_view a, std::string_view b);
// Decodes "%XX" escapes and "+" (a blank in forms and queries).
std::string decodeURLComponent(std::string_view s);
// Splits "a=1&b=2" into decoded pairs.
Pairs parseURLEncoded(std::string_view text);
// Whether the bytes are well-formed UTF-8: no stray or cut sequences, overlong forms, surrogates
// or code points past U+10FFFF.
bool isUTF8(std::string_view bytes);
// Whether every character of the text passes the test; false where the text is not UTF-8.
bool everyCharacter(std::string_view text, bool (*test)(char32_t));
// A character that draws nothing and takes no room, so that a text of nothing else shows as
// empty and a name holding one passes for another: Unicode's default-ignorable code points
// (zero-width spaces and joiners, bidirectional marks, variation selectors, tag characters, the
// Hangul fillers, the soft hyphen ...), the interlinear annotation controls, the musical format
// controls and the symbols drawn as nothing by design (the blank braille pattern, the musical
// null notehead).
bool isInvisibleCharacter(char32_t c);
// A text's length as the app's composers count it: over its UTF-8 bytes, floor(H / 3) +
// floor((P + 1) / 2), H the bytes 0x80-0xFF and P those 0x20-0x7E; blanks and line ends around
// it are not counted, as a composer counts a blank text nothing.
int weightedLength(std::string_view text);
// The longest post the service takes, in weighted length: what the status composer sends.
inline constexpr int kLongestPost = 140;
// The longest comment: the like panel counts its text to 140, then writes each thumb emoticon
// out as "[good]", which counts up to three times as much.
inline constexpr int kLongestComment = 3 * kLongestPost;
// The first text of the request that is not UTF-8 (its path, a parameter's name or value, a file
// part's name or file name), named as a reply may say it: "path", the parameter's name, or
// "parameter name" when the name itself is not UTF-8; none when every text is.  Parameters named
// in `ignored` are passed over.
std::optional<std::string> nonUTF8Field(const RecordedRequest& r,
                                        std::initializer_list<std::string_view> ignored = {});
// Whether a parameter or header of that name carries a secret: a password, a token, an
// authorisation code or an app's secret.
bool isSecretName(std::string_view name);
// What a request log keeps in place of a secret: "secret:" and 16 hex digits of a keyed hash
// (the key drawn once a process), so that a test can tell which secret came while the log holds
// none.
std::string loggedSecret(std::string_view secret);
// The request as a log keeps it: its body once, a URL-encoded form as its decoded fields (no
// more than `prefix` bytes of names and values together, the text left empty), any other body
// as its first `prefix` bytes of text; a multipart body's files in the same `prefix` bytes as
// its fields (each file's names, type and first bytes, read from the spool file when it went
// there, while bytes are left); no more than the first `prefix` bytes of each query parameter
// and header, and no more than the first 64 headers, query parameters and fields; every secret
// replaced by its loggedSecret, and each text in a string of its own size, so that nothing of
// the request's larger buffers stays behind.
RecordedRequest loggedRequest(const RecordedRequest& r, size_t prefix);
// Replaces the file with the bytes, readable and writable by its owner only: written beside it,
// flushed to disk and renamed over it, so that a crash leaves the old file or the new one, never
// half of one.  False (with a line on stderr) when it could not be written; the old file stays.
bool writeOwnerOnlyFile(const std::filesystem::path& file, std::string_view bytes);
// Makes the folder (and what is missing above it) and gives it to its owner alone, also when it
// was there already with a wider mode.  False when it is not a folder the owner may use.
bool makeOwnerOnlyFolder(const std::filesystem::path& folder);

}  // namespace zept::server
