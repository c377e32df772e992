// Addresses the platform's registration takes: none that passes for another, whether by
// characters a reader cannot see or that reorder what is shown, or by case alone.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "PlatformTestFixture.h"
#include "server/PlatformService.h"

namespace {

using platformtest::PlatformServerTest;

class PlatformRegistrationTest : public PlatformServerTest {
 protected:
  // The registration page's answer to the form.
  std::string submit(const std::string& email, const std::string& password = "secret-1") {
    httplib::Client site("127.0.0.1", server->startSite());
    auto res = site.Post(
        "/prog/wapsite/sso/register.php",
        httplib::Params{
            {"email", email}, {"password", password}, {"backURL", "http://m.ziza.example/"}});
    EXPECT_TRUE(res);
    return res ? res->body : std::string();
  }
  bool registered(const std::string& page) { return page.find("注册成功") != std::string::npos; }
};

TEST_F(PlatformRegistrationTest, AnAddressWithCharactersThatHideOrReorderTextIsRefused) {
  struct Hidden {
    const char* what;
    const char* utf8;
  };
  for (const Hidden& h :
       {Hidden{"next line (C1)", "\xC2\x85"}, Hidden{"C1 control", "\xC2\x9B"},
        Hidden{"line separator", "\xE2\x80\xA8"}, Hidden{"paragraph separator", "\xE2\x80\xA9"},
        Hidden{"right-to-left override", "\xE2\x80\xAE"},
        Hidden{"left-to-right embedding", "\xE2\x80\xAA"},
        Hidden{"right-to-left isolate", "\xE2\x81\xA7"},
        Hidden{"pop directional isolate", "\xE2\x81\xA9"},
        Hidden{"left-to-right mark", "\xE2\x80\x8E"}, Hidden{"right-to-left mark", "\xE2\x80\x8F"},
        Hidden{"arabic letter mark", "\xD8\x9C"}, Hidden{"zero-width joiner", "\xE2\x80\x8D"},
        Hidden{"zero-width non-joiner", "\xE2\x80\x8C"}, Hidden{"zero-width space", "\xE2\x80\x8B"},
        Hidden{"byte order mark", "\xEF\xBB\xBF"},
        // Characters that draw nothing, of which a name that looks empty is made.
        Hidden{"combining grapheme joiner", "\xCD\x8F"},
        Hidden{"Hangul choseong filler", "\xE1\x85\x9F"},
        Hidden{"Hangul jungseong filler", "\xE1\x85\xA0"}, Hidden{"Hangul filler", "\xE3\x85\xA4"},
        Hidden{"halfwidth Hangul filler", "\xEF\xBE\xA0"},
        Hidden{"variation selector 16", "\xEF\xB8\x8F"},
        Hidden{"variation selector 17", "\xF3\xA0\x84\x80"},
        Hidden{"Mongolian free variation selector", "\xE1\xA0\x8B"},
        Hidden{"tag letter A", "\xF3\xA0\x81\x81"}, Hidden{"cancel tag", "\xF3\xA0\x81\xBF"},
        Hidden{"braille blank", "\xE2\xA0\x80"},
        Hidden{"interlinear annotation anchor", "\xEF\xBF\xB9"},
        Hidden{"interlinear annotation terminator", "\xEF\xBF\xBB"},
        Hidden{"musical symbol begin beam", "\xF0\x9D\x85\xB3"},
        Hidden{"musical symbol end phrase", "\xF0\x9D\x85\xBA"},
        Hidden{"invisible plus", "\xE2\x81\xA4"}, Hidden{"Khmer vowel inherent", "\xE1\x9E\xB4"},
        // Spaces that show as a blank: "reader<NBSP>" shows as "reader ".
        Hidden{"no-break space", "\xC2\xA0"}, Hidden{"en quad", "\xE2\x80\x80"},
        Hidden{"hair space", "\xE2\x80\x8A"}, Hidden{"narrow no-break space", "\xE2\x80\xAF"},
        Hidden{"medium mathematical space", "\xE2\x81\x9F"},
        Hidden{"ideographic space", "\xE3\x80\x80"}, Hidden{"Ogham space mark", "\xE1\x9A\x80"},
        // Format characters, whether ignorable or not.
        Hidden{"Egyptian hieroglyph vertical joiner", "\xF0\x93\x90\xB0"},
        Hidden{"Egyptian hieroglyph end segment", "\xF0\x93\x90\xB8"},
        Hidden{"Mongolian vowel separator", "\xE1\xA0\x8E"},
        Hidden{"shorthand format letter overlap", "\xF0\x9B\xB2\xA0"},
        Hidden{"Arabic number sign", "\xD8\x80"},
        // A symbol drawn as nothing.
        Hidden{"musical null notehead", "\xF0\x9D\x85\x99"}}) {
    SCOPED_TRACE(h.what);
    for (const std::string& address :
         {"read" + std::string(h.utf8) + "er@zept.example",
          "new@zept" + std::string(h.utf8) + ".example",
          // The screen name would be the part before "@": this one would show as none.
          std::string(h.utf8) + std::string(h.utf8) + "@zept.example"}) {
      std::string page = submit(address);
      EXPECT_FALSE(registered(page));
      EXPECT_NE(page.find("请输入正确的邮箱地址"), std::string::npos) << page;
      // What comes back in the form is never the address that was refused.
      EXPECT_EQ(page.find(h.utf8), std::string::npos);
      EXPECT_EQ(login(address, "secret-1")->status, 200);
    }
  }
  // Letters of any script stay welcome, Hangul's too.
  EXPECT_TRUE(registered(submit("读者@zept.example")));
  EXPECT_TRUE(registered(submit("éva@zept.example")));
  EXPECT_TRUE(registered(submit("한글@zept.example")));
}

// Code points nobody can rely on, a combining mark with nothing of its own to sit on, and a
// domain with an empty label or another dot than ".": refused, saying the address is wrong, and
// none of them an account.  The address comes back to be mended when its characters may show.
TEST_F(PlatformRegistrationTest, AnAddressOfUnsettledCodePointsStrayMarksOrEmptyLabelsIsRefused) {
  struct Refused {
    const char* what;
    std::string address;
    bool echoed;
  };
  for (const Refused& c :
       {Refused{"noncharacter U+FDD0", "read\uFDD0er@zept.example", false},
        Refused{"noncharacter U+FDEF", "reader@zept\uFDEF.example", false},
        Refused{"noncharacter U+FFFE", "\uFFFEreader@zept.example", false},
        Refused{"noncharacter U+FFFF", "reader\uFFFF@zept.example", false},
        Refused{"noncharacter U+1FFFE", "reader@zept.example\U0001FFFE", false},
        Refused{"noncharacter U+10FFFF", "read\U0010FFFFer@zept.example", false},
        Refused{"unassigned U+0378", "read\u0378er@zept.example", false},
        Refused{"unassigned U+0530", "reader@zept\u0530.example", false},
        Refused{"unassigned U+E0080", "reader\U000E0080@zept.example", false},
        Refused{"private use U+E000", "read\uE000er@zept.example", false},
        Refused{"private use U+F8FF", "reader@zept.exampl\uF8FF", false},
        Refused{"private use U+F0000", "\U000F0000@zept.example", false},
        Refused{"private use U+10FFFD", "reader\U0010FFFD@zept.example", false},
        // Marks that would draw on nothing, or over the "@" or a dot.
        Refused{"a local part of acute accents", "\u0301\u0301@zept.example", true},
        Refused{"a local part begun with an acute", "\u0301reader@zept.example", true},
        Refused{"a local part begun with a spacing mark", "\u0903a@zept.example", true},
        Refused{"a local part begun with an enclosing circle", "\u20DDa@zept.example", true},
        Refused{"a mark after the @", "reader@\u0301zept.example", true},
        Refused{"a mark after a dot", "reader@zept.\u0301example", true},
        // A domain of an empty label, or parted by another dot than ".".
        Refused{"a trailing dot", "reader@zept.example.", true},
        Refused{"two trailing dots", "newcomer@zept.example..", true},
        Refused{"a leading dot", "newcomer@.zept.example", true},
        Refused{"an empty label", "newcomer@zept..example", true},
        Refused{"a domain of a dot", "newcomer@.", true},
        Refused{"a trailing ideographic full stop", "reader@zept.example\u3002", true},
        Refused{"a fullwidth full stop", "newcomer@zept\uFF0Eexample", true},
        Refused{"a halfwidth ideographic full stop", "newcomer@zept\uFF61example", true}}) {
    SCOPED_TRACE(c.what);
    std::string page = submit(c.address);
    EXPECT_FALSE(registered(page));
    EXPECT_NE(page.find("请输入正确的邮箱地址"), std::string::npos) << page;
    // Back to be mended when it may show, else not at all.
    EXPECT_EQ(page.find("type=\"email\" value=\"" + c.address + "\"") != std::string::npos,
              c.echoed)
        << page;
    EXPECT_EQ(login(c.address, "secret-1")->status, 200);
  }
  // The demo reader's address is still one account; marks on letters, dots in the local part and
  // a domain of many labels are welcome.
  EXPECT_NE(submit("reader@zept.example").find("该邮箱已注册"), std::string::npos);
  for (const char* welcome : {"e\u0301va@zept.example", "\u0915\u0903@zept.example",
                              "new.comer@mail.zept.example", "a\u20DD@zept.example"}) {
    EXPECT_TRUE(registered(submit(welcome))) << welcome;
    EXPECT_EQ(login(welcome, "secret-1")->status, 302) << welcome;
  }
}

// Bytes no form would send: refused, at the door or by the page, with nothing kept and nothing
// of them echoed back, however long they are.
TEST_F(PlatformRegistrationTest, AnAddressOfOddBytesIsRefusedAndNothingOfItIsKept) {
  httplib::Client site("127.0.0.1", server->startSite());
  for (const std::string& address :
       {std::string("\xFF\xFE@zept.example"), std::string("a\xC0\xAF@zept.example"),
        std::string("a\xED\xA0\x80@zept.example"), std::string("abc@zept.example\xE4\xB8"),
        std::string(5 << 20, 'a') + "@zept.example", "@" + std::string(300, 'b'),
        std::string(1 << 20, '\xA0') + "@zept.example",
        std::string(200000, ' ') + "x@zept.example"}) {
    SCOPED_TRACE(address.substr(0, 24));
    auto res = site.Post("/prog/wapsite/sso/register.php",
                         httplib::Params{{"email", address}, {"password", "secret-1"}});
    ASSERT_TRUE(res);
    // The page again (200), or the door's refusal of text that is not UTF-8 (400) or of a body
    // past the site's bound (413).
    EXPECT_TRUE(res->status == 200 || res->status == 400 || res->status == 413) << res->status;
    EXPECT_FALSE(registered(res->body));
    EXPECT_LT(res->body.size(), 64u * 1024);
    EXPECT_NE(login(address, "secret-1")->status, 302);
  }
  // The server answers on as before.
  EXPECT_TRUE(registered(submit("after-odd-bytes@zept.example")));
}

TEST_F(PlatformRegistrationTest, AnAddressIsOneAccountWhateverTheCaseItIsTypedIn) {
  for (const char* taken : {"Reader@zept.example", "reader@ZEPT.example", "READER@Zept.Example"}) {
    std::string page = submit(taken);
    EXPECT_FALSE(registered(page)) << taken;
    EXPECT_NE(page.find("该邮箱已注册"), std::string::npos) << taken;
  }
  // Registered as typed, it signs in however its case is typed, and keeps its name.
  ASSERT_TRUE(registered(submit("NewComer@Zept.Example")));
  EXPECT_FALSE(registered(submit("newcomer@zept.example")));
  for (const char* typed : {"NewComer@Zept.Example", "newcomer@zept.example"}) {
    auto res = login(typed, "secret-1");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 302) << typed;
  }
  const std::string token = signIn("NEWCOMER@zept.example", "secret-1");
  ASSERT_FALSE(token.empty());
  EXPECT_EQ(get("/2/users/show.json?access_token=" + token)["screen_name"], "NewComer");
  // The demo reader too.
  EXPECT_EQ(login("Reader@Zept.Example", "reader-pass")->status, 302);
}

