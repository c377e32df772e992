#include "server/StateJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "server/DiskWrites.h"
#include "server/ServerRequest.h"

namespace zept::server {

namespace {

std::string fileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

StateJournal::StateJournal(std::filesystem::path file)
    : file_(std::move(file)), previous_(file_.string() + ".prev") {}

StateJournal::~StateJournal() {
  if (fd_ >= 0) ::close(fd_);
}

std::filesystem::path StateJournal::changeFile(uint64_t generation) const {
  return file_.parent_path() /
         (file_.stem().string() + "-changes-" + std::to_string(generation) + ".jsonl");
}

std::vector<uint64_t> StateJournal::changeGenerations() const {
  const std::string prefix = file_.stem().string() + "-changes-";
  std::vector<uint64_t> out;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(file_.parent_path(), ec)) {
    std::string name = entry.path().filename().string();
    if (!name.starts_with(prefix) || !name.ends_with(".jsonl")) continue;
    std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 6);
    if (digits.empty() || digits.size() > 18 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
      continue;
    out.push_back(std::stoull(digits));
  }
  std::sort(out.begin(), out.end());
  return out;
}

StateJournal::Loaded StateJournal::load() {
  Loaded loaded;
  uint64_t first = 0;
  std::error_code ec;
  // The newest snapshot that reads; one that does not is no reason to lose what the change
  // files after an older one hold.
  for (const std::filesystem::path& candidate : {file_, previous_}) {
    if (!std::filesystem::exists(candidate, ec)) continue;
    nlohmann::json snapshot = nlohmann::json::parse(fileText(candidate), nullptr, false);
    std::optional<uint64_t> generation;
    if (snapshot.is_object()) {
      auto kept = snapshot.find("generation");
      if (kept == snapshot.end())
        generation = 0;
      else if (kept->is_number_unsigned())
        generation = kept->get<uint64_t>();
    }
    if (!generation) {
      std::filesystem::path aside = setAsideDamaged(candidate);
      std::fprintf(stderr, "zept-server: %s does not read; set aside as %s\n", candidate.c_str(),
                   aside.empty() ? "(nothing: it could not be moved)" : aside.c_str());
      continue;
    }
    loaded.snapshot = std::move(snapshot);
    loaded.from = candidate;
    first = *generation;
    locks::MutexLock lock(mutex_);
    (candidate == file_ ? snapshotGeneration_ : previousGeneration_) = first;
    break;
  }
  for (uint64_t generation : changeGenerations()) {
    if (generation < first) continue;  // held by the snapshot already
    const std::filesystem::path file = changeFile(generation);
    const std::string text = fileText(file);
    size_t start = 0;
    int skipped = 0;
    // A last line without its line break was cut short by a crash: it was never answered.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      nlohmann::json change =
          nlohmann::json::parse(std::string_view(text).substr(start, end - start), nullptr, false);
      if (change.is_object())
        loaded.changes.push_back(std::move(change));
      else
        ++skipped;
    }
    if (skipped > 0) {
      // The file stays where it is, for the snapshot before this start to be read with.
      std::filesystem::path aside = setAsideDamaged(file, /*keepOriginal=*/true);
      if (!aside.empty())
        std::fprintf(stderr, "zept-server: a copy of %s is set aside as %s\n", file.c_str(),
                     aside.c_str());
    }
    loaded.skipped += skipped;
  }
  return loaded;
}

bool StateJournal::rewrite(nlohmann::json snapshot) {
  std::vector<uint64_t> generations = changeGenerations();
  uint64_t next;
  {
    locks::MutexLock lock(mutex_);
    next = std::max<uint64_t>(generations.empty() ? 0 : generations.back(), generation_) + 1;
  }
  bool written = writeSnapshot(next, std::move(snapshot));
  openChanges(next);
  return written;
}

void StateJournal::openChanges(uint64_t generation) {
  const std::filesystem::path file = changeFile(generation);
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::fchmod(fd, 0600);
    syncFolder(file_.parent_path());
  } else {
    std::fprintf(stderr, "zept-server: cannot keep changes in %s\n", file.c_str());
  }
  locks::MutexLock lock(mutex_);
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  generation_ = generation;
  changeBytes_ = 0;
  torn_ = false;
}

bool StateJournal::append(const nlohmann::json& change) {
  std::string line = change.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  int fd;
  uint64_t generation;
  {
    locks::MutexLock lock(mutex_);
    fd = fd_;
    generation = generation_;
  }
  // A change file the disk would not make before is tried again.
  if (fd < 0) openChanges(generation);
  // The line goes to disk without the journal's lock: appends come one at a time (the thread
  // rule), and snapshotDue() never waits for the disk.
  bool torn;
  {
    locks::MutexLock lock(mutex_);
    fd = fd_;
    torn = torn_;
  }
  const bool whole = appendWholly(fd, line, torn);
  locks::MutexLock lock(mutex_);
  torn_ = torn;
  if (!whole) {
    std::fprintf(stderr, "zept-server: the disk refused a change beside %s; it was not made\n",
                 file_.c_str());
    return false;
  }
  changeBytes_ += line.size();
  return true;
}

bool StateJournal::snapshotDue() const {
  locks::MutexLock lock(mutex_);
  return !writing_ && fd_ >= 0 && changeBytes_ > std::max(kSmallestChanges, snapshotBytes_);
}

std::optional<uint64_t> StateJournal::beginSnapshot() {
  uint64_t next;
  {
    locks::MutexLock lock(mutex_);
    if (writing_ || fd_ < 0) return std::nullopt;
    writing_ = true;
    next = generation_ + 1;
  }
  openChanges(next);
  return next;
}

void StateJournal::finishSnapshot(uint64_t generation, nlohmann::json snapshot) {
  writeSnapshot(generation, std::move(snapshot));
  locks::MutexLock lock(mutex_);
  writing_ = false;
}

bool StateJournal::writeSnapshot(uint64_t generation, nlohmann::json snapshot) {
  snapshot["generation"] = generation;
  // A text that is not UTF-8 is written with replacement characters: one record never keeps the
  // rest from being kept.
  const std::string text =
      snapshot.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::optional<uint64_t> replaced;
  {
    locks::MutexLock lock(mutex_);
    replaced = snapshotGeneration_;
  }
  // The snapshot there goes on as FILE.prev.  Between the two renames only FILE.prev is there,
  // which a load reads with the change files after it: nothing is lost at any moment.
  std::error_code ec;
  if (replaced) {
    std::filesystem::rename(file_, previous_, ec);
    if (ec) return false;
    locks::MutexLock lock(mutex_);
    previousGeneration_ = replaced;
    snapshotGeneration_.reset();
  }
  if (!writeOwnerOnlyFile(file_, text)) return false;
  std::optional<uint64_t> previous;
  {
    locks::MutexLock lock(mutex_);
    snapshotGeneration_ = generation;
    snapshotBytes_ = text.size();
    previous = previousGeneration_;
  }
  // Change files before FILE.prev are held by both snapshots; with no FILE.prev, every change
  // file stays, for a FILE that will not read one day.
  if (previous) {
    for (uint64_t older : changeGenerations())
      if (older < *previous) std::filesystem::remove(changeFile(older), ec);
  }
  return true;
}

}  // namespace zept::server
