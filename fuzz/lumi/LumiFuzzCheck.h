// The Lumi exchange's and the mail body builder's fuzz checks, shared by the libFuzzer targets
// and the corpus replay tests; each returns a description of the first fault found, or "".
//
// - lumiMessageFuzzCheck: the bytes up to the first NUL go to "lumi_data", the rest to
//   "lumi_file", and Lumi opens the application: nothing may crash, and a message is delivered
//   only when "lumi_data" held a dictionary with a command for the application.
// - lumiURLFuzzCheck: the bytes as a URL opened by Lumi and as a query split into pairs.
// - mailBodyFuzzCheck: the bytes, split at NULs, as a status's text, author name, picture
//   address and retweet's text and name: the body holds no "<" of theirs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

std::string lumiMessageFuzzCheck(const uint8_t* data, size_t size);
std::string lumiURLFuzzCheck(const uint8_t* data, size_t size);
std::string mailBodyFuzzCheck(const uint8_t* data, size_t size);