// Addresses that are another account's to a mail host, or that look just like it: the same
// letters in another width, style or composition, in another case under full case folding, with
// a letter of another script among them, a dot a mail host reads as ".", or a second "@".
// Refused, as taken or as no address; ordinary addresses of any one script are still made.
TEST_F(PlatformRegistrationTest, AnAddressThatIsAnothersToAMailHostOrLooksJustLikeItIsRefused) {
  const std::string taken = "该邮箱已注册", wrong = "请输入正确的邮箱地址";
  ASSERT_TRUE(registered(submit("caf\u00e9@zept.example")));
  ASSERT_TRUE(registered(submit("\u00c4rger@zept.example")));
  ASSERT_TRUE(registered(submit("stra\u00dfe@zept.example")));
  struct Refused {
    const char* what;
    std::string address;
    const std::string& answer;
  };
  for (const Refused& c : {
           Refused{"fullwidth letters", "\uff52\uff45\uff41\uff44\uff45\uff52@zept.example", taken},
           Refused{"mathematical bold letters",
                   "\U0001D42B\U0001D41E\U0001D41A\U0001D41D\U0001D41E\U0001D42B@zept.example",
                   taken},
           Refused{"a decomposed \u00e9", "cafe\u0301@zept.example", taken},
           Refused{"a lower-case \u00e4", "\u00e4rger@zept.example", taken},
           Refused{"\u00df folded to ss", "STRASSE@zept.example", taken},
           Refused{"a small full stop", "reader@zept\ufe52example", wrong},
           Refused{"a one dot leader", "newcomer@zept\u2024example", wrong},
           Refused{"a Cyrillic a in the local part", "re\u0430der@zept.example", wrong},
           Refused{"a Greek o in a label", "newcomer@zept.exam\u03bfple", wrong},
           Refused{"a second @", "a@b@x.example", wrong},
           Refused{"a fullwidth @", "reader\uff20zept.example", wrong},
           Refused{"a fullwidth @ beside an @", "a\uff20b@x.example", wrong},
       }) {
    SCOPED_TRACE(c.what);
    std::string page = submit(c.address);
    EXPECT_FALSE(registered(page));
    EXPECT_NE(page.find(c.answer), std::string::npos) << page;
  }
  // Ordinary addresses, of one script or of Latin beside Chinese, Japanese or Korean writing.
  for (const char* welcome :
       {"new.comer+tag@mail.zept.example", "user_1-2@zept.example", "\u674e\u96f7@zept.example",
        "li.lei\u674e\u96f7@zept.example", "\u305f\u306a\u304b@\u4f8b\u3048.example",
        "\u0438\u0432\u0430\u043d@\u043f\u043e\u0447\u0442\u0430.example",
        "\ud55c\uad6d\u0031@zept.example", "\u03b1\u03b2\u03b3@zept.example"}) {
    EXPECT_TRUE(registered(submit(welcome))) << welcome;
    EXPECT_EQ(login(welcome, "secret-1")->status, 302) << welcome;
  }
  // An address typed in another width or composition signs in to the account it is.
  EXPECT_EQ(login("\uff52\uff45\uff41\uff44\uff45\uff52@zept.example", "reader-pass")->status, 302);
  EXPECT_EQ(login("CAFE\u0301@zept.example", "secret-1")->status, 302);
}

