// Keeping what clients wrote: uploads in files, and a journal of the accepted writes that a new
// service replays over the demo data, so that a restarted server shows the same posts, comments,
// likes, favourites and follows.  One line of the journal is one write, appended whole and
// synced before the write is made (DiskWrites.h); a line the disk refused is cut off again, and
// a line cut short by a crash is skipped when the journal is read.  A line carries the ids its
// write's records take, so that a line lost in the middle costs its own write alone.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>

#include "server/ContentService.h"
#include "server/DiskWrites.h"
#include "server/ServiceReplies.h"

namespace zept::server {

namespace {

Json pairsJSON(const Pairs& pairs) {
  Json out = Json::array();
  for (auto& [k, v] : pairs) out.push_back(Json::array({k, v}));
  return out;
}

// The pairs of a journal line's field; none when the field is not a list of pairs of texts.
std::optional<Pairs> pairsOf(const Json& entry, const char* field) {
  auto it = entry.find(field);
  if (it == entry.end() || !it->is_array()) return std::nullopt;
  Pairs out;
  for (auto& p : *it) {
    if (!p.is_array() || p.size() != 2 || !p[0].is_string() || !p[1].is_string())
      return std::nullopt;
    out.emplace_back(p[0].get<std::string>(), p[1].get<std::string>());
  }
  return out;
}

// A text field of a journal object; none when it is missing or not a text.
std::optional<std::string> textOf(const Json& object, const char* field) {
  auto it = object.find(field);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// A journal line's "ids": its write's records' ids, each in its series; none when they are not.
std::optional<DemoIds> idsOf(const Json& given) {
  if (!given.is_object()) return std::nullopt;
  DemoIds ids;
  for (auto [field, id] : {std::pair{"status", &ids.status}, std::pair{"comment", &ids.comment},
                           std::pair{"seminarPost", &ids.seminarPost}}) {
    auto it = given.find(field);
    if (it == given.end() || !it->is_number_integer()) return std::nullopt;
    *id = it->get<int64_t>();
  }
  if (!DemoData::idsInSeries(ids)) return std::nullopt;
  return ids;
}

// Where a journal's last whole line ends: its size when it ends with a line break (or is
// empty), else just after the last line break (0 when there is none).  Reads only its end.
uintmax_t wholeLinesSize(const std::filesystem::path& journal) {
  std::error_code ec;
  uintmax_t size = std::filesystem::file_size(journal, ec);
  if (ec || size == 0) return 0;
  std::ifstream in(journal, std::ios::binary);
  char chunk[4096];
  for (uintmax_t end = size; end > 0;) {
    uintmax_t start = end > sizeof chunk ? end - sizeof chunk : 0;
    in.seekg(static_cast<std::streamoff>(start));
    in.read(chunk, static_cast<std::streamsize>(end - start));
    if (in.gcount() != static_cast<std::streamsize>(end - start)) return size;
    for (uintmax_t i = end - start; i > 0; --i)
      if (chunk[i - 1] == '\n') return start + i;
    end = start;
  }
  return 0;
}

// The number of an upload's file name ("upload12" is 12); 0 for other names.
int uploadNumber(const std::string& name) {
  if (!name.starts_with("upload")) return 0;
  return static_cast<int>(integerOf(name.substr(6)));
}

}  // namespace

ContentService::~ContentService() {
  std::error_code ec;
  if (!temporaryDir_.empty()) std::filesystem::remove_all(temporaryDir_, ec);
}

void ContentService::openHome(std::filesystem::path home) {
  std::error_code ec;
  if (home.empty()) {
    std::string pattern =
        (std::filesystem::temp_directory_path(ec) / "zept-server-XXXXXX").string();
    if (::mkdtemp(pattern.data())) temporaryDir_ = pattern;
    uploadsDir_ = temporaryDir_ / "uploads";
    spoolDir_ = temporaryDir_ / "spool";
  } else {
    journal_ = home / "writes.jsonl";
    uploadsDir_ = home / "uploads";
    spoolDir_ = home / "spool";
    makeOwnerOnlyFolder(home);
    // Spool files of a run that ended mid-upload are of no use now.
    std::filesystem::remove_all(spoolDir_, ec);
  }
  // What readers upload is kept to the server's owner, as the journal is.
  makeOwnerOnlyFolder(uploadsDir_);
  makeOwnerOnlyFolder(spoolDir_);
  // At start, before any request: the replay makes its writes as writes are made, under both
  // locks (nobody waits for them yet, so the journal is read under content_).
  locks::MutexLock changing(changeMutex_);
  locks::UniqueLock<FairSharedMutex> making(content_);
  replayJournal();
}

bool ContentService::syncUploads(RecordedRequest& r) {
  for (auto& f : r.files) {
    if (!f.spooled.empty()) {
      if (!syncFile(f.spooled)) return false;
      continue;
    }
    // A small part kept in memory goes to a spool file of its own.
    std::string name = (spoolDir_ / "partXXXXXX").string();
    int fd = ::mkstemp(name.data());
    if (fd < 0) return false;
    ::close(fd);
    f.spooled = name;
    if (!writeOwnerOnlyFile(f.spooled, f.content)) return false;
    std::string().swap(f.content);
  }
  return true;
}

bool ContentService::keepFiles(RecordedRequest& r) {
  if (replaying_ || r.files.empty()) return true;
  for (auto& f : r.files) {
    std::filesystem::path kept = uploadsDir_ / ("upload" + std::to_string(nextUpload_++));
    std::error_code ec;
    bool whole = true;
    if (!f.spooled.empty()) {
      // The spool file's bytes are on disk already (syncUploads): its new name.
      std::filesystem::rename(f.spooled, kept, ec);
      if (ec) {
        whole = std::filesystem::copy_file(f.spooled, kept,
                                           std::filesystem::copy_options::overwrite_existing, ec) &&
                syncFile(kept);
        std::filesystem::permissions(
            kept, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
            std::filesystem::perm_options::replace, ec);
      }
    } else {
      whole = writeOwnerOnlyFile(kept, f.content);
    }
    if (!whole) {
      std::fprintf(stderr, "zept-server: the disk refused an upload in %s\n", uploadsDir_.c_str());
      return false;
    }
    f.spooled = kept;
    std::string().swap(f.content);
  }
  syncFolder(uploadsDir_);
  return true;
}

void ContentService::dropKeptFiles(RecordedRequest& r) {
  if (replaying_) return;
  // Files still in the spool go with the request.
  for (auto& f : r.files) {
    std::error_code ec;
    if (f.spooled.empty() || f.spooled.parent_path() != uploadsDir_) continue;
    std::filesystem::remove(f.spooled, ec);
    f.spooled.clear();
  }
}

bool ContentService::acceptedWrite(const ServerReply& reply) {
  if (reply.status != 200) return false;
  Json j = Json::parse(reply.body, nullptr, false);
  if (!j.is_object()) return false;
  if (auto ok = j.find("ResultBoolean"); ok != j.end()) return ok->is_boolean() && ok->get<bool>();
  return !j.contains("error_code");
}

std::string ContentService::journalLine(const RecordedRequest& r, int64_t time) const {
  Json entry;
  entry["time"] = time;
  entry["path"] = r.path;
  entry["query"] = pairsJSON(r.queryParams);
  // The writer as the write found it: a later binding must not move the write to another reader
  // (nor a refused one's empty "u_id" to whoever binds next).
  entry["bound"] = boundAccountOf(r);
  entry["form"] = pairsJSON(r.formParams);
  Json files = Json::array();
  for (auto& f : r.files) {
    files.push_back({{"name", f.name},
                     {"filename", f.filename},
                     {"type", f.contentType},
                     {"kept", f.spooled.filename().string()}});
  }
  entry["files"] = std::move(files);
  // The ids the write's records take (it runs alone, so the next in order): a replay gives them
  // the same, whichever lines before this one were lost, and the lines after it that name them
  // find them.
  const DemoIds ids = data_.nextIds();
  entry["ids"] = {
      {"status", ids.status}, {"comment", ids.comment}, {"seminarPost", ids.seminarPost}};
  return entry.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::optional<uintmax_t> ContentService::journalWrite(const RecordedRequest& r, int64_t time) {
  if (replaying_ || journal_.empty()) return 0;
  std::string line;
  {
    // What the line records of the service changes only under changeMutex_ too: content_ is
    // taken shared here, for a moment, and waits for no write.
    locks::SharedLock<FairSharedMutex> reading(content_);
    line = journalLine(r, time);
  }
  // The whole line to a file opened for appending (writes run one at a time): lines never
  // interleave, and a crash leaves at worst the last line cut short.
  std::error_code ec;
  const bool made = !std::filesystem::exists(journal_, ec);
  int fd = ::open(journal_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  struct stat after {};
  bool kept = fd >= 0 && appendWholly(fd, line, journalTorn_) && ::fstat(fd, &after) == 0;
  if (fd >= 0) ::close(fd);
  if (!kept) {
    std::fprintf(stderr, "zept-server: the disk refused a write to %s; it was refused\n",
                 journal_.c_str());
    return std::nullopt;
  }
  if (made) syncFolder(journal_.parent_path());
  return uintmax_t(after.st_size) - line.size();
}

void ContentService::unjournalWrite(uintmax_t length) {
  if (replaying_ || journal_.empty()) return;
  std::error_code ec;
  std::filesystem::resize_file(journal_, length, ec);
  // Left there, the line replays as the write it was, which its handler refuses again.
  if (ec)
    std::fprintf(stderr, "zept-server: a refused write stays in %s: %s\n", journal_.c_str(),
                 ec.message().c_str());
}

void ContentService::replayJournal() {
  std::error_code ec;
  for (auto& entry : std::filesystem::directory_iterator(uploadsDir_, ec))
    nextUpload_ = std::max(nextUpload_, uploadNumber(entry.path().filename().string()) + 1);
  if (journal_.empty()) return;
  // A line a crash cut short goes, so that the next write starts a line of its own.
  std::error_code sizeError;
  uintmax_t size = std::filesystem::file_size(journal_, sizeError);
  if (!sizeError && size > 0) {
    uintmax_t whole = wholeLinesSize(journal_);
    if (whole != size) {
      std::filesystem::resize_file(journal_, whole, ec);
      std::fprintf(stderr, "zept-server: the last write in %s was cut short and is dropped\n",
                   journal_.c_str());
    }
  }
  std::ifstream in(journal_);
  std::string line;
  int unreadable = 0, refused = 0, held = 0;
  replaying_ = true;
  for (size_t number = 1; std::getline(in, line); ++number) {
    // A line that does not read, or whose write is refused now, is skipped alone: the lines
    // after it carry the ids of the records they act on.
    switch (replayLine(line, number)) {
      case Replayed::Made:
        break;
      case Replayed::Unreadable:
        ++unreadable;
        break;
      case Replayed::Refused:
        ++refused;
        break;
      case Replayed::Held:
        ++held;
        break;
    }
  }
  data_.setNow(0);
  data_.giveIds(std::nullopt);
  replaying_ = false;
  if (unreadable > 0)
    std::fprintf(stderr, "zept-server: %d lines of %s did not read and were skipped\n", unreadable,
                 journal_.c_str());
  if (refused > 0)
    std::fprintf(stderr, "zept-server: %d lines of %s were refused on replay and were skipped\n",
                 refused, journal_.c_str());
  if (held > 0)
    std::fprintf(stderr,
                 "zept-server: %d lines of %s gave ids that records hold and were skipped\n", held,
                 journal_.c_str());
}

ContentService::Replayed ContentService::replayLine(const std::string& line, size_t number) {
  // A line that does not read as a write (garbage, a cut line, a field missing or of another
  // kind) is skipped and counted; the lines after it are replayed.
  Json entry = Json::parse(line, nullptr, false);
  if (!entry.is_object()) return Replayed::Unreadable;
  auto path = textOf(entry, "path");
  auto route = path ? routes_.find(lowercaseASCII(*path)) : routes_.end();
  auto time = entry.find("time");
  auto query = pairsOf(entry, "query");
  auto form = pairsOf(entry, "form");
  auto files = entry.find("files");
  // Lines kept before lines recorded the binding have none: their writer is the one their
  // "u_id" names (added to the query then when the client had bound) or the client's now.
  auto bound = entry.find("bound");
  if (route == routes_.end() || route->second.effect != Effect::Writes || time == entry.end() ||
      !time->is_number_integer() || !query || !form || files == entry.end() || !files->is_array() ||
      (bound != entry.end() && !bound->is_string()))
    return Replayed::Unreadable;
  // Lines kept before lines recorded their ids have none: their records take the ids those
  // servers gave, one past the newest record.
  DemoIds ids = data_.idsAfterNewest();
  if (auto given = entry.find("ids"); given != entry.end()) {
    auto read = idsOf(*given);
    if (!read) return Replayed::Unreadable;
    ids = *read;
    // Whatever becomes of this line, no later record takes its ids: a client may have been
    // answered with them.
    data_.passIds(ids);
    // Ids are never given twice, so a record that holds one already was made by another line:
    // this one is a line repeated or damaged, and taking the record over would drop what others
    // wrote on it (its comments) or move their later writes onto this one.
    if (std::string held = data_.heldId(ids); !held.empty()) {
      std::fprintf(stderr, "zept-server: line %zu of %s gives the %s again, which a record holds\n",
                   number, journal_.c_str(), held.c_str());
      return Replayed::Held;
    }
  }
  RecordedRequest r;
  r.method = "POST";
  r.path = *path;
  r.queryParams = std::move(*query);
  r.formParams = std::move(*form);
  std::vector<std::string> gone;
  for (auto& f : *files) {
    auto name = f.is_object() ? textOf(f, "name") : std::nullopt;
    auto filename = f.is_object() ? textOf(f, "filename") : std::nullopt;
    auto type = f.is_object() ? textOf(f, "type") : std::nullopt;
    auto kept = f.is_object() ? textOf(f, "kept") : std::nullopt;
    if (!name || !filename || !type || !kept) return Replayed::Unreadable;
    RecordedRequest::FilePart part;
    part.name = *name;
    part.filename = *filename;
    part.contentType = *type;
    std::error_code ec;
    if (isPlainName(*kept)) {
      // A file of this name was kept once: a new upload never takes its name again.
      nextUpload_ = std::max(nextUpload_, uploadNumber(*kept) + 1);
      part.spooled = uploadsDir_ / *kept;
      part.size = static_cast<size_t>(std::filesystem::file_size(part.spooled, ec));
    }
    if (part.spooled.empty() || ec || part.size == 0) {
      // Replayed without it (acceptPost): a picture post keeps its text and its id.
      gone.push_back(isPlainName(*kept) ? *kept : "(not a name of the uploads folder)");
      part.spooled.clear();
      part.size = 0;
    }
    r.files.push_back(std::move(part));
  }
  data_.setNow(time->get<int64_t>());
  data_.giveIds(ids);
  if (bound != entry.end()) replayedBinding_ = bound->get<std::string>();
  std::optional<ServerReply> reply;
  try {
    reply = (this->*(route->second.handler))(r);
  } catch (const std::exception&) {
  }
  replayedBinding_.reset();
  data_.giveIds(std::nullopt);
  for (const std::string& name : gone)
    std::fprintf(stderr, "zept-server: the upload %s that line %zu of %s names is gone; %s\n",
                 name.c_str(), number, journal_.c_str(),
                 reply && acceptedWrite(*reply)
                     ? "its write is kept without it (a picture post keeps its text and its id, "
                       "so that the comments, reposts and likes naming it still find it)"
                     : "its write was refused");
  if (!reply) return Replayed::Unreadable;
  return acceptedWrite(*reply) ? Replayed::Made : Replayed::Refused;
}

}  // namespace zept::server
