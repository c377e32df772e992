// Finds links, phone numbers and dates in text, as the platform's data detector does for the
// kinds this system asks for:
// - links: "http://", "https://" (either in any case) or "www." up to the next white space;
//   a "www." link's URL gets "http://" in front;
// - phone numbers: an optional "+", then digits, spaces, dashes, dots and parentheses holding
//   7 to 15 digits, starting and ending with a digit (or the closing parenthesis);
// - dates written "yyyy-MM-dd" with a real month and day, taken at midnight in the current
//   time zone.
// Addresses are not found (the kind is accepted and finds nothing).  Ranges are in UTF-16
// units; matches do not overlap and come in the order of the text.  Any thread.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/NSString.h"

using NSTextCheckingType = uint64_t;
inline constexpr NSTextCheckingType NSTextCheckingTypeDate = 1ull << 3;
inline constexpr NSTextCheckingType NSTextCheckingTypeAddress = 1ull << 4;
inline constexpr NSTextCheckingType NSTextCheckingTypeLink = 1ull << 5;
inline constexpr NSTextCheckingType NSTextCheckingTypePhoneNumber = 1ull << 11;

// What a detector (or a caller) marks in a text: its kind, range and what it stands for.
struct NSTextCheckingResult {
  NSTextCheckingType resultType = 0;
  NSRange range;
  std::string URL;                                                     // links
  std::string phoneNumber;                                             // phone numbers, as written
  std::vector<std::pair<std::string, std::string>> addressComponents;  // addresses
  std::optional<double> date;                                          // dates: seconds since 1970
  std::optional<std::string> timeZone;
  double duration = 0;
  bool operator==(const NSTextCheckingResult&) const = default;

  static NSTextCheckingResult linkCheckingResult(NSRange range, std::string url);
  static NSTextCheckingResult phoneNumberCheckingResult(NSRange range, std::string number);
  static NSTextCheckingResult dateCheckingResult(NSRange range, double date);
};

class NSDataDetector {
 public:
  // dataDetectorWithTypes:error:
  explicit NSDataDetector(NSTextCheckingType types) : types_(types) {}
  NSTextCheckingType checkingTypes() const { return types_; }
  std::vector<NSTextCheckingResult> matchesInString(std::string_view text) const;

 private:
  NSTextCheckingType types_;
};
