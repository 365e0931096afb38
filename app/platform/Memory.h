#pragma once

// How Stillmark's memory behaves around a capture. A capture allocates
// screen-sized buffers and a great many small blocks: the big ones must cost
// little to touch for the first time (the user is waiting), and all of them
// must go back to the system afterwards (a copy in the tray rests for hours).
namespace Memory {

// First thing in main, before any thread or library starts: where the system
// offers transparent huge pages and the C library can put its large blocks
// in them, starts this program again in place (same process, same arguments)
// with that turned on. Touching a fresh 56 MiB screen buffer then faults 28
// times instead of 14,336. Returns when there is nothing to do or the new
// start failed; the program then simply goes on as it is.
void preferHugePages(char **argv);

// Whether large blocks of this process come in huge pages.
bool hugePages();

// Once, at start: keep big buffers out of the heap, so that freeing one
// gives its pages straight back.
void tuneAllocator();

// Gives the pages of freed memory back to the system. Costs a walk of the
// heap, so it runs in a quiet moment, not while a capture is open.
void releaseFreed();

} // namespace Memory
