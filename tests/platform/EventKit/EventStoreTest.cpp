// The calendar file: what another calendar program reads in it (Debian's iCalendar reader and
// the line rules), the identity and stamp each event keeps, and files written before events had
// them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "EventKit/EKEventStore.h"
#include "Foundation/NSDate.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSUUID.h"
#include "support/StrictReader.h"

namespace {

constexpr const char* kReader = "tests/platform/EventKit/read_calendar.py";

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The events another program reads in the calendar file; fails the test when it refuses it.
nlohmann::json readByAnotherProgram() {
  auto reading = testsupport::readStrictly(kReader, EKEventStore::calendarPath());
  EXPECT_TRUE(reading.read) << reading.output << "\n" << fileText(EKEventStore::calendarPath());
  if (!reading.read) return nlohmann::json::array();
  return nlohmann::json::parse(reading.output);
}

std::string utc(NSDateValue date) {
  NSDateFormatter f;
  f.setTimeZone(NSTimeZone::timeZoneForSecondsFromGMT(0));
  f.setDateFormat("yyyyMMdd'T'HHmmss'Z'");
  return f.stringFromDate(date);
}

std::shared_ptr<EKEvent> saved(EKEventStore& store, std::string title, std::string notes,
                               std::string location = "") {
  auto event = std::make_shared<EKEvent>();
  event->title = std::move(title);
  event->notes = std::move(notes);
  event->location = std::move(location);
  event->startDate = NSDateValue{1372312800};  // 2013-06-27 06:00 UTC
  event->endDate = NSDateValue{1372318200};
  EXPECT_TRUE(store.saveEvent(event, EKSpan::ThisEvent));
  return event;
}

class EventStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NSFileManager::defaultManager().removeItemAtPath(EKEventStore::calendarPath());
  }
};

TEST_F(EventStoreTest, AnotherCalendarProgramReadsEveryEventAsSaved) {
  std::string emoji;
  for (int i = 0; i < 40; ++i) emoji += "😀";
  struct Case {
    const char* why;
    std::string notes;
    std::string readBack;
  } cases[] = {
      {"plain", "Online seminar", "Online seminar"},
      {"a description of over 100 octets",
       "分享会员分层与复购经验，探讨奶粉新政下母婴渠道的会员运营之道与门店实战",
       "分享会员分层与复购经验，探讨奶粉新政下母婴渠道的会员运营之道与门店实战"},
      {"what iCalendar escapes", "a;b,c\\d\ne", "a;b,c\\d\ne"},
      {"long ASCII", std::string(300, 'x'), std::string(300, 'x')},
      // Four-octet characters, shifted by one to three octets, meet every place of a fold.
      {"emoji", emoji, emoji},
      {"emoji shifted by one", "a" + emoji, "a" + emoji},
      {"emoji shifted by two", "ab" + emoji, "ab" + emoji},
      {"emoji shifted by three", "abc" + emoji, "abc" + emoji},
      {"control characters and bytes that are not UTF-8",
       "a\x01"
       "b\xff"
       "c\td\r",
       "ab\xEF\xBF\xBD"
       "c\td"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    NSFileManager::defaultManager().removeItemAtPath(EKEventStore::calendarPath());
    EKEventStore store;
    auto event = saved(store, "奶粉新政下的渠道应对：" + c.notes, c.notes, "线上直播间");

    auto events = readByAnotherProgram();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["uid"], event->eventIdentifier);
    EXPECT_EQ(events[0]["summary"], "奶粉新政下的渠道应对：" + c.readBack);
    EXPECT_EQ(events[0]["description"], c.readBack);
    EXPECT_EQ(events[0]["location"], "线上直播间");
    EXPECT_EQ(events[0]["dtstart"], "20130627T060000Z");
    EXPECT_EQ(events[0]["dtend"], "20130627T073000Z");
    EXPECT_EQ(events[0]["dtstamp"], utc(event->lastModifiedDate));

    // No line over 75 octets, by our own count too.
    std::istringstream lines(fileText(EKEventStore::calendarPath()));
    for (std::string line; std::getline(lines, line);) {
      ASSERT_EQ(line.back(), '\r');
      EXPECT_LE(line.size() - 1, 75u) << line;
    }

    // And the store reads it back as it was saved.
    EKEventStore again;
    ASSERT_EQ(again.events().size(), 1u);
    EXPECT_EQ(again.events()[0]->notes, c.readBack);
    EXPECT_EQ(again.events()[0]->eventIdentifier, event->eventIdentifier);
  }
}

