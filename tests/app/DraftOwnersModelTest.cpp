// The whole life of the drafts, in random sequences of the roads a reader walks over three
// accounts and the reader with no account: bindings (from 帐号管理 and from the prompt of a send,
// the same account again or another, one over another with no log-out between), 注销, an ended
// token (met by a send or not), a registration anew, a keychain that lost the token, a start that
// finds another account, typing into any composer, leaving it, sending (going out, refused, the
// reply arriving later), a quit and start, and kill -9 (the process's state dropped with nothing
// written beyond what the storage holds).  After every step what the storage holds is compared
// with a small model: each composer shows its owner's latest text, every other owner's waits
// under it, a crash loses at most the last second of typing, no text goes out as another account
// than its writer's, and none goes out twice.
//
// The roads run through their real entry points (the platform client's keychain and log-out, the
// content-server client's binding, registration and token-error replies, the start's upgrade
// step) on real stores in the test's home; the composers are the keeping every composer holds
// (DraftNotice, with the same keys and stores as the screens), not the screens: a screen per step
// would make thousands of sequences too slow.  The replies' requests go nowhere (no server).
//
// ZEPT_DRAFT_MODEL_SEQUENCES sets how many sequences run (default 20, 25 steps each: a few
// seconds); ZEPT_DRAFT_MODEL_SEED replays one sequence, as a failure names it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSUserDefaults.h"
#include "Foundation/ProcessState.h"
#include "UIKit/UIAlertView.h"
#include "UIKit/UIApplication.h"
#include "app/StoredDataUpgrade.h"
#include "core/AccountDrafts.h"
#include "core/CommentDrafts.h"
#include "core/DraftNotice.h"
#include "core/NSConfig.h"
#include "core/PendingWrites.h"
#include "core/SeminarDrafts.h"
#include "core/StoredKeys.h"
#include "model/NSLoginData.h"
#include "net/api/ClientPlatformAccount.h"
#include "net/api/ClientRequest.h"
#include "net/api/KeychainUtils.h"
#include "net/api/NSWeiBoNet.h"
#include "net/api/WBEngine.h"
#include "support/MainLoop.h"
#include "support/ShownFeedback.h"

namespace {

const std::vector<std::string> kAccounts = {"3100000021", "3100000022", "3100000023"};

// A composer's draft: where it is kept and how the composer reads it.
struct Spec {
  enum Kind { Post, Feedback, Comment, Seminar } kind;
  int64_t post = 0;
  std::string key;

  std::string slot() const {
    switch (kind) {
      case Post:
        return AccountDrafts::postSlot();
      case Feedback:
        return AccountDrafts::feedbackSlot();
      case Comment:
        return AccountDrafts::commentSlot(post);
      case Seminar:
        return AccountDrafts::seminarSlot(key);
    }
    return {};
  }
};

const std::vector<Spec> kSpecs = {
    {Spec::Post},
    {Spec::Feedback},
    {Spec::Comment, 10087},
    {Spec::Comment, 10088},
    {Spec::Seminar, 0, std::string(kSeminarDraftKeyPrefix) + "7"},
    {Spec::Seminar, 0,
     std::string(kSeminarDraftKeyPrefix) + "7" + std::string(kSeminarQuestionDraftSuffix) + "_42"},
};

// What the composer finds as it opens.
std::string readDraft(const Spec& spec) {
  auto defaults = NSUserDefaults::standardUserDefaults();
  switch (spec.kind) {
    case Spec::Post:
      return defaults->stringForKey(kWriteTextKey).value_or("");
    case Spec::Feedback:
      return defaults->stringForKey(kWriteTextKeyUserFeedBack).value_or("");
    case Spec::Comment: {
      auto draft = CommentDrafts::of(spec.post);
      return draft ? draft->text : std::string();
    }
    case Spec::Seminar:
      return SeminarDrafts::text(spec.key);
  }
  return {};
}

// What an owner's put-away entry holds for the composer (the drafts waiting for it).
std::string waitingDraft(const std::string& owner, const Spec& spec) {
  const std::string key = owner.empty() ? std::string(AccountDrafts::kNoAccountOwner) : owner;
  Value entry = NSConfig::readCacheValueWithKey(key, kAccountDraftsStoreName);
  Value found;
  switch (spec.kind) {
    case Spec::Post:
      found = entry["defaults"][std::string(kWriteTextKey)];
      break;
    case Spec::Feedback:
      found = entry["defaults"][std::string(kWriteTextKeyUserFeedBack)];
      break;
    case Spec::Comment:
      found = entry["comment_drafts"][std::to_string(spec.post)][std::string(kMsgTextKey)];
      break;
    case Spec::Seminar:
      found = entry["cache_config"][spec.key];
      break;
  }
  return found.isString() ? std::string(found.string()) : std::string();
}

// The keeping of an open composer, as the screens keep it.
class Composer {
 public:
  explicit Composer(const Spec& spec) : spec_(spec), shown_(readDraft(spec)) {
    notice_.keepWith([this](bool sending, NSErrorPtr* refused) { return keep(sending, refused); },
                     [] { return true; });
    notice_.showsDraftOf([this] { return spec_.slot(); }, [this] { shown_ = readDraft(spec_); });
  }
  void type(const std::string& text) {
    shown_ = text;
    notice_.changed();
  }
  bool leave() { return notice_.leave(); }
  void keepAndSend() {
    notice_.keepAndSend([] { return true; });
  }
  bool sendMayGoOn() const { return notice_.sendMayGoOn(); }
  const std::string& shown() const { return shown_; }
  const Spec& spec() const { return spec_; }

