// What the local content server answers: the ".aspx" endpoints of the content, post, account
// and log hosts, the app store lookup, and the pictures, stylesheet and web pages of the demo
// data.  One process serves every host role on one port; requests are told apart by path alone
// (matched without regard to case, as the original hosts did), so a path that two hosts share
// gets one answer that reads every parameter either host's callers send.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "server/ClientRegistry.h"
#include "server/DemoData.h"
#include "server/FairSharedMutex.h"
#include "server/HomeLock.h"
#include "server/PageTemplates.h"
#include "server/PictureFactory.h"
#include "server/RateBound.h"
#include "server/ReaderRecords.h"
#include "server/RouteTable.h"
#include "server/ServerRequest.h"
#include "server/ServiceRecords.h"
#include "server/locks/Locks.h"

namespace zept::server {

// Lock order.  The service's lock (content_) is never held while the platform beside it is
// asked anything: a request that asks the platform (a binding, a write's check of its client's
// binding, the follow at binding) asks before taking it, or runs without it.  Every change of what
// content_ guards (a write, a delete the platform asks for, the platform's accounts named and
// its statuses forgotten) takes changeMutex_ first, and content_ under it; neither is held
// while the platform is asked.
//
// Disk waits.  None under content_: reads never wait for the disk (the demo data and the demo site's
// pages, PageTemplates, are read once when the service is made, and the journal is replayed under
// it at start, before any request).  A write holds changeMutex_, which keeps writes one at a time in
// the order of their journal lines, from before it looks at what it changes until it has made it:
// its uploads are moved into the uploads folder (renamed, the folder synced) and its journal line
// appended and synced under changeMutex_ alone (what the line records of the service is read
// before, under content_ shared, for a moment: no write holds it or waits for it while changeMutex_
// is held), and only then does it take content_, alone, to make the write in memory: a write is
// kept before it is made, and a reader waits at most for one write being made, never for its sync.
// Its uploads' bytes go to disk before it takes either lock (syncUploads), and a picture it takes
// is read from its file and checked then too (Route::picture).  A picture a read answers is read
// from its file or drawn with content_ let go (fileReply), and so are the channel list's images
// (for their MD5 sums) and an uploaded log (Effect::LocksItself); the client registry's changes (a
// registration, a login's and a session's count, a push token, a binding), with their syncs and
// the registry's rewrites, are made without content_.  The platform never waits for it under its
// own lock either (PlatformService.h), so neither server can wait on the other in a circle.  Under
// content_ the service takes only locks that are taken last of all: the client registry's, the
// registration bound's and mutex_ (never the pictures').  besideMutex_ is held
// while the platform's follow runs, which takes the platform's lock after it; the platform never
// takes besideMutex_.  The compiler checks these locks (server/locks/Locks.h): each member says
// which guards it, each function what it expects held or not held, and content_ that it comes after
// changeMutex_, mutex_ after content_.
class ContentService : public ReaderRecords {
 public:
  // With a home folder, what clients write (posts, reposts, comments, likes, favourites,
  // follows, closed adverts, seminar posts, product feedback) is kept there and is back after a
  // restart: each accepted write is appended to "writes.jsonl" as one line, uploaded pictures
  // go to "uploads/", and a new service replays the journal over the demo data.  Without one,
  // uploads go to a temporary folder removed with the service.
  ContentService(std::filesystem::path dataDir, std::filesystem::path clientsFile,
                 std::filesystem::path home = {});
  ~ContentService();
  ContentService(const ContentService&) = delete;
  ContentService& operator=(const ContentService&) = delete;

  // Where multipart uploads stream while they come: a folder of the service's own.
  const std::filesystem::path& spoolDir() const { return spoolDir_; }

  // Answers one request; `base` is the address the client reached the server at
  // ("http://host[:port]"), used for the addresses of pictures and pages in the reply.
  // A write takes the request's uploaded files over (their spool files move to the uploads).
  ServerReply handle(RecordedRequest& request, const std::string& base)
      EXCLUDES(changeMutex_, content_, mutex_);

