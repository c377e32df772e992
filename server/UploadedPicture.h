// A picture a client uploads, told by its own bytes: the name and type its sender gave say
// nothing.  What callers rely on: a JPEG, PNG or GIF passes only when its header decodes (the
// JPEG's markers up to its scan, the PNG's chunks up to its data, the GIF's screen and first
// image) and its size is one the app shows (imageio's bounds); anything else, an HTML page or an
// SVG named a.jpg included, is refused.  A picture is served with the type of its bytes.
// Thread rule: any thread; nothing is shared between calls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "server/ServerRequest.h"

namespace zept::server {

enum class PictureVerdict { JPEG, PNG, GIF, NotAPicture, TooLarge };

// The largest picture taken, as the app's decoders bound what they decode.
inline constexpr uint64_t kMostPicturePixels = uint64_t(1) << 25;
inline constexpr uint32_t kLongestPictureSide = 16384;

// Reads the part where it is (in memory or in its spool file); the file is only read.
PictureVerdict checkPicture(const RecordedRequest::FilePart& part);

// The refusal a reply gives for a verdict that is no picture; empty for a picture.
std::string_view pictureRefusal(PictureVerdict verdict);

// The type the bytes are served with, by their first bytes: "image/jpeg", "image/png",
// "image/gif", or "application/octet-stream" for anything else (a file an older server kept
// before pictures were checked).
const char* pictureContentType(std::string_view bytes);

// A picture's reply on any port of either server: the bytes with the type given and
// "X-Content-Type-Options: nosniff", so that no client takes a picture for a page or a script.
ServerReply pictureReply(std::string bytes, std::string_view type);
// An uploaded picture's: as it came, with the type of its bytes (pictureContentType).
ServerReply uploadedPictureReply(std::string bytes);

}  // namespace zept::server