// Whole words of letters of another script that look like Latin ones ("аре" in Cyrillic beside
// "ape", "ορε" in Greek beside "ope", in either case, in the local part or as a label of the
// domain) are the account they pass for, and so is a domain spelt in its Unicode or its ASCII
// form, whichever was registered first; the account signs in by either spelling.
TEST_F(PlatformRegistrationTest, AnAddressOfLookalikeLettersOrTheOtherSpellingOfItsDomainIsTaken) {
  const std::string taken = "该邮箱已注册";
  for (const char* first : {"ape@zept.example", "ope@zept.example", "ape@ex.example",
                            "ape@\u4f8b\u5b50.\u6d4b\u8bd5", "bee@xn--fsqu00a.xn--0zwm56d"})
    ASSERT_TRUE(registered(submit(first))) << first;
  struct Taken {
    const char* what;
    std::string address;
  };
  for (const Taken& c : {
           Taken{"Cyrillic lookalikes", "\u0430\u0440\u0435@zept.example"},
           Taken{"upper-case Cyrillic lookalikes", "\u0410\u0420\u0415@zept.example"},
           Taken{"Greek lookalikes", "\u03bf\u03c1\u03b5@zept.example"},
           Taken{"a Cyrillic label of the domain", "ape@\u0435\u0445.example"},
           Taken{"the domain in ASCII", "ape@xn--fsqu00a.xn--0zwm56d"},
           Taken{"the domain in ASCII, upper case", "APE@XN--FSQU00A.xn--0zwm56d"},
           Taken{"the domain in Unicode", "bee@\u4f8b\u5b50.\u6d4b\u8bd5"},
       }) {
    SCOPED_TRACE(c.what);
    const std::string page = submit(c.address);
    EXPECT_FALSE(registered(page));
    EXPECT_NE(page.find(taken), std::string::npos) << page;
  }
  EXPECT_EQ(login("ape@xn--fsqu00a.xn--0zwm56d", "secret-1")->status, 302);
  EXPECT_EQ(login("\u0430\u0440\u0435@zept.example", "secret-1")->status, 302);
  // Words that only share some letters with a Latin one are their own.
  for (const char* own : {"\u0430\u0440\u0438@zept.example", "ape@xn--fsqu00a.example",
                          "apex@zept.example"})
    EXPECT_TRUE(registered(submit(own))) << own;
}

