// The input of a video: a C file stream or a block of bytes in memory that may still be growing
// (a download in progress: `streaming`), read from a position with a mark to come back to when a
// frame turns out to be incomplete.  Shared by whoever holds it (its creator, the video); the file
// is closed when the last holder lets go.
//
// A source is read by one thread at a time (the video's decoding thread, under its lock); the
// bytes of a data source may be appended from any thread meanwhile.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

// Bytes that can grow while they are read.
class VideoData {
 public:
  VideoData() = default;
  explicit VideoData(std::string bytes) : bytes_(std::move(bytes)) {}
  void appendData(std::string_view bytes);
  size_t length() const;
  // Copies up to `length` bytes from `position`; the count copied.
  size_t copyBytes(size_t position, void* buffer, size_t length) const;

 private:
  mutable std::mutex mutex_;
  std::string bytes_;
};

struct VideoSource {
  // 0: `data`; 1: `file`.
  int32_t type = 0;
  std::shared_ptr<VideoData> data;
  FILE* file = nullptr;
  int32_t position = 0;
  int32_t mark = 0;
  bool seekPending = true;
  bool streaming = false;
  bool atEof = false;
  bool marking = false;
  int32_t markedBytes = 0;

  VideoSource() = default;
  VideoSource(const VideoSource&) = delete;
  VideoSource& operator=(const VideoSource&) = delete;
  ~VideoSource();
};

// A source over the file stream, which it closes when it goes (nullptr for no stream).
std::shared_ptr<VideoSource> VideoSourceCreate(FILE* file);
// A source over the bytes (nullptr for none).
std::shared_ptr<VideoSource> VideoSourceCreate(std::shared_ptr<VideoData> data);

void VideoSourceSeek(VideoSource& source, int32_t offset);
// The count of bytes read (0 at the end).
int32_t VideoSourceRead(VideoSource& source, void* buffer, int32_t length);
bool VideoSourceAtEnd(VideoSource& source);
void VideoSourceMark(VideoSource& source);
void VideoSourceClearMark(VideoSource& source);
void VideoSourceRewindToMark(VideoSource& source);
// For a streaming source: stops marking and goes back to the mark (true); otherwise false.
bool VideoSourceRewindIfStreaming(VideoSource& source);
// Whether a read is worth trying: always for a complete source; for a streaming one (a file or
// bytes still being written), when nothing was asked since the mark or the bytes have grown to
// hold what the last attempt asked for.
bool VideoSourceCanRead(VideoSource& source);
