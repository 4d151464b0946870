#pragma once
// Block pool for the small records of a mesh (vertices, faces, edges, half-edges).
//
// Records are handed out from blocks of 1000, so a mesh of many thousand elements costs one heap
// allocation per 1000 records, and a block goes back to the heap as soon as its last record is
// released. A free record's own storage holds the link to the next free record of its block.
//
// Allocation takes the most recently released record of the lowest-addressed block that has one; a
// block's records never handed out follow its released ones, in ascending address order (a fresh
// block hands out its records in ascending address order). Each block's bookkeeping sits behind its
// records in the same heap allocation.
//
// Every step is constant time in the number of blocks, except when a block gains its first free
// record or loses its last, which costs an ordered insertion into or removal from the set of blocks
// with free records (usually a handful). Releasing finds the block through a table of the fixed-size
// address ranges ("chunks") that blocks cover: a chunk is no longer than a block, so it meets at most
// two. An address inside no block goes back to the general heap.
//
// Each block carries a number, the lowest not held by another block, so the records handed out have
// numbers (block number times kRecordsPerBlock plus the place in the block) that stay about as dense as
// the records themselves: tables indexed by record number cost a few bytes per record.
//
// One pool per record type serves the whole process. Mesh work runs on one thread at a time, so the
// pools are not locked. The bookkeeping is never destroyed, so meshes released during static
// destruction still find it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <queue>
#include <set>
#include <unordered_map>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VELQUIN_POOL_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define VELQUIN_POOL_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define VELQUIN_POOL_POISON(address, size) ((void)(address), (void)(size))
#define VELQUIN_POOL_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

template <class Record>
class CtbRecordPool {
 public:
  static constexpr int kRecordsPerBlock = 1000;

  static void* Allocate() {
    State& state = GetState();
    Block* block = state.withFree.empty() ? OpenBlock(state) : *state.withFree.begin();
    Slot* slot = block->freeHead;
    if (slot != nullptr) {
      VELQUIN_POOL_UNPOISON(slot, sizeof(Slot));
      block->freeHead = slot->next;
    } else {
      slot = block->Slots() + block->untouched++;
      VELQUIN_POOL_UNPOISON(slot, sizeof(Slot));
      // The link a fresh block's record carries: the record after it, none for the last.
      slot->next = block->untouched < kRecordsPerBlock ? slot + 1 : nullptr;
    }
    ++block->inUse;
    if (!block->HasFree()) state.withFree.erase(block);
    return slot;
  }

  static void Release(void* record) {
    if (record == nullptr) return;
    State& state = GetState();
    Block* block = state.BlockOf(reinterpret_cast<std::uintptr_t>(record));
    if (block == nullptr) {
      ::operator delete(record);
      return;
    }
    if (--block->inUse == 0) {
      CloseBlock(state, block);
      return;
    }
    const bool hadFree = block->HasFree();
    Slot* slot = static_cast<Slot*>(record);
    slot->next = block->freeHead;
    block->freeHead = slot;
    PoisonFreeSlot(slot);
    if (!hadFree) state.withFree.insert(block);
  }

  // The record's number, -1 for an address inside no block. The record is not read, so a released
  // record keeps its number while its block lives (and a record handed out later in its place gets it).
  static int RecordNumber(const void* record) {
    if (record == nullptr) return -1;
    const State& state = GetState();
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(record);
    Block* block = state.BlockOf(address);
    if (block == nullptr) return -1;
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(block->Slots());
    return block->number * kRecordsPerBlock + static_cast<int>((address - first) / sizeof(Slot));
  }

  // Blocks currently allocated, and records handed out and not yet released.
  static int BlockCount() { return GetState().blockCount; }
  static int RecordsInUse() {
    int total = 0;
    for (const Block* block = GetState().firstBlock; block != nullptr; block = block->nextBlock) total += block->inUse;
    return total;
  }

