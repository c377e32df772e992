/*
 * Keeps NSAdInfo adverts in per-channel tables, each named by kChannelAdTablePrefix followed by a
 * channel id or a word, on top of NSItemDB. Each static entry point builds a short-lived table
 * object, whose constructor creates the table, then either updates or inserts the advert.
 * getItemWithResult turns a row back into an NSAdInfo. Inserts number itemID one past the highest
 * number stored, while updates find their row by adId. getData reads the row whose itemID is "0"
 * once the table holds any row.
 */
#include "model/NSChannelAdDB.h"

#include <string>

#include "model/TableLayouts.h"

namespace {

std::string columns() {
  // The layout's "%@" becomes "itemID", the name of the key column.
  return NSDatabase::SQL(kChannelAdTableColumns, "itemID");
}

}  // namespace

NSChannelAdDB::NSChannelAdDB(int channelId)
    : NSItemDB(columns(), std::string(kChannelAdTablePrefix) + std::to_string(channelId)) {}

NSChannelAdDB::NSChannelAdDB(std::string_view word)
    : NSItemDB(columns(), std::string(kChannelAdTablePrefix) + std::string(word)) {}

std::shared_ptr<NSObject> NSChannelAdDB::getItemWithResult(SQResultSet* rs) {
  // Text columns that are NULL read as empty strings.
  if (!rs) return nullptr;
  auto ad = std::make_shared<NSAdInfo>();
  ad->c_img = rs->stringForColumn("c_img").value_or("");
  ad->c_link_url = rs->stringForColumn("c_link_url").value_or("");
  ad->c_link_type = rs->intForColumn("c_link_type");
  ad->c_can_close = rs->boolForColumn("c_can_close");
  ad->isImgExit = rs->boolForColumn("isImgExit");
  ad->adId = rs->longLongIntForColumn("adId");
  ad->showRate = rs->doubleForColumn("showRate");
  return ad;
}

void NSChannelAdDB::insertWithItem(const std::shared_ptr<NSObject>& item) {
  // An item that is not an NSAdInfo writes nothing.
  auto ad = std::dynamic_pointer_cast<NSAdInfo>(item);
  if (!ad) return;
  SQDatabase& db = database();
  // One past the highest number rather than the row count: after a row was deleted the count
  // would name a row still in use and the insert would replace that advert.
  long itemId = db.longForQuery(
      NSDatabase::SQL("SELECT COALESCE(MAX(CAST(itemID AS INTEGER)) + 1, 0) FROM %@", tableName()));
  // With an empty table MAX gives NULL and COALESCE turns it into 0, so the first advert takes
  // itemID 0, the row getData reads. With ids 0, 1 and 3 stored, the next one is 4.
  std::string sql = NSDatabase::SQLInParamInTable(
      "INSERT OR REPLACE INTO %@ (%@) VALUES (?,?,?,?,?,?,?,?);",
      NSDatabase::SQL("%@,c_img,c_link_url,c_link_type,c_can_close,isImgExit,adId,showRate",
                      "itemID"),
      tableName());
  // The eight values are bound in the column order listed above, with itemID first.
  db.executeUpdate(sql, int64_t(itemId), ad->c_img, ad->c_link_url, ad->c_link_type,
                   ad->c_can_close, ad->isImgExit, ad->adId, ad->showRate);
}

bool NSChannelAdDB::updateWithItem(const std::shared_ptr<NSObject>& item) {
  auto ad = std::dynamic_pointer_cast<NSAdInfo>(item);
  if (!ad) return false;
  SQDatabase& db = database();
  // The key-column slot is filled with "adId", so adId is bound twice: once as the new value and
  // once in WHERE. The result comes only from the error flag, so a statement that matched no row
  // still returns true.
  std::string sql = NSDatabase::SQLInTableInItemId(
      "UPDATE %@ SET c_img=?, c_link_url=?, c_link_type=?, c_can_close=?, isImgExit=?, adId=?, "
      "showRate=? WHERE %@=? ",
      tableName(), "adId");
  db.executeUpdate(sql, ad->c_img, ad->c_link_url, ad->c_link_type, ad->c_can_close, ad->isImgExit,
                   ad->adId, ad->showRate, ad->adId);
  return !db.hadError();
}

void NSChannelAdDB::store(NSChannelAdDB& table, const std::shared_ptr<NSAdInfo>& ad) {
  if (!ad) return;
  // Any stored row sends the advert to the update by adId; only an empty table takes an insert.
  if (table.count()) {
    table.updateWithItem(ad);
  } else {
    table.insertWithItem(ad);
  }
}

void NSChannelAdDB::setValueDB(const std::shared_ptr<NSAdInfo>& ad, int channelId) {
  NSChannelAdDB table(channelId);
  store(table, ad);
}

void NSChannelAdDB::setValueDB(const std::shared_ptr<NSAdInfo>& ad, std::string_view word) {
  NSChannelAdDB table(word);
  store(table, ad);
}

void NSChannelAdDB::setListValueDB(const std::vector<std::shared_ptr<NSAdInfo>>& list,
                                   std::string_view word) {
  NSChannelAdDB table(word);
  for (const auto& ad : list) {
    if (!ad) continue;
    // Each advert decides on its own: its adId, as text, is looked up in the adId column.
    if (table.getItemWithItemId(std::to_string(ad->adId), "adId")) {
      table.updateWithItem(ad);
    } else {
      table.insertWithItem(ad);
    }
  }
}

std::shared_ptr<NSAdInfo> NSChannelAdDB::getData(int channelId) {
  NSChannelAdDB table(channelId);
  // An empty table, or one that cannot be read, gives null.
  if (!table.count()) return nullptr;
  return std::dynamic_pointer_cast<NSAdInfo>(table.getItemWithItemId("0"));
}
