/*
 * Hands out fixed-size chunks of two sizes, carved from 2 MiB arenas mapped straight from the
 * system. Each size class lists just its arenas that have room, so an allocation takes the head of
 * the list without a search, and a free finds the arena from the chunk's address alone. The class
 * lists and the byte total are globals changed without a lock, so calls must not overlap.
 */
#include "engines/grid/GridPool.h"

#include <sys/mman.h>

#include <cstdint>

namespace gridstore {
namespace {

constexpr size_t kArenaBytes = size_t{2} << 20;

// The first chunk of an arena holds its header.
struct Arena {
  Arena* prev;  // in the list of arenas with room
  Arena* next;
  void* freeChunks;  // chunks given back, linked through their first word
  size_t bump;       // offset of the first never-used chunk
  size_t used;       // chunks handed out
  bool listed;
};

struct SizeClass {
  size_t chunk;
  Arena* withRoom = nullptr;
  size_t arenas = 0;
};

SizeClass gSmall{kSmallChunk};
SizeClass gLarge{kLargeChunk};
size_t gArenaBytes = 0;

// Any size but kSmallChunk counts as large, so a chunk must be freed with the size it was
// allocated with.
SizeClass& ClassOf(size_t size) { return size == kSmallChunk ? gSmall : gLarge; }

void Link(SizeClass& sc, Arena* a) {
  a->prev = nullptr;
  a->next = sc.withRoom;
  if (sc.withRoom) sc.withRoom->prev = a;
  sc.withRoom = a;
  a->listed = true;
}

void Unlink(SizeClass& sc, Arena* a) {
  if (a->prev) a->prev->next = a->next;
  else sc.withRoom = a->next;
  if (a->next) a->next->prev = a->prev;
  a->prev = a->next = nullptr;
  a->listed = false;
}

Arena* NewArena(SizeClass& sc) {
  // Map twice the size and keep the aligned middle.
  void* raw = mmap(nullptr, 2 * kArenaBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  // Rounds up to a multiple of 2 MiB: a start 1 MiB past a boundary moves up 1 MiB, and 1 MiB is
  // unmapped at each end.
  uintptr_t aligned = (start + kArenaBytes - 1) & ~(kArenaBytes - 1);
  if (aligned > start) munmap(raw, aligned - start);
  if (aligned + kArenaBytes < start + 2 * kArenaBytes)
    munmap(reinterpret_cast<void*>(aligned + kArenaBytes), start + 2 * kArenaBytes - aligned - kArenaBytes);
  void* mem = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  madvise(mem, kArenaBytes, MADV_HUGEPAGE);
#endif
  auto* a = static_cast<Arena*>(mem);
  *a = Arena{nullptr, nullptr, nullptr, sc.chunk, 0, false};
  Link(sc, a);
  ++sc.arenas;
  gArenaBytes += kArenaBytes;
  return a;
}

}  // namespace

void* PoolAlloc(size_t size) {
  SizeClass& sc = ClassOf(size);
  Arena* a = sc.withRoom ? sc.withRoom : NewArena(sc);
  if (!a) return nullptr;
  void* chunk;
  if (a->freeChunks) {
    chunk = a->freeChunks;
    a->freeChunks = *static_cast<void**>(chunk);
  } else {
    chunk = reinterpret_cast<char*>(a) + a->bump;
    a->bump += sc.chunk;
  }
  ++a->used;
  // A full arena leaves the list, which keeps the head usable for the next call.
  if (!a->freeChunks && a->bump + sc.chunk > kArenaBytes) Unlink(sc, a);
  return chunk;
}

void PoolFree(void* chunk, size_t size) {
  if (!chunk) return;
  SizeClass& sc = ClassOf(size);
  // Arenas are aligned to their size, so clearing the low bits gives the header.
  auto* a = reinterpret_cast<Arena*>(reinterpret_cast<uintptr_t>(chunk) & ~(kArenaBytes - 1));
  *static_cast<void**>(chunk) = a->freeChunks;
  a->freeChunks = chunk;
  --a->used;
  if (!a->listed) Link(sc, a);
  // The class's last arena stays mapped even when empty.
  if (a->used == 0 && sc.arenas > 1) {
    Unlink(sc, a);
    --sc.arenas;
    gArenaBytes -= kArenaBytes;
    munmap(a, kArenaBytes);
  }
}

size_t PoolArenaBytes() { return gArenaBytes; }

}  // namespace gridstore
