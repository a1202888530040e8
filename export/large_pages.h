// An allocator for the run's few very large arrays (the scan records: 16 bytes for each of
// millions of scan lines). Blocks of 2 MB or more are aligned to 2 MB and marked for the kernel's
// transparent huge pages, so filling them costs a page fault per 2 MB instead of one per 4 KB,
// which on a virtual machine is a large share of reading a long log.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <new>

template <class T>
struct LargePages {
  using value_type = T;
  static constexpr std::size_t kHugePage = std::size_t{2} << 20;

  LargePages() = default;
  template <class U>
  LargePages(const LargePages<U>&) {}

  T* allocate(std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kHugePage) return static_cast<T*>(::operator new(bytes));
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* block = std::aligned_alloc(kHugePage, rounded);
    if (block == nullptr) throw std::bad_alloc();
    madvise(block, rounded, MADV_HUGEPAGE);  // a hint: without it the block still works
    return static_cast<T*>(block);
  }
  void deallocate(T* block, std::size_t n) {
    if (n * sizeof(T) < kHugePage) {
      ::operator delete(block);
    } else {
      std::free(block);
    }
  }
  template <class U>
  bool operator==(const LargePages<U>&) const {
    return true;
  }
};
