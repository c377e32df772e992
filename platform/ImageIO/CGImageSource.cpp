/*
 * Builds a picture source from bytes or a file by sniffing the format. A PNG with caching
 * explicitly off has only its header read, and its picture decodes itself on first use. Other PNGs
 * and JPEGs are decoded at once into still_. A GIF keeps a decoder in gif_ that composites frames
 * when asked. The count, image and property methods branch on whether gif_ is set.
 */
#include "ImageIO/CGImageSource.h"

#include <utility>

#include "Foundation/NSFileManager.h"
#include "Foundation/NSURL.h"
#include "ImageIO/ImageCodecs.h"

struct CGImageSource::Made : CGImageSource {};

CGImageSource::~CGImageSource() = default;

std::string_view CGImageSource::typeOfData(std::string_view data) {
  switch (imageio::sniff(data)) {
    case imageio::Format::PNG:
      return kUTTypePNG;
    case imageio::Format::JPEG:
      return kUTTypeJPEG;
    case imageio::Format::GIF:
      return kUTTypeGIF;
    case imageio::Format::Unknown:
      break;
  }
  return {};
}

CGImageSourceRef CGImageSource::createWithData(std::string data, const Value& options) {
  auto source = std::make_shared<Made>();
  source->dataSize_ = data.size();
  const imageio::Format format = imageio::sniff(data);
  const Value cacheNow = options.isNil() ? Value() : options[kCGImageSourceShouldCacheImmediately];
  // Only an explicit false defers decoding; a missing key or nil options decode at once.
  if (format == imageio::Format::PNG && !cacheNow.isNil() && !cacheNow.boolValue()) {
    const auto size = imageio::sizeOfPNG(data);
    // A PNG whose header gives no size is refused before any pixels are read.
    if (!size) return nullptr;
    source->type_ = std::string(kUTTypePNG);
    source->still_ = CGImage::createDecodedOnUse(
        size->width, size->height, !size->alpha, [data = std::move(data)]() -> cairo_surface_t* {
          auto still = imageio::decodePNG(data);
          return still ? std::exchange(still->surface.s, nullptr) : nullptr;
        });
    return source->still_ ? source : nullptr;
  }
  switch (format) {
    case imageio::Format::PNG:
    case imageio::Format::JPEG: {
      // data was not moved on this path, so sniffing again gives the format found above.
      bool png = imageio::sniff(data) == imageio::Format::PNG;
      auto still = png ? imageio::decodePNG(data) : imageio::decodeJPEG(data);
      if (!still) return nullptr;
      source->type_ = std::string(png ? kUTTypePNG : kUTTypeJPEG);
      source->still_ = CGImage::createWithSurface(still->surface.s);
      source->orientation_ = still->exifOrientation;
      if (!source->still_) return nullptr;
      return source;
    }
    case imageio::Format::GIF: {
      source->gif_ = imageio::GIFDecoder::open(data);
      if (!source->gif_) return nullptr;
      source->type_ = std::string(kUTTypeGIF);
      return source;
    }
    case imageio::Format::Unknown:
      break;
  }
  return nullptr;
}

CGImageSourceRef CGImageSource::createWithURL(const std::shared_ptr<NSURL>& url,
                                              const Value& options) {
  if (!url || !url->isFileURL()) return nullptr;
  auto bytes = dataWithContentsOfFile(url->path());
  if (!bytes) return nullptr;
  return createWithData(std::move(*bytes), options);
}

std::string_view CGImageSource::type() const {
  return type_;
}

size_t CGImageSource::count() const {
  return gif_ ? gif_->frameCount() : 1;
}

CGImageRef CGImageSource::createImageAtIndex(size_t index, const Value&) {
  // A still source hands out the same image each time, and only for index 0.
  if (!gif_) return index == 0 ? still_ : nullptr;
  // Compositing changes the decoder's canvas and its record of the last frame drawn, so calls are
  // serialized here.
  std::lock_guard lock(mutex_);
  imageio::Surface frame = gif_->composite(index);
  if (!frame) return nullptr;
  return CGImage::createWithSurface(frame.s);
}

Value CGImageSource::copyProperties(const Value&) const {
  Value props = Value::dictionaryOf({{std::string(kCGImagePropertyFileSize), Value(dataSize_)}});
  // A negative loop count means no looping extension was read, so the GIF dictionary is left out.
  if (gif_ && gif_->loopCount() >= 0) {
    props.dictionary()->setObject(Value::dictionaryOf({{std::string(kCGImagePropertyGIFLoopCount),
                                                        Value(gif_->loopCount())}}),
                                  kCGImagePropertyGIFDictionary);
  }
  return props;
}

Value CGImageSource::copyPropertiesAtIndex(size_t index, const Value&) const {
  if (index >= count()) return {};
  size_t w = gif_ ? gif_->width() : still_->width();
  size_t h = gif_ ? gif_->height() : still_->height();
  // GIF frames always report alpha. A still picture reports alpha unless its pixels skip the alpha
  // byte.
  bool alpha = gif_ || still_->alphaInfo() != kCGImageAlphaNoneSkipFirst;
  Value props = Value::dictionaryOf({{std::string(kCGImagePropertyPixelWidth), Value(w)},
                                     {std::string(kCGImagePropertyPixelHeight), Value(h)},
                                     {std::string(kCGImagePropertyHasAlpha), Value(alpha)}});
  if (type_ == kUTTypeJPEG)
    props.dictionary()->setObject(Value(orientation_), kCGImagePropertyOrientation);
  if (gif_) {
    double unclamped = gif_->delay(index);
    // A stored delay of 0 or 1 centisecond reports 0.1 s, and 2 centiseconds reports 0.02 s. The
    // raw value is kept as the unclamped delay.
    double delay = unclamped <= 0.01 ? 0.1 : unclamped;
    props.dictionary()->setObject(
        Value::dictionaryOf(
            {{std::string(kCGImagePropertyGIFDelayTime), Value(delay)},
             {std::string(kCGImagePropertyGIFUnclampedDelayTime), Value(unclamped)}}),
        kCGImagePropertyGIFDictionary);
  }
  return props;
}
