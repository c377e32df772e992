// The local microblog platform's answers: the OAuth2 login page and token exchange and the
// "/2/" REST methods, from the demo data.  One lock (mutex_) guards the accounts, tokens,
// friendships and statuses, and is held for moments only: passwords are hashed outside it, so
// sign-ins do not wait on each other; a "/2/" read picks under it what its page shows (the
// token's account, a page of the status index: StatusIndex.h, which a change adds to rather than
// makes anew) and builds the page outside it, coming back for the facts of the statuses and
// accounts it shows in one short visit (PlatformReading.h); a posted picture is read from its
// file outside it.  The index keeps the statuses naming each account (the mentions, and their
// count in the unread counters) and merges the timelines of the accounts followed a page at a
// time, so no read walks every status under it.  The comments (a page on a status, to a reader,
// and their count in the unread counters) are picked where they are kept, with the lock let go:
// the content server's record, or the platform's own comments (ownComments_), each list kept as
// comments come and go, so no read walks every comment.  A registration looks for its new screen
// name in every status's text once, under it.
//
// Disk waits.  None under mutex_.  A change (a registration, a sign-in's device and token, a
// token ended, a follow, a delete, a counter set back) is kept before it is made: its line goes
// to the change file and is synced with mutex_ let go, under changeMutex_, which every change
// holds from before it looks at what it changes until it has made it, so changes are kept and
// made one at a time, in the order of their lines.  Each change hands its hold of mutex_ (its
// guard) to keep(), which lets it go for the line and takes it again: every caller of keep()
// shows there that the lock is let go, and keep() says what the caller may count on after it.
// The snapshot's next change file is made (its folder synced) under changeMutex_ alone, and the
// snapshot written outside both.
//
// Lock order.  Nothing of the content server beside the platform (ReaderRecords, the posts it
// publishes, the account listener) is called with the platform's lock held: a request reads what
// the content server posted and removed since before it takes the lock, and the counts and
// comments its answer shows while it builds the answer, with the lock let go; it has a status of
// the content server's deleted there, names a new account to it and tells it of its own statuses
// deleted once the lock is let go.  The content server asks the platform (tokenBelongsTo,
// follow) only without its own lock (ContentService.h), so neither server waits on the other in
// a circle.  changeMutex_ is taken before mutex_, never under it.  Under mutex_ the platform
// takes only locks taken last of all: the change file's (for a moment), the registration
// bound's, the pictures'.  besideMutex_ guards how the platform reaches the content server, for
// a moment, with nothing called under it.  The compiler checks these locks (server/locks/
// Locks.h): each member says which guards it, each function what it expects held or not held,
// and mutex_ that it comes after changeMutex_.
//
// Secrets (codes, tokens, salts, device cookies) come from the system's generator; a token ends
// when its reply said (`expires_in`), and once it has been over for as long again it is
// forgotten.  A request whose texts are not UTF-8 is refused before anything of it is kept.
// Repeated wrong passwords for one account make it wait longer and longer before its next
// password is looked at, except from a device that signed in to it before (the sign-in's
// device cookie, kDeviceCookie): such a device has a count of its own, so nobody's guesses
// lock the account's owner out.  Each password is counted as it is taken up, so guesses sent
// side by side get no more looked at than the back-off allows.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/ContentService.h"
#include "server/HomeLock.h"
#include "server/PictureFactory.h"
#include "server/PlatformComments.h"
#include "server/PlatformReading.h"
#include "server/RateBound.h"
#include "server/ReaderRecords.h"
#include "server/RouteTable.h"
#include "server/ServerRequest.h"
#include "server/StatusIndex.h"
#include "server/locks/Locks.h"

namespace zept::server {

class StateJournal;

class PlatformService {
 public:
  // The cookie a successful sign-in leaves with its client (the sign-in page's web view), by
  // which the platform knows the device again.
  static constexpr const char* kDeviceCookie = "device_id";
  // The accounts the registration page makes (RateBound): two hundred from one network at once
  // and then one every two minutes, a thousand from all at once and then two a minute (three
  // quarters of it kept for networks that have registered few lately).  One past them gets the
  // page again, status 429, saying so, with a Retry-After.
  static constexpr RateBound::Rate kRegistrationsFromOneNetwork{200, 30};
  static constexpr RateBound::Rate kRegistrationsInAll{1000, 120};

