// What the photo browser asks of a client's album and its photos.  A photo source is a model
// (loaded, loading, its delegates) with a title, a total and the photos loaded so far; a photo
// knows its source and place, its natural size once learnt, a caption and the URLs of its sizes.
// No class of the library adopts them.  Main thread only.
#pragma once

#include <memory>
#include <string>

#include "CoreGraphics/CGGeometry.h"
#include "uilib/model/ULModel.h"

class ULPhotoSource;

// Photo sizes by URL version.
inline constexpr int ULPhotoVersionNone = 0;
inline constexpr int ULPhotoVersionLarge = 1;
inline constexpr int ULPhotoVersionMedium = 2;
inline constexpr int ULPhotoVersionSmall = 3;
inline constexpr int ULPhotoVersionThumbnail = 4;

class ULPhoto : public NSObject {
 public:
  virtual std::shared_ptr<ULPhotoSource> photoSource() const = 0;
  virtual long index() const = 0;
  // A zero width: not learnt yet (the photo view stores the size of the first picture it loads).
  virtual CGSize size() const = 0;
  virtual void setSize(CGSize size) = 0;
  virtual std::string caption() const { return {}; }
  // Empty when the photo has no such version.
  virtual std::string URLForVersion(int version) const = 0;
};

class ULPhotoSource : public ULModel {
 public:
  virtual std::string title() const = 0;
  // -1 when the source cannot tell its total.
  virtual long numOfPhotos() const = 0;
  // -1 when none is loaded.
  virtual long maxPhotoIndex() const = 0;
  // Nothing when not loaded (yet).
  virtual std::shared_ptr<ULPhoto> photoAtIndex(long index) = 0;
};
