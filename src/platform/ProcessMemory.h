#pragma once

// How the C library's allocator hands out memory while the program starts. A start-up allocates
// tens of megabytes in fresh memory (the first window, the decoded snapshot), and the kernel
// zero-fills that memory a 4 KiB page at a time on first touch: thousands of faults that cost as
// much as the work itself. Large pages cut them to a handful.
namespace processmemory {

//! For the start of main(), before any other thread: the main heap grows in large steps and keeps
//! its large allocations (up to the size the allocator would come to on its own), and the kernel
//! may back it with large pages.
void tuneForStartUp();

//! Lets the kernel back the calling thread's own heap with large pages, once per thread; for a
//! worker about to build something large. Nothing when the allocator is not the C library's.
void preferLargePagesOnThisThread();

//! The heaps grow in the allocator's usual steps again, for the long run once the first window has
//! painted, and what the start-up freed goes back to the system.
void endStartUpTuning();

} // namespace processmemory
