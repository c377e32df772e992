// Registration, login, session, push token, binding and the app store lookup.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ServerTestFixture.h"

namespace zept::server::testing {
namespace {

// The shared server fixture supplies server, client, registerClient, getJSON, postJSON and get.
class AccountEndpointsTest : public ServerTest {};

// Returns the UpList entry whose "cids" matches, or null. An entry without cids compares as "", so
// it is never returned for a real id.
const Json* upListEntry(const Json& reply, const std::string& cids) {
  for (auto& e : reply["UpList"]) {
    if (e.value("cids", "") == cids) return &e;
  }
  return nullptr;
}

// Register takes kStd in the query and the device fields in a form body. The key must be 17
// characters of capitals and digits, differ from the fallback key, and keep the registration
// fields. A second registration must get a different key.
TEST_F(AccountEndpointsTest, RegistrationIssuesAKeyThatLoginAndSessionAccept) {
  Json reg = postJSON("/Accounts/Register.aspx", {{"std", kStd}},
                      {{"imsi", "9"},
                       {"mfg", "QX001"},
                       {"model", "iPhone4"},
                       {"macaddress", "020000000000"},
                       {"screensize", "2 320*480"}});
  EXPECT_EQ(true, reg["ResultBoolean"]);
  EXPECT_EQ(0, reg["ResultCode"]);
  std::string key = reg["ResultObj"];
  ASSERT_EQ(17u, key.size());
  // Cast to unsigned char, because isupper on a negative char is undefined.
  for (char c : key) EXPECT_TRUE(std::isupper(static_cast<unsigned char>(c)) || std::isdigit(c));
  EXPECT_NE(kFallbackKey, key);
  auto stored = server.client(key);
  ASSERT_TRUE(stored);
  EXPECT_EQ("iPhone4", stored->registration["model"]);
  EXPECT_EQ("2 320*480", stored->registration["screensize"]);
  EXPECT_NE(key, registerClient()) << "every registration gets a key of its own";

  Json login = getJSON("/Accounts/Login.aspx",
                       {{"keys", key}, {"std", kStd}, {"conn", "1"}, {"model", "iPhone4"}});
  // The switches the app reads, with the defaults of the demo data.
  EXPECT_EQ(true, login["ErrorLogEnable"]);
  EXPECT_EQ(true, login["UseBehaviorEnable"]);
  EXPECT_EQ(true, login["UseBehaviorSubmit"]);
  EXPECT_EQ(true, login["isShardOdozuEdit"]);
  EXPECT_EQ(false, login["isShowAd"]);
  const Json* others = upListEntry(login, "others");
  ASSERT_NE(nullptr, others);
  EXPECT_EQ("2013-06-01 00:00:00", (*others)["updt"]);
  ASSERT_NE(nullptr, upListEntry(login, "101"));

  // After the switch and stamp change, Session returns the new values. Each call is counted once,
  // so logins and sessions are both 1.
  server.setLoginSwitch("ErrorLogEnable", false);
  server.setChannelListStamp("2013-07-01 08:00:00");
  Json session = getJSON("/Accounts/Session.aspx", {{"keys", key}, {"std", kStd}, {"conn", "1"}});
  EXPECT_EQ(false, session["ErrorLogEnable"]);
  EXPECT_EQ("2013-07-01 08:00:00", (*upListEntry(session, "others"))["updt"]);

  stored = server.client(key);
  EXPECT_EQ(1, stored->logins);
  EXPECT_EQ(1, stored->sessions);
}

// A test sets the start-up advert as JSON. "{base}" in its URLs is replaced by the server's base
// URL in both the login and the session reply.
TEST_F(AccountEndpointsTest, ATestSetsAndClearsTheStartUpAdvertOfLoginAndSessionReplies) {
  std::string key = registerClient();
  auto login = [&] { return getJSON("/Accounts/Login.aspx", {{"keys", key}, {"std", kStd}}); };
  auto session = [&] { return getJSON("/Accounts/Session.aspx", {{"keys", key}, {"std", kStd}}); };
  EXPECT_FALSE(login().contains("adInfo")) << "the demo data has none";

  server.setLoginAdvert(
      R"({"c_id":7,"c_img":"{base}/img/startup/spring.jpg","c_link_url":"{base}/ad/7"})");
  for (const Json& reply : {login(), session()}) {
    ASSERT_TRUE(reply.contains("adInfo")) << reply.dump();
    EXPECT_EQ(7, reply["adInfo"]["c_id"]);
    EXPECT_EQ(server.baseURL() + "/img/startup/spring.jpg", reply["adInfo"]["c_img"]);
    EXPECT_EQ(server.baseURL() + "/ad/7", reply["adInfo"]["c_link_url"]);
  }
  // Its picture fills the window at scale 2.
  auto picture = get("/img/startup/spring.jpg");
  ASSERT_TRUE(picture);
  EXPECT_EQ(200, picture->status);
  EXPECT_EQ("image/jpeg", picture->get_header_value("Content-Type"));
  // The body starts with the JPEG start-of-image marker.
  EXPECT_EQ("\xFF\xD8", picture->body.substr(0, 2));
  EXPECT_EQ(404, get("/img/startup/spring.png")->status);

  server.clearLoginAdvert();
  EXPECT_FALSE(login().contains("adInfo"));
  EXPECT_FALSE(session().contains("adInfo"));
  // setLoginAdvert refuses both JSON that is not an object and text that does not parse.
  EXPECT_THROW(server.setLoginAdvert("[1]"), std::invalid_argument);
  EXPECT_THROW(server.setLoginAdvert("{"), std::invalid_argument);
}

// Refusals still come back with HTTP 200; the envelope carries ResultBoolean false, ResultCode 1
// and a message. The fallback key can read a channel, but EnablePush with it fails as
// unregistered.
TEST_F(AccountEndpointsTest, MissingParametersAndUnknownKeysAreRefusedInTheEnvelope) {
  std::string key = registerClient();
  struct Case {
    std::string path;
    std::vector<std::pair<std::string, std::string>> params;
    bool accepted;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"/Accounts/Login.aspx", {{"keys", key}}, false, "缺少参数: std"},
      {"/Accounts/Login.aspx", {{"std", kStd}}, false, "缺少参数: keys"},
      {"/Accounts/Login.aspx",
       {{"keys", "ZZZZZZZZZZZZZZZZZ"}, {"std", kStd}},
       false,
       "客户端未注册"},
      {"/Accounts/Login.aspx", {{"keys", key}, {"std", kStd}}, true, ""},
      // The app's fallback key reads, but owns nothing a client could keep.
      {"/Channels/Channel.aspx",
       {{"keys", kFallbackKey}, {"std", kStd}, {"channel_id", "2"}, {"page", "1"}, {"max_id", "0"}},
       true,
       ""},
      {"/Accounts/EnablePush.aspx",
       {{"keys", kFallbackKey}, {"std", kStd}, {"token", "abc"}},
       false,
       "客户端未注册"},
      {"/Accounts/EnablePush.aspx", {{"keys", key}, {"std", kStd}}, false, "缺少参数: token"},
      {"/Channels/Channel.aspx", {{"keys", key}, {"std", kStd}}, false, "缺少参数: channel_id"},
  };
  for (auto& c : cases) {
    std::string target = c.path + "?";
    // The query is built without escaping; none of these values need it. The trailing "&" is
    // accepted.
    for (auto& [k, v] : c.params) target += k + "=" + v + "&";
    auto r = client->Get(target.c_str());
    ASSERT_TRUE(r) << target;
    EXPECT_EQ(200, r->status) << target;
    Json j = Json::parse(r->body);
    EXPECT_EQ(c.accepted, j.value("ResultBoolean", false)) << target;
    if (!c.accepted) {
      EXPECT_EQ(1, j["ResultCode"]) << target;
      EXPECT_EQ(c.message, j["ResultMsg"]) << target;
    }
  }
}

// EnablePush carries keys and std in the query and the token in the form body. Bind carries
// everything in a GET query. The server keeps all three values on the client's record.
TEST_F(AccountEndpointsTest, PushTokenAndBindingAreKeptWithTheClient) {
  std::string key = registerClient();
  // Form posts carry "keys" and "std" in the query and the rest in the body.
  Json push =
      postJSON("/Accounts/EnablePush.aspx", {{"keys", key}, {"std", kStd}}, {{"token", "tok-1"}});
  EXPECT_EQ(true, push["ResultBoolean"]);
  // The binding goes out as a plain GET with everything in the query.
  Json bind = getJSON("/Accounts/Bind.aspx",
                      {{"keys", key}, {"std", kStd}, {"uid", "2010000007"}, {"token", "2.00xyz"}});
  EXPECT_EQ(true, bind["ResultBoolean"]);
  auto c = server.client(key);
  ASSERT_TRUE(c);
  EXPECT_EQ("tok-1", c->pushToken);
  EXPECT_EQ("2010000007", c->boundUid);
  EXPECT_EQ("2.00xyz", c->boundToken);

  // Bind without a uid is refused; AppUpdate with a source is accepted.
  Json noUid = getJSON("/Accounts/Bind.aspx", {{"keys", key}, {"std", kStd}, {"token", "t"}});
  EXPECT_EQ(false, noUid["ResultBoolean"]);
  EXPECT_EQ(true, postJSON("/AppUpdate.aspx", {{"keys", key}, {"std", kStd}},
                           {{"source", "QX001"}})["ResultBoolean"]);
}

// lookup returns the configured version with a "V" prefix, so 2.1.0 becomes "V2.1.0". Any other id
// gives resultCount 0.
TEST_F(AccountEndpointsTest, AppStoreLookupReportsTheConfiguredVersion) {
  Json j = getJSON("/lookup", {{"id", "586471234"}});
  ASSERT_EQ(1, j["resultCount"]);
  EXPECT_EQ("V2.0.1", j["results"][0]["version"]);
  server.setAppStoreVersion("2.1.0");
  EXPECT_EQ("V2.1.0", getJSON("/lookup", {{"id", "586471234"}})["results"][0]["version"]);
  EXPECT_EQ(0, getJSON("/lookup", {{"id", "1"}})["resultCount"]);
}

// Registers a client with the server; its key.
std::string registerWith(ContentServer& server) {
  httplib::Client c("127.0.0.1", server.port());
  auto r = c.Post(("/Accounts/Register.aspx?std=" + std::string(kStd)).c_str(), "model=iPad",
                  "application/x-www-form-urlencoded");
  if (!r) return {};
  return Json::parse(r->body).value("ResultObj", "");
}

// Reads the whole file as raw bytes, so NUL bytes and high bytes compare exactly.
std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A damaged file is set aside, and the server starts with the clients its journal holds.
TEST_F(AccountEndpointsTest, AClientsFileThatDoesNotReadIsSetAsideAndItsJournalsClientsStay) {
  // Five damaged contents are tried in turn: empty, truncated, an array, an entry without a key,
  // and binary. Keys build up over the rounds, so round k expects exactly the k keys registered
  // before, each recovered from the journal after the file was set aside.
  auto folder = std::filesystem::path(std::getenv("ZEPT_HOME")) / "damaged";
  std::filesystem::create_directories(folder);
  auto file = folder / "clients.json";
  std::vector<std::string> keys;
  for (std::string damaged :
       {std::string(), std::string("{\"clients\":[{\"key\":\"Z"), std::string("[]"),
        std::string("{\"clients\":[{\"nokey\":1}]}"), std::string("\x00\xff\x01", 3)}) {
    SCOPED_TRACE(::testing::PrintToString(damaged));
    // The earlier round's copy is removed so the check compares this round's copy and not a
    // numbered sibling.
    std::filesystem::remove(folder / "clients.json.damaged");
    {
      // The block closes the stream, so the damaged bytes are on disk before the server reads
      // them.
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out << damaged;
    }
    std::unique_ptr<ContentServer> server;
    ASSERT_NO_THROW(server = std::make_unique<ContentServer>(
                        ContentServer::Options{DemoData::defaultDataDir(), file}));
    server->start();
    // The damaged file does not stop startup; only clients from earlier rounds are present.
    EXPECT_EQ(server->clients().size(), keys.size());
    for (const std::string& key : keys) EXPECT_TRUE(server->client(key)) << key;
    EXPECT_EQ(fileText(folder / "clients.json.damaged"), damaged);
    keys.push_back(registerWith(*server));
    ASSERT_FALSE(keys.back().empty());
    server.reset();
    ContentServer again({DemoData::defaultDataDir(), file});
    for (const std::string& key : keys) EXPECT_TRUE(again.client(key)) << key;
  }
}

// A damaged copy is never overwritten. Later ones get numbered names, so three damaged starts
// leave .damaged, .damaged.1 and .damaged.2.
TEST_F(AccountEndpointsTest, ASecondDamagedClientsFileKeepsTheFirstDamagedCopy) {
  auto folder = std::filesystem::path(std::getenv("ZEPT_HOME")) / "damaged-twice";
  std::filesystem::create_directories(folder);
  auto file = folder / "clients.json";
  for (const char* damaged : {"first {", "second {", "third {"}) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;
    ContentServer server({DemoData::defaultDataDir(), file});
    server.start();
    EXPECT_TRUE(server.clients().empty());
  }
  EXPECT_EQ(fileText(folder / "clients.json.damaged"), "first {");
  EXPECT_EQ(fileText(folder / "clients.json.damaged.1"), "second {");
  EXPECT_EQ(fileText(folder / "clients.json.damaged.2"), "third {");
}

