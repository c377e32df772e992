// Reading an upload's header through the decoders the app's pictures go through (libjpeg,
// libpng, giflib).  libjpeg and libpng report errors by calling back, and the callbacks jump out
// of the decoder: between each setjmp and its jump no object has a destructor.
#include "server/UploadedPicture.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>
// clang-format off
#include <jpeglib.h>
// clang-format on
#include <gif_lib.h>
#include <png.h>
#include <setjmp.h>

#include <cstring>
#include <memory>

namespace zept::server {

namespace {

struct PictureSize {
  bool read = false;
  uint32_t width = 0, height = 0;
};

// ---- JPEG -------------------------------------------------------------------------------------

struct JPEGErrors {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

extern "C" void jpegFailed(j_common_ptr cinfo) {
  longjmp(reinterpret_cast<JPEGErrors*>(cinfo->err)->jump, 1);
}

// Warnings (a stream cut short, odd markers) are for a decoder's log, not the server's.
extern "C" void jpegSaysNothing(j_common_ptr) {}

PictureSize jpegSize(FILE* in) {
  jpeg_decompress_struct cinfo;
  JPEGErrors errors;
  cinfo.err = jpeg_std_error(&errors.pub);
  errors.pub.error_exit = jpegFailed;
  errors.pub.output_message = jpegSaysNothing;
  PictureSize size;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return {};
  }
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, in);
  // Every marker up to the first scan's: tables, frame and scan headers (an image is required).
  if (jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK)
    size = {true, cinfo.image_width, cinfo.image_height};
  jpeg_destroy_decompress(&cinfo);
  return size;
}

// ---- PNG --------------------------------------------------------------------------------------

extern "C" void pngFailed(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}
extern "C" void pngSaysNothing(png_structp, png_const_charp) {}

PictureSize pngSize(FILE* in) {
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFailed, pngSaysNothing);
  if (!png) return {};
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return {};
  }
  PictureSize size;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return {};
  }
  png_init_io(png, in);
  // The signature, the header and every chunk up to the data, each with its checksum.
  png_read_info(png, info);
  size = {true, png_get_image_width(png, info), png_get_image_height(png, info)};
  png_destroy_read_struct(&png, &info, nullptr);
  return size;
}

// ---- GIF --------------------------------------------------------------------------------------

extern "C" int gifRead(GifFileType* gif, GifByteType* bytes, int length) {
  return static_cast<int>(
      std::fread(bytes, 1, static_cast<size_t>(length), static_cast<FILE*>(gif->UserData)));
}

// The screen, then the records up to the first image's descriptor: a GIF with no image shows
// nothing.
PictureSize gifSize(FILE* in) {
  int error = 0;
  GifFileType* gif = DGifOpen(in, gifRead, &error);
  if (!gif) return {};
  PictureSize size;
  for (bool reading = true; reading;) {
    GifRecordType record;
    if (DGifGetRecordType(gif, &record) != GIF_OK) break;
    if (record == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) == GIF_OK && gif->Image.Width > 0 && gif->Image.Height > 0 &&
          gif->SWidth > 0 && gif->SHeight > 0)
        size = {true, uint32_t(gif->SWidth), uint32_t(gif->SHeight)};
      reading = false;
    } else if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) != GIF_OK) break;
      while (block && (reading = DGifGetExtensionNext(gif, &block) == GIF_OK)) {
      }
    } else {
      reading = false;  // the end, or a record no GIF has
    }
  }
  DGifCloseFile(gif, &error);
  return size;
}

enum class Magic { JPEG, PNG, GIF, None };

Magic magicOf(std::string_view bytes) {
  if (bytes.size() >= 3 && std::memcmp(bytes.data(), "\xFF\xD8\xFF", 3) == 0) return Magic::JPEG;
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), "\x89PNG\r\n\x1A\n", 8) == 0)
    return Magic::PNG;
  if (bytes.size() >= 6 && (bytes.substr(0, 6) == "GIF87a" || bytes.substr(0, 6) == "GIF89a"))
    return Magic::GIF;
  return Magic::None;
}

struct ClosedFile {
  void operator()(FILE* f) const { std::fclose(f); }
};

}  // namespace

PictureVerdict checkPicture(const RecordedRequest::FilePart& part) {
  std::unique_ptr<FILE, ClosedFile> in(
      !part.spooled.empty() ? std::fopen(part.spooled.c_str(), "rb")
      : part.content.empty()
          ? nullptr
          : fmemopen(const_cast<char*>(part.content.data()), part.content.size(), "rb"));
  if (!in) return PictureVerdict::NotAPicture;
  char head[8] = {};
  const size_t got = std::fread(head, 1, sizeof head, in.get());
  std::rewind(in.get());
  const Magic magic = magicOf(std::string_view(head, got));
  PictureSize size;
  switch (magic) {
    case Magic::JPEG:
      size = jpegSize(in.get());
      break;
    case Magic::PNG:
      size = pngSize(in.get());
      break;
    case Magic::GIF:
      size = gifSize(in.get());
      break;
    case Magic::None:
      break;
  }
  if (!size.read || size.width == 0 || size.height == 0) return PictureVerdict::NotAPicture;
  if (size.width > kLongestPictureSide || size.height > kLongestPictureSide ||
      uint64_t(size.width) * size.height > kMostPicturePixels)
    return PictureVerdict::TooLarge;
  return magic == Magic::JPEG  ? PictureVerdict::JPEG
         : magic == Magic::PNG ? PictureVerdict::PNG
                               : PictureVerdict::GIF;
}

std::string_view pictureRefusal(PictureVerdict verdict) {
  switch (verdict) {
    case PictureVerdict::NotAPicture:
      return "图片格式不支持，请上传JPEG、PNG或GIF图片";
    case PictureVerdict::TooLarge:
      return "图片尺寸过大";
    default:
      return {};
  }
}

const char* pictureContentType(std::string_view bytes) {
  switch (magicOf(bytes)) {
    case Magic::JPEG:
      return "image/jpeg";
    case Magic::PNG:
      return "image/png";
    case Magic::GIF:
      return "image/gif";
    case Magic::None:
      break;
  }
  return "application/octet-stream";
}

ServerReply pictureReply(std::string bytes, std::string_view type) {
  ServerReply reply;
  reply.contentType = std::string(type);
  reply.body = std::move(bytes);
  reply.headers.emplace_back("X-Content-Type-Options", "nosniff");
  return reply;
}

ServerReply uploadedPictureReply(std::string bytes) {
  const char* type = pictureContentType(bytes);
  return pictureReply(std::move(bytes), type);
}

}  // namespace zept::server