// Accounts kept by an earlier server, which told addresses apart by ASCII case alone, may be two
// whose addresses are now one text: both are kept, each signs in by its address as registered,
// neither by another spelling (which of the two would it be?), and no third takes that address.
TEST_F(PlatformRegistrationTest, StoredAccountsWhoseAddressesNowFoldEqualStillSignInAsRegistered) {
  platformtest::TestFolder home;
  options.homeDir = home.path;
  startServer();
  registerAccount("cafe-one@zept.example", "first-pass");
  registerAccount("cafe-two@zept.example", "second-pass");
  server.reset();
  // As the earlier server kept them: one with "é" as one character, one as "e" and an accent.
  for (const auto& entry : std::filesystem::directory_iterator(home.path)) {
    std::string text = platformtest::textOf(entry.path());
    for (auto [from, to] : {std::pair<std::string, std::string>{"cafe-one@", "caf\u00e9@"},
                            {"cafe-two@", "cafe\u0301@"}})
      for (size_t at; (at = text.find(from)) != std::string::npos;)
        text.replace(at, from.size(), to);
    std::ofstream(entry.path(), std::ios::trunc) << text;
  }
  startServer();
  EXPECT_EQ(login("caf\u00e9@zept.example", "first-pass")->status, 302);
  EXPECT_EQ(login("cafe\u0301@zept.example", "second-pass")->status, 302);
  EXPECT_NE(login("CAF\u00c9@zept.example", "first-pass")->status, 302);
  EXPECT_NE(submit("CAF\u00c9@zept.example").find("该邮箱已注册"), std::string::npos);
  // And so after another restart.
  startServer();
  EXPECT_EQ(login("cafe\u0301@zept.example", "second-pass")->status, 302);
}

