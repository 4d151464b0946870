/*
 * Hands out memory from one growing region supplied by a pool, naming chunks by 32-bit offsets
 * from its start. A request tries the bins of free chunks, then the remainder of the last split,
 * then larger bins, and at last cuts from the top chunk, which grows through the pool. Freed
 * chunks merge with free neighbours and return to a bin or to the top, which may be trimmed. Size
 * words and in-use bits inside the region link these steps, so they must agree after each change.
 * A pool must be attached before the first allocation can succeed.
 */
#include "core/CtbMemHeap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/CtbMemPool.h"

namespace {
// The low bit of a head word is spare because sizes are even. It describes the chunk just before,
// not the chunk that carries it.
constexpr uint32_t kPrevInUse = 1;
constexpr uint32_t kSizeWord = 4;
constexpr uint32_t kAlignMask = 7;
// A free chunk needs four words: the previous size, its own head and two list links.
constexpr uint32_t kMinChunk = 16;
// The heap's page: the pool is asked for multiples of it after the first extension.
constexpr uint32_t kPageSize = 8;
constexpr int kBinCount = 128;
// Two leading words, then a forward and a back link for each bin: 2 + 2 * 128 = 258.
constexpr int kBinWords = 2 + 2 * kBinCount;
constexpr int kBinBlockWidth = 4;
// Chunks under this size live in bins of one exact size.
constexpr uint32_t kSmallBinLimit = 512;
// Requests under this size look at their exact bin and the next one up.
constexpr uint32_t kSmallRequestLimit = kSmallBinLimit - 8;
// Below this limit the rounding in ChunkSizeFor stays inside 32 bits.
constexpr size_t kLargestRequest = size_t{1} << 31;
// Chunks are named by 32-bit offsets, so the address space stays below 4 GiB.
constexpr uint64_t kMaxSpan = 0xF0000000u;

// Chunk offsets are multiples of 8, so an odd value can name a bin and one link word can point at
// either. Bin 5 has the reference 11.
constexpr uint32_t BinRef(int index) { return static_cast<uint32_t>(2 * index + 1); }
constexpr bool IsBin(uint32_t ref) { return (ref & 1) != 0; }
// Chunks have at least 16 bytes, so the exact bins for sizes 0 and 8 would hold nothing. Their
// references are used for the top before there is space and for the last remainder.
constexpr uint32_t kInitialTop = BinRef(0);
constexpr uint32_t kLastRemainder = BinRef(1);

uint32_t ChunkSizeFor(size_t n) {
  // Adds one word for the head and rounds up to 8. A request of 12 gives a chunk of 16, one of 13
  // gives 24. One word is enough because the data of a chunk in use runs on into the previous-size
  // word of its successor.
  const size_t size = (n + kSizeWord + kAlignMask) & ~size_t{kAlignMask};
  return size < kMinChunk ? kMinChunk : static_cast<uint32_t>(size);
}

int BinIndex(uint32_t size) {
  // Bins grow coarser with size: steps of 8 bytes up to 512, then 64, 512, 4096 and so on. A chunk
  // of 600 goes to bin 56 + 9 = 65, one of 3000 to bin 91 + 5 = 96.
  const uint32_t blocks = size >> 9;
  if (blocks == 0) return static_cast<int>(size >> 3);
  if (blocks <= 4) return 56 + static_cast<int>(size >> 6);
  if (blocks <= 20) return 91 + static_cast<int>(size >> 9);
  if (blocks <= 84) return 110 + static_cast<int>(size >> 12);
  if (blocks <= 340) return 119 + static_cast<int>(size >> 15);
  if (blocks <= 1364) return 124 + static_cast<int>(size >> 18);
  return 126;
}

// One bit for four neighbouring bins, so 128 bins fit in 32 bits; bin 65 is covered by bit 16. A
// set bit means that the block may hold chunks, a clear one that it holds none.
uint32_t BinBlock(int index) { return uint32_t{1} << (index / kBinBlockWidth); }

uint32_t Load(const char* at) {
  uint32_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

void Store(char* at, uint32_t value) { std::memcpy(at, &value, sizeof value); }
}  // namespace

// ---- chunk fields ----

uint32_t CtbMemHeap::PrevSize(ChunkRef p) const { return Load(m_base + p); }

// A bin reference has no head in memory and reads as 0, so the top has size 0 before the first
// extension.
uint32_t CtbMemHeap::Head(ChunkRef p) const { return IsBin(p) ? 0 : Load(m_base + p + 4); }

void CtbMemHeap::SetHead(ChunkRef p, uint32_t head) { Store(m_base + p + 4, head); }

// Keeps the flag about the chunk before, which a plain SetHead would overwrite.
void CtbMemHeap::SetHeadSize(ChunkRef p, uint32_t size) {
  SetHead(p, (Head(p) & kPrevInUse) | size);
}

// Writes into the previous-size word of the successor. This is allowed only while the chunk is
// free, since the word belongs to the user's data when it is in use.
void CtbMemHeap::SetFoot(ChunkRef p, uint32_t size) { Store(m_base + p + size, size); }

// Whether a chunk is in use is recorded in the head of the chunk after it, so its size must be
// right before this is asked.
bool CtbMemHeap::InUse(ChunkRef p) const { return (Head(p + Size(p)) & kPrevInUse) != 0; }

void CtbMemHeap::SetInUseAt(ChunkRef p, uint32_t offset) {
  SetHead(p + offset, Head(p + offset) | kPrevInUse);
}

// Bins and chunks answer to the same link calls, so list code needs no special case for the first
// or last element.
CtbMemHeap::ChunkRef CtbMemHeap::Fd(ChunkRef p) const {
  return IsBin(p) ? m_bins[2 + (p - 1)] : Load(m_base + p + 8);
}

CtbMemHeap::ChunkRef CtbMemHeap::Bk(ChunkRef p) const {
  return IsBin(p) ? m_bins[3 + (p - 1)] : Load(m_base + p + 12);
}

void CtbMemHeap::SetFd(ChunkRef p, ChunkRef fd) {
  if (IsBin(p))
    m_bins[2 + (p - 1)] = fd;
  else
    Store(m_base + p + 8, fd);
}

void CtbMemHeap::SetBk(ChunkRef p, ChunkRef bk) {
  if (IsBin(p))
    m_bins[3 + (p - 1)] = bk;
  else
    Store(m_base + p + 12, bk);
}

CtbMemHeap::ChunkRef CtbMemHeap::ChunkOf(const void* pointer) const {
  // User memory starts 8 bytes into the chunk, after the previous size and the head.
  return static_cast<ChunkRef>(static_cast<const char*>(pointer) - 8 - m_base);
}

// ---- lists ----

void CtbMemHeap::Unlink(ChunkRef p) {
  const ChunkRef bk = Bk(p);
  const ChunkRef fd = Fd(p);
  SetBk(fd, bk);
  SetFd(bk, fd);
}

// Files a free chunk into its bin; large bins stay sorted by size, largest first.
void CtbMemHeap::FrontLink(ChunkRef p, uint32_t size) {
  ChunkRef bk, fd;
  if (size < kSmallBinLimit) {
    const int index = static_cast<int>(size >> 3);
    BinBlocks() |= BinBlock(index);
    // New chunks go in at the front while AllocateChunk takes from the back, so the chunk that has
    // waited longest in a small bin is used first.
    bk = BinRef(index);
    fd = Fd(bk);
  } else {
    const int index = BinIndex(size);
    bk = BinRef(index);
    fd = Fd(bk);
    if (fd == bk) {
      BinBlocks() |= BinBlock(index);
    } else {
      while (fd != bk && size < Size(fd)) fd = Fd(fd);
      bk = Bk(fd);
    }
  }
  SetBk(p, bk);
  SetFd(p, fd);
  SetBk(fd, p);
  SetFd(bk, p);
}

// Overwrites both links of the slot, so it holds one chunk. A chunk already there must have been
// taken, filed elsewhere or merged before this call.
void CtbMemHeap::LinkLastRemainder(ChunkRef p) {
  SetFd(kLastRemainder, p);
  SetBk(kLastRemainder, p);
  SetFd(p, kLastRemainder);
  SetBk(p, kLastRemainder);
}

void CtbMemHeap::ClearLastRemainder() {
  SetFd(kLastRemainder, kLastRemainder);
  SetBk(kLastRemainder, kLastRemainder);
}

// ---- construction ----

CtbMemHeap::CtbMemHeap() : m_bins(new uint32_t[kBinWords]) {
  m_bins[0] = 0;
  m_bins[1] = 0;
  // An empty list is a bin that points to itself in both directions, and the tests for emptiness
  // compare against that.
  for (int i = 0; i < kBinCount; ++i) {
    SetFd(BinRef(i), BinRef(i));
    SetBk(BinRef(i), BinRef(i));
  }
}

CtbMemHeap::~CtbMemHeap() {
  delete m_pool;
  delete[] m_bins;
}

bool CtbMemHeap::AttachPool(void* base) { return AttachPool(base, 0); }

bool CtbMemHeap::AttachPool(void* base, uint64_t limit) {
  // Chunks already handed out live in the first pool's space; a second pool cannot follow it.
  if (m_base) return false;
  // The new pool is created before the old one is deleted, so a failure leaves the heap as it was.
  CtbMemPool* pool = CtbMemPool::Create(base, limit);
  if (!pool) return false;
  delete m_pool;
  m_pool = pool;
  return true;
}

// ---- allocation ----

void* CtbMemHeap::Allocate(size_t n) {
  if (n >= kLargestRequest) return nullptr;
  return AllocateChunk(ChunkSizeFor(n));
}

void* CtbMemHeap::AllocateChunk(uint32_t nb) {
  int idx;
  if (nb < kSmallRequestLimit) {
    // An exact bin, or the next one up, whose chunks are 8 bytes larger: too little to split.
    idx = static_cast<int>(nb >> 3);
    ChunkRef bin = BinRef(idx);
    // Any chunk in an exact bin fits, so no list has to be walked.
    ChunkRef victim = Bk(bin);
    if (victim == bin) {
      bin = BinRef(idx + 1);
      victim = Bk(bin);
    }
    if (victim != bin) {
      const uint32_t size = Size(victim);
      Unlink(victim);
      SetInUseAt(victim, size);
      return Memory(victim);
    }
    idx += 2;  // the scan below starts past the two bins just seen empty
  } else {
    idx = BinIndex(nb);
    const ChunkRef bin = BinRef(idx);
    // Runs from the smallest chunk up. A surplus under 16 cannot form a chunk of its own and is
    // handed out with the block.
    for (ChunkRef victim = Bk(bin); victim != bin; victim = Bk(victim)) {
      const int64_t surplus = int64_t{Size(victim)} - nb;
      if (surplus >= kMinChunk) {
        // Balances the ++idx after the loop, so that the scan starts at this same bin. The last
        // remainder gets its chance before this chunk is split.
        --idx;  // worth splitting: leave this bin to the scan below
        break;
      }
      if (surplus >= 0) {
        Unlink(victim);
        SetInUseAt(victim, Size(victim));
        return Memory(victim);
      }
    }
    ++idx;
  }

  // The remainder of the last split serves runs of similar requests from one place.
  const ChunkRef remainder = Fd(kLastRemainder);
  if (remainder != kLastRemainder) {
    const uint32_t size = Size(remainder);
    const int64_t surplus = int64_t{size} - nb;
    if (surplus >= kMinChunk) {
      const ChunkRef rest = remainder + nb;
      // The predecessor can be marked in use without a look, because free neighbours are merged
      // when a chunk is freed.
      SetHead(remainder, nb | kPrevInUse);
      LinkLastRemainder(rest);
      SetHead(rest, static_cast<uint32_t>(surplus) | kPrevInUse);
      SetFoot(rest, static_cast<uint32_t>(surplus));
      return Memory(remainder);
    }
    // Too little to split, so the slot is emptied first; the chunk is then handed out whole or
    // filed in its normal bin.
    ClearLastRemainder();
    if (surplus >= 0) {
      SetInUseAt(remainder, size);
      return Memory(remainder);
    }
    FrontLink(remainder, size);
  }

  if (void* found = TakeFromBins(nb, idx)) return found;
  return SplitFromTop(nb);
}

// Scans the bins from `idx` upwards, one block of four bins at a time as the bitmap allows.
void* CtbMemHeap::TakeFromBins(uint32_t nb, int idx) {
  if (idx >= kBinCount) return nullptr;
  uint32_t block = BinBlock(idx);
  // If the block's bit is above the whole bitmap value, no bit is set there or higher. Past this
  // test one must exist, so the skipping loops end.
  if (block > BinBlocks()) return nullptr;
  if ((block & BinBlocks()) == 0) {
    // Moves to the first bin of the next block: from 65 to 68.
    idx = (idx & ~(kBinBlockWidth - 1)) + kBinBlockWidth;
    block <<= 1;
    while ((block & BinBlocks()) == 0) {
      idx += kBinBlockWidth;
      block <<= 1;
    }
  }
  for (;;) {
    int startIdx = idx;
    ChunkRef q = BinRef(idx);
    ChunkRef bin = q;
    do {
      for (ChunkRef victim = Bk(bin); victim != bin; victim = Bk(victim)) {
        const uint32_t size = Size(victim);
        const int64_t surplus = int64_t{size} - nb;
        if (surplus >= kMinChunk) {
          const ChunkRef rest = victim + nb;
          SetHead(victim, nb | kPrevInUse);
          // The links must be undone while the victim is still free memory; the caller will write
          // over them.
          Unlink(victim);
          LinkLastRemainder(rest);
          SetHead(rest, static_cast<uint32_t>(surplus) | kPrevInUse);
          SetFoot(rest, static_cast<uint32_t>(surplus));
          return Memory(victim);
        }
        if (surplus >= 0) {
          SetInUseAt(victim, size);
          Unlink(victim);
          return Memory(victim);
        }
      }
      bin = BinRef(++idx);
    } while ((idx & (kBinBlockWidth - 1)) != 0);

    // Clear the block's bit when all of its bins were found empty.
    for (;;) {
      // The scan may have begun in the middle of a block, so the bins before its start are checked
      // too. One chunk in any of them keeps the bit set.
      if ((startIdx & (kBinBlockWidth - 1)) == 0) {
        BinBlocks() &= ~block;
        break;
      }
      --startIdx;
      q = BinRef(startIdx);
      if (Fd(q) != q) break;
    }

    block <<= 1;
    // The shift gives 0 after the last block, which would never match the bitmap.
    if (block == 0 || block > BinBlocks()) return nullptr;
    while ((block & BinBlocks()) == 0) {
      idx += kBinBlockWidth;
      block <<= 1;
    }
  }
}

void* CtbMemHeap::SplitFromTop(uint32_t nb) {
  // The top must keep at least 16 bytes so that it still has a valid head. ExtendTop reports no
  // error: failure shows as a top that is still too small, hence the second test.
  if (int64_t{Size(Top())} - nb < kMinChunk) {
    ExtendTop(nb);
    if (int64_t{Size(Top())} - nb < kMinChunk) return nullptr;
  }
  const ChunkRef victim = Top();
  const uint32_t rest = Size(victim) - nb;
  SetHead(victim, nb | kPrevInUse);
  SetTop(victim + nb);
  SetHead(Top(), rest | kPrevInUse);
  return Memory(victim);
}

// Grows the top chunk with new space from the pool. When the new space does not follow the old
// top, it becomes the top and the old top is fenced off and freed.
void CtbMemHeap::ExtendTop(uint32_t nb) {
  if (!m_pool) return;
  const ChunkRef oldTop = Top();
  const uint32_t oldTopSize = Size(oldTop);
  const char* oldEnd = oldTop == kInitialTop ? nullptr : m_base + oldTop + oldTopSize;

  uint64_t request = uint64_t{nb} + m_topPad + kMinChunk;
  if (m_base) request = (request + kPageSize - 1) & ~uint64_t{kPageSize - 1};
  if (request >= kMaxSpan) return;
  if (m_base) {
    // MoreCore(0) only asks for the current end of the pool. The extra page leaves room for the
    // alignment correction below.
    const uint64_t end = static_cast<uint64_t>(m_pool->MoreCore(0) - m_base);
    if (end + request + kPageSize > kMaxSpan) return;
  }
  char* brk = m_pool->MoreCore(static_cast<int64_t>(request));
  if (oldEnd && brk < oldEnd) return;
  m_obtained += static_cast<uint32_t>(request);

  // The new space follows the old top directly, so the top just gets longer.
  if (oldEnd && brk == oldEnd) {
    SetHead(oldTop, (oldTopSize + static_cast<uint32_t>(request)) | kPrevInUse);
  } else {
    if (!m_base) {
      // The space starts where user memory lands on an 8-byte boundary.
      const uint32_t misalign = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(brk + 8) & kAlignMask);
      m_base = brk + (misalign ? 8 - misalign : 0);
    } else if (oldEnd) {
      m_obtained += static_cast<uint32_t>(brk - oldEnd);  // space skipped by the pool
    }
    uint32_t correction = 0;
    const uint32_t misalign = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(brk + 8) & kAlignMask);
    if (misalign) {
      correction = 8 - misalign;
      brk += correction;
    }
    const uintptr_t end = reinterpret_cast<uintptr_t>(brk) + request;
    // The correction covers both the shift of the start and the rounding of the end. If the new
    // space starts 4 bytes off and 32 were asked for, it is 4; the top starts 4 later and ends 4
    // later, still 32 long.
    correction += static_cast<uint32_t>(((end + kPageSize - 1) & ~uintptr_t{kPageSize - 1}) - end);
    char* newBrk = m_pool->MoreCore(correction);
    m_obtained += correction;
    const ChunkRef top = static_cast<ChunkRef>(brk - m_base);
    SetTop(top);
    SetHead(top, static_cast<uint32_t>(newBrk - brk + correction) | kPrevInUse);
    if (oldTop != kInitialTop) {
      if (oldTopSize < kMinChunk) {
        SetHead(top, kPrevInUse);  // nothing can be fenced: the next request fails
        return;
      }
      // Two fence words keep the old top from ever merging with what follows it.
      const uint32_t keep = (oldTopSize - 3 * kSizeWord) & ~kAlignMask;
      SetHead(oldTop + keep, kSizeWord | kPrevInUse);
      SetHead(oldTop + keep + kSizeWord, kSizeWord | kPrevInUse);
      SetHeadSize(oldTop, keep);
      if (keep >= kMinChunk) FreeChunk(oldTop);
    }
  }
  // These keep the highest values reached; a later trim lowers m_obtained alone.
  if (m_obtained > m_maxObtained) m_maxObtained = m_obtained;
  if (m_obtained > m_maxTotal) m_maxTotal = m_obtained;
}

