/*
 * Keeps response bodies on disk and decoded images in memory for URLs, along with ETags and
 * temporary URLs. Each named cache owns a folder under the caches directory with an "etag"
 * subfolder; a body's file is named by the MD5 of its URL or key, and its age is measured from the
 * file's modification date, so invalidating a file means backdating it. Images live in
 * imageCache_, keyed by URL string, with imageSortedList_ recording insertion order from oldest to
 * newest and totalPixelCount_ tracking the sum of their pixels; storeImage evicts from the front
 * once maxPixelCount_ is exceeded. A shared cache and one cache per name are created on demand in
 * process-state slots, and every cache drops its in-memory images on a memory warning.
 */
#include "uilib/network/ULURLCache.h"

#include <filesystem>
#include <limits>

#include "Foundation/NSFileManager.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSString.h"
#include "Foundation/NSURL.h"
#include "Foundation/ProcessState.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIImage.h"
#include "uilib/core/NSData+ULCategory.h"
#include "uilib/core/ULGlobal.h"

namespace {

// Infinite age: a date that lies in the past always passes the `<= expires` check, so reads with
// this value ignore age.
constexpr double kAnyAge = std::numeric_limits<double>::infinity();
// Images at or above this width×height, such as 600×400 = 240000, are stored in memory only when
// forced.
constexpr unsigned long long kLargeImagePixels = 240000;

// The caches hold their folders' paths, which lie in the app's home of the time: a restart of
// the process's state lets them go.
std::shared_ptr<ULURLCache>& sharedSlot() {
  static ProcessState::Slot<std::shared_ptr<ULURLCache>> cache;
  return *cache;
}

std::map<std::string, std::shared_ptr<ULURLCache>, std::less<>>& namedCaches() {
  static ProcessState::Slot<std::map<std::string, std::shared_ptr<ULURLCache>, std::less<>>> caches;
  return *caches;
}

// The running number of temporary URLs, from 0 at each start of the process's state.  Main
// thread only.
int& temporaryCount() {
  static ProcessState::Slot<int> count;
  return *count;
}

NSFileManager& files() {
  return NSFileManager::defaultManager();
}

bool fileExists(const std::string& path) {
  bool dir = false;
  // A directory at the path counts as missing, so every body check looks at regular files only.
  return files().fileExistsAtPath(path, &dir) && !dir;
}

// Moves a file, replacing whatever the destination held.
bool replaceWith(const std::string& source, const std::string& destination) {
  // The destination is removed first so the move replaces whatever file was there.
  if (files().fileExistsAtPath(destination)) files().removeItemAtPath(destination);
  return files().moveItemAtPath(source, destination);
}

}  // namespace

// ---- class operations

std::shared_ptr<ULURLCache> ULURLCache::sharedCache() {
  auto& cache = sharedSlot();
  // Created lazily on the first call; setSharedCache can replace it, including with nullptr, which
  // causes a fresh cache to be made on the next call.
  if (!cache) cache = initWithName("ULKit");
  return cache;
}

void ULURLCache::setSharedCache(std::shared_ptr<ULURLCache> cache) {
  sharedSlot() = std::move(cache);
}

std::shared_ptr<ULURLCache> ULURLCache::cacheWithName(std::string_view name) {
  auto& caches = namedCaches();
  auto it = caches.find(name);
  // One cache per name for as long as the process state lasts; a later call with the same name
  // returns the stored instance.
  if (it != caches.end()) return it->second;
  auto cache = initWithName(name);
  caches.emplace(std::string(name), cache);
  return cache;
}

std::shared_ptr<ULURLCache> ULURLCache::initWithName(std::string_view name) {
  auto cache = std::make_shared<ULURLCache>(Private{}, name);
  // The selector holds the cache only weakly, so being registered for the notification does not
  // keep the cache alive.
  NSNotificationCenter::defaultCenter()->addObserver(
      cache,
      selector(std::weak_ptr<ULURLCache>(cache), &ULURLCache::didReceiveMemoryWarning,
               "didReceiveMemoryWarning:"),
      UIApplicationDidReceiveMemoryWarningNotification);
  return cache;
}

ULURLCache::ULURLCache(Private, std::string_view name)
    : name_(name), cachePath_(cachePathWithName(name)) {}

std::string ULURLCache::cachePathWithName(std::string_view name) {
  std::string path = stringByAppendingPathComponent(NSCachesDirectory(), name);
  // Both the body folder and its ETag subfolder are created at construction, so writes never have
  // to create them.
  createPathIfNecessary(path);
  createPathIfNecessary(stringByAppendingPathComponent(path, "etag"));
  return path;
}

bool ULURLCache::createPathIfNecessary(std::string_view path) {
  if (files().fileExistsAtPath(path)) return true;
  return files().createDirectoryAtPath(path, true);
}

