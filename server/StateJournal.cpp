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

#include "server/ServerRequest.h"

namespace zept::server {

namespace {

std::string fileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

StateJournal::StateJournal(std::filesystem::path file) : file_(std::move(file)) {}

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

std::optional<StateJournal::Loaded> StateJournal::load() const {
  Loaded loaded;
  uint64_t first = 0;
  std::error_code ec;
  if (std::filesystem::exists(file_, ec)) {
    loaded.snapshot = nlohmann::json::parse(fileText(file_), nullptr, false);
    if (!loaded.snapshot.is_object()) return std::nullopt;
    auto generation = loaded.snapshot.find("generation");
    if (generation != loaded.snapshot.end()) {
      if (!generation->is_number_unsigned()) return std::nullopt;
      first = generation->get<uint64_t>();
    }
  }
  for (uint64_t generation : changeGenerations()) {
    if (generation < first) continue;  // held by the snapshot already
    const std::string text = fileText(changeFile(generation));
    size_t start = 0;
    // A last line without its line break was cut short by a crash: it was never answered.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      nlohmann::json change =
          nlohmann::json::parse(std::string_view(text).substr(start, end - start), nullptr, false);
      if (change.is_object())
        loaded.changes.push_back(std::move(change));
      else
        ++loaded.skipped;
    }
  }
  return loaded;
}

void StateJournal::setAside() {
  std::error_code ec;
  auto aside = [&](const std::filesystem::path& file) {
    std::filesystem::path damaged = file;
    damaged += ".damaged";
    std::filesystem::rename(file, damaged, ec);
  };
  if (std::filesystem::exists(file_, ec)) aside(file_);
  for (uint64_t generation : changeGenerations()) aside(changeFile(generation));
}

bool StateJournal::rewrite(nlohmann::json snapshot) {
  std::vector<uint64_t> generations = changeGenerations();
  uint64_t next = std::max<uint64_t>(generations.empty() ? 0 : generations.back(), generation_) + 1;
  if (!writeSnapshot(next, std::move(snapshot))) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  openChanges(next);
  return true;
}

void StateJournal::openChanges(uint64_t generation) {
  if (fd_ >= 0) ::close(fd_);
  const std::filesystem::path file = changeFile(generation);
  fd_ = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd_ >= 0)
    ::fchmod(fd_, 0600);
  else
    std::fprintf(stderr, "zept-server: cannot keep changes in %s\n", file.c_str());
  generation_ = generation;
  changeBytes_ = 0;
}

void StateJournal::append(const nlohmann::json& change) {
  std::string line = change.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::lock_guard<std::mutex> lock(mutex_);
  if (fd_ < 0) return;
  // One write of the whole line: lines never interleave, and a crash cuts at most the last.
  for (size_t done = 0; done < line.size();) {
    ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::fprintf(stderr, "zept-server: a change could not be kept beside %s\n", file_.c_str());
      break;
    }
    done += static_cast<size_t>(n);
  }
  changeBytes_ += line.size();
}

bool StateJournal::snapshotDue() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !writing_ && fd_ >= 0 && changeBytes_ > std::max(kSmallestChanges, snapshotBytes_);
}

std::optional<uint64_t> StateJournal::beginSnapshot() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (writing_ || fd_ < 0) return std::nullopt;
  writing_ = true;
  openChanges(generation_ + 1);
  return generation_;
}

void StateJournal::finishSnapshot(uint64_t generation, nlohmann::json snapshot) {
  writeSnapshot(generation, std::move(snapshot));
  std::lock_guard<std::mutex> lock(mutex_);
  writing_ = false;
}

bool StateJournal::writeSnapshot(uint64_t generation, nlohmann::json snapshot) {
  snapshot["generation"] = generation;
  // A text that is not UTF-8 is written with replacement characters: one record never keeps the
  // rest from being kept.
  const std::string text =
      snapshot.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  if (!writeOwnerOnlyFile(file_, text)) return false;
  std::error_code ec;
  for (uint64_t older : changeGenerations())
    if (older < generation) std::filesystem::remove(changeFile(older), ec);
  std::lock_guard<std::mutex> lock(mutex_);
  snapshotBytes_ = text.size();
  return true;
}

}  // namespace zept::server
