#include "model/NSLoginDB.h"

#include <vector>

#include "model/TableLayouts.h"

namespace {

constexpr std::string_view kInsertColumns =
    "%@,isShowAd,isOpenSeminarNeedAccound,isShardOdozuEdit,isGrayUser,isShowListAd,"
    "errorLogEnable,errorLogSubmit,useBehaviorEnable,useBehaviorSubmit,mDicStr";

// The eleven values of the insert and of the update, in column order.
std::vector<Value> rowValues(const NSLoginData& data) {
  return {Value(int64_t(0)),
          Value(data.isShowAd),
          Value(data.isOpenSeminarNeedAccound),
          Value(data.isShardOdozuEdit),
          Value(data.isGrayUser),
          Value(data.isShowListAd),
          Value(data.errorLogEnable),
          Value(data.errorLogSubmit),
          Value(data.useBehaviorEnable),
          Value(data.useBehaviorSubmit),
          data.mDicStr.empty() ? Value() : Value(data.mDicStr)};
}

}  // namespace

NSLoginDB::NSLoginDB() : NSItemDB(NSDatabase::SQL(kLoginTableColumns, "itemID"), kLoginTableName) {}

NSLoginDB::NSLoginDB(WithoutTable without)
    : NSItemDB(NSDatabase::SQL(kLoginTableColumns, "itemID"), kLoginTableName, without) {}

bool NSLoginDB::holds(const NSLoginData& data) {
  // A table of another layout fails the query, and so never holds them.
  std::string sql = NSDatabase::SQLInParamInTable(
      "SELECT count(*) FROM %@ WHERE %@ IS ? AND isShowAd IS ? AND isOpenSeminarNeedAccound IS ? "
      "AND isShardOdozuEdit IS ? AND isGrayUser IS ? AND isShowListAd IS ? AND errorLogEnable "
      "IS ? AND errorLogSubmit IS ? AND useBehaviorEnable IS ? AND useBehaviorSubmit IS ? AND "
      "mDicStr IS ?",
      "itemID", tableName());
  return database().intForQueryWithArguments(sql, rowValues(data)) == 1 && count() == 1;
}

std::shared_ptr<NSObject> NSLoginDB::getItemWithResult(SQResultSet* rs) {
  if (!rs) return nullptr;
  auto data = std::make_shared<NSLoginData>();
  data->isShowAd = rs->boolForColumn("isShowAd");
  data->isOpenSeminarNeedAccound = rs->boolForColumn("isOpenSeminarNeedAccound");
  data->isShardOdozuEdit = rs->boolForColumn("isShardOdozuEdit");
  data->isGrayUser = rs->boolForColumn("isGrayUser");
  data->isShowListAd = rs->boolForColumn("isShowListAd");
  data->errorLogEnable = rs->boolForColumn("errorLogEnable");
  data->errorLogSubmit = rs->boolForColumn("errorLogSubmit");
  data->useBehaviorEnable = rs->boolForColumn("useBehaviorEnable");
  data->useBehaviorSubmit = rs->boolForColumn("useBehaviorSubmit");
  data->mDicStr = rs->stringForColumn("mDicStr").value_or("");
  data->parseDicStr();
  return data;
}

void NSLoginDB::insertWithItem(const std::shared_ptr<NSObject>& item) {
  auto data = std::dynamic_pointer_cast<NSLoginData>(item);
  if (!data) return;
  std::string sql = NSDatabase::SQLInParamInTable(
      "INSERT OR REPLACE INTO %@ (%@) VALUES (?,?,?,?,?,?,?,?,?,?,?);",
      NSDatabase::SQL(kInsertColumns, "itemID"), tableName());
  auto values = makeArray(rowValues(*data));
  database().executeUpdateWithArgumentsInArray(sql, values);
}

bool NSLoginDB::updateWithItem(const std::shared_ptr<NSObject>& item) {
  auto data = std::dynamic_pointer_cast<NSLoginData>(item);
  if (!data) return false;
  std::string sql = NSDatabase::SQLInTableInItemId(
      "UPDATE %@ SET %@=?,isShowAd=?, isOpenSeminarNeedAccound=?, isShardOdozuEdit=?, "
      "isGrayUser=?, isShowListAd=?, errorLogEnable=?, errorLogSubmit=?, useBehaviorEnable=?, "
      "useBehaviorSubmit=?, mDicStr=?",
      tableName(), "itemID");
  SQDatabase& db = database();
  if (db.executeUpdateWithArgumentsInArray(sql, makeArray(rowValues(*data)))) return true;
  if (db.lastErrorCode() == SQLITE_ERROR) deleteTable();
  return false;
}

void NSLoginDB::setValueDB(const std::shared_ptr<NSLoginData>& data) {
  if (!data) return;
  NSLoginDB table(WithoutTable{});
  // Every login stores its switches, mostly the same again: a write costs the disk syncs.
  if (table.holds(*data)) return;
  SQDatabase& db = table.database();
  // A database file that holds nothing yet (the first login of an install) has nothing a power
  // cut could take but these switches, which every login brings again: its first write is not
  // synced.  A cut leaves it damaged at worst, and the next open sets it aside and starts anew.
  bool newFile = db.intForQuery("PRAGMA page_count") == 0;
  if (newFile) db.executeUpdate("PRAGMA synchronous=OFF");
  // The table is made with its first row, in one transaction.
  bool transaction = db.beginDeferredTransaction();
  if (table.createTable()) {
    if (table.count()) {
      table.updateWithItem(data);
    } else {
      table.insertWithItem(data);
    }
  }
  if (transaction && db.inTransaction()) db.commit();
  if (newFile) db.executeUpdate("PRAGMA synchronous=NORMAL");
}

std::shared_ptr<NSLoginData> NSLoginDB::getData() {
  // Nothing stored yet (no table) reads as nothing, without making the table.
  NSLoginDB table(WithoutTable{});
  if (!table.count()) return nullptr;
  return std::dynamic_pointer_cast<NSLoginData>(table.getItemWithItemId("0"));
}
