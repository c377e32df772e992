// The layer a GL context renders into.  Its renderbuffer (EAGLContext::renderbufferStorage) is a
// pixel buffer of the layer's bounds at its contents scale; presenting it makes those pixels the
// layer's contents, so the window and its PNG frames show the last presented picture.  Main
// thread only.
#pragma once

#include <memory>
#include <string_view>

#include "Foundation/Value.h"
#include "QuartzCore/CALayer.h"

inline constexpr std::string_view kEAGLDrawablePropertyRetainedBacking =
    "kEAGLDrawablePropertyRetainedBacking";
inline constexpr std::string_view kEAGLDrawablePropertyColorFormat =
    "kEAGLDrawablePropertyColorFormat";
inline constexpr std::string_view kEAGLColorFormatRGBA8 = "kEAGLColorFormatRGBA8";
inline constexpr std::string_view kEAGLColorFormatRGB565 = "kEAGLColorFormatRGB565";

class CAEAGLLayer : public CALayer {
  NS_CLASS(CAEAGLLayer, CALayer)
 public:
  CAEAGLLayer() = default;
  // Kept for whoever asks; the software renderbuffer is always RGBA 8.
  const Value& drawableProperties() const { return drawableProperties_; }
  void setDrawableProperties(Value properties) { drawableProperties_ = std::move(properties); }

 private:
  Value drawableProperties_;
};