std::string ULURLCache::doubleImageURLPath(std::string_view url) {
  // An empty URL, or one starting with '.', is returned unchanged.
  if (url.empty() || url.front() == '.') return std::string(url);
  // Only the last name of the path is touched, so "scheme://" keeps its slashes.
  size_t slash = url.rfind('/');
  size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  size_t dot = url.rfind('.');
  if (dot == std::string_view::npos || dot <= nameStart) return std::string(url) + "@2x";
  return std::string(url.substr(0, dot)) + "@2x" + std::string(url.substr(dot));
}

// ---- keys and paths

std::string ULURLCache::etagCachePath() const {
  return stringByAppendingPathComponent(cachePath_, "etag");
}

std::string ULURLCache::keyForURL(std::string_view url) const {
  // Keys are MD5 hashes, so different URLs map to fixed-length file names in one flat folder.
  return md5Hash(url);
}

std::string ULURLCache::cachePathForURL(std::string_view url) const {
  return cachePathForKey(keyForURL(url));
}

std::string ULURLCache::cachePathForKey(std::string_view key) const {
  return stringByAppendingPathComponent(cachePath_, key);
}

std::string ULURLCache::etagCachePathForKey(std::string_view key) const {
  return stringByAppendingPathComponent(etagCachePath(), key);
}

// ---- bodies on disk

std::optional<NSDateValue> ULURLCache::modificationDate(const std::string& path) const {
  Value date = files().attributesOfItemAtPath(path)[NSFileModificationDate];
  // A missing file or missing attribute yields no date, which the readers treat as a miss.
  if (!date.isDate()) return std::nullopt;
  return NSDateValue{date.dateSeconds()};
}

void ULURLCache::touch(const std::string& path, NSDateValue date) const {
  files().setAttributes(Value::dictionaryOf({{std::string(NSFileModificationDate), Value(date)}}),
                        path);
}

bool ULURLCache::hasDataForURL(std::string_view url) const {
  return fileExists(cachePathForURL(url));
}

bool ULURLCache::hasDataForKey(std::string_view key, double expires) const {
  std::string path = cachePathForKey(key);
  if (!fileExists(path)) return false;
  auto date = modificationDate(path);
  // The age is the negated interval since now: a file written 100 s ago fails when expires is 60
  // and passes when expires is 120.
  return date && -NSDate::timeIntervalSinceNow(*date) <= expires;
}

std::optional<std::string> ULURLCache::dataForURL(std::string_view url) const {
  return dataForURL(url, kAnyAge, nullptr);
}

std::optional<std::string> ULURLCache::dataForURL(std::string_view url, double expires,
                                                  std::optional<NSDateValue>* timestamp) const {
  return dataForKey(keyForURL(url), expires, timestamp);
}

std::optional<std::string> ULURLCache::dataForKey(std::string_view key, double expires,
                                                  std::optional<NSDateValue>* timestamp) const {
  std::string path = cachePathForKey(key);
  if (!fileExists(path)) return std::nullopt;
  auto date = modificationDate(path);
  if (!date || -NSDate::timeIntervalSinceNow(*date) > expires) return std::nullopt;
  auto data = dataWithContentsOfFile(path);
  // The timestamp is written only on a successful read and is left as it was on a miss.
  if (data && timestamp) *timestamp = date;
  return data;
}

void ULURLCache::storeDataForURL(std::string_view data, std::string_view url) {
  storeDataForKey(data, keyForURL(url));
}

void ULURLCache::storeDataForKey(std::string_view data, std::string_view key) {
  // With the disk cache disabled nothing is written, while reads still return files written
  // earlier.
  if (disableDiskCache_) return;
  std::string path = cachePathForKey(key);
  // Dated by the process clock, which every reader of the age compares with.
  if (writeToFile(path, data, true)) touch(path, NSDate::date());
}

void ULURLCache::removeKey(std::string_view key) {
  std::string path = cachePathForKey(key);
  if (fileExists(path)) files().removeItemAtPath(path);
}

void ULURLCache::invalidateURL(std::string_view url) {
  invalidateKey(keyForURL(url));
}

void ULURLCache::invalidateKey(std::string_view key) {
  std::string path = cachePathForKey(key);
  // Backdating by invalidationAge_ keeps the file but makes it look old, so reads with a shorter
  // expiry miss while reads with kAnyAge still find it.
  if (fileExists(path)) touch(path, NSDate::dateWithTimeIntervalSinceNow(-invalidationAge_));
}

void ULURLCache::invalidateAll() {
  NSDateValue old = NSDate::dateWithTimeIntervalSinceNow(-invalidationAge_);
  std::error_code ec;
  // Walks recursively, so ETag files are backdated as well; an error from the iterator ends the
  // walk quietly.
  for (std::filesystem::recursive_directory_iterator it(cachePath_, ec), end; !ec && it != end;
       it.increment(ec))
    touch(it->path().string(), old);
}