  // The most counts a "CountInfo" reply gives: those of the statuses a list's reply shows come
  // with it, so a page of counts is for a client's cached list of several pages, as many as
  // the platform's counts take at once.
  static constexpr size_t kCountsAPage = 200;
  // A subscribed feed's page joins its channels' lists (joinedPage): a page number goes no
  // deeper than this many statuses (a deeper one is refused, saying so) and "total_number"
  // counts no further.
  static constexpr size_t kMostJoinedCounted = 1000;
  static constexpr std::string_view kPageTooDeep = "页码过大，请从第一页往后翻";
  // The log host takes uploads from anybody, as often as they like: it keeps the newest
  // kMostLogUploads, no more than kMostLogBytes of text together (the oldest go first), each
  // field its first kLongestLogText bytes and an uploaded log file whole.  A log file is what the
  // app could not send before, which it drops once it is taken: one over kLongestLogFile (as
  // uploaded) is refused with kLogFileTooLong, and the app keeps it.
  static constexpr size_t kMostLogUploads = 1000;
  static constexpr size_t kLongestLogText = 64 * 1024;
  static constexpr size_t kLongestLogFile = size_t(4) << 20;
  static constexpr size_t kMostLogBytes = size_t(64) << 20;
  static constexpr std::string_view kLogFileTooLong = "日志文件超过4MB，未能接收";
  // The longest a sample picture's "delay" holds its answer back.
  static constexpr std::chrono::milliseconds kMaxSampleDelay{5000};
  // The registrations taken (RateBound): a device registers once, and again only when its key
  // was forgotten, so a hundred from one network at once and then one a minute, and a thousand
  // from all at once and then two a minute (three quarters of it kept for networks that have
  // registered few lately), are plenty.  One past them is answered 429 with the service's "too
  // many" code (40302) and a Retry-After.
  static constexpr RateBound::Rate kRegistrationsFromOneNetwork{100, 60};
  static constexpr RateBound::Rate kRegistrationsInAll{1000, 120};

  // Every route: those of the table and the pictures and pages of the demo data
  // (RouteTable.h).  A route's work and the memory it takes are bounded by what it answers,
  // however many statuses and comments the service holds, but where its entry says why not.
  std::vector<RouteEntry> routeTable() const;

  ClientRegistry& clients() { return clients_; }
  // The demo data, for tests between requests: read without content_ (a reference the
  // analysis does not follow), so no write may be under way while it is read.
  const DemoData& data() const { return data_; }

  // Login switches by their reply key ("ErrorLogEnable", "isShowAd" ...).
  void setLoginSwitch(const std::string& name, bool value) EXCLUDES(mutex_);
  // The start-up advert of the login and session replies, in place of the demo data's
  // "loginAdvert"; see ContentServer::setLoginAdvert.
  void setLoginAdvert(const std::string& advertJson) EXCLUDES(mutex_);
  void clearLoginAdvert() EXCLUDES(mutex_);
  // How often the demo data's own start-up advert ("loginAdvert") comes: on a client's second
  // start (login or session) and every `every` starts after it; 1 on every start, 0 never (the
  // default).  An advert set with setLoginAdvert comes on every start.
  void setStartUpAdvertEvery(int every);
  // The "others" stamp of the login reply and the update check; a change makes the app fetch
  // the channel list again.
  void setChannelListStamp(const std::string& stamp) EXCLUDES(mutex_);
  // The version the app store lookup reports.
  void setAppStoreVersion(const std::string& version) EXCLUDES(mutex_);
  void setChannelImageEdition(int channelId, const std::string& kind, int edition) EXCLUDES(mutex_);
  std::vector<LogUpload> logUploads() const EXCLUDES(mutex_);
  // The statuses posted here, oldest first, from the one numbered `first` (from 0) on.
  std::vector<PostedStatus> postedStatusesFrom(size_t first) const EXCLUDES(mutex_);
  // The platform's name of an account, for the reader who binds it (also one already writing).
  void knowAccount(const PlatformAccount& account) EXCLUDES(changeMutex_, content_);
  // How a follow of the service's own account reaches the platform beside the service: the
  // follower's and the followed account's ids.  Called without the service's lock held; none
  // (an empty function) when no platform serves beside it.
  using PlatformFollow = server::PlatformFollow;
  void followOnPlatformWith(PlatformFollow follow) EXCLUDES(besideMutex_);