 private:
  bool keep(bool sending, NSErrorPtr* refused) {
    auto defaults = NSUserDefaults::standardUserDefaults();
    switch (spec_.kind) {
      case Spec::Post:
        if (shown_.empty()) {
          for (auto key : {kWriteTextKey, kWriteTextTimeKey, kWriteTextSentTimeKey})
            defaults->removeObjectForKey(key);
        } else {
          if (defaults->stringForKey(kWriteTextKey) != shown_) {
            defaults->setObject(Value(shown_), kWriteTextKey);
            defaults->setObject(Value(MainLoop::now()), kWriteTextTimeKey);
            defaults->removeObjectForKey(kWriteTextSentTimeKey);
          }
          if (sending) defaults->setObject(Value(MainLoop::now()), kWriteTextSentTimeKey);
        }
        return PendingWrites::synchronizeDefaults(refused);
      case Spec::Feedback:
        if (shown_.empty())
          defaults->removeObjectForKey(kWriteTextKeyUserFeedBack);
        else
          defaults->setObject(Value(shown_), kWriteTextKeyUserFeedBack);
        return PendingWrites::synchronizeDefaults(refused);
      case Spec::Comment:
        return CommentDrafts::keep(spec_.post, {shown_, "0"}, refused);
      case Spec::Seminar:
        return SeminarDrafts::keep(spec_.key, shown_, refused);
    }
    return true;
  }

  Spec spec_;
  std::string shown_;
  DraftNotice notice_;
};

// The reply handlers' forgetting of a draft that went out: only the text that went.
void forgetSent(const Spec& spec, const std::string& sent) {
  auto defaults = NSUserDefaults::standardUserDefaults();
  switch (spec.kind) {
    case Spec::Post:
      if (defaults->stringForKey(kWriteTextKey).value_or("") == sent) {
        for (auto key : {kWriteTextKey, kWriteImageKey, kWriteTextTimeKey, kWriteTextSentTimeKey})
          defaults->removeObjectForKey(key);
        PendingWrites::synchronizeDefaults();
      }
      break;
    case Spec::Feedback:
      if (defaults->stringForKey(kWriteTextKeyUserFeedBack).value_or("") == sent) {
        defaults->removeObjectForKey(kWriteTextKeyUserFeedBack);
        PendingWrites::synchronizeDefaults();
      }
      break;
    case Spec::Comment:
      CommentDrafts::forgetSent(spec.post, sent);
      break;
    case Spec::Seminar:
      SeminarDrafts::forgetSent(spec.key, sent);
      break;
  }
}

class DraftOwnersModel {
 public:
  explicit DraftOwnersModel(unsigned seed) : random_(seed) {}

  // Runs the sequence; the first step whose check fails ends it, named in `failure`.
  void run(int steps) {
    start();
    check("start");
    for (int step = 0; step < steps && failure.empty(); ++step) {
      auto began = std::chrono::steady_clock::now();
      std::string road = walkOne();
      if (std::getenv("ZEPT_DRAFT_MODEL_TIMES"))
        fprintf(stderr, "%6.1f ms %s\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began)
                    .count(),
                road.c_str());
      log_ << step << ": " << road << "\n";
      check(road);
    }
    composer_.reset();
  }