// ---- ETags

std::optional<std::string> ULURLCache::etagForKey(std::string_view key) const {
  auto bytes = dataWithContentsOfFile(etagCachePathForKey(key));
  // Bytes that are not valid UTF-8 are treated as if no ETag had been stored.
  if (!bytes || !isValidUTF8(*bytes)) return std::nullopt;
  return bytes;
}

void ULURLCache::storeEtagForKey(std::string_view etag, std::string_view key) {
  writeToFile(etagCachePathForKey(key), etag, true);
}

// ---- images in memory

unsigned long long ULURLCache::pixelsOf(const std::shared_ptr<UIImage>& image) {
  CGSize size = image->size();
  double pixels = size.width * size.height;
  // A zero or negative area counts as 0 pixels.
  return pixels > 0 ? (unsigned long long)pixels : 0;
}

std::shared_ptr<UIImage> ULURLCache::imageForURL(std::string_view url, bool fromDisk) {
  if (auto it = imageCache_.find(std::string(url)); it != imageCache_.end()) return it->second;
  if (!fromDisk) return nullptr;
  std::shared_ptr<UIImage> image;
  if (ULHasBundleScheme(url))
    image = loadImageFromBundle(url);
  else if (ULHasDocumentsScheme(url))
    image = loadImageFromDocuments(url);
  // An image loaded from the bundle or documents is added to memory through storeImage, so the
  // size limits apply to it.
  if (image) storeImage(image, url);
  return image;
}

bool ULURLCache::hasImageForURL(std::string_view url, bool fromDisk) const {
  if (imageCache_.count(std::string(url))) return true;
  if (!fromDisk) return false;
  if (ULHasBundleScheme(url))
    return imageExistsFromBundle(url) || imageExistsFromBundle(doubleImageURLPath(url));
  if (ULHasDocumentsScheme(url))
    return imageExistsFromDocuments(url) || imageExistsFromDocuments(doubleImageURLPath(url));
  return false;
}

void ULURLCache::storeImage(const std::shared_ptr<UIImage>& image, std::string_view url,
                            bool force) {
  if (!image) return;
  if (!force && disableImageCache_) return;
  unsigned long long pixels = pixelsOf(image);
  if (!force && pixels >= kLargeImagePixels) return;
  std::string key(url);
  // Replacing a URL removes the old image's pixels (clamped so the total never goes below 0) and
  // its place in the order, so the URL moves to the end as the newest.
  if (auto it = imageCache_.find(key); it != imageCache_.end()) {
    unsigned long long held = pixelsOf(it->second);
    totalPixelCount_ -= std::min(held, totalPixelCount_);
    std::erase(imageSortedList_, key);
    imageCache_.erase(it);
  }
  totalPixelCount_ += pixels;
  // A max of 0 means no limit; eviction runs before the new key is added to the list, so the image
  // being stored is never evicted by its own store.
  if (maxPixelCount_ && totalPixelCount_ > maxPixelCount_) expireImagesFromMemory();
  imageSortedList_.push_back(key);
  imageCache_[key] = image;
}

void ULURLCache::removeURL(std::string_view url, bool fromDisk) {
  std::string key(url);
  // The order list is cleaned even when no image is held for the URL.
  std::erase(imageSortedList_, key);
  if (auto it = imageCache_.find(key); it != imageCache_.end()) {
    totalPixelCount_ -= std::min(pixelsOf(it->second), totalPixelCount_);
    imageCache_.erase(it);
  }
  if (fromDisk) removeKey(keyForURL(url));
}

void ULURLCache::removeAll(bool fromDisk) {
  imageCache_.clear();
  imageSortedList_.clear();
  totalPixelCount_ = 0;
  if (fromDisk) {
    // Deletes the whole folder, bodies and ETags together, then recreates it empty.
    if (files().fileExistsAtPath(cachePath_)) files().removeItemAtPath(cachePath_);
    createPathIfNecessary(cachePath_);
    // The ETag folder comes back too, or the ETags written meanwhile would be lost.
    createPathIfNecessary(etagCachePath());
  }
}

void ULURLCache::expireImagesFromMemory() {
  while (!imageSortedList_.empty()) {
    // The front holds the oldest entry, because storeImage and moveDataForURL append at the back.
    std::string oldest = imageSortedList_.front();
    imageSortedList_.erase(imageSortedList_.begin());
    if (auto it = imageCache_.find(oldest); it != imageCache_.end()) {
      totalPixelCount_ -= std::min(pixelsOf(it->second), totalPixelCount_);
      imageCache_.erase(it);
    }
    // Stops as soon as the total fits: with max 100000, total 130000 and an oldest image of 50000,
    // one eviction leaves 80000 and the loop ends.
    if (totalPixelCount_ <= maxPixelCount_) break;
  }
}

