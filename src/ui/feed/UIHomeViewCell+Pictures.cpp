// The feed item view's pictures: the cache, downloads and their finish handlers, restarts and
// stops, the GIF badge, fitting pictures for display, and the link and name tests.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "Common/Additions/UIImage+Additions.h"
#include "Common/Additions/UIImage+Scale.h"
#include "CoreGraphics/CGColorSpace.h"
#include "CoreGraphics/CGImage.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSString.h"
#include "Foundation/NSURL.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "core/NSGlobe.h"
#include "core/UIFilePath.h"
#include "model/NSProduct.h"
#include "net/api/ClientRequest.h"
#include "net/http/HXHTTPRequest.h"
#include "ui/feed/UIHomeViewCell.h"
#include "ui/framework/UIButtonView.h"

namespace {

// Gives the cache file for a picture address, as UIFilePath maps it. An empty address has none, so
// every caller here treats it as not cached.
std::optional<std::string> cachePath(std::string_view address) {
  if (address.empty()) return std::nullopt;
  return UIFilePath::getImageWithPath(address, 0);
}

// A picture's list thumbnail as pressImage draws it, kept beside the picture so that a later
// start shows the row without decoding and scaling the picture again.  The file names the
// picture's size and a digest of its bytes (a picture downloaded again may differ) and the
// screen it was drawn for; a thumbnail that does not match them is drawn again.  Its pixels
// are kept as drawn, so the row looks the same.
struct KeptThumbnailHeader {
  // Compared byte for byte with kKeptThumbnailMagic. The whole header is written and read as raw
  // struct bytes, so the file's format is this struct's memory layout.
  char magic[8];
  uint64_t pictureSize;
  uint64_t pictureDigest;  // FNV-1a
  uint32_t doubled;        // drawn for a retina screen
  // These are zero in a fresh stamp. keepThumbnail fills them from the drawn image, and
  // readKeptThumbnail checks them against the pixel bytes that follow.
  uint32_t width, height, bitsPerPixel, bytesPerRow, bitmapInfo;
};
constexpr char kKeptThumbnailMagic[8] = {'z', 't', 'h', 'u', 'm', 'b', '2', '\0'};

// The header a thumbnail of the picture would carry now; nullopt when the picture is missing.
std::optional<KeptThumbnailHeader> keptThumbnailStamp(const std::string& picture) {
  // The whole picture is read to digest it, so each stamp costs one full read of the picture file.
  auto bytes = NSFileManager::defaultManager().contentsAtPath(picture);
  if (!bytes) return std::nullopt;
  KeptThumbnailHeader h{};
  std::memcpy(h.magic, kKeptThumbnailMagic, sizeof h.magic);
  h.pictureSize = bytes->size();
  uint64_t digest = 0xcbf29ce484222325ull;
  // FNV-1a over every byte: xor the byte in, then multiply by the 64-bit prime, starting from the
  // offset basis.
  for (unsigned char c : *bytes) digest = (digest ^ c) * 0x100000001b3ull;
  h.pictureDigest = digest;
  // A thumbnail drawn for one screen kind is never reused on the other.
  h.doubled = NSGlobe::getEngine()->isIphone4() ? 1 : 0;
  return h;
}

std::shared_ptr<UIImage> readKeptThumbnail(const std::string& picture,
                                           const KeptThumbnailHeader& stamp) {
  // Mapped, not read: the pixels stay in the file cache instead of fresh memory of their own
  // (the file is only ever replaced whole, by keepThumbnail's atomic write).
  auto file = CGDataProvider::createWithFilename(UIFilePath::keptThumbnailPath(picture));
  KeptThumbnailHeader h{};
  // A missing or short file, or any mismatch below, gives null, and cachedThumbnail then draws the
  // thumbnail again.
  if (!file || file->data().size() < sizeof h) return nullptr;
  std::memcpy(&h, file->data().data(), sizeof h);
  // Beyond the stamp, the pixels must be 32 bits each, rows must be at least 4 bytes per pixel,
  // and exactly bytesPerRow × height bytes must follow the header. For example, 50×38 at 200 bytes
  // per row needs 7600 bytes.
  if (std::memcmp(h.magic, stamp.magic, sizeof h.magic) != 0 ||
      h.pictureSize != stamp.pictureSize || h.pictureDigest != stamp.pictureDigest ||
      h.doubled != stamp.doubled || h.width == 0 || h.height == 0 || h.bitsPerPixel != 32 ||
      h.bytesPerRow < size_t(h.width) * 4 ||
      file->data().size() - sizeof h != size_t(h.bytesPerRow) * h.height)
    return nullptr;
  auto image = CGImage::create(h.width, h.height, 8, h.bitsPerPixel, h.bytesPerRow,
                               CGColorSpace::createDeviceRGB(), CGBitmapInfo(h.bitmapInfo),
                               CGDataProvider::createWithSubdata(file, sizeof h));
  return image ? UIImage::imageWithCGImage(image, 1) : nullptr;
}

// Keeps only bitmaps that readKeptThumbnail would accept back: scale 1, upright, with a colour
// space, not a mask, 8-bit components at 32 bits per pixel, and a provider holding exactly
// bytesPerRow × height bytes. Anything else is not kept and is drawn again next time.
void keepThumbnail(const std::string& picture, KeptThumbnailHeader stamp,
                   const std::shared_ptr<UIImage>& thumbnail) {
  CGImageRef image = thumbnail ? thumbnail->CGImage() : nullptr;
  if (!image || thumbnail->scale() != 1 ||
      thumbnail->imageOrientation() != UIImageOrientation::Up || !image->colorSpace() ||
      image->isMask() || image->bitsPerComponent() != 8 || image->bitsPerPixel() != 32)
    return;
  auto provider = image->dataProvider();
  if (!provider || provider->data().size() != image->bytesPerRow() * image->height()) return;
  // stamp is a copy, so filling these fields leaves the caller's stamp unchanged.
  stamp.width = uint32_t(image->width());
  stamp.height = uint32_t(image->height());
  stamp.bitsPerPixel = uint32_t(image->bitsPerPixel());
  stamp.bytesPerRow = uint32_t(image->bytesPerRow());
  stamp.bitmapInfo = uint32_t(image->bitmapInfo());
  // The header bytes come first and the pixel bytes after, in the order readKeptThumbnail reads
  // them.
  std::string file(reinterpret_cast<const char*>(&stamp), sizeof stamp);
  file += provider->data();
  writeToFile(UIFilePath::keptThumbnailPath(picture), file, true);
}

bool cacheFileExists(std::string_view address) {
  auto path = cachePath(address);
  return path && NSFileManager::defaultManager().fileExistsAtPath(*path);
}

std::shared_ptr<UIImage> imageOfFile(const std::string& path) {
  if (path.empty() || !NSFileManager::defaultManager().fileExistsAtPath(path)) return nullptr;
  return UIImage::imageWithContentsOfFile(path);
}

std::string destinationOf(const std::shared_ptr<HXHTTPRequest>& request) {
  // A null request gives an empty path, which imageOfFile turns into null, so the finish handlers
  // do nothing with it.
  return request ? request->downloadDestinationPath() : std::string();
}

// The allowed characters of links and names: ASCII letters and digits, "_" and "-".
bool inS(char16_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

// A text's UTF-16 units one at a time, decoded only as far as they are read: the checks below
// stop at the first unit they refuse, and a feed text cut at every "@" or link asks them once
// for each, so none may read the whole rest of the text.
class Units {
 public:
  explicit Units(std::string_view text) : text_(text) {}
  // The next unit, or none at the end of the text.
  std::optional<char16_t> next() {
    // low_ is zero when no low surrogate is pending; a low surrogate is never zero.
    if (low_) return std::exchange(low_, 0);
    if (at_ >= text_.size()) return std::nullopt;
    size_t length = 0;
    char32_t c = codePointAtByteOffset(text_, at_, &length);
    at_ += length;
    // Above U+FFFF the code point is split into a surrogate pair, high first. For example, U+1F600
    // gives 0xD83D now and 0xDE00 on the next call.
    if (c <= 0xFFFF) return char16_t(c);
    c -= 0x10000;
    low_ = char16_t(0xDC00 + (c & 0x3FF));
    return char16_t(0xD800 + (c >> 10));
  }

 private:
  std::string_view text_;
  size_t at_ = 0;
  char16_t low_ = 0;
};

}  // namespace

std::shared_ptr<UIImage> UIHomeViewCell::cachedImage(std::string_view address) {
  auto path = cachePath(address);
  return path ? imageOfFile(*path) : nullptr;
}

// Gives the 50-point list thumbnail of a cached picture: the kept copy while its stamp still
// matches, otherwise drawn by pressImage and kept. It is nullopt when the address is empty or the
// picture is missing or undecodable. A thumbnail that cannot be kept is still returned.
std::optional<std::shared_ptr<UIImage>> UIHomeViewCell::cachedThumbnail(std::string_view address) {
  auto path = cachePath(address);
  auto stamp = path ? keptThumbnailStamp(*path) : std::nullopt;
  if (!stamp) return std::nullopt;
  if (auto kept = readKeptThumbnail(*path, *stamp)) return kept;
  auto image = imageOfFile(*path);
  if (!image) return std::nullopt;
  auto pressed = pressImage(image);
  keepThumbnail(*path, *stamp, pressed);
  return pressed;
}

// Downloads asynchronously straight into the address's cache file, so a finished download is what
// cachedImage finds later. For an empty or unparsable address it starts nothing and returns null.
// Callers store the handle in a field that stopAllRequest cancels.
std::shared_ptr<HXHTTPRequest> UIHomeViewCell::startPictureDownload(
    std::string_view address,
    void (UIHomeViewCell::*handler)(const std::shared_ptr<HXHTTPRequest>&),
    std::string_view handlerName, bool withUserAgent) {
  auto path = cachePath(address);
  auto url = address.empty() ? nullptr : NSURL::URLWithString(address);
  if (!path || !url) return nullptr;
  auto request = HXHTTPRequest::requestWithURL(url);
  // The callback holds the cell weakly: a cell gone before the download ends gets no call.
  auto self = weakSelf<UIHomeViewCell>();
  request->setDidFinishSelector(
      Selector(std::string(handlerName), self, [self, handler](const Value& r) {
        if (auto s = self.lock()) ((*s).*handler)(r.object<HXHTTPRequest>());
      }));
  request->setDelegate(weakSelf<NSObject>());
  request->setTimeOutSeconds(kDownloadTimeOut);
  UIFilePath::makeSureFolderOf(*path);
  request->setDownloadDestinationPath(*path);
  if (withUserAgent) request->setUserAgent(std::string(ClientRequest::kUserAgent));
  request->startAsynchronous();
  return request;
}

void UIHomeViewCell::recordDownload(const std::string& path) {
  // Records only while needSave_ is set; stopAllRequest clears it.
  if (needSave_) UIFilePath::saveDownLoadPathRecode(path, 0, timeTampe_);
}

// Handles the head picture: it turns the downloaded file into the head image on imgView_. It
// always drops request_, even when the file could not be read.
void UIHomeViewCell::finish(const std::shared_ptr<HXHTTPRequest>& request) {
  std::string path = destinationOf(request);
  if (auto image = imageOfFile(path)) {
    auto pressed = ::pressHeadImage(image, path);
    if (pressed && imgView_) imgView_->setImage(getHeadImage(pressed));
  }
  request_.reset();
}

// Shared by picFinish and rePicFinish, where field is the member holding this download. An
// unreadable file returns at once, leaving field held. Otherwise the path is recorded, the
// delegate hears that the row at indexPath_ is ready, and field is cleared.
void UIHomeViewCell::pictureFinished(const std::shared_ptr<HXHTTPRequest>& request,
                                     std::shared_ptr<HXHTTPRequest>& field) {
  std::string path = destinationOf(request);
  if (!imageOfFile(path)) return;
  recordDownload(path);
  if (auto d = cellDelegate(); d && d->respondsToSelector("DownloadOver:"))
    d->DownloadOver(indexPath_);
  field.reset();
}

void UIHomeViewCell::picFinish(const std::shared_ptr<HXHTTPRequest>& request) {
  pictureFinished(request, picRequest_);
}

void UIHomeViewCell::rePicFinish(const std::shared_ptr<HXHTTPRequest>& request) {
  pictureFinished(request, rePicRequest_);
}

// Works like pictureFinished, but asks the delegate to refresh its detail view and matches the
// request against both picture fields.
void UIHomeViewCell::midpicFinish(const std::shared_ptr<HXHTTPRequest>& request) {
  std::string path = destinationOf(request);
  if (!imageOfFile(path)) return;
  recordDownload(path);
  if (auto d = cellDelegate(); d && d->respondsToSelector("refreshDetail")) d->refreshDetail();
  // Only the field of the download that finished: the other one runs on and reports itself.
  if (request == picRequest_) picRequest_.reset();
  if (request == rePicRequest_) rePicRequest_.reset();
}

// Does nothing while either picture download is still held; a product goes to
// reStartProductDownload instead.
void UIHomeViewCell::reStartDownload() {
  if (picRequest_ || rePicRequest_) return;
  if (std::dynamic_pointer_cast<NSProduct>(weiboitem_)) {
    reStartProductDownload();
    return;
  }
  auto item = status();
  if (!item) return;
  // Set before the empty test, so a status with no thumbnails still counts as started.
  isStartDownload_ = true;
  std::string own = item->thumbnailPic.str();
  std::string reposted = item->retweetedStatus ? item->retweetedStatus->thumbnailPic.str() : "";
  if (own.empty() && reposted.empty()) return;
  // Each thumbnail is fetched only when it is not cached. For example, a cached own picture and a
  // missing reposted one start just rePicRequest_.
  if (!own.empty() && !cacheFileExists(own))
    picRequest_ = startPictureDownload(own, &UIHomeViewCell::picFinish, "picFinish:", true);
  if (!reposted.empty() && !cacheFileExists(reposted))
    rePicRequest_ =
        startPictureDownload(reposted, &UIHomeViewCell::rePicFinish, "rePicFinish:", true);
}

void UIHomeViewCell::reStartProductDownload() {
  auto product = std::dynamic_pointer_cast<NSProduct>(weiboitem_);
  if (!product) return;
  isStartDownload_ = true;
  const std::string& address = product->imageSPath;
  if (!cacheFileExists(address) && !picRequest_)
    picRequest_ = startPictureDownload(address, &UIHomeViewCell::picFinish, "picFinish:", true);
}

// Detaches the cell from its item, delegate and downloads. Each picture request loses its delegate
// and fail selector before cancel, so the cancel has none left to call.
void UIHomeViewCell::stopAllRequest() {
  weiboitem_.reset();
  needSave_ = false;
  cellDelegate_.reset();
  for (auto* field : {&picRequest_, &rePicRequest_}) {
    if (auto& r = *field) {
      r->setDelegate({});
      r->setDidFailSelector(Selector());
      r->cancel();
      r.reset();
    }
  }
  if (request_) {
    request_->clearDelegatesAndCancel();
    request_.reset();
  }
}

// imageType caches the GIF test on the status: 0 untested, 1 GIF, 2 not GIF. An untested picture
// counts as a GIF when its address ends in ".gif" in any case, or its cached file starts with 'G'
// as a GIF signature does. Anything else, including a file not cached yet, is stored as 2 and
// never tested again.
void UIHomeViewCell::addGifIcon(std::string_view address, const std::shared_ptr<UIView>& button) {
  auto item = status();
  if (!item || !button) return;
  if (item->imageType == 2) return;
  if (item->imageType == 0) {
    std::string lower = lowercaseString(address);
    if (lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".gif") == 0) {
      item->imageType = 1;
    } else {
      auto path = cachePath(address);
      auto bytes = path ? NSFileManager::defaultManager().contentsAtPath(*path) : std::nullopt;
      if (bytes && !bytes->empty() && (*bytes)[0] == 'G') {
        item->imageType = 1;
      } else {
        item->imageType = 2;
        return;
      }
    }
  }
  CGSize size = button->bounds().size;
  // Places a 30-point badge in the button's bottom-right corner; on a 120×94 button it sits at
  // (90,64).
  auto badge = std::make_shared<UIImageView>(CGRectMake(size.width - 30, size.height - 30, 30, 30));
  badge->setImage(UIImage::imageNamed("gifIcon"));
  badge->setTag(kGifBadgeTag);
  button->addSubview(badge);
  button->bringSubviewToFront(badge);
}

