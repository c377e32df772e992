// The app's local database: the file, the tables' layouts, login switches, adverts and the
// status table, against the real database file under the test's app home.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "Common/sqdb/SQDatabase.h"
#include "Foundation/NSPathUtilities.h"
#include "model/NSAdInfo.h"
#include "model/NSChannelAdDB.h"
#include "model/NSDatabase.h"
#include "model/NSLoginDB.h"
#include "model/NSLoginData.h"
#include "model/StatusDB.h"

namespace {

class DatabaseTablesTest : public ::testing::Test {
 protected:
  // Each test starts with no Config folder, and so with no database file; the error_code overload
  // keeps a folder that is already missing from throwing.
  void SetUp() override {
    std::error_code ec;
    std::filesystem::remove_all(NSLibraryDirectory() + "/Config", ec);
  }

  // A connection of the test's own to the app's database file.
  std::shared_ptr<SQDatabase> openFile() {
    // SetUp removed the folder, so it is made again before the file is opened; the call does
    // nothing when the folder already exists.
    std::filesystem::create_directories(NSLibraryDirectory() + "/Config");
    auto db = SQDatabase::databaseWithPath(NSDatabase::databasePath());
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value;
    // a failed open is recorded and the connection is still returned.
    EXPECT_TRUE(db->open());
    return db;
  }

  // "name type" of every column, in order.
  std::vector<std::string> columns(const std::string& table) {
    auto db = openFile();
    std::vector<std::string> out;
    auto rs = db->getTableSchema(table);
    // The null check covers a schema query that failed; a table that does not exist simply yields
    // no rows.
    while (rs && rs->next()) {
      // A column declared without a type has no type text, so value_or("") leaves a trailing
      // space, as in "RETWEETS_COUNT " below.
      out.push_back(*rs->stringForColumn("name") + " " + rs->stringForColumn("type").value_or(""));
    }
    return out;
  }

  // Only the id and the image vary; the link URL is derived from the id, so a row read back can be
  // matched to the advert that wrote it.
  static std::shared_ptr<NSAdInfo> advert(int64_t id, std::string img) {
    auto ad = std::make_shared<NSAdInfo>();
    ad->adId = id;
    ad->c_img = std::move(img);
    ad->c_link_url = "http://example.invalid/ad/" + std::to_string(id);
    ad->c_link_type = 2;
    ad->c_can_close = true;
    ad->showRate = 0.25;
    return ad;
  }

