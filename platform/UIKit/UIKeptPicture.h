// Bundle PNGs' decoded pixels kept across starts, so that a later start draws a bundle picture
// from its kept pixels instead of decoding the file again.  Internal to UIKit (the pictures of
// UIImage::imageWithDataDecodedOnUse, which the bundle's are).
//
// The pixels are kept in one file a picture under the home's "SystemPictures" folder (not the
// app's caches, whose size the reader is shown), pictures of a screen's size excepted.  A kept
// file is named after the size and a digest of the PNG it was decoded from and used only for
// those very bytes: a changed bundle file is decoded again and kept anew.  When first drawn, the
// pixels are read into the picture's surface (huge pages shared with other surfaces, most often
// already in: no fault, where a mapped file would fault every few pages).  A picture that has
// nothing kept yet (all of them on a first start) is decoded and kept ahead, on a thread of its
// own, as soon as it is made, so that the thread that draws it finds it decoded.  Kept files
// are written whole and replaced by a rename; one that does not match what it claims is not
// used (the PNG is decoded and kept again).  Any thread.
#pragma once

#include <string>

#include "CoreGraphics/CGImage.h"

// The picture of the PNG `png`: made when first drawn from the kept pixels where they were
// decoded from these bytes, else decoded ahead (or when drawn, whichever comes first) and then
// kept (nothing is kept where the decode fails: the picture is clear, as any picture decoded on
// use).  nullptr where `png` is no PNG or its
// header is bad.
CGImageRef UIKeptPicture(const std::string& png);
