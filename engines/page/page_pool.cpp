// Blocks in steps of 32 bytes up to 2 KB, each size on its own free list;
// larger blocks go to the heap. At most kKeepBytes wait on the lists.
#include "engines/page/page_pool.h"

#include <cstdint>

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

constexpr size_t kStep = 32;
constexpr size_t kClasses = 64;  // up to 2 KB
constexpr size_t kKeepBytes = size_t{64} << 20;

struct FreeBlock {
  FreeBlock* next;
};

struct Pool {
  FreeBlock* lists[kClasses] = {};
  size_t kept = 0;
};

// Never destroyed: blocks may come back while the program exits.
Pool& ThePool() {
  static Pool* pool = new Pool;
  return *pool;
}

size_t ClassOf(size_t bytes) { return bytes ? (bytes - 1) / kStep : 0; }

}  // namespace

void* PoolAllocate(size_t bytes) {
  size_t c = ClassOf(bytes);
  if (c >= kClasses) return ::operator new(bytes);
  Pool& pool = ThePool();
  if (FreeBlock* b = pool.lists[c]) {
    PAGE_POOL_UNPOISON(b, (c + 1) * kStep);
    pool.lists[c] = b->next;
    pool.kept -= (c + 1) * kStep;
    PAGE_POOL_POISON(reinterpret_cast<char*>(b) + bytes, (c + 1) * kStep - bytes);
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
  if (pool.kept + size > kKeepBytes) {
    PAGE_POOL_UNPOISON(p, size);
    ::operator delete(p);
    return;
  }
  PAGE_POOL_UNPOISON(p, size);
  auto* b = static_cast<FreeBlock*>(p);
  b->next = pool.lists[c];
  pool.lists[c] = b;
  pool.kept += size;
  PAGE_POOL_POISON(reinterpret_cast<char*>(b) + sizeof(FreeBlock), size - sizeof(FreeBlock));
}

}  // namespace pageengine