  // itemID:adId:c_img of every row of an advert table, by itemID.
  std::vector<std::string> advertRows(const std::string& table) {
    auto db = openFile();
    std::vector<std::string> out;
    // itemID is TEXT, so plain ordering would put "10" before "2"; casting to INTEGER sorts 0, 1,
    // 2, …, 10.
    auto rs = db->executeQuery("SELECT itemID, adId, c_img FROM " + table +
                               " ORDER BY CAST(itemID AS INTEGER)");
    while (rs && rs->next()) {
      // itemID and adId are dereferenced directly, so every row is expected to have them, while
      // c_img may be NULL and then reads as empty.
      out.push_back(*rs->stringForColumnIndex(0) + ":" + *rs->stringForColumnIndex(1) + ":" +
                    rs->stringForColumnIndex(2).value_or(""));
    }
    return out;
  }
};

TEST_F(DatabaseTablesTest, TheFileLiesInTheConfigFolderUnderTheBundleName) {
  // With no name given, the default file name is used; a given name replaces only the file name,
  // not the folder.
  EXPECT_EQ(NSDatabase::databasePath(), NSLibraryDirectory() + "/Config/Kastel.sqlite");
  EXPECT_EQ(NSDatabase::databasePath("other.db"), NSLibraryDirectory() + "/Config/other.db");
  NSDatabase named;
  EXPECT_TRUE(named.initDatabase("other.db"));
  EXPECT_TRUE(std::filesystem::exists(NSLibraryDirectory() + "/Config/other.db"));
  // Statement caching is expected to be switched on by initDatabase.
  EXPECT_TRUE(named.getDatabase()->shouldCacheStatements());
  named.closeDatabase();
  // databaseExists is checked right after closeDatabase, so it is read as a state of the
  // connection, not of the file that was just created.
  EXPECT_FALSE(named.getDatabase()->databaseExists());
}

TEST_F(DatabaseTablesTest, TablesHaveExactlyTheirColumns) {
  NSLoginDB login;
  // Constructing each table object creates its table; channel id 12 gives channelAdTable12 and the
  // word "list" gives channelAdTablelist.
  NSChannelAdDB channel(12);
  NSChannelAdDB banners("list");
  StatusDB statuses;
  EXPECT_EQ(
      columns("loginTable"),
      (std::vector<std::string>{
          "itemID TEXT", "isShowAd TEXT", "isOpenSeminarNeedAccound TEXT", "isShardOdozuEdit TEXT",
          "isGrayUser TEXT", "isShowListAd TEXT", "errorLogEnable TEXT", "errorLogSubmit TEXT",
          "useBehaviorEnable TEXT", "useBehaviorSubmit TEXT", "mDicStr TEXT"}));
  const std::vector<std::string> advertColumns{
      "itemID TEXT",      "c_img TEXT",     "c_link_url TEXT", "c_link_type TEXT",
      "c_can_close TEXT", "isImgExit TEXT", "adId TEXT",       "showRate TEXT"};
  EXPECT_EQ(columns("channelAdTable12"), advertColumns);
  EXPECT_EQ(columns("channelAdTablelist"), advertColumns);
  // The two columns declared without a type show with a trailing space, because of how columns()
  // joins name and type.
  EXPECT_EQ(columns("T_STATUS"),
            (std::vector<std::string>{
                "STATUS_ID TEXT",       "VORLU_ID TEXT",        "CREATE_AT TEXT",
                "TIMESTAMP TEXT",       "STATUS_TEXT TEXT",     "STATUS_SOURCE TEXT",
                "IS_FAVORITED TEXT",    "IS_TRUNCATED TEXT",    "REPLY_STATUS_ID TEXT",
                "REPLY_USER_ID TEXT",   "REPLY_USER_NAME TEXT", "THUMBNAIL_PIC TEXT",
                "BMIDDLE_PIC TEXT",     "ORIGINAL_PIC TEXT",    "USER_ID TEXT",
                "COMMENTS_COUNT TEXT",  "RETWEETS_COUNT ",      "RETWEET_STATUS_ID TEXT",
                "CURSOR_ID TEXT",       "IMAGE_TYPE TEXT",      "LIKE_COUINT TEXT",
                "HAVE_LIKED TEXT",      "IS_DELECTED TEXT",     "THEMBNAIL_WIDTH ",
                "THEMBANIL_HEIGHT TEXT"}));
  // The primary keys are the id columns.
  auto db = openFile();
  EXPECT_EQ(db->intForQuery("SELECT pk FROM pragma_table_info('loginTable') WHERE name='itemID'"),
            1);
  EXPECT_EQ(db->intForQuery("SELECT pk FROM pragma_table_info('T_STATUS') WHERE name='STATUS_ID'"),
            1);
}

TEST_F(DatabaseTablesTest, SqlTextsAreFilledInOrder) {
  // Each %@ placeholder is replaced by the next argument.
  EXPECT_EQ(NSDatabase::SQL("SELECT * FROM %@", "t"), "SELECT * FROM t");
  EXPECT_EQ(NSDatabase::SQLInTableInItemId("SELECT * FROM %@ WHERE %@ = ?", "t", "itemID"),
            "SELECT * FROM t WHERE itemID = ?");
  // The table, given last, fills the first %@ and the parameter list fills the second, so argument
  // order differs from the order of the text.
  EXPECT_EQ(NSDatabase::SQLInParamInTable("CREATE TABLE %@ (%@);", "a TEXT", "t"),
            "CREATE TABLE t (a TEXT);");
}

TEST_F(DatabaseTablesTest, AFreshInstallReadsTheDefaultSwitches) {
  // With no stored row, readFromDB still returns an object holding the default switches, while
  // getData below returns null.
  auto data = NSLoginData::readFromDB();
  ASSERT_TRUE(data);
  EXPECT_TRUE(data->isShardOdozuEdit);
  EXPECT_TRUE(data->useBehaviorEnable);
  EXPECT_FALSE(data->isShowAd || data->isShowListAd || data->isOpenSeminarNeedAccound ||
               data->isGrayUser || data->errorLogEnable || data->errorLogSubmit ||
               data->useBehaviorSubmit);
  EXPECT_FALSE(data->mDic);
  EXPECT_EQ(NSLoginDB::getData(), nullptr);
}

TEST_F(DatabaseTablesTest, LoginSwitchesRoundTripInOneRow) {
  auto first = std::make_shared<NSLoginData>();
  first->isShowAd = true;
  first->mDic = makeDictionary({{"others", Value("2013-05-01 10:00")}, {"3,4", Value("t2")}});
  first->setDicStr();
  // Each entry is written as value|key and entries are joined with ';'.
  EXPECT_EQ(first->mDicStr, "2013-05-01 10:00|others;t2|3,4");
  NSLoginDB::setValueDB(first);

  auto second = std::make_shared<NSLoginData>();
  second->isShowListAd = true;
  second->isOpenSeminarNeedAccound = true;
  second->isShardOdozuEdit = false;
  second->isGrayUser = true;
  second->errorLogEnable = true;
  second->errorLogSubmit = true;
  second->useBehaviorEnable = false;
  second->useBehaviorSubmit = true;
  second->isSession = true;  // not stored
  second->mDic = makeDictionary({{"others", Value("2013-06-01")}});
  second->setDicStr();
  // The second store replaces the first one's values instead of adding a row.
  NSLoginDB::setValueDB(second);

  auto db = openFile();
  EXPECT_EQ(db->intForQuery("SELECT count(*) FROM loginTable"), 1);
  EXPECT_EQ(db->stringForQuery("SELECT itemID FROM loginTable"), "0");
  // Switches are stored as the text "0" or "1"; isShowAd from the second store (false) followed by
  // isGrayUser (true) gives "01", showing that the first store's isShowAd was overwritten.
  EXPECT_EQ(db->stringForQuery("SELECT isShowAd || isGrayUser FROM loginTable"), "01");

  auto stored = NSLoginData::readFromDB();
  ASSERT_TRUE(stored);
  EXPECT_FALSE(stored->isShowAd);
  EXPECT_TRUE(stored->isShowListAd);
  EXPECT_TRUE(stored->isOpenSeminarNeedAccound);
  EXPECT_FALSE(stored->isShardOdozuEdit);
  EXPECT_TRUE(stored->isGrayUser);
  EXPECT_TRUE(stored->errorLogEnable);
  EXPECT_TRUE(stored->errorLogSubmit);
  EXPECT_FALSE(stored->useBehaviorEnable);
  EXPECT_TRUE(stored->useBehaviorSubmit);
  // isSession is not stored, so it reads back as its default.
  EXPECT_FALSE(stored->isSession);
  EXPECT_EQ(stored->mDicStr, "2013-06-01|others");
  // mDic is rebuilt from the stored mDicStr, so it holds exactly the one entry of the second
  // store.
  ASSERT_TRUE(stored->mDic);
  EXPECT_EQ(stored->mDic->objectForKey("others").string(), "2013-06-01");
  EXPECT_EQ(stored->mDic->count(), 1u);
}

// Write transactions committed to the file so far: the header's change counter.
uint32_t committedWrites() {
  // The file change counter sits at bytes 24 to 27 of the SQLite header as a big-endian number,
  // and every committed write transaction raises it.
  std::ifstream in(NSDatabase::databasePath(), std::ios::binary);
  unsigned char b[28] = {};
  in.read(reinterpret_cast<char*>(b), sizeof b);
  // A missing file, or one shorter than the header (an opened but never written file is empty),
  // counts as no writes.
  if (in.gcount() < 28) return 0;
  // For example, bytes 00 00 00 02 give 2.
  return uint32_t(b[24]) << 24 | uint32_t(b[25]) << 16 | uint32_t(b[26]) << 8 | b[27];
}

TEST_F(DatabaseTablesTest, LoginSwitchesAreWrittenOnlyWhenTheyChange) {
  // Reading a store never written makes no table.
  EXPECT_EQ(NSLoginDB::getData(), nullptr);
  // openFile may create the file without writing to it, so the counter check below still reads 0.
  EXPECT_FALSE(openFile()->tableExists("loginTable"));
  EXPECT_EQ(committedWrites(), 0u);

  // The first store makes the table and its row in one transaction.
  auto data = std::make_shared<NSLoginData>();
  data->isShowAd = true;
  data->mDicStr = "2013-05-01|others";
  NSLoginDB::setValueDB(data);
  // Creating the table and inserting the row are committed together, so the counter moves by
  // exactly one.
  EXPECT_EQ(committedWrites(), 1u);

  // The same switches again (as every login brings them) write nothing.
  auto same = std::make_shared<NSLoginData>(*data);
  same->isSession = true;  // not stored
  // Only isSession differs, and it is not stored, so the comparison with the stored row finds no
  // change and nothing is committed.
  NSLoginDB::setValueDB(same);
  EXPECT_EQ(committedWrites(), 1u);

  auto other = std::make_shared<NSLoginData>(*data);
  other->mDicStr.clear();
  // An emptied update-list text is a real change, so it is written and the counter moves to 2.
  NSLoginDB::setValueDB(other);
  EXPECT_EQ(committedWrites(), 2u);
  auto stored = NSLoginDB::getData();
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->isShowAd);
  EXPECT_EQ(stored->mDicStr, "");
}