// Accounts are kept for good, so they are made at a bounded pace: a burst from one network, then
// one now and then.  Past it the page comes again saying so, and makes no account.
TEST_F(PlatformRegistrationTest, RegistrationsPastTheirBoundFromOneNetworkGetThePageAgain) {
  const int burst = int(zept::server::PlatformService::kRegistrationsFromOneNetwork.burst);
  httplib::Client site("127.0.0.1", server->startSite());
  auto submitOn = [&](const std::string& email) {
    return site.Post("/prog/wapsite/sso/register.php",
                     httplib::Params{{"email", email}, {"password", "secret-1"}});
  };
  for (int i = 0; i < burst; ++i) {
    auto res = submitOn("many" + std::to_string(i) + "@zept.example");
    ASSERT_TRUE(res);
    ASSERT_TRUE(registered(res->body)) << i;
  }
  auto refused = submitOn("one-more@zept.example");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 429);
  EXPECT_FALSE(registered(refused->body));
  EXPECT_NE(refused->body.find("注册过于频繁，请稍后再试"), std::string::npos);
  EXPECT_GE(std::atoi(refused->get_header_value("Retry-After").c_str()), 1);
  EXPECT_EQ(login("one-more@zept.example", "secret-1")->status, 200);
  // What it refused is not what it checks: a wrong form still says what is wrong.
  EXPECT_NE(submit("no-at-sign").find("请输入正确的邮箱地址"), std::string::npos);
  // The accounts made sign in.
  EXPECT_EQ(login("many7@zept.example", "secret-1")->status, 302);
}