// ---- release ----

void CtbMemHeap::Free(void* pointer) {
  if (!pointer) return;
  FreeChunk(ChunkOf(pointer));
}

void CtbMemHeap::FreeChunk(ChunkRef p) {
  // Merges the chunk with free neighbours on both sides. With 24 free bytes before it and 40 after
  // it, a chunk of 32 becomes one of 96.
  const uint32_t head = Head(p);
  uint32_t size = head & ~kPrevInUse;
  const ChunkRef next = p + size;
  const uint32_t nextSize = Size(next);

  // A chunk beside the top joins it and is put in no bin, so the chunk before the top is in use.
  if (next == Top()) {
    size += nextSize;
    if (!(head & kPrevInUse)) {
      const uint32_t prevSize = PrevSize(p);
      p -= prevSize;
      size += prevSize;
      Unlink(p);
    }
    SetHead(p, size | kPrevInUse);
    SetTop(p);
    if (size >= m_trimThreshold) Trim(m_topPad);
    return;
  }

  SetHead(next, nextSize);  // the successor's previous-in-use bit goes
  bool inLastRemainder = false;
  if (!(head & kPrevInUse)) {
    const uint32_t prevSize = PrevSize(p);
    p -= prevSize;
    size += prevSize;
    // If the chunk before is the last remainder, it grows where it is: its links stay valid,
    // because the merged chunk starts at the same offset.
    if (Fd(p) == kLastRemainder)
      inLastRemainder = true;
    else
      Unlink(p);
  }
  if (!(Head(next + nextSize) & kPrevInUse)) {
    size += nextSize;
    // Here the remainder is the successor, whose start disappears in the merge, so the slot is
    // pointed at the merged chunk.
    if (!inLastRemainder && Fd(next) == kLastRemainder) {
      inLastRemainder = true;
      LinkLastRemainder(p);
    } else {
      Unlink(next);
    }
  }
  SetHead(p, size | kPrevInUse);
  // Lets a later free of the successor find the start of this chunk.
  SetFoot(p, size);
  if (!inLastRemainder) FrontLink(p, size);
}

