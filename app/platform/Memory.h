#pragma once

// What the tray copy does with the memory a capture leaves behind. A capture
// allocates screen-sized buffers and a great many small blocks; freed, they
// stay with the allocator, and a copy that rests for hours would keep them.
namespace Memory {

// Once, at start: keep big buffers out of the heap, so that freeing one
// gives its pages straight back.
void tuneAllocator();

// Gives the pages of freed memory back to the system. Costs a walk of the
// heap, so it runs in a quiet moment, not while a capture is open.
void releaseFreed();

} // namespace Memory
