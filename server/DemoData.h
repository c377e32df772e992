// The content the local server answers with: read from the JSON files of a data folder
// (server/data) - channels, users, statuses with pictures and reposts, comments, topics,
// products, articles and the smaller catalogues - and joined by what clients post (statuses,
// reposts, comments, likes, seminar posts, product feedback).  The platform's own statuses,
// comments and accounts (the folder's platform.json) belong to the same demo world: the content
// server holds them too, so that a comment or repost on any status the app shows is kept here
// and counted alike on both servers.  Queries may run side by side;
// a change must not overlap any other call (the content service holds its lock for that), and
// records handed out stay valid until their status is removed.  Addresses of served files are
// written with the placeholder "{base}", which the server replaces by the address the client
// used to reach it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "server/CommentIndex.h"
#include "server/DemoDataFolder.h"
#include "server/StatusLists.h"

namespace zept::server {

using Json = nlohmann::ordered_json;

inline constexpr std::string_view kBase = "{base}";

// A status (or product) of the demo feed.
struct DemoStatus {
  int64_t eid = 0;     // the content server's own id; list cursors count in it
  int64_t id = 0;      // the microblog platform's status id
  int64_t userId = 0;  // author
  int64_t time = 0;    // seconds since 1970
  std::string text;
  std::string picture;  // picture name, empty when none
  std::string source;   // name of the posting client
  int likes = 0;
  // A repost shows the first status of its chain (retweetEid) and is counted for that one and
  // for the status the reader reposted (parentEid); 0 when it is none (a repost made of a repost
  // whose first status was deleted by then shows none).
  int64_t retweetEid = 0;
  int64_t parentEid = 0;
  std::vector<std::string> channels;  // channel and sub-channel ids it is listed in
  std::vector<int64_t> topics;
  int64_t area = 0;
  bool hot = false;
  bool product = false;
};

struct DemoComment {
  int64_t id = 0;
  int64_t statusEid = 0;
  int64_t userId = 0;
  int64_t time = 0;
  std::string text;
  int64_t replyTo = 0;  // id of the comment answered, 0 when none
};

struct DemoChannel {
  int id = 0;
  std::string name;
  std::string templateName;
  Json record;  // the server's channel dictionary without image fields
  std::vector<std::string> subIds;
  // False for the app's bundled channels that only have a channel page here ("Listed": false):
  // the app already carries them, so the channel list leaves them out.
  bool listed = true;
};

// The ids a write's new records take: its status's eid, its comment's id and its seminar post's
// "Id"; 0 for the next in order.  A journal line keeps the ones its write was given, so that a
// replay makes the same records whichever lines before it were lost.
struct DemoIds {
  int64_t status = 0;
  int64_t comment = 0;
  int64_t seminarPost = 0;
};

struct DemoArticle {
  std::string code;  // the short-link code
  std::string title;
  std::string site;
  std::string author;
  int64_t time = 0;
  std::string summary;
  std::vector<std::string> paragraphs;
  std::string picture;
};

class DemoData {
 public:
  // Reads every file of the folder; throws std::runtime_error naming the file and the fault.
  // With `withPlatform`, the platform's statuses, comments and accounts of the folder's
  // platform.json (when there is one) join the content server's: statuses the content server
  // does not have keep their platform ids, which serve as their eids, and are listed in no
  // channel.  The platform itself reads the folder without them.
  explicit DemoData(const std::filesystem::path& dataDir, bool withPlatform = true);

  // The folder of the project's own demo data.
  static std::filesystem::path defaultDataDir() { return demoDataFolder(); }

