#include "UIKit/UIKeptPicture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "CoreGraphics/CGPixelLayout.h"
#include "CoreGraphics/CGSurfaceMemory.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/ProcessState.h"
#include "ImageIO/CGImageSource.h"

namespace {

// What a kept file starts with; the pixels follow it, rows of bytesPerRow bytes, as the
// picture's surface holds them.
struct KeptPictureHeader {
  char magic[8];
  uint64_t pngSize;
  uint64_t pngDigest;
  uint32_t width, height, bytesPerRow, bitmapInfo;
  uint64_t pixelBytes;
};
// Pictures of a screen's size (launch and help pictures, shown once if at all) are not kept:
// kept whole, the bundle's 2.8 MB of files would come to 61 MB of pixels.
constexpr uint64_t kMaxKeptPixelBytes = 256 * 1024;
// Changed whenever the decoder's pixels change, so that no file kept before is used.
constexpr char kKeptPictureMagic[8] = {'z', 'p', 'i', 'x', 'e', 'l', '1', '\0'};

constexpr std::string_view kPNGSignature = "\x89PNG\r\n\x1a\n";

uint32_t bigEndian32(const std::string& bytes, size_t at) {
  return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
         uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
}

std::string keptFolder() {
  return NSHomeDirectory() + "/SystemPictures";
}

// The header a kept file of the PNG's pixels carries (sizes left for the caller).
KeptPictureHeader stampOf(const std::string& png) {
  KeptPictureHeader h{};
  std::memcpy(h.magic, kKeptPictureMagic, sizeof h.magic);
  h.pngSize = png.size();
  // The standard library's hash: a build whose hash differs only misses the files kept before.
  h.pngDigest = std::hash<std::string_view>()(png);
  return h;
}

std::string keptPathOf(const KeptPictureHeader& stamp) {
  char name[48];
  std::snprintf(name, sizeof name, "/%016llx-%llu",
                static_cast<unsigned long long>(stamp.pngDigest),
                static_cast<unsigned long long>(stamp.pngSize));
  return keptFolder() + name;
}

cairo_format_t formatOf(bool opaque) {
  return opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
}

uint32_t bitmapInfoOf(bool opaque) {
  return (opaque ? kCGImageAlphaNoneSkipFirst : kCGImageAlphaPremultipliedFirst) |
         CGNativeByteOrder32();
}

// A kept file's descriptor with its header, when the header matches the PNG and the file's
// size; the caller closes it.
struct KeptFile {
  int fd = -1;
  KeptPictureHeader header{};
  bool opaque() const { return header.bitmapInfo == bitmapInfoOf(true); }
};

std::optional<KeptFile> openKept(const std::string& keptPath, const std::string& png,
                                 const KeptPictureHeader& stamp) {
  KeptFile file;
  file.fd = ::open(keptPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (file.fd < 0) return std::nullopt;
  struct stat st {};
  const KeptPictureHeader& h = file.header;
  // The sides must be the PNG's own (its IHDR chunk's), and the rows what the surface holds.
  if (::fstat(file.fd, &st) != 0 || ::pread(file.fd, &file.header, sizeof h, 0) != sizeof h ||
      std::memcmp(h.magic, stamp.magic, sizeof h.magic) != 0 || h.pngSize != stamp.pngSize ||
      h.pngDigest != stamp.pngDigest || h.width != bigEndian32(png, 16) ||
      h.height != bigEndian32(png, 20) || (!file.opaque() && h.bitmapInfo != bitmapInfoOf(false)) ||
      h.width == 0 || h.height == 0 || h.width > 32767 || h.height > 32767 ||
      int64_t(h.bytesPerRow) !=
          cairo_format_stride_for_width(formatOf(file.opaque()), int(h.width)) ||
      h.pixelBytes != uint64_t(h.bytesPerRow) * h.height || h.pixelBytes > kMaxKeptPixelBytes ||
      uint64_t(st.st_size) != sizeof h + h.pixelBytes) {
    ::close(file.fd);
    return std::nullopt;
  }
  return file;
}

// The kept pixels as a surface; nullptr where the file is missing or does not match.
cairo_surface_t* readKept(const std::string& keptPath, const std::string& png,
                          const KeptPictureHeader& stamp) {
  auto file = openKept(keptPath, png, stamp);
  if (!file) return nullptr;
  const KeptPictureHeader& h = file->header;
  cairo_surface_t* s = CGImageSurfaceCreate(formatOf(file->opaque()), int(h.width), int(h.height));
  const bool read = cairo_surface_status(s) == CAIRO_STATUS_SUCCESS &&
                    ::pread(file->fd, cairo_image_surface_get_data(s), h.pixelBytes, sizeof h) ==
                        ssize_t(h.pixelBytes);
  ::close(file->fd);
  if (!read) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  cairo_surface_mark_dirty(s);
  return s;
}

void keep(const std::string& keptPath, KeptPictureHeader h, cairo_surface_t* surface) {
  h.width = uint32_t(cairo_image_surface_get_width(surface));
  h.height = uint32_t(cairo_image_surface_get_height(surface));
  h.bytesPerRow = uint32_t(cairo_image_surface_get_stride(surface));
  h.bitmapInfo = bitmapInfoOf(cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24);
  h.pixelBytes = uint64_t(h.bytesPerRow) * h.height;
  if (h.pixelBytes > kMaxKeptPixelBytes) return;
  std::string file;
  file.reserve(sizeof h + h.pixelBytes);
  file.append(reinterpret_cast<const char*>(&h), sizeof h);
  file.append(reinterpret_cast<const char*>(cairo_image_surface_get_data(surface)), h.pixelBytes);
  ::mkdir(keptFolder().c_str(), 0700);
  // Not flushed: a kept file lost to a power cut is only decoded again.
  writeToFile(keptPath, file, true, nullptr, false);
}

// Decodes pictures that have no kept pixels yet on a thread of its own, one after another, as
// soon as they are made: a start that has nothing kept (the first, or the first after an update)
// would otherwise decode every picture it draws on the main thread as it draws it.  A picture
// drawn before its turn is decoded by the drawing thread (the image decodes once, under its
// lock); one already gone is skipped.  The thread ends when it has nothing left to do.
class BackgroundDecoder {
 public:
  static BackgroundDecoder& shared() {
    static BackgroundDecoder decoder;
    return decoder;
  }
  ~BackgroundDecoder() { stop(); }

  void decode(const CGImageRef& image) {
    forgetter_.arm();
    std::lock_guard lock(mutex_);
    waiting_.push_back(image);
    if (running_) return;
    if (thread_.joinable()) thread_.join();  // ended: it saw nothing left
    running_ = true;
    thread_ = std::thread([this] { run(); });
  }

 private:
  BackgroundDecoder() = default;

  void run() {
    std::unique_lock lock(mutex_);
    while (!waiting_.empty()) {
      CGImageRef image = waiting_.front().lock();
      waiting_.pop_front();
      if (!image) continue;
      lock.unlock();
      image->surface();
      image.reset();
      lock.lock();
    }
    running_ = false;
  }

  // What is waiting is dropped and the picture being decoded finished: nothing is decoded or
  // written for a start that is over (a restart, the process's end).
  void stop() {
    std::unique_lock lock(mutex_);
    waiting_.clear();
    std::thread ending = std::move(thread_);
    lock.unlock();
    // The thread says itself that it no longer runs, as it ends: one started meanwhile is left
    // running.
    if (ending.joinable()) ending.join();
  }

  std::mutex mutex_;
  std::deque<std::weak_ptr<const CGImage>> waiting_;
  bool running_ = false;
  std::thread thread_;
  ProcessState::Forgetter forgetter_{[this] { stop(); }};
};

}  // namespace

CGImageRef UIKeptPicture(const std::string& png) {
  if (png.size() < 24 || std::string_view(png).substr(0, 8) != kPNGSignature) return nullptr;
  const KeptPictureHeader stamp = stampOf(png);
  std::string keptPath = keptPathOf(stamp);
  size_t width = 0, height = 0;
  bool opaque = false;
  bool decodeNow = false;
  if (auto kept = openKept(keptPath, png, stamp)) {
    ::close(kept->fd);
    width = kept->header.width;
    height = kept->header.height;
    opaque = kept->opaque();
  } else {
    // The PNG's header checked now, as for any picture decoded on use.
    auto source = CGImageSource::createWithData(
        png,
        Value::dictionaryOf({{std::string(kCGImageSourceShouldCacheImmediately), Value(false)}}));
    CGImageRef sized = source ? source->createImageAtIndex(0) : nullptr;
    if (!sized) return nullptr;
    width = sized->width();
    height = sized->height();
    opaque = sized->alphaInfo() == kCGImageAlphaNoneSkipFirst;
    // Pixels of a screen's size are not kept: decoding them ahead would be lost on the many
    // starts that never show them.
    decodeNow = uint64_t(cairo_format_stride_for_width(formatOf(opaque), int(width))) * height <=
                kMaxKeptPixelBytes;
  }
  // Kept pixels are read when first drawn: many bundle pictures never show in a start.  Pixels
  // not kept yet are decoded ahead, off the drawing thread, and kept.
  CGImageRef picture = CGImage::createDecodedOnUse(
      width, height, opaque, [png, stamp, keptPath = std::move(keptPath)]() -> cairo_surface_t* {
        if (cairo_surface_t* kept = readKept(keptPath, png, stamp)) return kept;
        auto source = CGImageSource::createWithData(png);
        CGImageRef decoded = source ? source->createImageAtIndex(0) : nullptr;
        cairo_surface_t* surface = decoded ? decoded->surface() : nullptr;
        if (!surface) return nullptr;
        keep(keptPath, stamp, surface);
        return cairo_surface_reference(surface);
      });
  if (picture && decodeNow) BackgroundDecoder::shared().decode(picture);
  return picture;
}
