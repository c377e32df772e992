// An accessibility element for a part of a view that is not a view of its own (a link inside a
// styled text, one line of it): what assistive readers (and tests) read, as data.  The view
// that holds such parts hands them out as its accessibility elements.  Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "CoreGraphics/CGGeometry.h"

using UIAccessibilityTraits = uint64_t;
inline constexpr UIAccessibilityTraits UIAccessibilityTraitNone = 0;
inline constexpr UIAccessibilityTraits UIAccessibilityTraitButton = 1 << 0;
inline constexpr UIAccessibilityTraits UIAccessibilityTraitLink = 1 << 1;
inline constexpr UIAccessibilityTraits UIAccessibilityTraitImage = 1 << 2;
inline constexpr UIAccessibilityTraits UIAccessibilityTraitStaticText = 1 << 6;

class UIAccessibilityElement {
 public:
  // initWithAccessibilityContainer: the container (a view) is not kept alive.
  explicit UIAccessibilityElement(std::weak_ptr<void> container = {})
      : container_(std::move(container)) {}

  std::shared_ptr<void> accessibilityContainer() const { return container_.lock(); }
  // In screen coordinates.
  CGRect accessibilityFrame() const { return frame_; }
  void setAccessibilityFrame(CGRect frame) { frame_ = frame; }
  const std::string& accessibilityLabel() const { return label_; }
  void setAccessibilityLabel(std::string label) { label_ = std::move(label); }
  UIAccessibilityTraits accessibilityTraits() const { return traits_; }
  void setAccessibilityTraits(UIAccessibilityTraits traits) { traits_ = traits; }
  bool isAccessibilityElement() const { return true; }

 private:
  std::weak_ptr<void> container_;
  CGRect frame_ = CGRectZero;
  std::string label_;
  UIAccessibilityTraits traits_ = UIAccessibilityTraitNone;
};
