// Fills and pictures laid straight on a context's own pixels, a blend of rows rather than the
// general compositor's setup, where that gives the bytes the compositor gives: a rectangle
// square to the pixels of one colour or of tiles at their size, or a picture at its size on
// whole pixels, cut by nothing but a clip of boxes on whole pixels, on a target CGDirectPixelsOf
// takes.  Each returns false, having drawn nothing, where it is not so simple: the caller lets
// Cairo draw.  Internal to the drawing stand-in.  The context's thread.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <optional>

#include "CoreGraphics/CGPath.h"

// The box, in device pixels, a path of one rectangle square to the pixels fills: the pixels it
// touches (`outer`) and those it covers wholly (`inner`, the same on whole pixels).  nullopt for
// any other path, or one too far out to be pixels.
struct CGFilledBox {
  cairo_rectangle_int_t outer, inner;
};
std::optional<CGFilledBox> CGFilledBoxOf(const CGPath& path);

// Fills `box` with `pixel` (the colour as the compositor lays it on, premultiplied) with the
// operator over, or copy where the colour is opaque.  May leave the identity matrix set.
bool CGColorOnWholePixels(cairo_t* cr, const CGFilledBox& box, uint32_t pixel);

// Fills `box` with the source Cairo holds, a picture repeated at its size square to the pixels
// and whole pixels from them (a pattern colour's tiles at a whole number of pixels a point),
// with the operator over: each row is the tile's row, repeated.  May leave the identity matrix
// set.
bool CGTilesOnWholePixels(cairo_t* cr, const CGFilledBox& box);

// Lays an ARGB32 picture over the pixels with its top left at device pixel (atX, atY), unscaled,
// with the operator over.
bool CGPictureOnWholePixels(cairo_t* cr, cairo_surface_t* image, double atX, double atY);