int CtbMemHeap::Trim(size_t pad) {
  if (!m_pool || !m_base) return 0;
  const ChunkRef top = Top();
  const int64_t topSize = Size(top);
  // Leaves more than pad + 16 bytes in the top. With 1000 bytes and no pad, 991 / 8 is 123, less
  // one is 122, so 976 go back and 24 stay.
  const int64_t extra =
      ((topSize - static_cast<int64_t>(pad) - kMinChunk + (kPageSize - 1)) / kPageSize - 1) * kPageSize;
  if (extra < kPageSize) return 0;
  // If the pool's end is not the end of the top, someone else has taken space after it, and giving
  // back would take theirs.
  if (m_pool->MoreCore(0) != m_base + top + topSize) return 0;
  try {
    m_pool->MoreCore(-extra);
  } catch (const std::bad_alloc&) {
    // The pool would not take the space back: believe where it says it is now.
    const int64_t size = m_pool->MoreCore(0) - (m_base + top);
    if (size >= kMinChunk) {
      m_obtained = static_cast<uint32_t>(m_pool->MoreCore(0) - m_base);
      SetHead(top, static_cast<uint32_t>(size) | kPrevInUse);
    }
    return 0;
  }
  SetHead(top, static_cast<uint32_t>(topSize - extra) | kPrevInUse);
  m_obtained -= static_cast<uint32_t>(extra);
  return 1;
}

