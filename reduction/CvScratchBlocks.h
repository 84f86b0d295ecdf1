#pragma once
// Large scratch buffers kept between uses. A quantiser run takes megabytes
// for its colours and its working lists; handed back to the system at the
// end of each run, they came back as fresh pages at the next one, and on a
// small picture the page faults cost more than the run's own work. Blocks
// of 64 KiB to 8 MiB therefore come from a store shared by all threads that
// keeps up to 32 MiB of blocks once given back, in size classes a quarter
// of a power of two apart; a kept block also serves a class down to half
// its own. The others come from the heap at their sizes.
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

// ABytes of memory aligned for any scalar type; the contents are whatever
// the block held before.
void* CvTakeScratch(size_t ABytes);
// Gives back a block of CvTakeScratch with the same ABytes.
void CvGiveScratch(void* ABlock, size_t ABytes) noexcept;
// The bytes of the blocks kept now.
size_t CvScratchKept();
// Hands every kept block back to the heap.
void CvReleaseScratch() noexcept;

// An allocator over the store. New elements of trivial types are left
// uninitialised: buffers filled on the job pool would otherwise be touched
// first by one thread zeroing them.
template <class T>
struct TCvScratchAllocator {
  using value_type = T;
  TCvScratchAllocator() = default;
  template <class U>
  TCvScratchAllocator(const TCvScratchAllocator<U>&) noexcept {}
  T* allocate(size_t ACount) { return static_cast<T*>(CvTakeScratch(ACount * sizeof(T))); }
  void deallocate(T* ABlock, size_t ACount) noexcept { CvGiveScratch(ABlock, ACount * sizeof(T)); }
  template <class U, class... TArgs>
  void construct(U* APlace, TArgs&&... AArgs) {
    if constexpr (sizeof...(TArgs) == 0)
      ::new (static_cast<void*>(APlace)) U;
    else
      ::new (static_cast<void*>(APlace)) U(std::forward<TArgs>(AArgs)...);
  }
  template <class U>
  bool operator==(const TCvScratchAllocator<U>&) const noexcept {
    return true;
  }
};
template <class T>
using TCvScratchVector = std::vector<T, TCvScratchAllocator<T>>;

// Room for ACount objects from the store, for types that need no
// destructor. The objects are not made: the caller makes each one (a
// placement new) before its first use, so that the pages of room a run
// does not use are never touched.
template <class T>
struct TCvScratchDelete {
  size_t Count = 0;
  void operator()(T* ABlock) const noexcept { CvGiveScratch(ABlock, Count * sizeof(T)); }
};
template <class T>
using TCvScratchArray = std::unique_ptr<T[], TCvScratchDelete<T>>;

template <class T>
TCvScratchArray<T> CvTakeScratchRoom(size_t ACount) {
  static_assert(std::is_trivially_destructible_v<T>);
  return TCvScratchArray<T>(static_cast<T*>(CvTakeScratch(ACount * sizeof(T))), TCvScratchDelete<T>{ACount});
}
