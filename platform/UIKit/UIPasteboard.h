// Named pasteboards shared by the apps of the device.  A persistent pasteboard outlives the
// process: it is a file in the device's pasteboard folder (ZEPT_PASTEBOARDS, else
// <home>/SystemPasteboards); others live in memory.  Each holds one item of typed data.
//
// Any program of the device can write that folder: only a plain file there is read as a
// pasteboard (a pipe or a device would hold the reader), and a caller that knows how large
// what it keeps there can be reads none larger.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view UIPasteboardNameGeneral = "general";
// The type of plain text, the item that `string` reads and writes.
inline constexpr std::string_view UIPasteboardTypeText = "public.utf8-plain-text";

class UIPasteboard {
 public:
  // The pasteboard of that name; with create NO, nullptr when none exists.  A stored one whose
  // file takes more than `maxStoredBytes` is not read and counts as none (with create YES a new
  // one stands in its place, and written once made persistent); one this process holds
  // already is answered as it is.
  static std::shared_ptr<UIPasteboard> pasteboardWithName(std::string_view name, bool create,
                                                          size_t maxStoredBytes = SIZE_MAX);
  static void removePasteboardWithName(std::string_view name);
  static std::string pasteboardDirectory();
  // The device's general pasteboard, where copy and paste go (the one named
  // UIPasteboardNameGeneral).
  static std::shared_ptr<UIPasteboard> generalPasteboard();

  const std::string& name() const { return name_; }
  bool isPersistent() const;
  // Making a pasteboard persistent writes it to the device folder; clearing the flag removes
  // the file.
  void setPersistent(bool persistent);

  std::optional<std::string> dataForPasteboardType(std::string_view type) const;
  // Replaces the item with one of this type.
  void setData(std::string_view data, std::string_view pasteboardType);
  // The item as text: nullopt when the item is not plain text.  Setting it replaces the item.
  std::optional<std::string> string() const { return dataForPasteboardType(UIPasteboardTypeText); }
  void setString(std::string_view text) { setData(text, UIPasteboardTypeText); }

  explicit UIPasteboard(std::string name) : name_(std::move(name)) {}

 private:
  void save();
  std::string name_;
  mutable std::mutex lock_;
  bool persistent_ = false;
  std::map<std::string, std::string, std::less<>> items_;
  // Whether the file holds the items as they are (read from it, or written since their last
  // change): only then may setting the same item again skip the write.
  bool written_ = false;
  friend struct PasteboardRegistry;
};
