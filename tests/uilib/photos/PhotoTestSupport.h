// What the photo screens' tests share: an album of photos whose pictures come from the local
// content server, and a fixture that shows screens over it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Foundation/NSClass.h"
#include "Foundation/NSString.h"
#include "Foundation/NSTimer.h"
#include "support/ui/ScreenTest.h"
#include "uilib/core/ULGlobal.h"
#include "uilib/photos/ULPhotoViewController.h"

namespace phototest {

class AlbumPhoto;

// An album of `total` photos of which `loaded` are there at first; loading more brings the
// rest 0.1 s later.  Photo i is "p<i>" on the server: thumbnail, bmiddle and large sizes.
// Known by name (for the URL map) in ThumbsScreenTest.cpp.
class Album : public ULPhotoSource {
  NS_CLASS(Album, ULModel)

 public:
  std::string name = "Trip";
  long total = 20;
  long loaded = 9;
  bool totalKnown = true;
  std::string base;
  std::vector<std::shared_ptr<ULPhoto>> photos;
  bool loading = false;

  std::string title() const override { return name; }
  long numOfPhotos() const override { return totalKnown ? total : -1; }
  long maxPhotoIndex() const override { return loaded - 1; }
  std::shared_ptr<ULPhoto> photoAtIndex(long index) override;
  bool isLoaded() const override { return true; }
  bool isLoading() const override { return loading; }
  void load(int, bool more) override {
    if (!more || loaded >= total) return;
    loading = true;
    didStartLoad();
    auto self = std::static_pointer_cast<Album>(shared_from_this());
    NSTimer::scheduledTimerWithTimeInterval(0.1, false, [self](const std::shared_ptr<NSTimer>&) {
      self->loading = false;
      self->loaded = self->total;
      self->didFinishLoad();
    });
  }
  // Takes photo `index` out and tells the delegates.
  void remove(long index);
};

class AlbumPhoto : public ULPhoto {
 public:
  std::weak_ptr<Album> album;
  long place = 0;
  std::string name;
  std::string text;
  CGSize natural{880, 660};
  std::shared_ptr<ULPhotoSource> photoSource() const override { return album.lock(); }
  long index() const override { return place; }
  CGSize size() const override { return natural; }
  void setSize(CGSize size) override { natural = size; }
  std::string caption() const override { return text; }
  std::string URLForVersion(int version) const override {
    auto a = album.lock();
    if (!a) return {};
    switch (version) {
      case ULPhotoVersionLarge:
        return a->base + "/pic/large/" + name + ".jpg";
      case ULPhotoVersionSmall:
        return a->base + "/pic/bmiddle/" + name + ".jpg";
      case ULPhotoVersionThumbnail:
        return a->base + "/pic/thumbnail/" + name + ".jpg";
      default:
        return {};
    }
  }
};

inline std::shared_ptr<ULPhoto> Album::photoAtIndex(long index) {
  if (index < 0 || index >= loaded) return nullptr;
  while (long(photos.size()) < total) {
    auto p = std::make_shared<AlbumPhoto>();
    p->album = std::static_pointer_cast<Album>(shared_from_this());
    p->place = long(photos.size());
    p->name = "p" + std::to_string(photos.size());
    photos.push_back(p);
  }
  return photos[size_t(index)];
}

inline void Album::remove(long index) {
  auto gone = photoAtIndex(index);
  photos.erase(photos.begin() + index);
  for (size_t i = 0; i < photos.size(); ++i)
    std::static_pointer_cast<AlbumPhoto>(photos[i])->place = long(i);
  --total;
  --loaded;
  didDeleteObject(Value(std::static_pointer_cast<NSObject>(gone)),
                  NSIndexPath::indexPathForRow(index, 0));
}

class PhotoTest : public ScreenTest {
 protected:
  std::shared_ptr<Album> album() {
    auto a = std::make_shared<Album>();
    a->base = content.baseURL();
    return a;
  }
  std::shared_ptr<ULPhotoViewController> open(const std::shared_ptr<Album>& a) {
    auto browser = std::make_shared<ULPhotoViewController>();
    browser->setPhotoSource(a);
    return show(browser);
  }
  size_t asked(const std::string& path) { return content.requests(path).size(); }
  static std::string counted(long i, long n) {
    return stringWithFormat(ULLibraryLocalizedString("%d of %d"), int(i), int(n));
  }
};

}  // namespace phototest
