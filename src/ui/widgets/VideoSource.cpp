/*
 * Reads video bytes from either a file stream (type 1) or a growable VideoData block (type 0)
 * through one position. A mark lets the video return to the start of a frame that came up short.
 * VideoData guards its bytes with a mutex, so another thread can append while the decoding thread
 * copies. A mark is set before a frame read, cleared after a full read and rewound to after a
 * short read on a streaming source. VideoSourceCanRead then holds off new reads until the bytes
 * reach the mark plus what was asked for.
 */
#include "ui/widgets/VideoSource.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

void VideoData::appendData(std::string_view bytes) {
  std::lock_guard lock(mutex_);
  bytes_.append(bytes);
}

size_t VideoData::length() const {
  std::lock_guard lock(mutex_);
  return bytes_.size();
}

size_t VideoData::copyBytes(size_t position, void* buffer, size_t length) const {
  std::lock_guard lock(mutex_);
  // A position at or past the end copies nothing; otherwise the copy takes at most the bytes that
  // remain.
  if (position >= bytes_.size()) return 0;
  size_t n = std::min(length, bytes_.size() - position);
  std::memcpy(buffer, bytes_.data() + position, n);
  return n;
}

VideoSource::~VideoSource() {
  if (file) std::fclose(file);
}

std::shared_ptr<VideoSource> VideoSourceCreate(FILE* file) {
  if (!file) return nullptr;
  auto s = std::make_shared<VideoSource>();
  s->type = 1;
  s->file = file;
  return s;
}

std::shared_ptr<VideoSource> VideoSourceCreate(std::shared_ptr<VideoData> data) {
  if (!data) return nullptr;
  auto s = std::make_shared<VideoSource>();
  s->type = 0;
  s->data = std::move(data);
  return s;
}

void VideoSourceSeek(VideoSource& s, int32_t offset) {
  if (s.type == 1) {
    std::fseek(s.file, offset, SEEK_SET);
    // The position is read back with ftell, so it reflects where the stream actually stands.
    s.position = int32_t(std::ftell(s.file));
    s.seekPending = false;
    s.atEof = false;
  } else {
    s.position = offset;
  }
}

int32_t VideoSourceRead(VideoSource& s, void* buffer, int32_t length) {
  if (length <= 0) return 0;
  // markedBytes counts the bytes asked for, not the bytes received, so CanRead can wait for a
  // whole frame.
  if (s.marking) s.markedBytes += length;
  int32_t count = 0;
  if (s.type == 1) {
    // A new file source starts with seekPending set, so its first read positions the stream at
    // position before reading.
    if (s.seekPending) {
      std::fseek(s.file, s.position, SEEK_SET);
      s.seekPending = false;
    }
    count = int32_t(std::fread(buffer, 1, size_t(length), s.file));
    // A short read marks the file as ended, and the next VideoSourceAtEnd reports it.
    if (count < length) s.atEof = true;
  } else {
    if (s.position < 0) return 0;
    count = int32_t(s.data->copyBytes(size_t(s.position), buffer, size_t(length)));
  }
  s.position += count;
  return count;
}

bool VideoSourceAtEnd(VideoSource& s) {
  if (s.type == 1) {
    if (s.seekPending) {
      std::fseek(s.file, s.position, SEEK_SET);
      s.seekPending = false;
      return std::feof(s.file) != 0;
    }
    return s.atEof;
  }
  // A data source is at its end once the position reaches the current length; appended bytes can
  // take it out of that state again.
  return s.position < 0 || size_t(s.position) >= s.data->length();
}

void VideoSourceMark(VideoSource& s) {
  // A second mark made while marking keeps the first mark and its count.
  if (s.marking) return;
  s.marking = true;
  s.markedBytes = 0;
  s.mark = s.position;
}

void VideoSourceClearMark(VideoSource& s) {
  s.marking = false;
  s.mark = 0;
  s.markedBytes = 0;
}

void VideoSourceRewindToMark(VideoSource& s) {
  // Marking and markedBytes are kept, because CanRead needs them to know when to retry.
  VideoSourceSeek(s, s.mark);
  s.mark = s.position;
}

bool VideoSourceRewindIfStreaming(VideoSource& s) {
  if (!s.streaming) return false;
  s.marking = false;
  VideoSourceSeek(s, s.mark);
  s.mark = s.position;
  return true;
}

bool VideoSourceCanRead(VideoSource& s) {
  if (!s.streaming || s.markedBytes <= 0) return true;
  // Retrying before more bytes came would fail the same way; once they are there, the read
  // that fell short is tried again (nothing else would ever let a growing source go on).
  int64_t wanted = int64_t(s.mark) + s.markedBytes;
  if (s.type == 0) return int64_t(s.data->length()) >= wanted;
  struct stat st;
  // When the file's size cannot be read, the read is tried anyway.
  if (::fstat(fileno(s.file), &st) != 0) return true;
  return int64_t(st.st_size) >= wanted;
}