TEST_F(DatabaseTablesTest, TheUpdateListTextKeepsOnlyWellFormedEntries) {
  NSLoginData data;
  // Entries split on ';' and must hold exactly one '|': "d1|a" keeps key a, the empty entry and
  // "broken" (no bar) and "d3|c|extra" (two bars) are dropped, and "d4|" keeps the empty key with
  // value d4.
  data.mDicStr = "d1|a;;d2|b;broken;d3|c|extra;d4|";
  data.parseDicStr();
  ASSERT_TRUE(data.mDic);
  EXPECT_EQ(data.mDic->allKeys(), (std::vector<std::string>{"a", "b", ""}));
  EXPECT_EQ(data.mDic->objectForKey("b").string(), "d2");

  // Nothing to read or write leaves the other side alone.
  NSLoginData empty;
  empty.mDic = makeDictionary({{"k", Value("v")}});
  // An empty mDicStr leaves the existing mDic as it was instead of clearing it.
  empty.parseDicStr();
  EXPECT_EQ(empty.mDic->count(), 1u);
  NSLoginData noDic;
  noDic.mDicStr = "v|k";
  // With no mDic, setDicStr leaves mDicStr unchanged, but an empty mDic writes an empty string.
  noDic.setDicStr();
  EXPECT_EQ(noDic.mDicStr, "v|k");
  noDic.mDic = makeDictionary();
  noDic.setDicStr();
  EXPECT_EQ(noDic.mDicStr, "");
}