TEST_F(AccountEndpointsTest, TheClientsFileAndAMissingFolderAreMadeTheOwnersAlone) {
  auto folder = std::filesystem::path(std::getenv("ZEPT_HOME")) / "gone" / "state";
  std::filesystem::remove_all(folder.parent_path());
  auto file = folder / "clients.json";
  // A permissive umask, as a shell may have.
  mode_t mask = umask(0022);
  std::string key;
  {
    ContentServer first({DemoData::defaultDataDir(), file});
    first.start();
    key = registerWith(first);
  }
  // Restored so later tests run with the earlier mask.
  umask(mask);
  ASSERT_FALSE(key.empty());
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  ContentServer second({DemoData::defaultDataDir(), file});
  EXPECT_TRUE(second.client(key));
}

// Registration fields and the push token written by the first server are read by a second server
// from the same file, and login with the kept key is accepted.
TEST_F(AccountEndpointsTest, ClientsSurviveARestartWhenAClientsFileIsGiven) {
  // Every test process has an app home of its own, removed afterwards.
  auto file = std::filesystem::path(std::getenv("ZEPT_HOME")) / "clients.json";
  std::string key;
  {
    ContentServer first({DemoData::defaultDataDir(), file});
    first.start();
    httplib::Client c("127.0.0.1", first.port());
    auto r = c.Post(("/Accounts/Register.aspx?std=" + std::string(kStd)).c_str(), "model=iPad",
                    "application/x-www-form-urlencoded");
    ASSERT_TRUE(r);
    key = Json::parse(r->body)["ResultObj"];
    r = c.Post(("/Accounts/EnablePush.aspx?std=2.0&keys=" + key).c_str(), "token=t9",
               "application/x-www-form-urlencoded");
    ASSERT_TRUE(r);
  }
  ContentServer second({DemoData::defaultDataDir(), file});
  second.start();
  auto c = second.client(key);
  ASSERT_TRUE(c);
  EXPECT_EQ("iPad", c->registration["model"]);
  EXPECT_EQ("t9", c->pushToken);
  httplib::Client http("127.0.0.1", second.port());
  auto r = http.Get(("/Accounts/Login.aspx?std=2.0&keys=" + key).c_str());
  ASSERT_TRUE(r);
  EXPECT_EQ(true, Json::parse(r->body)["ResultBoolean"]);
}