// Fits the size inside maxWidth × maxHeight keeping its aspect, width first, and never enlarges
// it; it then doubles the size on iPhone 4-class screens. For example, 200×100 into 50×50 becomes
// 50×25, and 100×400 becomes 12.5×50, or 25×100 pixels when doubled.
std::shared_ptr<UIImage> UIHomeViewCell::processImage(const std::shared_ptr<UIImage>& image,
                                                      CGFloat maxWidth, CGFloat maxHeight) {
  if (!image) return nullptr;
  CGSize size = image->size();
  // The > 0 tests keep a zero side from being divided by.
  if (size.width > maxWidth && size.width > 0) {
    size.height = size.height * maxWidth / size.width;
    size.width = maxWidth;
  }
  if (size.height > maxHeight && size.height > 0) {
    size.width = size.width * maxHeight / size.height;
    size.height = maxHeight;
  }
  if (NSGlobe::getEngine()->isIphone4()) {
    size.width *= 2;
    size.height *= 2;
  }
  return scaleWithSize(image, size);
}

std::shared_ptr<UIImage> UIHomeViewCell::pressImage(const std::shared_ptr<UIImage>& image) {
  return processImage(image, 50, 50);
}

NSRange UIHomeViewCell::isHttpString(std::string_view text) {
  Units u(text);
  if (!u.next()) return NSMakeRange(NSNotFound, 0);
  size_t i = 0;
  while (auto c = u.next()) {
    ++i;
    if (!inS(*c) && *c != ':' && *c != '/' && *c != '.') return NSMakeRange(i, 1);
  }
  if (i == 0) return NSMakeRange(NSNotFound, 0);
  return NSMakeRange(i + 1, 1);
}