// A login table of no layout of the app's (its key column is not there) fails the update, and
// the table goes; the next store makes it afresh.
TEST_F(DatabaseTablesTest, ALoginTableOfAnotherLayoutIsDroppedAndRebuilt) {
  {
    auto db = openFile();
    // This table has id instead of itemID and lacks most switch columns, so no layout the app
    // knows matches it.
    ASSERT_TRUE(db->executeUpdate("CREATE TABLE loginTable (id TEXT PRIMARY KEY, isShowAd TEXT)"));
    ASSERT_TRUE(db->executeUpdate("INSERT INTO loginTable VALUES ('0', '1')"));
  }
  auto data = std::make_shared<NSLoginData>();
  data->isGrayUser = true;
  NSLoginDB::setValueDB(data);  // the update fails on the missing columns: the table goes
  // The failed update drops the table rather than leaving it in place, and the next store is then
  // free to create the full layout.
  EXPECT_FALSE(openFile()->tableExists("loginTable"));

  NSLoginDB::setValueDB(data);  // a fresh table takes the switches
  auto stored = NSLoginDB::getData();
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->isGrayUser);
  // The rebuilt table has today's columns, including mDicStr.
  EXPECT_TRUE(openFile()->columnExists("mDicStr", "loginTable"));
}

// A file an earlier version made, with tables of an older layout (columns later layouts added
// are not there) and no layout version: its first opening gives each table the columns it
// lacks, empty, and keeps its rows; the file then says today's version, and the tables are
// read and written as any.  A table of no kind of the app's is left as it is.
TEST_F(DatabaseTablesTest, AnOlderFileGainsTodaysColumnsAndKeepsItsRows) {
  {
    auto db = openFile();
    // The login table lacks useBehaviorSubmit and mDicStr.
    ASSERT_TRUE(db->executeUpdate(
        "CREATE TABLE loginTable (itemID TEXT PRIMARY KEY, isShowAd TEXT,"
        "isOpenSeminarNeedAccound TEXT,isShardOdozuEdit TEXT,isGrayUser TEXT,isShowListAd TEXT,"
        "errorLogEnable TEXT,errorLogSubmit TEXT,useBehaviorEnable TEXT)"));
    ASSERT_TRUE(db->executeUpdate(
        "INSERT INTO loginTable VALUES ('0', '1', '0', '1', '1', '0', '0', '0', '1')"));
    // The advert table lacks showRate.
    ASSERT_TRUE(db->executeUpdate(
        "CREATE TABLE channelAdTable12 (itemID TEXT PRIMARY KEY, c_img TEXT,c_link_url TEXT,"
        "c_link_type TEXT,c_can_close TEXT,isImgExit TEXT,adId TEXT)"));
    ASSERT_TRUE(
        db->executeUpdate("INSERT INTO channelAdTable12 VALUES ('0', "
                          "'http://example.invalid/a.jpg', '', '2', '1', '0', '41')"));
    // The status table lacks the like, liked, deleted and thumbnail size columns.
    ASSERT_TRUE(db->executeUpdate(
        "CREATE TABLE T_STATUS (STATUS_ID TEXT PRIMARY KEY, VORLU_ID TEXT,CREATE_AT TEXT,"
        "TIMESTAMP TEXT,STATUS_TEXT TEXT,STATUS_SOURCE TEXT,IS_FAVORITED TEXT,IS_TRUNCATED TEXT,"
        "REPLY_STATUS_ID TEXT,REPLY_USER_ID TEXT,REPLY_USER_NAME TEXT,THUMBNAIL_PIC TEXT,"
        "BMIDDLE_PIC TEXT,ORIGINAL_PIC TEXT,USER_ID TEXT,COMMENTS_COUNT TEXT,RETWEETS_COUNT,"
        "RETWEET_STATUS_ID TEXT,CURSOR_ID TEXT,IMAGE_TYPE TEXT)"));
    ASSERT_TRUE(
        db->executeUpdate("INSERT INTO T_STATUS (STATUS_ID, STATUS_TEXT, COMMENTS_COUNT) VALUES "
                          "('3500', '旧的', '4')"));
    ASSERT_TRUE(db->executeUpdate("CREATE TABLE notOurs (a TEXT)"));
    // A user_version of 0 is what marks the file as having no layout version.
    EXPECT_EQ(db->intForQuery("PRAGMA user_version"), 0);
  }

  // This first access opens the file and adds the missing columns before the row is read.
  auto login = NSLoginDB::getData();
  ASSERT_TRUE(login);
  EXPECT_TRUE(login->isShowAd && login->isShardOdozuEdit && login->isGrayUser &&
              login->useBehaviorEnable);
  // An added column is empty in the old row, and empty reads as false.
  EXPECT_FALSE(login->useBehaviorSubmit);
  for (const char* column : {"useBehaviorSubmit", "mDicStr"})
    EXPECT_TRUE(openFile()->columnExists(column, "loginTable")) << column;
  EXPECT_TRUE(openFile()->columnExists("showRate", "channelAdTable12"));
  // The old advert row survives the added column with its itemID, id and image intact.
  EXPECT_EQ(advertRows("channelAdTable12"),
            std::vector<std::string>{"0:41:http://example.invalid/a.jpg"});
  // A table of no kind the app knows gets no added columns.
  EXPECT_EQ(columns("notOurs"), std::vector<std::string>{"a TEXT"});
  EXPECT_EQ(openFile()->intForQuery("PRAGMA user_version"), NSDatabase::kTablesVersion);

  StatusDB statuses;
  auto old = statuses.getStatusWithStatusId("3500");
  EXPECT_EQ(old->text, "旧的");
  EXPECT_EQ(old->commentsCount, 4);
  // The like count column was added empty, so the old status reads 0.
  EXPECT_EQ(old->likeCount, 0);
  Status s;
  s.statusId = 3501;
  s.text = "新的";
  s.likeCount = 9;
  s.haveLiked = true;
  statuses.insertWithStatus(s);
  auto fresh = statuses.getStatusWithStatusId("3501");
  EXPECT_EQ(fresh->text, "新的");
  EXPECT_EQ(fresh->likeCount, 9);
  EXPECT_TRUE(fresh->haveLiked);
  // The old row and the newly inserted one are both listed.
  EXPECT_EQ(statuses.queryStatuses().size(), 2u);

  auto switches = std::make_shared<NSLoginData>(*login);
  switches->useBehaviorSubmit = true;
  // A column that was added during the upgrade can be written like any other.
  NSLoginDB::setValueDB(switches);
  ASSERT_TRUE(NSLoginDB::getData());
  EXPECT_TRUE(NSLoginDB::getData()->useBehaviorSubmit);
}