  // Throws std::runtime_error when a file is missing or its references do not hold.  The
  // content server's demo authors (contentDataDir's users.json) are platform accounts too, their
  // statuses (statuses.json) their timelines; an empty folder leaves them out.
  explicit PlatformService(const std::filesystem::path& dataFile,
                           const std::filesystem::path& contentDataDir = {});
  ~PlatformService();

  ServerReply handle(const RecordedRequest& request) EXCLUDES(changeMutex_, mutex_, besideMutex_);

  // Every route: the "/2/" methods, the sign-in and registration pages and the pictures
  // (RouteTable.h).  Each one's work and the memory it takes are bounded by what it answers,
  // however many statuses and comments the platform and the content server beside it hold.
  std::vector<RouteEntry> routeTable() const;

  // The address clients reach the platform's API at ("https://api.ziza.example"), which the
  // addresses of avatars and photos begin with.
  void setPictureAddress(std::string address) EXCLUDES(mutex_);

  // Keeps what the platform's users change in the folder: the tokens issued and how each ended,
  // the accounts registered (their passwords as salted hashes), the devices they signed in from,
  // follows and unfollows, deleted statuses and the unread counters set back.  "state.json"
  // holds all of it as of one moment and "state-changes-<n>.jsonl" each change since, one line
  // appended before the change is answered (StateJournal), so that a change costs the same
  // however many accounts there are; the whole is written again, outside the lock, once the
  // changes have outgrown it, the one before kept as "state.json.prev".  What an earlier server
  // kept there is taken back now (a "state.json" written before there were change files too),
  // from the newest snapshot that reads and the change files after it: a snapshot that does
  // not read is set aside as "state.json.damaged" (".damaged.1" ... beside an earlier one), and a
  // record or change that does not read costs itself alone.  A change the disk refuses is not
  // made: its request is answered with kStorageRefused.  The folder is held first (HomeLock): throws
  // std::runtime_error when it cannot be held.
  void keepIn(const std::filesystem::path& folder) EXCLUDES(changeMutex_, mutex_);

  // Where the statuses readers post through the content server come from (the content server
  // serving beside this platform): the platform publishes each on its poster's timeline under
  // the content server's id, as the content server's post to the platform would, the first
  // time a request follows it.
  // The source gives those from the one numbered `first` on.
  void setPostedStatuses(std::function<std::vector<PostedStatus>(size_t first)> source)
      EXCLUDES(besideMutex_);

  // The content server beside this platform keeps the one record of comments, likes and
  // favourites, and of its own statuses: from now on the platform answers comments, counts and
  // favourites from it, and a status of the content server is gone when the content server no
  // longer holds it (its author deleted it there, or here: the platform has the content server
  // delete it).  Null: the platform answers from its own demo data again.
  void shareRecordsWith(ReaderRecords* records) EXCLUDES(besideMutex_, mutex_);
  // The follow the content server makes for a reader (the service's own account at binding).
  // False when the disk refused to keep it (nothing changed then).
  bool follow(int64_t followerId, int64_t followedId) EXCLUDES(changeMutex_, mutex_);

  // Tells the listener every account now (their names, nothing secret) and each account
  // registered later, once it is made; called with no lock of the platform's held.
  void tellAccountsTo(std::function<void(const PlatformAccount&)> listener)
      EXCLUDES(besideMutex_, mutex_);

  // Throws std::runtime_error when no secret can be drawn or the disk refused to keep it.
  std::string issueToken(int64_t userId) EXCLUDES(changeMutex_, mutex_);
  // An unknown token is left unknown, and so is a token when the disk refused to keep its end.
  void revokeToken(const std::string& token) EXCLUDES(changeMutex_, mutex_);
  void expireToken(const std::string& token) EXCLUDES(changeMutex_, mutex_);
  // Every token issued so far answers as expired from now on; returns how many were valid (-1,
  // with nothing ended, when the disk refused to keep it).
  int expireAllTokens() EXCLUDES(changeMutex_, mutex_);
  bool follows(int64_t followerId, int64_t followedId) const EXCLUDES(mutex_);
  bool tokenBelongsTo(int64_t userId, const std::string& token) const EXCLUDES(mutex_);
  // Runs `f` holding the platform's lock (PlatformServer::whileLocked).
  void whileLocked(const std::function<void()>& f) EXCLUDES(mutex_);

