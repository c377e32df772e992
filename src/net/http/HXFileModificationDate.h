// A downloaded file's modification date as an HTTP date ("Tue, 4 Jun 2013 01:00:00 GMT"), for
// the If-Modified-Since of a request that fetches the file again only when the server has a
// newer one.  Any thread.
#pragma once

#include <optional>
#include <string>

#include "Foundation/NSDate.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/Value.h"

// None when the file is missing or has no modification date.
inline std::optional<std::string> HXFileModificationHTTPDate(const std::string& path) {
  Value attributes = NSFileManager::defaultManager().attributesOfItemAtPath(path);
  Value modified = attributes.isDictionary() ? attributes[NSFileModificationDate] : Value();
  if (!modified.isDate()) return std::nullopt;
  NSDateFormatter formatter;
  formatter.setDateFormat("EEE, d MMM yyyy HH:mm:ss");
  formatter.setLocale("en_US");
  if (auto gmt = NSTimeZone::timeZoneWithName("GMT")) formatter.setTimeZone(*gmt);
  return formatter.stringFromDate(NSDateValue{modified.dateSeconds()}) + " GMT";
}
