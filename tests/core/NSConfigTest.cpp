/*
 * Checks NSConfig, the shared settings object that keeps a main list at Config/config.plist under
 * the library directory and separate named cache stores next to it. NSConfig::engine() builds the
 * one instance. On a first launch it reads the bundle's list, and on a version change it migrates
 * the stored list. The static setters write through to the files, and the readers answer from what
 * each store holds. The tests cover the first launch and the version change, switching between
 * development and production servers, staging, enciphered values, skipped writes, prefix removal,
 * recovery after a full disk, damaged files and concurrent writers. MainLoop::install and advance
 * step the timed work so that delayed requests can be checked.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "Foundation/NSBundle.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSPropertyList.h"
#include "Foundation/NSUserDefaults.h"
#include "core/NSConfig.h"
#include "core/NSMsgSend.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/StorageFailure.h"
#include "core/UIFilePath.h"
#include "model/NSLoginData.h"
#include "support/FileIdentity.h"
#include "support/FileSizeLimit.h"
#include "support/MainLoop.h"
#include "support/PropertyListBytes.h"
#include "support/ShownFeedback.h"

namespace fs = std::filesystem;

namespace {

// The order matches the order in which urls() returns the six getters, so index i pairs a host
// prefix with its getter; change both together.
const char* const kHosts[] = {"api", "post", "account", "log", "share", "www"};

// Collects the six server URLs in a fixed order so that the loops can compare each one against
// kHosts by index.
std::vector<std::string> urls(const NSConfig& c) {
  return {c.serverURL(),    c.postServerURL(),  c.accountServerURL(),
          c.logServerURL(), c.shareServerURL(), c.webServerURL()};
}

// The expected Version comes from the bundle's CFBundleVersion, so no version number is written
// into the tests.
std::string bundleVersion() {
  return std::string(
      NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleVersion").string());
}

// A first launch reads the bundle's list and writes its copy with the first change, so a first
// start writes the file once.
TEST(NSConfig, FirstLaunchReadsTheBundleListAndCopiesItWithTheFirstChange) {
  auto feedback = ShownFeedback::install();
  NSConfig::setLoginRecordReader(&NSLoginData::readFromDB);
  auto c = NSConfig::engine();
  // engine() returns the same instance on every call, and allocWithZone yields nullptr, so no
  // second instance is made that way.
  EXPECT_EQ(NSConfig::engine(), c);
  EXPECT_EQ(NSConfig::allocWithZone(), nullptr);
  EXPECT_EQ(NSConfig::getConfigPath(), NSLibraryDirectory() + "/Config/config.plist");
  // engine() alone writes nothing: the first launch reads the bundle's list and puts off the write
  // until a change.
  EXPECT_FALSE(fs::exists(NSConfig::getConfigPath()));
  EXPECT_EQ(NSConfig::readValueWithKey("Version"), Value(bundleVersion()));
  EXPECT_EQ(NSConfig::readValueWithKey("MDOMAIN"), Value("zept"));
  ASSERT_TRUE(NSConfig::setValue(Value("3"), "launchTimes"));
  Value written = propertyListWithContentsOfFile(NSConfig::getConfigPath());
  ASSERT_TRUE(written.isDictionary());
  EXPECT_EQ(written["Version"], Value(bundleVersion()));
  EXPECT_EQ(written["MDOMAIN"], Value("zept"));
  EXPECT_EQ(written["launchTimes"], Value("3"));
  // There is no earlier stored Version to differ from, so a first launch is not an update.
  EXPECT_FALSE(c->isAppUpdata());
  auto u = urls(*c);
  for (size_t i = 0; i < 6; ++i)
    EXPECT_EQ(u[i], std::string("http://") + kHosts[i] + ".zept.example");
  EXPECT_EQ(c->port(), 0);
  EXPECT_FLOAT_EQ(c->systemVersion(), 6.1f);
  EXPECT_TRUE(c->config());
  EXPECT_TRUE(UIViewBusy::views().box);
  // The current domain is the api URL without its scheme.
  EXPECT_EQ(NSConfig::getCurDomain(), "api.zept.example");
}

TEST(NSConfig, DevelopmentServersAndBack) {
  // The value "1" selects the development servers and is set before engine() builds the instance.
  NSUserDefaults::standardUserDefaults()->setObject(Value("1"), "server_engine");
  auto c = NSConfig::engine();
  EXPECT_TRUE(c->isDevServer());
  EXPECT_EQ(c->port(), 8030);
  auto u = urls(*c);
  for (size_t i = 0; i < 6; ++i)
    EXPECT_EQ(u[i], std::string("http://") + kHosts[i] + "-dev.zept.example:8030");
  EXPECT_EQ(NSConfig::getCurDomain(), "api-dev.zept.example");
  // Switching back also stores "0" under server_engine in user defaults, so the choice outlasts
  // this instance.
  c->changeServer(false);
  EXPECT_EQ(c->serverURL(), "http://api.zept.example");
  EXPECT_EQ(c->port(), 0);
  EXPECT_EQ(NSUserDefaults::standardUserDefaults()->stringForKey("server_engine"), "0");
  EXPECT_FALSE(c->isDevServer());
}

TEST(NSConfig, VersionChangeKeepsOnlyWhatItShould) {
  MainLoop::install();
  // The list an older version left behind.
  std::string path = NSLibraryDirectory() + "/Config/config.plist";
  fs::create_directories(fs::path(path).parent_path());
  // A stored Version of 1.0 differs from the bundle's, so engine() treats this start as a version
  // change and migrates the list.
  ASSERT_TRUE(writePropertyListToFile(Value::dictionaryOf({{"Version", Value("1.0")},
                                                           {"is_already_ping_fen", Value("2")},
                                                           {"PopTypeFirst", Value("1")},
                                                           {"Domain", Value("old")},
                                                           {"MDOMAIN", Value("zept")},
                                                           {"RDOMAIN", Value("example")}}),
                                      path));
  // These cache values are set before engine() runs so that the test can see which of them the
  // migration keeps.
  NSConfig::setCacheValue(Value("2"), "msg_user_setup_info");
  NSConfig::setCacheValue(Value("x"), "loadGuideHome");

  std::vector<int32_t> requests;
  auto observer = std::make_shared<NSObject>();
  // Records the type of every NSMsgSend posted under kGlobeRequest, so the delayed update check
  // can be timed.
  addObserverWithSelector(observer,
                          freeSelector("mainRequest:",
                                       [&](const Value& n) {
                                         if (auto m = NSMsgSend::fromNotification(n))
                                           requests.push_back(m->type);
                                       }),
                          kGlobeRequest);

  auto c = NSConfig::engine();
  EXPECT_TRUE(c->isAppUpdata());
  EXPECT_EQ(NSConfig::readValueWithKey("Version"), Value(bundleVersion()));
  // The migration resets is_already_ping_fen from "2" to "0", adds RegModeFirst "10" and drops
  // PopTypeFirst.
  EXPECT_EQ(NSConfig::readValueWithKey("is_already_ping_fen"), Value("0"));
  EXPECT_EQ(NSConfig::readValueWithKey("RegModeFirst"), Value("10"));
  EXPECT_TRUE(NSConfig::readValueWithKey("PopTypeFirst").isNil());
  // The stale Domain entry does not show in the URL, which keeps its production form.
  EXPECT_EQ(c->serverURL(), "http://api.zept.example");
  // msg_user_setup_info and loadGuideHome survive the migration, and hasLoginByNormal is set to
  // "0".
  EXPECT_EQ(NSConfig::readCacheValueWithKey("msg_user_setup_info"), Value("2"));
  EXPECT_EQ(NSConfig::readCacheValueWithKey("hasLoginByNormal"), Value("0"));
  EXPECT_EQ(NSConfig::readCacheValueWithKey("loadGuideHome"), Value("x"));

  // Nothing is posted within 29 seconds, and one AppUpdateCheck is posted by 30.5 seconds, so the
  // check fires between those two times after engine().
  MainLoop::advance(29);
  EXPECT_TRUE(requests.empty());
  MainLoop::advance(1.5);
  EXPECT_EQ(requests, std::vector<int32_t>{toInt(RequestType::AppUpdateCheck)});
  removeObserver(observer);
}

// A first launch's list is not flushed: a power cut can leave the file empty, and the next
// launch is a first launch again rather than a version change.
TEST(NSConfig, AnEmptyListIsMadeAgainAsOnAFirstLaunch) {
  std::string path = NSLibraryDirectory() + "/Config/config.plist";
  fs::create_directories(fs::path(path).parent_path());
  // An empty file stands for a first-launch list that was never flushed before the power was cut.
  ASSERT_TRUE(writeToFile(path, "", false));
  auto c = NSConfig::engine();
  // Such a start counts as a first launch: it is not an update, and RegModeFirst, which only the
  // migration adds, stays absent.
  EXPECT_FALSE(c->isAppUpdata());
  EXPECT_EQ(NSConfig::readValueWithKey("Version"), Value(bundleVersion()));
  EXPECT_TRUE(NSConfig::readValueWithKey("RegModeFirst").isNil());
  EXPECT_EQ(c->serverURL(), "http://api.zept.example");
}

TEST(NSConfig, VersionChangeRemembersABoundAccount) {
  std::string path = NSLibraryDirectory() + "/Config/config.plist";
  fs::create_directories(fs::path(path).parent_path());
  ASSERT_TRUE(writePropertyListToFile(
      Value::dictionaryOf({{"Version", Value("1.0")}, {"is_already_ping_fen", Value("1")}}), path));
  // The stored platform account (the path the layout gives it; asking the layout here would
  // create the store too early).
  std::string account =
      NSLibraryDirectory() + "/CachesDate/HTML/api.ziza.example/2/account/verify_credentials.json";
  fs::create_directories(fs::path(account).parent_path());
  ASSERT_TRUE(writeToFile(account, "{}", true));
  // The conditional calls engine() first, so the migration runs before localPath(5) is asked for
  // the file written above.
  EXPECT_EQ(NSConfig::engine() ? UIFilePath::localPath(5) : "", account);
  EXPECT_EQ(NSConfig::readValueWithKey("is_already_ping_fen"), Value("1"));
  // With the account file present, the migration keeps is_already_ping_fen at "1", sets
  // hasLoginByNormal to "1" and sets msg_user_setup_info to "0".
  EXPECT_EQ(NSConfig::readCacheValueWithKey("hasLoginByNormal"), Value("1"));
  EXPECT_EQ(NSConfig::readCacheValueWithKey("msg_user_setup_info"), Value("0"));
}

TEST(NSConfig, Stores) {
  EXPECT_TRUE(NSConfig::setValue(Value("t"), "msg_text_key"));
  // cleanLocalData resets msg_text_key to an empty string, not to nil.
  NSConfig::cleanLocalData();
  EXPECT_EQ(NSConfig::readValueWithKey("msg_text_key"), Value(""));
  EXPECT_TRUE(NSConfig::setArray(Value::arrayOf({Value("a")}), "arr"));
  EXPECT_EQ(NSConfig::readArrarWithKey("arr")[0], Value("a"));

  // A new store starts empty.
  std::string named = NSConfig::getCacheConfigPath("channel_config");
  // The path of a store never written reads as an empty dictionary.
  EXPECT_EQ(propertyListWithContentsOfFile(named).count(), 0u);
  EXPECT_TRUE(NSConfig::setCacheValue(Value("v"), "k", "channel_config"));
  EXPECT_EQ(NSConfig::readCacheValueWithKey("k", "channel_config"), Value("v"));
  // Named stores are separate: a key set in channel_config is not seen in the default cache store.
  EXPECT_TRUE(NSConfig::readCacheValueWithKey("k").isNil());
  EXPECT_TRUE(NSConfig::setDicValue(Value::dictionaryOf({{"a", Value(1)}}), "d", "other"));
  EXPECT_EQ(NSConfig::readDicWrithKey("d", "other")["a"].intValue(), 1);

  // Staging.
  EXPECT_FALSE(NSConfig::setCacheValueFormTemp("channelUpdateDate"));
  EXPECT_TRUE(NSConfig::readCacheValueWithKey("channelUpdateDate").isNil());
  EXPECT_TRUE(NSConfig::setCacheTempValue(Value("2013"), "channelUpdateDate"));
  EXPECT_EQ(NSConfig::readCacheTempValueWithKey("channelUpdateDate"), Value("2013"));
  EXPECT_TRUE(NSConfig::setCacheValueFormTemp("channelUpdateDate"));
  EXPECT_EQ(NSConfig::readCacheValueWithKey("channelUpdateDate"), Value("2013"));
  EXPECT_EQ(NSConfig::readCacheValueWithKey("channelUpdateDate_temp"), Value("2013"));

  // Enciphered values.
  EXPECT_FALSE(NSConfig::setEncryptValue(Value(), "e"));
  EXPECT_TRUE(NSConfig::setEncryptValue(Value(""), "e"));
  EXPECT_EQ(NSConfig::readValueWithKey("e"), Value(""));
  EXPECT_TRUE(NSConfig::setEncryptValue(Value("hello"), "e"));
  // The main store holds the enciphered text, and readEncryptValueWithKey turns it back into the
  // original.
  EXPECT_EQ(NSConfig::readValueWithKey("e"), Value("VPgOeGgMnR4="));
  EXPECT_EQ(NSConfig::readEncryptValueWithKey("e"), Value("hello"));
  NSConfig::setValue(Value("plain"), "p");
  // A value stored in plain text comes back unchanged from the enciphered reader.
  EXPECT_EQ(NSConfig::readEncryptValueWithKey("p"), Value("plain"));

  // readMainValueWithKey answers from the bundle's list.
  EXPECT_EQ(NSConfig::readMainValueWithKey("RDOMAIN"), Value("example"));
  // One known name is mapped to another, and any other name is passed through as it is.
  EXPECT_EQ(NSConfig::getServerUserRecordName("UIMsgViewCtrl"), "UICommentOrRetweenView");
  EXPECT_EQ(NSConfig::getServerUserRecordName("SomethingElse"), "SomethingElse");
}

TEST(NSConfig, AStoreGivenTheValueItHoldsIsNotWrittenAgain) {
  auto c = NSConfig::engine();
  ASSERT_TRUE(NSConfig::setCacheValue(Value("1"), "lumi"));
  const std::string file = NSConfig::getCacheConfigPath(kCacheConfigStoreName);
  // Each write of a store gives its file a new identity, so an unchanged identity shows that no
  // write happened.
  ino_t written = testsupport::fileIdentity(file);
  ASSERT_NE(written, 0u);
  EXPECT_TRUE(NSConfig::setCacheValue(Value("1"), "lumi"));
  // Setting nil on a key that was never stored is a no-op that still reports success.
  EXPECT_TRUE(NSConfig::setCacheValue(Value(), "never_stored"));
  EXPECT_EQ(testsupport::fileIdentity(file), written);
  // Int 1 differs from the string "1", so this write goes to disk, and the stored kind becomes
  // Int.
  EXPECT_TRUE(NSConfig::setCacheValue(Value(1), "lumi"));
  EXPECT_NE(testsupport::fileIdentity(file), written);
  EXPECT_EQ(NSConfig::readCacheValueWithKey("lumi").kind(), Value::Kind::Int);

  // The version a first launch stores is in the list made from the bundle, in its one write.
  ino_t config = testsupport::fileIdentity(NSConfig::getConfigPath());
  // Storing the Version the list already holds does not rewrite config.plist.
  EXPECT_TRUE(NSConfig::setValue(NSConfig::readValueWithKey("Version"), "Version"));
  EXPECT_EQ(testsupport::fileIdentity(NSConfig::getConfigPath()), config);
}

// The seminars' drafts go together, whatever the seminar, and nothing else of the store goes
// with them; a store that holds none, or that was never made, is not written.
TEST(NSConfig, EntriesOfAPrefixAreRemovedTogetherAndAStoreWithoutThemIsNotWritten) {
  const std::string file = NSConfig::getCacheConfigPath(kCacheConfigStoreName);
  // With the file removed, a prefix removal on a store that was never made succeeds without
  // creating the file.
  fs::remove(file);
  EXPECT_TRUE(NSConfig::removeCacheValuesWithPrefix(kSeminarDraftKeyPrefix));
  EXPECT_FALSE(fs::exists(file));

  ASSERT_TRUE(NSConfig::setCacheValue(Value("1"), "lumi"));
  ASSERT_TRUE(NSConfig::setCacheValue(Value(" 几点开始"), "write_seminar_id_is_42"));
  ASSERT_TRUE(NSConfig::setCacheValue(Value(""), "write_seminar_id_is_1"));
  ASSERT_TRUE(NSConfig::setCacheValue(Value("x"), "write_seminar_id_i"));
  EXPECT_TRUE(NSConfig::removeCacheValuesWithPrefix(kSeminarDraftKeyPrefix));
  EXPECT_TRUE(NSConfig::readCacheValueWithKey("write_seminar_id_is_42").isNil());
  EXPECT_TRUE(NSConfig::readCacheValueWithKey("write_seminar_id_is_1").isNil());
  EXPECT_EQ(NSConfig::readCacheValueWithKey("write_seminar_id_i"), Value("x"));
  EXPECT_EQ(NSConfig::readCacheValueWithKey("lumi"), Value("1"));

  ino_t written = testsupport::fileIdentity(file);
  // A second removal finds no entries, so the file is not written again.
  EXPECT_TRUE(NSConfig::removeCacheValuesWithPrefix(kSeminarDraftKeyPrefix));
  EXPECT_EQ(testsupport::fileIdentity(file), written);
}

// A change the file will not take (here a full disk) says so, and why, and is not lost: the
// store's reads answer it, a removal too, and it reaches the file with the next write once the
// disk takes it, or with synchronize.
TEST(NSConfig, AChangeTheDiskRefusesIsKeptAndWrittenOnceTheDiskTakesIt) {
  const std::string cache = NSConfig::getCacheConfigPath(kCacheConfigStoreName);
  const std::string config = NSConfig::getConfigPath();
  ASSERT_TRUE(NSConfig::setCacheValue(Value(" 旧问题"), "write_seminar_id_is_7"));
  ASSERT_TRUE(NSConfig::setValue(Value("旧评论"), kMsgTextKey));
  auto onDisk = [](const std::string& file, const char* key) {
    return propertyListWithContentsOfFile(file)[std::string(key)];
  };
  {
    // A size limit of zero makes every write fail; machines that cannot apply the limit skip the
    // test.
    testsupport::FileSizeLimit full(0);
    if (!full.applied()) GTEST_SKIP() << "this machine cannot make a full disk";
    NSErrorPtr error;
    // The refused write returns false and reports an error classed as OutOfSpace.
    EXPECT_FALSE(NSConfig::setCacheValue(Value(" 新问题"), "write_seminar_id_is_8", &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(storageFailureOf(error), StorageFailure::OutOfSpace);
    EXPECT_FALSE(NSConfig::removeCacheValuesWithPrefix(kSeminarDraftKeyPrefix));
    EXPECT_FALSE(NSConfig::setCacheValue(Value(" 又一个"), "write_seminar_id_is_9"));
    EXPECT_FALSE(NSConfig::cleanLocalData());
    EXPECT_FALSE(NSConfig::synchronize());

    // The reads answer the pending state (_7 and _8 removed by the prefix, _9 set, msg_text_key
    // cleaned), while the files still hold the old values.
    EXPECT_TRUE(NSConfig::readCacheValueWithKey("write_seminar_id_is_7").isNil());
    EXPECT_TRUE(NSConfig::readCacheValueWithKey("write_seminar_id_is_8").isNil());
    EXPECT_EQ(NSConfig::readCacheValueWithKey("write_seminar_id_is_9"), Value(" 又一个"));
    EXPECT_EQ(NSConfig::readValueWithKey(kMsgTextKey), Value(""));
    EXPECT_EQ(onDisk(cache, "write_seminar_id_is_7"), Value(" 旧问题"));
    EXPECT_TRUE(onDisk(cache, "write_seminar_id_is_9").isNil());
    EXPECT_EQ(onDisk(config, "msg_text_key"), Value("旧评论"));
  }
  // The cache store's next write takes its changes along; the other store waits for
  // synchronize.
  EXPECT_TRUE(NSConfig::setCacheValue(Value("1"), "lumi"));
  EXPECT_TRUE(onDisk(cache, "write_seminar_id_is_7").isNil());
  EXPECT_EQ(onDisk(cache, "write_seminar_id_is_9"), Value(" 又一个"));
  EXPECT_EQ(onDisk(config, "msg_text_key"), Value("旧评论"));
  EXPECT_TRUE(NSConfig::synchronize());
  EXPECT_EQ(onDisk(config, "msg_text_key"), Value(""));
  EXPECT_EQ(NSConfig::readCacheValueWithKey("write_seminar_id_is_9"), Value(" 又一个"));
}

// A store file the property-list library cannot take reads as empty, and the next write
// starts it again, as for any unreadable file.
TEST(NSConfig, AStoreFileTheReaderCannotTakeReadsAsEmpty) {
  using namespace testsupport;
  // A single zero byte; placed inside a key or a value, it gives a file the reader cannot take.
  const std::string nul("\0", 1);
  const std::string files[] = {
      xmlPropertyList("<dict><key>k" + nul + "</key><string>v</string></dict>"),
      binaryPropertyList({bplistDictionary({1}, {2}), bplistASCII("k"), bplistASCII("v" + nul)}),
      deepXMLPropertyList(50000),
      deepBinaryPropertyList(50000),
  };
  for (const std::string& file : files) {
    SCOPED_TRACE(file.substr(0, 60));
    // Every case reuses the same path, and writeToFile replaces what the previous case left.
    std::string path = NSConfig::getCacheConfigPath("damaged");
    ASSERT_TRUE(writeToFile(path, file, true));
    EXPECT_TRUE(NSConfig::readCacheValueWithKey("k", "damaged").isNil());
    // The write starts the store again from empty.
    EXPECT_TRUE(NSConfig::setCacheValue(Value("fresh"), "k", "damaged"));
    EXPECT_EQ(NSConfig::readCacheValueWithKey("k", "damaged"), Value("fresh"));
  }
}

TEST(NSConfig, ConcurrentWritersLoseNothing) {
  std::vector<std::thread> threads;
  // Four threads each write 25 distinct keys, so a count of 100 shows that no concurrent write was
  // lost.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 25; ++i)
        NSConfig::setCacheValue(Value(i), "k" + std::to_string(t) + "_" + std::to_string(i),
                                "shared_store");
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(propertyListWithContentsOfFile(NSConfig::getCacheConfigPath("shared_store")).count(),
            100u);
}

}  // namespace
