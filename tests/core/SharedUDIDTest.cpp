#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSPropertyList.h"
#include "Foundation/NSUserDefaults.h"
#include "UIKit/UIPasteboard.h"
#include "core/SharedUDID.h"
#include "support/PropertyListBytes.h"

namespace {

bool isIdentifier(const std::string& v) {
  if (v.size() != 40) return false;
  for (char c : v)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

Value slotRecord(int n) {
  auto board = UIPasteboard::pasteboardWithName("org.SharedUDID.slot." + std::to_string(n), false);
  return board ? SharedUDID::_getDictFromPasteboard(board) : Value();
}

std::string slotName(int n) {
  return "org.SharedUDID.slot." + std::to_string(n);
}

std::optional<std::string> slotBytes(int n) {
  auto board = UIPasteboard::pasteboardWithName(slotName(n), false);
  return board ? board->dataForPasteboardType("org.SharedUDID") : std::nullopt;
}

void putInSlot(int slot, const std::string& bytes) {
  auto board = UIPasteboard::pasteboardWithName(slotName(slot), true);
  board->setPersistent(true);
  board->setData(bytes, "org.SharedUDID");
}

// Another app of the device that already joined the protocol: its record as the platform's
// keyed archiver writes it, made without any writer of ours.
void otherAppWrites(int slot, const std::string& id, const std::string& appUID) {
  putInSlot(slot, testsupport::keyedArchiveOfDictionary(
                      {{"SharedUDID", id},
                       {"SharedUDID_appUID", appUID},
                       {"SharedUDID_createdTS", testsupport::KeyedArchiveValue::date(4e8)},
                       {"SharedUDID_slot", slotName(slot)}}));
}

const std::string kOther = "0123456789abcdef0123456789abcdef01234567";

// Where another program of the device finds a slot: a file of the pasteboard folder, which it
// can write as it likes.
std::string slotFile(int n) {
  std::filesystem::create_directories(UIPasteboard::pasteboardDirectory());
  return UIPasteboard::pasteboardDirectory() + "/" + slotName(n) + ".pasteboard";
}

// A pasteboard's file holding one item of the slots' type, as another program writes it.
void anotherProgramWrites(int slot, const std::string& item) {
  Value items = Value::dictionaryOf({{"org.SharedUDID", Value::data(item)}});
  ASSERT_TRUE(writePropertyListToFile(items, slotFile(slot), true, NSPropertyListFormat::Binary));
}

// An array of a million references to one string: a megabyte.
std::string millionReferences() {
  return testsupport::binaryPropertyList(
      {testsupport::bplistLongArray(std::vector<uint64_t>(1000000, 1)),
       testsupport::bplistASCII("x")});
}

TEST(SharedUDID, FirstRunMakesAndStoresAnIdentifier) {
  NSErrorPtr error;
  std::string v = SharedUDID::valueWithError(&error);
  EXPECT_TRUE(isIdentifier(v)) << v;
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain(), "org.SharedUDID");
  EXPECT_EQ(error->code(), 0);
  Value local = NSUserDefaults::standardUserDefaults()->objectForKey("SharedUDID");
  EXPECT_EQ(local["SharedUDID"], Value(v));
  EXPECT_EQ(local["SharedUDID_slot"], Value("org.SharedUDID.slot.0"));
  EXPECT_TRUE(local["SharedUDID_createdTS"].isDate());
  EXPECT_EQ(slotRecord(0)["SharedUDID"], Value(v));
  EXPECT_TRUE(UIPasteboard::pasteboardWithName("org.SharedUDID.slot.0", false)->isPersistent());
  EXPECT_FALSE(UIPasteboard::pasteboardWithName("org.SharedUDID.slot.1", false));
  // The process keeps the value.
  EXPECT_EQ(SharedUDID::valueWithError(&error), v);
  EXPECT_EQ(error->userInfo()["description"], Value("SharedUDID in cache from first call"));
  EXPECT_NE(SharedUDID::_generateFreshSharedUDID(), SharedUDID::_generateFreshSharedUDID());
}

// The local record waits for the launch's write of the preferences; a process killed before
// that write has still lost no identifier, as its slot holds it.
TEST(SharedUDID, AProcessKilledBeforeThePreferencesAreWrittenKeepsItsIdentifier) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::string v = SharedUDID::value();
    if (write(fds[1], v.data(), v.size()) != ssize_t(v.size())) _exit(2);
    raise(SIGKILL);
    _exit(3);
  }
  close(fds[1]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status));
  char buf[64] = {};
  ssize_t n = read(fds[0], buf, sizeof buf);
  close(fds[0]);
  std::string before(buf, n > 0 ? size_t(n) : 0);
  ASSERT_TRUE(isIdentifier(before)) << before;

  EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->objectForKey("SharedUDID").isNil());
  EXPECT_EQ(SharedUDID::value(), before);
}

