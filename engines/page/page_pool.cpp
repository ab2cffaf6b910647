// Blocks in steps of 8 bytes up to 2 KB, each size on its own free list;
// larger blocks go to the heap. Blocks of up to kCarveBytes (value and child
// lists, texts' strings) are cut one after another from chunks of their
// own, with no heap bookkeeping between them, so that the lists of objects
// made one after another lie packed; they are kept for reuse, never given
// back. Of the larger ones, at most kKeepBytes wait on the lists.
#include "engines/page/page_pool.h"

#include <cstdint>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define PAGE_POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define PAGE_POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define PAGE_POOL_POISON(p, n) ((void)(p), (void)(n))
#define PAGE_POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace pageengine {
namespace {

constexpr size_t kStep = 8;  // a value list of three twelve-byte values takes 40
constexpr size_t kClasses = 256;  // up to 2 KB
constexpr size_t kKeepBytes = size_t{64} << 20;
constexpr size_t kCarveBytes = 256;
constexpr size_t kChunkBytes = size_t{64} << 10;
constexpr size_t kLine = 64;  // a chunk starts on a cache line

struct FreeBlock {
  FreeBlock* next;
};

struct Pool {
  FreeBlock* lists[kClasses] = {};
  size_t kept = 0;  // of the larger blocks
  char* carve = nullptr;  // the rest of the current chunk
  size_t carveLeft = 0;
  std::vector<void*> chunks;  // every chunk, so that the leak checker finds their blocks
};

// Never destroyed: blocks may come back while the program exits.
Pool& ThePool() {
  static Pool* pool = new Pool;
  return *pool;
}

size_t ClassOf(size_t bytes) { return bytes ? (bytes - 1) / kStep : 0; }

// A new small block cut from the current chunk (a new chunk when it has too
// little left; what it had left is not used).
[[gnu::noinline]] void* Carve(Pool& pool, size_t size) {
  if (pool.carveLeft < size) {
    // Room first, so that keeping the chunk never throws.
    if (pool.chunks.size() == pool.chunks.capacity()) pool.chunks.reserve(2 * pool.chunks.size() + 16);
    auto* chunk = static_cast<char*>(::operator new(kChunkBytes, std::align_val_t{kLine}));
    pool.chunks.push_back(chunk);
    PAGE_POOL_POISON(chunk, kChunkBytes);
    pool.carve = chunk;
    pool.carveLeft = kChunkBytes;
  }
  char* b = pool.carve;
  pool.carve += size;
  pool.carveLeft -= size;
  return b;
}

}  // namespace

void* PoolAllocate(size_t bytes) {
  size_t c = ClassOf(bytes);
  if (c >= kClasses) return ::operator new(bytes);
  Pool& pool = ThePool();
  if (FreeBlock* b = pool.lists[c]) {
    PAGE_POOL_UNPOISON(b, (c + 1) * kStep);
    pool.lists[c] = b->next;
    if ((c + 1) * kStep > kCarveBytes) pool.kept -= (c + 1) * kStep;
    PAGE_POOL_POISON(reinterpret_cast<char*>(b) + bytes, (c + 1) * kStep - bytes);
    return b;
  }
  if ((c + 1) * kStep <= kCarveBytes) {
    void* b = Carve(pool, (c + 1) * kStep);
    PAGE_POOL_UNPOISON(b, bytes);
    return b;
  }
  return ::operator new((c + 1) * kStep);
}

void PoolRelease(void* p, size_t bytes) noexcept {
  if (!p) return;
  size_t c = ClassOf(bytes);
  if (c >= kClasses) {
    ::operator delete(p);
    return;
  }
  Pool& pool = ThePool();
  size_t size = (c + 1) * kStep;
  const bool carved = size <= kCarveBytes;
  if (!carved && pool.kept + size > kKeepBytes) {
    PAGE_POOL_UNPOISON(p, size);
    ::operator delete(p);
    return;
  }
  PAGE_POOL_UNPOISON(p, size);
  auto* b = static_cast<FreeBlock*>(p);
  b->next = pool.lists[c];
  pool.lists[c] = b;
  if (!carved) pool.kept += size;
  PAGE_POOL_POISON(reinterpret_cast<char*>(b) + sizeof(FreeBlock), size - sizeof(FreeBlock));
}

}  // namespace pageengine