  std::string failure;
  std::string walked() const { return log_.str(); }

 private:
  // ---- the app's side

  static std::shared_ptr<WBEngine> platform() { return NSWeiBoNet::getNetEngine()->weiboEngine(); }

  // What a start does before any screen: the platform client reads the keychain, the stored
  // data is brought up and the drafts follow the account found.
  void start() {
    MainLoop::install();
    feedback_ = ShownFeedback::install();
    NSConfig::setLoginRecordReader(&NSLoginData::readFromDB);
    NSConfig::engine();
    ClientPlatformAccount::setCurrent(platform());
    StoredDataUpgrade::run();
    modelSwitch(keychainAccount());
  }
  // The process ends: gracefully (the open composer keeps what it shows, as the app leaves), or
  // killed (nothing more is written).
  void end(bool killed) {
    if (!killed) {
      NSNotificationCenter::defaultCenter()->postNotificationName(
          UIApplicationWillTerminateNotification, Value());
    }
    composer_.reset();
    ProcessState::restart();
  }

  // (named once: asking the platform client for it after an end would start the app's clients
  // before the keychain is as the test wants it)
  const std::string& service() {
    if (service_.empty()) service_ = platform()->serviceName();
    return service_;
  }
  void keychainHolds(const std::string& account, bool withToken) {
    KeychainUtils::storeUsername("WeiBoUserID", account, service(), true);
    if (withToken)
      KeychainUtils::storeUsername("WeiBoAccessToken", "token-" + account, service(), true);
    else
      KeychainUtils::deleteItemForUsername("WeiBoAccessToken", service());
    KeychainUtils::storeUsername("WeiBoExpireTime", "4102444800.000000", service(), true);
  }
  // The account the keychain names, with its token or not: the one a start finds.
  std::string keychainAccount() {
    return KeychainUtils::getPasswordForUsername("WeiBoUserID", service()).value_or("");
  }

  // ---- the model

  std::string& modelOf(const std::string& owner, const Spec& spec) {
    return drafts_[owner][spec.slot()];
  }
  // The switch as a reader expects it: the account binding after the reader with no account
  // takes the reader's drafts of the composers it has none of.
  void modelSwitch(const std::string& to) {
    if (to == owner_) return;
    if (owner_.empty() && !to.empty())
      for (const Spec& spec : kSpecs) {
        std::string& readers = modelOf("", spec);
        std::string& own = modelOf(to, spec);
        if (own.empty() && !readers.empty()) {
          own = std::exchange(readers, "");
          writer_[own] = to;
        }
      }
    owner_ = to;
    if (composer_) history_.push_back({clock_, modelOf(to, composer_->spec()), true});
  }

  std::string newText() {
    std::string text = "草稿" + std::to_string(++typed_) + "@" + (owner_.empty() ? "无" : owner_);
    writer_[text] = owner_;
    return text;
  }

  void publish(const std::string& account, const std::string& text) {
    if (writer_[text] != account)
      fail("「" + text + "」 went out as " + account + ", typed as " + writer_[text]);
    if (!published_.insert(text).second) fail("「" + text + "」 went out twice");
  }

  void deliverHeldReply() {
    if (!held_) return;
    auto [spec, text] = *std::exchange(held_, std::nullopt);
    forgetSent(spec, text);
    for (auto& [owner, slots] : drafts_)
      if (slots[spec.slot()] == text) slots[spec.slot()].clear();
  }

  // ---- the roads

