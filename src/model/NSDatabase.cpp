#include "model/NSDatabase.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <initializer_list>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Foundation/NSBundle.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/ProcessState.h"
#include "model/TableLayouts.h"

namespace {

// Fills each "%@" with the next argument; "%%" gives "%".
std::string fill(std::string_view format, std::initializer_list<std::string_view> args) {
  std::string out;
  auto next = args.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      if (format[i + 1] == '@') {
        if (next != args.end()) out += *next++;
        ++i;
        continue;
      }
      if (format[i + 1] == '%') {
        out += '%';
        ++i;
        continue;
      }
    }
    out += format[i];
  }
  return out;
}

}  // namespace

NSDatabase::~NSDatabase() {
  closeDatabase();
}

std::string NSDatabase::databasePath(std::string_view name) {
  std::string file(name);
  if (file.empty()) {
    file = NSBundle::mainBundle()->localizedStringForKey("KastelDBName", "", "");
  }
  return NSLibraryDirectory() + "/Config/" + file;
}

bool NSDatabase::initDatabase() {
  return initDatabase("");
}

namespace {

// Files of this run's connections that were found readable: each file is read through once in
// a start of the process's state.
bool checkedAlready(const std::string& path) {
  static std::mutex mutex;
  static ProcessState::Slot<std::set<std::string>> checked;
  std::lock_guard<std::mutex> lock(mutex);
  return !checked->insert(path).second;
}

// The database and its journals are moved aside whole: a journal must never be played into a
// fresh file.
void setAside(const std::string& path) {
  for (std::string suffix : {"", "-journal", "-wal", "-shm"}) {
    std::string from = path + suffix;
    std::string to = path + ".corrupt" + suffix;
    if (::rename(from.c_str(), to.c_str()) != 0 && errno != ENOENT) ::unlink(from.c_str());
  }
}

// Made or kept private: the login data holds the client's keys.
bool makeFile(const std::string& path) {
  NSFileManager& fm = NSFileManager::defaultManager();
  if (!fm.fileExistsAtPath(path)) {
    // The configuration store normally made the folder already; a fresh home may lack it.
    fm.createDirectoryAtPath(stringByDeletingLastPathComponent(path), true);
    // An empty file has nothing to make durable: SQLite syncs what it writes into it.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return false;
    if (fd >= 0) ::close(fd);
  }
  fm.setAttributes(Value::dictionaryOf({{std::string(NSFilePosixPermissions), Value(0600)}}), path);
  return true;
}

// What a table of one of the app's kinds must hold: its column definitions as today's layout
// gives them (TableLayouts.h); none for a table of no kind of the app's.
std::vector<std::string> layoutOf(std::string_view table) {
  std::string_view columns = table == kLoginTableName                   ? kLoginTableColumns
                             : table.starts_with(kChannelAdTablePrefix) ? kChannelAdTableColumns
                             : table == kStatusTableName                ? kStatusTableColumns
                                                                        : std::string_view();
  std::vector<std::string> definitions;
  const std::string list = NSDatabase::SQL(columns, "itemID");
  size_t from = 0;
  while (!list.empty() && from <= list.size()) {
    size_t comma = list.find(',', from);
    if (comma == std::string::npos) comma = list.size();
    std::string definition = list.substr(from, comma - from);
    definition.erase(0, definition.find_first_not_of(' '));
    if (!definition.empty()) definitions.push_back(definition);
    from = comma + 1;
  }
  return definitions;
}

std::string columnNameOf(const std::string& definition) {
  std::string name = definition.substr(0, definition.find(' '));
  for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

// Brings the file's tables from the layout version they were made with up to today's, in one
// transaction; the version stays as it was when a step fails (the next start tries again).
// Version 0 is a file made before versions were kept: its tables may lack columns a later
// layout added, which each gains, empty, keeping its rows.  A table whose key column is not
// there is of no layout of ours and is left alone.
void bringTablesUp(SQDatabase& db) {
  if (db.intForQuery("PRAGMA user_version") >= NSDatabase::kTablesVersion) return;
  std::vector<std::string> tables;
  if (auto rs = db.executeQuery("SELECT name FROM sqlite_master WHERE type = 'table'")) {
    while (rs->next())
      if (auto name = rs->stringForColumn("name")) tables.push_back(*name);
  }
  // A file with no table yet is left unwritten: its tables are made as they are today, and the
  // next start's opening gives it its version.
  if (tables.empty() || !db.beginTransaction()) return;
  bool done = true;
  for (const std::string& table : tables) {
    std::vector<std::string> layout = layoutOf(table);
    if (layout.empty()) continue;
    std::set<std::string> present;
    if (auto rs = db.getTableSchema(table)) {
      while (rs->next())
        if (auto column = rs->stringForColumn("name")) present.insert(columnNameOf(*column));
    }
    if (!present.count(columnNameOf(layout.front()))) continue;
    for (const std::string& definition : layout)
      if (!present.count(columnNameOf(definition)))
        done = done && db.executeUpdate(NSDatabase::SQLInParamInTable(
                           "ALTER TABLE \"%@\" ADD COLUMN %@", definition, table));
  }
  done = done &&
         db.executeUpdate("PRAGMA user_version = " + std::to_string(NSDatabase::kTablesVersion));
  if (done)
    db.commit();
  else
    db.rollback();
}

// The first opening of a file in a start of the process's state brings its tables up; another
// connection opened meanwhile waits for it, as it reads the tables it brings up.
void bringTablesUpOnce(const std::string& path, SQDatabase& db) {
  static std::mutex mutex;
  static ProcessState::Slot<std::set<std::string>> done;
  std::lock_guard<std::mutex> lock(mutex);
  if (!done->insert(path).second) return;
  bringTablesUp(db);
}

}  // namespace

bool NSDatabase::initDatabase(std::string_view name) {
  std::string path = databasePath(name);
  // Even when the file cannot be had, the tables get a (closed) connection whose operations
  // fail quietly.
  db_ = SQDatabase::databaseWithPath(path);
  if (!makeFile(path)) return false;
  bool opened = db_->open();
  // A file that is no database, or one damaged (cut short, overwritten), would fail every
  // read and write for good: it is kept aside under a ".corrupt" name and a new one made.
  if (!checkedAlready(path) &&
      (!opened || db_->stringForQuery("PRAGMA quick_check").value_or("") != "ok")) {
    std::fprintf(stderr, "database %s cannot be read; kept as %s.corrupt, starting anew\n",
                 path.c_str(), path.c_str());
    db_->close();
    setAside(path);
    db_ = SQDatabase::databaseWithPath(path);
    if (!makeFile(path)) return false;
    opened = db_->open();
  }
  if (!opened) return false;
  bringTablesUpOnce(path, *db_);
  // Fewer syncs a commit than the default: a power cut can roll back the last commit but never
  // damage the file, and a killed process loses nothing.
  db_->executeUpdate("PRAGMA synchronous=NORMAL");
  db_->setShouldCacheStatements(true);
  return true;
}

void NSDatabase::closeDatabase() {
  if (db_) db_->close();
}

std::string NSDatabase::SQL(std::string_view format, std::string_view table) {
  return fill(format, {table});
}

std::string NSDatabase::SQLInTableInItemId(std::string_view format, std::string_view table,
                                           std::string_view itemId) {
  return fill(format, {table, itemId});
}

std::string NSDatabase::SQLInParamInTable(std::string_view format, std::string_view param,
                                          std::string_view table) {
  return fill(format, {table, param});
}
