/*
 * Sizes, creates, fills and deletes the GL textures that video frames are uploaded into.
 * formatSize gives each format's bits per pixel and palette bytes, from which VideoTextureByteSize
 * computes the buffer size. isCompressed picks out the paletted and PVRTC formats, which go
 * through glCompressedTexImage2D. A texture holds a CPU buffer only between VideoTextureAllocData
 * and VideoTextureUpload: creation uploads zeros to allocate GL storage, allocation gives a zeroed
 * buffer, and upload sends it and frees it.
 */
#include "ui/widgets/VideoTexture.h"

#include <algorithm>

namespace {

struct FormatSize {
  int bits, paletteBytes;
};

FormatSize formatSize(GLenum format) {
  // Paletted formats add one palette: 16 entries for 4-bit indices and 256 for 8-bit, each of 3, 4
  // or 2 bytes (e.g. 256 × 3 = 768). Unknown formats give 0, so their textures get no bytes.
  switch (format) {
    case GL_ALPHA:
    case GL_LUMINANCE:
      return {8, 0};
    case GL_RGB:
      return {24, 0};
    case GL_RGBA:
    case GL_BGRA:
      return {32, 0};
    case GL_LUMINANCE_ALPHA:
      return {16, 0};
    case GL_PALETTE4_RGB8_OES:
      return {4, 48};
    case GL_PALETTE4_RGBA8_OES:
      return {4, 64};
    case GL_PALETTE4_R5_G6_B5_OES:
    case GL_PALETTE4_RGBA4_OES:
    case GL_PALETTE4_RGB5_A1_OES:
      return {4, 32};
    case GL_PALETTE8_RGB8_OES:
      return {8, 768};
    case GL_PALETTE8_RGBA8_OES:
      return {8, 1024};
    case GL_PALETTE8_R5_G6_B5_OES:
    case GL_PALETTE8_RGBA4_OES:
    case GL_PALETTE8_RGB5_A1_OES:
      return {8, 512};
    case GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG:
    case GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG:
      return {4, 0};
    case GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG:
    case GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG:
      return {2, 0};
    default:
      return {0, 0};
  }
}

bool isCompressed(GLenum format) {
  return formatSize(format).paletteBytes > 0 || format == GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG ||
         format == GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG ||
         format == GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG ||
         format == GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG;
}

}  // namespace

int32_t VideoTextureByteSize(GLenum format, int32_t width, int32_t height, int32_t levels) {
  FormatSize f = formatSize(format);
  // For example, 256 × 256 in 2-bit PVRTC gives 2 × 65536 / 8 = 16384 bytes. The sum is kept in 64
  // bits and cut to 32 bits at the end.
  int64_t total = int64_t(f.bits) * width * height / 8 + f.paletteBytes;
  // Each further level halves both sides, never going below 1, and adds its own palette.
  for (int32_t i = 0; i < levels; ++i) {
    width = std::max(1, width / 2);
    height = std::max(1, height / 2);
    total += f.paletteBytes + int64_t(f.bits) * width * height / 8;
  }
  return int32_t(total);
}

std::unique_ptr<VideoTexture> VideoTextureCreate(int32_t width, int32_t height, GLenum format) {
  auto t = std::make_unique<VideoTexture>();
  t->format = format;
  t->width = width;
  t->height = height;
  t->dataSize = VideoTextureByteSize(format, width, height, 0);
  t->data.assign(size_t(std::max(0, t->dataSize)), 0);
  glGenTextures(1, &t->name);
  glBindTexture(GL_TEXTURE_2D, t->name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Storage is defined here with zeros, which later glTexSubImage2D uploads of uncompressed
  // formats need.
  if (isCompressed(format)) {
    glCompressedTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, t->dataSize, t->data.data());
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), width, height, 0, format, GL_UNSIGNED_BYTE,
                 t->data.data());
  }
  // The buffer is freed here; VideoTextureAllocData gives a new one before each frame.
  t->data = {};
  return t;
}

bool VideoTextureAllocData(VideoTexture& t) {
  // A buffer that is already there is kept with its contents.
  if (!t.data.empty()) return false;
  t.data.assign(size_t(std::max(0, t.dataSize)), 0);
  return true;
}

void VideoTextureUpload(VideoTexture& t) {
  if (t.data.empty()) return;
  glBindTexture(GL_TEXTURE_2D, t.name);
  // Compressed formats re-specify the whole level; the others overwrite the existing storage with
  // glTexSubImage2D.
  if (isCompressed(t.format)) {
    glCompressedTexImage2D(GL_TEXTURE_2D, 0, t.format, t.width, t.height, 0, t.dataSize,
                           t.data.data());
  } else {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t.width, t.height, t.format, GL_UNSIGNED_BYTE,
                    t.data.data());
  }
  t.data = {};
}

void VideoTextureDestroy(VideoTexture& t) {
  if (t.name) glDeleteTextures(1, &t.name);
  // Setting the name to 0 makes a second destroy do nothing to GL.
  t.name = 0;
  t.data = {};
}
