// The SQLite wrapper against a real database file.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <string>
#include <vector>

#include "Common/sqdb/SQDatabase.h"
#include "Common/sqdb/SqdbTestSupport.h"

namespace {

// Each test starts from the database at whatever path sqdbTestPath() gives, already open and
// holding an untyped two-column table t. Because SetUp uses ASSERT, a failed open or create stops
// the test before its body runs.
class SQDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The path is kept so that a test can build other paths from it, as the failed-open test does
    // by appending a directory that is never created.
    path_ = sqdbTestPath();
    db_ = SQDatabase::databaseWithPath(path_);
    ASSERT_TRUE(db_->open());
    ASSERT_TRUE(db_->executeUpdate("create table t (a, b)"));
  }

  // typeof() and quote() of the one value stored in table v.
  std::pair<std::string, std::string> stored() {
    // Reading back through typeof() and quote() shows SQLite's own storage class and literal form,
    // not a conversion made by the wrapper. The query assumes that v holds exactly one row.
    auto rs = db_->executeQuery("select typeof(x), quote(x) from v");
    EXPECT_TRUE(rs && rs->next());
    // A missing string becomes "?", which matches no expected type or quoted literal in the cases,
    // so a NULL column cannot pass by accident.
    std::pair<std::string, std::string> r{rs->stringForColumnIndex(0).value_or("?"),
                                          rs->stringForColumnIndex(1).value_or("?")};
    // Closing here keeps the result set from staying open into the next case's delete and insert.
    rs->close();
    return r;
  }

  std::string path_;
  // The fixture holds the database through a shared_ptr, so a test can drop that hold with reset()
  // while result sets it handed out still live.
  std::shared_ptr<SQDatabase> db_;
};

// Calling open on an open object keeps the same handle. Calling close twice returns true both
// times. After close, queries give nullptr and updates give false instead of touching a dead
// handle.
TEST_F(SQDatabaseTest, OpenAndCloseAreIdempotent) {
  sqlite3* handle = db_->sqliteHandle();
  EXPECT_TRUE(db_->open());
  EXPECT_EQ(db_->sqliteHandle(), handle);
  EXPECT_TRUE(db_->databaseExists());
  EXPECT_TRUE(db_->goodConnection());

  EXPECT_TRUE(db_->close());
  EXPECT_FALSE(db_->databaseExists());
  EXPECT_EQ(db_->sqliteHandle(), nullptr);
  EXPECT_TRUE(db_->close());
  EXPECT_FALSE(db_->goodConnection());
  EXPECT_EQ(db_->executeQuery("select 1"), nullptr);
  EXPECT_FALSE(db_->executeUpdate("insert into t values (1, 2)"));

  // Reopening finds what the file kept.
  EXPECT_TRUE(db_->open());
  // Table t was created in SetUp before the close, so seeing it again shows the file kept the
  // schema.
  EXPECT_TRUE(db_->tableExists("t"));
}

// A nullopt path gives a separate in-memory database, so table m is not visible through the
// file-backed db_.
TEST_F(SQDatabaseTest, NilPathIsAnInMemoryDatabase) {
  auto mem = SQDatabase::databaseWithPath(std::nullopt);
  ASSERT_TRUE(mem->open());
  EXPECT_TRUE(mem->executeUpdate("create table m (x)"));
  EXPECT_TRUE(mem->tableExists("m"));
  EXPECT_FALSE(db_->tableExists("m"));
}

TEST_F(SQDatabaseTest, AFailedOpenLeavesTheObjectClosedWithTheError) {
  // The ".missing/dir" directory is never created, so SQLite cannot create the file and reports
  // SQLITE_CANTOPEN.
  auto bad = SQDatabase::databaseWithPath(path_ + ".missing/dir/x.db");
  EXPECT_FALSE(bad->open());
  EXPECT_FALSE(bad->databaseExists());
  EXPECT_TRUE(bad->hadError());
  // The failed open still records its error code on the object for later inspection.
  EXPECT_EQ(bad->lastErrorCode(), SQLITE_CANTOPEN);
  // Not open, so a second attempt does not answer YES at once.
  EXPECT_FALSE(bad->open());
  // Statements on an object that never opened fail without reaching SQLite.
  EXPECT_FALSE(bad->executeUpdate("create table z (a)"));
}