  std::string walkOne() {
    std::uniform_int_distribution<int> pick(0, 99);
    const int r = pick(random_);
    const std::string account = kAccounts[std::uniform_int_distribution<size_t>(0, 2)(random_)];
    const bool bound = platform()->isLoggedIn() && AccountDrafts::owner() == owner_;
    // A prompt asking for a binding is answered first: 绑定 (any account) or 取消.
    if (asked_ && composer_) {
      if (r < 60) {
        // (oftener an account with a draft of its own in this composer: the asked text is not
        // its to send)
        std::string to = account;
        for (const std::string& other : kAccounts)
          if (r % 2 == 0 && other != owner_ && !modelOf(other, composer_->spec()).empty())
            to = other;
        return bind(to) + " (from the prompt)";
      }
      if (r < 75) {
        asked_.reset();
        return "取消 at the prompt";
      }
    }
    if (r < 14) return openComposer();
    if (r < 34) return type();
    if (r < 40) return leave();
    if (r < 52) return send(bound);
    if (r < 62) return bind(account);
    if (r < 67) return logOut();
    if (r < 73) return endTheToken();
    if (r < 76) return registerAnew();
    if (r < 79) return loseTheToken();
    if (r < 83) return restart(false);
    if (r < 89) return restart(true);
    if (r < 92) return startWithAnother(account);
    advance(std::uniform_real_distribution<double>(0.2, 2.0)(random_));
    return "wait";
  }

  void advance(double seconds) {
    MainLoop::advance(seconds);
    clock_ += seconds;
  }

  std::string openComposer() {
    if (composer_) return "(open: one is open)";
    // (a composer opened while its draft's send is in flight, left after the reply, is the
    // sends' own road)
    deliverHeldReply();
    // (some composers oftener: drafts of one composer meet under the owners)
    std::discrete_distribution<size_t> which({5, 3, 2, 1, 3, 1});
    const Spec& spec = kSpecs[which(random_)];
    composer_ = std::make_unique<Composer>(spec);
    history_ = {{clock_, composer_->shown(), true}};
    asked_.reset();
    return "open " + spec.slot();
  }

  std::string type() {
    if (!composer_) return "(type: none open)";
    std::string text = newText();
    // (typing means the prompt was declined: nothing waits for a binding)
    asked_.reset();
    composer_->type(text);
    modelOf(owner_, composer_->spec()) = text;
    history_.push_back({clock_, text, false});
    advance(std::uniform_real_distribution<double>(0.05, 1.5)(random_));
    return "type " + text + " into " + composer_->spec().slot();
  }

  std::string leave() {
    if (!composer_) return "(leave: none open)";
    composer_->leave();
    composer_.reset();
    return "leave";
  }

  std::string send(bool bound) {
    if (!composer_ || composer_->shown().empty()) return "(send: nothing to send)";
    const Spec spec = composer_->spec();
    const std::string text = composer_->shown();
    if (!bound) {
      // The send asks for a binding first; the composer stays.
      composer_->keepAndSend();
      asked_ = text;
      return "send asks for a binding";
    }
    deliverHeldReply();
    composer_->keepAndSend();
    composer_.reset();
    switch (std::uniform_int_distribution<int>(0, 2)(random_)) {
      case 0:
        publish(owner_, text);
        forgetSent(spec, text);
        if (modelOf(owner_, spec) == text) modelOf(owner_, spec).clear();
        return "send " + text + ": went out";
      case 1:
        return "send " + text + ": refused";
      default:
        publish(owner_, text);
        held_ = std::make_pair(spec, text);
        return "send " + text + ": went out, reply held";
    }
  }

  // A binding the content server took: the platform's sign-in fills the keychain, the bind
  // reply comes.  With a send that asked for it, the send goes on if its text is the account's.
  std::string bind(const std::string& account) {
    deliverHeldReply();
    keychainHolds(account, true);
    platform()->readAuthorizeDataFromKeychain();
    ClientRequest::engine()->bindCallBack(
        Value(R"({"ResultBoolean":true,"ResultCode":0,"ResultMsg":"ok"})"));
    modelSwitch(account);
    std::string road = "bind " + account;
    const std::optional<std::string> asked = std::exchange(asked_, std::nullopt);
    // The asked text is the account's (its own again, or the reader's it took): the send goes on.
    if (composer_ && asked && composer_->shown() == *asked && writer_[*asked] == account &&
        !composer_->sendMayGoOn())
      fail("the send asked for 「" + *asked + "」 did not go on once its account bound");
    if (composer_ && asked && composer_->sendMayGoOn()) {
      const std::string text = composer_->shown();
      if (text != *asked)
        fail("the send asked for 「" + *asked + "」 went on after the binding with 「" + text +
             "」");
      const Spec spec = composer_->spec();
      composer_->keepAndSend();
      composer_.reset();
      publish(account, text);
      forgetSent(spec, text);
      if (modelOf(owner_, spec) == text) modelOf(owner_, spec).clear();
      road += ", the asked send goes on: " + text;
    }
    return road;
  }

