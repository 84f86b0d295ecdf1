#include "reduction/CvScratchBlocks.h"

#include <algorithm>
#include <bit>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
#define CV_SCRATCH_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CV_SCRATCH_ASAN 1
#endif
#endif
#ifdef CV_SCRATCH_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr size_t kSmallest = size_t(64) << 10;
constexpr size_t kKept = size_t(32) << 20;
// Larger blocks go to the heap at their exact sizes: it keeps blocks that
// large for the next run by itself, up to 32 MiB each, and a size rounded
// up past that would come as fresh pages every time.
constexpr size_t kLargest = size_t(8) << 20;

// The size class of a large block: a multiple of a quarter of the power of
// two at or below it, so at most a quarter more than asked.
size_t ClassOf(size_t ABytes) {
  const size_t step = std::bit_floor(ABytes) / 4;
  return (ABytes + step - 1) / step * step;
}

struct TStore {
  std::mutex Lock;
  std::vector<std::pair<size_t, void*>> Free;  // class, block
  // Blocks handed out for a smaller class than their own: class, block.
  std::vector<std::pair<size_t, void*>> Lent;
  size_t Held = 0;
};

// Never destroyed: a block may come back from a destructor that runs at
// the program's end.
TStore& Store() {
  static TStore* store = new TStore;
  return *store;
}

// Under AddressSanitizer a kept block is poisoned until it is taken again,
// and a taken block beyond the bytes asked for, so that its checks still
// see a use after a block went back, or past its end.
void Poison(void* ABlock, size_t AFrom, size_t ATo) {
#ifdef CV_SCRATCH_ASAN
  ASAN_POISON_MEMORY_REGION(static_cast<char*>(ABlock) + AFrom, ATo - AFrom);
#else
  (void)ABlock, (void)AFrom, (void)ATo;
#endif
}

void Unpoison(void* ABlock, size_t ABytes) {
#ifdef CV_SCRATCH_ASAN
  ASAN_UNPOISON_MEMORY_REGION(ABlock, ABytes);
#else
  (void)ABlock, (void)ABytes;
#endif
}

void Delete(void* ABlock, size_t ASize) {
  Unpoison(ABlock, ASize);
  ::operator delete(ABlock);
}

}  // namespace

void* CvTakeScratch(size_t ABytes) {
  if (ABytes < kSmallest || ABytes > kLargest) return ::operator new(ABytes);
  const size_t size = ClassOf(ABytes);
  {
    TStore& store = Store();
    std::lock_guard<std::mutex> lock(store.Lock);
    // The smallest kept block of this class or larger, the one given back
    // last among equals: a run's blocks then also serve its later, smaller
    // buffers, whose pages a first run would otherwise touch afresh. A
    // block more than twice as large is left for buffers of its size.
    size_t best = store.Free.size();
    for (size_t i = store.Free.size(); i-- > 0;) {
      const size_t c = store.Free[i].first;
      if (c >= size && c / 2 <= size && (best == store.Free.size() || c < store.Free[best].first)) best = i;
    }
    if (best < store.Free.size()) {
      const auto [c, block] = store.Free[best];
      bool lent = c == size;
      if (!lent) try {
          store.Lent.emplace_back(c, block);
          lent = true;
        } catch (...) {
          // No room to note its class: it stays kept.
        }
      if (lent) {
        store.Free.erase(store.Free.begin() + std::ptrdiff_t(best));
        store.Held -= c;
        // Never past the block's end: that stays the sanitizer's own.
        Unpoison(block, std::min(ABytes, c));
        return block;
      }
    }
  }
  void* block = ::operator new(size);
  Poison(block, ABytes, size);
  return block;
}

void CvGiveScratch(void* ABlock, size_t ABytes) noexcept {
  if (!ABlock) return;
  if (ABytes < kSmallest || ABytes > kLargest) {
    ::operator delete(ABlock);
    return;
  }
  size_t size = ClassOf(ABytes);
  TStore& store = Store();
  std::lock_guard<std::mutex> lock(store.Lock);
  // A block lent for a smaller class goes back as its own.
  for (size_t i = store.Lent.size(); i-- > 0;)
    if (store.Lent[i].second == ABlock) {
      size = store.Lent[i].first;
      store.Lent.erase(store.Lent.begin() + std::ptrdiff_t(i));
      break;
    }
  if (store.Held + size <= kKept) {
    try {
      store.Free.emplace_back(size, ABlock);
      store.Held += size;
      Poison(ABlock, 0, size);
      return;
    } catch (...) {
      // No room to note it: it goes back to the heap.
    }
  }
  Delete(ABlock, size);
}

size_t CvScratchKept() {
  TStore& store = Store();
  std::lock_guard<std::mutex> lock(store.Lock);
  return store.Held;
}

void CvReleaseScratch() noexcept {
  TStore& store = Store();
  std::lock_guard<std::mutex> lock(store.Lock);
  for (const auto& [size, block] : store.Free) Delete(block, size);
  store.Free.clear();
  store.Held = 0;
}
