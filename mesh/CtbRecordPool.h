#pragma once
// Block pool for the small records of a mesh (vertices, faces, edges, half-edges).
//
// Records are handed out from blocks of 1000, so a mesh of many thousand elements costs one heap
// allocation per 1000 records, and a block goes back to the heap as soon as its last record is
// released. A free record's own storage holds the link to the next free record of its block.
//
// The blocks are indexed by the address of their last record. Allocation takes the most recently
// released record of the lowest-addressed block that has one (a fresh block hands out its records in
// ascending address order); a side set of the blocks with free records makes that an ordered look-up
// instead of a walk over every block. Releasing finds the block by the first key not below the
// record's address; an address inside no block goes back to the general heap.
//
// One pool per record type serves the whole process. Mesh work runs on one thread at a time, so the
// pools are not locked. The index is never destroyed, so meshes released during static destruction
// still find it.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <set>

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
    if (state.blocksWithFree.empty()) return OpenBlock(state);
    const std::uintptr_t key = *state.blocksWithFree.begin();
    Block& block = state.index.find(key)->second;
    Slot* slot = block.freeHead;
    VELQUIN_POOL_UNPOISON(slot, sizeof(Slot));
    block.freeHead = slot->next;
    ++block.inUse;
    if (block.freeHead == nullptr) state.blocksWithFree.erase(key);
    return slot;
  }

  static void Release(void* record) {
    if (record == nullptr) return;
    State& state = GetState();
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(record);
    auto found = state.index.lower_bound(address);
    if (found == state.index.end() || address <= found->first - kRecordsPerBlock * sizeof(Slot)) {
      ::operator delete(record);
      return;
    }
    Block& block = found->second;
    if (--block.inUse == 0) {
      Slot* first = FirstSlotOf(found->first);
      VELQUIN_POOL_UNPOISON(first, kRecordsPerBlock * sizeof(Slot));
      std::allocator<Slot>().deallocate(first, kRecordsPerBlock);
      state.blocksWithFree.erase(found->first);
      state.index.erase(found);
      return;
    }
    Slot* slot = static_cast<Slot*>(record);
    slot->next = block.freeHead;
    if (block.freeHead == nullptr) state.blocksWithFree.insert(found->first);
    block.freeHead = slot;
    PoisonFreeSlot(slot);
  }

  // Blocks currently allocated, and records handed out and not yet released.
  static int BlockCount() { return static_cast<int>(GetState().index.size()); }
  static int RecordsInUse() {
    int total = 0;
    for (const auto& entry : GetState().index) total += entry.second.inUse;
    return total;
  }

 private:
  union Slot {
    Slot* next;
    alignas(Record) unsigned char storage[sizeof(Record)];
  };
  static_assert(alignof(Slot) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

  struct Block {
    Slot* freeHead;
    int inUse;
  };
  struct State {
    std::map<std::uintptr_t, Block> index;
    std::set<std::uintptr_t> blocksWithFree;
  };

  static State& GetState() {
    static State& state = *new State;
    return state;
  }

  static Slot* FirstSlotOf(std::uintptr_t key) {
    return reinterpret_cast<Slot*>(key) - (kRecordsPerBlock - 1);
  }

  // Everything of a free slot but its link is out of bounds for the address sanitizer.
  static void PoisonFreeSlot(Slot* slot) {
    VELQUIN_POOL_POISON(reinterpret_cast<unsigned char*>(slot) + sizeof(Slot*), sizeof(Slot) - sizeof(Slot*));
  }

  static void* OpenBlock(State& state) {
    Slot* slots = std::allocator<Slot>().allocate(kRecordsPerBlock);
    for (int k = 0; k < kRecordsPerBlock; ++k) {
      slots[k].next = k + 1 < kRecordsPerBlock ? &slots[k + 1] : nullptr;
      if (k > 0) PoisonFreeSlot(&slots[k]);
    }
    const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(&slots[kRecordsPerBlock - 1]);
    state.index.emplace(key, Block{&slots[1], 1});
    state.blocksWithFree.insert(key);
    return &slots[0];
  }
};