TEST_F(DatabaseTablesTest, BannerAdvertsStoreUpdateInPlaceAndKeep64BitIds) {
  // The id does not fit in 32 bits, so any narrowing on the way to or from the table would show as
  // a wrong id.
  const int64_t bigId = 5000000000LL;  // above 2^31
  std::vector<std::shared_ptr<NSAdInfo>> list{advert(11, "a.png"), advert(bigId, "b.png"),
                                              advert(13, "c.png")};
  // Rows get itemIDs 0, 1 and 2 from their positions in the first list.
  NSChannelAdDB::setListValueDB(list, "list");
  EXPECT_EQ(advertRows("channelAdTablelist"),
            (std::vector<std::string>{"0:11:a.png", "1:5000000000:b.png", "2:13:c.png"}));

  list[1]->c_img = "b2.png";
  list[1]->showRate = 0.75;
  // Storing the same adverts again updates their rows in place: itemIDs stay as they were and no
  // rows are added.
  NSChannelAdDB::setListValueDB(list, "list");
  EXPECT_EQ(advertRows("channelAdTablelist"),
            (std::vector<std::string>{"0:11:a.png", "1:5000000000:b2.png", "2:13:c.png"}));

  // An advert not yet stored gets the next itemID after the highest (3), not its position 0 in
  // this list, so advert 11 is not replaced.
  NSChannelAdDB::setListValueDB({advert(14, "d.png")}, "list");
  EXPECT_EQ(advertRows("channelAdTablelist").back(), "3:14:d.png");

  NSChannelAdDB table("list");
  auto loaded =
      std::dynamic_pointer_cast<NSAdInfo>(table.getItemWithItemId(std::to_string(bigId), "adId"));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->adId, bigId);
  EXPECT_EQ(loaded->c_img, "b2.png");
  EXPECT_EQ(loaded->c_link_url, "http://example.invalid/ad/5000000000");
  EXPECT_EQ(loaded->c_link_type, 2);
  EXPECT_TRUE(loaded->c_can_close);
  // isImgExit was never set, so it reads back false.
  EXPECT_FALSE(loaded->isImgExit);
  EXPECT_DOUBLE_EQ(loaded->showRate, 0.75);
  EXPECT_EQ(table.count(), 4);
  EXPECT_EQ(table.queryItems().size(), 4u);
}

TEST_F(DatabaseTablesTest, AnAdvertAddedAfterADeletionReplacesNoOther) {
  NSChannelAdDB::setListValueDB({advert(1, "1"), advert(2, "2"), advert(3, "3")}, "list");
  NSChannelAdDB table("list");
  // This deletes the row with itemID 1, leaving itemIDs 0 and 2, so two rows remain.
  EXPECT_TRUE(table.deleteWithItemId("1"));
  // Numbering by row count would give itemID 2 and overwrite advert 3; taking the next after the
  // highest gives 3.
  NSChannelAdDB::setListValueDB({advert(4, "4")}, "list");
  EXPECT_EQ(advertRows("channelAdTablelist"),
            (std::vector<std::string>{"0:1:1", "2:3:3", "3:4:4"}));
}

