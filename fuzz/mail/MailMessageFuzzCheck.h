// The outbox writer's fuzz check (the mail composer's sent mails), shared by the libFuzzer
// target and the corpus replay test, and the strict reader of a written mail that the check
// and the mail tests read the outbox with.
//
// The check takes the input as recipients, subject and body (separated by NUL bytes; the
// recipients by line feeds, the first byte's low bit choosing HTML) and returns a description
// of the first fault of the written mail, or the empty string: a header line holding a lone CR
// or LF, a header byte outside printable ASCII, a header line longer than 78 characters (998
// for From and To, whose addresses cannot be folded), a header other than the seven the writer
// writes (To may be left out) or one of them twice, a subject that does not read back as the
// subject put on one line, a From that is not the device's account, a To that is not exactly
// the valid recipients given (names and addresses), or a body that does not read back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "MessageUI/MFMailMessage.h"

std::string mailMessageFuzzCheck(const uint8_t* data, size_t size);

// A written mail as its reader sees it.
struct ReadMail {
  // Each header's name and unfolded value, in order.
  std::vector<std::pair<std::string, std::string>> headers;
  MFMailRecipient from;
  std::vector<std::string> to;  // the recipients' addresses
  std::vector<MFMailRecipient> toRecipients;
  std::string subject;  // encoded words decoded
  std::string body;     // base64 decoded

  // The unfolded value of the header of that name; nullopt when there is none.
  std::optional<std::string> header(std::string_view name) const {
    for (const auto& [n, value] : headers)
      if (n == name) return value;
    return std::nullopt;
  }
};

// Reads the text as the writer writes mails; nullopt with the fault when it is not one.
std::optional<ReadMail> readWrittenMail(std::string_view text, std::string* fault = nullptr);
