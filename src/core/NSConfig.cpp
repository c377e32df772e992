#include "core/NSConfig.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include "Foundation/LockedShared.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSPropertyList.h"
#include "Foundation/NSThread.h"
#include "Foundation/NSUserDefaults.h"
#include "Foundation/ProcessState.h"
#include "UIKit/UIDevice.h"
#include "core/NSDesEncrypt.h"
#include "core/NSMsgSend.h"
#include "core/NSObject+UIViewBusy.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/PendingWrites.h"
#include "core/StoredKeys.h"
#include "core/UIFilePath.h"

namespace {

using SharedConfig = LockedSingleton<NSConfig>;

// Installed by start-up, for one start of the process's state.
std::function<void()>& channelConfigUpdater() {
  static ProcessState::Slot<std::function<void()>> f;
  return *f;
}

std::function<std::shared_ptr<NSLoginData>()>& loginRecordReader() {
  static ProcessState::Slot<std::function<std::shared_ptr<NSLoginData>()>> f;
  return *f;
}

// One lock per store file, so that a read-modify-write never loses another thread's update.
std::recursive_mutex& fileLock(const std::string& path) {
  static std::mutex registryLock;
  static std::map<std::string, std::unique_ptr<std::recursive_mutex>> locks;
  std::lock_guard<std::mutex> guard(registryLock);
  auto& slot = locks[path];
  if (!slot) slot = std::make_unique<std::recursive_mutex>();
  return *slot;
}

NSFileManager& files() {
  return NSFileManager::defaultManager();
}

std::string bundleConfigPath() {
  return NSBundle::mainBundle()->pathForResource("config", "plist");
}

std::string bundleVersion() {
  return NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleVersion").description();
}

std::shared_ptr<NSMutableDictionary> loadStore(const std::string& path) {
  Value v = propertyListWithContentsOfFile(path);
  if (v.isDictionary()) {
    if (auto d = std::dynamic_pointer_cast<NSMutableDictionary>(v.dictionary()))
      if (d->isMutable()) return d;
    auto copy = std::dynamic_pointer_cast<NSMutableDictionary>(v.dictionary()->mutableCopy());
    if (copy) return copy;
  }
  return nullptr;
}

// The changes a store's file would not take (a full disk, a home that cannot be written), by
// file: they answer the store's reads and go to the file with its next write, or with
// synchronize.  A restart of the process's state tries them once more, as a quitting app would,
// and forgets them.
struct UnwrittenStore {
  bool configList = false;
  std::map<std::string, Value, std::less<>> changes;  // nil: the key was removed
};
std::mutex& unwrittenLock() {
  static std::mutex lock;
  return lock;
}
std::map<std::string, UnwrittenStore>& unwrittenChanges() {
  static std::map<std::string, UnwrittenStore> byFile;
  return byFile;
}
void forgetUnwrittenOnRestart() {
  static ProcessState::Forgetter letGo([] {
    NSConfig::synchronize();
    std::lock_guard<std::mutex> held(unwrittenLock());
    unwrittenChanges().clear();
  });
  letGo.arm();
}
bool hasUnwritten(const std::string& path) {
  std::lock_guard<std::mutex> held(unwrittenLock());
  return unwrittenChanges().count(path) > 0;
}

// Writes the store (the file's values with every change to it, written or not); when the file
// will not take it, the changes are kept for the next write and the retries start.
bool writeStore(const std::string& path, const std::shared_ptr<NSMutableDictionary>& store,
                bool configList, std::vector<std::pair<std::string, Value>> changes,
                NSErrorPtr* error) {
  NSErrorPtr refused;
  if (writePropertyListToFile(Value(ValueDictionary(store)), path, true, NSPropertyListFormat::XML,
                              &refused)) {
    std::lock_guard<std::mutex> held(unwrittenLock());
    unwrittenChanges().erase(path);
    return true;
  }
  {
    std::lock_guard<std::mutex> held(unwrittenLock());
    UnwrittenStore& kept = unwrittenChanges()[path];
    kept.configList = configList;
    for (auto& [key, value] : changes) kept.changes[key] = std::move(value);
  }
  forgetUnwrittenOnRestart();
  PendingWrites::writeRefused();
  if (error) *error = refused;
  return false;
}

// What a store's file holds; for the configuration list, before its first change, the bundle's
// list with the version, which that change writes whole.
std::shared_ptr<NSMutableDictionary> loadStore(const std::string& path, bool configList);

Value readKey(const std::string& path, std::string_view key, bool configList = false) {
  std::lock_guard<std::recursive_mutex> guard(fileLock(path));
  auto store = loadStore(path, configList);
  return store ? store->objectForKey(key) : Value();
}

// A missing or unreadable file starts an empty dictionary; a nil value removes the key.
bool writeKey(const std::string& path, std::string_view key, const Value& value,
              bool configList = false, NSErrorPtr* error = nullptr) {
  std::lock_guard<std::recursive_mutex> guard(fileLock(path));
  auto store = loadStore(path, configList);
  // A file that holds the value already stays as it is: a write costs the disk a sync.
  if (store && !hasUnwritten(path) && propertyListsIdentical(store->objectForKey(key), value))
    return true;
  if (!store) store = std::make_shared<NSMutableDictionary>();
  if (value.isNil())
    store->removeObjectForKey(key);
  else
    store->setObject(value, key);
  return writeStore(path, store, configList, {{std::string(key), value}}, error);
}

std::shared_ptr<NSMutableDictionary> bundledList(const std::string& bundled,
                                                 const std::string& version) {
  auto store = bundled.empty() ? nullptr : loadStore(bundled);
  if (!store) store = std::make_shared<NSMutableDictionary>();
  store->setObject(Value(version), kVersionKey);
  return store;
}

// The bundle's list with the version, written whole in one write.  It is not flushed: until it
// reaches the disk a power cut leaves no file or an empty one, which the next start makes again,
// having lost nothing but the bundle's list; the next change of the list flushes it whole.
void makeFromBundle(const std::string& path, const std::string& bundled,
                    const std::string& version) {
  std::lock_guard<std::recursive_mutex> guard(fileLock(path));
  auto store = bundledList(bundled, version);
  auto bytes = NSPropertyListSerialization::dataWithPropertyList(Value(ValueDictionary(store)),
                                                                 NSPropertyListFormat::XML);
  if (bytes) writeToFile(path, *bytes, true, nullptr, /*flush=*/false);
}

// A list that holds something: an empty file is a list made but never flushed before a power
// cut, as good as none.
bool listMade(const std::string& path) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  return !ec && size > 0;
}

