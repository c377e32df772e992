// The registered clients on disk: a change is a record appended to the journal, the file is
// rewritten rarely, and what a registration may carry is a device's few short fields; keyed
// reads keep their pace while clients register in a flood.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "RawConnections.h"
#include "ServerTestFixture.h"
#include "server/ClientRegistry.h"

namespace zept::server::testing {
namespace {

std::filesystem::path testFolder(const std::string& name) {
  auto folder = std::filesystem::path(std::getenv("ZEPT_HOME")) / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

std::string textOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

size_t linesOf(const std::filesystem::path& path) {
  std::string text = textOf(path);
  return size_t(std::count(text.begin(), text.end(), '\n'));
}

// The thirteen fields the app registers with.
std::map<std::string, std::string> deviceFields(int n) {
  return {{"imsi", "9"},
          {"mfg", "QX001"},
          {"ver", "2.0.1"},
          {"imei", "000000"},
          {"model", "iPhone4,1"},
          {"macaddress", "02:00:00:00:00:00"},
          {"vid", "6F9619FF-8B86-D011-B42D-" + std::to_string(100000000000 + n)},
          {"osver", "6.1.4"},
          {"brand", "Apple"},
          {"telco", "中国移动"},
          {"screensize", "640*960"},
          {"timestamp", "2013-06-03 12:00:00"},
          {"std", "2.0"}};
}

TEST(ClientRegistryTest, AChangeIsAJournalRecordAndTheFileIsRewrittenOnlyWhenTheJournalIsLong) {
  auto folder = testFolder("journal");
  auto file = folder / "clients.json";
  auto journal = folder / "clients.json.journal";
  std::vector<std::string> keys;
  std::string written;
  {
    ClientRegistry registry(file);
    keys.push_back(registry.add(deviceFields(0)));
    // The first change makes the file, the owner's alone.
    ASSERT_TRUE(std::filesystem::exists(file));
    written = textOf(file);
    struct stat before {};
    ASSERT_EQ(0, ::stat(file.c_str(), &before));
    for (int i = 1; i < 300; ++i) keys.push_back(registry.add(deviceFields(i)));
    ASSERT_TRUE(registry.update(keys[7], [](RegisteredClient& c) { c.pushToken = "t7"; }));
    // Each change is one record more in the journal (the first's too); the file is as it was.
    EXPECT_EQ(301u, linesOf(journal));
    EXPECT_TRUE(written == textOf(file)) << "the file was rewritten";
    struct stat after {};
    ASSERT_EQ(0, ::stat(file.c_str(), &after));
    EXPECT_EQ(before.st_ino, after.st_ino);
    ASSERT_EQ(0, ::stat(journal.c_str(), &after));
    EXPECT_EQ(0600u, after.st_mode & 0777);
  }
  {
    // A restart reads the file and the journal over it.
    ClientRegistry again(file);
    EXPECT_EQ(300u, again.all().size());
    ASSERT_TRUE(again.find(keys[7]));
    EXPECT_EQ("t7", again.find(keys[7])->pushToken);
    EXPECT_EQ("中国移动", again.find(keys[299])->registration["telco"]);
    // Once the journal holds as many records as there are clients (and a thousand), the file
    // takes them all in and the journal begins again.
    for (int i = 300; i < 1000; ++i) keys.push_back(again.add(deviceFields(i)));
    EXPECT_LT(linesOf(journal), 20u);
    EXPECT_NE(std::string::npos, textOf(file).find(keys[998]));
    // The file before stays, with the journal that led from it to the new one.
    EXPECT_EQ(written, textOf(folder / "clients.json.prev"));
    EXPECT_GT(linesOf(folder / "clients.json.journal.prev"), 900u);
  }
  ClientRegistry third(file);
  EXPECT_EQ(1000u, third.all().size());
  EXPECT_EQ("t7", third.find(keys[7])->pushToken);
}

TEST(ClientRegistryTest, AFileOfBeforeTheJournalReadsAndARecordCutShortIsPassedOver) {
  auto folder = testFolder("older");
  auto file = folder / "clients.json";
  // As an earlier server wrote it: no journal, no count of changes.
  std::ofstream(file)
      << R"({"clients":[{"key":"ZOLDKEY2345678901","registration":{"model":"iPad"},)"
      << R"("pushToken":"p","boundUid":"2010000004","boundToken":"t","logins":3,)"
      << R"("sessions":1}]})";
  {
    ClientRegistry registry(file);
    ASSERT_TRUE(registry.find("ZOLDKEY2345678901"));
    EXPECT_EQ("2010000004", registry.find("ZOLDKEY2345678901")->boundUid);
    EXPECT_TRUE(registry.update("ZOLDKEY2345678901", [](RegisteredClient& c) { ++c.logins; }));
  }
  // A crash cut the last record short.
  std::ofstream(folder / "clients.json.journal", std::ios::app) << R"({"change":9,"client":{"ke)";
  ClientRegistry again(file);
  ASSERT_EQ(1u, again.all().size());
  EXPECT_EQ(4, again.find("ZOLDKEY2345678901")->logins);
  EXPECT_EQ("iPad", again.find("ZOLDKEY2345678901")->registration["model"]);
}

// A file that does not read costs no client: the file before it and the journals hold every
// change, and without a file that reads the journals' whole records do; the damaged file is set
// aside as it was.  So it goes before the file was ever rewritten (its first change's file and a
// journal of every change) and after (a file, the one before and two journals), whatever the
// damage, odd bytes and megabytes of them included.
TEST(ClientRegistryTest, AFileThatDoesNotReadCostsNoClientTheFileBeforeOrTheJournalsHold) {
  struct Damage {
    const char* what;
    std::function<std::string(const std::string&)> damage;
  };
  const std::vector<Damage> damages = {
      {"cut at half", [](const std::string& t) { return t.substr(0, t.size() / 2); }},
      {"emptied", [](const std::string&) { return std::string(); }},
      {"bytes that are not UTF-8", [](const std::string&) { return std::string("\xFF\xFE\xC0"); }},
      {"4 MB of garbage",
       [](const std::string&) {
         std::string garbage(4 << 20, '\0');
         for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = char((i * 7919) % 251);
         return garbage;
       }},
      {"a million brackets", [](const std::string&) { return std::string(1 << 20, '['); }},
      {"clients of another kind",
       [](const std::string&) { return std::string("{\"clients\":5}"); }},
      {"a client without a key",
       [](const std::string& t) {
         Json j = Json::parse(t);
         j["clients"][0].erase("key");
         return j.dump();
       }},
  };
  auto shared = testFolder("damaged-shapes");
  // Before any rewrite: the first change's file, and a journal of every change.
  auto fresh = shared / "fresh";
  std::vector<std::string> freshKeys;
  {
    ClientRegistry registry(fresh / "clients.json");
    for (int i = 0; i < 7; ++i) {
      freshKeys.push_back(registry.add(deviceFields(i)));
      ASSERT_TRUE(registry.update(freshKeys.back(), [i](RegisteredClient& c) {
        c.boundUid = "201000000" + std::to_string(i);
        c.boundToken = "token" + std::to_string(i);
      }));
    }
  }
  // After rewrites: the file, the one before and the journals between them.
  auto rewritten = shared / "rewritten";
  std::vector<std::string> rewrittenKeys;
  {
    ClientRegistry registry(rewritten / "clients.json");
    for (int i = 0; i < 1010; ++i) rewrittenKeys.push_back(registry.add(deviceFields(i)));
    for (int i = 0; i < 1010; i += 100)
      ASSERT_TRUE(registry.update(rewrittenKeys[size_t(i)], [i](RegisteredClient& c) {
        c.boundUid = "20100" + std::to_string(i);
      }));
  }
  ASSERT_TRUE(std::filesystem::exists(rewritten / "clients.json.prev"));
  for (const auto& [kept, keys] :
       {std::pair{fresh, freshKeys}, std::pair{rewritten, rewrittenKeys}}) {
    for (const Damage& damage : damages) {
      SCOPED_TRACE(kept.filename().string() + ": " + damage.what);
      auto folder = shared / "copy";
      std::filesystem::remove_all(folder);
      std::filesystem::copy(kept, folder);
      const std::string damaged = damage.damage(textOf(folder / "clients.json"));
      std::ofstream(folder / "clients.json", std::ios::binary | std::ios::trunc) << damaged;
      {
        ClientRegistry registry(folder / "clients.json");
        EXPECT_EQ(keys.size(), registry.all().size());
        for (size_t i = 0; i < keys.size(); ++i) {
          auto client = registry.find(keys[i]);
          ASSERT_TRUE(client) << i;
          EXPECT_EQ("中国移动", client->registration["telco"]);
          if (kept == fresh) {
            EXPECT_EQ("201000000" + std::to_string(i), client->boundUid);
            EXPECT_EQ("token" + std::to_string(i), client->boundToken);
          } else if (i % 100 == 0) {
            EXPECT_EQ("20100" + std::to_string(i), client->boundUid);
          }
        }
        EXPECT_TRUE(textOf(folder / "clients.json.damaged") == damaged);
        // It goes on keeping changes, and they are there at the next start.
        ASSERT_TRUE(registry.update(keys[0], [](RegisteredClient& c) { c.pushToken = "after"; }));
      }
      ClientRegistry again(folder / "clients.json");
      EXPECT_EQ(keys.size(), again.all().size());
      EXPECT_EQ("after", again.find(keys[0])->pushToken);
    }
  }
  // Both snapshots damaged: the journals' whole records still hold every client changed since.
  auto folder = shared / "copy";
  std::filesystem::remove_all(folder);
  std::filesystem::copy(fresh, folder);
  std::ofstream(folder / "clients.json", std::ios::trunc) << "{\"clients\":[";
  ClientRegistry registry(folder / "clients.json");
  EXPECT_EQ(freshKeys.size(), registry.all().size());
}

// A journal line of odd bytes, however long, costs that line alone.
TEST(ClientRegistryTest, AJournalLineOfOddBytesCostsThatLineAlone) {
  auto folder = testFolder("odd-journal");
  std::vector<std::string> keys;
  {
    ClientRegistry registry(folder / "clients.json");
    for (int i = 0; i < 3; ++i) keys.push_back(registry.add(deviceFields(i)));
  }
  std::ofstream(folder / "clients.json.journal", std::ios::app | std::ios::binary)
      << std::string(3 << 20, '\xFF') << "\n"
      << R"({"change":99,"client":{"key":""}})"
      << "\n"
      << R"({"change":100,"client":{"key":"ZODD","registration":{"model":7}}})"
      << "\n";
  {
    ClientRegistry registry(folder / "clients.json");
    EXPECT_EQ(3u, registry.all().size());
    keys.push_back(registry.add(deviceFields(3)));
  }
  ClientRegistry again(folder / "clients.json");
  EXPECT_EQ(4u, again.all().size());
  for (const std::string& key : keys) EXPECT_TRUE(again.find(key)) << key;
}

TEST(ClientRegistryTest, ARegistrationCarriesAFewShortFieldsOnly) {
  ContentServer server;
  server.start();
  httplib::Client c("127.0.0.1", server.port());
  auto registers = [&](const std::string& form) {
    auto r = c.Post("/Accounts/Register.aspx?std=2.0", form, "application/x-www-form-urlencoded");
    return r && Json::parse(r->body).value("ResultBoolean", false);
  };
  std::string app;
  for (auto& [k, v] : deviceFields(1)) app += k + "=" + query({{"", v}}).substr(1) + "&";
  EXPECT_TRUE(registers(app));
  std::string many;
  for (int i = 0; i < 63; ++i) many += "f" + std::to_string(i) + "=" + std::string(256, 'v') + "&";
  EXPECT_FALSE(registers(many));
  std::string twenty, wide;
  for (int i = 0; i < 21; ++i) twenty += "f" + std::to_string(i) + "=1&";
  EXPECT_FALSE(registers(twenty));
  EXPECT_FALSE(registers("model=" + std::string(65, 'x')));
  EXPECT_FALSE(registers(std::string(33, 'n') + "=1"));
  // Bytes no device sends: text that is not UTF-8, a field of most of a megabyte (a form past
  // the megabyte is refused at the door).
  EXPECT_FALSE(registers("model=%FF%FE%C0%AF"));
  EXPECT_FALSE(registers("%ED%A0%80=1"));
  EXPECT_FALSE(registers("model=" + std::string(900 << 10, 'x')));
  EXPECT_FALSE(registers(std::string(900 << 10, 'n') + "=1"));
  EXPECT_EQ(1u, server.clients().size());
}

// The issue's probe: keyed reads timed while four threads register clients as fast as they can,
// against a server that knows 20,000 clients already, compared with the same reads in quiet.
TEST(ClientRegistryTest, KeyedReadsKeepTheirPaceDuringAFourThreadRegistrationFlood) {
  auto folder = testFolder("flood");
  auto file = folder / "clients.json";
  {
    std::string text = "{\"clients\":[";
    for (int i = 0; i < 20000; ++i) {
      text += std::string(i ? "," : "") + "{\"key\":\"ZFLOOD" + std::to_string(100000 + i) +
              "ABCDEF\",\"registration\":{";
      for (auto& [k, v] : deviceFields(i)) text += "\"" + k + "\":\"" + v + "\",";
      text.back() = '}';
      text +=
          ",\"pushToken\":\"\",\"boundUid\":\"\",\"boundToken\":\"\",\"logins\":0,\"sessions\":0}";
    }
    std::ofstream(file) << text << "]}";
  }
  ContentServer server({DemoData::defaultDataDir(), file});
  server.start();
  KeptConnection reader(server.port());
  const std::string read =
      "GET /Notice/GetIAD.aspx?std=2.0&keys=ZFLOOD100007ABCDEF HTTP/1.1\r\nHost: a\r\n\r\n";
  // A read every 10 ms for a second (or as many as a second and a half allows).
  auto medianRead = [&] {
    std::vector<double> times;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (times.size() < 100 && (times.size() < 5 || std::chrono::steady_clock::now() < end)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      auto start = std::chrono::steady_clock::now();
      EXPECT_EQ(200, reader.send(read));
      times.push_back(
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
  };
  medianRead();  // the connection and the first reply's work
  const double quiet = medianRead();

  std::atomic<bool> flooding{true};
  std::atomic<int> registered{0};
  std::string form;
  for (auto& [k, v] : deviceFields(7)) form += k + "=" + query({{"", v}}).substr(1) + "&";
  const std::string registration =
      "POST /Accounts/Register.aspx?std=2.0 HTTP/1.1\r\nHost: a\r\nContent-Type: "
      "application/x-www-form-urlencoded\r\nContent-Length: " +
      std::to_string(form.size()) + "\r\n\r\n" + form;
  std::vector<std::thread> flood;
  for (int t = 0; t < 4; ++t) {
    flood.emplace_back([&] {
      KeptConnection c(server.port());
      std::string body;
      while (flooding) {
        if (c.send(registration, &body) == 200 &&
            body.find("\"ResultBoolean\":true") != std::string::npos)
          ++registered;
      }
    });
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (registered < 20 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const double busy = medianRead();
  flooding = false;
  for (auto& t : flood) t.join();
  std::printf("keyed read: %.2f ms in quiet, %.2f ms during the flood (%d registrations)\n",
              quiet * 1000, busy * 1000, registered.load());
  EXPECT_GT(registered.load(), 20);
  // Within twice the quiet time on a quiet machine; the margin is for the flood's own work on a
  // machine of two cores.
  EXPECT_LT(busy, 4 * quiet + 0.010);
  EXPECT_EQ(size_t(20000 + registered.load()), ClientRegistry(file).all().size());
}

}  // namespace
}  // namespace zept::server::testing