  // ReaderRecords, for the platform beside the service.
  RecordsView read(const RecordsQuery& query) const override EXCLUDES(content_);
  std::vector<RemovedStatus> removedFrom(size_t first) const override EXCLUDES(mutex_);
  Deletion deleteStatusOf(int64_t userId, int64_t statusId) override
      EXCLUDES(changeMutex_, content_);
  void forgetPlatformStatus(int64_t statusId) override EXCLUDES(changeMutex_, content_);
  // See ContentServer::checkBindingsWith.
  void checkBindingsWith(std::function<bool(int64_t userId, const std::string& token)> check)
      EXCLUDES(mutex_);
  // Runs `f` holding content_ alone, as a write does while it makes its change
  // (ContentServer::whileLocked).
  void whileLocked(const std::function<void()>& f) EXCLUDES(content_);

 private:
  // What one reader did that later reads show, by owner: the platform user id a request names
  // or the client bound, else the client key.
  struct Activity {
    std::vector<int64_t> favourites;     // status eids
    std::set<int64_t> likedStatuses;     // eids
    std::vector<int64_t> likedProducts;  // product eids
    std::set<int64_t> hiddenAdverts;     // advert ids the reader closed
    Json watches = Json::array();        // followed seminar posts
  };
  // Whether a route changes what later requests see: such requests run one at a time, and make
  // their change alone (the lock order and disk waits above).  One that asks
  // the platform beside the service runs without the service's lock (the lock order above).
  // Each handler's declaration says what it runs under: a read's REQUIRES_SHARED(content_) (and
  // const: Reader, below), a write's REQUIRES(changeMutex_, content_), the others' EXCLUDES.  A
  // handler is called through its route's member pointer, which the analysis does not follow:
  // routeReply and write take the locks the route's effect names, and the analysis checks each
  // handler's body against its declaration.
  // Writes and the follow at binding are refused to a client whose binding's token has ended;
  // a binding is how such a client comes back.
  // A route that keeps a client's record (Keeps) changes it in the client registry, which syncs
  // it, without the service's lock; what its reply reads of the service it reads under the lock,
  // shared.  A read whose answer takes long to make (LocksItself: an uploaded log read from its
  // spool file, channel images drawn) runs without the service's lock too, and takes content_
  // shared itself for what it looks up, letting it go before the long part.
  enum class Effect { Reads, Writes, Beside, Binds, Keeps, LocksItself };
  enum class Access {
    Open,    // no parameters required
    Std,     // "std" required
    Keyed,   // "std" and a client key: a registered one or the app's fallback key
    Client,  // "std" and a registered client key
  };
  enum class Dialect { Content, Log };
  using Handler = ServerReply (ContentService::*)(const RecordedRequest&);
  // A read's handler is const, as is everything that runs under content_ shared: what a read
  // holds cannot change the service, so a change made there (a write to a member, a call of a
  // member's method that changes it) fails the build, where the analysis counts a method's call
  // as a read.  A member a read may change is mutable and guarded by a lock of its own.
  using Reader = ServerReply (ContentService::*)(const RecordedRequest&) const;
  struct Route {
    // A read (Effect::Reads).
    Route(Access access, Dialect dialect, Reader reader, Effect effect = Effect::Reads,
          std::string_view inputs = {}, std::string_view walksTheStore = {})
        : access(access), dialect(dialect), reader(reader), inputs(inputs),
          walksTheStore(walksTheStore) {
      if (effect != Effect::Reads) throw std::logic_error("a const handler only reads");
    }
    // A route of another effect; a read is made with its const handler above.
    Route(Access access, Dialect dialect, Handler handler, Effect effect,
          std::string_view inputs = {}, std::string_view walksTheStore = {},
          const char* picture = nullptr)
        : access(access), dialect(dialect), handler(handler), effect(effect), inputs(inputs),
          walksTheStore(walksTheStore), picture(picture) {
      if (effect == Effect::Reads) throw std::logic_error("a read's handler is const");
    }
    Access access;
    Dialect dialect;
    Reader reader = nullptr;    // a read's
    Handler handler = nullptr;  // the others'
    Effect effect = Effect::Reads;
    // What it reads of the request beside "std", "keys" and "u_id" (routeInputs' form), and why
    // its work grows with the store where it does by design: see routeTable.
    std::string_view inputs = {};
    std::string_view walksTheStore = {};
    // The file part a write takes as a picture ("imgfile"), none for others: its bytes are read
    // and refused when they are no picture (UploadedPicture.h) before the write takes any lock,
    // so that its handler finds it checked and reads no file under content_.
    const char* picture = nullptr;
  };

