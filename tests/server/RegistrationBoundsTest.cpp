// Client registrations anybody may send: taken at a bounded pace from each network and from all
// together, most of the whole kept for networks that have registered few lately, and forgotten
// when nobody uses them, so that a flood of them costs the content server no more memory or disk
// than a bound, and strangers asking over and over never keep a new reader out.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "RawConnections.h"
#include "ServerTestFixture.h"
#include "server/ClientRegistry.h"
#include "server/RateBound.h"

namespace zept::server::testing {
namespace {

// The app's registration, as its thirteen fields would come.
const std::string kRegistrationForm =
    "imsi=460001234567890&mfg=QX001&ver=2.0.1&imei=000000&model=iPhone4%2C1&macaddress=02%3A00%"
    "3A00%3A00%3A00%3A00&vid=6F9619FF-8B86-D011-B42D-00C04FC964FF&osver=6.1.4&brand=Apple&telco=%"
    "E4%B8%AD%E5%9B%BD%E7%A7%BB%E5%8A%A8&screensize=640*960&timestamp=2013-06-03+12%3A00%3A00";
const std::string kRegistration =
    "POST /Accounts/Register.aspx?std=2.0 HTTP/1.1\r\nHost: a\r\nContent-Type: "
    "application/x-www-form-urlencoded\r\nContent-Length: " +
    std::to_string(kRegistrationForm.size()) + "\r\n\r\n" + kRegistrationForm;

// One registration sent on the connection: whether its key came, or else the refusal's status.
struct Registered {
  bool key = false;
  int status = 0;
  std::string body;
};

Registered registerOn(KeptConnection& c) {
  Registered out;
  out.status = c.send(kRegistration, &out.body);
  out.key = out.status == 200 && out.body.find("\"ResultBoolean\":true") != std::string::npos;
  return out;
}

TEST(RegistrationBoundsTest, RegistrationsPastTheirBoundFromOneNetworkOrFromAllAreRefused) {
  ContentServer server;
  server.start();
  const int eachBurst = int(ContentService::kRegistrationsFromOneNetwork.burst);
  const int allBurst = int(ContentService::kRegistrationsInAll.burst);
  // The addresses of one /24 count as one network.
  for (int i = 0; i < eachBurst; ++i) {
    KeptConnection c(server.port(), "127.0.0." + std::to_string(1 + i % 11));
    ASSERT_TRUE(registerOn(c).key) << i;
  }
  // One more from any address of it is answered with the service's "too many" code.
  KeptConnection first(server.port(), "127.0.0.99");
  Registered refused = registerOn(first);
  EXPECT_FALSE(refused.key);
  EXPECT_EQ(429, refused.status);
  Json envelope = Json::parse(refused.body);
  EXPECT_EQ(40302, envelope["ResultCode"]);
  EXPECT_EQ(EndpointScript::kOverLimitMessage, envelope["ResultMsg"]);
  // Other networks (each in a wider one of its own) go on until all of them together reach
  // theirs, and not one past it.
  int taken = eachBurst;
  for (int network = 1; network < 250; ++network) {
    KeptConnection other(server.port(), "127." + std::to_string(network) + ".0.1");
    int mine = 0;
    while (mine < eachBurst && registerOn(other).key) ++mine;
    taken += mine;
    if (mine == 0) break;
  }
  EXPECT_EQ(allBurst, taken);
  KeptConnection late(server.port(), "127.250.0.1");
  EXPECT_EQ(429, registerOn(late).status);
  EXPECT_EQ(size_t(allBurst), server.clients().size());
  // A refusal says when to come again, and the registered clients read on as before.
  httplib::Client client("127.0.0.1", server.port());
  auto again = client.Post("/Accounts/Register.aspx?std=2.0", kRegistrationForm,
                           "application/x-www-form-urlencoded");
  ASSERT_TRUE(again);
  EXPECT_EQ(429, again->status);
  EXPECT_GE(std::atoi(again->get_header_value("Retry-After").c_str()), 1);
  auto read = client.Get(("/Accounts/Login.aspx?std=2.0&keys=" + server.clients()[7].key).c_str());
  ASSERT_TRUE(read);
  EXPECT_EQ(true, Json::parse(read->body)["ResultBoolean"]);
}

// Strangers with eleven addresses in each of a few networks register as fast as they are let,
// then ask four times a second; a reader of another network asking once a second gets its key
// at once, and the strangers no more than their networks' share.
TEST(RegistrationBoundsTest, ANewReaderGetsItsKeyWhileStrangersOfAFewNetworksAskFourTimesASecond) {
  ContentServer server;
  server.start();
  std::atomic<bool> asking{true};
  std::atomic<int> strangersTaken{0}, drained{0};
  std::vector<std::thread> strangers;
  constexpr int kNetworks = 3, kAddresses = 11;
  for (int network = 1; network <= kNetworks; ++network) {
    for (int host = 1; host <= kAddresses; ++host) {
      strangers.emplace_back(
          [&, from = "127.0." + std::to_string(network) + "." + std::to_string(host)] {
            KeptConnection c(server.port(), from);
            while (registerOn(c).key) ++strangersTaken;
            ++drained;
            while (asking) {
              std::this_thread::sleep_for(std::chrono::milliseconds(250));
              strangersTaken += registerOn(c).key;
            }
          });
    }
  }
  while (drained < kNetworks * kAddresses)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  KeptConnection reader(server.port(), "127.0.9.7");
  int asks = 0;
  bool in = false;
  while (!in && asks < 30) {
    if (asks++ > 0) std::this_thread::sleep_for(std::chrono::seconds(1));
    in = registerOn(reader).key;
  }
  // A few more seconds of asking: the strangers get nothing more.
  const int afterBurst = strangersTaken;
  std::this_thread::sleep_for(std::chrono::seconds(2));
  asking = false;
  for (auto& t : strangers) t.join();
  std::printf("strangers: %d keys; the new reader: in after %d asks\n", strangersTaken.load(),
              asks);
  EXPECT_TRUE(in);
  EXPECT_EQ(asks, 1);
  const int common =
      int(ContentService::kRegistrationsInAll.burst * (1 - RateBound::kReservedShare));
  EXPECT_LE(strangersTaken.load(), kNetworks * RateBound::kReservedTakes + common + 1);
  EXPECT_LE(strangersTaken - afterBurst, 1);
}

// A party holding 400 /24 networks in two /16s registers from one after another until none is
// let: a new install of another /16 still gets its key at once, and the party no more than its
// /16s' shares of the part kept for networks that take few, and the common part.
TEST(RegistrationBoundsTest, ANewInstallGetsItsKeyAfterStrangersOfHundredsOfNetworksAreRefused) {
  ContentServer server;
  server.start();
  constexpr int kNetworks = 400;
  int strangersTaken = 0;
  for (int n = 0, refusedInARow = 0; refusedInARow < kNetworks; ++n) {
    const int network = n % kNetworks;
    KeptConnection c(server.port(), "127." + std::to_string(1 + network % 2) + "." +
                                        std::to_string(network / 2) + "." +
                                        std::to_string(1 + n / kNetworks % 250));
    const bool key = registerOn(c).key;
    strangersTaken += key;
    refusedInARow = key ? 0 : refusedInARow + 1;
  }
  KeptConnection install(server.port(), "127.3.0.1");
  EXPECT_TRUE(registerOn(install).key);
  const int common =
      int(ContentService::kRegistrationsInAll.burst * (1 - RateBound::kReservedShare));
  EXPECT_LE(strangersTaken, int(2 * RateBound::kShareOf16) + common + 1);
}

// A key that bound no account and has not been seen for a week is forgotten (its app registers
// anew); a bound one, or one seen since, is kept, and so is one kept before the server noted when
// clients were seen.
TEST(RegistrationBoundsTest, AClientThatBoundNothingAndWasNotSeenForAWeekIsForgotten) {
  auto folder = std::filesystem::path(std::getenv("ZEPT_HOME")) / "forgetting";
  std::filesystem::create_directories(folder);
  auto file = folder / "clients.json";
  const int64_t now = std::time(nullptr), day = 24 * 3600;
  auto record = [](const std::string& key, const std::string& bound, const std::string& seen) {
    return R"({"key":")" + key + R"(","registration":{"model":"iPhone4,1"},"pushToken":"",)" +
           R"("boundUid":")" + bound + R"(","boundToken":"","logins":1,"sessions":0)" + seen + "}";
  };
  std::ofstream(file)
      << R"({"changes":4,"clients":[)"
      << record("ZUNUSED8DAYS00001", "", ",\"seen\":" + std::to_string(now - 8 * day)) << ","
      << record("ZUSED6DAYSAGO0002", "", ",\"seen\":" + std::to_string(now - 6 * day)) << ","
      << record("ZBOUND30DAYS00003", "2010000004", ",\"seen\":" + std::to_string(now - 30 * day))
      << "," << record("ZKEPTBEFORE000004", "", "") << "]}";
  ContentServer server({DemoData::defaultDataDir(), file});
  server.start();
  httplib::Client client("127.0.0.1", server.port());
  auto login = [&](const std::string& key) {
    auto r = client.Get(("/Accounts/Login.aspx?std=2.0&keys=" + key).c_str());
    EXPECT_TRUE(r);
    return r ? Json::parse(r->body) : Json();
  };
  EXPECT_EQ("客户端未注册", login("ZUNUSED8DAYS00001")["ResultMsg"]);
  for (const char* kept : {"ZUSED6DAYSAGO0002", "ZBOUND30DAYS00003", "ZKEPTBEFORE000004"})
    EXPECT_EQ(true, login(kept)["ResultBoolean"]) << kept;
  EXPECT_EQ(3u, server.clients().size());
  // A login counts as being seen: the client is kept for another week from now.
  auto seen = server.client("ZUSED6DAYSAGO0002");
  ASSERT_TRUE(seen);
  EXPECT_GE(seen->seen, now);
  server.stop();
  // The next start reads what was kept, the forgotten key no more.
  ClientRegistry again(file);
  EXPECT_FALSE(again.find("ZUNUSED8DAYS00001"));
  EXPECT_GE(again.find("ZUSED6DAYSAGO0002")->seen, now);
}

}  // namespace
}  // namespace zept::server::testing
