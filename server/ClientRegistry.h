// The clients the local content server has registered, each with the key it was issued.  Kept
// in memory and, when a file is given, on disk so that an app keeps its key across server
// restarts: each change appends the changed client's record to a journal beside the file
// ("<file>.journal"), wholly on disk before the change is made in memory (DiskWrites.h: a
// record the disk refused is cut off again and the change is not made), and the file itself is
// rewritten from memory only once the journal holds as many records as there are clients (and
// at least kCompactAfter), so that a change costs the same however many clients there are.
// Changes are made one at a time; every request's key lookup takes the registry's lock for a
// moment only: no file is read or written under it.
//
// The file before the last rewrite stays as "<file>.prev", and the journal that leads from it
// to the file as "<file>.journal.prev": a file that does not read (cut, emptied, garbage) is
// renamed "<file>.damaged" (".damaged.1" ... beside an earlier one) and the registry starts
// from "<file>.prev" and both journals, losing nothing; without one that reads, from the
// journals' whole records alone.  A journal record that does not read (one cut short by a
// crash) is passed over.  The files (mode 0600: they hold every client's key) and their folder
// are made when missing.  A file written before the journal existed reads as it is.
//
// A client that bound no account and has not been seen for kForgetUnboundAfter (it registered,
// logged in, came back to a session or changed otherwise no later) is forgotten, at a start and
// as others register: its app registers anew when it comes back.  So registrations nobody uses
// cost no more than those of the last few days.
// Thread rule: any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/locks/Locks.h"

namespace zept::server {

// What a device told of itself when it registered: a few short fields, kept packed in one text
// so that a client costs little more than its fields' bytes.
class DeviceFields {
 public:
  DeviceFields() = default;
  DeviceFields(const std::map<std::string, std::string>& fields);
  // A field's value; empty when the device did not send it.
  std::string operator[](std::string_view name) const;
  std::map<std::string, std::string> all() const;

 private:
  // Each field as its name's length, ":", the name, its value's length, ":", the value.
  std::string packed_;
};

struct RegisteredClient {
  std::string key;
  // The registration's form fields ("imsi", "model", "vid", "macaddress", "screensize" ...).
  DeviceFields registration;
  std::string pushToken;   // from "/Accounts/EnablePush.aspx"
  std::string boundUid;    // from "/Accounts/Bind.aspx"
  std::string boundToken;  // the platform token that came with the binding
  int logins = 0;
  int sessions = 0;
  // When the client registered or last changed (a login, a session, a push token, a binding),
  // in seconds since 1970.
  int64_t seen = 0;
};

class ClientRegistry {
 public:
  // The key the app sends while it holds none of its own; it may read but owns no state.
  static constexpr std::string_view kFallbackKey = "K37QWP2M9XD4HB8N5";
  // The journal is folded into the file once it holds this many records and as many as there
  // are clients.
  static constexpr size_t kCompactAfter = 1000;
  // How long a client that bound no account is kept unseen.
  static constexpr int64_t kForgetUnboundAfter = 7 * 24 * 3600;

  // Loads the file and its journal when they exist and read; otherwise sets them aside and
  // starts empty.
  explicit ClientRegistry(std::filesystem::path file = {});
  ~ClientRegistry();
  ClientRegistry(const ClientRegistry&) = delete;
  ClientRegistry& operator=(const ClientRegistry&) = delete;

  // Registers a client under a new key (or the given one) and returns the key once it is kept;
  // empty, with nothing registered, when the disk refused to keep it.  Throws
  // std::runtime_error when no key can be drawn.
  std::string add(std::map<std::string, std::string> registration, std::string key = {})
      EXCLUDES(changeMutex_, mutex_);
  std::optional<RegisteredClient> find(std::string_view key) const EXCLUDES(mutex_);
  std::vector<RegisteredClient> all() const EXCLUDES(mutex_);
  // Changes a stored client once the change is kept; false when the key is unknown or the disk
  // refused to keep the change (nothing changed then).  `change` runs with no lock of the
  // registry's held.
  bool update(std::string_view key, const std::function<void(RegisteredClient&)>& change)
      EXCLUDES(changeMutex_, mutex_);

 private:
  using Record = std::shared_ptr<const RegisteredClient>;
  using Clients = std::map<std::string, Record, std::less<>>;

  // At construction; takes the locks as a change does.
  void load() EXCLUDES(changeMutex_, mutex_);
  // Whether the client is one to forget at `now` (seconds since 1970).
  static bool forgettable(const RegisteredClient& c, int64_t now);
  void setAside(const std::filesystem::path& snapshot, const std::string& why);
  std::string newKey() REQUIRES(mutex_);
  // Keeps the record, then stores it; false when the disk refused it.
  bool put(RegisteredClient record) REQUIRES(changeMutex_) EXCLUDES(mutex_);
  // Rewrites the file from memory, the one before and its journal going on as "<file>.prev"
  // and "<file>.journal.prev"; what the journal holds stays kept when the file cannot be
  // written.
  void compact() REQUIRES(changeMutex_) EXCLUDES(mutex_);
  bool appendToJournal(const std::string& line) REQUIRES(changeMutex_) EXCLUDES(mutex_);

  // Held while a change is kept and made: changes keep their order in the journal and in
  // memory.  Taken before mutex_; the files are read and written under it alone.
  locks::Mutex changeMutex_;
  // The clients in memory and the number of the last change made.
  mutable locks::Mutex mutex_ ACQUIRED_AFTER(changeMutex_);
  Clients clients_ GUARDED_BY(mutex_);
  uint64_t changes_ GUARDED_BY(mutex_) = 0;
  // When registrations next look for clients to forget.
  int64_t nextForgetting_ GUARDED_BY(mutex_) = 0;

  // The files, named by the constructor.
  std::filesystem::path file_, journal_, previous_, previousJournal_;
  int journalFd_ GUARDED_BY(changeMutex_) = -1;
  // The journal ends in a record the disk refused that stayed.
  bool journalTorn_ GUARDED_BY(changeMutex_) = false;
  size_t journalRecords_ GUARDED_BY(changeMutex_) = 0;
  // The file holds a compaction of this run's or a loaded one.
  bool fileWritten_ GUARDED_BY(changeMutex_) = false;
};

}  // namespace zept::server
