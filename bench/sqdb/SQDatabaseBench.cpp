// 100,000 rows written in one transaction with a cached statement and read back, through the
// wrapper and through the plain SQLite C interface, on real database files, the two interleaved
// in one run (support/SideBySide.h: the counters are the wrapper's time over the plain
// interface's).  The wrapper is meant to stay within 1.2 times the plain interface.
// Peer: the plain C interface runs the same statements, prepared once, on a file of its own in
// the same folder with the same settings, binding the text it keeps alive until the step as
// static (no copy), so the gap is the wrapper's own work per row.  Both sides must write the
// same rows (the two files' contents are compared after the run) and read the same sum.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "Common/sqdb/SQDatabase.h"
#include "support/BenchMode.h"
#include "support/SideBySide.h"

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

// A digest of the table's rows, read through the plain interface: equal files give equal
// digests.
uint64_t tableDigest(const std::string& path) {
  sqlite3* db = nullptr;
  uint64_t digest = 1469598103934665603ull;
  if (sqlite3_open(path.c_str(), &db) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "select id, name, score from t order by rowid", -1, &stmt, nullptr);
    auto mix = [&](const void* bytes, size_t n) {
      for (size_t i = 0; i < n; ++i)
        digest = (digest ^ static_cast<const unsigned char*>(bytes)[i]) * 1099511628211ull;
    };
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
      int64_t id = sqlite3_column_int64(stmt, 0);
      double score = sqlite3_column_double(stmt, 2);
      mix(&id, sizeof id);
      mix(sqlite3_column_text(stmt, 1), size_t(sqlite3_column_bytes(stmt, 1)));
      mix(&score, sizeof score);
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return digest;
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
              wrapper->executeUpdate("insert into t values (?, ?, ?)", i, nameOf(i), i * 0.5);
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
          sqlite3_bind_double(stmt, 3, i * 0.5);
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
  if (state.iterations() && tableDigest(wrapperPath) != tableDigest(plainPath))
    state.SkipWithError("the two files hold different rows");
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
      db.executeUpdate("insert into t values (?, ?, ?)", i, nameOf(i), i * 0.5);
    }
    db.commit();
    return p;
  }();
  return path;
}

void BM_ReadWrapperOverPlain(benchmark::State& state) {
  SQDatabase wrapper(readPath());
  wrapper.open();
  wrapper.setShouldCacheStatements(true);
  sqlite3* plain = nullptr;
  sqlite3_open(readPath().c_str(), &plain);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(plain, "select id, name, score from t", -1, &stmt, nullptr);
  zeptbench::sideBySide(
      state,
      [&] {
        int64_t sum = 0;
        auto rs = wrapper.executeQuery("select id, name, score from t");
        while (rs->next()) {
          sum += rs->longLongIntForColumnIndex(0);
          std::optional<std::string> name = rs->stringForColumnIndex(1);
          sum += int64_t(name->size());
          sum += int64_t(rs->doubleForColumnIndex(2));
        }
        return sum;
      },
      [&] {
        int64_t sum = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
          sum += sqlite3_column_int64(stmt, 0);
          std::string name(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)),
                           size_t(sqlite3_column_bytes(stmt, 1)));
          sum += int64_t(name.size());
          sum += int64_t(sqlite3_column_double(stmt, 2));
        }
        sqlite3_reset(stmt);
        return sum;
      });
  sqlite3_finalize(stmt);
  sqlite3_close(plain);
  state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_InsertWrapperOverPlain)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(zeptbench::minTime(3.0));
BENCHMARK(BM_ReadWrapperOverPlain)->Unit(benchmark::kMillisecond)->MinTime(zeptbench::minTime(2.0));

}  // namespace