 private:
  using Json = nlohmann::json;
  // A "/2/" method's handler, called with mutex_ held (a read) or with changeMutex_ and mutex_
  // held (a change: a writer, which keeps its change through the request's hold of mutex_,
  // keep()).  Called through the route's member pointer, which the analysis does not follow:
  // lockedAnswer takes what the route's kind names, and the analysis checks each handler's
  // body against its declaration.  A read's handler is const: reads take mutex_ as changes do,
  // so only that keeps a change out of a read (it hands the answer to build to the request's
  // visit, later()).
  using Handler = ServerReply (PlatformService::*)(const RecordedRequest&, int64_t viewer) const;
  using Writer = ServerReply (PlatformService::*)(const RecordedRequest&, int64_t viewer,
                                                  locks::MutexLock& held);
  struct Route {
    Handler handler = nullptr;
    Writer writer = nullptr;
    // What it reads of the request beside "access_token" (routeInputs' form): see routeTable.
    std::string_view inputs = {};
  };
  struct Token {
    int64_t userId = 0;
    enum class State { Valid, Revoked, Expired } state = State::Valid;
    int64_t expiresAt = 0;  // seconds since 1970
    int64_t endedAt = 0;    // when it was revoked or expired before its time; 0 when it was not
  };
  // Wrong passwords in a row, and until when the next password is not looked at: of an account
  // (from devices it does not know) or of one device the account knows.
  struct Throttle {
    int failures = 0;  // each password counted as it is taken up, before it is looked at
    std::chrono::steady_clock::time_point until;
  };
  // A device an account signed in from (its cookie's value), and when it last did.
  struct KnownDevice {
    std::string id;
    int64_t seen = 0;  // seconds since 1970
  };
  // What is kept across restarts, as it is read back (PlatformService+State.cpp).
  struct KeptState;
  // The devices an account signed in from that it goes on knowing: the latest few.
  static constexpr size_t kMostDevicesPerAccount = 8;
  // A sign-in's code until it is exchanged for a token or its time is over.
  struct Grant {
    int64_t userId = 0;
    std::string clientId;
    std::string redirectURI;
    std::string device;  // the device cookie the sign-in came with or was given
    std::chrono::steady_clock::time_point expires;
  };
  // The codes an account has not exchanged yet, at most: of one device, and of all its devices
  // together (a sign-in without a cookie is a device of its own).  A newer code drops the oldest.
  static constexpr size_t kMostCodesPerDevice = 3;
  static constexpr size_t kMostCodesPerAccount = 8;