// ---- variants ----

// Gives back the part of chunk `p` (of `size` bytes, in use) beyond `nb` when it is worth a chunk.
void* CtbMemHeap::SplitAndReturn(ChunkRef p, uint32_t size, uint32_t nb) {
  // The size must not be smaller than nb, since the difference is unsigned. At 16 bytes or more
  // the tail is dressed up as a chunk in use, so that FreeChunk can merge it with what follows.
  if (size - nb >= kMinChunk) {
    const ChunkRef rest = p + nb;
    SetHeadSize(p, nb);
    SetHead(rest, (size - nb) | kPrevInUse);
    SetInUseAt(rest, size - nb);
    FreeChunk(rest);
  } else {
    SetHeadSize(p, size);
    // The chunk may have absorbed a free neighbour, in which case its successor still says it is
    // free.
    SetInUseAt(p, size);
  }
  return Memory(p);
}

// Tries to grow in place first, then down into the chunk before, and copies elsewhere last. On
// failure it returns null and the old block stays valid. A size of 0 shrinks the block to the
// smallest chunk and does not free it.
void* CtbMemHeap::Reallocate(void* pointer, size_t n) {
  if (!pointer) return Allocate(n);
  if (n >= kLargestRequest) return nullptr;
  const ChunkRef oldP = ChunkOf(pointer);
  const uint32_t oldSize = Size(oldP);
  const uint32_t nb = ChunkSizeFor(n);
  uint32_t newSize = oldSize;

  if (oldSize < nb) {
    // Grow forward into a free successor or the top.
    ChunkRef next = oldP + oldSize;
    uint32_t nextSize = 0;
    bool nextUsable = false;
    if (next == Top() || !InUse(next)) {
      nextUsable = true;
      nextSize = Size(next);
      if (next == Top()) {
        // The extra 16 bytes keep a valid top behind the grown block.
        if (uint64_t{nextSize} + newSize >= uint64_t{nb} + kMinChunk) {
          newSize += nextSize;
          SetTop(oldP + nb);
          SetHead(Top(), (newSize - nb) | kPrevInUse);
          SetHeadSize(oldP, nb);
          return Memory(oldP);
        }
      } else if (uint64_t{nextSize} + newSize >= nb) {
        Unlink(next);
        return SplitAndReturn(oldP, newSize + nextSize, nb);
      }
    }

    // Grow backward into a free predecessor, moving the data down.
    if (!(Head(oldP) & kPrevInUse)) {
      const ChunkRef prev = oldP - PrevSize(oldP);
      const uint32_t prevSize = Size(prev);
      // The bytes the user could have written: the chunk without its one-word overhead.
      const size_t keep = oldSize - kSizeWord;
      if (nextUsable) {
        const uint64_t all = uint64_t{nextSize} + prevSize + newSize;
        if (next == Top()) {
          if (all >= uint64_t{nb} + kMinChunk) {
            // The unlinking must come before the move, which writes over the links of the chunk
            // before. The areas may overlap, hence memmove.
            Unlink(prev);
            std::memmove(Memory(prev), pointer, keep);
            SetTop(prev + nb);
            SetHead(Top(), static_cast<uint32_t>(all - nb) | kPrevInUse);
            SetHeadSize(prev, nb);
            return Memory(prev);
          }
        } else if (all >= nb) {
          Unlink(next);
          Unlink(prev);
          std::memmove(Memory(prev), pointer, keep);
          return SplitAndReturn(prev, static_cast<uint32_t>(all), nb);
        }
      }
      if (uint64_t{prevSize} + newSize >= nb) {
        Unlink(prev);
        // The move comes before new heads are written. With 32 bytes before, an old chunk of 24
        // and nb of 40, the tail's head lands at 44, inside the old data that starts at 40.
        std::memmove(Memory(prev), pointer, keep);
        return SplitAndReturn(prev, prevSize + newSize, nb);
      }
    }

    // Elsewhere: allocate, copy, free.
    void* fresh = AllocateChunk(nb);
    if (!fresh) return nullptr;
    const ChunkRef freshP = ChunkOf(fresh);
    if (freshP == oldP + oldSize) {
      // The allocation took the chunk right after this one: just widen.
      return SplitAndReturn(oldP, newSize + Size(freshP), nb);
    }
    std::memcpy(fresh, pointer, oldSize - kSizeWord);
    FreeChunk(oldP);
    return fresh;
  }
  return SplitAndReturn(oldP, newSize, nb);
}