// ---- local files

bool ULURLCache::imageExistsFromBundle(std::string_view url) const {
  // Drops the URL's first 9 characters before building the resource path; a shorter URL is
  // reported missing.
  return url.size() >= 9 && fileExists(ULBundleResourcePath(url.substr(9)));
}

bool ULURLCache::imageExistsFromDocuments(std::string_view url) const {
  // Drops the URL's first 12 characters before building the resource path; a shorter URL is
  // reported missing.
  return url.size() >= 12 && fileExists(ULDocumentsResourcePath(url.substr(12)));
}

std::shared_ptr<UIImage> ULURLCache::loadImageFromBundle(std::string_view url) const {
  if (url.size() < 9) return nullptr;
  // The image loader picks a "@2x" file itself on a high-resolution screen.
  return UIImage::imageWithContentsOfFile(ULBundleResourcePath(url.substr(9)));
}

std::shared_ptr<UIImage> ULURLCache::loadImageFromDocuments(std::string_view url) const {
  if (url.size() < 12) return nullptr;
  auto bytes = dataWithContentsOfFile(ULDocumentsResourcePath(url.substr(12)));
  // Unreadable files and bytes that do not decode both yield nullptr.
  return bytes ? UIImage::imageWithData(*bytes) : nullptr;
}

// ---- temporary URLs

std::string ULURLCache::createTemporaryURL() {
  // Produces "temp:0", "temp:1", … and the counter starts again at 0 with each new process state.
  return "temp:" + std::to_string(temporaryCount()++);
}

std::string ULURLCache::createUniqueTemporaryURL() {
  std::string url = createTemporaryURL();
  while (files().fileExistsAtPath(cachePathForURL(url))) url = createTemporaryURL();
  return url;
}

std::string ULURLCache::storeTemporaryData(std::string_view data) {
  std::string url = createUniqueTemporaryURL();
  storeDataForURL(data, url);
  return url;
}

std::optional<std::string> ULURLCache::storeTemporaryFile(std::string_view fileURL) {
  auto url = NSURL::URLWithString(fileURL);
  // Only file URLs that point to an existing regular file are accepted; anything else, or a failed
  // move, returns nullopt.
  if (!url || !url->isFileURL()) return std::nullopt;
  std::string path = url->path();
  if (!fileExists(path)) return std::nullopt;
  std::string temporary = createUniqueTemporaryURL();
  // The file is moved, not copied, so the original path no longer holds it afterwards.
  if (!replaceWith(path, cachePathForURL(temporary))) return std::nullopt;
  return temporary;
}

std::string ULURLCache::storeTemporaryImage(const std::shared_ptr<UIImage>& image, bool) {
  std::string url = createUniqueTemporaryURL();
  // Forced, so even a large image or a disabled image cache keeps it in memory; the PNG copy on
  // disk is written only if encoding succeeds.
  storeImage(image, url, true);
  if (auto png = UIImagePNGRepresentation(image)) storeDataForURL(*png, url);
  return url;
}

void ULURLCache::moveDataForURL(std::string_view oldURL, std::string_view newURL) {
  if (auto image = imageForURL(oldURL)) {
    removeURL(oldURL, false);
    std::string newKey(newURL);
    // An image already held under the new URL has its pixels and list entry removed before it is
    // overwritten, which keeps the total equal to the sum of the held images.
    if (auto held = imageCache_.find(newKey); held != imageCache_.end()) {
      totalPixelCount_ -= std::min(pixelsOf(held->second), totalPixelCount_);
      std::erase(imageSortedList_, newKey);
    }
    totalPixelCount_ += pixelsOf(image);
    imageSortedList_.push_back(newKey);
    imageCache_[newKey] = image;
  }
  std::string oldPath = cachePathForURL(oldURL);
  // The body on disk follows the image; if no old file exists, any file under the new URL is left
  // untouched.
  if (fileExists(oldPath)) replaceWith(oldPath, cachePathForURL(newURL));
}

void ULURLCache::moveDataFromPath(std::string_view path, std::string_view newURL) {
  std::string source(path);
  if (fileExists(source)) replaceWith(source, cachePathForURL(newURL));
}

std::string ULURLCache::moveDataFromPathToTemporaryURL(std::string_view path) {
  std::string url = createUniqueTemporaryURL();
  moveDataFromPath(path, url);
  return url;
}

void ULURLCache::didReceiveMemoryWarning(const Value&) {
  // Only memory is cleared; bodies and ETags on disk survive the warning.
  removeAll(false);
}