// executeUpdate counts as success only when the step finishes. An insert finishes. A SELECT that
// produces a row stops on that row and fails. A SELECT with no matching rows finishes and
// succeeds.
TEST_F(SQDatabaseTest, UpdateSucceedsOnlyWhenTheStatementRunsToItsEnd) {
  EXPECT_TRUE(db_->executeUpdate("insert into t values (?, ?)", 1, "one"));
  // The table is empty before this insert, so the new row gets rowid 1 and exactly one row
  // changes.
  EXPECT_EQ(db_->changes(), 1);
  EXPECT_EQ(db_->lastInsertRowId(), 1);
  // A SELECT that yields a row is not an update.
  EXPECT_FALSE(db_->executeUpdate("select * from t"));
  // One that yields nothing runs to its end.
  EXPECT_TRUE(db_->executeUpdate("select * from t where a = 99"));
  // A missing table fails at prepare. Empty text also gives false.
  EXPECT_FALSE(db_->executeUpdate("insert into nosuchtable values (1)"));
  EXPECT_FALSE(db_->executeUpdate(""));
}

// Three ways to bind are shown: a positional array, a named dictionary, and trailing C++
// arguments. In the dictionary, key order does not matter: b is listed first, yet :a still gets 2.
TEST_F(SQDatabaseTest, BindsArraysDictionariesAndArgumentLists) {
  EXPECT_TRUE(db_->executeUpdateWithArgumentsInArray("insert into t values (?, ?)",
                                                     makeArray({Value(1), Value("array")})));
  EXPECT_TRUE(db_->executeUpdateWithParameterDictionary(
      "insert into t values (:a, :b)", makeDictionary({{"b", Value("dict")}, {"a", Value(2)}})));
  EXPECT_TRUE(db_->executeUpdate("insert into t values (?, ?)", 3, "list"));
  // Extra arguments are ignored.
  EXPECT_TRUE(db_->executeUpdate("insert into t values (?, ?)", 4, "extra", "ignored"));

  // Ordering by a returns the rows in insertion order 1 to 4. The fourth row shows that the
  // surplus argument "ignored" was dropped, not bound.
  auto rs = db_->executeQuery("select a, b from t order by a");
  std::vector<std::string> rows;
  while (rs->next()) {
    // stringForColumn returns an optional. Dereferencing it here relies on every row having a
    // non-null b.
    rows.push_back(std::to_string(rs->intForColumn("a")) + ":" + *rs->stringForColumn("b"));
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"1:array", "2:dict", "3:list", "4:extra"}));
}

TEST_F(SQDatabaseTest, ADictionaryMustMatchTheParameterCount) {
  // With caching on, the failed and the successful calls on the same text below reuse one cached
  // statement, so any binding left over from an earlier use would show.
  db_->setShouldCacheStatements(true);
  const char* sql = "insert into t values (:a, :b)";
  // Two keys for one parameter.
  EXPECT_FALSE(db_->executeUpdateWithParameterDictionary(
      "insert into t values (:a, 0)", makeDictionary({{"a", Value(1)}, {"b", Value(2)}})));
  // One key too few, on a statement that is then cached.
  EXPECT_FALSE(db_->executeUpdateWithParameterDictionary(sql, makeDictionary({{"a", Value(1)}})));
  // Of the four dictionary updates, only this one and the last one insert a row.
  EXPECT_TRUE(db_->executeUpdateWithParameterDictionary(
      sql, makeDictionary({{"a", Value(5)}, {"b", Value(6)}})));
  // A key naming no parameter is skipped; the other still binds, and the skipped parameter
  // does not keep the value of the statement's previous use.
  EXPECT_TRUE(db_->executeUpdateWithParameterDictionary(
      sql, makeDictionary({{"zz", Value(7)}, {"b", Value(2)}})));
  // Ordering by b gives the row with b = 2 first, then the row (5, 6). A NULL a in the first row
  // shows that the 5 bound on the earlier use was cleared.
  auto rs = db_->executeQuery("select a, b from t order by b");
  ASSERT_TRUE(rs->next());
  EXPECT_TRUE(rs->columnIsNull("a"));
  EXPECT_EQ(rs->intForColumn("b"), 2);
  ASSERT_TRUE(rs->next());
  EXPECT_EQ(rs->intForColumn("a"), 5);
  EXPECT_FALSE(rs->next());
  // An empty dictionary for one named parameter is a count mismatch, so the query is refused and
  // returns nullptr.
  EXPECT_EQ(db_->executeQueryWithParameterDictionary("select :x", makeDictionary()), nullptr);
}

