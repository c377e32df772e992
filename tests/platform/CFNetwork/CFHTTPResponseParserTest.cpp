// The HTTP/1 response reader of the streams, fed whole replies and the same replies a byte at a
// time.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "CFNetwork/CFHTTPResponseParser.h"

namespace {

struct Outcome {
  CFHTTPResponseParser::State state;
  int status = 0;
  std::string body;
  bool reusable = false;
};

// How the reply's bytes reach the parser: whole, a byte at a time, or as the streams take them:
// pieces of a few bytes through feed, and the plain body bytes it announces straight into the
// body.
enum class Pieces { Whole, ByteByByte, PlainBodyStraightIn };

// Runs one reply through a fresh parser and reports how it ends. Whole passes everything to feed
// at once, and ByteByByte passes one byte per call. PlainBodyStraightIn hands 7-byte pieces to
// feed while plainBodyAhead returns 0, so a piece can straddle the end of the header. In the
// "length" case the header is 38 bytes, so the sixth piece, bytes 35 to 41, carries its last 3
// bytes and 4 body bytes through feed.
Outcome parse(const std::string& reply, bool toHead, bool connectionEnds, Pieces pieces) {
  CFHTTPResponseParser parser(toHead);
  CFHTTPBodyBuffer body;
  std::string_view rest = reply;
  while (!rest.empty()) {
    size_t n = pieces == Pieces::Whole ? rest.size() : 1;
    if (pieces == Pieces::PlainBodyStraightIn) {
      // Once the parser announces plain body bytes, at most that many go straight into the body
      // buffer and are reported with tookPlainBody. feed never sees these bytes, so the parser's
      // count must come only from that call.
      if (size_t ahead = parser.plainBodyAhead()) {
        n = std::min(ahead, rest.size());
        body.append(rest.substr(0, n));
        parser.tookPlainBody(n);
        rest.remove_prefix(n);
        continue;
      }
      n = std::min<size_t>(7, rest.size());
    }
    parser.feed(rest.substr(0, n), &body);
    rest.remove_prefix(n);
  }
  // The end of the connection is signalled only after every byte has been given. Replies framed by
  // the close, or cut short, are judged only at this point.
  if (connectionEnds) parser.connectionEnded();
  // The status is 0 when no header was read, as in the cases cut inside the header or not HTTP.
  Outcome o{parser.state(), parser.header() ? parser.header()->responseStatusCode() : 0,
            std::string(body.view()), parser.allowsReuse()};
  return o;
}

// Returns a suffix for the trace message that names how the bytes were split; Whole adds nothing.
const char* piecesNote(Pieces pieces) {
  return pieces == Pieces::Whole        ? ""
         : pieces == Pieces::ByteByByte ? ", byte by byte"
                                        : ", the plain body straight in";
}

}  // namespace

