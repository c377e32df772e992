// The clip of a Cairo context as boxes on whole device pixels, for the drawing paths that lay
// pixels on themselves (pictures at their size, runs of text) where the general compositor's
// setup would cost more than the blend.  Internal to the drawing stand-in and the text drawer.
// The context's thread.
#pragma once

#include <cairo.h>

// The part of the clip in force that lies within `within` (device pixels) and within the
// target's pixels, as a region of boxes none of which overlaps another; nullptr when the clip is
// of another shape (a path, boxes off whole pixels, beyond any real surface).  The caller
// destroys the region.
cairo_region_t* CGClipOnWholePixels(cairo_t* cr, const cairo_rectangle_int_t& within);
