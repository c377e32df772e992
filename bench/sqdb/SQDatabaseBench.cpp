// 100,000 rows written in one transaction with a cached statement and read back, through the
// wrapper and through the plain SQLite C interface, on real database files, the two interleaved
// in one run (support/SideBySide.h: the counters are the wrapper's time over the plain
// interface's).  The wrapper is meant to stay within 1.2 times the plain interface (the aim of
// both).
// Peer: the plain C interface runs the same statements, prepared once, on a file of its own in
// the same folder with the same settings, binding the text it keeps alive until the step as
// static (no copy), so the gap is the wrapper's own work per row.  Both sides must read the same
// sum in every iteration; after the timing the files each side wrote last, and the rows each
// side read last (kept as it read them), must hold exactly the rows the benchmark wrote: their
// REAL values are ones a float cannot hold (tenths, thirds, near the largest and the smallest
// doubles, of either sign), so that one kept or read at less than a double's precision shows.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <bit>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Common/sqdb/SQDatabase.h"
#include "support/Aims.h"
#include "support/BenchMode.h"
#include "support/SideBySide.h"
#include "support/WrongResult.h"

namespace {

constexpr int kRows = 100000;

// The run's own folder, removed when the program ends.
struct BenchFolder {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("zept-sqdb-bench-" + std::to_string(getpid()));
  BenchFolder() { std::filesystem::create_directories(dir); }
  ~BenchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

std::string benchPath(const char* name) {
  static BenchFolder folder;
  return (folder.dir / name).string();
}

void removeDatabase(const std::string& path) {
  std::filesystem::remove(path);
  std::filesystem::remove(path + "-journal");
}

std::string nameOf(int i) {
  return "row name " + std::to_string(i);
}

// The REAL of a row: none of them survives a float's rounding (1e300 overflows one).
double scoreOf(int i) {
  switch (i % 4) {
    case 0:
      return i * 0.1;
    case 1:
      return i / 3.0;
    case 2:
      return 1e300 / (i + 1);
    default:
      return -2.5e-7 * i;
  }
}

// A row of the table.
struct Row {
  int64_t id = 0;
  std::string name;
  double score = 0;
  bool operator==(const Row&) const = default;
};

std::string shownRow(const Row& row) {
  return "(" + std::to_string(row.id) + ", \"" + zeptbench::shownBytes(row.name) + "\", " +
         zeptbench::shownNumber(row.score, 17) + ")";
}

// The rows both sides write, as the benchmark makes them.
const std::vector<Row>& expectedRows() {
  static const std::vector<Row> rows = [] {
    std::vector<Row> out;
    for (int i = 0; i < kRows; ++i) out.push_back({i, nameOf(i), scoreOf(i)});
    return out;
  }();
  return rows;
}

// The table's rows in the order they were written, read through the plain interface.
std::vector<Row> tableRows(const std::string& path) {
  std::vector<Row> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "select id, name, score from t order by rowid", -1, &stmt, nullptr);
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
      rows.push_back({sqlite3_column_int64(stmt, 0),
                      std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)),
                                  size_t(sqlite3_column_bytes(stmt, 1))),
                      sqlite3_column_double(stmt, 2)});
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return rows;
}

