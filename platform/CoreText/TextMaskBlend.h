// A run of text's coverage laid on in the colour of the context's source, as Cairo masks a solid
// colour through an A8 picture (over, each channel rounded and saturated as its compositor does
// it), but as a blend of rows of our own: the general compositor's setup cost more than the
// blend itself for the short runs of a list's rows.  Internal to the Pango measurer.
//
// Done only where it is that simple: a solid source, the over operator, an image target
// (ARGB32, or RGB24 whose unused byte is blended as the compositor blends it) drawn straight
// into (no group, no device offset or scale), a clip of boxes on whole pixels.  Elsewhere it
// returns false having drawn nothing, and the caller lets Cairo draw.  The caller's thread.
#pragma once

#include <cairo.h>

#include <cstdint>

// Lays `mask` (A8 rows of `stride` bytes, `width` × `height`) with its top left at device pixel
// (x, y).
bool CTMaskSolidOnWholePixels(cairo_t* cr, const uint8_t* mask, int stride, int x, int y, int width,
                              int height);