  std::string logOut() {
    deliverHeldReply();
    platform()->logOut();
    modelSwitch("");
    return "注销";
  }

  // The platform ended the token: a reply carries its error (a send of the open composer's, or
  // another request), the account is logged out and the prompt asks to bind again.
  std::string endTheToken() {
    deliverHeldReply();
    std::string road = "token ends";
    if (composer_ && !composer_->shown().empty() &&
        std::uniform_int_distribution<int>(0, 3)(random_)) {
      composer_->keepAndSend();
      asked_ = composer_->shown();
      road += " under a send";
    }
    NSWeiBoNet::weiboBindProcess(R"({"ResultBoolean":false,"ResultCode":21327,"ResultMsg":"x"})");
    // (the prompt's 绑定 is the bind road's own step; its 取消 here, so that no login starts)
    for (auto& alert : UIAlertView::visibleAlerts())
      alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), false);
    if (keychainAccount().empty()) modelSwitch("");
    return road;
  }

  std::string registerAnew() {
    deliverHeldReply();
    ClientRequest::engine()->registerCallBack(
        Value(R"({"ResultBoolean":true,"ResultCode":0,"ResultObj":"client-key-2"})"));
    modelSwitch("");
    return "registration anew";
  }

  // The keychain keeps the account's id and expiry but loses the token; the next start finds it.
  std::string loseTheToken() {
    if (keychainAccount().empty()) return "(token lost: no account)";
    keychainHolds(keychainAccount(), false);
    restart(true);
    return "token lost, kill -9, start";
  }

  std::string restart(bool killed) {
    deliverHeldReply();
    std::optional<Spec> open;
    if (composer_) open = composer_->spec();
    end(killed);
    start();
    if (killed && open) {
      // The last second of typing may be lost: a text shown since then, or the one shown then,
      // is as good.
      const std::string found = readDraft(*open);
      std::string& model = modelOf(owner_, *open);
      if (found != model && mayHaveLost(found)) model = found;
    }
    return killed ? "kill -9, start" : "quit, start";
  }

  std::string startWithAnother(const std::string& account) {
    deliverHeldReply();
    end(false);
    keychainHolds(account, true);
    start();
    return "start finds " + account;
  }

  // Whether a kill may have lost the texts typed after `found`: it was shown within the last
  // second, or was the one shown as that second began (the typing keep runs a second after the
  // first unkept change, however the reader types on).
  bool mayHaveLost(const std::string& found) const {
    double from = clock_ - DraftNotice::kTypingPause - 0.01;
    const Shown* then = nullptr;
    for (const Shown& shown : history_) {
      if (shown.at < from) then = &shown;
      if (shown.at >= from && shown.text == found) return true;
    }
    return then && then->text == found;
  }

  // ---- the checks

  void fail(const std::string& why) {
    if (failure.empty()) failure = why;
  }

  void check(const std::string& road) {
    if (!failure.empty()) return;
    if (AccountDrafts::owner() != owner_)
      return fail(road + ": the drafts are " + AccountDrafts::owner() + "'s, not " + owner_ + "'s");
    for (const Spec& spec : kSpecs) {
      const bool open = composer_ && composer_->spec().slot() == spec.slot();
      if (open && composer_->shown() != modelOf(owner_, spec))
        return fail(road + ": the open " + spec.slot() + " shows 「" + composer_->shown() +
                    "」, its owner's latest is 「" + modelOf(owner_, spec) + "」");
      if (!open && readDraft(spec) != modelOf(owner_, spec))
        return fail(road + ": " + spec.slot() + " shows 「" + readDraft(spec) + "」, " +
                    (owner_.empty() ? "no account" : owner_) + "'s latest is 「" +
                    modelOf(owner_, spec) + "」");
      for (const std::string& other : owners())
        if (other != owner_ && waitingDraft(other, spec) != modelOf(other, spec))
          return fail(road + ": under " + (other.empty() ? "no account" : other) + ", " +
                      spec.slot() + " waits as 「" + waitingDraft(other, spec) + "」, not 「" +
                      modelOf(other, spec) + "」");
    }
  }
  static std::vector<std::string> owners() {
    std::vector<std::string> all = kAccounts;
    all.push_back("");
    return all;
  }

  std::mt19937 random_;
  std::ostringstream log_;
  std::shared_ptr<ShownFeedback> feedback_;
  std::unique_ptr<Composer> composer_;
  // The text a send that waits for a binding asked to send (the prompt's 取消 ends it).
  std::optional<std::string> asked_;
  std::optional<std::pair<Spec, std::string>> held_;
  std::string owner_;
  std::string service_;
  std::map<std::string, std::map<std::string, std::string>> drafts_;
  std::map<std::string, std::string> writer_;
  std::set<std::string> published_;
  int typed_ = 0;
  double clock_ = 0;
  // What the open composer showed, from when (kept: as it opened or the owner changed).
  struct Shown {
    double at;
    std::string text;
    bool kept;
  };
  std::vector<Shown> history_;
};