void BM_InsertWrapperOverPlain(benchmark::State& state) {
  const std::string wrapperPath = benchPath("insert-wrapper.db");
  const std::string plainPath = benchPath("insert-plain.db");
  std::optional<SQDatabase> wrapper;
  sqlite3* plain = nullptr;
  auto closeBoth = [&] {
    if (wrapper) wrapper->close();
    wrapper.reset();
    sqlite3_close(plain);
    plain = nullptr;
  };
  // A new file with an empty table for the side that comes next.
  auto prepare = [&](bool wrapperNext) {
    closeBoth();
    if (wrapperNext) {
      removeDatabase(wrapperPath);
      wrapper.emplace(wrapperPath);
      wrapper->open();
      wrapper->setShouldCacheStatements(true);
      wrapper->executeUpdate("create table t (id INTEGER, name TEXT, score REAL)");
    } else {
      removeDatabase(plainPath);
      sqlite3_open(plainPath.c_str(), &plain);
      sqlite3_exec(plain, "create table t (id INTEGER, name TEXT, score REAL)", nullptr, nullptr,
                   nullptr);
    }
  };
  zeptbench::sideBySide(
      state,
      [&] {
        int written = 0;
        wrapper->beginTransaction();
        for (int i = 0; i < kRows; ++i)
          written +=
              wrapper->executeUpdate("insert into t values (?, ?, ?)", i, nameOf(i), scoreOf(i));
        return wrapper->commit() ? written : -1;
      },
      [&] {
        int written = 0;
        sqlite3_exec(plain, "begin exclusive transaction", nullptr, nullptr, nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(plain, "insert into t values (?, ?, ?)", -1, &stmt, nullptr);
        for (int i = 0; i < kRows; ++i) {
          std::string name = nameOf(i);
          sqlite3_bind_int64(stmt, 1, i);
          sqlite3_bind_text(stmt, 2, name.data(), int(name.size()), SQLITE_STATIC);
          sqlite3_bind_double(stmt, 3, scoreOf(i));
          written += sqlite3_step(stmt) == SQLITE_DONE;
          sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        return sqlite3_exec(plain, "commit transaction", nullptr, nullptr, nullptr) == SQLITE_OK
                   ? written
                   : -1;
      },
      prepare);
  closeBoth();
  // The files of the last iteration hold the rows written, each side's.
  if (state.iterations() &&
      !zeptbench::failOnWrongResult(
          state, zeptbench::differingItems("rows of the wrapper's file", expectedRows(),
                                           tableRows(wrapperPath), shownRow)))
    zeptbench::failOnWrongResult(
        state, zeptbench::differingItems("rows of the plain interface's file", expectedRows(),
                                         tableRows(plainPath), shownRow));
  state.SetItemsProcessed(state.iterations() * kRows);
  removeDatabase(wrapperPath);
  removeDatabase(plainPath);
}

// A file of kRows rows shared by both readers.
const std::string& readPath() {
  static const std::string path = [] {
    std::string p = benchPath("read.db");
    removeDatabase(p);
    SQDatabase db(p);
    db.open();
    db.setShouldCacheStatements(true);
    db.executeUpdate("create table t (id INTEGER, name TEXT, score REAL)");
    db.beginTransaction();
    for (int i = 0; i < kRows; ++i) {
      db.executeUpdate("insert into t values (?, ?, ?)", i, nameOf(i), scoreOf(i));
    }
    db.commit();
    return p;
  }();
  return path;
}

// What a side's read answers: the sum of the rows it read (a REAL counted by its bits, which any
// rounding changes), and the rows themselves, which say where two sums part.
struct ReadSum {
  uint64_t sum = 0;
  const std::vector<Row>* rows = nullptr;
  bool operator==(const ReadSum& other) const { return sum == other.sum; }
  friend std::string differenceOf(const ReadSum& ours, const ReadSum& peer) {
    return zeptbench::differingItems("the wrapper's rows beside the plain interface's", *peer.rows,
                                     *ours.rows, shownRow);
  }
};

void BM_ReadWrapperOverPlain(benchmark::State& state) {
  SQDatabase wrapper(readPath());
  wrapper.open();
  wrapper.setShouldCacheStatements(true);
  sqlite3* plain = nullptr;
  sqlite3_open(readPath().c_str(), &plain);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(plain, "select id, name, score from t", -1, &stmt, nullptr);
  // Each side keeps the rows it read (into rows made before the timing) for the check after
  // it, and answers their sum.
  std::vector<Row> wrapperRows(kRows), plainRows(kRows);
  zeptbench::sideBySide(
      state,
      [&] {
        uint64_t sum = 0;
        size_t i = 0;
        auto rs = wrapper.executeQuery("select id, name, score from t");
        while (rs->next() && i < wrapperRows.size()) {
          Row& row = wrapperRows[i++];
          row.id = rs->longLongIntForColumnIndex(0);
          sum += uint64_t(row.id);
          std::optional<std::string> name = rs->stringForColumnIndex(1);
          sum += name->size();
          row.name = std::move(*name);
          row.score = rs->doubleForColumnIndex(2);
          sum += std::bit_cast<uint64_t>(row.score);
        }
        wrapperRows.resize(i);
        return ReadSum{sum, &wrapperRows};
      },
      [&] {
        uint64_t sum = 0;
        size_t i = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW && i < plainRows.size()) {
          Row& row = plainRows[i++];
          row.id = sqlite3_column_int64(stmt, 0);
          sum += uint64_t(row.id);
          std::string name(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)),
                           size_t(sqlite3_column_bytes(stmt, 1)));
          sum += name.size();
          row.name = std::move(name);
          row.score = sqlite3_column_double(stmt, 2);
          sum += std::bit_cast<uint64_t>(row.score);
        }
        sqlite3_reset(stmt);
        plainRows.resize(i);
        return ReadSum{sum, &plainRows};
      });
  sqlite3_finalize(stmt);
  sqlite3_close(plain);
  // The rows of the last read of each side are those written.
  if (!zeptbench::failOnWrongResult(
          state, zeptbench::differingItems("rows the wrapper read", expectedRows(), wrapperRows,
                                           shownRow)))
    zeptbench::failOnWrongResult(
        state, zeptbench::differingItems("rows the plain interface read", expectedRows(), plainRows,
                                         shownRow));
  state.SetItemsProcessed(state.iterations() * kRows);
}

const zeptbench::Aims kSQDatabaseAims{
    {"BM_InsertWrapperOverPlain", "wall_ratio", zeptbench::atMost(1.2)},
    {"BM_ReadWrapperOverPlain", "wall_ratio", zeptbench::atMost(1.2)},
};

BENCHMARK(BM_InsertWrapperOverPlain)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(zeptbench::minTime(3.0));
BENCHMARK(BM_ReadWrapperOverPlain)->Unit(benchmark::kMillisecond)->MinTime(zeptbench::minTime(2.0));

}  // namespace
