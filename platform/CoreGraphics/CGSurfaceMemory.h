// Image surfaces as cairo_image_surface_create makes them (cleared pixels; a surface in an error
// status when it cannot be made), with their pixels in huge pages where the kernel offers them
// for the asking (transparent huge pages, "madvise" or "always"): a large surface (2 MB and
// more) mapped apart in whole huge pages, a middle-sized one (a small page of 4 kB up to 2 MB) cut
// from a huge page shared with others.  Internal to the drawing stand-in, the image codecs and the
// kept pictures of UIKit.
//
// Why: the first touch of each small page of fresh memory is a fault that costs several
// microseconds on a virtual machine.  A picture of a screen's size is 600 such pages; a channel's
// opening draws a few dozen middle-sized layers (rows, bars, labels) into some 350 more.  In huge
// pages the screen takes two faults, and the layers none where their huge page is already in.
// Surfaces under a small page come from Cairo's own allocation.  Any thread.
#pragma once

#include <cairo.h>

cairo_surface_t* CGImageSurfaceCreate(cairo_format_t format, int width, int height);

// The same for a caller that writes every pixel before anything reads them: a shared run handed
// out again is not cleared first (the memset would cost as much as writing the pixels).
cairo_surface_t* CGImageSurfaceCreateToFill(cairo_format_t format, int width, int height);
