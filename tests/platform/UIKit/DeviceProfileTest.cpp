/*
 * Tests two pieces of device state kept outside any one view: the device profile and named
 * pasteboards. The profile has fixed defaults, can be overridden by a plist in the library's
 * Preferences folder once resetProfile runs, and is overridden in turn by setProfile. Pasteboards
 * are looked up or created by name. Only persistent ones get a "<name>.pasteboard" property list
 * in the pasteboard folder. Reading one accepts only a plain file, up to an optional byte bound. A
 * write is skipped when the data has not changed, unless the last write failed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "CoreTelephony/CTTelephonyNetworkInfo.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSPropertyList.h"
#include "UIKit/UIDevice.h"
#include "UIKit/UIPasteboard.h"
#include "UIKit/UIScreen.h"
#include "support/FileIdentity.h"

namespace {

// These expectations hold only while no settings file or test profile is in effect, which the next
// test changes.
TEST(DeviceProfile, DefaultsAreFixed) {
  auto device = UIDevice::currentDevice();
  EXPECT_EQ(device->systemVersion(), "6.1");
  EXPECT_EQ(UIScreen::mainScreen()->bounds(), CGRectMake(0, 0, 320, 480));
  EXPECT_EQ(UIScreen::mainScreen()->scale(), 2);
  EXPECT_EQ(UIDevice::hardwareMachine(), "iPhone3,1");
  EXPECT_EQ(device->userInterfaceIdiom(), UIUserInterfaceIdiom::Phone);
  // Only the "en0" interface has a link-level address; asking for any other name gives an empty
  // result.
  EXPECT_TRUE(UIDevice::linkLevelAddress("en0"));
  EXPECT_FALSE(UIDevice::linkLevelAddress("eth0"));
  EXPECT_EQ(CTTelephonyNetworkInfo().subscriberCellularProvider(), nullptr);
}

TEST(DeviceProfile, ReadFromTheSettingsFile) {
  std::string dir = NSLibraryDirectory() + "/Preferences";
  std::filesystem::create_directories(dir);
  // The file mixes well-formed keys, one malformed value ("bad" for a number) and a nested carrier
  // dictionary, so one reload checks parsing, fallback to defaults and nested values.
  ASSERT_TRUE(writePropertyListToFile(
      Value::dictionaryOf({{"screenHeight", Value(568)},
                           {"systemVersion", Value("7.0")},
                           {"macAddress", Value("00:11:22:AA:bb:cc")},
                           {"screenScale", Value("bad")},
                           {"userInterfaceIdiom", Value("pad")},
                           {"carrier", Value::dictionaryOf({{"carrierName", Value("CM")},
                                                            {"mobileNetworkCode", Value("02")},
                                                            {"isoCountryCode", Value("cn")}})}}),
      dir + "/device-profile.plist"));
  // Called after the file is written, so the values below come from that file rather than from the
  // profile already in use.
  UIDevice::resetProfile();
  EXPECT_EQ(UIScreen::mainScreen()->bounds().size.height, 568);
  EXPECT_EQ(UIScreen::mainScreen()->scale(), 2);  // a malformed value keeps its default
  EXPECT_EQ(UIDevice::currentDevice()->systemVersion(), "7.0");
  EXPECT_EQ(UIDevice::currentDevice()->userInterfaceIdiom(), UIUserInterfaceIdiom::Pad);
  // The address text is parsed as hex in either case: "00:11:22:AA:bb:cc" gives byte 3 = 0xAA and
  // byte 5 = 0xCC from the lower-case "cc".
  auto mac = *UIDevice::linkLevelAddress("en0");
  EXPECT_EQ(mac[3], 0xAA);
  EXPECT_EQ(mac[5], 0xCC);
  auto carrier = CTTelephonyNetworkInfo().subscriberCellularProvider();
  ASSERT_TRUE(carrier);
  EXPECT_EQ(carrier->mobileNetworkCode, "02");
  // A profile set by a test wins over the file.
  UIDeviceProfile p;
  // Only systemVersion is set, yet it replaces the version "7.0" read from the file.
  p.systemVersion = "5.0";
  UIDevice::setProfile(p);
  EXPECT_EQ(UIDevice::currentDevice()->systemVersion(), "5.0");
}

TEST(UIPasteboard, PersistentBoardsOutliveTheProcess) {
  // With create false, a name that has never been used gives no board.
  EXPECT_FALSE(UIPasteboard::pasteboardWithName("org.test.a", false));
  auto board = UIPasteboard::pasteboardWithName("org.test.a", true);
  board->setPersistent(true);
  // The stored item is expected to be just "bytes", so nothing after the embedded \0 in the
  // literal reaches the board.
  board->setData("bytes\0x", "org.test.type");
  // Another process sees the file written for the board.
  std::string file = UIPasteboard::pasteboardDirectory() + "/org.test.a.pasteboard";
  Value stored = propertyListWithContentsOfFile(file);
  EXPECT_EQ(stored["org.test.type"], Value::data("bytes"));
  auto transient = UIPasteboard::pasteboardWithName("org/test b", true);
  transient->setData("t", "x");
  // The board named "org/test b" is never made persistent, so it adds no file and the folder holds
  // only the one for "org.test.a".
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(UIPasteboard::pasteboardDirectory()),
                          std::filesystem::directory_iterator()),
            1);
  // Removing a persistent board deletes its file too, and a later lookup without create finds
  // nothing.
  UIPasteboard::removePasteboardWithName("org.test.a");
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_FALSE(UIPasteboard::pasteboardWithName("org.test.a", false));
}

TEST(UIPasteboard, AnItemSetAgainLeavesTheFileAsItIs) {
  auto board = UIPasteboard::pasteboardWithName("org.test.again", true);
  // The data is set before the board becomes persistent, so the first write happens inside
  // setPersistent.
  board->setData("registration", "org.test.type");
  board->setPersistent(true);
  std::string file = UIPasteboard::pasteboardDirectory() + "/org.test.again.pasteboard";
  ino_t written = testsupport::fileIdentity(file);
  // An identity of 0 means the file is missing, which would make the comparisons below
  // meaningless.
  ASSERT_NE(written, 0u);
  // An app that registers itself at every start writes its pasteboard once.
  board->setData("registration", "org.test.type");
  EXPECT_EQ(testsupport::fileIdentity(file), written);
  board->setData("changed", "org.test.type");
  // A different identity shows the file was replaced rather than left alone, and the read-back
  // confirms the new bytes.
  EXPECT_NE(testsupport::fileIdentity(file), written);
  EXPECT_EQ(propertyListWithContentsOfFile(file)["org.test.type"], Value::data("changed"));
  UIPasteboard::removePasteboardWithName("org.test.again");
}

TEST(UIPasteboard, AnItemWhoseWriteFailedIsWrittenWhenSetAgain) {
  // The pasteboard folder cannot be made while a plain file stands in its place.
  const std::string folder = UIPasteboard::pasteboardDirectory();
  std::filesystem::remove_all(folder);
  { std::ofstream(folder) << "in the way"; }
  auto board = UIPasteboard::pasteboardWithName("org.test.retry", true);
  board->setPersistent(true);
  board->setData("registration", "org.test.type");
  // The write failed, but the item is still kept in memory.
  EXPECT_EQ(board->dataForPasteboardType("org.test.type"), "registration");
  // The folder can be made again: the same item, set again, reaches the file this time.
  std::filesystem::remove(folder);
  // The same bytes as before are written now, so the "unchanged, skip the write" rule does not
  // apply to an item whose last write failed.
  board->setData("registration", "org.test.type");
  const std::string file = folder + "/org.test.retry.pasteboard";
  EXPECT_EQ(propertyListWithContentsOfFile(file)["org.test.type"], Value::data("registration"));
  // And made persistent again after a failed write, it is written too.
  auto other = UIPasteboard::pasteboardWithName("org.test.retry2", true);
  std::filesystem::remove_all(folder);
  { std::ofstream(folder) << "in the way"; }
  other->setPersistent(true);
  other->setData("x", "org.test.type");
  std::filesystem::remove(folder);
  // A second setPersistent(true) on a board that is already persistent still writes, because the
  // earlier write failed.
  other->setPersistent(true);
  EXPECT_EQ(propertyListWithContentsOfFile(folder + "/org.test.retry2.pasteboard")["org.test.type"],
            Value::data("x"));
  UIPasteboard::removePasteboardWithName("org.test.retry");
  UIPasteboard::removePasteboardWithName("org.test.retry2");
}

// Any program of the device can write the pasteboard folder: only a plain file there is read,
// and a caller that gives a bound reads none larger.
TEST(UIPasteboard, OnlyAPlainFileWithinTheCallersBoundIsRead) {
  const std::string folder = UIPasteboard::pasteboardDirectory();
  std::filesystem::create_directories(folder);
  auto written = [&](const std::string& name, const std::string& item) {
    const std::string file = folder + "/" + name + ".pasteboard";
    // Written in binary form so that file_size gives the exact byte count used as the bound below.
    EXPECT_TRUE(writePropertyListToFile(Value::dictionaryOf({{"org.test.type", Value::data(item)}}),
                                        file, true, NSPropertyListFormat::Binary));
    return std::filesystem::file_size(file);
  };
  const size_t size = written("org.test.small", "item");
  // A bound one byte under the file's size rejects it, and a bound equal to the size accepts it,
  // so the bound is inclusive.
  EXPECT_FALSE(UIPasteboard::pasteboardWithName("org.test.small", false, size - 1));
  auto small = UIPasteboard::pasteboardWithName("org.test.small", false, size);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->dataForPasteboardType("org.test.type"), "item");

  // Too large, asked for with create YES: a new board, written over the file once persistent.
  written("org.test.large", std::string(10000, 'x'));
  auto large = UIPasteboard::pasteboardWithName("org.test.large", true, 1000);
  ASSERT_TRUE(large);
  // The oversized file is not read at all, so the new board starts without the item.
  EXPECT_FALSE(large->dataForPasteboardType("org.test.type"));
  large->setData("small now", "org.test.type");
  large->setPersistent(true);
  EXPECT_EQ(propertyListWithContentsOfFile(folder + "/org.test.large.pasteboard")["org.test.type"],
            Value::data("small now"));

  // A pipe in a pasteboard's place is none, and holds no one up; nor is a folder.
  ASSERT_EQ(mkfifo((folder + "/org.test.pipe.pasteboard").c_str(), 0600), 0);
  EXPECT_FALSE(UIPasteboard::pasteboardWithName("org.test.pipe", false));
  std::filesystem::create_directory(folder + "/org.test.folder.pasteboard");
  EXPECT_FALSE(UIPasteboard::pasteboardWithName("org.test.folder", false));
}

TEST(UIPasteboard, TheStringIsThePlainTextItem) {
  auto board = UIPasteboard::pasteboardWithName("org.test.text", true);
  board->setData("<b>x</b>", "public.html");
  EXPECT_EQ(board->string(), std::nullopt);
  // Setting the string replaces all of the board's items, so the HTML item set earlier is gone.
  board->setString("申请样品");
  EXPECT_EQ(board->string(), "申请样品");
  EXPECT_EQ(board->dataForPasteboardType("public.html"), std::nullopt);
  UIPasteboard::removePasteboardWithName("org.test.text");
}

}  // namespace
