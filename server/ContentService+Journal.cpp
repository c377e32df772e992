// Keeping what clients wrote: uploads in files, and a journal of the accepted writes that a new
// service replays over the demo data, so that a restarted server shows the same posts, comments,
// likes, favourites and follows.  One line of the journal is one write, appended whole; a line
// cut short by a crash is skipped when the journal is read.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "server/ContentService.h"
#include "server/ServiceReplies.h"

namespace zept::server {

namespace {

Json pairsJSON(const Pairs& pairs) {
  Json out = Json::array();
  for (auto& [k, v] : pairs) out.push_back(Json::array({k, v}));
  return out;
}

Pairs pairsOf(const Json& j) {
  Pairs out;
  if (!j.is_array()) return out;
  for (auto& p : j) {
    if (p.is_array() && p.size() == 2 && p[0].is_string() && p[1].is_string())
      out.emplace_back(p[0].get<std::string>(), p[1].get<std::string>());
  }
  return out;
}

// Writes the whole text to a new file beside the target and renames it over the target.
bool writeAtomically(const std::filesystem::path& target, const std::string& bytes) {
  std::filesystem::path temporary = target;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) return false;
  }
  std::error_code ec;
  std::filesystem::rename(temporary, target, ec);
  return !ec;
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
    std::filesystem::create_directories(home, ec);
    std::filesystem::permissions(home, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
    // Spool files of a run that ended mid-upload are of no use now.
    std::filesystem::remove_all(spoolDir_, ec);
  }
  std::filesystem::create_directories(uploadsDir_, ec);
  std::filesystem::create_directories(spoolDir_, ec);
  replayJournal();
}

void ContentService::keepFiles(RecordedRequest& r) {
  if (replaying_) return;
  for (auto& f : r.files) {
    std::filesystem::path kept = uploadsDir_ / ("upload" + std::to_string(nextUpload_++));
    std::error_code ec;
    if (!f.spooled.empty()) {
      std::filesystem::rename(f.spooled, kept, ec);
      if (ec) {
        std::filesystem::copy_file(f.spooled, kept,
                                   std::filesystem::copy_options::overwrite_existing, ec);
      }
    } else {
      writeAtomically(kept, f.content);
    }
    f.spooled = kept;
    std::string().swap(f.content);
  }
}

void ContentService::journalWrite(const RecordedRequest& r, int64_t time) {
  if (replaying_ || journal_.empty()) return;
  Json entry;
  entry["time"] = time;
  entry["path"] = r.path;
  Pairs query = r.queryParams;
  // The owner as the write found it: a later binding must not move it to another reader.
  if (!r.param("u_id")) {
    if (auto c = clients_.find(r.paramOr("keys")); c && !c->boundUid.empty())
      query.emplace_back("u_id", c->boundUid);
  }
  entry["query"] = pairsJSON(query);
  entry["form"] = pairsJSON(r.formParams);
  Json files = Json::array();
  for (auto& f : r.files) {
    files.push_back({{"name", f.name},
                     {"filename", f.filename},
                     {"type", f.contentType},
                     {"kept", f.spooled.filename().string()}});
  }
  entry["files"] = std::move(files);
  std::string line = entry.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
  // One write of the whole line to a file opened for appending: lines never interleave, and a
  // crash leaves at worst the last line cut short.
  int fd = ::open(journal_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::fprintf(stderr, "zept-server: cannot keep a write in %s\n", journal_.c_str());
    return;
  }
  size_t done = 0;
  while (done < line.size()) {
    ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
}

void ContentService::replayJournal() {
  std::error_code ec;
  for (auto& entry : std::filesystem::directory_iterator(uploadsDir_, ec))
    nextUpload_ = std::max(nextUpload_, uploadNumber(entry.path().filename().string()) + 1);
  if (journal_.empty()) return;
  // A line a crash cut short goes, so that the next write starts a line of its own.
  {
    std::ifstream whole(journal_, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    if (!text.empty() && text.back() != '\n') {
      size_t end = text.rfind('\n');
      std::filesystem::resize_file(journal_, end == std::string::npos ? 0 : end + 1, ec);
      std::fprintf(stderr, "zept-server: the last write in %s was cut short and is dropped\n",
                   journal_.c_str());
    }
  }
  std::ifstream in(journal_);
  std::string line;
  int skipped = 0;
  replaying_ = true;
  while (std::getline(in, line)) {
    Json entry = Json::parse(line, nullptr, false);
    auto route =
        entry.is_object() ? routes_.find(lowercaseASCII(entry.value("path", ""))) : routes_.end();
    if (route == routes_.end() || route->second.effect != Effect::Writes) {
      ++skipped;
      continue;
    }
    RecordedRequest r;
    r.method = "POST";
    r.path = entry.value("path", "");
    r.queryParams = pairsOf(entry.value("query", Json::array()));
    r.formParams = pairsOf(entry.value("form", Json::array()));
    for (auto& f : entry.value("files", Json::array())) {
      RecordedRequest::FilePart part;
      part.name = f.value("name", "");
      part.filename = f.value("filename", "");
      part.contentType = f.value("type", "");
      std::string kept = f.value("kept", "");
      if (isPlainName(kept)) {
        part.spooled = uploadsDir_ / kept;
        part.size = static_cast<size_t>(std::filesystem::file_size(part.spooled, ec));
        if (ec) part.size = 0;
      }
      r.files.push_back(std::move(part));
    }
    data_.setNow(entry.value("time", int64_t{0}));
    try {
      (this->*(route->second.handler))(r);
    } catch (const std::exception&) {
      ++skipped;
    }
  }
  data_.setNow(0);
  replaying_ = false;
  if (skipped > 0)
    std::fprintf(stderr, "zept-server: %d lines of %s did not read and were skipped\n", skipped,
                 journal_.c_str());
}

}  // namespace zept::server
