/*
 * Keeps Status records in the SQLite table T_STATUS through NSDatabase and its SQDatabase. The
 * constructor creates the table if it is missing. Insert and update bind the list from
 * columnsAfterId, with the status id put first or last to match each statement's parameter order.
 * Reads turn every column into a Value from its text and convert it from there. All statements go
 * through database(), which falls back to a closed database when the manager has none open.
 */
#include "model/StatusDB.h"

#include <string>

#include "model/TableLayouts.h"

namespace {

// Twenty-three placeholders: STATUS_ID, then the 22 columns in the order columnsAfterId gives
// them. The column names must stay as written, the same in kUpdate and statusFromRow.
constexpr std::string_view kInsert =
    "INSERT OR REPLACE INTO T_STATUS (STATUS_ID, VORLU_ID, CREATE_AT, TIMESTAMP, STATUS_TEXT, "
    "STATUS_SOURCE, IS_FAVORITED, "
    "IS_TRUNCATED,REPLY_STATUS_ID,REPLY_USER_ID,REPLY_USER_NAME,THUMBNAIL_PIC,BMIDDLE_PIC,"
    "ORIGINAL_PIC,COMMENTS_COUNT,RETWEETS_COUNT,CURSOR_ID,IMAGE_TYPE,LIKE_COUINT,HAVE_LIKED,IS_"
    "DELECTED,THEMBNAIL_WIDTH,THEMBANIL_HEIGHT) VALUES "
    "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";

// Twenty-two SET placeholders followed by the WHERE id, so updateWithStatus appends the id after
// the other columns.
constexpr std::string_view kUpdate =
    "UPDATE T_STATUS SET VORLU_ID=?, CREATE_AT=?, TIMESTAMP=?, STATUS_TEXT=?, STATUS_SOURCE=?, "
    "IS_FAVORITED=?, IS_TRUNCATED=?, REPLY_STATUS_ID=?, REPLY_USER_ID=?, REPLY_USER_NAME=?, "
    "THUMBNAIL_PIC=?, BMIDDLE_PIC=?, ORIGINAL_PIC=?, COMMENTS_COUNT=?, RETWEETS_COUNT=?, "
    "CURSOR_ID=?, IMAGE_TYPE=?, LIKE_COUINT=?, HAVE_LIKED=?, IS_DELECTED=?, THEMBNAIL_WIDTH=?, "
    "THEMBANIL_HEIGHT=? WHERE STATUS_ID=?";

// Every stored column after STATUS_ID, in the insert's order; the relative time is the one of
// the moment of writing.
std::vector<Value> columnsAfterId(const Status& s) {
  // Exactly 22 values, in the statements' column order; adding or moving one means changing both
  // statements too. The reply user id is widened to int64_t and the thumbnail size is stored as
  // doubles.
  return {Value(s.vorluId),
          Value(s.createdAt),
          Value(s.timestamp()),
          Value(s.text),
          Value(s.source),
          Value(s.favorited),
          Value(s.truncated),
          Value(s.inReplyToStatusId),
          Value(int64_t(s.inReplyToUserId)),
          Value(s.inReplyToScreenName),
          Value(s.thumbnailPic),
          Value(s.bmiddlePic),
          Value(s.originalPic),
          Value(s.commentsCount),
          Value(s.retweetsCount),
          Value(s.cursor_id),
          Value(s.imageType),
          Value(s.likeCount),
          Value(s.haveLiked),
          Value(s.delected),
          Value(double(s.thumbnailSize.width)),
          Value(double(s.thumbnailSize.height))};
}

// Rows are read back as text and converted the platform's way.
Value text(SQResultSet& rs, std::string_view column) {
  // A column that comes back with no text, as NULL does, reads as a nil Value.
  auto s = rs.stringForColumn(column);
  return s ? Value(std::move(*s)) : Value();
}

StatusPtr statusFromRow(SQResultSet& rs) {
  auto s = std::make_shared<Status>();
  s->statusId = text(rs, "STATUS_ID").longLongValue();
  s->vorluId = text(rs, "VORLU_ID").longLongValue();
  s->createdAt = text(rs, "CREATE_AT").longLongValue();
  s->text = text(rs, "STATUS_TEXT").string();
  s->source = text(rs, "STATUS_SOURCE").string();
  s->favorited = text(rs, "IS_FAVORITED").boolValue();
  s->truncated = text(rs, "IS_TRUNCATED").boolValue();
  s->inReplyToStatusId = text(rs, "REPLY_STATUS_ID").longLongValue();
  // Stored through a 64-bit Value, the reply user id is narrowed back to int32_t on reading.
  s->inReplyToUserId = int32_t(text(rs, "REPLY_USER_ID").longLongValue());
  s->inReplyToScreenName = text(rs, "REPLY_USER_NAME").string();
  s->thumbnailPic = text(rs, "THUMBNAIL_PIC").string();
  s->bmiddlePic = text(rs, "BMIDDLE_PIC").string();
  s->originalPic = text(rs, "ORIGINAL_PIC").string();
  s->commentsCount = text(rs, "COMMENTS_COUNT").intValue();
  s->retweetsCount = int32_t(text(rs, "RETWEETS_COUNT").longLongValue());
  s->cursor_id = text(rs, "CURSOR_ID").string();
  s->imageType = text(rs, "IMAGE_TYPE").intValue();
  s->likeCount = text(rs, "LIKE_COUINT").intValue();
  s->haveLiked = text(rs, "HAVE_LIKED").boolValue();
  s->delected = text(rs, "IS_DELECTED").boolValue();
  // The size columns are read as doubles and narrowed to the float fields.
  s->thumbnailSize.width = float(text(rs, "THEMBNAIL_WIDTH").doubleValue());
  s->thumbnailSize.height = float(text(rs, "THEMBANIL_HEIGHT").doubleValue());
  return s;
}

}  // namespace

