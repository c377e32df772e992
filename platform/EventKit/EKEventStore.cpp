#include "EventKit/EKEventStore.h"

#include <chrono>
#include <filesystem>
#include <sstream>

#include "Foundation/NSFileManager.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSString.h"
#include "Foundation/NSUUID.h"
#include "Foundation/ProcessState.h"

namespace {

// Until the process's state restarts.
NSErrorPtr& injectedError() {
  static ProcessState::Slot<NSErrorPtr> error;
  return *error;
}

// Text values of iCalendar escape backslash, semicolon, comma and newline.  The format has no
// room for other control characters (a tab excepted) nor for bytes that are not UTF-8: they
// are left out, and such bytes become U+FFFD.
std::string escaped(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    size_t length = 1;
    char32_t c = codePointAtByteOffset(text, i, &length);
    i += length;
    if (c == '\\' || c == ';' || c == ',') {
      out += '\\';
      out += char(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t' || (c >= 0x20 && c != 0x7F)) {
      appendUTF8(out, c);
    }
  }
  return out;
}

std::string unescaped(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      ++i;
      out += text[i] == 'n' || text[i] == 'N' ? '\n' : text[i];
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string utcStamp(NSDateValue date) {
  NSDateFormatter f;
  f.setTimeZone(NSTimeZone::timeZoneForSecondsFromGMT(0));
  f.setDateFormat("yyyyMMdd'T'HHmmss'Z'");
  return f.stringFromDate(date);
}

// A content line folded at 75 octets: each continuation starts with one blank, and a cut never
// falls inside a UTF-8 sequence (before a continuation byte).
std::string folded(std::string_view line) {
  constexpr size_t kLimit = 75;
  std::string out;
  size_t room = kLimit;
  while (line.size() > room) {
    size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    out += line.substr(0, cut);
    out += "\r\n ";
    line.remove_prefix(cut);
    room = kLimit - 1;
  }
  out += line;
  return out + "\r\n";
}

// The file's logical lines: CRLF or LF ends, and a line that starts with a blank or a tab
// continues the one before (the octets join as they were cut).
std::vector<std::string> unfoldedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && (line.front() == ' ' || line.front() == '\t') && !lines.empty())
      lines.back() += line.substr(1);
    else
      lines.push_back(std::move(line));
  }
  return lines;
}

NSDateValue fileModificationDate(const std::string& path) {
  std::error_code ec;
  auto time = std::filesystem::last_write_time(path, ec);
  if (ec) return NSDate::date();
  auto since = std::chrono::file_clock::to_sys(time).time_since_epoch();
  return NSDateValue{double(std::chrono::duration_cast<std::chrono::seconds>(since).count())};
}

std::optional<NSDateValue> readStamp(std::string_view text) {
  NSDateFormatter f;
  f.setTimeZone(NSTimeZone::timeZoneForSecondsFromGMT(0));
  f.setDateFormat("yyyyMMdd'T'HHmmss'Z'");
  return f.dateFromString(text);
}

}  // namespace

std::shared_ptr<EKEvent> EKEvent::eventWithEventStore(const std::shared_ptr<EKEventStore>&) {
  auto event = std::make_shared<EKEvent>();
  event->startDate = NSDate::date();
  event->endDate = NSDateValue{event->startDate.secondsSince1970 + 3600};
  return event;
}

std::string EKEventStore::calendarPath() {
  return NSHomeDirectory() + "/Library/Calendar/events.ics";
}

void EKEventStore::setSaveError(NSErrorPtr error) {
  injectedError() = std::move(error);
}

EKEventStore::EKEventStore() {
  auto text = NSFileManager::defaultManager().contentsAtPath(calendarPath());
  if (!text) return;
  std::shared_ptr<EKEvent> event;
  bool stamped = false;
  for (const auto& line : unfoldedLines(*text)) {
    if (line == "BEGIN:VEVENT") {
      event = std::make_shared<EKEvent>();
      stamped = false;
      continue;
    }
    if (!event) continue;
    if (line == "END:VEVENT") {
      if (!stamped) event->lastModifiedDate = fileModificationDate(calendarPath());
      events_.push_back(std::move(event));
      event.reset();
      continue;
    }
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    // The property's name, without its parameters.
    std::string key = line.substr(0, std::min(colon, line.find(';')));
    std::string value = line.substr(colon + 1);
    if (key == "UID") {
      event->eventIdentifier = value;
    } else if (key == "SUMMARY") {
      event->title = unescaped(value);
    } else if (key == "LOCATION") {
      event->location = unescaped(value);
    } else if (key == "DESCRIPTION") {
      event->notes = unescaped(value);
    } else if (key == "DTSTART") {
      if (auto date = readStamp(value)) event->startDate = *date;
    } else if (key == "DTEND") {
      if (auto date = readStamp(value)) event->endDate = *date;
    } else if (key == "DTSTAMP") {
      if (auto date = readStamp(value)) {
        event->lastModifiedDate = *date;
        stamped = true;
      }
    }
  }
}

bool EKEventStore::write(NSErrorPtr* error) {
  std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//zept//calendar//EN\r\n";
  for (const auto& e : events_) {
    text += "BEGIN:VEVENT\r\n";
    text += folded("UID:" + e->eventIdentifier);
    text += "DTSTAMP:" + utcStamp(e->lastModifiedDate) + "\r\n";
    text += folded("SUMMARY:" + escaped(e->title));
    text += folded("LOCATION:" + escaped(e->location));
    text += folded("DESCRIPTION:" + escaped(e->notes));
    text += "DTSTART:" + utcStamp(e->startDate) + "\r\nDTEND:" + utcStamp(e->endDate) + "\r\n";
    text += "END:VEVENT\r\n";
  }
  text += "END:VCALENDAR\r\n";
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(calendarPath()).parent_path(), ignored);
  return writeToFile(calendarPath(), text, true, error);
}

bool EKEventStore::saveEvent(const std::shared_ptr<EKEvent>& event, EKSpan, NSErrorPtr* error) {
  if (!event) return false;
  if (auto refused = injectedError()) {
    if (error) *error = refused;
    return false;
  }
  auto kept = events_;
  auto keptIdentifier = event->eventIdentifier;
  auto keptStamp = event->lastModifiedDate;
  if (event->eventIdentifier.empty()) event->eventIdentifier = NSUUID::createString();
  event->lastModifiedDate = NSDate::date();
  bool found = false;
  for (auto& e : events_) {
    if (e->eventIdentifier == event->eventIdentifier) {
      e = event;
      found = true;
    }
  }
  if (!found) events_.push_back(event);
  if (!write(error)) {
    events_ = std::move(kept);
    event->eventIdentifier = keptIdentifier;
    event->lastModifiedDate = keptStamp;
    return false;
  }
  return true;
}

bool EKEventStore::removeEvent(const std::shared_ptr<EKEvent>& event, EKSpan, NSErrorPtr* error) {
  if (!event) return false;
  if (auto refused = injectedError()) {
    if (error) *error = refused;
    return false;
  }
  auto kept = events_;
  std::erase_if(events_, [&](const std::shared_ptr<EKEvent>& e) {
    return e == event ||
           (!event->eventIdentifier.empty() && e->eventIdentifier == event->eventIdentifier);
  });
  if (events_.size() == kept.size()) return true;
  if (!write(error)) {
    events_ = std::move(kept);
    return false;
  }
  return true;
}