  // The platform's mobile site's registration page.
  ServerReply registerPage(const RecordedRequest& r, const std::string& problem = {});
  // A new account from the page's form, or the page again saying what is wrong.
  ServerReply registerSubmit(const RecordedRequest& r) EXCLUDES(changeMutex_, mutex_, besideMutex_);
  // At construction.
  void addContentAuthors(const std::filesystem::path& contentDataDir) REQUIRES(mutex_);
  // Whether the address may name an account: an address as mail writes it, with nothing in it
  // that hides or reorders what a reader sees.
  static bool isPlainAddress(std::string_view login);
  // How logins are told apart: after NFKC and full case folding (ICU's NFKC_Casefold), in the
  // domain and in the local part, so that neither case nor a letter's width, style or
  // composition makes another account.
  static std::string loginKey(std::string_view login);
  // What tells accounts apart: the loginKey with letters of other scripts that look like Latin
  // ones ("аре" in Cyrillic for "ape") read as those, and each label of the domain in its ASCII
  // form (Punycode, "例子" as "xn--fsqu00a"), so that neither a lookalike nor the other spelling
  // of a domain makes a second account of an address.
  static std::string accountKey(std::string_view login);
  // Adds an account of the data or a registered one, and indexes it.
  void addUser(Json user) REQUIRES(mutex_);
  // OAuth2.
  // The sign-in form, with why the last one was refused when it was.
  ServerReply authorizePage(const RecordedRequest& r, std::string_view problem = {})
      REQUIRES(mutex_);
  ServerReply authorizeSubmit(const RecordedRequest& r) EXCLUDES(changeMutex_, mutex_);
  // The answer to a sign-in whose password was right: the code, and the device cookie; the form
  // again, saying so, when the disk refused to keep the device (kept through `held`, keep()).
  ServerReply grantCode(const RecordedRequest& r, int64_t userId, locks::MutexLock& held)
      REQUIRES(changeMutex_, mutex_);
  // The throttle a sign-in to the account from this request's device counts in: the device's
  // own when the account knows it, else the account's.
  Throttle& throttleFor(const RecordedRequest& r, int64_t userId, std::string* key)
      REQUIRES(mutex_);
  // The device cookie the request carries; empty when none.
  static std::string deviceOf(const RecordedRequest& r);
  // Remembers that the device signed in to the account (kept through `held`, keep()); false,
  // with nothing remembered, when the disk refused to keep it.
  bool rememberDevice(int64_t userId, const std::string& device, int64_t now,
                      locks::MutexLock& held) REQUIRES(changeMutex_, mutex_);
  ServerReply accessToken(const RecordedRequest& r, locks::MutexLock& held)
      REQUIRES(changeMutex_, mutex_);
  // REST methods; `viewer` is the token's account.
  ServerReply userTimeline(const RecordedRequest& r, int64_t viewer) const REQUIRES(mutex_);
  ServerReply mentions(const RecordedRequest& r, int64_t viewer) const REQUIRES(mutex_);
  ServerReply friendsTimeline(const RecordedRequest& r, int64_t viewer) const REQUIRES(mutex_);
  ServerReply commentsToMe(const RecordedRequest& r, int64_t viewer) const REQUIRES(mutex_);
  ServerReply commentsShow(const RecordedRequest& r, int64_t viewer) const REQUIRES(mutex_);
  ServerReply repostTimeline(const RecordedRequest& r, int64_t viewer) const REQUIRES(mutex_);
  ServerReply counts(const RecordedRequest& r, int64_t viewer) const REQUIRES(mutex_);
  ServerReply friends(const RecordedRequest& r, int64_t viewer) const REQUIRES(mutex_);
  ServerReply userShow(const RecordedRequest& r, int64_t viewer) const REQUIRES(mutex_);
  ServerReply friendshipShow(const RecordedRequest& r, int64_t viewer) const REQUIRES(mutex_);
  ServerReply friendshipCreate(const RecordedRequest& r, int64_t viewer, locks::MutexLock& held)
      REQUIRES(changeMutex_, mutex_);
  ServerReply friendshipDestroy(const RecordedRequest& r, int64_t viewer, locks::MutexLock& held)
      REQUIRES(changeMutex_, mutex_);
  // The answer to a follow or unfollow: the account followed, as the change left it.
  ServerReply followedAccount(int64_t viewer, int64_t account) REQUIRES(mutex_);
  ServerReply statusShow(const RecordedRequest& r, int64_t viewer) const REQUIRES(mutex_);
  ServerReply statusDestroy(const RecordedRequest& r, int64_t viewer, locks::MutexLock& held)
      REQUIRES(changeMutex_, mutex_);
  ServerReply unreadCount(const RecordedRequest& r, int64_t viewer) const REQUIRES(mutex_);
  ServerReply setCount(const RecordedRequest& r, int64_t viewer, locks::MutexLock& held)
      REQUIRES(changeMutex_, mutex_);