TEST_F(AccountEndpointsTest, ARegistrationThatIsNotPlainTextIsRefusedAndTheNextIsKept) {
  auto file = std::filesystem::path(std::getenv("ZEPT_HOME")) / "plain" / "clients.json";
  std::string key;
  {
    ContentServer server({DemoData::defaultDataDir(), file});
    server.start();
    httplib::Client c("127.0.0.1", server.port());
    struct Refused {
      std::string form;
      int status;
    };
    // Form values that decode to invalid UTF-8 (%FF, or the overlong %C0%AF) get HTTP 400. A CR
    // LF, a NUL or a 300-character value gets the 200 envelope with false. None of them are
    // stored.
    for (const Refused& refused : {Refused{"udid=%FFprobe", 400}, Refused{"model=%C0%AF", 400},
                                   Refused{"model=a%0D%0Ab", 200}, Refused{"model=a%00b", 200},
                                   Refused{"model=" + std::string(300, 'x'), 200}}) {
      SCOPED_TRACE(refused.form);
      auto r = c.Post("/Accounts/Register.aspx?std=2.0", refused.form,
                      "application/x-www-form-urlencoded");
      ASSERT_TRUE(r);
      EXPECT_EQ(refused.status, r->status);
      EXPECT_EQ(false, Json::parse(r->body)["ResultBoolean"]) << r->body;
    }
    EXPECT_TRUE(server.clients().empty());
    key = registerWith(server);
    ASSERT_FALSE(key.empty());
  }
  // Only the valid registration that followed was persisted, so the reloaded registry holds
  // exactly one client.
  ContentServer again({DemoData::defaultDataDir(), file});
  EXPECT_TRUE(again.client(key));
  EXPECT_EQ(1u, again.clients().size());
}

// A record added straight to the registry with a non-UTF-8 udid does not stop the save; the reload
// finds both records and the iPad one intact.
TEST_F(AccountEndpointsTest, AClientWhoseRecordIsNotUTF8NeverKeepsTheOthersFromBeingKept) {
  auto file = std::filesystem::path(std::getenv("ZEPT_HOME")) / "replaced" / "clients.json";
  std::string kept;
  {
    ClientRegistry registry(file);
    registry.add({{"udid", "\xFFprobe"}});
    kept = registry.add({{"model", "iPad"}});
  }
  ClientRegistry again(file);
  EXPECT_EQ(2u, again.all().size());
  ASSERT_TRUE(again.find(kept));
  EXPECT_EQ("iPad", again.find(kept)->registration["model"]);
}

}  // namespace
}  // namespace zept::server::testing
