// A mail as the device's outbox keeps it: an Internet message (RFC 5322) with a MIME body.
//
// What callers rely on:
// - No header holds a CR or LF of its own: the subject is put on one line first (line breaks
//   and other control characters become blanks), a subject that is not plain ASCII goes out
//   as UTF-8 encoded words (RFC 2047, base64) that never split a character, and long headers
//   are folded (CRLF and a blank) so that no header line is longer than 78 characters.
// - Only recipients that are plain addresses (local@domain, ASCII, no blanks or specials) are
//   written; anything else is left out, so a recipient cannot add a header either.
// - The headers are To, Subject, Date, MIME-Version, Content-Type (text/html or text/plain,
//   charset UTF-8) and Content-Transfer-Encoding (base64), each once and in that order; the
//   body follows a blank line in base64 lines of 76 characters.
// Pure functions: any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Value.h"

struct MFMailMessage {
  std::vector<std::string> toRecipients;
  std::string subject;
  std::string body;
  bool isHTML = false;
  NSDateValue date;
};

// The message's text, lines ending in CRLF.
std::string MFMailMessageText(const MFMailMessage& message);

// The subject as one line of valid UTF-8: each run of line breaks (CR, LF, NEL, the line and
// paragraph separators) and each tab or other control character becomes one blank; bytes that
// are not UTF-8 become U+FFFD.
std::string MFMailSubjectLine(std::string_view subject);

// A plain address: an ASCII local part of letters, digits, dots (not first, last or doubled)
// and !#$%&'*+-/=?^_`{|}~, at most 64 long, "@", and a domain of two or more dot-separated
// labels of letters, digits and inner hyphens; 254 characters at most.
bool MFMailAddressIsValid(std::string_view address);

// The addresses typed into a recipient field: separated by commas, semicolons or blanks.
std::vector<std::string> MFMailRecipientsFromText(std::string_view text);
