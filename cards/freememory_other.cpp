#include "freememory.h"

// Elsewhere the system's allocator and pager are left to themselves.
void giveBackFreeMemory() {}
void forgetReadPages(const void*, std::size_t) {}