  // Pictures, the stylesheet and the demo site's pages (ContentService+Files.cpp), in steps:
  // each answers the addresses it serves and none (nullopt) for others.  Under content_, shared.
  // A picture is answered in `later`, which the caller runs once the lock is let go: an uploaded
  // one is read from its file, which may be large, and a drawn one drawn (PictureFactory), which
  // takes long; what it needs of the data is looked up under the lock and taken along.
  using Later = std::function<ServerReply()>;
  ServerReply staticFile(const RecordedRequest& r, const std::string& lowerPath, Later& later) const
      REQUIRES_SHARED(content_);
  std::optional<ServerReply> photo(const std::vector<std::string>& parts, Later& later) const
      REQUIRES_SHARED(content_);
  // An uploaded picture's reply, read from its file (without the lock).
  static ServerReply uploadedPhoto(const std::filesystem::path& file);
  std::optional<ServerReply> imageFile(const RecordedRequest& r,
                                       const std::vector<std::string>& parts, Later& later) const
      REQUIRES_SHARED(content_);
  // Reads nothing of the data: run as a whole without the lock.
  ServerReply samplePicture(const RecordedRequest& r, const std::string& file) const;
  std::optional<ServerReply> avatar(const std::vector<std::string>& parts, Later& later) const
      REQUIRES_SHARED(content_);
  std::optional<ServerReply> siteFile(const RecordedRequest& r, const std::string& lowerPath) const
      REQUIRES_SHARED(content_);
  ServerReply searchPage(const std::string& query) const REQUIRES_SHARED(content_);
  std::optional<ServerReply> companyPage(const RecordedRequest& r,
                                         const std::vector<std::string>& parts) const
      REQUIRES_SHARED(content_);
  std::optional<ServerReply> articlePage(const std::vector<std::string>& parts) const
      REQUIRES_SHARED(content_);
  std::optional<ServerReply> videoPage(const std::vector<std::string>& parts, Later& later) const
      REQUIRES_SHARED(content_);
  // A page of the demo site (data/pages/) with its values filled in; 404 when it is missing.
  ServerReply page(std::string_view name, const std::map<std::string, std::string>& values) const;
  // The first status (by eid) whose text links the video page of that name, from the index the
  // lists keep (StatusLists::video); null when none does.
  const DemoStatus* videoStatus(const std::string& name) const REQUIRES_SHARED(content_);