TEST_F(DatabaseTablesTest, AChannelAdvertIsReadFromRowZero) {
  // A channel advert is read from the row with itemID 0 of that channel's table, and when no such
  // row exists the result is null.
  EXPECT_EQ(NSAdInfo::readFromDB(12), nullptr);  // empty table
  NSChannelAdDB::setValueDB(advert(21, "x.png"), 12);
  auto ad = NSAdInfo::readFromDB(12);
  ASSERT_TRUE(ad);
  EXPECT_EQ(ad->adId, 21);
  // Each channel id has its own table, so channel 13 sees nothing of channel 12.
  EXPECT_EQ(NSAdInfo::readFromDB(13), nullptr);
  // A stored channel advert is only ever updated under its own id.
  NSChannelAdDB::setValueDB(advert(22, "y.png"), 12);
  // Advert 22 differs from the stored advert 21, so the row stays as it was.
  EXPECT_EQ(NSAdInfo::readFromDB(12)->adId, 21);
  auto same = advert(21, "z.png");
  NSChannelAdDB::setValueDB(same, 12);
  // An advert with the stored id is updated in place.
  EXPECT_EQ(NSAdInfo::readFromDB(12)->c_img, "z.png");
  // The word form uses its own table.
  NSChannelAdDB::setValueDB(advert(23, "w.png"), "start");
  EXPECT_EQ(advertRows("channelAdTablestart"), (std::vector<std::string>{"0:23:w.png"}));
}

TEST_F(DatabaseTablesTest, IdsAreBoundNotPastedIntoTheStatement) {
  NSChannelAdDB::setListValueDB({advert(1, "1"), advert(2, "2")}, "list");
  NSChannelAdDB table("list");
  // The id is bound as a value, so the quoted text matches no itemID at all.
  EXPECT_EQ(table.getItemWithItemId("0' OR '1'='1"), nullptr);
  // A delete that matches nothing still reports success, and both rows remain.
  EXPECT_TRUE(table.deleteWithItemId("x' OR '1'='1"));
  EXPECT_EQ(table.count(), 2);
  // The second argument names the column to match, here adId instead of itemID.
  EXPECT_TRUE(table.deleteWithItemId("2", "adId"));
  EXPECT_EQ(advertRows("channelAdTablelist"), (std::vector<std::string>{"0:1:1"}));
  // deleteTable drops the whole table, not just its rows.
  table.deleteTable();
  EXPECT_FALSE(openFile()->tableExists("channelAdTablelist"));
}

TEST_F(DatabaseTablesTest, OnlyAPlainIdentifierNamesATable) {
  auto data = std::make_shared<NSLoginData>();
  data->isGrayUser = true;
  NSLoginDB::setValueDB(data);
  NSChannelAdDB::setListValueDB({advert(1, "1")}, "list");
  // Each word holds something other than letters, digits and underscores; the last is a non-ASCII
  // character and is refused too.
  const std::vector<std::string> refused = {
      "list (a TEXT); DROP TABLE loginTable; CREATE TABLE x",
      "list; DELETE FROM channelAdTablelist",
      "list\"",
      "list x",
      "list-2",
      "表",
  };
  // For a refused word every operation does nothing: reads come back empty and writes report
  // failure.
  for (const std::string& word : refused) {
    SCOPED_TRACE(word);
    NSChannelAdDB::setValueDB(advert(7, "7"), word);
    NSChannelAdDB::setListValueDB({advert(8, "8")}, word);
    NSChannelAdDB table(word);
    EXPECT_EQ(table.count(), 0);
    EXPECT_TRUE(table.queryItems().empty());
    EXPECT_FALSE(table.updateWithItem(advert(1, "1")));
    EXPECT_FALSE(table.deleteWithItemId("0"));
    table.deleteTable();
  }
  // A negative channel id makes no identifier either.
  NSChannelAdDB::setValueDB(advert(9, "9"), -5);
  EXPECT_EQ(NSAdInfo::readFromDB(-5), nullptr);

  // Nothing else was touched, and no table but the two real ones exists.
  ASSERT_TRUE(NSLoginDB::getData());
  EXPECT_TRUE(NSLoginDB::getData()->isGrayUser);
  EXPECT_EQ(advertRows("channelAdTablelist"), (std::vector<std::string>{"0:1:1"}));
  std::vector<std::string> tables;
  auto db = openFile();
  // Listing sqlite_master shows that no refused word created or dropped any table.
  auto rs = db->executeQuery("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name");
  while (rs && rs->next()) tables.push_back(*rs->stringForColumnIndex(0));
  EXPECT_EQ(tables, (std::vector<std::string>{"channelAdTablelist", "loginTable"}));

  // Letters, digits and underscores make a name, whatever the word.
  NSChannelAdDB::setValueDB(advert(10, "10"), "_start_2");
  // A word that starts with an underscore and contains digits is accepted.
  EXPECT_EQ(advertRows("channelAdTable_start_2"), (std::vector<std::string>{"0:10:10"}));
}