void* CtbMemHeap::AllocateAligned(size_t alignment, size_t n) {
  if (alignment <= 8) return Allocate(n);
  if (n >= kLargestRequest || alignment >= kLargestRequest) return nullptr;
  if (alignment < kMinChunk) alignment = kMinChunk;
  // The arithmetic below needs a power of two.
  while (alignment & (alignment - 1)) alignment += alignment & (~alignment + 1);
  const uint32_t nb = ChunkSizeFor(n);
  // The extra alignment + 16 bytes leave room for a leading chunk of legal size wherever the block
  // falls.
  char* m = static_cast<char*>(Allocate(nb + alignment + kMinChunk));
  if (!m) return nullptr;
  ChunkRef p = ChunkOf(m);
  if (reinterpret_cast<uintptr_t>(m) % alignment != 0) {
    // Free a leading chunk so that the rest starts aligned.
    const uintptr_t alignedMemory =
        (reinterpret_cast<uintptr_t>(m) + alignment - 1) & ~(uintptr_t{alignment} - 1);
    ChunkRef brk = ChunkOf(reinterpret_cast<char*>(alignedMemory));
    // A lead under 16 bytes cannot be freed as a chunk, so the next aligned place is used: with
    // alignment 32 a lead of 8 becomes 40.
    if (brk - p < kMinChunk) brk += static_cast<uint32_t>(alignment);
    const uint32_t lead = brk - p;
    const uint32_t size = Size(p) - lead;
    // The aligned part gets its head before the lead is freed, because FreeChunk reads and changes
    // the head of the chunk that follows.
    SetHead(brk, size | kPrevInUse);
    SetInUseAt(brk, size);
    SetHeadSize(p, lead);
    FreeChunk(p);
    p = brk;
  }
  // Gives back what is left over behind the aligned block.
  return SplitAndReturn(p, Size(p), nb);
}