  ServerReply error(const RecordedRequest& r, int code, const std::string& message,
                    int status = 400) const;
  // The refusal of a change the disk did not take: the platform's system error, with
  // kStorageRefused for its text.
  ServerReply storageRefused(const RecordedRequest& r) const;
  const Json* app(const std::string& clientId) const REQUIRES(mutex_);
  // The refusal of a login for an unknown app or another address than the app registered.
  std::optional<ServerReply> refusedClient(const RecordedRequest& r) const REQUIRES(mutex_);
  // An account, found through the indexes; the pointer holds until the next account is added
  // (under both locks).
  const Json* userById(int64_t id) const REQUIRES(mutex_);
  const Json* userByName(const std::string& screenName) const REQUIRES(mutex_);
  const Json* userByLogin(const std::string& login) const REQUIRES(mutex_);
  // Whether a status is there.
  bool hasStatus(int64_t id) const REQUIRES(mutex_);
  // The account a request names by uid or screen_name; the viewer when it names none.
  const Json* namedUser(const RecordedRequest& r, int64_t viewer, const char* idKey,
                        const char* nameKey) const REQUIRES(mutex_);
  static PlatformAccount accountOf(const Json& user);
  // What an answer shows of the statuses and accounts, for the viewer.
  PlatformFacts factsOf(const FactsWanted& wanted, int64_t viewer) const REQUIRES(mutex_);
  std::optional<UserFacts> userFacts(int64_t id, int64_t viewer) const REQUIRES(mutex_);
  // Has the answer built once the lock is let go (PlatformReading), knowing what the request
  // learnt under the lock already: the request's reply (handle() answers the built one).
  ServerReply later(int64_t viewer, std::function<ServerReply(PlatformReading&)> build,
                    PlatformFacts known = {}) const REQUIRES(mutex_);
  // "2.00" and the prefix before 128 bits from the system's generator, in hex; empty when the
  // generator fails.
  static std::string newSecret(const char* prefix);
  // Makes the secret a token of the account, valid for the data's token lifetime (kept through
  // `held`, keep()); false, with nothing made, when the disk refused to keep it.
  bool addToken(int64_t userId, const std::string& token, locks::MutexLock& held)
      REQUIRES(changeMutex_, mutex_);
  int tokenLifetime() const REQUIRES(mutex_);
  // How long a code may wait for its exchange: the data's "codeLifetime" in seconds, five
  // minutes by default.
  std::chrono::seconds codeLifetime() const REQUIRES(mutex_);
  int lifetimeIn(const char* name, int otherwise) const REQUIRES(mutex_);
  // Keeps a new code within the bounds above, and drops the codes whose time is over.
  void keepGrant(const std::string& code, Grant grant) REQUIRES(changeMutex_, mutex_);
  void dropGrant(std::map<std::string, Grant>::iterator grant) REQUIRES(changeMutex_, mutex_);
  // The refusal of a request with a text that is not UTF-8; none when every text is.
  std::optional<ServerReply> refusedText(const RecordedRequest& r, const std::string& path);
  // One request's dealings with the content server beside the platform: what it read there
  // before taking the lock, and what it has the content server do once the lock is let go:
  // delete a status of the content server's, hear of statuses of the platform's own deleted.
  struct Visit {
    ReaderRecords* records = nullptr;  // null: the platform answers from its own data
    // The statuses the content server removed and those posted there, to follow (the removals
    // read first, so that the posts hold every post a removal came after).
    std::vector<RemovedStatus> removed;
    size_t removedFrom = 0;            // the number of the first of them
    std::vector<PostedStatus> posted;  // the content server's posts, to publish
    size_t postedFrom = 0;             // the number of the first of them
    std::optional<std::pair<int64_t, int64_t>> contentDelete;  // the author and the status
    std::vector<int64_t> forgotten;
    // The answer to build once the lock is let go (later()), and what it knows.
    std::function<ServerReply(PlatformReading&)> build;
    PlatformFacts known;
    int64_t viewer = 0;
    std::string pictureAddress;
  };
  // The visit of the request holding the lock; null while none does.
  Visit* visit_ GUARDED_BY(mutex_) = nullptr;
  // Makes a visit the one of the request holding the lock, until the scope ends.
  class VisitScope {
   public:
    VisitScope(PlatformService& platform, Visit& visit) REQUIRES(platform.mutex_)
        : platform_(platform) {
      platform_.visit_ = &visit;
    }
    // At the end of the scope that holds the lock (a guard made before it).
    ~VisitScope() { platform_.visit_ = nullptr; }