TEST_F(SQDatabaseTest, TooFewArgumentsRefuseTheStatement) {
  // Missing positional arguments refuse the statement. The format path below behaves differently:
  // there a missing argument binds NULL.
  EXPECT_FALSE(db_->executeUpdate("insert into t values (?, ?)", 1));
  EXPECT_FALSE(
      db_->executeUpdateWithArgumentsInArray("insert into t values (?, ?)", makeArray({Value(1)})));
  EXPECT_EQ(db_->executeQuery("select ?"), nullptr);
  // The count is still 0, which confirms that neither refused insert wrote a row.
  EXPECT_EQ(db_->intForQuery("select count(*) from t"), 0);
}

TEST_F(SQDatabaseTest, ValueKindsAreStoredAsTheirSQLiteTypes) {
  ASSERT_TRUE(db_->executeUpdate("create table v (x)"));
  // name labels the trace, type is the expected typeof() result, and quoted is the expected
  // quote() text.
  struct Case {
    const char* name;
    Value value;
    const char* type;
    const char* quoted;
  };
  // Worked values: ULLONG_MAX is stored as the signed 64-bit integer -1. A char 5 is stored as 1,
  // like a flag. A date is stored as a real that keeps its .25 fraction. quote() doubles the
  // single quotes inside text. An array is stored as the text of its description, with newlines
  // and four-space indents.
  const Case cases[] = {
      {"YES", Value(true), "integer", "1"},
      {"NO", Value(false), "integer", "0"},
      {"char 5 as a flag", Value::character(5), "integer", "1"},
      {"int", Value(-42), "integer", "-42"},
      {"64-bit", Value(5000000000LL), "integer", "5000000000"},
      {"unsigned max", Value(ULLONG_MAX), "integer", "-1"},
      {"double", Value(3.5), "real", "3.5"},
      {"date", Value::date(1386381600.25), "real", "1386381600.25"},
      {"text", Value("中文 'q'"), "text", "'中文 ''q'''"},
      {"data", Value::data(std::string("\x01\x00\xff", 3)), "blob", "X'0100FF'"},
      {"empty data", Value::data(""), "blob", "X''"},
      {"nil", Value(), "null", "NULL"},
      {"NSNull", Value::null(), "null", "NULL"},
      {"array", Value::arrayOf({Value(1), Value("a")}), "text", "'(\n    1,\n    a\n)'"},
  };
  // SCOPED_TRACE tags each failure with the case name. The ASSERTs stop the loop at the first case
  // whose delete or insert fails.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing v first keeps it at one row, which stored() relies on.
    ASSERT_TRUE(db_->executeUpdate("delete from v"));
    ASSERT_TRUE(db_->executeUpdate("insert into v values (?)", c.value));
    auto [type, quoted] = stored();
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(quoted, c.quoted);
  }
}