// With kPageSize at 8 this takes the first branch of AllocateAligned and is a plain Allocate.
void* CtbMemHeap::AllocatePageAligned(size_t n) { return AllocateAligned(kPageSize, n); }

void* CtbMemHeap::AllocateWholePages(size_t n) {
  if (n >= kLargestRequest) return nullptr;
  return AllocateAligned(kPageSize, (n + kPageSize - 1) & ~size_t{kPageSize - 1});
}

void* CtbMemHeap::AllocateZeroed(int64_t count, int64_t size) {
  // A product that wraps would hand out a block far smaller than the caller is about to fill.
  if (count < 0 || size < 0) return nullptr;
  if (size != 0 && count > INT64_MAX / size) return nullptr;
  const int64_t bytes = count * size;
  if (bytes >= static_cast<int64_t>(kLargestRequest)) return nullptr;
  void* block = Allocate(static_cast<size_t>(bytes));
  // Clears the whole usable size, which can exceed the product through rounding.
  if (block) std::memset(block, 0, GetUsableSize(block));
  return block;
}

// ---- queries ----

size_t CtbMemHeap::GetUsableSize(const void* pointer) const {
  if (!pointer) return 0;
  const ChunkRef p = ChunkOf(pointer);
  // One word less than the chunk: a chunk of 16 offers 12 bytes. A free chunk gives 0.
  return InUse(p) ? Size(p) - kSizeWord : 0;
}

