#include "EventKit/EKEventStore.h"

#include <filesystem>
#include <sstream>

#include "Foundation/NSFileManager.h"
#include "Foundation/NSPathUtilities.h"

namespace {

NSErrorPtr& injectedError() {
  static NSErrorPtr error;
  return error;
}

// Text values of iCalendar escape backslash, semicolon, comma and newline.
std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == ';' || c == ',') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c != '\r') {
      out += c;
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
  std::istringstream lines(*text);
  std::string line;
  std::shared_ptr<EKEvent> event;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "BEGIN:VEVENT") {
      event = std::make_shared<EKEvent>();
      continue;
    }
    if (!event) continue;
    if (line == "END:VEVENT") {
      events_.push_back(std::move(event));
      event.reset();
      continue;
    }
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string key = line.substr(0, colon), value = line.substr(colon + 1);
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
    }
  }
}

bool EKEventStore::write(NSErrorPtr* error) {
  std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//zept//calendar//EN\r\n";
  for (const auto& e : events_) {
    text += "BEGIN:VEVENT\r\nUID:" + e->eventIdentifier + "\r\nSUMMARY:" + escaped(e->title) +
            "\r\nLOCATION:" + escaped(e->location) + "\r\nDESCRIPTION:" + escaped(e->notes) +
            "\r\nDTSTART:" + utcStamp(e->startDate) + "\r\nDTEND:" + utcStamp(e->endDate) +
            "\r\nEND:VEVENT\r\n";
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
  if (event->eventIdentifier.empty()) {
    long next = 1;
    for (const auto& e : events_) next = std::max(next, std::atol(e->eventIdentifier.c_str()) + 1);
    event->eventIdentifier = std::to_string(next);
  }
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
