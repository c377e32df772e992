// Copies of a picture made once and kept with it (they go when it goes), from which a context
// lays it on where drawing it through the filter every time would cost more: a tile blown up
// and repeated, a picture at half its size, a picture moved by a fraction of a pixel.  Internal
// to the drawing stand-in.  Any thread: the copies are kept under a lock.
#pragma once

#include <cairo.h>

// A tile as it repeats on the device: `times` pixels for each of its own each way (its pixels
// blown up a whole number of times), so that it repeats without a transformation, whose
// per-pixel lookup costs many times a copy.  A small tile also goes side by side and one above
// the other into a larger one: it repeats as the same pixels in far fewer, shorter copies.  An
// opaque tile becomes RGB24, which is copied rather than blended.  The tile itself (scale 1)
// when there is no gain or no room.
struct CGRepeatingTile {
  cairo_surface_t* surface;
  int scale;
};
CGRepeatingTile CGRepeatingTileOf(cairo_surface_t* tile, int times);

// A picture at half its size each way, each pixel the mean of four (rounded down, as Cairo's
// filter gives them at exactly half the size; an odd last column or row takes its own pixels
// twice): drawn at half its size square to the pixels, a picture is laid on from this copy
// rather than filtered on every draw (a screen of one pixel a point draws every layer's picture
// so).  nullptr when it has no such copy (no room).
cairo_surface_t* CGHalfSizeCopy(cairo_surface_t* image);

// A picture at its size and upright but a fraction (fx, fy) of a pixel right of and below whole
// pixels, filtered as drawing it there filters it (`edged`: clipped to its box, its edge pixels
// spread; else bilinear, fading into nothing), one pixel wider and taller: laid on at whole
// pixels it gives the same pixels without being filtered again (a list's rows resting between
// pixels are laid on in every frame that repaints part of them).  Made at the second draw at
// the same fraction, so that a picture drawn once costs no filtered copy, or at the first when
// shifted by halves (averaged, its copy costs less than filtering it once); one fraction is kept
// at a time.  A reference the caller lets go of (another thread may put another fraction in its
// place meanwhile); nullptr when there is none yet (or no room).
cairo_surface_t* CGShiftedCopyOf(cairo_surface_t* image, double fx, double fy, bool edged);
