#pragma once
// A general-purpose allocator instance that hands out blocks from the address space of its own
// CtbMemPool. A computation that owns a large buffer can attach it as a pool and let its images
// take their pixel buffers and row tables from there (see AllocFromHeap); without a pool every
// allocation fails.
//
// The algorithm is a boundary-tag allocator with binned free lists (small bins of exact sizes,
// larger bins by size ranges, a last-remainder chunk and a top chunk that grows and shrinks with
// the pool). Chunks keep 32-bit size words and 32-bit links so that a 12-byte request costs
// 16 bytes as it would in a 32-bit process; a heap therefore spans a little under 4 GiB of its pool at most.
#include <cstddef>
#include <cstdint>

class CtbMemPool;

class CtbMemHeap {
public:
  CtbMemHeap();
  // Deletes the pool; what the pool supplied belongs to whoever provided its memory.
  ~CtbMemHeap();
  CtbMemHeap(const CtbMemHeap&) = delete;
  CtbMemHeap& operator=(const CtbMemHeap&) = delete;

  // Gives the heap a pool over memory starting at `base`; `limit` in bytes, 0 for none. The heap
  // writes into whatever the pool hands out, so a pool over a buffer needs the buffer's size as its
  // limit. False once the heap has taken space from an earlier pool, whose chunks it still holds.
  bool AttachPool(void* base);
  bool AttachPool(void* base, uint64_t limit);

  // 8-byte aligned blocks, or null (no pool, pool exhausted, 2^31 bytes or more). A pool that
  // refuses to grow past its limit throws CtbPoolExhausted through these calls.
  void* Allocate(size_t n);
  void Free(void* pointer);
  void* Reallocate(void* pointer, size_t n);
  void* AllocateAligned(size_t alignment, size_t n);
  void* AllocatePageAligned(size_t n);
  void* AllocateWholePages(size_t n);
  // count x size zeroed bytes; null for a negative count or size and for a product that overflows.
  void* AllocateZeroed(int64_t count, int64_t size);

  // Gives free space at the top back to the pool, keeping `pad` bytes; 1 when space was given back.
  int Trim(size_t pad);
  // Usable bytes of an allocated block, 0 for null or a free block.
  size_t GetUsableSize(const void* pointer) const;

  void UpdateStatistics();
  // Writes the maximum obtained, the space obtained and the bytes in use to standard error.
  void PrintStatistics();
  // Option -1 sets the trim threshold, -2 the top pad; 1 when the option is known.
  int SetOption(int option, int value);

  uint32_t GetMaxSystemBytes() const { return m_maxTotal; }
  uint32_t GetSystemBytes() const { return m_obtained; }
  uint32_t GetInUseBytes() const { return m_inUse; }
  CtbMemPool* GetPool() const { return m_pool; }

private:
  // A chunk is named by its offset from the start of the heap's address space (a multiple of 8);
  // a bin by an odd number, 2 x index + 1, so that list links reach both alike.
  using ChunkRef = uint32_t;

  // Chunk fields: the previous chunk's size (valid only when that chunk is free), the size word
  // with the previous-in-use bit, and the two list links of a free chunk.
  uint32_t PrevSize(ChunkRef p) const;
  uint32_t Head(ChunkRef p) const;
  uint32_t Size(ChunkRef p) const { return Head(p) & ~uint32_t{7}; }
  void SetHead(ChunkRef p, uint32_t head);
  void SetHeadSize(ChunkRef p, uint32_t size);
  void SetFoot(ChunkRef p, uint32_t size);
  bool InUse(ChunkRef p) const;
  void SetInUseAt(ChunkRef p, uint32_t offset);
  ChunkRef Fd(ChunkRef p) const;
  ChunkRef Bk(ChunkRef p) const;
  void SetFd(ChunkRef p, ChunkRef fd);
  void SetBk(ChunkRef p, ChunkRef bk);
  char* Memory(ChunkRef p) const { return m_base + p + 8; }
  ChunkRef ChunkOf(const void* pointer) const;

  ChunkRef Top() const { return m_bins[2]; }
  void SetTop(ChunkRef top) { m_bins[2] = top; }
  uint32_t& BinBlocks() { return m_bins[1]; }

  // The steps of allocation and release.
  void* AllocateChunk(uint32_t nb);
  void* TakeFromBins(uint32_t nb, int idx);
  void* SplitFromTop(uint32_t nb);
  void ExtendTop(uint32_t nb);
  void FreeChunk(ChunkRef p);
  void Unlink(ChunkRef p);
  void FrontLink(ChunkRef p, uint32_t size);
  void LinkLastRemainder(ChunkRef p);
  void ClearLastRemainder();
  void* SplitAndReturn(ChunkRef p, uint32_t size, uint32_t nb);

  // 2 words (0, the bin-block bitmap), then 128 bins of a forward and a backward link. Bin 0's
  // forward link is the top chunk, bin 1 holds the last remainder.
  uint32_t* m_bins;
  CtbMemPool* m_pool = nullptr;
  // Start of the address space obtained from the pool, null until the first extension.
  char* m_base = nullptr;
  uint32_t m_maxObtained = 0;
  uint32_t m_maxTotal = 0;
  uint32_t m_obtained = 0;
  uint32_t m_inUse = 0;
  uint32_t m_trimThreshold = 8;
  uint32_t m_topPad = 0;
};

// Heap operators for code that may or may not have a heap: with a null heap they use the C
// library's heap.
void* AllocFromHeap(size_t n, CtbMemHeap* heap);
void FreeToHeap(void* pointer, CtbMemHeap* heap);