// extractSQL turns a printf-like format into SQL with ? placeholders plus a list of values,
// without touching the database.
TEST_F(SQDatabaseTest, FormatConversionsBecomeParameters) {
  struct Case {
    const char* format;
    std::vector<SQFormatArg> args;
    const char* sql;
    std::vector<Value> values;
  };
  const char* text = "txt";
  // Worked values: %% becomes a literal %. %c and %s both bind text, so 'A' binds as "A". %g binds
  // 0.1 as it looks after passing through float, unlike %f. %hu turns 65535 into 65535. An unknown
  // conversion loses only its %, and a trailing lone % vanishes.
  const Case cases[] = {
      {"a = %d and b = %@", {5, Value("x")}, "a = ? and b = ?", {Value(5), Value("x")}},
      {"'100%%'", {}, "'100%'", {}},
      {"%D %i %u %U", {1, 2, 3u, 4u}, "? ? ? ?", {Value(1), Value(2), Value(3), Value(4)}},
      {"%c%s", {'A', text}, "??", {Value("A"), Value("txt")}},
      {"%f %g", {0.1, 0.1}, "? ?", {Value(0.1), Value(double(0.1f))}},
      {"%hi %hu", {short(-2), 65535}, "? ?", {Value(-2), Value(65535)}},
      {"%ld %lu", {-3L, 7UL}, "? ?", {Value(-3L), Value(7UL)}},
      {"%lld %llu %qi %qu",
       {-4LL, 8ULL, -5LL, 9ULL},
       "? ? ? ?",
       {Value(-4LL), Value(8ULL), Value(-5LL), Value(9ULL)}},
      // Characters outside the table are copied with the percent sign dropped.
      {"%hx %qx %lx %llx %z", {}, "hx qx lx llx z", {}},
      {"x%", {}, "x", {}},
      // A missing argument binds NULL.
      {"%@", {}, "?", {Value()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    std::string sql;
    std::vector<Value> values;
    SQDatabase::extractSQL(c.format, c.args, sql, values);
    EXPECT_EQ(sql, c.sql);
    // This is an ASSERT so that the loop below never indexes past the end of either vector.
    ASSERT_EQ(values.size(), c.values.size());
    for (size_t i = 0; i < values.size(); ++i) {
      // The kind is checked on its own, so a value that isEqual accepts but that has the wrong
      // kind still fails.
      EXPECT_EQ(values[i].kind(), c.values[i].kind()) << i;
      EXPECT_TRUE(values[i].isEqual(c.values[i])) << i << ": " << values[i].description();
    }
  }
}

TEST_F(SQDatabaseTest, FormatFormsRunEndToEnd) {
  EXPECT_TRUE(db_->executeUpdateWithFormat("insert into t values (%d, %@)", 5, "five"));
  auto rs = db_->executeQueryWithFormat("select b, '100%%' from t where a = %d", 5);
  ASSERT_TRUE(rs);
  // query() shows the rewritten text: %d became ? and %% became a literal % inside the SQL string.
  EXPECT_EQ(rs->query(), "select b, '100%' from t where a = ?");
  ASSERT_TRUE(rs->next());
  EXPECT_EQ(rs->stringForColumnIndex(0), "five");
  EXPECT_EQ(rs->stringForColumnIndex(1), "100%");
}

TEST_F(SQDatabaseTest, ErrorsAreKeptOnTheConnection) {
  // A failed prepare returns nullptr and leaves the SQLite code and message on the connection.
  // lastError() wraps them in an NSError with the "SQDatabase" domain.
  auto rs = db_->executeQuery("selec nonsense");
  EXPECT_EQ(rs, nullptr);
  EXPECT_TRUE(db_->hadError());
  EXPECT_EQ(db_->lastErrorCode(), SQLITE_ERROR);
  EXPECT_NE(db_->lastErrorMessage().find("syntax error"), std::string::npos);
  NSErrorPtr err = db_->lastError();
  EXPECT_EQ(err->domain(), "SQDatabase");
  EXPECT_EQ(err->code(), SQLITE_ERROR);
  EXPECT_EQ(err->localizedDescription(), db_->lastErrorMessage());

  NSErrorPtr updateErr;
  // update() reports through an NSError out-parameter, not through the connection's last-error
  // state alone.
  EXPECT_FALSE(db_->update("insert into nowhere values (?)", &updateErr, 1));
  ASSERT_TRUE(updateErr);
  EXPECT_EQ(updateErr->domain(), "SQDatabase");
  EXPECT_NE(updateErr->localizedDescription().find("no such table"), std::string::npos);

  // A row or the end of the rows is not an error.
  ASSERT_TRUE(db_->executeUpdate("insert into t values (1, 2)"));
  rs = db_->executeQuery("select * from t");
  ASSERT_TRUE(rs->next());
  EXPECT_FALSE(db_->hadError());
  // After the only row is read, hasAnotherRow is still true until the next call to next() reaches
  // the end.
  EXPECT_TRUE(rs->hasAnotherRow());
  EXPECT_FALSE(rs->next());
  EXPECT_FALSE(db_->hadError());
}

TEST_F(SQDatabaseTest, SchemaQuestionsIgnoreCase) {
  // Name lookups ignore case. Note the argument order: columnExists takes the column first, while
  // columnExistsColumnName takes the table first.
  ASSERT_TRUE(db_->executeUpdate("create table MyTable (SomeColumn TEXT, other)"));
  EXPECT_TRUE(db_->tableExists("MyTable"));
  EXPECT_TRUE(db_->tableExists("mytable"));
  EXPECT_TRUE(db_->tableExists("MYTABLE"));
  EXPECT_FALSE(db_->tableExists("MyTable2"));
  EXPECT_TRUE(db_->columnExists("somecolumn", "MYTABLE"));
  EXPECT_TRUE(db_->columnExistsColumnName("mytable", "OTHER"));
  EXPECT_FALSE(db_->columnExists("nothere", "mytable"));
  // None of the lookups above leaves a result set open behind it.
  EXPECT_FALSE(db_->hasOpenResultSets());

  std::vector<std::string> names;
  // The schema rows come back with MyTable before t, read from the "name" column.
  auto schema = db_->getSchema();
  while (schema->next()) names.push_back(*schema->stringForColumn("name"));
  EXPECT_EQ(names, (std::vector<std::string>{"MyTable", "t"}));

  // A table name cannot break out of its quotes.
  auto rs = db_->getTableSchema("t'); drop table t; --");
  // The hostile name still prepares and returns no rows. Table t surviving shows the text after
  // the quote never ran as SQL.
  ASSERT_TRUE(rs);
  EXPECT_FALSE(rs->next());
  EXPECT_TRUE(db_->tableExists("t"));
}

TEST_F(SQDatabaseTest, OneValueQueries) {
  ASSERT_TRUE(db_->executeUpdate("create table q (s, i, d, blob, at)"));
  // 5000000000 needs more than 32 bits. longForQuery returns it whole, and boolForQuery reads it
  // as true.
  ASSERT_TRUE(db_->executeUpdate("insert into q values (?, ?, ?, ?, ?)", "text", 5000000000LL, 2.5,
                                 Value::data("xyz"), Value::date(1000.5)));
  EXPECT_EQ(db_->stringForQuery("select s from q where i = ?", 5000000000LL), "text");
  EXPECT_EQ(db_->longForQuery("select i from q"), 5000000000L);
  EXPECT_EQ(db_->intForQuery("select 7"), 7);
  EXPECT_TRUE(db_->boolForQuery("select i from q"));
  EXPECT_DOUBLE_EQ(db_->doubleForQuery("select d from q"), 2.5);
  EXPECT_EQ(db_->dataForQuery("select blob from q")->bytes, "xyz");
  EXPECT_DOUBLE_EQ(db_->dateForQuery("select at from q")->secondsSince1970, 1000.5);
  // No row: nil or 0.
  EXPECT_EQ(db_->stringForQuery("select s from q where 0"), std::nullopt);
  EXPECT_EQ(db_->intForQuery("select i from q where 0"), 0);
  EXPECT_EQ(db_->dataForQuery("select blob from q where 0"), std::nullopt);
  EXPECT_FALSE(db_->hasOpenResultSets());
}

TEST_F(SQDatabaseTest, ValidateSQL) {
  NSErrorPtr err;
  // validateSQL only prepares the text. Its error uses NSCocoaErrorDomain, unlike the "SQDatabase"
  // domain used elsewhere.
  EXPECT_TRUE(db_->validateSQL("select * from t", &err));
  EXPECT_FALSE(err);
  EXPECT_FALSE(db_->validateSQL("select * from nowhere", &err));
  ASSERT_TRUE(err);
  EXPECT_EQ(err->domain(), NSCocoaErrorDomain);
  EXPECT_EQ(err->code(), SQLITE_ERROR);
}

TEST_F(SQDatabaseTest, TransactionsCommitAndRollBack) {
  // inTransaction follows begin, rollback and commit. The rolled-back row 1 is gone and the
  // committed row 2 remains.
  EXPECT_TRUE(db_->beginTransaction());
  EXPECT_TRUE(db_->inTransaction());
  EXPECT_TRUE(db_->executeUpdate("insert into t values (1, 1)"));
  EXPECT_TRUE(db_->rollback());
  EXPECT_FALSE(db_->inTransaction());
  EXPECT_EQ(db_->intForQuery("select count(*) from t"), 0);

  EXPECT_TRUE(db_->beginDeferredTransaction());
  EXPECT_TRUE(db_->executeUpdate("insert into t values (2, 2)"));
  EXPECT_TRUE(db_->commit());
  EXPECT_FALSE(db_->inTransaction());
  // A commit with no transaction fails and leaves the flag alone.
  EXPECT_FALSE(db_->commit());
  // The count is 1 because only the committed row 2 remains.
  EXPECT_EQ(db_->intForQuery("select count(*) from t"), 1);
}

TEST_F(SQDatabaseTest, SavePoints) {
  NSErrorPtr err;
  // A quote in the name is doubled rather than ending the name.
  EXPECT_TRUE(db_->startSavePointWithName("it's", &err));
  EXPECT_TRUE(db_->executeUpdate("insert into t values (1, 1)"));
  EXPECT_TRUE(db_->rollbackToSavePointWithName("it's", &err));
  EXPECT_TRUE(db_->releaseSavePointWithName("it's", &err));
  EXPECT_FALSE(err);
  EXPECT_EQ(db_->intForQuery("select count(*) from t"), 0);
  // Releasing a savepoint that was never started fails with a "SQDatabase" error.
  EXPECT_FALSE(db_->releaseSavePointWithName("never", &err));
  ASSERT_TRUE(err);
  EXPECT_EQ(err->domain(), "SQDatabase");

  // inSavePoint returns a null error when its block succeeds. Setting *rollback undoes the block's
  // work, so row 2 stays and row 3 does not.
  EXPECT_EQ(db_->inSavePoint([&](bool*) { db_->executeUpdate("insert into t values (2, 2)"); }),
            nullptr);
  EXPECT_EQ(db_->inSavePoint([&](bool* rollback) {
    db_->executeUpdate("insert into t values (3, 3)");
    *rollback = true;
  }),
            nullptr);
  // The rolled-back savepoint does not leave a transaction open behind it: what follows is
  // committed and survives a reopen.
  EXPECT_NE(sqlite3_get_autocommit(db_->sqliteHandle()), 0);
  EXPECT_TRUE(db_->executeUpdate("insert into t values (4, 4)"));
  // The close and reopen prove that rows 2 and 4 reached the file, while rows 1 and 3 were undone.
  ASSERT_TRUE(db_->close());
  ASSERT_TRUE(db_->open());
  std::vector<int> rows;
  auto rs = db_->executeQuery("select a from t order by a");
  while (rs->next()) rows.push_back(rs->intForColumnIndex(0));
  EXPECT_EQ(rows, (std::vector<int>{2, 4}));
}

TEST_F(SQDatabaseTest, ANestedExecuteIsRefused) {
  ASSERT_TRUE(db_->executeUpdate("insert into t values (1, 1)"));
  bool innerRefused = false;
  int64_t innerRowId = -1;
  // The function calls back into the same connection while the outer update is stepping. The
  // nested query and update are both refused. lastInsertRowId also answers 0 there, even though
  // the earlier insert made rowid 1.
  db_->makeFunctionNamed("reenter", 0, [&](sqlite3_context* context, int, sqlite3_value**) {
    innerRefused = db_->executeQuery("select 1") == nullptr &&
                   !db_->executeUpdate("insert into t values (9, 9)");
    innerRowId = db_->lastInsertRowId();
    sqlite3_result_int(context, 42);
  });
  // The outer update still finishes and sets b to 42. The count stays 1, which shows row 9 was
  // never inserted.
  EXPECT_TRUE(db_->executeUpdate("update t set b = reenter()"));
  EXPECT_TRUE(innerRefused);
  EXPECT_EQ(innerRowId, 0);
  EXPECT_EQ(db_->intForQuery("select b from t"), 42);
  EXPECT_EQ(db_->intForQuery("select count(*) from t"), 1);
}

TEST_F(SQDatabaseTest, UserFunctionsReceiveTheirArguments) {
  // makeFunctionNamed registers a lambda as a SQL function, so twice(21) gives 42.
  db_->makeFunctionNamed("twice", 1, [](sqlite3_context* context, int argc, sqlite3_value** argv) {
    sqlite3_result_int64(context, argc == 1 ? 2 * sqlite3_value_int64(argv[0]) : -1);
  });
  // An exception thrown inside a function becomes a statement error. next() returns false, and the
  // exception's text appears in lastErrorMessage.
  db_->makeFunctionNamed("boom", 0, [](sqlite3_context*, int, sqlite3_value**) {
    throw std::runtime_error("boom failed");
  });
  EXPECT_EQ(db_->longForQuery("select twice(?)", 21), 42);
  EXPECT_EQ(db_->executeQuery("select boom()")->next(), false);
  EXPECT_NE(db_->lastErrorMessage().find("boom failed"), std::string::npos);
}

TEST_F(SQDatabaseTest, TheStatementCacheReusesOneStatementPerText) {
  db_->setShouldCacheStatements(true);
  const char* sql = "insert into t values (?, ?)";
  // All three inserts run on one cached statement for this text, so its useCount is 3.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(db_->executeUpdate(sql, i, "x"));
  auto statement = db_->cachedStatementForQuery(sql);
  ASSERT_TRUE(statement);
  EXPECT_EQ(statement->useCount(), 3);
  EXPECT_EQ(statement->query(), sql);
  EXPECT_NE(statement->description().find("3 hit(s) for query insert"), std::string::npos);
  // Bindings of an earlier use never leak into the next one.
  ASSERT_TRUE(db_->executeUpdate("insert into t (a) values (?)", 10));
  // This second use of the cached text binds NULL where the first bound 10. A count of 1 NULL a
  // shows the 10 was not carried over.
  ASSERT_TRUE(db_->executeUpdate("insert into t (a) values (?)", Value()));
  EXPECT_EQ(db_->intForQuery("select count(*) from t where a is null"), 1);

  // Clearing the cache finalizes the statements. The statement object held here stays alive but
  // its handle becomes nullptr.
  db_->clearCachedStatements();
  EXPECT_TRUE(db_->cachedStatements().empty());
  EXPECT_EQ(statement->statement(), nullptr);
  EXPECT_EQ(db_->cachedStatementForQuery(sql), nullptr);
  ASSERT_TRUE(db_->executeUpdate(sql, 4, "x"));
  ASSERT_TRUE(db_->cachedStatementForQuery(sql));
  // Setting an empty cache drops the entry just as clearing does. With caching off, the next
  // update stores nothing.
  db_->setCachedStatements({});
  EXPECT_EQ(db_->cachedStatementForQuery(sql), nullptr);
  db_->setShouldCacheStatements(false);
  ASSERT_TRUE(db_->executeUpdate(sql, 5, "y"));
  EXPECT_TRUE(db_->cachedStatements().empty());
}

TEST_F(SQDatabaseTest, ACachedUpdateKeepsNoHoldOnTheTextsAndDataItWasGiven) {
  // The update reads its arguments in place; the statement kept for the next use must not
  // point at them once they are gone.
  db_->setShouldCacheStatements(true);
  const char* sql = "insert into t values (?, ?)";
  // The string and data are temporaries, destroyed when this statement ends, while the statement
  // stays cached.
  ASSERT_TRUE(db_->executeUpdate(sql, std::string(300, 'x'), Value::data(std::string(200, 'y'))));
  auto statement = db_->cachedStatementForQuery(sql);
  ASSERT_TRUE(statement);
  char* expanded = sqlite3_expanded_sql(statement->statement());
  ASSERT_NE(expanded, nullptr);
  // Both parameters expand to NULL, so the bindings were cleared after the run. The next query
  // shows the values were still stored whole.
  EXPECT_EQ(std::string(expanded), "insert into t values (NULL, NULL)");
  sqlite3_free(expanded);
  EXPECT_EQ(db_->intForQuery("select count(*) from t where a = ? and length(b) = 200",
                             std::string(300, 'x')),
            1);
}

TEST_F(SQDatabaseTest, TwoOpenResultSetsOfOneCachedTextKeepTheirOwnPlace) {
  db_->setShouldCacheStatements(true);
  for (int i = 1; i <= 3; ++i) ASSERT_TRUE(db_->executeUpdate("insert into t values (?, ?)", i, i));
  const char* sql = "select a from t where a >= ? order by a";
  auto first = db_->executeQuery(sql, 1);
  ASSERT_TRUE(first->next());
  EXPECT_EQ(first->intForColumnIndex(0), 1);

  // The cached statement is busy under the first result set, so the second query gets its own
  // statement and each keeps its own place.
  auto second = db_->executeQuery(sql, 2);
  ASSERT_TRUE(second);
  EXPECT_NE(second->statement(), first->statement());
  std::vector<int> secondRows;
  while (second->next()) secondRows.push_back(second->intForColumnIndex(0));
  EXPECT_EQ(secondRows, (std::vector<int>{2, 3}));

  std::vector<int> firstRows;
  while (first->next()) firstRows.push_back(first->intForColumnIndex(0));
  EXPECT_EQ(firstRows, (std::vector<int>{2, 3}));

  // Both closed: the cached statement serves the next query again.
  auto cached = db_->cachedStatementForQuery(sql);
  auto third = db_->executeQuery(sql, 3);
  EXPECT_EQ(third->statement(), cached);
  ASSERT_TRUE(third->next());
  EXPECT_EQ(third->intForColumnIndex(0), 3);
}

TEST_F(SQDatabaseTest, AResultSetLetsGoOfItsStatementWhenDestroyed) {
  db_->setShouldCacheStatements(true);
  ASSERT_TRUE(db_->executeUpdate("insert into t values (1, 1)"));
  const char* sql = "select a from t";
  std::shared_ptr<SQStatement> statement;
  {
    auto rs = db_->executeQuery(sql);
    ASSERT_TRUE(rs->next());
    // The result set hands out its statement through a shared_ptr, which keeps the object alive
    // after the result set is destroyed.
    statement = rs->statement();
    EXPECT_TRUE(db_->hasOpenResultSets());
  }
  EXPECT_FALSE(db_->hasOpenResultSets());
  // Destroying the result set released the statement, so the drop below is not held up by a read
  // still in progress.
  EXPECT_FALSE(statement->inUse());
  // Not left mid-read: a write after it is not blocked and the statement is reused.
  EXPECT_TRUE(db_->executeUpdate("drop table t"));
  EXPECT_FALSE(db_->tableExists("t"));
}

TEST_F(SQDatabaseTest, ClosingTheDatabaseClosesItsResultSets) {
  ASSERT_TRUE(db_->executeUpdate("insert into t values (1, 1)"));
  ASSERT_TRUE(db_->executeUpdate("insert into t values (2, 2)"));
  db_->setShouldCacheStatements(true);
  auto rs = db_->executeQuery("select * from t");
  ASSERT_TRUE(rs->next());
  // A caller may even keep the statement itself.
  auto kept = rs->statement();
  // Closing the connection ends every result set and the statements they use. rs loses its parent,
  // and even a statement kept by the caller has a nullptr handle.
  EXPECT_TRUE(db_->close());
  EXPECT_FALSE(db_->hasOpenResultSets());
  EXPECT_FALSE(rs->next());
  EXPECT_EQ(rs->parentDB(), nullptr);
  EXPECT_EQ(kept->statement(), nullptr);

  // The database can go before the result sets it handed out.
  ASSERT_TRUE(db_->open());
  auto orphan = db_->executeQuery("select * from t");
  ASSERT_TRUE(orphan->next());
  // Resetting the fixture's only hold destroys the database. The orphaned result set then answers
  // false, and close still runs on it.
  db_.reset();
  EXPECT_FALSE(orphan->next());
  orphan->close();
}

}  // namespace