void CtbMemHeap::UpdateStatistics() {
  uint64_t available = Size(Top());
  // Starts at bin 1 so that the last remainder counts as available; the top has been added above.
  // What is left as in use includes heads and fences.
  for (int i = 1; i < kBinCount; ++i) {
    const ChunkRef bin = BinRef(i);
    for (ChunkRef p = Bk(bin); p != bin; p = Bk(p)) available += Size(p);
  }
  m_inUse = static_cast<uint32_t>(m_obtained - available);
}

void CtbMemHeap::PrintStatistics() {
  UpdateStatistics();
  std::fprintf(stderr, "max system bytes = %10lu\n", static_cast<unsigned long>(m_maxTotal));
  std::fprintf(stderr, "system bytes     = %10lu\n", static_cast<unsigned long>(m_obtained));
  std::fprintf(stderr, "in use bytes     = %10lu\n", static_cast<unsigned long>(m_inUse));
}

int CtbMemHeap::SetOption(int option, int value) {
  if (option == -1) {
    // A negative value turns into a very large unsigned one; -1 gives 0xFFFFFFFF, more than the
    // top can reach, so FreeChunk then trims nothing.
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

// Needs the same heap that AllocFromHeap was given, null included, since the pointer itself does
// not tell where it came from.
void FreeToHeap(void* pointer, CtbMemHeap* heap) {
  if (heap)
    heap->Free(pointer);
  else
    std::free(pointer);
}
