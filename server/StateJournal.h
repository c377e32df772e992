// A record kept as a snapshot and the changes made since, so that keeping a change costs one
// line appended, however large the record has grown.
//
// Files: the snapshot FILE (a JSON object; its member "generation" names the first change file
// that follows it, 0 for a snapshot written before there were change files), the snapshot
// before it, "FILE.prev", and beside them "<FILE's stem>-changes-<generation>.jsonl", one JSON
// object a line, all owner-only.  A change is answered as kept only once its line is wholly on
// disk (written and synced, DiskWrites.h); a line the disk refused is cut off again, so a full
// disk loses nothing answered and no later line joins a torn one, and kill -9 leaves at worst
// the last line cut short, which the next load passes over.  Once the changes have outgrown the
// snapshot, the owner starts a new generation under its change lock (beginSnapshot: later lines go
// to a new file) and writes the snapshot of that moment outside it (finishSnapshot): written
// beside FILE, synced, the old FILE renamed to FILE.prev and the new one to FILE.  The change
// files that FILE.prev holds are then removed; those after it stay, so that FILE.prev with them
// holds everything too.
//
// A load starts from the newest snapshot that reads (FILE, else FILE.prev, else nothing) and
// reads every change file from its generation on, in order, whatever moment a crash came at.
// A snapshot that does not read is set aside (DiskWrites.h: "FILE.damaged", ".damaged.1" ...);
// a change line that does not read costs that line alone, and a copy of its file is set aside.
//
// Thread rule: append, rewrite and beginSnapshot one at a time, in the order of the changes (the
// owner's change lock: PlatformService's changeMutex_), and under no lock that reads wait for:
// each may wait for the disk.  finishSnapshot runs beside them (beginSnapshot answers none while
// one is being written); snapshotDue from any thread, never waiting for the disk: the journal's
// own lock is not held across a disk wait.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "server/locks/Locks.h"

namespace zept::server {

class StateJournal {
 public:
  struct Loaded {
    nlohmann::json snapshot;              // null when none was kept or none reads
    std::filesystem::path from;           // the snapshot's file; empty when there is none
    std::vector<nlohmann::json> changes;  // the lines after it, in order
    int skipped = 0;                      // lines that did not read as JSON objects
  };

  explicit StateJournal(std::filesystem::path file);
  ~StateJournal();
  StateJournal(const StateJournal&) = delete;
  StateJournal& operator=(const StateJournal&) = delete;

  // What was kept, from the newest snapshot that reads; snapshots that do not read are set
  // aside on the way.
  Loaded load() EXCLUDES(mutex_);
  // Writes a snapshot of the whole record and starts a new generation (at start, once what was
  // kept has been taken back).  False when the snapshot could not be written: the changes go on
  // to the new generation's file all the same, after the snapshot and files that were there.
  bool rewrite(nlohmann::json snapshot) EXCLUDES(mutex_);

  // Appends one change; true once it is wholly on disk.  False when the disk refused it: nothing
  // of it is kept, and the caller must not make the change.
  bool append(const nlohmann::json& change) EXCLUDES(mutex_);
  // Whether the changes since the snapshot have outgrown it.
  bool snapshotDue() const EXCLUDES(mutex_);
  // Later changes go to a new generation's file; returns that generation, or none while a
  // snapshot is being written.  The caller then gathers the record as of now, still under its
  // lock, and passes it to finishSnapshot.
  std::optional<uint64_t> beginSnapshot() EXCLUDES(mutex_);
  void finishSnapshot(uint64_t generation, nlohmann::json snapshot) EXCLUDES(mutex_);

  // Change files smaller than this are never worth a snapshot of their own.
  static constexpr uint64_t kSmallestChanges = 64 * 1024;

 private:
  std::filesystem::path changeFile(uint64_t generation) const;
  // The generations of the change files there, in order.
  std::vector<uint64_t> changeGenerations() const;
  // Writes the snapshot of that generation, keeps the one it replaces as FILE.prev and removes
  // the change files before that one.
  bool writeSnapshot(uint64_t generation, nlohmann::json snapshot) EXCLUDES(mutex_);
  // Opens the generation's change file for appending, made and its folder synced without mutex_;
  // appends go there from now on.
  void openChanges(uint64_t generation) EXCLUDES(mutex_);

  const std::filesystem::path file_, previous_;
  // For moments, never across a disk wait.
  mutable locks::Mutex mutex_;
  int fd_ GUARDED_BY(mutex_) = -1;
  // The change file ends in a line the disk refused and that stayed.
  bool torn_ GUARDED_BY(mutex_) = false;
  uint64_t generation_ GUARDED_BY(mutex_) = 0;
  uint64_t changeBytes_ GUARDED_BY(mutex_) = 0;
  uint64_t snapshotBytes_ GUARDED_BY(mutex_) = 0;
  bool writing_ GUARDED_BY(mutex_) = false;
  // The generations of FILE and FILE.prev as they are on disk; none where there is no such file
  // (or none that reads).
  std::optional<uint64_t> snapshotGeneration_ GUARDED_BY(mutex_);
  std::optional<uint64_t> previousGeneration_ GUARDED_BY(mutex_);
};

}  // namespace zept::server
