// Image surfaces as cairo_image_surface_create makes them (cleared pixels; a surface in an error
// status when it cannot be made), with the pixels of large ones mapped apart in whole huge pages
// where the kernel offers them for the asking (transparent huge pages, "madvise" or "always").
// Internal to the drawing stand-in and the image codecs.
//
// Why: a picture of a screen's size is 2.4 MB of fresh memory, and the first touch of each of
// its 600 small pages is a fault that costs several microseconds on a virtual machine: a start
// touches a handful of such pictures (the splash, the window's frame, the captures), and their
// faults were a fifth of it.  In huge pages the same picture takes two faults.  Smaller surfaces
// come from Cairo's own allocation, as before.  Any thread.
#pragma once

#include <cairo.h>

cairo_surface_t* CGImageSurfaceCreate(cairo_format_t format, int width, int height);
