// Inside the grid engine: the storage blocks of all worksheets come from 2 MB
// arenas (huge pages where the system offers them), so that filling a large
// worksheet takes few page faults and few heap calls. An arena that empties is
// given back, unless it is the last of its size.
#pragma once

#include <cstddef>

namespace gridstore {

constexpr size_t kSmallChunk = 2048;  // a compact block: 256 doubles
constexpr size_t kLargeChunk = 4096;  // a general block: 256 records

void* PoolAlloc(size_t size);         // kSmallChunk or kLargeChunk; null when out of memory
void PoolFree(void* chunk, size_t size);
size_t PoolArenaBytes();              // bytes held in arenas

}  // namespace gridstore