   private:
    PlatformService& platform_;
  };
  // Whether the request holding the lock answers from the content server's record.
  bool recordsShared() const REQUIRES(mutex_) { return visit_ && visit_->records; }
  // What a request reads of the content server before the lock is taken: for the "/2/" methods
  // and the photos, nothing for the rest.
  Visit visitFor(const std::string& path) EXCLUDES(besideMutex_, mutex_);
  // Has the content server delete the status the visit deletes there, once the lock is let go:
  // the reply that shows it, or the refusal; one the content server does not hold the
  // platform deletes as one of its own.
  ServerReply deleteThere(const RecordedRequest& r, Visit& visit, ServerReply shown)
      EXCLUDES(changeMutex_, mutex_);
  // The request's answer; handle() adds writing the kept state again when it is due.
  ServerReply answer(const RecordedRequest& r) EXCLUDES(changeMutex_, mutex_, besideMutex_);
  // The part of it made under the lock: a read's with mutex_ alone, a change's (the token
  // exchange, a writer's method) with changeMutex_ and mutex_.
  ServerReply lockedAnswer(const RecordedRequest& r, const std::string& path, Visit& visit)
      EXCLUDES(changeMutex_, mutex_);
  ServerReply readAnswer(const RecordedRequest& r, const std::string& path) REQUIRES(mutex_);
  // The viewer a "/2/" method's token names; the refusal when it names none that is valid.
  std::optional<ServerReply> refusedToken(const RecordedRequest& r, int64_t& viewer)
      REQUIRES(mutex_);
  // Keeps one change before it is made: a line appended to the change file and synced; nothing
  // without a folder.  `held` is the caller's hold of mutex_: keep lets it go while the line
  // goes to disk and takes it again before it returns, so that reads, token checks and
  // sign-ins' first steps go on meanwhile (they see the state before the change).  The caller
  // holds changeMutex_ throughout, so what only changes change is as it looked at it (the
  // accounts and the pointers to them, the friendships, the tokens' records, the codes, the
  // devices, the counters set back, the statuses deleted); what a read moves meanwhile (the
  // index as the content server's posts are published, the photos, a token found past its
  // time, the throttles, visit_, which keep puts back) it looks up again.  False when the
  // disk refused it: the change must not be made, and its request is answered with
  // kStorageRefused.
  bool keep(locks::MutexLock& held, const Json& change) REQUIRES(changeMutex_, mutex_);
  // Writes the whole kept state again when the changes have outgrown it: what it holds is
  // gathered under the lock, written outside it.  Call without the lock, after a change or a
  // request that may have made one (a POST), never for a read: it waits for the disk and for
  // the changes under way.
  void writeStateIfDue() EXCLUDES(changeMutex_, mutex_);
  // The whole kept state now, without the tokens over long enough to be forgotten, which it
  // also forgets.
  Json stateNow() REQUIRES(changeMutex_, mutex_);
  // Takes back a kept state (null: none) and the changes after it; a record of the state or a
  // change that does not read is passed over.  The number of the state's records passed over.
  int restoreState(const Json& state, const std::vector<Json>& changes)
      REQUIRES(changeMutex_, mutex_);
  // Whether a token is over and has been for as long as a token lives: it is forgotten.
  bool forgotten(const Token& token, int64_t now) const REQUIRES(mutex_);
  static Json tokenRecord(const std::string& token, const Token& entry);
  // Revokes or expires a token, kept with the time it ended; an unknown token stays unknown.
  void endToken(const std::string& token, Token::State state) EXCLUDES(changeMutex_, mutex_);
  // Follows what the content server did that the request read and the platform has not taken
  // in yet, in the order it was done: publishes its posts (a repost names its original when
  // the platform has it) and takes the statuses it removed off the lists.
  void followContentServer(const Visit& visit) REQUIRES(mutex_);
  // Publishes the visit's posts numbered below `end` not published yet.
  void publishPosts(const Visit& visit, size_t end) REQUIRES(mutex_);
  bool isDeleted(int64_t id) const REQUIRES(mutex_);
  // Deletes a status of the platform's (kept already).
  void markDeleted(int64_t id) REQUIRES(changeMutex_, mutex_);
  // Follows or unfollows (kept already), and counts the follows again from friendships_.
  void setFollow(int64_t followerId, int64_t followedId, bool follows)
      REQUIRES(changeMutex_, mutex_);
  void countFriendships() REQUIRES(mutex_);
  // The accounts the viewer follows.
  std::vector<int64_t> followedBy(int64_t viewer) const REQUIRES(mutex_);

