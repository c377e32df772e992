// A request as the HTTP library parsed it, turned into the servers' record of it: headers
// (without those the library adds), decoded query and form parameters, and multipart files.
#pragma once

#include <cstdint>
#include <filesystem>

#include "server/ServerRequest.h"

namespace httplib {
struct Request;
class ContentReader;
}  // namespace httplib

namespace zept::server {

// How much of a request body a server takes, and where uploads go while they come.  Filled by
// name (`{.maxBody = n, .spoolDir = folder}`): a figure left out keeps the one given here.
struct BodyLimits {
  // The most bytes of a body; a longer one is not read on (the record is marked `tooLarge`).
  size_t maxBody = SIZE_MAX;
  // Files of multipart uploads larger than `inlinePart` stream to files in this folder instead
  // of memory; with no folder every part stays in memory.
  std::filesystem::path spoolDir;
  size_t inlinePart = 64 * 1024;
  // The most parts of a multipart body: a composer sends a handful.  At the next one the body
  // is not read on (the record is marked `tooManyParts`) and what came of it is not kept.
  size_t mostParts = 16;
  // The most fields of a URL-encoded form, empty ones too (every text before, between and after
  // its "&"s): the app's forms have a few each.  At the next one the body is not read on (the
  // record is marked `tooManyParts`, a form's fields being its parts) and no field is kept, so
  // that a body of a million fields, or of ten million "&"s, costs no more than its bytes.
  size_t mostFields = 10000;
  // The most bytes of a URL-encoded form (below `maxBody`), as for a body over `maxBody`
  // (`tooLarge`): the app's largest is a usage-log section's actions, enciphered, tens of KB; a
  // write holds at most 16 KB of fields, 48 KB %-encoded.  A form over it is not read on, so
  // that many at once cost no more than the bound each.  A multipart body's text fields (its
  // parts without a file name) together are held to it too: at the next byte the body is not
  // read on (`tooLarge`) and nothing of it is kept, whatever route it came to.
  size_t mostFormBytes = 1 << 20;
  // Of a body that is neither a form nor multipart, the first bytes kept (the rest is read and
  // counted in `bodySize`): no route reads one, and the request logs keep no more, so that many
  // bodies of tens of megabytes at once cost the server no more than these bytes each.
  size_t keptOtherBody = 4096;
};

// With a reader the body is read through it (forms and multipart uploads); without, the body
// the library read is taken.
RecordedRequest recordedRequestOf(const httplib::Request& req, const httplib::ContentReader* reader,
                                  const BodyLimits& limits = {});

}  // namespace zept::server
