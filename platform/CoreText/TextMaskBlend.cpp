/*
 * Lays an A8 coverage mask, in the context's solid source colour, straight into the target's
 * pixels. It checks the operator and source, takes the target's pixels, packs the colour, cuts the
 * mask's box to the clip's whole-pixel boxes and blends each box row by row. Any failed check
 * returns false before drawing, and the caller then lets Cairo draw.
 */
#include "CoreText/TextMaskBlend.h"

#include "CoreGraphics/CGPixelClip.h"
#include "CoreGraphics/CGPixelMath.h"
#include "CoreGraphics/CGRowRoutines.h"

bool CTMaskSolidOnWholePixels(cairo_t* cr, const uint8_t* mask, int stride, int x, int y, int width,
                              int height) {
  cairo_pattern_t* source = cairo_get_source(cr);
  if (cairo_get_operator(cr) != CAIRO_OPERATOR_OVER ||
      cairo_pattern_get_type(source) != CAIRO_PATTERN_TYPE_SOLID)
    return false;
  const std::optional<CGDirectPixels> target = CGDirectPixelsOf(cr);
  if (!target) return false;
  double r = 0, g = 0, b = 0, a = 0;
  cairo_pattern_get_rgba(source, &r, &g, &b, &a);
  const uint32_t pixel = CGSolidPixel(r, g, b, a);
  if (pixel == 0) return true;  // a clear colour over anything leaves it

  // The boxes drawn: within the clip, the mask and the pixels, none twice.
  const std::optional<CGPixelRegion> region = CGClipOnWholePixels(cr, {x, y, width, height});
  if (!region) return false;
  const CGRowRoutines& rows = CGRows();
  return CGLayOnBoxes(
      *target, *region, [&](const cairo_rectangle_int_t& box, uint8_t* at, size_t toStride) {
        // The box's offset from the mask's origin picks the first mask byte: a box at (12, 7) over
        // a mask placed at (10, 5) starts 2 rows × stride + 2 bytes in.
        rows.covered(at, toStride, mask + size_t(box.y - y) * size_t(stride) + size_t(box.x - x),
                     size_t(stride), pixel, box.width, box.height);
      });
}