  const std::vector<DemoChannel>& channels() const { return channels_; }
  const DemoChannel* channel(int id) const;
  // The lists the content server's pages read, kept as statuses come and go (StatusLists).
  const StatusLists& lists() const { return lists_; }
  // The list of a channel id as the app sends it: a channel number, a sub-channel id, or a
  // channel number followed by one digit choosing a sub-channel (0: the whole channel; a digit
  // past the channel's list names nothing); null for an id that names nothing.
  const StatusList* channelList(std::string_view id) const;
  // The same lists newest first, each a copy.
  std::optional<std::vector<const DemoStatus*>> statusesForChannelId(std::string_view id) const;
  std::vector<const DemoStatus*> allStatuses() const;  // channel statuses, newest first
  std::vector<const DemoStatus*> products() const;     // newest first
  // The content server's own, listed or not, products too; oldest first.
  std::vector<const DemoStatus*> everyStatus() const;
  // The platform's statuses the content server has no status of (their eid is their id).
  const std::map<int64_t, DemoStatus>& platformOwnStatuses() const { return platformStatuses_; }
  const DemoStatus* statusByEid(int64_t eid) const;
  // By platform id or, failing that, by content-server id.
  const DemoStatus* findStatus(int64_t anyId) const;
  const Json* user(int64_t id) const;
  const std::vector<Json>& users() const { return users_; }
  // A page of a list of comments, newest first (by time, then by id): picked from the lists
  // kept as comments come and go (CommentIndex), so that it costs its size.
  struct CommentPage {
    std::vector<const DemoComment*> comments;
    size_t total = 0;  // how many the list holds
    int64_t next = 0;  // the id of the comment the page after begins with; 0 when none follows
  };
  // `count` of the comments on a status after the first `skip`, from the one `maxId` names
  // (CommentIndex::pageOn), from the newest for 0.
  CommentPage commentsOn(int64_t statusEid, int64_t maxId, size_t skip, size_t count) const;
  // `count` of the comments to an author after the first `skip`: those others wrote on the
  // author's statuses (not on products: the shop's entries are nobody's timeline).
  CommentPage commentsTo(int64_t userId, size_t skip, size_t count) const;
  const DemoComment* comment(int64_t id) const;
  int commentCount(int64_t statusEid) const;
  size_t commentCountTo(int64_t userId) const;
  // The reposts of a status: those that show it first and those made of it.
  int repostCount(int64_t statusEid) const;
  const std::vector<Json>& topics() const { return topics_; }
  const DemoArticle* article(std::string_view code) const;
  const std::vector<DemoArticle>& articles() const { return articles_; }
  const Json& productFeedback(int64_t productEid) const;
  const Json& catalogue() const { return catalogue_; }
  const Json& misc() const { return misc_; }
  const std::string& stylesheet() const { return stylesheet_; }

  // The newest time of a list (StatusList::newest) as "yyyy-MM-dd HH:mm:ss", empty for none.
  static std::string stamp(int64_t newest);

  // ---- what clients post
  // The time new statuses, comments and feedback get: the clock's, or the one set (0: the
  // clock's again), as a replay of earlier writes sets it.
  int64_t now() const;
  void setNow(int64_t seconds) { fixedNow_ = seconds; }
  // The ids the next status, comment and seminar post take: one past every id given so far,
  // so that an id is never given twice (a deleted status's id named by a favourite or a like
  // must never name another status).
  DemoIds nextIds() const;
  // The ids an earlier server gave the next records: one past the newest record there is (a
  // deleted newest status's id given again).  Its journal lines carry no ids and replay so.
  DemoIds idsAfterNewest() const;
  // Whether each id is 0 or one of its series (nextIds could have given it).
  static bool idsInSeries(const DemoIds& ids);
  // Later records take ids past these too (a journal line's, whatever becomes of its write).
  void passIds(const DemoIds& seen);
  // The first of the ids a record holds (a status, a comment, a seminar post), named for a
  // message ("status 12"); empty when none does.
  std::string heldId(const DemoIds& ids) const;
  // Until the next call, the records added take these ids in place of the next in order (a
  // journal line's replay), each once; none: the next in order again.  One a record holds
  // already (see heldId) is not taken: that record keeps it and the new one takes the next.
  void giveIds(std::optional<DemoIds> ids) { givenIds_ = ids; }
  // A new status with the next eid (or the one given) and its platform id; its time is now when
  // it has none.
  const DemoStatus& addStatus(DemoStatus status);
  // Removes a status (the content server's or the platform's own) and its comments; false when
  // there is none.
  bool removeStatus(int64_t eid);
  // One more or one less like.
  void countLike(int64_t eid, int change);
  // A new comment with the next id (or the one given); its time is now when it has none.
  const DemoComment& addComment(DemoComment comment);
  // A platform user the demo does not know (an account a client bound): under the platform's
  // name when knowAccount told it, else with a name made up from the id.
  void addUser(int64_t id);
  // The platform's account ("id", "name", "screen_name", ...): a user added or to be added for
  // its id takes its name.  The demo's own authors keep theirs.
  void knowAccount(const Json& account);
  void addProductFeedback(int64_t productEid, Json entry);
  // A new seminar post ("Id" is given the next number, or the one given).
  Json addSeminarPost(Json post);
  // The seminar posts (the catalogue's "seminarPosts") by their ids, kept as posts are added, so
  // that a page of a seminar's posts costs its size however many there are: a post by its id
  // (null for none), the ids of a seminar's posts, of one type of them (none: every type),
  // oldest first, and the post that shows a status (by its eid; 0 for none).
  const Json* seminarPost(int64_t id) const;
  const std::vector<int64_t>& seminarPostIds(int64_t event, std::optional<int64_t> type) const;
  int64_t seminarPostShowing(int64_t statusEid) const;