// A first start makes no copy of the bundle's list: until the list's first change its reads
// answer from the bundle, and that change writes the copy with it, so the file is written once.
// A process killed before then has lost nothing, as the next start finds no list again.
std::shared_ptr<NSMutableDictionary> loadStore(const std::string& path, bool configList) {
  auto store = configList && !listMade(path) ? bundledList(bundleConfigPath(), bundleVersion())
                                             : loadStore(path);
  // What the file would not take yet is the store's as much as what it holds.
  std::lock_guard<std::mutex> held(unwrittenLock());
  auto unwritten = unwrittenChanges().find(path);
  if (unwritten == unwrittenChanges().end()) return store;
  if (!store) store = std::make_shared<NSMutableDictionary>();
  for (const auto& [key, value] : unwritten->second.changes) {
    if (value.isNil())
      store->removeObjectForKey(key);
    else
      store->setObject(value, key);
  }
  return store;
}

bool isEmptyText(const Value& v) {
  return v.isNil() || (v.isString() && v.string().empty());
}

}  // namespace

std::shared_ptr<NSConfig> NSConfig::allocWithZone() {
  // Recorded before init, so that init's own calls of engine() get the instance being built.
  return SharedConfig::alloc([](NSConfig& config) { config.init(); });
}

std::shared_ptr<NSConfig> NSConfig::engine() {
  return SharedConfig::shared([] { allocWithZone(); });
}

void NSConfig::setChannelConfigUpdater(std::function<void()> updater) {
  channelConfigUpdater() = std::move(updater);
}

void NSConfig::setLoginRecordReader(std::function<std::shared_ptr<NSLoginData>()> reader) {
  loginRecordReader() = std::move(reader);
}

