/*
 * Gives every table object a database connection of its own, opened by its constructor. All
 * operations go through database(), which falls back to one shared closed SQDatabase when the
 * table name is not a plain identifier or there is no connection, so those operations fail without
 * touching the file. Table and column names are written into the statement text, while ids are
 * bound. Subclasses map rows through getItemWithResult, insertWithItem and updateWithItem, whose
 * base versions store nothing and read nothing.
 */
#include "model/NSItemDB.h"

namespace {

constexpr std::string_view kItemIdColumn = "itemID";

// Table names are written into the statement text (SQL cannot bind them), and the creation runs
// through sqlite3_exec, which would run a second statement hidden in a name: only ASCII
// letters, digits and underscores, not starting with a digit, make a name.
bool isPlainIdentifier(std::string_view name) {
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  for (char c : name) {
    bool plain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!plain) return false;
  }
  return true;
}

}  // namespace

NSItemDB::NSItemDB(std::string_view param, std::string_view tableName)
    : NSItemDB(param, tableName, WithoutTable{}) {
  createTable();
}

NSItemDB::NSItemDB(std::string_view param, std::string_view tableName, WithoutTable)
    : dbManager_(std::make_shared<NSDatabase>()), tableName_(tableName), columns_(param) {
  // With a name that is not plain, no connection is opened and database() keeps returning the
  // closed one.
  if (isPlainIdentifier(tableName_)) dbManager_->initDatabase();
}

bool NSItemDB::createTable() {
  sqlite3* handle = database().sqliteHandle();
  // There is no handle when the connection never opened.
  if (!handle) return false;
  std::string sql =
      NSDatabase::SQLInParamInTable("CREATE TABLE IF NOT EXISTS %@ (%@);", columns_, tableName_);
  if (sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) return true;
  // Once closed, every later operation on this object fails.
  dbManager_->closeDatabase();
  return false;
}

SQDatabase& NSItemDB::database() const {
  // A single closed database is shared by every object.
  static SQDatabase closed;
  if (!isPlainIdentifier(tableName_)) return closed;
  auto db = dbManager_ ? dbManager_->getDatabase() : nullptr;
  return db ? *db : closed;
}

int NSItemDB::count() {
  // Every row is stepped through to count it; a failed query, such as one on a missing table,
  // gives 0.
  auto rs = database().executeQuery(NSDatabase::SQL("SELECT * FROM %@", tableName_));
  int n = 0;
  while (rs && rs->next()) ++n;
  return n;
}

std::vector<std::shared_ptr<NSObject>> NSItemDB::queryItems() {
  std::vector<std::shared_ptr<NSObject>> items;
  auto rs = database().executeQuery(NSDatabase::SQL("SELECT * FROM %@", tableName_));
  while (rs && rs->next()) {
    if (auto item = getItemWithResult(rs.get())) items.push_back(std::move(item));
  }
  return items;
}

std::shared_ptr<NSObject> NSItemDB::getItemWithItemId(std::string_view itemId) {
  return getItemWithItemId(itemId, kItemIdColumn);
}

std::shared_ptr<NSObject> NSItemDB::getItemWithItemId(std::string_view itemId,
                                                      std::string_view propertyName) {
  // The id is bound, never written into the statement.
  auto rs = database().executeQuery(
      NSDatabase::SQLInTableInItemId("SELECT * FROM %@ WHERE %@ = ?", tableName_, propertyName),
      itemId);
  std::shared_ptr<NSObject> item;
  while (!item && rs && rs->next()) item = getItemWithResult(rs.get());
  // Only the first mapped record is used, so the rest of the result set is closed unread.
  if (rs) rs->close();
  return item;
}

bool NSItemDB::deleteWithItemId(std::string_view itemId) {
  return deleteWithItemId(itemId, kItemIdColumn);
}

bool NSItemDB::deleteWithItemId(std::string_view itemId, std::string_view propertyName) {
  SQDatabase& db = database();
  db.executeUpdate(
      NSDatabase::SQLInTableInItemId("DELETE FROM %@ WHERE %@ = ?", tableName_, propertyName),
      itemId);
  // Deleting no row is not an error, so it still returns true.
  return !db.hadError();
}

void NSItemDB::deleteTable() {
  database().executeUpdate(NSDatabase::SQL("DROP TABLE %@;", tableName_));
}

// The base hook maps no row, so queryItems and getItemWithItemId on a plain NSItemDB return
// nothing.
std::shared_ptr<NSObject> NSItemDB::getItemWithResult(SQResultSet*) {
  return nullptr;
}

void NSItemDB::insertWithItem(const std::shared_ptr<NSObject>&) {}

bool NSItemDB::updateWithItem(const std::shared_ptr<NSObject>&) {
  return true;
}

void NSItemDB::setValueDB(const std::shared_ptr<NSObject>&) {}