  // Wire forms.
  Json userJSON(int64_t id) const;
  Json statusJSON(const DemoStatus& s, bool withRetweet = true) const;
  Json commentJSON(const DemoComment& c, bool withReply = true) const;

 private:
  std::vector<DemoChannel> channels_;
  // The demo world's files, read in this order by the constructor; each fails naming the file.
  void readUsers(const std::filesystem::path& dir);
  std::set<std::string> readChannels(const std::filesystem::path& dir);  // every channel id
  void readStatuses(const std::filesystem::path& dir, const std::set<std::string>& channelIds);
  void readProducts(const std::filesystem::path& dir);
  void linkReposts();
  void readComments(const std::filesystem::path& dir);
  void readTopics(const std::filesystem::path& dir);
  void readArticles(const std::filesystem::path& dir);
  void readCatalogueAndPages(const std::filesystem::path& dir);
  void checkUser(int64_t id, const std::string& file, const std::string& where) const;
  // Reads the platform's statuses, comments and accounts (platform.json).
  void joinPlatform(const std::filesystem::path& file);

  std::map<int64_t, DemoStatus> statuses_;  // by eid
  // The lists of statuses_ the pages read; changed with statuses_ (under the content service's
  // lock, content_, as all of DemoData).
  StatusLists lists_;
  std::map<int64_t, int64_t> eidByPlatformId_;
  // The platform's statuses the content server has no status of, by platform id (their eid).
  std::map<int64_t, DemoStatus> platformStatuses_;
  std::vector<Json> users_;
  std::map<int64_t, size_t> userIndex_;
  std::map<int64_t, Json> platformAccounts_;
  std::set<int64_t> namedById_;              // users added before the platform named them
  std::map<int64_t, DemoComment> comments_;  // by id
  // The comments on each status (by its eid) and to each author, kept as comments come and go,
  // so that neither a status's count nor a page of comments goes through every comment (a
  // journal replays thousands at start); changed with comments_ (under content_).
  CommentIndex commentIndex_;
  // Lists a comment kept in comments_ (its status is there).
  void indexComment(const DemoComment& c);
  // How many reposts each status has, by its eid, counted the same way.
  std::map<int64_t, int> repostCounts_;
  // Counts a status's reposts for the statuses it reposts (change 1) or no longer (-1).
  void countReposts(const DemoStatus& s, int change);
  std::vector<Json> topics_;
  std::vector<DemoArticle> articles_;
  std::map<int64_t, Json> productFeedback_;
  Json catalogue_;
  Json misc_;
  std::string stylesheet_;
  int64_t fixedNow_ = 0;
  // One past every id given so far (the demo's own and every new record's).
  int64_t nextStatus_ = 1;
  int64_t nextComment_ = 1;
  int64_t nextSeminarPost_ = 1;
  std::optional<DemoIds> givenIds_;
  // The seminar posts' index (seminarPost): each post's place in the catalogue's array, by id;
  // each seminar's post ids, and each seminar's of one type, in order; the post of each status.
  std::map<int64_t, size_t> seminarPostPlaces_;
  std::map<int64_t, std::vector<int64_t>> seminarPostsOfEvent_;
  std::map<std::pair<int64_t, int64_t>, std::vector<int64_t>> seminarPostsOfType_;
  std::map<int64_t, int64_t> seminarPostOfStatus_;
  void indexSeminarPost(const Json& post, size_t place);
};

// Time helpers shared by the endpoints.  Demo times are Beijing time (+0800).
int64_t parseDemoTime(std::string_view text);      // "yyyy-MM-dd HH:mm[:ss]"; -1 when malformed
std::string formatDemoTime(int64_t seconds);       // "yyyy-MM-dd HH:mm:ss"
std::string formatPlatformTime(int64_t seconds);   // "Mon Jun 03 08:12:00 +0800 2013"
int64_t parsePlatformTime(std::string_view text);  // formatPlatformTime's form; -1 when malformed

}  // namespace zept::server
