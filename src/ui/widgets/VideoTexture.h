// A GL texture of a video and the pixels waiting to be uploaded into it.  The functions run with
// the caller's GL context current (main thread), except VideoTextureByteSize.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "OpenGLES/ES1/glext.h"

struct VideoTexture {
  GLuint name = 0;
  GLenum format = 0;
  int32_t width = 0, height = 0;
  int32_t dataSize = 0;
  // Empty after an upload.
  std::vector<uint8_t> data;
};

// Bytes of a w × h texture in the format, with `levels` further mipmap levels.
int32_t VideoTextureByteSize(GLenum format, int32_t width, int32_t height, int32_t levels);
// A new texture (nearest filtering, clamped) with zero pixels uploaded.
std::unique_ptr<VideoTexture> VideoTextureCreate(int32_t width, int32_t height, GLenum format);
// Gives the texture a zeroed buffer of its byte size when it has none; whether it did.
bool VideoTextureAllocData(VideoTexture& texture);
// Uploads the buffer (whole) and lets it go.
void VideoTextureUpload(VideoTexture& texture);
// Deletes the GL texture (the structure goes with its owner).
void VideoTextureDestroy(VideoTexture& texture);
