// Pictures for the demo data, drawn on request: status photos (JPEG, in the three sizes the app
// derives from the thumbnail address), avatars and channel images (PNG).  The same name always
// gives the same bytes, so the MD5 sums announced in channel lists match the files served.
// What callers rely on: each call gives the picture's bytes; a picture is drawn once while it is
// kept, however many ask for it at once, and no drawing holds up the drawing or lookup of
// another picture.  Kept for good are the pictures of the data's channels and accounts (a caller
// asks for those alone); the others, which anybody may name, are kept while they are among the
// most recently asked, kKeptBytes together at most, and drawn again when asked after they went.
// Thread rule: any thread.  Locks: a picture's own, held while it is drawn, and mutex_, taken
// last of all for a lookup; never both.  A server calls here without the lock its reads share, as
// a drawing takes long.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "server/locks/Locks.h"

namespace zept::server {

class PictureFactory {
 public:
  // A photo of the given size, drawn from the name.
  std::string photoJPEG(std::string_view name, int width, int height) EXCLUDES(mutex_);
  // An animated photo (GIF, a few frames of 0.2 s, looping) of the given size, drawn from the
  // name.
  std::string photoGIF(std::string_view name, int width, int height) EXCLUDES(mutex_);
  // A video's clip, the demo world's stand-in for a film: the animated photo at the same pace
  // but six seconds long, so that a reader sees it play.
  std::string videoClipGIF(std::string_view name, int width, int height) EXCLUDES(mutex_);
  // A square avatar of `size` pixels showing the first character of the label.
  std::string avatarPNG(std::string_view name, std::string_view label, int size = 100)
      EXCLUDES(mutex_);
  // An account's avatar, drawn from its id alone: the same picture whichever server names it
  // (the platform's "/avatar/<id>.png" and the content server's, for a demo author as for a
  // reader who wrote there) and in every run.  Kept for good: ask it for accounts alone.
  static constexpr int kAccountAvatarSize = 100;
  std::string accountAvatarPNG(int64_t id, std::string_view screenName) EXCLUDES(mutex_);
  // A channel image: kind is "icon", "background", "navigation", "tuijian" or "tuijian_theme1";
  // scale 2 gives the "@2x" size.  Each edition of an image is drawn in other colours.  Kept for
  // good: ask it for channels alone.
  std::string channelPNG(std::string_view kind, int channelId, std::string_view label, int scale,
                         int edition = 0) EXCLUDES(mutex_);
  // A small advert banner.
  std::string bannerJPEG(std::string_view name, int width, int height) EXCLUDES(mutex_);

  static bool isChannelImageKind(std::string_view kind);

  // The most bytes the pictures drawn for names are kept in together (with a little for each
  // name): more than the demo data's own pictures in every size.
  static constexpr size_t kKeptBytes = size_t(16) << 20;

 private:
  // One picture: drawn once, under its own lock, while others are looked up and drawn.
  struct Picture {
    locks::Mutex drawing;
    std::optional<std::string> bytes GUARDED_BY(drawing);
  };
  // The picture of the key, drawn with `draw` when it is not kept.
  std::string picture(std::string key, bool forGood, const std::function<std::string()>& draw)
      EXCLUDES(mutex_);
  std::string animated(std::string_view kind, std::string_view name, int width, int height,
                       int frames) EXCLUDES(mutex_);

  // Taken last of all, for moments: never while a picture is drawn.
  locks::Mutex mutex_;
  // Pictures by kind, name and size.  Those kept for good; the others most recently asked first,
  // each with what it counts of kKeptBytes (0 until it is drawn).
  std::map<std::string, std::shared_ptr<Picture>> forGood_ GUARDED_BY(mutex_);
  struct Recent {
    std::string key;
    std::shared_ptr<Picture> picture;
    size_t counted = 0;
  };
  std::list<Recent> recent_ GUARDED_BY(mutex_);
  std::unordered_map<std::string, std::list<Recent>::iterator> byKey_ GUARDED_BY(mutex_);
  size_t keptBytes_ GUARDED_BY(mutex_) = 0;
};

}  // namespace zept::server
