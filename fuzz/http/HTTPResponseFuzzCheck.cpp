/*
 * Feeds fuzzed bytes to the HTTP response parser and checks what it reports. The first byte's low
 * bit marks a reply to HEAD, and its other seven bits give the chunk size for the cut readings. A
 * whole reading is checked first: a failure and its reason must agree, the header must be well
 * formed, there must be no body where none is allowed, reuse is allowed only when complete, and
 * Content-Length must match. The same bytes are then read in chunks, one byte at a time, and with
 * plain body bytes taken straight in. Each of these readings must describe the same as the whole
 * one.
 */
#include "http/HTTPResponseFuzzCheck.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "CFNetwork/CFHTTPResponseParser.h"

namespace {

// One parse: the parser and the body buffer it fills, kept together so that each reading starts
// fresh.
struct Reading {
  CFHTTPResponseParser parser;
  CFHTTPBodyBuffer body;
  explicit Reading(bool head) : parser(head) {}
};

// The bytes arrive `step` at a time (0: all at once); then the connection ends unless the
// response is over.  `straight`: as the streams read, the plain body bytes the parser announces
// go straight into the body (the rest still `step` at a time).
void read(Reading& r, std::string_view bytes, size_t step, bool straight = false) {
  // A step longer than the input takes it all in a single feed.
  if (step == 0) step = bytes.size() + 1;
  while (!bytes.empty()) {
    size_t n = std::min(step, bytes.size());
    // With straight set and plain body bytes announced, those bytes (no more than remain) skip
    // feed and are reported back through tookPlainBody. Otherwise up to step bytes go through
    // feed.
    if (size_t ahead = straight ? r.parser.plainBodyAhead() : 0) {
      n = std::min(ahead, bytes.size());
      r.body.append(bytes.substr(0, n));
      r.parser.tookPlainBody(n);
    } else {
      r.parser.feed(bytes.substr(0, n), &r.body);
    }
    bytes.remove_prefix(n);
  }
  // Only a parse that is neither complete nor failed is told the connection ended, as a socket
  // close would.
  if (!r.parser.isComplete() && !r.parser.hasFailed()) r.parser.connectionEnded();
}

std::string checkHeader(const CFHTTPMessage& h) {
  if (!h.isHeaderComplete()) return "a header handed out before it is complete";
  if (h.responseStatusLine().rfind("HTTP/1.", 0) != 0) return "a status line without its version";
  if (h.responseStatusLine().find_first_of("\r\n") != std::string::npos)
    return "the status line holds a line break";
  const int status = h.responseStatusCode();
  // Three-digit codes pass, and so do five-digit ones such as 20000. A code such as 1000 or 99
  // fails.
  if (!(status >= 100 && status <= 599) && !(status >= 10000 && status <= 59999))
    return "a status of neither three nor five digits: " + std::to_string(status);
  // A 1xx code other than 101 is an interim reply and must never reach the caller as the header.
  if (h.responseStatusCode() >= 100 && h.responseStatusCode() < 200 &&
      h.responseStatusCode() != 101)
    return "an interim reply handed out as the response";
  // Checks both the field dictionary and the line list. Each name must be a token, each value must
  // be free of line breaks and NUL with no leading or trailing blanks, and every name must be
  // found again by lookup.
  for (const auto& fields : {h.allHeaderFields(), h.headerLines()}) {
    for (const auto& [name, value] : fields) {
      if (name.empty()) return "a field without a name";
      if (!CFHTTPMessage::isToken(name)) return "a field name that is no token: " + name;
      if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
        return "a field value holds a line break or NUL";
      if (!value.empty() && (value.front() == ' ' || value.front() == '\t' || value.back() == ' ' ||
                             value.back() == '\t'))
        return "a field value keeps its blanks";
      if (!h.headerFieldValue(name)) return "a field not found by its own name";
    }
  }
  // Lines may outnumber fields, for example when a name repeats, but never the reverse.
  if (h.headerLines().size() < h.allHeaderFields().size()) return "fewer lines than fields";
  return {};
}

// The key used to compare readings: parser state, failure reason, body size, reuse flag, status,
// status line and every header line. Two readings match only if all of these agree.
std::string describe(const Reading& r) {
  const auto& p = r.parser;
  std::string d = "state " + std::to_string(int(p.state())) + " failure '" + p.failure() +
                  "' body " + std::to_string(r.body.size()) + " reuse " +
                  std::to_string(p.allowsReuse());
  if (const auto& h = p.header()) {
    d += " status " + std::to_string(h->responseStatusCode()) + " line '" +
         h->responseStatusLine() + "'";
    for (const auto& [name, value] : h->headerLines()) d += " [" + name + ": " + value + "]";
  }
  return d;
}

}  // namespace

std::string httpResponseFuzzCheck(const uint8_t* data, size_t size) {
  if (size == 0) return {};
  // For example, a first byte of 7 gives a HEAD reply and a step of 3.
  const bool head = data[0] & 1;
  const size_t step = data[0] >> 1;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  Reading whole(head);
  read(whole, bytes, 0);
  const auto& p = whole.parser;
  // hasFailed must be true exactly when failure() is non-empty.
  if (p.hasFailed() == p.failure().empty()) return "a failure without a reason, or the reverse";
  if (p.isComplete() || (p.header() && !p.hasFailed())) {
    if (!p.header()) return "complete without a header";
  }
  if (p.header()) {
    std::string fault = checkHeader(*p.header());
    if (!fault.empty()) return fault;
  }
  // The body is built from the bytes that arrived, so it cannot outgrow them.
  if (whole.body.size() > bytes.size()) return "a body longer than what arrived";
  if (!p.header() && !whole.body.empty()) return "a body without a header";
  // HEAD replies and 204 or 304 statuses carry no body.
  if ((head || (p.header() && (p.header()->responseStatusCode() == 204 ||
                               p.header()->responseStatusCode() == 304))) &&
      !whole.body.empty())
    return "a body for a reply that has none";
  if (p.allowsReuse() && !p.isComplete()) return "reuse of an unfinished connection";
  // Content-Length is compared only where it governs the body: no Transfer-Encoding, a final
  // status other than 204 or 304, and not a HEAD reply. A value strtoull cannot parse counts as 0.
  if (p.isComplete() && p.header() && !head) {
    if (auto length = p.header()->headerFieldValue("Content-Length");
        length && !p.header()->headerFieldValue("Transfer-Encoding") &&
        p.header()->responseStatusCode() >= 200 && p.header()->responseStatusCode() != 204 &&
        p.header()->responseStatusCode() != 304) {
      if (std::strtoull(length->c_str(), nullptr, 10) != whole.body.size())
        return "a complete body of another length than announced";
    }
  }

  // However the bytes are cut as they arrive, the reading is the same.
  const std::string expected = describe(whole);
  // Reads once with the chosen step (1 when the step is 0) and again one byte at a time; a step of
  // 0 therefore gives two bytewise readings.
  for (size_t s : {step == 0 ? size_t(1) : step, size_t(1)}) {
    Reading cut(head);
    read(cut, bytes, s);
    if (describe(cut) != expected)
      return "read " + std::to_string(s) + " bytes at a time: " + describe(cut) +
             "\nat once: " + expected;
  }
  // Nor does taking the plain body straight in.
  Reading straight(head);
  read(straight, bytes, step == 0 ? 1 : step, true);
  if (describe(straight) != expected || straight.body.view() != whole.body.view())
    return "the plain body straight in: " + describe(straight) + "\nat once: " + expected;
  return {};
}
