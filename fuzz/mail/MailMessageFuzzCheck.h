// The outbox writer's fuzz check (the mail composer's sent mails), shared by the libFuzzer
// target and the corpus replay test, and the strict reader of a written mail that the check
// and the mail tests read the outbox with.
//
// The check takes the input as recipients, subject and body (separated by NUL bytes; the
// recipients by line feeds, the first byte's low bit choosing HTML) and returns a description
// of the first fault of the written mail, or the empty string: a header line holding a lone CR
// or LF, a header byte outside printable ASCII, a header line longer than 78 characters (998
// for To, whose addresses cannot be folded), a header other than the six the writer writes or
// one of them twice, a subject that does not read back as the subject put on one line, a To
// that is not exactly the plain addresses given, or a body that does not read back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

std::string mailMessageFuzzCheck(const uint8_t* data, size_t size);

// A written mail as its reader sees it.
struct ReadMail {
  // Each header's name and unfolded value, in order.
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::string> to;
  std::string subject;  // encoded words decoded
  std::string body;     // base64 decoded
};

// Reads the text as the writer writes mails; nullopt with the fault when it is not one.
std::optional<ReadMail> readWrittenMail(std::string_view text, std::string* fault = nullptr);
