// Small blocks kept for reuse. A page's objects, with their value and child
// lists, are made and freed by the ten thousand on every load and undo step;
// blocks of the same few sizes come back from lists instead of the heap.
// The engine runs on one thread.
#pragma once

#include <cstddef>
#include <new>

namespace pageengine {

// A block of at least `bytes`; throws std::bad_alloc.
void* PoolAllocate(size_t bytes);
// Gives back a block of PoolAllocate(bytes).
void PoolRelease(void* p, size_t bytes) noexcept;

template <class T>
struct PoolAllocator {
  using value_type = T;
  PoolAllocator() = default;
  template <class U>
  PoolAllocator(const PoolAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
    if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(PoolAllocate(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) noexcept { PoolRelease(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const PoolAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace pageengine