TEST(SharedUDID, TheMajorityOfOtherAppsWinsAndTheirSlotsAreLeftAsTheyWrote) {
  otherAppWrites(0, kOther, "APP-A");
  otherAppWrites(1, kOther, "APP-B");
  const auto before0 = slotBytes(0), before1 = slotBytes(1);
  EXPECT_EQ(SharedUDID::_getDictFromPasteboard(
                UIPasteboard::pasteboardWithName(slotName(0), false))["SharedUDID_createdTS"],
            Value::date(978307200.0 + 4e8));

  EXPECT_EQ(SharedUDID::value(), kOther);
  EXPECT_EQ(slotBytes(0), before0);
  EXPECT_EQ(slotBytes(1), before1);
  EXPECT_EQ(slotRecord(2)["SharedUDID"], Value(kOther));
  EXPECT_EQ(NSUserDefaults::standardUserDefaults()->objectForKey("SharedUDID")["SharedUDID_slot"],
            Value("org.SharedUDID.slot.2"));
  // This app's slot is a keyed archive as the others write theirs.
  Value archive = NSPropertyListSerialization::propertyListWithData(slotBytes(2).value_or(""));
  EXPECT_EQ(archive["$archiver"], Value("NSKeyedArchiver"));
  EXPECT_TRUE(archive["$top"]["root"]["CF$UID"].isNumber());
}

TEST(SharedUDID, StoredValueWinsButADiscrepancyIsReported) {
  const std::string mine = "ffffffffffffffffffffffffffffffffffffffff";
  NSUserDefaults::standardUserDefaults()->setObject(
      Value::dictionaryOf({{"SharedUDID", Value(mine)}, {"SharedUDID_appUID", Value("ME")}}),
      "SharedUDID");
  otherAppWrites(0, kOther, "APP-A");
  NSErrorPtr error;
  EXPECT_EQ(SharedUDID::valueWithError(&error), mine);
  EXPECT_EQ(error->code(), 2);
}

TEST(SharedUDID, OptOutAndBack) {
  std::string v = SharedUDID::value();
  SharedUDID::setOptOut(true);
  NSErrorPtr error;
  EXPECT_EQ(SharedUDID::valueWithError(&error), std::string(40, '0'));
  EXPECT_EQ(error->code(), 1);
  EXPECT_NE(error->userInfo()["description"].string().find("is opted-out from SharedUDID as of"),
            std::string::npos);
  SharedUDID::setOptOut(false);
  EXPECT_EQ(SharedUDID::valueWithError(&error), v);
  EXPECT_EQ(error->code(), 0);
  // Recomputing found this app's own slot again: no other slot was claimed.
  EXPECT_FALSE(UIPasteboard::pasteboardWithName("org.SharedUDID.slot.1", false));
}

// Whatever is not a keyed archive of a dictionary reads as an empty record, and such a slot is
// free to take.
TEST(SharedUDID, SlotsHoldingAnythingButAnArchivedRecordCountAsEmpty) {
  Value record = Value::dictionaryOf({{"SharedUDID", Value(kOther)}});
  auto archiveOf = [](const Value& root) {
    return *NSKeyedArchiver::archivedDataWithRootObject(root);
  };
  // The record archived in the platform's layout, but naming another archiver.
  std::string otherArchiver = testsupport::keyedArchiveOfDictionary({{"SharedUDID", kOther}});
  otherArchiver.replace(otherArchiver.find("NSKeyedArchiver"), 15, "XXKeyedArchiver");
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"garbage", "not an archive"},
      {"nothing", ""},
      {"a plain property list of the record",
       *NSPropertyListSerialization::dataWithPropertyList(record, NSPropertyListFormat::Binary)},
      {"an archive of a list", archiveOf(Value::arrayOf({record}))},
      {"an archive of a text", archiveOf(Value(kOther))},
      {"the record's archive from another archiver", otherArchiver},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    putInSlot(0, c.bytes);
    Value read =
        SharedUDID::_getDictFromPasteboard(UIPasteboard::pasteboardWithName(slotName(0), false));
    EXPECT_TRUE(read.isDictionary());
    EXPECT_EQ(read.count(), 0u);
  }
  std::string v = SharedUDID::value();
  EXPECT_TRUE(isIdentifier(v));
  EXPECT_NE(v, kOther);
  EXPECT_EQ(slotRecord(0)["SharedUDID"], Value(v));  // the unreadable slot was free
}

