#include "platform/PlatBitmap.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace plat {

struct DibSection {
  BitmapInfo info;
  void* bits = nullptr;
  int64_t stride = 0;
  size_t bytes = 0;
};

namespace {
constexpr size_t kHugePage = size_t(2) << 20;
// Below this a block comes from the C library's heap. From half a huge page up, a block is mapped
// and given a huge page for its tail (see AllocatePixelMemory).
constexpr size_t kMappedThreshold = kHugePage / 2;

size_t MappedLength(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage + kHugePage; }

// The last few large blocks freed are kept mapped for the next request of the same size: images
// of one size are made and dropped over and over (turned, converted, rendered previews), and
// clearing a kept block costs far less than faulting in fresh pages.
struct KeptMapping {
  uintptr_t start = 0;
  size_t bytes = 0;
};
constexpr int kKeptMappings = 2;
constexpr size_t kMaxKeptLength = size_t(128) << 20;

std::mutex& KeptMutex() {
  static std::mutex mutex;
  return mutex;
}
KeptMapping* KeptMappings() {
  static KeptMapping kept[kKeptMappings];
  return kept;
}

// A kept mapping of a block of exactly `bytes` (so that its huge pages are the ones that size asks
// for), or 0.
uintptr_t TakeKeptMapping(size_t bytes) {
  std::lock_guard<std::mutex> lock(KeptMutex());
  for (int i = 0; i < kKeptMappings; ++i) {
    KeptMapping& m = KeptMappings()[i];
    if (m.start && m.bytes == bytes) {
      const uintptr_t start = m.start;
      m = KeptMapping{};
      return start;
    }
  }
  return 0;
}

// Keeps a mapping of a keepable size as the most recent one (the oldest kept one is unmapped to make
// room); unmaps any other.
void KeepOrUnmap(uintptr_t start, size_t bytes) {
  if (MappedLength(bytes) <= kMaxKeptLength) {
    std::lock_guard<std::mutex> lock(KeptMutex());
    KeptMapping* kept = KeptMappings();
    if (kept[0].start) munmap(reinterpret_cast<void*>(kept[0].start), MappedLength(kept[0].bytes));
    for (int i = 0; i + 1 < kKeptMappings; ++i) kept[i] = kept[i + 1];
    kept[kKeptMappings - 1] = KeptMapping{start, bytes};
    return;
  }
  munmap(reinterpret_cast<void*>(start), MappedLength(bytes));
}

uintptr_t AlignedBlock(uintptr_t start) { return (start + kHugePage) & ~uintptr_t(kHugePage - 1); }
}  // namespace

void* AllocatePixelMemory(size_t bytes) {
  if (bytes < kMappedThreshold) return std::calloc(bytes ? bytes : 1, 1);
  // Map one huge page more than needed so that the block can start on a huge-page boundary. The
  // leading gap holds the mapping's start, so that the block can be unmapped whole.
  const size_t length = MappedLength(bytes);
  if (const uintptr_t start = TakeKeptMapping(bytes)) {
    void* block = reinterpret_cast<void*>(AlignedBlock(start));
    std::memset(block, 0, bytes);
    return block;
  }
  void* mapping = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(mapping);
  const uintptr_t aligned = AlignedBlock(start);
  *reinterpret_cast<uintptr_t*>(aligned - sizeof(uintptr_t)) = start;
  // Huge pages for the whole huge pages of the block, and for its tail when that fills at least half
  // of one: a fault for the tail instead of up to 512, for at most 1 MiB resident past the block's
  // end. A shorter tail stays on small pages, so that a large image alive never holds more than half
  // a huge page it does not use.
  const size_t tail = bytes % kHugePage;
  const size_t advised = tail >= kHugePage / 2 ? bytes - tail + kHugePage : bytes - tail;
  madvise(reinterpret_cast<void*>(aligned), advised, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

void ReleaseKeptPixelMemory() {
  std::lock_guard<std::mutex> lock(KeptMutex());
  for (int i = 0; i < kKeptMappings; ++i) {
    KeptMapping& m = KeptMappings()[i];
    if (m.start) munmap(reinterpret_cast<void*>(m.start), MappedLength(m.bytes));
    m = KeptMapping{};
  }
}

size_t KeptPixelMemoryBytes() {
  std::lock_guard<std::mutex> lock(KeptMutex());
  size_t total = 0;
  for (int i = 0; i < kKeptMappings; ++i) total += KeptMappings()[i].bytes;
  return total;
}

void FreePixelMemory(void* memory, size_t bytes) {
  if (!memory) return;
  if (bytes < kMappedThreshold) {
    std::free(memory);
    return;
  }
  const uintptr_t aligned = reinterpret_cast<uintptr_t>(memory);
  const uintptr_t start = *reinterpret_cast<uintptr_t*>(aligned - sizeof(uintptr_t));
  KeepOrUnmap(start, bytes);
}

namespace {
bool IsSupportedBitCount(int bitCount) {
  return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 ||
         bitCount == 32;
}

// Sections larger than this are refused: offsets in the description are 32-bit.
constexpr int64_t kMaxSectionBytes = INT32_MAX;
}  // namespace

BitmapHandle CreateDibSection(const BitmapInfo& info, void** bits) {
  if (bits) *bits = nullptr;
  const BitmapInfoHeader& h = info.bmiHeader;
  if (h.biCompression != kBitmapRgb || h.biPlanes != 1 || !IsSupportedBitCount(h.biBitCount) ||
      h.biWidth <= 0 || h.biHeight == 0) {
    return nullptr;
  }
  const int64_t rows = h.biHeight < 0 ? -int64_t(h.biHeight) : int64_t(h.biHeight);
  const int64_t stride = BitmapStride(h.biWidth, h.biBitCount);
  if (stride > kMaxSectionBytes / rows) return nullptr;
  const size_t bytes = size_t(stride * rows);
  void* memory = AllocatePixelMemory(bytes);
  if (!memory) return nullptr;
  DibSection* section = new (std::nothrow) DibSection;
  if (!section) {
    FreePixelMemory(memory, bytes);
    return nullptr;
  }
  section->info = info;
  section->bits = memory;
  section->stride = stride;
  section->bytes = bytes;
  if (bits) *bits = memory;
  return section;
}

void DeleteBitmap(BitmapHandle bitmap) {
  if (!bitmap) return;
  FreePixelMemory(bitmap->bits, bitmap->bytes);
  delete bitmap;
}

DibSectionView ViewDibSection(BitmapHandle bitmap) {
  DibSectionView view;
  if (!bitmap) return view;
  const BitmapInfoHeader& h = bitmap->info.bmiHeader;
  view.bits = bitmap->bits;
  view.width = h.biWidth;
  view.height = h.biHeight;
  view.bitCount = h.biBitCount;
  view.stride = bitmap->stride;
  if (h.biBitCount <= 8) {
    uint32_t entries = h.biClrUsed ? h.biClrUsed : (1u << h.biBitCount);
    if (entries > 256) entries = 256;
    view.palette = bitmap->info.bmiColors;
    view.paletteSize = entries;
  }
  return view;
}

}  // namespace plat