// Strangers with eleven addresses in each of a few networks make accounts as fast as they are
// let, then ask four times a second; a reader of another network asking once a second makes its
// account at once.
TEST_F(PlatformRegistrationTest, ANewReaderMakesItsAccountWhileStrangersOfAFewNetworksAskOften) {
  const int site = server->startSite();
  auto registersFrom = [](httplib::Client& c, const std::string& email) {
    auto res = c.Post("/prog/wapsite/sso/register.php",
                      httplib::Params{{"email", email}, {"password", "secret-1"}});
    return res && res->status == 200 && res->body.find("注册成功") != std::string::npos;
  };
  std::atomic<bool> asking{true};
  std::atomic<int> strangersMade{0}, drained{0};
  std::vector<std::thread> strangers;
  constexpr int kNetworks = 3, kAddresses = 11;
  for (int network = 1; network <= kNetworks; ++network) {
    for (int host = 1; host <= kAddresses; ++host) {
      strangers.emplace_back([&, network, host] {
        const std::string from = "127.0." + std::to_string(network) + "." + std::to_string(host);
        httplib::Client c("127.0.0.1", site);
        c.set_interface(from.c_str());
        int n = 0;
        auto next = [&] { return "s" + from + "-" + std::to_string(n++) + "@x.example"; };
        while (registersFrom(c, next())) ++strangersMade;
        ++drained;
        while (asking) {
          std::this_thread::sleep_for(std::chrono::milliseconds(250));
          strangersMade += registersFrom(c, next());
        }
      });
    }
  }
  while (drained < kNetworks * kAddresses)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  httplib::Client reader("127.0.0.1", site);
  reader.set_interface("127.0.9.7");
  int asks = 0;
  bool made = false;
  while (!made && asks < 30) {
    if (asks++ > 0) std::this_thread::sleep_for(std::chrono::seconds(1));
    made = registersFrom(reader, "newcomer@x.example");
  }
  asking = false;
  for (auto& t : strangers) t.join();
  std::printf("strangers: %d accounts; the new reader: made after %d asks\n", strangersMade.load(),
              asks);
  EXPECT_TRUE(made);
  EXPECT_EQ(asks, 1);
  EXPECT_EQ(login("newcomer@x.example", "secret-1")->status, 302);
  const int common = int(zept::server::PlatformService::kRegistrationsInAll.burst *
                         (1 - zept::server::RateBound::kReservedShare));
  EXPECT_LE(strangersMade.load(), kNetworks * zept::server::RateBound::kReservedTakes + common + 1);
}

// A party holding 400 /24 networks in two /16s makes accounts from one after another until none
// is let: a new install of another /16 still makes its account at once.
TEST_F(PlatformRegistrationTest, ANewInstallMakesItsAccountAfterStrangersOfHundredsOfNetworks) {
  const int site = server->startSite();
  auto registersFrom = [&](const std::string& from, const std::string& email) {
    httplib::Client c("127.0.0.1", site);
    c.set_interface(from.c_str());
    auto res = c.Post("/prog/wapsite/sso/register.php",
                      httplib::Params{{"email", email}, {"password", "secret-1"}});
    return res && res->status == 200 && res->body.find("注册成功") != std::string::npos;
  };
  constexpr int kNetworks = 400;
  int strangersMade = 0;
  for (int n = 0, refusedInARow = 0; refusedInARow < kNetworks; ++n) {
    const int network = n % kNetworks;
    const bool made =
        registersFrom("127." + std::to_string(1 + network % 2) + "." + std::to_string(network / 2) +
                          "." + std::to_string(1 + n / kNetworks % 250),
                      "s" + std::to_string(n) + "@x.example");
    strangersMade += made;
    refusedInARow = made ? 0 : refusedInARow + 1;
  }
  EXPECT_TRUE(registersFrom("127.3.0.1", "newcomer@x.example"));
  EXPECT_EQ(login("newcomer@x.example", "secret-1")->status, 302);
  const int common = int(zept::server::PlatformService::kRegistrationsInAll.burst *
                         (1 - zept::server::RateBound::kReservedShare));
  EXPECT_LE(strangersMade, int(2 * zept::server::RateBound::kShareOf16) + common + 1);
}

}  // namespace
