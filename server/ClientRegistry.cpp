#include "server/ClientRegistry.h"

#include <openssl/rand.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "server/ServerRequest.h"

namespace zept::server {

using Json = nlohmann::ordered_json;

ClientRegistry::ClientRegistry(std::filesystem::path file) : file_(std::move(file)) {
  std::error_code ec;
  if (file_.empty() || !std::filesystem::exists(file_, ec)) return;
  std::ifstream in(file_, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::map<std::string, RegisteredClient, std::less<>> read;
  try {
    if (!in) throw std::runtime_error("cannot be read");
    Json j = Json::parse(ss.str());
    for (auto& c : j.at("clients")) {
      RegisteredClient rc;
      rc.key = c.at("key").get<std::string>();
      if (auto r = c.find("registration"); r != c.end() && r->is_object()) {
        for (auto& [k, v] : r->items()) rc.registration[k] = v.get<std::string>();
      }
      rc.pushToken = c.value("pushToken", "");
      rc.boundUid = c.value("boundUid", "");
      rc.boundToken = c.value("boundToken", "");
      rc.logins = c.value("logins", 0);
      rc.sessions = c.value("sessions", 0);
      read[rc.key] = rc;
    }
  } catch (const std::exception& e) {
    // A file that does not read (cut short, emptied, edited by hand) must not keep the server
    // from starting: it goes aside for a person to look at, and the clients register again.
    // An earlier damaged copy stays as it was: a later one takes the next free name.
    std::filesystem::path aside = file_;
    aside += ".damaged";
    for (int n = 1; std::filesystem::exists(aside, ec) && n < 1000; ++n) {
      aside = file_;
      aside += ".damaged." + std::to_string(n);
    }
    std::filesystem::rename(file_, aside, ec);
    std::fprintf(stderr, "zept-server: %s: %s; kept as %s, starting with no clients\n",
                 file_.c_str(), e.what(), aside.c_str());
    return;
  }
  clients_ = std::move(read);
}

std::string ClientRegistry::newKey() {
  // 17 upper-case letters and digits, like the keys the app knows: 80 bits from the system's
  // generator, so that no key tells anything of another.
  static constexpr char kChars[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::string key;
  do {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
    key = "Z";
    for (unsigned char b : bytes) key += kChars[b % 32];
  } while (clients_.count(key) || key == kFallbackKey);
  return key;
}

std::string ClientRegistry::add(std::map<std::string, std::string> registration, std::string key) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (key.empty()) key = newKey();
  if (key.empty()) return {};
  RegisteredClient& c = clients_[key];
  c.key = key;
  c.registration = std::move(registration);
  save();
  return key;
}

std::optional<RegisteredClient> ClientRegistry::find(std::string_view key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = clients_.find(key);
  if (it == clients_.end()) return std::nullopt;
  return it->second;
}

std::vector<RegisteredClient> ClientRegistry::all() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<RegisteredClient> out;
  for (auto& [k, c] : clients_) out.push_back(c);
  return out;
}

bool ClientRegistry::update(std::string_view key,
                            const std::function<void(RegisteredClient&)>& change) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = clients_.find(key);
  if (it == clients_.end()) return false;
  change(it->second);
  save();
  return true;
}

void ClientRegistry::save() const {
  if (file_.empty()) return;
  Json j;
  j["clients"] = Json::array();
  for (auto& [k, c] : clients_) {
    Json e;
    e["key"] = c.key;
    e["registration"] = Json::object();
    for (auto& [rk, rv] : c.registration) e["registration"][rk] = rv;
    e["pushToken"] = c.pushToken;
    e["boundUid"] = c.boundUid;
    e["boundToken"] = c.boundToken;
    e["logins"] = c.logins;
    e["sessions"] = c.sessions;
    j["clients"].push_back(e);
  }
  // The file holds every client's key: its folder is made when missing (the owner's alone),
  // and the file is the owner's alone whatever the umask.  Written beside the target and
  // renamed, so a crash never leaves half a file (writeOwnerOnlyFile).
  std::error_code ec;
  if (file_.has_parent_path() && !std::filesystem::exists(file_.parent_path(), ec)) {
    std::filesystem::create_directories(file_.parent_path(), ec);
    std::filesystem::permissions(file_.parent_path(), std::filesystem::perms::owner_all, ec);
  }
  // A text that is not UTF-8 is written with replacement characters, as the journal is: one
  // client's record never keeps the others from being kept.
  writeOwnerOnlyFile(file_, j.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
}

}  // namespace zept::server
