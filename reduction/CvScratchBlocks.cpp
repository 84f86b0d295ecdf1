#include "reduction/CvScratchBlocks.h"

#include <bit>
#include <mutex>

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
  size_t Held = 0;
};

// Never destroyed: a block may come back from a destructor that runs at
// the program's end.
TStore& Store() {
  static TStore* store = new TStore;
  return *store;
}

// Under AddressSanitizer every block goes back at once, so that its checks
// still see a use after the end of a run.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeep = false;
#else
constexpr bool kKeep = true;
#endif

}  // namespace

void* CvTakeScratch(size_t ABytes) {
  if (ABytes < kSmallest || ABytes > kLargest) return ::operator new(ABytes);
  const size_t size = ClassOf(ABytes);
  if (kKeep) {
    TStore& store = Store();
    std::lock_guard<std::mutex> lock(store.Lock);
    for (size_t i = store.Free.size(); i-- > 0;)
      if (store.Free[i].first == size) {
        void* block = store.Free[i].second;
        store.Free.erase(store.Free.begin() + std::ptrdiff_t(i));
        store.Held -= size;
        return block;
      }
  }
  return ::operator new(size);
}

void CvGiveScratch(void* ABlock, size_t ABytes) noexcept {
  if (!ABlock) return;
  if (ABytes < kSmallest || ABytes > kLargest) {
    ::operator delete(ABlock);
    return;
  }
  const size_t size = ClassOf(ABytes);
  if (kKeep) {
    TStore& store = Store();
    std::lock_guard<std::mutex> lock(store.Lock);
    if (store.Held + size <= kKept) {
      try {
        store.Free.emplace_back(size, ABlock);
        store.Held += size;
        return;
      } catch (...) {
        // No room to note it: it goes back to the heap.
      }
    }
  }
  ::operator delete(ABlock);
}
