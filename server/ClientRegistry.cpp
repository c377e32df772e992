#include "server/ClientRegistry.h"

#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "server/DiskWrites.h"
#include "server/ServerRequest.h"

namespace zept::server {

using Json = nlohmann::ordered_json;

namespace {

Json recordJSON(const RegisteredClient& c) {
  Json e;
  e["key"] = c.key;
  e["registration"] = Json::object();
  for (auto& [rk, rv] : c.registration.all()) e["registration"][rk] = rv;
  e["pushToken"] = c.pushToken;
  e["boundUid"] = c.boundUid;
  e["boundToken"] = c.boundToken;
  e["logins"] = c.logins;
  e["sessions"] = c.sessions;
  e["seen"] = c.seen;
  return e;
}

// Throws (nlohmann's exceptions) when the record does not read.  A record kept before clients
// were forgotten counts as seen `now`.
RegisteredClient clientRecordOf(const Json& c, int64_t now) {
  RegisteredClient rc;
  rc.key = c.at("key").get<std::string>();
  if (rc.key.empty()) throw std::runtime_error("a client without a key");
  if (auto r = c.find("registration"); r != c.end() && r->is_object()) {
    std::map<std::string, std::string> fields;
    for (auto& [k, v] : r->items()) fields[k] = v.get<std::string>();
    rc.registration = fields;
  }
  rc.pushToken = c.value("pushToken", "");
  rc.boundUid = c.value("boundUid", "");
  rc.boundToken = c.value("boundToken", "");
  rc.logins = c.value("logins", 0);
  rc.sessions = c.value("sessions", 0);
  rc.seen = c.value("seen", now);
  return rc;
}

// A text that is not UTF-8 is written with replacement characters, as the content journal is:
// one client's record never keeps the others from being kept.
std::string dumped(const Json& j, int indent = -1) {
  return j.dump(indent, ' ', false, Json::error_handler_t::replace);
}

// The folder of the files, made the owner's alone when missing.
void makeFolderOf(const std::filesystem::path& file) {
  std::error_code ec;
  if (file.has_parent_path() && !std::filesystem::exists(file.parent_path(), ec)) {
    std::filesystem::create_directories(file.parent_path(), ec);
    std::filesystem::permissions(file.parent_path(), std::filesystem::perms::owner_all, ec);
  }
}

}  // namespace

DeviceFields::DeviceFields(const std::map<std::string, std::string>& fields) {
  for (const auto& [name, value] : fields) {
    for (const std::string* text : {&name, &value})
      packed_ += std::to_string(text->size()) + ":" + *text;
  }
}

std::map<std::string, std::string> DeviceFields::all() const {
  std::map<std::string, std::string> fields;
  std::string_view rest = packed_;
  auto next = [&rest] {
    size_t colon = rest.find(':');
    size_t size = std::stoul(std::string(rest.substr(0, colon)));
    std::string text(rest.substr(colon + 1, size));
    rest.remove_prefix(colon + 1 + size);
    return text;
  };
  while (!rest.empty()) {
    std::string name = next();
    fields[name] = next();
  }
  return fields;
}

std::string DeviceFields::operator[](std::string_view name) const {
  auto fields = all();
  auto it = fields.find(std::string(name));
  return it == fields.end() ? std::string() : it->second;
}

ClientRegistry::ClientRegistry(std::filesystem::path file) : file_(std::move(file)) {
  if (file_.empty()) return;
  journal_ = file_;
  journal_ += ".journal";
  previous_ = file_;
  previous_ += ".prev";
  previousJournal_ = journal_;
  previousJournal_ += ".prev";
  load();
}

ClientRegistry::~ClientRegistry() {
  if (journalFd_ >= 0) ::close(journalFd_);
}

bool ClientRegistry::forgettable(const RegisteredClient& c, int64_t now) {
  return c.boundUid.empty() && c.seen + kForgetUnboundAfter < now;
}

void ClientRegistry::load() {
  locks::MutexLock changing(changeMutex_);
  const int64_t now = std::time(nullptr);
  std::error_code ec;
  Clients read;
  uint64_t base = 0;
  bool setAsideAny = false;
  // The newest snapshot that reads: the file, else the one before it.  The journals hold every
  // change after the one before (see compact()), so a file that does not read loses nothing.
  for (const std::filesystem::path* snapshot : {&file_, &previous_}) {
    if (!std::filesystem::exists(*snapshot, ec)) continue;
    std::ifstream in(*snapshot, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    try {
      if (!in) throw std::runtime_error("cannot be read");
      Json j = Json::parse(ss.str());
      for (auto& c : j.at("clients")) {
        auto record = std::make_shared<const RegisteredClient>(clientRecordOf(c, now));
        read[record->key] = record;
      }
      // A file written before the journal holds every change up to its writing.
      base = j.value("changes", uint64_t{0});
    } catch (const std::exception& e) {
      read.clear();
      setAside(*snapshot, e.what());
      setAsideAny = true;
      continue;
    }
    fileWritten_ = snapshot == &file_;
    if (!fileWritten_)
      std::fprintf(stderr, "zept-server: %s: starting from %s and the journals after it\n",
                   file_.c_str(), previous_.c_str());
    break;
  }
  if (setAsideAny && base == 0 && read.empty())
    std::fprintf(stderr, "zept-server: %s: starting from the journals' records alone\n",
                 file_.c_str());
  // The journals' records after the snapshot, whole records each: the older journal first.
  uint64_t last = base;
  int passedOver = 0;
  for (const std::filesystem::path* journal : {&previousJournal_, &journal_}) {
    std::ifstream in(*journal, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
      Json entry = Json::parse(line, nullptr, false);
      try {
        if (!entry.is_object()) throw std::runtime_error("not a record");
        uint64_t change = entry.at("change").get<uint64_t>();
        RegisteredClient record = clientRecordOf(entry.at("client"), now);
        if (journal == &journal_) ++journalRecords_;
        // Records the snapshot took in already (a crash between its writing and the journal's
        // end, or the older journal's).
        if (change <= base) continue;
        auto stored = std::make_shared<const RegisteredClient>(std::move(record));
        read[stored->key] = std::move(stored);
        last = std::max(last, change);
      } catch (const std::exception&) {
        ++passedOver;
      }
    }
  }
  if (passedOver > 0)
    std::fprintf(stderr, "zept-server: %s: %d records that do not read passed over\n",
                 journal_.c_str(), passedOver);
  std::erase_if(read, [&](const auto& entry) { return forgettable(*entry.second, now); });
  locks::MutexLock lock(mutex_);
  clients_ = std::move(read);
  changes_ = last;
}

void ClientRegistry::setAside(const std::filesystem::path& snapshot, const std::string& why) {
  // A file that does not read (cut short, emptied, edited by hand) must not keep the server from
  // starting nor cost the clients the journals hold: it goes aside for a person to look at (an
  // earlier damaged copy stays as it was: a later one takes the next free name).
  std::filesystem::path aside = setAsideDamaged(snapshot);
  std::fprintf(stderr, "zept-server: %s: %s; kept as %s\n", snapshot.c_str(), why.c_str(),
               aside.empty() ? "(nothing: it could not be moved)" : aside.c_str());
}

std::string ClientRegistry::newKey() {
  // 17 upper-case letters and digits, like the keys the app knows: 80 bits from the system's
  // generator, so that no key tells anything of another.
  static constexpr char kChars[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::string key;
  do {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
      throw std::runtime_error("client registry: no key could be drawn");
    key = "Z";
    for (unsigned char b : bytes) key += kChars[b % 32];
  } while (clients_.count(key) || key == kFallbackKey);
  return key;
}

bool ClientRegistry::put(RegisteredClient record) {
  record.seen = std::time(nullptr);
  auto stored = std::make_shared<const RegisteredClient>(std::move(record));
  uint64_t change;
  {
    locks::MutexLock lock(mutex_);
    change = changes_ + 1;
  }
  if (!file_.empty()) {
    Json entry;
    entry["change"] = change;
    entry["client"] = recordJSON(*stored);
    if (!appendToJournal(dumped(entry) + "\n")) return false;
    ++journalRecords_;
  }
  size_t clients;
  {
    locks::MutexLock lock(mutex_);
    clients_[stored->key] = stored;
    changes_ = change;
    clients = clients_.size();
  }
  if (!file_.empty() && (!fileWritten_ || journalRecords_ >= std::max(kCompactAfter, clients)))
    compact();
  return true;
}

std::string ClientRegistry::add(std::map<std::string, std::string> registration, std::string key) {
  locks::MutexLock changing(changeMutex_);
  RegisteredClient c;
  {
    locks::MutexLock lock(mutex_);
    // Now and then, as clients register, those nobody uses any more go.  Their lines stay in the
    // files until they are rewritten, and a start passes over them by the same rule.
    const int64_t now = std::time(nullptr);
    if (now >= nextForgetting_) {
      std::erase_if(clients_, [&](const auto& entry) { return forgettable(*entry.second, now); });
      nextForgetting_ = now + 3600;
    }
    if (key.empty()) key = newKey();
    if (auto it = clients_.find(key); it != clients_.end()) c = *it->second;
  }
  c.key = key;
  c.registration = std::move(registration);
  return put(std::move(c)) ? key : std::string();
}

std::optional<RegisteredClient> ClientRegistry::find(std::string_view key) const {
  locks::MutexLock lock(mutex_);
  auto it = clients_.find(key);
  if (it == clients_.end()) return std::nullopt;
  return *it->second;
}

std::vector<RegisteredClient> ClientRegistry::all() const {
  locks::MutexLock lock(mutex_);
  std::vector<RegisteredClient> out;
  for (auto& [k, c] : clients_) out.push_back(*c);
  return out;
}

bool ClientRegistry::update(std::string_view key,
                            const std::function<void(RegisteredClient&)>& change) {
  locks::MutexLock changing(changeMutex_);
  RegisteredClient changed;
  {
    locks::MutexLock lock(mutex_);
    auto it = clients_.find(key);
    if (it == clients_.end()) return false;
    changed = *it->second;
  }
  change(changed);
  return put(std::move(changed));
}

bool ClientRegistry::appendToJournal(const std::string& line) {
  if (journalFd_ < 0) {
    makeFolderOf(journal_);
    journalFd_ = ::open(journal_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    // The owner's alone whatever the umask: it holds keys.
    if (journalFd_ >= 0 && ::fchmod(journalFd_, 0600) != 0) {
      ::close(journalFd_);
      journalFd_ = -1;
    }
    if (journalFd_ < 0) {
      std::fprintf(stderr, "zept-server: cannot write %s\n", journal_.c_str());
      return false;
    }
    syncFolder(journal_.parent_path());
  }
  if (appendWholly(journalFd_, line, journalTorn_)) return true;
  std::fprintf(stderr, "zept-server: the disk refused a change to %s; it was not made\n",
               journal_.c_str());
  return false;
}

void ClientRegistry::compact() {
  // The clients are copied (their records are shared, not duplicated) and written out without
  // the registry's lock.
  Clients copy;
  uint64_t upTo;
  {
    locks::MutexLock lock(mutex_);
    copy = clients_;
    upTo = changes_;
  }
  Json j;
  j["clients"] = Json::array();
  for (auto& [k, c] : copy) j["clients"].push_back(recordJSON(*c));
  j["changes"] = upTo;
  makeFolderOf(file_);
  // The file there (a snapshot this run read or wrote) goes on as FILE.prev, and the journal
  // that leads from it to the new one as JOURNAL.prev: so FILE.prev with the two journals holds
  // every change at any moment, and a FILE that does not read one day costs nothing.  Between
  // the renames only FILE.prev is there, which a load reads with the journals.  Without such a
  // file (the first, or one that did not read), FILE.prev and the journals stay as they are.
  // The new file is written beside its target and renamed (writeOwnerOnlyFile), so a crash
  // never leaves half a file.  When it cannot be written, the journal goes on holding every
  // change, and the next change tries the file again.
  std::error_code ec;
  const bool rotate = fileWritten_;
  if (rotate) {
    std::filesystem::rename(file_, previous_, ec);
    if (ec) return;
    fileWritten_ = false;
  }
  if (!writeOwnerOnlyFile(file_, dumped(j, 2) + "\n")) return;
  fileWritten_ = true;
  if (!rotate) return;
  if (journalFd_ >= 0) ::close(journalFd_);
  journalFd_ = -1;
  if (!std::filesystem::exists(journal_, ec)) {
    // Nothing since FILE.prev: JOURNAL.prev must not lead from an older snapshot.
    std::filesystem::remove(previousJournal_, ec);
  } else {
    std::filesystem::rename(journal_, previousJournal_, ec);
    if (ec) return;  // the journal goes on, after FILE.prev
  }
  syncFolder(file_.parent_path());
  journalRecords_ = 0;
  journalTorn_ = false;
}

}  // namespace zept::server
