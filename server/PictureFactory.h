// Pictures for the demo data, drawn on request and kept: status photos (JPEG, in the three sizes
// the app derives from the thumbnail address), avatars and channel images (PNG).  The same name
// always gives the same bytes within a process, so the MD5 sums announced in channel lists match
// the files served.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "server/locks/Locks.h"

namespace zept::server {

class PictureFactory {
 public:
  // A photo of the given size, drawn from the name.
  const std::string& photoJPEG(std::string_view name, int width, int height) EXCLUDES(mutex_);
  // An animated photo (GIF, a few frames of 0.2 s, looping) of the given size, drawn from the
  // name.
  const std::string& photoGIF(std::string_view name, int width, int height) EXCLUDES(mutex_);
  // A video's clip, the demo world's stand-in for a film: the animated photo at the same pace
  // but six seconds long, so that a reader sees it play.
  const std::string& videoClipGIF(std::string_view name, int width, int height) EXCLUDES(mutex_);
  // A square avatar of `size` pixels showing the first character of the label.
  const std::string& avatarPNG(std::string_view name, std::string_view label, int size = 100)
      EXCLUDES(mutex_);
  // An account's avatar, drawn from its id alone: the same picture whichever server names it
  // (the platform's "/avatar/<id>.png" and the content server's, for a demo author as for a
  // reader who wrote there) and in every run.
  static constexpr int kAccountAvatarSize = 100;
  const std::string& accountAvatarPNG(int64_t id, std::string_view screenName) EXCLUDES(mutex_);
  // A channel image: kind is "icon", "background", "navigation", "tuijian" or "tuijian_theme1";
  // scale 2 gives the "@2x" size.  Each edition of an image is drawn in other colours.
  const std::string& channelPNG(std::string_view kind, int channelId, std::string_view label,
                                int scale, int edition = 0) EXCLUDES(mutex_);
  // A small advert banner.
  const std::string& bannerJPEG(std::string_view name, int width, int height) EXCLUDES(mutex_);

  static bool isChannelImageKind(std::string_view kind);

 private:
  const std::string& animated(std::string_view kind, std::string_view name, int width, int height,
                              int frames) EXCLUDES(mutex_);

  // Taken last of all (a server draws under its own lock), for a lookup or a drawing.
  locks::Mutex mutex_;
  // Pictures by kind, name and size; an entry stays as it is once made, so the reference a
  // caller gets holds after the lock is let go.
  std::map<std::string, std::string> cache_ GUARDED_BY(mutex_);
};

}  // namespace zept::server
