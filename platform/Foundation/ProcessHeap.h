// The allocator's settings for the app's process: called once, first thing in main, by the app
// program and by the benchmarks that stand for it (before they make any thread).
//
// What callers rely on: a block of a megabyte and more (a reply's text, a decoded picture) that
// the heap's free end cannot hold comes from the system and goes back to it when freed; the
// heap's next 4 MB lie in huge pages where the kernel gives them for the asking (transparent huge
// pages, "madvise" or "always"), and memory freed at the heap's end is kept for reuse up to that
// reserve (under 7 MB in all) rather than handed back and faulted in again; a memory warning's
// malloc_trim still hands back what is free.  Without huge pages the heap is as the C library
// makes it.  Main thread, before other threads.
#pragma once

void ConfigureProcessHeap();

// Whether the kernel gives huge pages to the memory that asks for them (transparent huge pages
// in "madvise" or "always" mode).  Any thread.
bool HugePagesForTheAsking();
