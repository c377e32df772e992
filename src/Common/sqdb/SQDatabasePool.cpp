/*
 * Hands out SQDatabase connections from a pool kept as two lists, checked-in and checked-out,
 * which are touched only inside blocks run synchronously on a private serial lock queue. db()
 * takes the last checked-in connection or opens a new one up to the maximum, calls open() on it
 * and lets the delegate refuse it. withDatabase pairs db() with pushDatabaseBackInPool around a
 * caller's block, and the transaction and savepoint forms run the sqdb_blocks steps inside it.
 * Path and delegate sit behind their own mutex, so they can be read from inside the lock queue.
 */
#include "Common/sqdb/SQDatabasePool.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "Foundation/NSException.h"

namespace {

// "savePoint<n>", numbered apart from the queues'.
sqdb_blocks::SavePointNumbers& poolSavePoints() {
  // A function-local static, so one counter is shared by every pool of the process.
  static sqdb_blocks::SavePointNumbers numbers;
  return numbers;
}

bool contains(const std::vector<std::shared_ptr<SQDatabase>>& pool,
              const std::shared_ptr<SQDatabase>& db) {
  return std::find(pool.begin(), pool.end(), db) != pool.end();
}

void remove(std::vector<std::shared_ptr<SQDatabase>>& pool, const std::shared_ptr<SQDatabase>& db) {
  pool.erase(std::remove(pool.begin(), pool.end(), db), pool.end());
}

}  // namespace

std::shared_ptr<SQDatabasePool> SQDatabasePool::databasePoolWithPath(
    std::optional<std::string> path) {
  return std::make_shared<SQDatabasePool>(Passkey{}, std::move(path));
}

SQDatabasePool::SQDatabasePool(Passkey, std::optional<std::string> path) : path_(std::move(path)) {
  // The label carries this pool's address through description(), so each pool's queue has a
  // distinct name.
  lockQueue_ = DispatchQueue::createSerial("sqdb." + description());
}

std::optional<std::string> SQDatabasePool::path() const {
  std::lock_guard<std::mutex> lock(propertyMutex_);
  return path_;
}

void SQDatabasePool::setPath(std::optional<std::string> path) {
  std::lock_guard<std::mutex> lock(propertyMutex_);
  path_ = std::move(path);
}

std::weak_ptr<SQDatabasePoolDelegate> SQDatabasePool::delegate() const {
  std::lock_guard<std::mutex> lock(propertyMutex_);
  return delegate_;
}

void SQDatabasePool::setDelegate(std::weak_ptr<SQDatabasePoolDelegate> delegate) {
  std::lock_guard<std::mutex> lock(propertyMutex_);
  delegate_ = std::move(delegate);
}

// A call made from the lock queue itself is refused rather than synced onto the queue it is
// already on; the callers then return their defaults (nullptr, 0).
bool SQDatabasePool::executeLocked(const std::function<void()>& block) {
  if (lockQueue_->isCurrent()) return false;
  lockQueue_->sync(block);
  return true;
}

std::shared_ptr<SQDatabase> SQDatabasePool::db() {
  std::shared_ptr<SQDatabase> db;
  executeLocked([&] {
    if (!databaseInPool_.empty()) {
      db = databaseInPool_.back();
      databaseInPool_.pop_back();
      databaseOutPool_.push_back(db);
    } else {
      // 0 means no limit; with a maximum of 2 and two connections checked out, 0 + 2 >= 2 and the
      // caller gets nullptr.
      const unsigned maximum = maximum_;
      if (maximum && databaseInPool_.size() + databaseOutPool_.size() >= maximum) return;
      db = SQDatabase::databaseWithPath(path());
    }
    // A reused connection is already in the checked-out list, so a failed open drops it from the
    // books; for a new one the remove finds nothing.
    if (!db->open()) {
      remove(databaseOutPool_, db);
      db = nullptr;
      return;
    }
    // The delegate is read under the property mutex, not the lock queue, so this nested call does
    // not block.
    auto delegate = this->delegate().lock();
    if (delegate && !delegate->databasePoolShouldAddDatabaseToPool(*this, db)) {
      db->close();
      // A refused connection is gone: it must not hold a place in the books.
      remove(databaseOutPool_, db);
      db = nullptr;
      return;
    }
    // Only a new connection is missing here; a reused one was pushed when it was taken.
    if (!contains(databaseOutPool_, db)) databaseOutPool_.push_back(db);
  });
  return db;
}

void SQDatabasePool::pushDatabaseBackInPool(const std::shared_ptr<SQDatabase>& db) {
  // Lets a nullptr from a failed db() be handed back without effect.
  if (!db) return;
  bool alreadyInPool = false;
  executeLocked([&] {
    if (contains(databaseInPool_, db)) {
      alreadyInPool = true;
      return;
    }
    databaseInPool_.push_back(db);
    remove(databaseOutPool_, db);
  });
  // Raised outside the lock queue, so that the queue is free again for the caller.
  if (alreadyInPool) {
    NSException::raise(
        SQDatabaseAlreadyInPoolException,
        "The SQDatabase being put back into the pool is already present in the pool");
  }
}

size_t SQDatabasePool::countOfCheckedInDatabases() {
  size_t count = 0;
  executeLocked([&] { count = databaseInPool_.size(); });
  return count;
}

size_t SQDatabasePool::countOfCheckedOutDatabases() {
  size_t count = 0;
  executeLocked([&] { count = databaseOutPool_.size(); });
  return count;
}

size_t SQDatabasePool::countOfOpenDatabases() {
  size_t count = 0;
  executeLocked([&] { count = databaseInPool_.size() + databaseOutPool_.size(); });
  return count;
}

// Only the pool's references are dropped; connections still held by callers stay alive through
// their shared pointers.
void SQDatabasePool::releaseAllDatabases() {
  executeLocked([&] {
    databaseInPool_.clear();
    databaseOutPool_.clear();
  });
}

void SQDatabasePool::withDatabase(const SQDatabaseBlock& block) {
  auto database = db();
  // The block gets nullptr when no connection could be had.
  block(database);
  pushDatabaseBackInPool(database);
}

void SQDatabasePool::inDatabase(const SQDatabaseBlock& block) {
  withDatabase(block);
}

void SQDatabasePool::inTransaction(const SQDatabaseRollbackBlock& block) {
  beginTransaction(false, block);
}

void SQDatabasePool::inDeferredTransaction(const SQDatabaseRollbackBlock& block) {
  beginTransaction(true, block);
}

void SQDatabasePool::beginTransaction(bool useDeferred, const SQDatabaseRollbackBlock& block) {
  withDatabase([&](const std::shared_ptr<SQDatabase>& database) {
    sqdb_blocks::runTransaction(database, useDeferred, block);
  });
}

NSErrorPtr SQDatabasePool::inSavePoint(const SQDatabaseRollbackBlock& block) {
  NSErrorPtr error;
  withDatabase([&](const std::shared_ptr<SQDatabase>& database) {
    // Drawn inside the block from the shared counter, so successive calls give "savePoint0",
    // "savePoint1" and so on across all pools.
    std::string name = "savePoint" + std::to_string(poolSavePoints().next());
    error = sqdb_blocks::runSavePoint(database, name, block);
  });
  return error;
}

std::string SQDatabasePool::description() const {
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  return std::string("<SQDatabasePool: ") + address + ">";
}
