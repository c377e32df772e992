// A region of whole pixels: boxes, none of which overlaps another, kept in a Cairo region this
// object owns (made with it, let go of with it; a copy is a copy of the boxes).  For the
// drawing paths that lay pixels on themselves and for the screen compositor's repaint areas.
// A moved-from region may only be assigned to or destroyed.  The owner's thread.
#pragma once

#include <cairo.h>

#include <utility>

class CGPixelRegion {
 public:
  using Box = cairo_rectangle_int_t;

  // No pixels.
  CGPixelRegion() : region_(cairo_region_create()) {}
  explicit CGPixelRegion(const Box& box) : region_(cairo_region_create_rectangle(&box)) {}
  // The union of `count` boxes, which may overlap.
  CGPixelRegion(const Box* boxes, int count)
      : region_(cairo_region_create_rectangles(boxes, count)) {}
  CGPixelRegion(const CGPixelRegion& other) : region_(cairo_region_copy(other.region_)) {}
  CGPixelRegion(CGPixelRegion&& other) noexcept : region_(std::exchange(other.region_, nullptr)) {}
  CGPixelRegion& operator=(CGPixelRegion other) noexcept {
    std::swap(region_, other.region_);
    return *this;
  }
  ~CGPixelRegion() {
    if (region_) cairo_region_destroy(region_);
  }

  bool isEmpty() const { return cairo_region_is_empty(region_); }
  int count() const { return cairo_region_num_rectangles(region_); }
  Box box(int i) const {
    Box b;
    cairo_region_get_rectangle(region_, i, &b);
    return b;
  }
  // The smallest box holding every pixel of it.
  Box extents() const {
    Box b;
    cairo_region_get_extents(region_, &b);
    return b;
  }
  // Whether `box` lies wholly inside it, wholly outside or across its edge.
  cairo_region_overlap_t overlap(const Box& box) const {
    return cairo_region_contains_rectangle(region_, &box);
  }

  void unite(const Box& box) { cairo_region_union_rectangle(region_, &box); }
  void unite(const CGPixelRegion& other) { cairo_region_union(region_, other.region_); }
  void intersect(const Box& box) { cairo_region_intersect_rectangle(region_, &box); }
  void intersect(const CGPixelRegion& other) { cairo_region_intersect(region_, other.region_); }
  void subtract(const Box& box) { cairo_region_subtract_rectangle(region_, &box); }
  void translate(int dx, int dy) { cairo_region_translate(region_, dx, dy); }

  // Its boxes, in Cairo's order (rows of boxes top to bottom, each row left to right).
  class Iterator {
   public:
    Iterator(const CGPixelRegion& region, int at) : region_(&region), at_(at) {}
    Box operator*() const { return region_->box(at_); }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return at_ != other.at_; }

   private:
    const CGPixelRegion* region_;
    int at_;
  };
  Iterator begin() const { return {*this, 0}; }
  Iterator end() const { return {*this, count()}; }

 private:
  cairo_region_t* region_;
};
