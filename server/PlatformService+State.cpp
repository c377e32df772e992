// What the platform keeps across restarts: its tokens, the accounts registered on it, follows,
// deletes and the unread counters set back.
#include <cstdio>
#include <ctime>
#include <fstream>

#include "server/DemoData.h"
#include "server/PlatformReplies.h"
#include "server/PlatformService.h"
#include "server/ServerRequest.h"

namespace zept::server {

namespace {

const char* stateName(int state) {
  static const char* names[] = {"valid", "revoked", "expired"};
  return names[state];
}

}  // namespace

void PlatformService::keepIn(const std::filesystem::path& folder) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace, ec);
  stateFile_ = folder / "state.json";
  std::ifstream in(stateFile_, std::ios::binary);
  if (!in) return;  // nothing kept yet
  Json state = Json::parse(in, nullptr, false);
  in.close();
  if (restoreState(state)) return;
  std::filesystem::path aside = stateFile_;
  aside += ".damaged";
  std::filesystem::rename(stateFile_, aside, ec);
  std::fprintf(stderr, "zept-server: %s does not read; set aside as %s\n", stateFile_.c_str(),
               aside.c_str());
}

void PlatformService::keepState() const {
  if (stateFile_.empty()) return;
  Json state = {{"tokens", Json::array()},   {"accounts", Json::array()},
                {"followed", Json::array()}, {"unfollowed", Json::array()},
                {"deleted", Json::array()},  {"counters_set", Json::object()}};
  for (const auto& [token, entry] : tokens_)
    state["tokens"].push_back({{"token", token},
                               {"user", entry.userId},
                               {"state", stateName(static_cast<int>(entry.state))},
                               {"expires", entry.expiresAt}});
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
  // A text that is not UTF-8 is written with replacement characters, as the content server's
  // journal is: one record never keeps the rest from being kept.
  writeOwnerOnlyFile(stateFile_, state.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n");
}

bool PlatformService::restoreState(const Json& state) {
  if (!state.is_object()) return false;
  try {
    std::vector<Json> accounts;
    std::set<int64_t> ids;
    std::set<std::string> logins;
    for (const auto& u : data_["users"]) {
      ids.insert(u.at("id").get<int64_t>());
      logins.insert(u.value("login", ""));
    }
    for (const auto& u : state.value("accounts", Json::array())) {
      int64_t id = u.at("id").get<int64_t>();
      std::string login = u.at("login").get<std::string>();
      u.at("screen_name").get<std::string>();
      u.at("password_hash").get<std::string>();
      u.at("password_salt").get<std::string>();
      // An account the demo data has come to hold meanwhile stays the demo's.
      if (id <= 0 || login.empty() || !ids.insert(id).second || !logins.insert(login).second)
        continue;
      Json account = u;
      account["registered"] = true;
      accounts.push_back(std::move(account));
    }
    std::map<std::string, Token> tokens;
    for (const auto& t : state.value("tokens", Json::array())) {
      std::string name = t.at("state").get<std::string>();
      // A token kept before tokens ended by time lives its full time from now.
      Token token{t.at("user").get<int64_t>(), Token::State::Valid,
                  t.contains("expires") ? t.at("expires").get<int64_t>()
                                        : int64_t(std::time(nullptr)) + tokenLifetime()};
      if (name == "revoked")
        token.state = Token::State::Revoked;
      else if (name == "expired")
        token.state = Token::State::Expired;
      else if (name != "valid")
        return false;
      if (!ids.count(token.userId)) continue;  // an account no longer there
      tokens[t.at("token").get<std::string>()] = token;
    }
    auto friendships = friendships_;
    for (const auto& f : state.value("followed", Json::array())) {
      int64_t a = f.at(0).get<int64_t>(), b = f.at(1).get<int64_t>();
      if (ids.count(a) && ids.count(b)) friendships.insert({a, b});
    }
    for (const auto& f : state.value("unfollowed", Json::array()))
      friendships.erase({f.at(0).get<int64_t>(), f.at(1).get<int64_t>()});
    std::set<int64_t> deleted;
    for (const auto& id : state.value("deleted", Json::array())) deleted.insert(id.get<int64_t>());
    std::map<int64_t, std::map<std::string, int>> counters;
    for (const auto& [viewer, types] : state.value("counters_set", Json::object()).items()) {
      int64_t id = idOf(viewer);
      if (!id) return false;
      for (const auto& type : types) counters[id][type.get<std::string>()] = 1;
    }
    for (auto& account : accounts) data_["users"].push_back(std::move(account));
    tokens_ = std::move(tokens);
    friendships_ = std::move(friendships);
    deletedStatuses_.insert(deleted.begin(), deleted.end());
    resetCounters_ = std::move(counters);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace zept::server
