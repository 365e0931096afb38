#pragma once

// How Stillmark's memory behaves around a capture. A capture allocates
// screen-sized buffers and a great many small blocks: the big ones must cost
// little to touch for the first time (the user is waiting; they come in huge
// pages, HugePageImage.h), and all of them must go back to the system
// afterwards (a copy in the tray rests for hours).
namespace Memory {

// Once, at start: keep big buffers out of the heap, so that freeing one
// gives its pages straight back.
void tuneAllocator();

// Gives the pages of freed memory back to the system. Costs a walk of the
// heap, so it runs in a quiet moment, not while a capture is open.
void releaseFreed();

} // namespace Memory