TEST_F(DatabaseTablesTest, AdvertAndLoginChecks) {
  struct Case {
    int64_t id;
    const char* img;
    bool canDownload;
  };
  for (const Case& c :
       {Case{1, "a.png", true}, Case{0, "a.png", false}, Case{1, "", false}, Case{-5, "a", true}}) {
    NSAdInfo ad;
    ad.adId = c.id;
    ad.c_img = c.img;
    EXPECT_EQ(ad.isAdCanDownload(), c.canDownload) << c.id << " " << c.img;
  }
  NSLoginData data;
  EXPECT_FALSE(data.isAdInfoExit());
  data.adInfo = advert(0, "a.png");
  // An attached advert with id 0 still counts as no advert.
  EXPECT_FALSE(data.isAdInfoExit());
  data.adInfo->adId = 9;
  EXPECT_TRUE(data.isAdInfoExit());
}

TEST_F(DatabaseTablesTest, AnUnopenableDatabaseFailsQuietly) {
  // A file where the Config folder should be: nothing can be created below it.
  std::filesystem::create_directories(NSLibraryDirectory());
  // A plain file where the folder should be makes both creating the folder and opening the
  // database fail.
  std::ofstream(NSLibraryDirectory() + "/Config") << "not a folder";
  auto data = std::make_shared<NSLoginData>();
  data->isGrayUser = true;
  NSLoginDB::setValueDB(data);
  // The failed store leaves nothing behind, so getData returns null.
  EXPECT_EQ(NSLoginDB::getData(), nullptr);
  // readFromDB still returns an object of defaults when the database cannot open, which is why it
  // can be dereferenced here.
  EXPECT_FALSE(NSLoginData::readFromDB()->isGrayUser);
  NSChannelAdDB::setListValueDB({advert(1, "1")}, "list");
  EXPECT_EQ(NSAdInfo::readFromDB(1), nullptr);
  NSChannelAdDB table("list");
  EXPECT_EQ(table.count(), 0);
  EXPECT_TRUE(table.queryItems().empty());
  // Deletes and updates report false when there is no database, whereas a delete that matches
  // nothing in an open database returns true.
  EXPECT_FALSE(table.deleteWithItemId("0"));
  EXPECT_FALSE(table.updateWithItem(advert(1, "1")));
  StatusDB statuses;
  EXPECT_TRUE(statuses.queryStatuses().empty());
  EXPECT_FALSE(statuses.deleteWithStatusId("1"));
}

