#include "UIKit/UIPasteboard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSPropertyList.h"
#include "Foundation/ProcessState.h"

namespace fs = std::filesystem;

struct PasteboardRegistry {
  std::mutex lock;
  std::map<std::string, std::shared_ptr<UIPasteboard>, std::less<>> boards;
};

namespace {

PasteboardRegistry& registry() {
  static PasteboardRegistry r;
  return r;
}

// The boards known in memory belong to this start of the process's state; a persistent one is
// read again from its file after a restart.
void rememberBoard(PasteboardRegistry& r, std::string_view name,
                   const std::shared_ptr<UIPasteboard>& board) {
  static ProcessState::Forgetter forgetBoards([] {
    PasteboardRegistry& again = registry();
    std::lock_guard<std::mutex> guard(again.lock);
    again.boards.clear();
  });
  forgetBoards.arm();
  r.boards.emplace(std::string(name), board);
}

// Pasteboard names become file names with anything but letters, digits, "." and "-" escaped.
std::string fileFor(std::string_view name) {
  static const char* hex = "0123456789ABCDEF";
  std::string file;
  for (unsigned char c : name) {
    if (std::isalnum(c) || c == '.' || c == '-') {
      file += char(c);
    } else {
      file += '_';
      file += hex[c >> 4];
      file += hex[c & 15];
    }
  }
  if (file.empty() || file[0] == '.') file.insert(0, "_");
  return UIPasteboard::pasteboardDirectory() + "/" + file + ".pasteboard";
}

// What a persistent pasteboard's file holds: nil unless it is a plain file of at most
// `maxBytes` (opened without waiting, so that a pipe in its place holds no one) that reads as a
// property list.
Value storedItems(const std::string& file, size_t maxBytes) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {};
  struct stat st {};
  std::string bytes;
  bool plain = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) <= maxBytes;
  if (plain) {
    // At most one byte beyond the bound, so that a file that grew meanwhile shows.
    const size_t most = maxBytes == SIZE_MAX ? maxBytes : maxBytes + 1;
    bytes.resize(size_t(st.st_size));
    size_t used = 0;
    char more[4096];
    for (;;) {
      const bool inside = used < bytes.size();
      const size_t room = inside ? bytes.size() - used : std::min(sizeof more, most - used);
      if (room == 0) break;
      ssize_t n = ::read(fd, inside ? bytes.data() + used : more, room);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      if (!inside) bytes.append(more, size_t(n));
      used += size_t(n);
    }
    bytes.resize(used);
    plain = used <= maxBytes;
  }
  ::close(fd);
  return plain ? NSPropertyListSerialization::propertyListWithData(bytes) : Value();
}

}  // namespace

std::string UIPasteboard::pasteboardDirectory() {
  if (const char* d = std::getenv("ZEPT_PASTEBOARDS"); d && *d) return d;
  return NSHomeDirectory() + "/SystemPasteboards";
}

std::shared_ptr<UIPasteboard> UIPasteboard::pasteboardWithName(std::string_view name, bool create,
                                                               size_t maxStoredBytes) {
  PasteboardRegistry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.boards.find(name);
  if (it != r.boards.end()) return it->second;
  // A persistent pasteboard written by an earlier process (or another app).
  Value stored = storedItems(fileFor(name), maxStoredBytes);
  if (stored.isDictionary()) {
    auto board = std::make_shared<UIPasteboard>(std::string(name));
    board->persistent_ = true;
    board->written_ = true;
    stored.dictionary()->enumerate([&](const std::string& type, const Value& data) {
      if (data.isData()) board->items_[type] = data.bytes();
    });
    rememberBoard(r, name, board);
    return board;
  }
  if (!create) return nullptr;
  auto board = std::make_shared<UIPasteboard>(std::string(name));
  rememberBoard(r, name, board);
  return board;
}

void UIPasteboard::removePasteboardWithName(std::string_view name) {
  PasteboardRegistry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  if (auto it = r.boards.find(name); it != r.boards.end()) r.boards.erase(it);
  std::error_code ec;
  fs::remove(fileFor(name), ec);
}

bool UIPasteboard::isPersistent() const {
  std::lock_guard<std::mutex> guard(lock_);
  return persistent_;
}

void UIPasteboard::setPersistent(bool persistent) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    // A persistent pasteboard's file already holds its items.
    if (persistent && persistent_ && written_) return;
    persistent_ = persistent;
    if (!persistent) written_ = false;
  }
  if (persistent) {
    save();
  } else {
    std::error_code ec;
    fs::remove(fileFor(name_), ec);
  }
}

std::optional<std::string> UIPasteboard::dataForPasteboardType(std::string_view type) const {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = items_.find(type);
  if (it == items_.end()) return std::nullopt;
  return it->second;
}

void UIPasteboard::setData(std::string_view data, std::string_view pasteboardType) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    // The same one item again (an app registering itself at every start): the file holds it,
    // unless writing it failed.
    auto it = items_.find(pasteboardType);
    if (items_.size() == 1 && it != items_.end() && it->second == data &&
        (written_ || !persistent_))
      return;
    items_.clear();
    items_[std::string(pasteboardType)] = std::string(data);
    written_ = false;
  }
  save();
}

void UIPasteboard::save() {
  Value dict = Value::dictionaryOf();
  std::map<std::string, std::string, std::less<>> saved;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!persistent_) return;
    saved = items_;
  }
  for (const auto& [type, data] : saved) dict.dictionary()->setObject(Value::data(data), type);
  std::error_code ec;
  fs::create_directories(pasteboardDirectory(), ec);
  bool ok = writePropertyListToFile(dict, fileFor(name_), true, NSPropertyListFormat::Binary);
  std::lock_guard<std::mutex> guard(lock_);
  // Items changed meanwhile are written by the change's own save.
  if (ok && persistent_ && items_ == saved) written_ = true;
}

std::shared_ptr<UIPasteboard> UIPasteboard::generalPasteboard() {
  return pasteboardWithName(UIPasteboardNameGeneral, true);
}
