/*
 * Decodes fuzzed bytes with the GL GIF player and checks every frame it hands out. The first byte
 * decides whether the data arrives whole or in parts of (byte / 2 + 1) bytes; for example, 5 gives
 * parts of 3 bytes. The feed lambda appends one part per call, and the source stops streaming once
 * every byte is in. Frames are then pulled up to 200 times, and each is checked against the upload
 * size and for a positive delay.
 */
#include "gifvideo/GifVideoFuzzCheck.h"

#include <algorithm>

#include "OpenGLES/EAGL.h"
#include "ui/widgets/GifVideo.h"

std::string gifVideoFuzzCheck(const uint8_t* data, size_t size) {
  if (size == 0) return {};
  bool parts = data[0] % 2 == 1;
  size_t part = size_t(data[0] / 2 + 1);
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  auto context = EAGLContext::initWithAPI(kEAGLRenderingAPIOpenGLES1);
  EAGLContext::setCurrentContext(context);
  // When the data arrives in parts, the source starts empty and grows only through feed.
  auto whole = std::make_shared<VideoData>(parts ? std::string() : bytes);
  size_t fed = 0;
  auto feed = [&] {
    if (!parts || fed >= bytes.size()) return;
    size_t n = std::min(part, bytes.size() - fed);
    whole->appendData(std::string_view(bytes).substr(fed, n));
    fed += n;
  };
  auto source = VideoSourceCreate(whole);
  source->streaming = parts;
  // A streaming source gives a video once its header has come.
  std::shared_ptr<GifVideo> video;
  // Feeds a part and retries until a video comes out or the source stops streaming, so a header
  // split across parts still ends the loop once all bytes are in.
  for (;;) {
    feed();
    if (fed >= bytes.size()) source->streaming = false;
    video = GifVideo::initWithSource(source, context);
    if (video || !source->streaming) break;
  }
  std::string fault;
  if (video) {
    video->allocTex();
    video->setLoop(false);
    size_t expected = size_t(video->uploadSize());
    bool stopped = false;
    for (int call = 0; call < 200 && !stopped; ++call) {
      float delay = 0.04f;
      bool stop = false;
      auto frame = video->dataForNextFrame(delay, stop, 0);
      if (frame && frame->size() != expected) {
        fault = "a frame of " + std::to_string(frame->size()) + " bytes, not " +
                std::to_string(expected);
        break;
      }
      if (frame && !(delay > 0)) {
        fault = "a frame without a display time";
        break;
      }
      // A missing frame may mean the data has not arrived yet, so one more part is fed before the
      // next call.
      if (!frame) {
        feed();
        if (fed >= bytes.size()) source->streaming = false;
      }
      stopped = stop;
    }
  }
  EAGLContext::setCurrentContext(nullptr);
  return fault;
}