  // Account host.
  ServerReply registerClient(const RecordedRequest& r) EXCLUDES(changeMutex_, content_);
  ServerReply login(const RecordedRequest& r) EXCLUDES(changeMutex_, content_, mutex_);
  ServerReply session(const RecordedRequest& r) EXCLUDES(changeMutex_, content_, mutex_);
  ServerReply enablePush(const RecordedRequest& r) EXCLUDES(changeMutex_, content_);
  ServerReply bind(const RecordedRequest& r) EXCLUDES(changeMutex_, content_);
  // Whether the request's client bound an account with a token the platform beside the server
  // no longer takes (run out, revoked, ended with all others); false without such a platform.
  // Asks the platform: call without the service's locks.
  bool bindingTokenEnded(const RecordedRequest& r) const EXCLUDES(changeMutex_, content_, mutex_);
  ServerReply appUpdate(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  ServerReply appStoreLookup(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  // Lists of statuses.
  ServerReply channelPage(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  ServerReply feedV2(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  ServerReply feed(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  ServerReply areaTimeline(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  ServerReply topicTimeline(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  ServerReply hotItems(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  ServerReply newProducts(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  ServerReply likedProducts(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  ServerReply search(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  // Other reading endpoints.
  ServerReply topicList(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  // Looks the channels up under content_, shared, and draws their images (for the MD5 sums) with
  // it let go.
  ServerReply channelList(const RecordedRequest& r) EXCLUDES(content_, mutex_);
  ServerReply checkUpdate(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  ServerReply countInfo(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  ServerReply comments(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  ServerReply showContent(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  ServerReply newsReader(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  ServerReply goZiza(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  ServerReply serverMessage(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  ServerReply seminarList(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  ServerReply seminarPosts(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  ServerReply watchedPosts(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  ServerReply watchedPostDetail(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  ServerReply companies(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  ServerReply expo(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  ServerReply buzzwords(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  ServerReply productFeedback(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  ServerReply quotes(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  ServerReply certificates(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  ServerReply trends(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  ServerReply suggestionList(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  ServerReply suggestions(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  ServerReply vendors(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  // Post host (ContentService+Posting.cpp).
  ServerReply postStatus(const RecordedRequest& r) REQUIRES(changeMutex_, content_);
  ServerReply postImageStatus(const RecordedRequest& r) REQUIRES(changeMutex_, content_);
  ServerReply acceptPost(const RecordedRequest& r, const RecordedRequest::FilePart* picture)
      REQUIRES(changeMutex_, content_);
  ServerReply subscribe(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  ServerReply addFavourite(const RecordedRequest& r) REQUIRES(changeMutex_, content_);
  ServerReply removeFavourite(const RecordedRequest& r) REQUIRES(changeMutex_, content_);
  ServerReply destroyStatus(const RecordedRequest& r) REQUIRES(changeMutex_, content_);
  ServerReply repost(const RecordedRequest& r) REQUIRES(changeMutex_, content_);
  ServerReply comment(const RecordedRequest& r) REQUIRES(changeMutex_, content_);
  ServerReply share(const RecordedRequest& r) REQUIRES(changeMutex_, content_);
  ServerReply postProductFeedback(const RecordedRequest& r) REQUIRES(changeMutex_, content_);
  ServerReply seminarPost(const RecordedRequest& r) REQUIRES(changeMutex_, content_);
  ServerReply seminarComment(const RecordedRequest& r) REQUIRES(changeMutex_, content_);
  ServerReply watchSeminarPost(const RecordedRequest& r) REQUIRES(changeMutex_, content_);
  ServerReply unwatchSeminarPost(const RecordedRequest& r) REQUIRES(changeMutex_, content_);
  ServerReply seminarRegistration(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  // These three answer with the channel list (LocksItself): they read nothing else of the data.
  ServerReply saveIndustryProfile(const RecordedRequest& r) EXCLUDES(content_, mutex_);
  ServerReply saveGuideStep(const RecordedRequest& r) EXCLUDES(content_, mutex_);
  ServerReply registerProfile(const RecordedRequest& r) EXCLUDES(content_, mutex_);
  ServerReply saveProfileChoice(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  ServerReply hideAdvert(const RecordedRequest& r) REQUIRES(changeMutex_, content_);
  ServerReply showAdvert(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  // Account host (ContentService+Posting.cpp).
  ServerReply like(const RecordedRequest& r) REQUIRES(changeMutex_, content_);
  ServerReply likeProduct(const RecordedRequest& r) REQUIRES(changeMutex_, content_);
  ServerReply unlikeProduct(const RecordedRequest& r) REQUIRES(changeMutex_, content_);
  ServerReply trialProduct(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  ServerReply followService(const RecordedRequest& r) EXCLUDES(changeMutex_, content_);
  ServerReply locate(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  // Content host: records, adverts and the profile wizard (ContentService+Posting.cpp).
  ServerReply itemClick(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  ServerReply seminarBanners(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  ServerReply itemAdvert(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  ServerReply channelAdverts(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  ServerReply bannerList(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  ServerReply profileOptions(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  ServerReply guideStep(const RecordedRequest& r) const REQUIRES_SHARED(content_);

  // The platform account a post goes out on: the one the request names, else the one the
  // client bound; empty when neither.  A user the demo does not know is added.
  std::string posterOf(const RecordedRequest& r) REQUIRES(changeMutex_, content_);
  std::string ownerOf(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  // The account the request's client bound, empty when none; while a journal line replays,
  // the one it had bound when it wrote.
  std::string boundAccountOf(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  Activity& activityOf(const RecordedRequest& r) REQUIRES(changeMutex_, content_);
  // The reader's records a read shows; none for a request that names another reader
  // (namesAnotherReader).
  const Activity* findActivity(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  // Whether the request names in "u_id" a reader its client did not bind.
  bool namesAnotherReader(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  // The refusal of a reader's text that no composer sends (too many bytes, a control character
  // other than a line break, or, when `blankRefused`, blanks alone); none while replaying.
  std::optional<ServerReply> checkedText(std::string_view text, bool blankRefused) const
      REQUIRES(changeMutex_);
  // The item advert the reader has not closed; an empty object when none is left.
  Json itemAdvertOf(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  // While the login switch "isShowChannelListAd" is on: the channel's first advert the reader
  // has not closed; null otherwise.
  Json channelAdvertOf(const RecordedRequest& r, const std::string& channelId) const
      REQUIRES_SHARED(content_) EXCLUDES(mutex_);
  // A login switch as the login reply gives it.
  bool loginSwitchOn(const std::string& name) const REQUIRES_SHARED(content_) EXCLUDES(mutex_);
  // A repost (and its comment) by the poster; the status to repost must exist.
  ServerReply repostStatus(const RecordedRequest& r, bool seminar) REQUIRES(changeMutex_, content_);
  // Channel ids a client's post is listed under.
  std::vector<std::string> postChannels() const REQUIRES_SHARED(content_);
  // Log host (what it keeps: kMostLogUploads and the bounds beside it, above).
  void keepLogUpload(LogUpload upload) const EXCLUDES(mutex_);
  ServerReply feedback(const RecordedRequest& r) const REQUIRES_SHARED(content_);
  // Reads the log file, from its spool file when it is large, without the service's lock.
  ServerReply uploadLog(const RecordedRequest& r) EXCLUDES(content_, mutex_);
  ServerReply postLog(const RecordedRequest& r) const REQUIRES_SHARED(content_);

  Json seminarPostPage(int64_t eventId, const RecordedRequest& r,
                       const std::vector<int64_t>& ids) const REQUIRES_SHARED(content_);
  // The login and session reply; `start` counts the client's logins and sessions with this one
  // (0 for a client not registered).
  Json loginReply(const char* message, int start) const REQUIRES_SHARED(content_) EXCLUDES(mutex_);
  bool showsStartUpAdvert(int start) const;
  // A page of a list kept oldest first by eid (StatusLists); with `shown`, of the statuses it
  // lets through.
  Json statusPage(const std::vector<const DemoStatus*>& list, const RecordedRequest& r,
                  const std::function<bool(const DemoStatus&)>& shown = {}) const
      REQUIRES_SHARED(content_);
  // The page of statuses `selected` (newest first) as a list's reply gives it.
  Json pageJSON(const std::vector<const DemoStatus*>& selected, int64_t maxId, bool older,
                size_t total) const REQUIRES_SHARED(content_);
  // A page of several channels' lists joined (a subscribed feed), by the same cursors as
  // statusPage, merged from the lists' heads: it costs its page and the statuses its cursor passes
  // over, however long the lists are.  So a page number goes no deeper than kMostJoinedCounted
  // statuses (none past it: the page is refused) and "total_number" counts no further than that.
  std::optional<Json> joinedPage(const std::vector<const StatusList*>& lists,
                                 const RecordedRequest& r) const REQUIRES_SHARED(content_);
  std::string channelListStamp() const REQUIRES_SHARED(content_) EXCLUDES(mutex_);
  // The picture of one channel image as served now.
  std::string channelImage(const std::string& kind, int channelId, const std::string& name,
                           int scale) const EXCLUDES(mutex_);

  // The home held (HomeLock's "writes.lock") before anything in it is read or written, the
  // clients file there too; none without a home.  First of the members, so taken first.
  std::optional<HomeLock> homeHeld_;
  DemoData data_ GUARDED_BY(content_);
  // The demo's own account on the platform ("serviceAccount" of misc.json), fixed with the data.
  int64_t serviceAccount_ = 0;
  PageTemplates pages_;  // the demo site's pages (data/pages/)
  // Made as they are first asked for and kept, under its own lock: reads draw them.
  mutable PictureFactory pictures_;
  ClientRegistry clients_;
  RateBound registrations_{kRegistrationsFromOneNetwork, kRegistrationsInAll};
  std::map<std::string, Route> routes_;  // by lower-case path

  // Held shared by reads and alone by writes while they make their change in memory: the demo
  // data, the activity and the uploaded pictures change under it.  Readers and writers take
  // turns (FairSharedMutex), so that neither clients reading back to back nor clients writing
  // back to back keep the other side waiting; writes come to it one at a time, each holding
  // changeMutex_, which is what keeps a write's wait bounded (FairSharedMutex.h).
  mutable FairSharedMutex content_ ACQUIRED_AFTER(changeMutex_);
  // Held by a write from before it looks at what it changes (its files kept, its journal line)
  // until it has made it, so that writes are kept and made one at a time, in the order of their
  // lines; taken before content_.  What content_ guards changes only with both held (the
  // platform's accounts named and statuses forgotten too), so what a write's line records of
  // it (the time, the ids its records take, the account its client bound) is read under
  // content_ shared, which waits for no write while this one is held, and the line goes to
  // disk under this one alone.  The journal's and the uploads' files, nextUpload_, replaying_
  // and journalTorn_ change under it alone.
  locks::Mutex changeMutex_;
  std::map<std::string, Activity> activity_ GUARDED_BY(content_);
  // The id the next follow of a seminar post takes ("c_id"): each follow has one of its own,
  // counted as follows are made (and made again by the journal's replay), never looked for among
  // every reader's follows.
  int64_t nextWatch_ GUARDED_BY(content_) = 1;
  // Files by picture name.
  std::map<std::string, std::filesystem::path> uploadedPictures_ GUARDED_BY(content_);
  int nextUpload_ GUARDED_BY(changeMutex_) = 1;

  // Keeping writes: the journal (empty when there is no home), the folders of uploads; set by
  // the constructor.
  std::filesystem::path journal_;
  std::filesystem::path uploadsDir_;
  std::filesystem::path spoolDir_;
  std::filesystem::path temporaryDir_;  // made for a service without a home; removed with it
  bool replaying_ GUARDED_BY(changeMutex_) = false;
  // Set by a write's handler (which runs alone) that took the write but changed nothing: a like
  // or a favourite given again, an advert closed again.  Such a write is answered as done and
  // not journaled, so that sending it over and over grows no file.
  bool writeChangedNothing_ GUARDED_BY(content_) = false;
  // The binding a replayed line recorded; none for a line kept before lines recorded it.
  std::optional<std::string> replayedBinding_ GUARDED_BY(content_);
  // The reply of a route (the route's effect names the locks it runs under), and of a write,
  // which keeps its files and line under changeMutex_ alone, then makes its change under both.
  static ServerReply refusal(const Route& route, const RecordedRequest& r,
                             std::string_view message);
  ServerReply routeReply(RecordedRequest& r, const Route& route)
      EXCLUDES(changeMutex_, content_, mutex_);
  ServerReply write(RecordedRequest& r, const Route& route)
      EXCLUDES(changeMutex_, content_, mutex_);
  // A picture, the stylesheet or a page of the demo site (staticFile), under content_ shared;
  // a picture is read from its file or drawn with the lock let go.
  ServerReply fileReply(const RecordedRequest& r, const std::string& lowerPath)
      EXCLUDES(changeMutex_, content_);
  // Puts each of the request's files wholly on disk in the spool folder (one kept in memory as
  // it came is written there): done before the write takes the lock.  False when the disk
  // refused one.
  bool syncUploads(RecordedRequest& r) EXCLUDES(changeMutex_, content_);
  // Moves the request's files (on disk already: syncUploads) into the uploads folder, so that
  // they outlive the request; false when the disk refused one (dropKeptFiles takes back the
  // others).
  bool keepFiles(RecordedRequest& r) REQUIRES(changeMutex_) EXCLUDES(content_);
  // Removes the files keepFiles kept for a write that was refused.
  void dropKeptFiles(RecordedRequest& r) REQUIRES(changeMutex_) EXCLUDES(content_);
  // Whether a write's reply tells its client it was done: the content host's envelope says so,
  // or a reply in the platform's dialect carries no error.
  static bool acceptedWrite(const ServerReply& reply);
  // A line of the journal keeps the write's request, the account its client had bound then
  // ("bound"), which a replay takes in place of the binding of the day, and the ids its records
  // take ("ids"), which a replay gives them again.  journalLine makes it.  It is appended before
  // the write is made and is wholly on disk when this returns: the journal's length before the
  // line (0 without a home), for unjournalWrite.  None when the disk refused it: nothing of it
  // is kept, and the write must not be made.  With changeMutex_ held and content_ not (it waits
  // for the disk; it reads what the line records under content_, shared); keepFiles,
  // dropKeptFiles and unjournalWrite likewise.
  std::optional<uintmax_t> journalWrite(const RecordedRequest& r, int64_t time)
      REQUIRES(changeMutex_) EXCLUDES(content_);
  std::string journalLine(const RecordedRequest& r, int64_t time) const REQUIRES_SHARED(content_);
  // Takes the last line off the journal again, back to the length journalWrite gave: its write
  // was refused after all.
  void unjournalWrite(uintmax_t length) REQUIRES(changeMutex_) EXCLUDES(content_);
  // The journal ends in a line the disk refused that could not be cut off: the next line
  // starts on a line of its own.
  bool journalTorn_ GUARDED_BY(changeMutex_) = false;
  // At start, before any request: with both locks held, as the writes it replays are made.
  void replayJournal() REQUIRES(changeMutex_, content_);
  // Replays one line of the journal (numbered from 1, for what stderr says of it).  A line that
  // does not read, or whose write is refused now, makes nothing, and costs no other line its
  // records: a later line gives its records the ids they had.  Lines kept before lines recorded
  // the ids number their records in order, as they always did.  An upload a line names that is
  // gone is said on stderr, and its write replayed without it: a picture post keeps its text and
  // its id, so that what other lines say of it still finds it.
  // Held: the line's ids name records there are (a line repeated or damaged), so it is skipped.
  enum class Replayed { Made, Unreadable, Refused, Held };
  Replayed replayLine(const std::string& line, size_t number) REQUIRES(changeMutex_, content_);
  void openHome(std::filesystem::path home) EXCLUDES(changeMutex_, content_);

  // The tests' settings, the log uploads and what the platform beside reads of the posts and
  // removals: taken for moments, last of all.
  mutable locks::Mutex mutex_ ACQUIRED_AFTER(content_);
  std::map<std::string, bool> switchOverrides_ GUARDED_BY(mutex_);
  // A test's login advert; null when it cleared the advert.
  std::optional<Json> loginAdvertOverride_ GUARDED_BY(mutex_);
  std::string channelListStampOverride_ GUARDED_BY(mutex_);
  std::atomic<int> startUpAdvertEvery_{0};
  std::string appStoreVersionOverride_ GUARDED_BY(mutex_);
  std::map<std::pair<int, std::string>, int> channelImageEditions_ GUARDED_BY(mutex_);
  // The log host's uploads, kept by its reads (anybody may send them; see kMostLogUploads).
  mutable std::deque<LogUpload> logUploads_ GUARDED_BY(mutex_);
  mutable size_t logUploadBytes_ GUARDED_BY(mutex_) = 0;  // the texts of logUploads_ together
  std::vector<PostedStatus> postedStatuses_ GUARDED_BY(mutex_);
  // The statuses removed (destroyStatus), with how many had been posted by then.
  std::vector<RemovedStatus> removedStatuses_ GUARDED_BY(mutex_);
  std::function<bool(int64_t, const std::string&)> bindingCheck_ GUARDED_BY(mutex_);
  // Held while the platform's follow runs, so that the platform can take it away safely.
  locks::Mutex besideMutex_;
  PlatformFollow followOnPlatform_ GUARDED_BY(besideMutex_);
};

}  // namespace zept::server
