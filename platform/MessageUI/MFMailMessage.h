// A mail as the device's outbox keeps it: an Internet message (RFC 5322) with a MIME body.
//
// What callers rely on:
// - No header holds a CR or LF of its own: the subject is put on one line first (line breaks
//   and other control characters become blanks), a subject that is not plain ASCII goes out
//   as UTF-8 encoded words (RFC 2047, base64) that never split a character, and long headers
//   are folded (CRLF and a blank) so that no header line is longer than 78 characters.
// - Only recipients that are a plain address (local@domain, ASCII, no blanks or specials) or a
//   display name with a plain address in angle brackets ("名字 <addr>") are written; anything
//   else is left out, so a recipient cannot add a header either.  A display name goes out as
//   it was typed: as words, as a quoted string, or as UTF-8 encoded words when it is not plain
//   ASCII.
// - The headers are From (the device's mail account), To (when a recipient is left), Subject,
//   Date, MIME-Version, Content-Type (text/html or text/plain, charset UTF-8) and
//   Content-Transfer-Encoding (base64), each once and in that order; the body follows a blank
//   line in base64 lines of 76 characters.
// Pure functions: any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Value.h"

// The device's mail account: the sender of every mail it sends.
inline constexpr std::string_view MFMailDeviceAccount = "reader@example.com";

struct MFMailMessage {
  // Recipients as typed (see MFMailRecipientFromText).
  std::vector<std::string> toRecipients;
  std::string subject;
  std::string body;
  bool isHTML = false;
  NSDateValue date;
  // The sender, in the form of a recipient; the device's account when it is not one.
  std::string from = std::string(MFMailDeviceAccount);
};

// One recipient: its display name ("" for none) and its plain address.
struct MFMailRecipient {
  std::string name;
  std::string address;
  bool operator==(const MFMailRecipient&) const = default;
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

// A recipient as typed: a plain address, or a display name followed by a plain address in
// angle brackets ("名字 <a@b.cn>", "\"Wang, Li\" <a@b.cn>", "<a@b.cn>").  The name is the
// text before the bracket without its outer blanks, or the quoted string's text; it must be
// UTF-8 without control characters, and an unquoted one holds no quote or angle bracket.
// nullopt for anything else.
std::optional<MFMailRecipient> MFMailRecipientFromText(std::string_view text);

// The recipients typed into a recipient field: separated by commas or semicolons outside
// quotes and angle brackets; where no angle bracket is typed, blanks separate too.
std::vector<std::string> MFMailRecipientsFromText(std::string_view text);
