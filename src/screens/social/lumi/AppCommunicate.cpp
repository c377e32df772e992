/*
 * Carries messages to and from Lumi on two persistent named pasteboards: "lumi_data", bounded by
 * kMostDataBytes, holds a property-list dictionary keyed by app id, and "lumi_file", unbounded,
 * holds a single raw data slot. setAppCommunicateData writes the dictionary entry first, then the
 * file data, and appCommunicateDataForAppID reads them back in the same order. Every read empties
 * the board it read. So setPropertyList's read, merge and write consumes the whole dictionary and
 * puts it back with the new entry added.
 */
#include "screens/social/lumi/AppCommunicate.h"

#include <cstdint>

#include "UIKit/UIPasteboard.h"
#include "screens/social/lumi/AppCommunicateData.h"
#include "screens/social/lumi/LumiApiUtil.h"

namespace {

constexpr std::string_view kContentType = "content";

// Marks the board persistent so its content outlives this process; a null board is passed back
// unchanged.
std::shared_ptr<UIPasteboard> persistentBoard(std::string_view name,
                                              size_t maxStoredBytes = SIZE_MAX) {
  auto board = UIPasteboard::pasteboardWithName(name, true, maxStoredBytes);
  if (board) board->setPersistent(true);
  return board;
}

}  // namespace

std::shared_ptr<UIPasteboard> AppCommunicate::getDataPasteboard() {
  return persistentBoard(getDataPasteboardName(), kMostDataBytes);
}

std::shared_ptr<UIPasteboard> AppCommunicate::getFilePasteboard() {
  return persistentBoard(getFilePasteboardName());
}

Value AppCommunicate::propertyListForAllApp() {
  auto board = getDataPasteboard();
  if (!board) return {};
  auto data = board->dataForPasteboardType(kContentType);
  if (!data) return {};
  // Its file is not read beyond the bound, nor is what a writer in this process left there: it is
  // emptied, as a read empties it.
  if (data->size() > kMostDataBytes) {
    board->setData("", kContentType);
    return {};
  }
  Value plist = LumiApiUtil::propertyListFromData(data);
  // The board is emptied only after a successful parse; data that does not parse stays on the
  // board.
  if (plist.isNil()) return {};
  board->setData("", kContentType);
  // A parsed value that is not a dictionary is still consumed, but is reported as nil.
  return plist.isDictionary() ? plist : Value();
}

bool AppCommunicate::setPropertyList(const Value& plist, std::string_view appId) {
  if (plist.isNil() || appId.empty()) return false;
  Value existing = propertyListForAllApp();
  // When the board was empty, oversized or unreadable, the new entry is written alone, replacing
  // what was there.
  ValueDictionary all =
      existing.isDictionary() ? existing.dictionary()->mutableCopy() : makeDictionary();
  all->setObject(plist, appId);
  auto data = LumiApiUtil::dataFromPropertyList(Value(all));
  auto board = getDataPasteboard();
  if (!data || !board) return false;
  board->setData(*data, kContentType);
  return true;
}

Value AppCommunicate::propertyListForAppID(std::string_view appId) {
  Value all = propertyListForAllApp();
  return all.isDictionary() ? all[appId] : Value();
}

bool AppCommunicate::setFileData(const std::optional<std::string>& data, std::string_view appId) {
  if (appId.empty()) return false;
  auto board = getFilePasteboard();
  if (!board) return false;
  // nullopt writes empty data, which clears an earlier message's file.
  board->setData(data.value_or(std::string()), kContentType);
  return true;
}

// The app id is ignored because one slot serves every application.
std::optional<std::string> AppCommunicate::fileDataForAppID(std::string_view) {
  auto board = getFilePasteboard();
  if (!board) return std::nullopt;
  auto data = board->dataForPasteboardType(kContentType);
  // Emptied even when nothing was read.
  board->setData("", kContentType);
  return data;
}

bool AppCommunicate::setAppCommunicateData(const std::shared_ptr<AppCommunicateData>& data,
                                           std::string_view appId) {
  if (!data || appId.empty()) return false;
  // The file is written only once the dictionary entry is stored.
  if (!setPropertyList(Value(data->propertList()), appId)) return false;
  return setFileData(data->fileData(), appId);
}

std::shared_ptr<AppCommunicateData> AppCommunicate::appCommunicateDataForAppID(
    std::string_view appId) {
  if (appId.empty()) return nullptr;
  Value entry = propertyListForAppID(appId);
  if (!entry.isDictionary()) return nullptr;
  auto message = std::make_shared<AppCommunicateData>(entry.dictionary());
  message->setFileData(fileDataForAppID(appId));
  return message;
}