  // Its statuses are in index_, its comments in ownComments_.
  Json data_ GUARDED_BY(mutex_);
  // The statuses still there, changed as they are published and deleted.
  StatusIndex index_ GUARDED_BY(mutex_);
  // The comments of the platform's own data, answered while no content server shares its record
  // (its own lock, taken last: told of statuses deleted under mutex_).
  std::unique_ptr<PlatformComments> ownComments_;
  std::map<std::string, Route> routes_;
  std::set<std::pair<int64_t, int64_t>> friendships_ GUARDED_BY(mutex_);
  std::set<std::pair<int64_t, int64_t>> demoFriendships_;  // as the demo data has them
  // Of friendships_.
  std::map<int64_t, int> followerCount_ GUARDED_BY(mutex_), friendCount_ GUARDED_BY(mutex_);
  std::set<int64_t> deletedStatuses_ GUARDED_BY(mutex_);
  std::map<std::string, Token> tokens_ GUARDED_BY(mutex_);
  std::map<std::string, Grant> grants_ GUARDED_BY(mutex_);
  // Each account's codes in grants_, oldest first.
  std::map<int64_t, std::vector<std::string>> grantsOf_ GUARDED_BY(mutex_);
  std::chrono::steady_clock::time_point nextGrantSweep_ GUARDED_BY(mutex_);
  std::map<int64_t, std::map<std::string, int>> resetCounters_ GUARDED_BY(mutex_);
  // By "u:<account>" for devices the account does not know, by "d:<account>:<device>" for
  // those it knows; of accounts that exist.
  std::map<std::string, Throttle> throttles_ GUARDED_BY(mutex_);
  // The devices each account signed in from, the latest last (a few at most).
  std::map<int64_t, std::vector<KnownDevice>> devices_ GUARDED_BY(mutex_);
  // Indexes of data_["users"], whose entries keep their places and never leave.
  std::map<int64_t, size_t> userIndex_ GUARDED_BY(mutex_);
  // By login as registered.
  std::map<std::string, size_t> loginIndex_ GUARDED_BY(mutex_);
  std::map<std::string, std::vector<size_t>> loginKeyIndex_ GUARDED_BY(mutex_);  // by accountKey
  // The first of each screen name.
  std::map<std::string, size_t> nameIndex_ GUARDED_BY(mutex_);
  int64_t newestUserId_ GUARDED_BY(mutex_) = 0;
  // Set by keepIn at start, before any request, and the same from then on; the journal has a
  // lock of its own.
  std::unique_ptr<StateJournal> journal_;
  // The folder held ("state.lock") from keepIn on: a second server over it is refused.
  std::optional<HomeLock> folderHeld_;
  // The accounts' pictures, served as "/avatar/<id>.png" at the picture address.
  PictureFactory pictures_;
  RateBound registrations_{kRegistrationsFromOneNetwork, kRegistrationsInAll};
  std::string pictureAddress_ GUARDED_BY(mutex_) = "https://api.ziza.example";
  // How many of the content server's posts are published, and how many of its removals taken
  // in (written under the lock).
  std::atomic<size_t> publishedPosts_ = 0;
  std::atomic<size_t> removalsTaken_ = 0;
  // Earlier platforms gave a published post an id of their own, one above the newest status;
  // such an id (kept in the state, or in an app's cache) still names the post.
  int64_t legacyNext_ GUARDED_BY(mutex_) = 0;
  // A published post's earlier id, by its id now.
  std::map<int64_t, int64_t> legacyOf_ GUARDED_BY(mutex_);
  // The files of the photos of published posts by their platform status id, served as
  // "/pic/<size>/<id>.jpg" at the picture address.
  std::map<int64_t, std::filesystem::path> photos_ GUARDED_BY(mutex_);
  mutable locks::Mutex mutex_ ACQUIRED_AFTER(changeMutex_);
  // Held by a request that keeps a change (keep()), before mutex_.
  locks::Mutex changeMutex_;

  // How the platform reaches the content server beside it; taken for moments, with no other
  // lock held and nothing called under it.
  locks::Mutex besideMutex_;
  ReaderRecords* records_ GUARDED_BY(besideMutex_) = nullptr;
  std::function<std::vector<PostedStatus>(size_t first)> postedStatuses_ GUARDED_BY(besideMutex_);
  std::function<void(const PlatformAccount&)> accountListener_ GUARDED_BY(besideMutex_);
};

}  // namespace zept::server
