#pragma once

#include <cstddef>

// Memory the card painter is done with, handed back to the system.

// Whole free pages the allocator's pool for the calling thread keeps (memory
// freed by a thread stays there unless asked for).
void giveBackFreeMemory();

// The pages of read-only data built into the program, once read through:
// they stay resident after being read, and come back from the program's
// file should they be read again.
void forgetReadPages(const void* data, std::size_t size);