// Runs each case in all three ways of splitting, and every way must end alike, so framing cannot
// depend on where the pieces break.
TEST(CFHTTPResponseParser, ReadsEachFramingWhateverPiecesTheBytesComeIn) {
  using State = CFHTTPResponseParser::State;
  struct Case {
    const char* what;
    std::string reply;
    bool toHead = false;
    bool connectionEnds = false;
    State state;
    int status;
    std::string body;
    bool reusable;
  };
  // A failed case still expects its status when the header was read. In "bytes after the reply",
  // Content-Length 1 leaves "y" over, so the body is "x" and the connection is not reusable.
  const Case cases[] = {
      {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, false, State::Complete,
       200, "hello", true},
      {"five-digit status", "HTTP/1.1 40302 Limited\r\nContent-Length: 2\r\n\r\n{}", false, false,
       State::Complete, 40302, "{}", true},
      {"chunks with extensions and trailers",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;x=y\r\nhello\r\n6\r\n "
       "world\r\n0\r\nX-Trailer: 1\r\n\r\n",
       false, false, State::Complete, 200, "hello world", true},
      {"interim reply first",
       "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 1\r\n\r\nx", false,
       false, State::Complete, 201, "x", true},
      {"until the connection ends", "HTTP/1.1 200 OK\r\n\r\nuntil the end", false, true,
       State::Complete, 200, "until the end", false},
      {"HTTP/1.0 closes", "HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\nx", false, false,
       State::Complete, 200, "x", false},
      {"HTTP/1.0 keep-alive",
       "HTTP/1.0 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 1\r\n\r\nx", false, false,
       State::Complete, 200, "x", true},
      {"close asked", "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 1\r\n\r\nx", false,
       false, State::Complete, 200, "x", false},
      {"bare line feeds", "HTTP/1.1 200 OK\nContent-Length: 2\n\nok", false, false, State::Complete,
       200, "ok", true},
      {"no body for 304", "HTTP/1.1 304 Not Modified\r\nContent-Length: 10\r\n\r\n", false, false,
       State::Complete, 304, "", true},
      {"no body for HEAD", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n", true, false,
       State::Complete, 200, "", true},
      {"bytes after the reply", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nxy", false, false,
       State::Complete, 200, "x", false},
      {"a length that is not a number", "HTTP/1.1 200 OK\r\nContent-Length: 1x\r\n\r\nx", false,
       false, State::Failed, 200, "", false},
      {"lengths that disagree",
       "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nxx", false, false,
       State::Failed, 200, "", false},
      {"a chunk size that is not hexadecimal",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false, false, State::Failed,
       200, "", false},
      {"cut inside the body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhalf", false, true,
       State::Failed, 200, "half", false},
      {"cut inside the header", "HTTP/1.1 200 OK\r\nContent-Len", false, true, State::Failed, 0, "",
       false},
      {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", false, false, State::Failed, 0, "", false},
      {"a later HTTP version", "HTTP/2 200\r\n\r\n", false, false, State::Failed, 0, "", false},
      {"a status without its reason", "HTTP/1.1 204\r\n\r\n", false, false, State::Complete, 204,
       "", true},
  };
  for (const Case& c : cases) {
    for (Pieces pieces : {Pieces::Whole, Pieces::ByteByByte, Pieces::PlainBodyStraightIn}) {
      SCOPED_TRACE(testing::Message() << c.what << piecesNote(pieces));
      Outcome o = parse(c.reply, c.toHead, c.connectionEnds, pieces);
      EXPECT_EQ(o.state, c.state);
      EXPECT_EQ(o.status, c.status);
      EXPECT_EQ(o.body, c.body);
      EXPECT_EQ(o.reusable, c.reusable);
    }
  }
}

// Only the three-digit codes from 100 to 599 and a five-digit code pass, while "60302" fails. The
// connection is said to end, yet the body must stay empty, so failure comes before any body byte
// is handed over.
TEST(CFHTTPResponseParser, AStatusOfAnyOtherShapeThanThreeOrFiveDigitsFailsTheExchange) {
  for (const char* status :
       {"2147483648 OK", "200000000000000000000 OK", "2OO OK", "000 OK", "099 OK", "600 OK",
        "20 OK", "2000 OK", "200000 OK", "60302 Limited", "200OK", "-200 OK", "+200 OK", ""}) {
    for (Pieces pieces : {Pieces::Whole, Pieces::ByteByByte}) {
      SCOPED_TRACE(testing::Message() << "'" << status << "'" << piecesNote(pieces));
      // The empty status gives the line "HTTP/1.1 " followed directly by its line end.
      Outcome o = parse(std::string("HTTP/1.1 ") + status + "\r\nContent-Length: 2\r\n\r\n{}",
                        false, true, pieces);
      EXPECT_EQ(o.state, CFHTTPResponseParser::State::Failed);
      EXPECT_EQ(o.body, "");
    }
  }
}

// The line "not a field" is dropped, which leaves four field lines. The two Set-Cookie lines are
// joined with ", " although their names differ in case, and the padding around the X-Pad value is
// trimmed.
TEST(CFHTTPResponseParser, KeepsTheStatusLineAndEveryFieldLine) {
  CFHTTPResponseParser parser(false);
  CFHTTPBodyBuffer body;
  parser.feed(
      "HTTP/1.1 40302 Over the limit\r\nSet-Cookie: a=1\r\nset-cookie: b=2\r\nX-Pad:   padded  "
      "\r\nnot a field\r\nContent-Length: 0\r\n\r\n",
      &body);
  ASSERT_TRUE(parser.isComplete());
  auto& h = *parser.header();
  EXPECT_EQ(h.responseStatusLine(), "HTTP/1.1 40302 Over the limit");
  EXPECT_EQ(h.headerLines().size(), 4u);
  EXPECT_EQ(h.headerFieldValue("Set-Cookie").value_or(""), "a=1, b=2");
  EXPECT_EQ(h.headerFieldValue("X-Pad").value_or(""), "padded");
}

// What a field may not hold never reaches the header: a line whose name is no token is not a
// field, and a carriage return or NUL inside a value reads as a space, so that no value can
// turn into a line of a request built from it (a cookie sent back, a redirect followed).
TEST(CFHTTPResponseParser, FieldsHoldNoStrayLineBreaksOrNULs) {
  CFHTTPResponseParser parser(false);
  CFHTTPBodyBuffer body;
  // The explicit length of 101 keeps the NUL after "c", which a C-string constructor would stop
  // at.
  parser.feed(std::string("HTTP/1.1 200 OK\r\nSet-Cookie: a=b\rInjected: 1\r\nX\rY: 2\r\n"
                          "Bad(Name): 3\r\nX-Nul: c\0d\r\nContent-Length: 0\r\n\r\n",
                          101),
              &body);
  ASSERT_TRUE(parser.isComplete());
  auto& h = *parser.header();
  // The lone carriage return turns into a space, so "Injected: 1" stays inside the cookie value
  // instead of becoming a field. "X\rY" and "Bad(Name)" are not tokens, so those lines are
  // dropped.
  EXPECT_EQ(h.headerFieldValue("Set-Cookie").value_or(""), "a=b Injected: 1");
  EXPECT_EQ(h.headerFieldValue("X-Nul").value_or(""), "c d");

  // Repeated fields join their values; an empty one adds nothing.
  CFHTTPResponseParser joined(false);
  // There are four X-A lines, two of them empty.
  joined.feed("HTTP/1.1 200 OK\r\nX-A:\r\nX-A: a\r\nX-A: \r\nX-A: b\r\nContent-Length: 0\r\n\r\n",
              &body);
  ASSERT_TRUE(joined.isComplete());
  // Only the non-empty values are joined, yet all five lines are kept, counting Content-Length.
  EXPECT_EQ(joined.header()->headerFieldValue("X-A").value_or("(none)"), "a, b");
  EXPECT_EQ(joined.header()->headerLines().size(), 5u);
  // The first parser kept Set-Cookie, X-Nul and Content-Length, after dropping its two lines with
  // bad names.
  EXPECT_EQ(h.headerLines().size(), 3u);
  EXPECT_EQ(h.responseStatusLine(), "HTTP/1.1 200 OK");

  CFHTTPResponseParser stray(false);
  // The length of 41 keeps the NUL. Inside the status line, both the carriage return and the NUL
  // read as spaces, and the code is still parsed as 200.
  stray.feed(std::string("HTTP/1.1 200 O\rK\0X\r\nContent-Length: 0\r\n\r\n", 41), &body);
  ASSERT_TRUE(stray.isComplete());
  EXPECT_EQ(stray.header()->responseStatusLine(), "HTTP/1.1 200 O K X");
  EXPECT_EQ(stray.header()->responseStatusCode(), 200);
  // Every kept name must be a token and no value may hold a carriage return or NUL.
  for (const auto& [name, value] : h.headerLines()) {
    EXPECT_TRUE(CFHTTPMessage::isToken(name)) << name;
    EXPECT_EQ(value.find_first_of(std::string("\r\0", 2)), std::string::npos) << value;
  }
}

// No blank line ever ends this header, so the failure can come only from its size. Each field line
// is 1009 bytes: 7 for the name, 1000 for the value and 2 for the line end.
TEST(CFHTTPResponseParser, AHeaderBeyondItsLimitFails) {
  CFHTTPResponseParser parser(false);
  CFHTTPBodyBuffer body;
  parser.feed("HTTP/1.1 200 OK\r\n", &body);
  std::string field = "X-Big: " + std::string(1000, 'b') + "\r\n";
  // Sending stops once the parser fails or more than kMaxHeaderBytes have been sent.
  for (size_t sent = 0; sent <= CFHTTPResponseParser::kMaxHeaderBytes && !parser.hasFailed();
       sent += field.size())
    parser.feed(field, &body);
  EXPECT_TRUE(parser.hasFailed());
}