// A home of its own for one sequence, inside the test's; the test's back as it ends.
class SequenceHome {
 public:
  SequenceHome() : outer_(std::getenv("ZEPT_HOME") ? std::getenv("ZEPT_HOME") : "") {
    std::string tmpl = outer_ + "/sequence-XXXXXX";
    if (mkdtemp(tmpl.data())) home_ = tmpl;
    ProcessState::restart();
    NSUserDefaults::resetStandardUserDefaults();
    setenv("ZEPT_HOME", home_.c_str(), 1);
  }
  ~SequenceHome() {
    ProcessState::restart();
    NSUserDefaults::resetStandardUserDefaults();
    setenv("ZEPT_HOME", outer_.c_str(), 1);
    std::error_code ec;
    if (!home_.empty()) std::filesystem::remove_all(home_, ec);
  }
  bool made() const { return !home_.empty(); }

 private:
  std::string outer_, home_;
};

int fromEnvironment(const char* name, int fallback) {
  const char* set = std::getenv(name);
  return set && *set ? std::atoi(set) : fallback;
}

TEST(DraftOwnersModel, NoSequenceOfRoadsLosesADraftOrHandsItToAnotherAccount) {
  std::vector<unsigned> seeds;
  if (const char* one = std::getenv("ZEPT_DRAFT_MODEL_SEED"); one && *one)
    seeds.push_back(unsigned(std::strtoul(one, nullptr, 10)));
  else
    for (int i = 0, n = fromEnvironment("ZEPT_DRAFT_MODEL_SEQUENCES", 20); i < n; ++i)
      seeds.push_back(20261216u + unsigned(i));
  for (unsigned seed : seeds) {
    SequenceHome home;
    ASSERT_TRUE(home.made());
    DraftOwnersModel model(seed);
    model.run(25);
    ASSERT_TRUE(model.failure.empty())
        << model.failure << "\nreplay: ZEPT_DRAFT_MODEL_SEED=" << seed << "\n"
        << model.walked();
  }
}

// Where two drafts of one composer meet under an owner (as an earlier version could leave them:
// the composers' keys holding another text than the one the account put away), a put-away keeps
// both: the composer's in the composer's place, the other aside, back once the composer has none.
TEST(DraftOwnersModel, TwoDraftsOfOneComposerMeetingUnderAnOwnerAreBothKept) {
  MainLoop::install();
  const std::string account = kAccounts[0];
  auto defaults = NSUserDefaults::standardUserDefaults();
  defaults->setObject(Value(account), kDraftsAccountKey);
  defaults->setObject(Value("后来写的意见"), kWriteTextKeyUserFeedBack);
  defaults->synchronize();
  auto section = makeDictionary({{std::string(kWriteTextKeyUserFeedBack), Value("先前的意见")}});
  ASSERT_TRUE(NSConfig::setCacheValue(Value(makeDictionary({{"defaults", Value(section)}})),
                                      account, kAccountDraftsStoreName));
  const Spec feedback{Spec::Feedback};

  AccountDrafts::switchTo("");
  EXPECT_EQ(readDraft(feedback), "");
  AccountDrafts::switchTo(account);
  EXPECT_EQ(readDraft(feedback), "后来写的意见");
  // The composer's draft went out: the one kept aside comes back at the next return.
  forgetSent(feedback, "后来写的意见");
  AccountDrafts::switchTo("");
  AccountDrafts::switchTo(account);
  EXPECT_EQ(readDraft(feedback), "先前的意见");
}

}  // namespace
