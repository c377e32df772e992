// A record kept as a snapshot and the changes made since, so that keeping a change costs one
// line appended, however large the record has grown.
//
// Files: the snapshot FILE (a JSON object; its member "generation" names the first change file
// that follows it, 0 for a snapshot written before there were change files) and beside it
// "<FILE's stem>-changes-<generation>.jsonl", one JSON object a line, all owner-only.  A line
// goes out whole with one write to a file opened for appending before the change is answered,
// so kill -9 loses nothing answered and leaves at worst the last line cut short, which the next
// load passes over.  Once the changes have outgrown the snapshot, the owner starts a new
// generation under its own lock (beginSnapshot: later lines go to a new file) and writes the
// snapshot of that moment outside it (finishSnapshot); the change files the snapshot holds are
// then removed.  A load reads the snapshot and every change file from its generation on, in
// order, whatever moment a crash came at.
//
// Thread rule: append and beginSnapshot under the owner's lock, so that lines keep the order of
// the changes; finishSnapshot outside it (beginSnapshot answers none while one is being written).
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace zept::server {

class StateJournal {
 public:
  struct Loaded {
    nlohmann::json snapshot;              // null when nothing was kept yet
    std::vector<nlohmann::json> changes;  // the lines after it, in order
    int skipped = 0;                      // lines that did not read as JSON objects
  };

  explicit StateJournal(std::filesystem::path file);
  ~StateJournal();
  StateJournal(const StateJournal&) = delete;
  StateJournal& operator=(const StateJournal&) = delete;

  // What was kept; none when the snapshot is there but does not read as a JSON object.
  std::optional<Loaded> load() const;
  // Moves the snapshot and the change files aside as "<name>.damaged".
  void setAside();
  // Writes a snapshot of the whole record and starts a new generation, removing the change
  // files before it (at start, once what was kept has been taken back).  False when the
  // snapshot could not be written: the files stay as they were.
  bool rewrite(nlohmann::json snapshot);

  // Appends one change.
  void append(const nlohmann::json& change);
  // Whether the changes since the snapshot have outgrown it.
  bool snapshotDue() const;
  // Later changes go to a new generation's file; returns that generation, or none while a
  // snapshot is being written.  The caller then gathers the record as of now, still under its
  // lock, and passes it to finishSnapshot.
  std::optional<uint64_t> beginSnapshot();
  void finishSnapshot(uint64_t generation, nlohmann::json snapshot);

  // Change files smaller than this are never worth a snapshot of their own.
  static constexpr uint64_t kSmallestChanges = 64 * 1024;

 private:
  std::filesystem::path changeFile(uint64_t generation) const;
  // The generations of the change files there, in order.
  std::vector<uint64_t> changeGenerations() const;
  // Writes the snapshot of that generation and removes the change files before it.
  bool writeSnapshot(uint64_t generation, nlohmann::json snapshot);
  // Opens the generation's change file for appending (under mutex_).
  void openChanges(uint64_t generation);

  const std::filesystem::path file_;
  mutable std::mutex mutex_;
  int fd_ = -1;
  uint64_t generation_ = 0;
  uint64_t changeBytes_ = 0;
  uint64_t snapshotBytes_ = 0;
  bool writing_ = false;
};

}  // namespace zept::server
