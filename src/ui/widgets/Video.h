// A player of a stream of frames into one GL texture.  A decoding thread reads up to two frames
// ahead into a cache under `cacheLock`; the drawing side (a view's timer, main thread) calls
// getFrame, which uploads the next frame once the one on screen has been shown for its time.
// Time is the process clock's (virtual in tests); the decoding thread sleeps in real time.
//
// The base class plays raw frames of a fixed size (256 × 256, 2-bit PVRTC) read back to back;
// GifVideo decodes GIFs.  Create with a factory (initWithSource) so that the decoding thread can
// hold the video: it does until it has seen `stop`.
//
// Threads: play, stop, getFrame and the texture on the main thread (with the video's context);
// nextFrame and dataForNextFrame on the decoding thread, under the lock.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "CoreGraphics/CGGeometry.h"
#include "Foundation/NSObject.h"
#include "OpenGLES/EAGL.h"
#include "ui/widgets/VideoSource.h"
#include "ui/widgets/VideoTexture.h"

class Video : public NSObject {
 public:
  using Frame = std::vector<uint8_t>;

  // Nothing without a source.
  static std::shared_ptr<Video> initWithSource(std::shared_ptr<VideoSource> source,
                                               std::shared_ptr<EAGLContext> context);
  Video(std::shared_ptr<VideoSource> source, std::shared_ptr<EAGLContext> context);
  ~Video() override;

  virtual void allocTex();
  int32_t calcTexSize() const;
  void play(bool loop);
  void stop();
  virtual void resetState();

  // One step of the decoding thread: 1 after meeting the end of the data, else 0.
  int nextFrame();
  // Uploads the due frame; whether it did.
  bool getFrame();
  // One frame's bytes, or nothing.  `delay` comes in as the current display time.
  virtual std::optional<Frame> dataForNextFrame(float& delay, bool& shouldStop, int depth);

  // The part of the texture that holds the picture.
  virtual CGSize frameClipScale() const { return {1, 1}; }
  virtual CGSize frameSize() const { return {double(width_), double(height_)}; }

  const VideoTexture* tex() const { return tex_.get(); }
  const std::shared_ptr<VideoSource>& src() const { return src_; }
  bool playing() const { return playing_; }
  // Whether the end of the data starts the video again (play sets it).
  bool loop() const { return loop_; }
  void setLoop(bool loop) { loop_ = loop; }
  double fpsTime() const { return fps_time_; }
  // The clock's reading when the decoding thread last counted the time shown (0: afresh).
  double lastSync() const { return last_sync_; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  int32_t uploadSize() const { return upload_size_; }

 protected:
  void setTex(std::unique_ptr<VideoTexture> tex);
  void advanceThread();

  std::shared_ptr<VideoSource> src_;
  std::weak_ptr<EAGLContext> context_;
  std::unique_ptr<VideoTexture> tex_;
  int32_t width_ = 256, height_ = 256;
  int bpp_ = 2;
  int32_t upload_size_ = 0;
  std::atomic<double> fps_time_{0.04};
  std::atomic<double> sync_time_{0};
  std::atomic<double> last_sync_{0};
  std::optional<Frame> data_[2];
  float data_delay_[2] = {0, 0};
  int cacheCount_ = 0;
  std::atomic<bool> frame_{false};
  std::atomic<bool> playing_{false};
  bool loop_ = false;
  std::atomic<bool> threadDone_{true};
  bool beingDestroyed_ = false;
  std::unique_ptr<std::recursive_mutex> cacheLock_;
};