StatusDB::StatusDB() : dbManager_(std::make_shared<NSDatabase>()) {
  // When the database cannot be initialized, no table is created, and every later call reaches the
  // closed fallback database.
  if (!dbManager_->initDatabase()) return;
  const std::string create = NSDatabase::SQLInParamInTable("CREATE TABLE IF NOT EXISTS %@ (%@);",
                                                           kStatusTableColumns, kStatusTableName);
  // The result of the create statement is not checked.
  sqlite3_exec(database().sqliteHandle(), create.c_str(), nullptr, nullptr, nullptr);
}

SQDatabase& StatusDB::database() const {
  // A single static fallback, shared by every StatusDB, returned whenever getDatabase gives none.
  static SQDatabase closed;
  auto db = dbManager_->getDatabase();
  return db ? *db : closed;
}

void StatusDB::insertWithStatus(const Status& status) {
  std::vector<Value> values = columnsAfterId(status);
  // Putting the id at the front gives the insert's order: id, then the 22 other columns.
  values.insert(values.begin(), Value(status.statusId));
  database().executeUpdateWithArgumentsInArray(kInsert, makeArray(std::move(values)));
}

bool StatusDB::updateWithStatus(const Status& status) {
  std::vector<Value> values = columnsAfterId(status);
  // The id goes last because it binds the WHERE placeholder.
  values.push_back(Value(status.statusId));
  SQDatabase& db = database();
  db.executeUpdateWithArgumentsInArray(kUpdate, makeArray(std::move(values)));
  // hadError reflects the statement just run on that same database object.
  return !db.hadError();
}

bool StatusDB::deleteWithStatusId(std::string_view statusId) {
  SQDatabase& db = database();
  // The table name is formatted into the SQL text, while statusId is bound to the placeholder.
  db.executeUpdate(NSDatabase::SQL("DELETE FROM %@ WHERE STATUS_ID = ?", "T_STATUS"), statusId);
  return !db.hadError();
}

std::vector<StatusPtr> StatusDB::queryStatuses() {
  std::vector<StatusPtr> statuses;
  // A null result set (a failed query) gives an empty vector.
  auto rs = database().executeQuery("SELECT * FROM T_STATUS");
  while (rs && rs->next()) statuses.push_back(statusFromRow(*rs));
  return statuses;
}

StatusPtr StatusDB::getStatusWithStatusId(std::string_view statusId) {
  auto rs = database().executeQuery("SELECT * FROM T_STATUS WHERE STATUS_ID = ?", statusId);
  StatusPtr status;
  if (rs && rs->next()) status = statusFromRow(*rs);
  if (rs) rs->close();
  // Never null: when no row matches, the result is a default-made Status.
  return status ? status : std::make_shared<Status>();
}