// A record takes well under a kilobyte: a slot far larger is not read, whatever it holds, and
// counts as empty.  Here two such slots hold the record of an identifier that would otherwise
// win two to one.
TEST(SharedUDID, ASlotFarLargerThanARecordIsNotRead) {
  const std::string large = "1111111111111111111111111111111111111111";
  const std::string padded =
      testsupport::keyedArchiveOfDictionary({{"SharedUDID", large},
                                             {"SharedUDID_appUID", "APP-L"},
                                             {"padding", std::string(40000, 'p')}});
  anotherProgramWrites(0, padded);
  anotherProgramWrites(1, padded);
  otherAppWrites(2, kOther, "APP-B");
  ASSERT_GT(std::filesystem::file_size(slotFile(1)), kSharedUDIDMaxSlotBytes);

  EXPECT_EQ(SharedUDID::value(), kOther);
  // The first large slot was free to take; the second is left as it was written.
  EXPECT_EQ(slotRecord(0)["SharedUDID"], Value(kOther));
  EXPECT_EQ(slotBytes(1), padded);
  EXPECT_LT(std::filesystem::file_size(slotFile(0)), kSharedUDIDMaxSlotBytes);
}

// The bound holds for a record however it came: one within it reads, one beyond it does not.
TEST(SharedUDID, ARecordBeyondTheBoundReadsAsEmpty) {
  for (size_t padding : {size_t(2000), size_t(kSharedUDIDMaxSlotBytes)}) {
    auto board = UIPasteboard::pasteboardWithName("org.test.record", true);
    board->setData(testsupport::keyedArchiveOfDictionary(
                       {{"SharedUDID", kOther}, {"padding", std::string(padding, 'p')}}),
                   "org.SharedUDID");
    Value read = SharedUDID::_getDictFromPasteboard(board);
    EXPECT_EQ(read.count(), padding < kSharedUDIDMaxSlotBytes ? 2u : 0u) << padding;
  }
}

// Whatever stands in a slot's place, the identifier comes at once and the first such slot is
// taken: a pipe no one writes, a folder, a megabyte list as the pasteboard's file or as its
// item.
TEST(SharedUDID, NothingInASlotsPlaceHoldsTheIdentifierUp) {
  ASSERT_EQ(mkfifo(slotFile(0).c_str(), 0600), 0);
  std::filesystem::create_directory(slotFile(1));
  {
    std::ofstream out(slotFile(2), std::ios::binary);
    out << millionReferences();
  }
  anotherProgramWrites(3, millionReferences());

  const std::string v = SharedUDID::value();
  EXPECT_TRUE(isIdentifier(v)) << v;
  EXPECT_EQ(slotRecord(0)["SharedUDID"], Value(v));
  EXPECT_TRUE(std::filesystem::is_regular_file(slotFile(0)));
  EXPECT_TRUE(std::filesystem::is_directory(slotFile(1)));
}

// Any app can write a slot, and the identifier goes out with this app's requests: one of any
// form but the protocol's 40 lower-case hexadecimal characters is not taken, even where most
// slots hold it, and neither is such a one in this app's own stored record.
TEST(SharedUDID, IdentifiersOfAnyOtherFormAreNotTaken) {
  const std::string forms[] = {
      std::string(3000, 'a'),
      kOther.substr(0, 20) + "\r\nX-Forwarded-For: 10.0.0.1",
      "0123456789ABCDEF0123456789ABCDEF01234567",
      kOther.substr(0, 39),
      kOther + "0",
      "",
  };
  for (const std::string& form : forms) {
    SCOPED_TRACE(form.substr(0, 60));
    for (int slot = 0; slot < 4; ++slot) UIPasteboard::removePasteboardWithName(slotName(slot));
    NSUserDefaults::standardUserDefaults()->setObject(
        Value::dictionaryOf({{"SharedUDID", Value(form)}, {"SharedUDID_appUID", Value("ME")}}),
        "SharedUDID");
    for (int slot = 0; slot < 3; ++slot) otherAppWrites(slot, form, "APP-" + std::to_string(slot));
    otherAppWrites(3, kOther, "APP-3");
    NSErrorPtr error;
    EXPECT_EQ(SharedUDID::valueWithError(&error), kOther);
    EXPECT_EQ(error->code(), 0);
    // The first slot was free to take, and the stored record holds the identifier taken.
    EXPECT_EQ(slotRecord(0)["SharedUDID"], Value(kOther));
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->objectForKey("SharedUDID")["SharedUDID"],
              Value(kOther));
    SharedUDID::setOptOut(false);  // forgets the process's value
  }
}

}  // namespace
