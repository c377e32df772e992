// Opens the application's database file under <Library>/Config, and formats the tables' SQL.
// The file keeps the layout version of its tables (PRAGMA user_version): the first opening of a
// file in a start brings its tables from an older layout up to today's (TableLayouts.h), keeping
// their rows, before any table is read.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "Common/sqdb/SQDatabase.h"

class NSDatabase {
 public:
  // The layout version of today's tables.  A layout that changes (a column added) comes with a
  // new version and the step that brings the version before it up.
  static constexpr int kTablesVersion = 1;

  NSDatabase() = default;
  ~NSDatabase();
  NSDatabase(const NSDatabase&) = delete;
  NSDatabase& operator=(const NSDatabase&) = delete;

  // The file named by the bundle's "KastelDBName" text.
  bool initDatabase();
  // Opens (creating when missing) the named file; an empty name means the default file.
  // Statement caching is on for the connection.
  bool initDatabase(std::string_view name);
  std::shared_ptr<SQDatabase> getDatabase() const { return db_; }
  void closeDatabase();

  // "<Library>/Config/<name>", with the default name for an empty one.
  static std::string databasePath(std::string_view name = {});

  // The format with its "%@" filled by the table name.
  static std::string SQL(std::string_view format, std::string_view table);
  // Filled with the table, then the key column.
  static std::string SQLInTableInItemId(std::string_view format, std::string_view table,
                                        std::string_view itemId);
  // Filled with the table, then the parameters.
  static std::string SQLInParamInTable(std::string_view format, std::string_view param,
                                       std::string_view table);

 private:
  std::shared_ptr<SQDatabase> db_;
};