void NSConfig::init() {
  std::string path = getConfigPath();
  std::string bundled = bundleConfigPath();
  std::string version = bundleVersion();
  if (listMade(path)) {
    if (readValueWithKey(kVersionKey).string() != version) {
      // A new version: the list is copied again and only these values survive.
      std::string rated = readValueWithKey(kAlreadyRatedKey).string() == "1" ? "1" : "0";
      Value setupInfo = readCacheValueWithKey(kUserSetupInfoKey);
      if (isEmptyText(setupInfo)) setupInfo = Value("0");
      Value boundNormally = readCacheValueWithKey(kHasLoginByNormalKey);
      if (isEmptyText(boundNormally))
        boundNormally = Value(files().fileExistsAtPath(UIFilePath::localPath(5)) ? "1" : "0");
      makeFromBundle(path, bundled, version);
      if (channelConfigUpdater()) channelConfigUpdater()();
      setValue(Value("10"), kRegModeFirstKey);
      setValue(Value(rated), kAlreadyRatedKey);
      setCacheValue(boundNormally, kHasLoginByNormalKey);
      setCacheValue(setupInfo, kUserSetupInfoKey);
      UIFilePath::updateAllImages();
      isAppUpdata_ = true;
      performAfterDelay(
          [weak = weakSelf<NSConfig>()] {
            if (auto self = weak.lock()) self->appUpdate();
          },
          30);
    }
  }
  buildProductionURLs();
  if (isDevServer()) changeServer(true);
  createBusyViews();
  systemVersion_ = float(std::atof(UIDevice::currentDevice()->systemVersion().c_str()));
  if (loginRecordReader()) config_ = loginRecordReader()();
}

void NSConfig::buildProductionURLs() {
  serverURL_ = getServerUrl(kDomainKey);
  postServerURL_ = getServerUrl(kPostDomainKey);
  accountServerURL_ = getServerUrl(kAccountDomainKey);
  logServerURL_ = getServerUrl(kLogDomainKey);
  shareServerURL_ = getServerUrl(kShareDomainKey);
  webServerURL_ = getServerUrl(kWebDomainKey);
}

std::string NSConfig::getServerUrl(std::string_view key) {
  return "http://" + readValueWithKey(key).description() + "." +
         readValueWithKey(kMiddleDomainKey).description() + "." +
         readValueWithKey(kRootDomainKey).description();
}

std::string NSConfig::getHostName(std::string_view url) const {
  std::string host = url.size() > 7 ? std::string(url.substr(7)) : std::string();
  size_t colon = host.find(':');
  if (colon != std::string::npos) host.resize(colon);
  return host;
}

std::string NSConfig::getCurDomain() {
  auto c = engine();
  return c->getHostName(c->serverURL());
}

std::string NSConfig::platformApiHost() {
  Value host = readMainValueWithKey("PLATFORM_API_Domain");
  return host.isString() && !host.string().empty() ? std::string(host.string())
                                                   : "api.ziza.example";
}

std::string NSConfig::platformMobileHost() {
  Value host = readMainValueWithKey("PLATFORM_M_Domain");
  return host.isString() && !host.string().empty() ? std::string(host.string()) : "m.ziza.example";
}

void NSConfig::changeServer(bool development) {
  buildProductionURLs();
  if (development) {
    port_ = kDevServerPort;
    for (std::string* url : {&serverURL_, &postServerURL_, &accountServerURL_, &logServerURL_,
                             &shareServerURL_, &webServerURL_}) {
      // "http://A.M.R" -> "http://A-dev.M.R:8030"
      size_t dot = url->find('.');
      std::string dev = dot == std::string::npos ? *url + "-dev"
                                                 : url->substr(0, dot) + "-dev" + url->substr(dot);
      *url = dev + ":" + std::to_string(kDevServerPort);
    }
  } else {
    port_ = 0;
  }
  if (development != isDevServer()) {
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(Value(development ? "1" : "0"), kServerEngineKey);
    defaults->synchronize();
  }
}

bool NSConfig::isDevServer() const {
  auto v = NSUserDefaults::standardUserDefaults()->stringForKey(kServerEngineKey);
  return v && *v == "1";
}

void NSConfig::appUpdate() {
  auto msg = std::make_shared<NSMsgSend>();
  msg->type = toInt(RequestType::AppUpdateCheck);
  postNotificationObject(kGlobeRequest, msg);
}

std::string NSConfig::getConfigPath() {
  return getCacheConfigPathUnchecked(kConfigStoreName);
}

std::string NSConfig::getCacheConfigPathUnchecked(std::string_view name) {
  Value type = readMainValueWithKey(kConfigTypeKey);
  std::string configPath = readMainValueWithKey(kConfigPathKey).description();
  std::string file = std::string(name) + ".plist";
  switch (type.intValue()) {
    case 1: {
      std::string folder = NSDocumentDirectory() + "/" + configPath;
      files().createDirectoryAtPath(folder, true);
      return folder + file;
    }
    case 2: {
      std::string folder = NSLibraryDirectory() + configPath;
      files().createDirectoryAtPath(folder, true);
      return folder + file;
    }
    case 3: {
      std::string folder = NSHomeDirectory() + "/tmp";
      files().createDirectoryAtPath(folder, true);
      return folder + "/" + file;
    }
    default:
      return configPath;
  }
}