TEST_F(EventStoreTest, AnEventKeepsOneUniqueIdentifierAndItsStampFollowsItsSaves) {
  EKEventStore store;
  double before = NSDate::date().secondsSince1970;
  auto first = saved(store, "first", "");
  auto second = saved(store, "second", "");
  EXPECT_TRUE(NSUUID::fromString(first->eventIdentifier)) << first->eventIdentifier;
  EXPECT_TRUE(NSUUID::fromString(second->eventIdentifier)) << second->eventIdentifier;
  EXPECT_NE(first->eventIdentifier, second->eventIdentifier);
  EXPECT_GE(first->lastModifiedDate.secondsSince1970, before - 1);
  EXPECT_LE(first->lastModifiedDate.secondsSince1970, NSDate::date().secondsSince1970 + 1);

  // Changed and saved again, here and from a store that read it back: still one event, the
  // same identifier.
  first->title = "first, changed";
  ASSERT_TRUE(store.saveEvent(first, EKSpan::ThisEvent));
  EKEventStore reread;
  ASSERT_EQ(reread.events().size(), 2u);
  auto back = reread.events()[0];
  EXPECT_EQ(back->eventIdentifier, first->eventIdentifier);
  EXPECT_EQ(back->title, "first, changed");
  EXPECT_EQ(utc(back->lastModifiedDate), utc(first->lastModifiedDate));
  back->location = "会议室";
  ASSERT_TRUE(reread.saveEvent(back, EKSpan::ThisEvent));

  auto events = readByAnotherProgram();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["uid"], first->eventIdentifier);
  EXPECT_EQ(events[0]["location"], "会议室");
  EXPECT_EQ(events[1]["uid"], second->eventIdentifier);

  // A refused save gives the new event no identity.
  EKEventStore::setSaveError(NSError::errorWithDomain("EKErrorDomain", 1, Value()));
  auto refused = std::make_shared<EKEvent>();
  EXPECT_FALSE(reread.saveEvent(refused, EKSpan::ThisEvent));
  EKEventStore::setSaveError(nullptr);
  EXPECT_EQ(refused->eventIdentifier, "");
}

TEST_F(EventStoreTest, ACalendarFileWrittenBeforeStampsAndFoldsStillReads) {
  // As the store once wrote it: a counted identifier, no stamp, a long line left whole.
  std::string notes = "分享会员分层与复购经验，探讨奶粉新政下母婴渠道的会员运营之道与门店实战";
  std::filesystem::create_directories(
      std::filesystem::path(EKEventStore::calendarPath()).parent_path());
  {
    std::ofstream out(EKEventStore::calendarPath(), std::ios::binary);
    out << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//zept//calendar//EN\r\n"
           "BEGIN:VEVENT\r\nUID:1\r\nSUMMARY:奶粉新政下的渠道应对\r\nLOCATION:\r\n"
           "DESCRIPTION:"
        << notes
        << "\r\nDTSTART:20130627T060000Z\r\nDTEND:20130627T073000Z\r\nEND:VEVENT\r\n"
           "END:VCALENDAR\r\n";
  }
  auto written = std::filesystem::last_write_time(EKEventStore::calendarPath());
  auto writtenAt = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::file_clock::to_sys(written).time_since_epoch())
                       .count();

  EKEventStore store;
  ASSERT_EQ(store.events().size(), 1u);
  auto old = store.events()[0];
  EXPECT_EQ(old->eventIdentifier, "1");
  EXPECT_EQ(old->title, "奶粉新政下的渠道应对");
  EXPECT_EQ(old->notes, notes);
  EXPECT_EQ(utc(old->startDate), "20130627T060000Z");
  EXPECT_EQ(old->lastModifiedDate.secondsSince1970, double(writtenAt));

  // Written again beside a new event, the old one keeps its identity and the file is valid.
  auto added = saved(store, "新活动", "");
  auto events = readByAnotherProgram();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["uid"], "1");
  EXPECT_EQ(events[0]["description"], notes);
  EXPECT_EQ(events[0]["dtstamp"], utc(NSDateValue{double(writtenAt)}));
  EXPECT_EQ(events[1]["uid"], added->eventIdentifier);
}

}  // namespace