// Works like isHttpString, but units from 0x4E00 to 0x9FFE also pass, and a text whose units all
// pass gives NSNotFound.
NSRange UIHomeViewCell::isAtDrawString(std::string_view text) {
  Units u(text);
  if (!u.next()) return NSMakeRange(NSNotFound, 0);
  size_t i = 0;
  while (auto c = u.next()) {
    ++i;
    if (!inS(*c) && !(*c >= 0x4E00 && *c <= 0x9FFE)) return NSMakeRange(i, 1);
  }
  return NSMakeRange(NSNotFound, 0);
}

// Checks the first unit too. A refused first unit, or no refused unit at all, gives NSNotFound;
// otherwise it returns the first refused index, so "ab cd" gives 2.
NSRange UIHomeViewCell::isAtString(std::string_view text) {
  Units u(text);
  for (size_t i = 0; auto c = u.next(); ++i) {
    if (!inS(*c)) return i == 0 ? NSMakeRange(NSNotFound, 0) : NSMakeRange(i, 1);
  }
  return NSMakeRange(NSNotFound, 0);
}

bool UIHomeViewCell::isShortLink(std::string_view text) {
  std::string prefix = "http://" + std::string(ClientRequest::kPlatformShortLinkHost) + "/";
  if (text.size() < prefix.size() || text.substr(0, prefix.size()) != prefix) return false;
  std::string_view tail = text.substr(prefix.size());
  if (tail.size() < 5 || tail.size() > 8) return false;
  return std::all_of(tail.begin(), tail.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

// Gives the nth link of the main or repost text, taken from the view under that tag. It is nullopt
// when that view is not a UILinkTextSource, has no such link, or the link is not a short link.
std::optional<std::string> UIHomeViewCell::getHttpStr(bool reposted, int n) {
  auto source = std::dynamic_pointer_cast<UILinkTextSource>(
      viewWithTag(reposted ? kRepostTextTag : kTextTag));
  if (!source) return std::nullopt;
  auto link = source->getHttpStr(n);
  if (!link || !isShortLink(*link)) return std::nullopt;
  return link;
}
