// Copies of a picture moved by a fraction of a pixel, as the compositor's filter makes them there
// (a list's rows resting on a half or quarter point lay their pictures on from such copies): by
// halves written a row at a time, by other fractions through the filter.  Internal to the
// drawing stand-in.  Any thread: they read the picture and write only the copy.
#pragma once

#include <cairo.h>

#include <cstdint>

// Writes every pixel of `made` (ARGB32, one pixel wider and taller than `image`, which is ARGB32
// or RGB24; its pixels need not be clear) with `image` moved half a pixel right (`across`) and
// down (`down`): each pixel the mean, rounded down, of the two or four pixels its sample falls
// between (weighed in halves, so exactly), the picture's edge pixels taken again beyond it
// (`edged`) or clear.  Edged, the pixels the picture's edge cuts through keep the half (a
// corner: the quarter) of it that they cover.  RGB24 is read as opaque.
void CGShiftByHalves(cairo_surface_t* made, cairo_surface_t* image, bool across, bool down,
                     bool edged);

// Draws `image` at its size, a fraction (fx, fy) of a pixel right of and below whole pixels, into
// `into` (one pixel wider and taller, clear) through the filter: `edged`, clipped to its box and
// its edge pixels spread; else bilinear, fading into nothing.
void CGDrawShifted(cairo_surface_t* into, cairo_surface_t* image, double fx, double fy, bool edged);