 private:
  union Slot {
    Slot* next;
    alignas(Record) unsigned char storage[sizeof(Record)];
  };
  static_assert(alignof(Slot) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

  static constexpr std::size_t kSlotBytes = kRecordsPerBlock * sizeof(Slot);

  struct Block {
    Slot* freeHead = nullptr;
    // Records at and after this place have never been handed out.
    int untouched = 0;
    int inUse = 0;
    int number = 0;
    Block* previousBlock = nullptr;
    Block* nextBlock = nullptr;

    Slot* Slots() { return reinterpret_cast<Slot*>(reinterpret_cast<unsigned char*>(this) - kHeaderOffset); }
    bool HasFree() const { return freeHead != nullptr || untouched < kRecordsPerBlock; }
  };
  static constexpr std::size_t kHeaderOffset = (kSlotBytes + alignof(Block) - 1) / alignof(Block) * alignof(Block);
  static constexpr std::size_t kBlockBytes = kHeaderOffset + sizeof(Block);

  // The largest power of two not above a block's records, so a chunk meets at most two blocks.
  static constexpr int kChunkShift = [] {
    int shift = 0;
    while ((std::size_t{2} << shift) <= kSlotBytes) ++shift;
    return shift;
  }();

  struct State {
    // Blocks with a free record, lowest address first. A block's bookkeeping lies at a fixed offset
    // from its records, so ordering the bookkeeping orders the blocks.
    std::set<Block*> withFree;
    std::unordered_map<std::uintptr_t, std::array<Block*, 2>> chunks;
    Block* firstBlock = nullptr;
    int blockCount = 0;
    // Numbers given back by closed blocks, lowest first, and the next number never given.
    std::priority_queue<int, std::vector<int>, std::greater<int>> freeNumbers;
    int nextNumber = 0;

    Block* BlockOf(std::uintptr_t address) const {
      const auto found = chunks.find(address >> kChunkShift);
      if (found == chunks.end()) return nullptr;
      for (Block* block : found->second) {
        if (block == nullptr) continue;
        const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(block->Slots());
        if (address >= first && address < first + kSlotBytes) return block;
      }
      return nullptr;
    }
  };

  static State& GetState() {
    static State& state = *new State;
    return state;
  }

  // Everything of a free slot but its link is out of bounds for the address sanitizer.
  static void PoisonFreeSlot(Slot* slot) {
    VELQUIN_POOL_POISON(reinterpret_cast<unsigned char*>(slot) + sizeof(Slot*), sizeof(Slot) - sizeof(Slot*));
  }

  template <class Visit>
  static void ForEachChunkOf(Block* block, Visit visit) {
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(block->Slots());
    for (std::uintptr_t chunk = first >> kChunkShift; chunk <= (first + kSlotBytes - 1) >> kChunkShift; ++chunk) {
      visit(chunk);
    }
  }

  static Block* OpenBlock(State& state) {
    unsigned char* storage = static_cast<unsigned char*>(::operator new(kBlockBytes));
    VELQUIN_POOL_POISON(storage, kSlotBytes);
    Block* block = new (storage + kHeaderOffset) Block;
    if (state.freeNumbers.empty()) {
      block->number = state.nextNumber++;
    } else {
      block->number = state.freeNumbers.top();
      state.freeNumbers.pop();
    }
    block->nextBlock = state.firstBlock;
    if (state.firstBlock != nullptr) state.firstBlock->previousBlock = block;
    state.firstBlock = block;
    ++state.blockCount;
    ForEachChunkOf(block, [&state, block](std::uintptr_t chunk) {
      std::array<Block*, 2>& held = state.chunks.try_emplace(chunk, std::array<Block*, 2>{nullptr, nullptr}).first->second;
      (held[0] == nullptr ? held[0] : held[1]) = block;
    });
    state.withFree.insert(block);
    return block;
  }

  static void CloseBlock(State& state, Block* block) {
    state.withFree.erase(block);
    ForEachChunkOf(block, [&state, block](std::uintptr_t chunk) {
      const auto found = state.chunks.find(chunk);
      std::array<Block*, 2>& held = found->second;
      if (held[0] == block) held[0] = nullptr;
      if (held[1] == block) held[1] = nullptr;
      if (held[0] == nullptr && held[1] == nullptr) state.chunks.erase(found);
    });
    if (block->previousBlock != nullptr) {
      block->previousBlock->nextBlock = block->nextBlock;
    } else {
      state.firstBlock = block->nextBlock;
    }
    if (block->nextBlock != nullptr) block->nextBlock->previousBlock = block->previousBlock;
    --state.blockCount;
    state.freeNumbers.push(block->number);
    unsigned char* storage = reinterpret_cast<unsigned char*>(block->Slots());
    block->~Block();
    VELQUIN_POOL_UNPOISON(storage, kSlotBytes);
    ::operator delete(storage);
  }
};
