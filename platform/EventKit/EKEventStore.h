// The device's calendar: events kept in one iCalendar file, <home>/Library/Calendar/events.ics,
// read when a store is made and written whole on every save and removal.  An event saved again
// replaces its earlier form (by its identifier).  Tests make the next saves fail with an error
// of their choosing (setSaveError) to see how the app reports a refused save.
//
// What other calendar programs rely on (RFC 5545): lines end in CRLF and are folded so that none
// is longer than 75 octets, never inside a UTF-8 sequence; text values are escaped; each event
// has a UID that is unique across devices (a fresh UUID, kept for the event's life: saving it
// again or reading it back keeps it) and a DTSTAMP, the time it was last saved.  Files written
// before events had these still read: an event keeps the UID it had, and one without a stamp
// takes the file's modification time.
// Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/NSDate.h"
#include "Foundation/NSError.h"
#include "Foundation/NSObject.h"

enum class EKSpan { ThisEvent = 0, FutureEvents = 1 };

class EKEventStore;

class EKEvent : public NSObject {
 public:
  // eventWithEventStore: a new event of the store, starting now and lasting an hour.
  static std::shared_ptr<EKEvent> eventWithEventStore(const std::shared_ptr<EKEventStore>& store);

  std::string title;
  // Where it takes place.
  std::string location;
  std::string notes;
  NSDateValue startDate{};
  NSDateValue endDate{};
  // Given by the store when the event is first saved; "" until then.
  std::string eventIdentifier;
  // When the store last saved it (its DTSTAMP).
  NSDateValue lastModifiedDate{};
};

class EKEventStore : public NSObject {
 public:
  EKEventStore();

  static std::string calendarPath();
  // The error every save and removal reports from now on (null: they work again).
  static void setSaveError(NSErrorPtr error);

  // saveEvent:span:error: / removeEvent:span:error: - false with the error when refused.
  bool saveEvent(const std::shared_ptr<EKEvent>& event, EKSpan span, NSErrorPtr* error = nullptr);
  bool removeEvent(const std::shared_ptr<EKEvent>& event, EKSpan span, NSErrorPtr* error = nullptr);
  // The stored events, in the order they were first saved.
  const std::vector<std::shared_ptr<EKEvent>>& events() const { return events_; }

 private:
  bool write(NSErrorPtr* error);
  std::vector<std::shared_ptr<EKEvent>> events_;
};
