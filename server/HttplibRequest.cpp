#include "server/HttplibRequest.h"

#include <httplib.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace zept::server {

namespace {

// A new, empty file of the spool folder (made when missing, its owner's alone, as the file is);
// empty when none can be made.
std::filesystem::path spoolFileIn(const std::filesystem::path& folder) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) makeOwnerOnlyFolder(folder);
  std::string name = (folder / "upload-XXXXXX").string();
  int fd = ::mkstemp(name.data());
  if (fd < 0) return {};
  ::close(fd);
  return name;
}

// The body's length as its head announces it, at most `most`; 0 when it announces none.
size_t announcedBody(const httplib::Request& req, size_t most) {
  if (!req.has_header("Content-Length")) return 0;
  std::string announced = req.get_header_value("Content-Length");
  char* end = nullptr;
  unsigned long long length = std::strtoull(announced.c_str(), &end, 10);
  if (end == announced.c_str() || *end) return 0;
  return size_t(std::min<unsigned long long>(length, most));
}

}  // namespace

RecordedRequest recordedRequestOf(const httplib::Request& req, const httplib::ContentReader* reader,
                                  const BodyLimits& limits) {
  RecordedRequest rec;
  rec.method = req.method;
  rec.path = req.path;
  auto q = req.target.find('?');
  if (q != std::string::npos) rec.query = req.target.substr(q + 1);
  for (auto& [k, v] : req.headers) {
    // The library adds these itself while parsing.
    if (k == "REMOTE_ADDR" || k == "REMOTE_PORT" || k == "LOCAL_ADDR" || k == "LOCAL_PORT")
      continue;
    rec.headers.emplace_back(k, v);
  }
  rec.remoteAddress = req.remote_addr;
  rec.remotePort = req.remote_port;
  rec.queryParams = parseURLEncoded(rec.query);
  const bool form =
      !req.is_multipart_form_data() && lowercaseASCII(req.get_header_value("Content-Type"))
                                               .rfind("application/x-www-form-urlencoded", 0) == 0;
  const size_t mostBytes = form ? std::min(limits.maxBody, limits.mostFormBytes) : limits.maxBody;
  // Counts the body's bytes; false once they pass the limit, which stops the reading.
  auto take = [&](size_t length) {
    rec.bodySize += length;
    if (rec.bodySize > mostBytes) rec.tooLarge = true;
    return !rec.tooLarge;
  };
  // A body announced larger than the limit is not read at all.
  if (reader && req.has_header("Content-Length")) {
    std::string announced = req.get_header_value("Content-Length");
    char* end = nullptr;
    unsigned long long length = std::strtoull(announced.c_str(), &end, 10);
    if (end != announced.c_str() && length > mostBytes) {
      rec.bodySize = static_cast<size_t>(length);
      rec.tooLarge = true;
      return rec;
    }
  }
  if (reader) {
    if (req.is_multipart_form_data()) {
      std::vector<httplib::MultipartFormData> parts;
      std::vector<RecordedRequest::FilePart> files;
      std::ofstream spool;
      // Closes the spool file: a disk that refused its last bytes refuses the request too.
      auto closeSpool = [&] {
        if (!spool.is_open()) return;
        spool.close();
        if (spool.fail()) rec.storageRefused = true;
      };
      // A file part goes to a spool file once it outgrows what is kept in memory.  Once the disk
      // refused some of a part, the rest of the body is read and dropped, so that the client
      // hears why its request is refused.
      auto append = [&](RecordedRequest::FilePart& f, const char* data, size_t length) {
        f.size += length;
        if (rec.storageRefused) return true;
        if (f.spooled.empty() && (limits.spoolDir.empty() || f.size <= limits.inlinePart)) {
          f.content.append(data, length);
          return true;
        }
        if (f.spooled.empty()) {
          f.spooled = spoolFileIn(limits.spoolDir);
          if (!f.spooled.empty()) spool.open(f.spooled, std::ios::binary | std::ios::trunc);
          spool.write(f.content.data(), static_cast<std::streamsize>(f.content.size()));
          std::string().swap(f.content);
        }
        spool.write(data, static_cast<std::streamsize>(length));
        if (!spool) {
          rec.storageRefused = true;
          closeSpool();
        }
        return true;
      };
      bool inFile = false;
      size_t count = 0;
      // The text fields (parts without a file name) are held as a form's fields are: together at
      // most the form's bytes, past which the body is refused as too large.
      size_t textBytes = 0;
      bool readAll = (*reader)(
          [&](const httplib::MultipartFormData& part) {
            closeSpool();
            if (++count > limits.mostParts) {
              rec.tooManyParts = true;
              return false;
            }
            inFile = !part.filename.empty();
            if (inFile)
              files.push_back({part.name, part.filename, part.content_type, {}, {}, 0});
            else
              parts.push_back(part);
            return true;
          },
          [&](const char* data, size_t length) {
            if (!take(length)) return false;
            if (inFile) return files.empty() || append(files.back(), data, length);
            textBytes += length;
            if (textBytes > limits.mostFormBytes) {
              rec.tooLarge = true;
              return false;
            }
            if (!parts.empty()) parts.back().content.append(data, length);
            return true;
          });
      closeSpool();
      (void)readAll;
      if (rec.tooManyParts || rec.tooLarge) {
        // Nothing of a refused body is kept: its spool files go at once.
        std::error_code ec;
        for (auto& f : files)
          if (!f.spooled.empty()) std::filesystem::remove(f.spooled, ec);
        return rec;
      }
      for (auto& p : parts) rec.formParams.emplace_back(p.name, p.content);
      rec.files = std::move(files);
    } else {
      // A form's fields are counted as they come, empty ones too: each "&" starts another.
      size_t fields = 1;
      (*reader)([&](const char* data, size_t length) {
        if (!take(length)) return false;
        if (form) {
          fields += size_t(std::count(data, data + length, '&'));
          if (fields > limits.mostFields) {
            rec.tooManyParts = true;
            std::string().swap(rec.body);
            return false;
          }
        }
        if (!form) {
          rec.body.append(data,
                          std::min(length, limits.keptOtherBody -
                                               std::min(limits.keptOtherBody, rec.body.size())));
          return true;
        }
        // The body announced (within the bound) is kept in one block, not grown by doubling.
        if (rec.body.empty()) rec.body.reserve(announcedBody(req, mostBytes));
        rec.body.append(data, length);
        return true;
      });
      if (form && !rec.tooManyParts) rec.formParams = parseURLEncoded(rec.body);
    }
  } else {
    rec.body = req.body;
    rec.bodySize = req.body.size();
  }
  return rec;
}

}  // namespace zept::server
