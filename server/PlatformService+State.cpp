// What the platform keeps across restarts: its tokens, the accounts registered on it, follows,
// deletes and the unread counters set back.
#include <cassert>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <set>
#include <utility>

#include "server/DemoData.h"
#include "server/DiskWrites.h"
#include "server/PlatformReplies.h"
#include "server/PlatformService.h"
#include "server/ServerRequest.h"
#include "server/StateJournal.h"

namespace zept::server {

namespace {

const char* stateName(int state) {
  static const char* names[] = {"valid", "revoked", "expired"};
  return names[state];
}

}  // namespace

// What is kept, as it is read back: from the demo data, the kept state over it, then each change.
struct PlatformService::KeptState {
  std::vector<Json> accounts;
  std::set<int64_t> ids;
  std::set<std::string> logins;
  std::map<std::string, Token> tokens;
  std::set<std::pair<int64_t, int64_t>> friendships;
  std::set<int64_t> deleted;
  std::map<int64_t, std::map<std::string, int>> counters;
  std::map<int64_t, std::vector<KnownDevice>> devices;
  int64_t now = 0;
  int lifetime = 0;

  // A registered account; false when it does not read.  One whose id or login the demo data
  // (or an account before it) holds is passed over: the demo's stays.
  bool addAccount(const Json& u) {
    int64_t id = u.at("id").get<int64_t>();
    std::string login = u.at("login").get<std::string>();
    u.at("screen_name").get<std::string>();
    u.at("password_hash").get<std::string>();
    u.at("password_salt").get<std::string>();
    if (id <= 0 || login.empty() || ids.count(id) || logins.count(login)) return true;
    ids.insert(id);
    logins.insert(login);
    Json account = u;
    account["registered"] = true;
    accounts.push_back(std::move(account));
    return true;
  }
  // A token as kept; false when its state is not one a token has.
  bool addToken(const Json& t) {
    std::string name = t.at("state").get<std::string>();
    // A token kept before tokens ended by time lives its full time from now.
    Token token{t.at("user").get<int64_t>(), Token::State::Valid,
                t.contains("expires") ? t.at("expires").get<int64_t>() : now + lifetime};
    if (name == "revoked")
      token.state = Token::State::Revoked;
    else if (name == "expired")
      token.state = Token::State::Expired;
    else if (name != "valid")
      return false;
    if (t.contains("ended")) token.endedAt = t.at("ended").get<int64_t>();
    std::string key = t.at("token").get<std::string>();
    if (ids.count(token.userId))  // else an account no longer there
      tokens[key] = token;
    return true;
  }
  void expireAll(int64_t when) {
    for (auto& [key, token] : tokens) {
      if (token.state != Token::State::Valid) continue;
      token.state = Token::State::Expired;
      token.endedAt = when;
    }
  }
  void addDevice(int64_t user, std::string id, int64_t seen) {
    if (!ids.count(user) || id.empty()) return;
    auto& list = devices[user];
    std::erase_if(list, [&](const KnownDevice& d) { return d.id == id; });
    list.push_back({std::move(id), seen});
    if (list.size() > kMostDevicesPerAccount) list.erase(list.begin());
  }
  void follow(const Json& pair, bool follows) {
    int64_t a = pair.at(0).get<int64_t>(), b = pair.at(1).get<int64_t>();
    if (!follows)
      friendships.erase({a, b});
    else if (ids.count(a) && ids.count(b))
      friendships.insert({a, b});
  }
  // One change line; false when it does not read.
  bool apply(const Json& change) {
    try {
      if (change.size() != 1) return false;
      const std::string& kind = change.begin().key();
      const Json& what = change.begin().value();
      if (kind == "account") return addAccount(what);
      if (kind == "token") return addToken(what);
      if (kind == "tokens_expired") {
        expireAll(what.get<int64_t>());
      } else if (kind == "follow" || kind == "unfollow") {
        follow(what, kind == "follow");
      } else if (kind == "deleted") {
        deleted.insert(what.get<int64_t>());
      } else if (kind == "counter_set") {
        counters[what.at(0).get<int64_t>()][what.at(1).get<std::string>()] = 1;
      } else if (kind == "device") {
        addDevice(what.at("user").get<int64_t>(), what.at("id").get<std::string>(),
                  what.at("seen").get<int64_t>());
      } else {
        return false;
      }
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }
  // The state as a snapshot keeps it; the number of its records that did not read, each
  // passed over alone.
  int read(const Json& state) {
    int skipped = 0;
    auto each = [&](const char* list, const Json& empty, auto&& take) {
      auto found = state.find(list);
      if (found == state.end()) return;
      if (found->type() != empty.type()) {
        ++skipped;
        return;
      }
      for (const auto& [key, record] : found->items()) {
        try {
          if (!take(key, record)) ++skipped;
        } catch (const std::exception&) {
          ++skipped;
        }
      }
    };
    const Json list = Json::array(), byId = Json::object();
    each("accounts", list, [&](const std::string&, const Json& u) { return addAccount(u); });
    each("tokens", list, [&](const std::string&, const Json& t) { return addToken(t); });
    each("followed", list, [&](const std::string&, const Json& f) {
      follow(f, true);
      return true;
    });
    each("unfollowed", list, [&](const std::string&, const Json& f) {
      follow(f, false);
      return true;
    });
    each("deleted", list, [&](const std::string&, const Json& id) {
      deleted.insert(id.get<int64_t>());
      return true;
    });
    each("counters_set", byId, [&](const std::string& viewer, const Json& types) {
      int64_t id = idOf(viewer);
      if (!id || !types.is_array()) return false;
      for (const auto& type : types) counters[id][type.get<std::string>()] = 1;
      return true;
    });
    each("devices", byId, [&](const std::string& user, const Json& devices) {
      if (!devices.is_array()) return false;
      for (const auto& d : devices)
        addDevice(idOf(user), d.at("id").get<std::string>(), d.at("seen").get<int64_t>());
      return true;
    });
    return skipped;
  }
};

void PlatformService::keepIn(const std::filesystem::path& folder) {
  // Held before anything there is read or written: a second server over it is refused.
  folderHeld_.emplace(folder, "state.lock");
  // At start, before any request: the files are read and written under the locks.
  locks::MutexLock changing(changeMutex_);
  locks::MutexLock lock(mutex_);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace, ec);
  journal_ = std::make_unique<StateJournal>(folder / "state.json");
  StateJournal::Loaded kept = journal_->load();
  if (kept.skipped > 0)
    std::fprintf(stderr, "zept-server: %d changes kept in %s did not read and were passed over\n",
                 kept.skipped, folder.c_str());
  if (int passedOver = restoreState(kept.snapshot, kept.changes); passedOver > 0) {
    // The records that read are taken back; a copy of the file as it was goes aside.
    std::filesystem::path aside = setAsideDamaged(kept.from, /*keepOriginal=*/true);
    std::fprintf(stderr, "zept-server: %d records of %s did not read and were passed over%s%s\n",
                 passedOver, kept.from.c_str(), aside.empty() ? "" : "; a copy is set aside as ",
                 aside.c_str());
  }
  // From now on, each change goes after a snapshot of all that was taken back.
  journal_->rewrite(stateNow());
}

bool PlatformService::keep(locks::MutexLock& held, const Json& change) {
  assert(held.holds(mutex_));
  if (!journal_) return true;
  // The line goes to disk with the lock let go, so that reads, token checks and sign-ins' first
  // steps go on meanwhile; they see the state before the change, which is made only once the
  // line is on disk.  The caller holds changeMutex_: no other change comes between what it
  // looked at and what it makes.  Another request may hold the lock meanwhile, with its visit.
  Visit* visit = visit_;
  bool kept;
  {
    locks::Unlocked<locks::Mutex> lettingGo(mutex_);
    kept = journal_->append(change);
  }
  visit_ = visit;
  return kept;
}

void PlatformService::writeStateIfDue() {
  if (!journal_ || !journal_->snapshotDue()) return;
  Json snapshot;
  std::optional<uint64_t> generation;
  {
    // No change is under way while the next change file is opened (its folder synced, with
    // mutex_ let go) and the state of that moment gathered.
    locks::MutexLock changing(changeMutex_);
    generation = journal_->beginSnapshot();
    if (!generation) return;
    locks::MutexLock lock(mutex_);
    snapshot = stateNow();
  }
  journal_->finishSnapshot(*generation, std::move(snapshot));
}

bool PlatformService::forgotten(const Token& token, int64_t now) const {
  int64_t ended = token.expiresAt;
  if (token.state != Token::State::Valid && token.endedAt > 0)
    ended = std::min(ended, token.endedAt);
  return now >= ended + tokenLifetime();
}

PlatformService::Json PlatformService::tokenRecord(const std::string& token, const Token& entry) {
  Json record = {{"token", token},
                 {"user", entry.userId},
                 {"state", stateName(static_cast<int>(entry.state))},
                 {"expires", entry.expiresAt}};
  if (entry.endedAt > 0) record["ended"] = entry.endedAt;
  return record;
}

PlatformService::Json PlatformService::stateNow() {
  const int64_t now = std::time(nullptr);
  std::erase_if(tokens_,
                [&](const auto& entry) REQUIRES(mutex_) { return forgotten(entry.second, now); });
  Json state = {{"tokens", Json::array()},   {"accounts", Json::array()},
                {"followed", Json::array()}, {"unfollowed", Json::array()},
                {"deleted", Json::array()},  {"counters_set", Json::object()},
                {"devices", Json::object()}};
  for (const auto& [token, entry] : tokens_) state["tokens"].push_back(tokenRecord(token, entry));
  for (const auto& user : data_["users"])
    if (user.value("registered", false)) state["accounts"].push_back(user);
  for (const auto& pair : friendships_)
    if (!demoFriendships_.count(pair)) state["followed"].push_back({pair.first, pair.second});
  for (const auto& pair : demoFriendships_)
    if (!friendships_.count(pair)) state["unfollowed"].push_back({pair.first, pair.second});
  for (int64_t id : deletedStatuses_) state["deleted"].push_back(id);
  for (const auto& [viewer, types] : resetCounters_)
    for (const auto& [type, set] : types)
      state["counters_set"][std::to_string(viewer)].push_back(type);
  for (const auto& [user, list] : devices_)
    for (const auto& d : list)
      state["devices"][std::to_string(user)].push_back({{"id", d.id}, {"seen", d.seen}});
  return state;
}

int PlatformService::restoreState(const Json& state, const std::vector<Json>& changes) {
  KeptState kept;
  kept.now = std::time(nullptr);
  kept.lifetime = tokenLifetime();
  for (const auto& u : data_["users"]) {
    kept.ids.insert(u.at("id").get<int64_t>());
    kept.logins.insert(u.value("login", ""));
  }
  kept.friendships = friendships_;
  const int passedOver = state.is_object() ? kept.read(state) : 0;
  int skipped = 0;
  for (const Json& change : changes) skipped += !kept.apply(change);
  if (skipped > 0)
    std::fprintf(stderr, "zept-server: %d kept changes of the platform were passed over\n",
                 skipped);
  for (auto& account : kept.accounts) addUser(std::move(account));
  tokens_ = std::move(kept.tokens);
  friendships_ = std::move(kept.friendships);
  countFriendships();
  for (int64_t id : kept.deleted) markDeleted(id);
  resetCounters_ = std::move(kept.counters);
  devices_ = std::move(kept.devices);
  return passedOver;
}

}  // namespace zept::server