std::string NSConfig::getCacheConfigPath(std::string_view name) {
  std::string path = getCacheConfigPathUnchecked(name);
  std::lock_guard<std::recursive_mutex> guard(fileLock(path));
  // An empty store needs no atomic write: a file cut short reads as the empty store it was
  // meant to be, and the first setter writes it whole.
  if (!files().fileExistsAtPath(path))
    writePropertyListToFile(Value(makeDictionary()), path, false);
  return path;
}

bool NSConfig::setValue(const Value& value, std::string_view key, NSErrorPtr* error) {
  return writeKey(getConfigPath(), key, value, /*configList=*/true, error);
}
Value NSConfig::readValueWithKey(std::string_view key) {
  return readKey(getConfigPath(), key, /*configList=*/true);
}
bool NSConfig::setArray(const Value& array, std::string_view key) {
  return setValue(array, key);
}
Value NSConfig::readArrarWithKey(std::string_view key) {
  return readValueWithKey(key);
}

bool NSConfig::setCacheValue(const Value& value, std::string_view key, NSErrorPtr* error) {
  return setCacheValue(value, key, kCacheConfigStoreName, error);
}
Value NSConfig::readCacheValueWithKey(std::string_view key) {
  return readCacheValueWithKey(key, kCacheConfigStoreName);
}
bool NSConfig::setCacheArray(const Value& array, std::string_view key) {
  return setCacheValue(array, key);
}
Value NSConfig::readCacheArrarWithKey(std::string_view key) {
  return readCacheValueWithKey(key);
}

bool NSConfig::removeCacheValuesWithPrefix(std::string_view prefix, NSErrorPtr* error) {
  if (prefix.empty()) return true;
  std::string path = getCacheConfigPathUnchecked(kCacheConfigStoreName);
  std::lock_guard<std::recursive_mutex> guard(fileLock(path));
  auto store = loadStore(path, false);
  if (!store) return true;
  std::vector<std::pair<std::string, Value>> removed;
  for (const auto& key : store->allKeys())
    if (key.starts_with(prefix)) removed.emplace_back(key, Value());
  if (removed.empty()) return true;
  for (const auto& [key, nothing] : removed) store->removeObjectForKey(key);
  return writeStore(path, store, false, std::move(removed), error);
}

ValueDictionary NSConfig::readCacheValuesWithPrefix(std::string_view prefix) {
  return readCacheValuesWithPrefix(prefix, kCacheConfigStoreName);
}

ValueDictionary NSConfig::readCacheValuesWithPrefix(std::string_view prefix,
                                                    std::string_view name) {
  auto found = makeDictionary();
  std::string path = getCacheConfigPathUnchecked(name);
  std::lock_guard<std::recursive_mutex> guard(fileLock(path));
  auto store = loadStore(path, false);
  if (!store) return found;
  for (const auto& key : store->allKeys())
    if (key.starts_with(prefix)) found->setObject(store->objectForKey(key), key);
  return found;
}

bool NSConfig::setCacheTempValue(const Value& value, std::string_view key) {
  return setCacheValue(value, std::string(key) + "_temp");
}
Value NSConfig::readCacheTempValueWithKey(std::string_view key) {
  return readCacheValueWithKey(std::string(key) + "_temp");
}
bool NSConfig::setCacheValueFormTemp(std::string_view key) {
  std::string path = getCacheConfigPath(kCacheConfigStoreName);
  std::lock_guard<std::recursive_mutex> guard(fileLock(path));
  Value staged = readKey(path, std::string(key) + "_temp");
  if (staged.isNil()) return false;
  return writeKey(path, key, staged);
}

bool NSConfig::setCacheValue(const Value& value, std::string_view key, std::string_view name,
                             NSErrorPtr* error) {
  // A store this makes is written once, whole, with the value.  (Unlike the path getter, the
  // store's readers and writers make no empty file first.)
  return writeKey(getCacheConfigPathUnchecked(name), key, value, false, error);
}
Value NSConfig::readCacheValueWithKey(std::string_view key, std::string_view name) {
  // A store not made yet reads as the empty one it would be made as.
  return readKey(getCacheConfigPathUnchecked(name), key);
}
bool NSConfig::setDicValue(const Value& value, std::string_view key, std::string_view name) {
  return setCacheValue(value, key, name);
}
Value NSConfig::readDicWrithKey(std::string_view key, std::string_view name) {
  return readCacheValueWithKey(key, name);
}

