#include "core/CtbMemHeap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/CtbMemPool.h"

// Interim allocator: chunks are carved from the top of the pool, freed chunks are reused first fit,
// and a freed chunk at the top goes back to the pool.
namespace {
constexpr uint32_t kInUse = 2;
constexpr uint32_t kMinChunk = 16;
}  // namespace

struct CtbMemHeap::Impl {
  char* start = nullptr;  // first chunk; its prev-size word is the 4 bytes before the size word
  uint32_t end = 0;       // offset of the top
  std::vector<uint32_t> freeChunks;

  uint32_t& SizeWord(uint32_t chunk) { return *reinterpret_cast<uint32_t*>(start + chunk + 4); }
};

CtbMemHeap::CtbMemHeap() : m_impl(new Impl) {}

CtbMemHeap::~CtbMemHeap() {
  delete m_pool;
  delete m_impl;
}

bool CtbMemHeap::AttachPool(void* base) { return AttachPool(base, 0); }

bool CtbMemHeap::AttachPool(void* base, uint64_t limit) {
  CtbMemPool* pool = CtbMemPool::Create(base, limit);
  if (!pool) return false;
  delete m_pool;
  m_pool = pool;
  return true;
}

static uint32_t ChunkSizeFor(size_t n) {
  const size_t size = (n + 11) & ~size_t{7};
  return size < kMinChunk ? kMinChunk : static_cast<uint32_t>(size);
}

void* CtbMemHeap::Allocate(size_t n) {
  if (n >= (size_t{1} << 31) || !m_pool) return nullptr;
  const uint32_t nb = ChunkSizeFor(n);
  Impl& h = *m_impl;
  for (size_t i = 0; i < h.freeChunks.size(); ++i) {
    uint32_t chunk = h.freeChunks[i];
    if ((h.SizeWord(chunk) & ~7u) >= nb) {
      h.freeChunks.erase(h.freeChunks.begin() + static_cast<ptrdiff_t>(i));
      h.SizeWord(chunk) |= kInUse;
      return h.start + chunk + 8;
    }
  }
  if (!h.start) {
    char* base = m_pool->MoreCore(0);
    const uintptr_t misalign = reinterpret_cast<uintptr_t>(base) & 7;
    if (misalign) m_pool->MoreCore(8 - misalign);
    h.start = m_pool->MoreCore(0);
    m_pool->MoreCore(8);  // room for the first chunk's prev-size word and size word
    h.end = 0;
  }
  if (uint64_t{h.end} + nb + 8 > UINT32_MAX) return nullptr;
  m_pool->MoreCore(nb);
  const uint32_t chunk = h.end;
  h.end += nb;
  h.SizeWord(chunk) = nb | kInUse;
  m_obtained = static_cast<uint32_t>(m_pool->GetUsed());
  if (m_obtained > m_maxTotal) m_maxTotal = m_obtained;
  m_maxObtained = m_maxTotal;
  return h.start + chunk + 8;
}

void CtbMemHeap::Free(void* pointer) {
  if (!pointer) return;
  Impl& h = *m_impl;
  const uint32_t chunk = static_cast<uint32_t>(static_cast<char*>(pointer) - 8 - h.start);
  const uint32_t size = h.SizeWord(chunk) & ~7u;
  h.SizeWord(chunk) = size;
  if (chunk + size == h.end && m_pool->MoreCore(0) == h.start + h.end + 8) {
    m_pool->MoreCore(-static_cast<int64_t>(size));
    h.end -= size;
    m_obtained = static_cast<uint32_t>(m_pool->GetUsed());
  } else {
    h.freeChunks.push_back(chunk);
  }
}

void* CtbMemHeap::Reallocate(void* pointer, size_t n) {
  if (!pointer) return Allocate(n);
  const size_t old = GetUsableSize(pointer);
  if (n <= old) return pointer;
  void* fresh = Allocate(n);
  if (!fresh) return nullptr;
  std::memcpy(fresh, pointer, old);
  Free(pointer);
  return fresh;
}

void* CtbMemHeap::AllocateAligned(size_t alignment, size_t n) {
  if (alignment <= 8) return Allocate(n);
  if (alignment < 16) alignment = 16;
  if (n >= (size_t{1} << 31) || alignment >= (size_t{1} << 30)) return nullptr;
  char* raw = static_cast<char*>(Allocate(n + alignment + 16));
  if (!raw) return nullptr;
  const uintptr_t address = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (address + alignment - 1) & ~(uintptr_t{alignment} - 1);
  if (aligned == address) return raw;
  // Interim: the leading excess stays with the block for good; the aligned part becomes a chunk.
  Impl& h = *m_impl;
  const uint32_t rawChunk = static_cast<uint32_t>(raw - 8 - h.start);
  const uint32_t end = rawChunk + (h.SizeWord(rawChunk) & ~7u);
  const uint32_t chunk = static_cast<uint32_t>(reinterpret_cast<char*>(aligned) - 8 - h.start);
  h.SizeWord(chunk) = (end - chunk) | kInUse;
  return reinterpret_cast<char*>(aligned);
}

void* CtbMemHeap::AllocatePageAligned(size_t n) { return AllocateAligned(8, n); }

void* CtbMemHeap::AllocateWholePages(size_t n) { return AllocateAligned(8, (n + 7) & ~size_t{7}); }

void* CtbMemHeap::AllocateZeroed(int64_t count, int64_t size) {
  if (count < 0 || size < 0) return nullptr;
  if (size != 0 && count > INT64_MAX / size) return nullptr;
  const uint64_t bytes = static_cast<uint64_t>(count) * static_cast<uint64_t>(size);
  if (bytes >= (uint64_t{1} << 31)) return nullptr;
  void* block = Allocate(static_cast<size_t>(bytes));
  if (block) std::memset(block, 0, GetUsableSize(block));
  return block;
}

int CtbMemHeap::Trim(size_t) { return 0; }

size_t CtbMemHeap::GetUsableSize(const void* pointer) const {
  if (!pointer) return 0;
  const char* chunk = static_cast<const char*>(pointer) - 8;
  uint32_t word;
  std::memcpy(&word, chunk + 4, 4);
  return (word & kInUse) ? (word & ~7u) - 4 : 0;
}

void CtbMemHeap::UpdateStatistics() {
  uint32_t freeBytes = 0;
  for (uint32_t chunk : m_impl->freeChunks) freeBytes += m_impl->SizeWord(chunk) & ~7u;
  m_inUse = m_obtained - freeBytes;
}

void CtbMemHeap::PrintStatistics() {
  UpdateStatistics();
  std::fprintf(stderr, "max system bytes = %10lu\n", static_cast<unsigned long>(m_maxTotal));
  std::fprintf(stderr, "system bytes     = %10lu\n", static_cast<unsigned long>(m_obtained));
  std::fprintf(stderr, "in use bytes     = %10lu\n", static_cast<unsigned long>(m_inUse));
}

int CtbMemHeap::SetOption(int option, int value) {
  if (option == -1) {
    m_trimThreshold = static_cast<uint32_t>(value);
    return 1;
  }
  if (option == -2) {
    m_topPad = static_cast<uint32_t>(value);
    return 1;
  }
  return 0;
}

void* AllocFromHeap(size_t n, CtbMemHeap* heap) {
  return heap ? heap->Allocate(n) : std::malloc(n);
}

void FreeToHeap(void* pointer, CtbMemHeap* heap) {
  if (heap)
    heap->Free(pointer);
  else
    std::free(pointer);
}