TEST_F(DatabaseTablesTest, ADamagedDatabaseIsKeptAsideAndAFreshOneServes) {
  namespace fs = std::filesystem;
  std::string folder = NSLibraryDirectory() + "/Config";
  fs::create_directories(folder);
  // The whole file is read so the damaged bytes can be compared with the copy that is set aside.
  auto bytesOf = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // A database of some pages, then damaged each way.
  auto whole = [&](const std::string& path) {
    auto db = SQDatabase::databaseWithPath(path);
    EXPECT_TRUE(db->open());
    EXPECT_TRUE(db->beginTransaction());
    EXPECT_TRUE(db->executeUpdate("CREATE TABLE t (a TEXT)"));
    for (int i = 0; i < 200; ++i)
      EXPECT_TRUE(db->executeUpdate("INSERT INTO t VALUES (?)", std::string(1000, 'a' + i % 26)));
    EXPECT_TRUE(db->commit());
    db->close();
  };
  struct Case {
    std::string name;
    std::function<void(const std::string&)> damage;
  } cases[] = {
      {"random",
       [](const std::string& p) {
         std::string junk(8192, '\0');
         // The pattern is computed rather than random, so every run damages the file the same way.
         for (size_t i = 0; i < junk.size(); ++i) junk[i] = char(i * 131 + 7);
         std::ofstream(p, std::ios::binary) << junk;
       }},
      {"zeroed",
       [](const std::string& p) {
         std::ofstream(p, std::ios::binary) << std::string(65536, '\0');
       }},
      {"truncated",
       [&](const std::string& p) {
         whole(p);
         // Cutting the file to half its size loses the rows in its second half.
         fs::resize_file(p, fs::file_size(p) / 2);
       }},
      {"overwritten",
       [&](const std::string& p) {
         whole(p);
         std::fstream f(p, std::ios::binary | std::ios::in | std::ios::out);
         // From byte 12288, 16 KiB are overwritten, which leaves the file header intact while
         // damaging its contents.
         f.seekp(4096 * 3);
         f << std::string(4096 * 4, '\x5a');
       }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = NSDatabase::databasePath(c.name + ".db");
    c.damage(path);
    // The damaged bytes are kept so that the set-aside copy can be compared with them byte for
    // byte.
    std::string damaged = bytesOf(path);
    NSDatabase database;
    // initDatabase is still expected to succeed, because it serves a fresh database in place of
    // the damaged one.
    ASSERT_TRUE(database.initDatabase(c.name + ".db"));
    auto db = database.getDatabase();
    EXPECT_TRUE(db->executeUpdate("CREATE TABLE u (b TEXT)"));
    EXPECT_TRUE(db->executeUpdate("INSERT INTO u VALUES ('kept')"));
    EXPECT_EQ(db->stringForQuery("SELECT b FROM u"), "kept");
    // The damaged file is moved to the name with ".corrupt" appended, unchanged.
    EXPECT_EQ(bytesOf(path + ".corrupt"), damaged);
  }
  // A whole database is left as it is.
  std::string fine = NSDatabase::databasePath("whole.db");
  whole(fine);
  NSDatabase database;
  ASSERT_TRUE(database.initDatabase("whole.db"));
  EXPECT_EQ(database.getDatabase()->intForQuery("SELECT count(*) FROM t"), 200);
  // A sound database is opened as it is and gets no ".corrupt" copy.
  EXPECT_FALSE(fs::exists(fine + ".corrupt"));

  // The app's own file: login data is stored again, and only its owner may read it.
  std::ofstream(NSDatabase::databasePath(), std::ios::binary) << std::string(4096, '\0');
  auto data = std::make_shared<NSLoginData>();
  data->isGrayUser = true;
  NSLoginDB::setValueDB(data);
  EXPECT_TRUE(NSLoginData::readFromDB()->isGrayUser);
  // Masking with perms::all keeps only the permission bits, and these must be read and write for
  // the owner alone.
  EXPECT_EQ(fs::status(NSDatabase::databasePath()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(DatabaseTablesTest, StatusesStoreAndLoadWithoutAuthorOrRepost) {
  StatusDB table;
  Status s;
  // The id needs more than 32 bits.
  s.statusId = 3500000000000001LL;
  s.vorluId = 77;
  s.createdAt = 1386381600;
  // The quotes in the text must be stored as they are, since values are bound rather than pasted
  // into the statement.
  s.text = "第一条 'quoted'";
  s.source = "web";
  s.favorited = true;
  s.inReplyToStatusId = 12;
  s.inReplyToUserId = 34;
  s.inReplyToScreenName = "someone";
  s.thumbnailPic = "http://example.invalid/t.jpg";
  s.commentsCount = 5;
  s.retweetsCount = 6;
  s.cursor_id = "c9";
  s.imageType = 1;
  s.likeCount = 8;
  s.delected = true;
  s.thumbnailSize = {120.5f, 80.0f};
  // The author is set here but is not stored, as the NULL USER_ID below shows.
  s.user = std::make_shared<User>();
  table.insertWithStatus(s);

  auto db = openFile();
  // TIMESTAMP holds whatever s.timestamp() gives, not the createdAt value as written.
  EXPECT_EQ(db->stringForQuery("SELECT TIMESTAMP FROM T_STATUS"), s.timestamp());
  auto userId = db->executeQuery("SELECT USER_ID, RETWEET_STATUS_ID FROM T_STATUS");
  ASSERT_TRUE(userId->next());
  EXPECT_TRUE(userId->columnIndexIsNull(0));
  EXPECT_TRUE(userId->columnIndexIsNull(1));
  // The result set is closed before the table is used again through its own connection.
  userId->close();

  auto loaded = table.getStatusWithStatusId("3500000000000001");
  EXPECT_EQ(loaded->statusId, s.statusId);
  EXPECT_EQ(loaded->vorluId, 77);
  EXPECT_EQ(loaded->createdAt, s.createdAt);
  EXPECT_EQ(loaded->text, s.text);
  EXPECT_EQ(loaded->source, "web");
  EXPECT_TRUE(loaded->favorited);
  // truncated was never set, and haveLiked below likewise, so both read back false.
  EXPECT_FALSE(loaded->truncated);
  EXPECT_EQ(loaded->inReplyToStatusId, 12);
  EXPECT_EQ(loaded->inReplyToUserId, 34);
  EXPECT_EQ(loaded->inReplyToScreenName, "someone");
  EXPECT_EQ(loaded->thumbnailPic, s.thumbnailPic);
  EXPECT_EQ(loaded->commentsCount, 5);
  EXPECT_EQ(loaded->retweetsCount, 6);
  EXPECT_EQ(loaded->cursor_id, "c9");
  EXPECT_EQ(loaded->imageType, 1);
  EXPECT_EQ(loaded->likeCount, 8);
  EXPECT_FALSE(loaded->haveLiked);
  EXPECT_TRUE(loaded->delected);
  EXPECT_FLOAT_EQ(loaded->thumbnailSize.width, 120.5f);
  EXPECT_FLOAT_EQ(loaded->thumbnailSize.height, 80.0f);
  // No author is rebuilt when the status is loaded.
  EXPECT_FALSE(loaded->user);

  s.text = "changed";
  s.likeCount = 9;
  // The update matches on statusId, so the row is changed in place and the count stays at one.
  EXPECT_TRUE(table.updateWithStatus(s));
  EXPECT_EQ(table.getStatusWithStatusId("3500000000000001")->text, "changed");
  EXPECT_EQ(table.queryStatuses().size(), 1u);

  // A missing id gives an empty status, and a quote cannot widen the match.
  EXPECT_EQ(table.getStatusWithStatusId("1' OR '1'='1")->statusId, 0);
  EXPECT_TRUE(table.deleteWithStatusId("3500000000000001"));
  EXPECT_TRUE(table.queryStatuses().empty());
}

}  // namespace