std::recursive_mutex& NSConfig::storeLock(std::string_view name) {
  return fileLock(getCacheConfigPath(name));
}

bool NSConfig::setEncryptValue(const Value& value, std::string_view key) {
  if (value.isNil() || key.empty()) return false;
  std::string text = value.description();
  if (text.empty()) return setValue(Value(""), key);
  return setValue(Value(NSDesEncrypt::tripleDES(text, true)), key);
}

Value NSConfig::readEncryptValueWithKey(std::string_view key) {
  if (key.empty()) return Value();
  Value stored = readValueWithKey(key);
  if (!stored.isString()) return stored;
  return Value(NSDesEncrypt::tripleDES(stored.string(), false));
}

Value NSConfig::readMainValueWithKey(std::string_view key) {
  struct Read {
    std::string path;
    ValueDictionary values;
  };
  static std::mutex lock;
  // Read again in the next start of the process's state, whose bundle may be another.
  static ProcessState::Slot<Read> read;
  std::string path = bundleConfigPath();
  std::lock_guard<std::mutex> guard(lock);
  // The bundle file is read-only: read it once per bundle location.
  Read& r = *read;
  if (!r.values || path != r.path) {
    r.values = dictionaryWithContentsOfFile(path);
    r.path = path;
  }
  return r.values ? r.values->objectForKey(key) : Value();
}

bool NSConfig::cleanLocalData() {
  bool written = true;
  for (std::string_view key : {kMsgTextKey, kMsgWeiboIdKey, kMsgSelectAllKey})
    written = setValue(Value(""), key) && written;
  return written;
}

bool NSConfig::synchronize(NSErrorPtr* error) {
  std::vector<std::pair<std::string, bool>> stores;
  {
    std::lock_guard<std::mutex> held(unwrittenLock());
    for (const auto& [path, kept] : unwrittenChanges()) stores.emplace_back(path, kept.configList);
  }
  bool written = true;
  for (const auto& [path, configList] : stores) {
    std::lock_guard<std::recursive_mutex> guard(fileLock(path));
    // (another thread's write may have taken the changes meanwhile)
    if (!hasUnwritten(path)) continue;
    auto store = loadStore(path, configList);
    if (!store) continue;
    NSErrorPtr refused;
    if (writePropertyListToFile(Value(ValueDictionary(store)), path, true,
                                NSPropertyListFormat::XML, &refused)) {
      std::lock_guard<std::mutex> held(unwrittenLock());
      unwrittenChanges().erase(path);
    } else {
      if (written && error) *error = refused;
      written = false;
    }
  }
  return written;
}

std::string NSConfig::getServerUserRecordName(std::string_view className) {
  static const std::pair<std::string_view, std::string_view> names[] = {
      {"MasterViewController", "MainView"},
      {"ChannelViewController", "ChannelView"},
      {"FullArticleViewController", "FullArticleView"},
      {"OriginalReadViewController", "OriginalReadView"},
      {"UIContentView", "UIContentView"},
      {"UIMsgViewCtrl", "UICommentOrRetweenView"},
      {"UIInsertTopicViewCtrl", "UIInsertTopicView"},
      {"UIFriendListViewCtrl", "UIFriendListView"},
      {"UITabWriteViewCtrl", "WriteView"},
      {"UIReAcoundViewCtrl", "UIReAcoundView"},
      {"SuggestionUserStatusesController", "SuggestionUserStatuses"},
      {"UISetupViewController", "UISetupView"},
      {"UIBackGrounViewController", "UIBackGrounView"},
      {"UIAccountViewController", "UIAccountView"},
      {"WebViewCtrl", "WebView"},
      {"UIHelpViewController", "UIHelpView"},
      {"UIMoreAboutViewController", "UIMoreAboutView"},
      {"UIChannelModifyView", "GetUserInfoView"},
      {"UIInfoViewCtrl", "UserInfoView"},
      {"UISeminarToolViewCtrl", "SeminarView"},
      {"UISActivityView", "UISActivityView"},
      {"UISeminiarWriteViewCtrl", "UISeminiarWriteView"},
      {"UISQuestionView", "UISQuestionView"},
      {"UISPreordainView", "UISPreordainView"},
  };
  for (const auto& [cls, page] : names)
    if (className == cls) return std::string(page);
  return std::string(className);
}
