/*
 * Keeps one connection to a database file behind a serial queue, labelled with the object's
 * address, and runs each block handed in on that queue while the caller waits. The factory opens
 * the connection first. close takes the connection out under the mutex and closes it, and the next
 * database() opens a fresh one for the current path. Every block entry point goes through
 * runOnQueue, which turns away calls made from inside the queue. Savepoint names come from one
 * counter kept here and shared by every queue.
 */
#include "Common/sqdb/SQDatabaseQueue.h"

#include <atomic>
#include <cstdio>
#include <utility>

namespace {

// "savePoint<n>", numbered apart from the pools'.
sqdb_blocks::SavePointNumbers& queueSavePoints() {
  static sqdb_blocks::SavePointNumbers numbers;
  return numbers;
}

}  // namespace

std::shared_ptr<SQDatabaseQueue> SQDatabaseQueue::databaseQueueWithPath(
    std::optional<std::string> path) {
  auto db = SQDatabase::databaseWithPath(path);
  // A failed open gives no queue at all, so a queue built by this factory starts with an open
  // connection.
  if (!db->open()) return nullptr;
  return std::make_shared<SQDatabaseQueue>(Passkey{}, std::move(path), std::move(db));
}

SQDatabaseQueue::SQDatabaseQueue(Passkey, std::optional<std::string> path,
                                 std::shared_ptr<SQDatabase> db)
    : path_(std::move(path)), db_(std::move(db)) {
  queue_ = DispatchQueue::createSerial("sqdb." + description());
}

std::optional<std::string> SQDatabaseQueue::path() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return path_;
}

void SQDatabaseQueue::setPath(std::optional<std::string> path) {
  std::lock_guard<std::mutex> lock(mutex_);
  path_ = std::move(path);
}

std::shared_ptr<SQDatabase> SQDatabaseQueue::database() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!db_) {
    auto db = SQDatabase::databaseWithPath(path_);
    // A failed open leaves db_ empty, so the next call tries again with the path as it is then.
    if (db->open()) db_ = std::move(db);
  }
  return db_;
}

bool SQDatabaseQueue::runOnQueue(const std::function<void()>& work) {
  if (queue_->isCurrent()) return false;
  auto keepAlive = weak_from_this().lock();
  queue_->sync(work);
  return true;
}

bool SQDatabaseQueue::inDatabase(const SQDatabaseBlock& block) {
  return runOnQueue([&] { block(database()); });
}

bool SQDatabaseQueue::inTransaction(const SQDatabaseRollbackBlock& block) {
  return beginTransaction(false, block);
}

bool SQDatabaseQueue::inDeferredTransaction(const SQDatabaseRollbackBlock& block) {
  return beginTransaction(true, block);
}

bool SQDatabaseQueue::beginTransaction(bool useDeferred, const SQDatabaseRollbackBlock& block) {
  return runOnQueue([&] { sqdb_blocks::runTransaction(database(), useDeferred, block); });
}

NSErrorPtr SQDatabaseQueue::inSavePoint(const SQDatabaseRollbackBlock& block) {
  NSErrorPtr error;
  bool ran = runOnQueue([&] {
    std::string name = "savePoint" + std::to_string(queueSavePoints().next());
    error = sqdb_blocks::runSavePoint(database(), name, block);
  });
  // A false here means the block was turned away, not that it failed, so an error is made rather
  // than returning the still-null one.
  if (!ran) return sqdb_blocks::reentrantCallError("SQDatabaseQueue inSavePoint");
  return error;
}

bool SQDatabaseQueue::close() {
  return runOnQueue([&] {
    std::shared_ptr<SQDatabase> db;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Moving the connection out leaves db_ empty for the next database(); the close itself runs
      // after the mutex is released.
      db = std::move(db_);
    }
    if (db) db->close();
  });
}

std::string SQDatabaseQueue::description() const {
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  return std::string("<SQDatabaseQueue: ") + address + ">";
}
