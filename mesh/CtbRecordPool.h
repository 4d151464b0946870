#pragma once
// Block pool for the small records of a mesh (vertices, faces, edges, half-edges).
//
// Records are handed out from blocks of 1000, so a mesh of many thousand elements costs one heap
// allocation per 1000 records. A free record's own storage holds the link to the next free record of
// its block.
//
// Allocation takes the most recently released record of the lowest-addressed block that has one; a
// block's records never handed out follow its released ones, in ascending address order (a fresh
// block hands out its records in ascending address order). Each block's bookkeeping sits behind its
// records in the same heap allocation.
//
// A block whose last record is released is kept as the spare while no other block is spare and other
// blocks hold records; any other emptied block goes back to the heap, and so does the spare once the
// pool holds no record at all. The spare is out of reach of allocation until every other block is
// full, and then serves as a fresh block would (its records from the first, the lowest number free),
// so a count of records that goes back and forth across a block's end costs no heap allocation and the
// order records are handed out in stays the one above.
//
// The blocks with a free record (the spare aside) are the keys of a trie of 64-way nodes, keyed by
// the block's address, each node with a bit per child that holds a key: the lowest-addressed such
// block is found by following the lowest bit down, and a block enters or leaves in as many steps as
// the trie has levels, whatever the number of blocks. Nodes stay until the pool holds no record.
// Releasing finds the block through a table of the fixed-size address ranges ("chunks") that blocks
// cover: a chunk is no longer than a block, so it meets at most two. An address inside no block goes
// back to the general heap.
//
// Each block carries a number, the lowest not held by another block, so the records handed out have
// numbers (block number times kRecordsPerBlock plus the place in the block) that stay about as dense as
// the records themselves: tables indexed by record number cost a few bytes per record.
//
// One pool per record type serves the whole process. Mesh work runs on one thread at a time, so the
// pools are not locked. The bookkeeping is never destroyed, so meshes released during static
// destruction still find it; a pool that holds no record holds no block and gives its tables back.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <queue>
#include <unordered_map>
#include <utility>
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
    Block* block = state.lowestWithFree != nullptr ? state.lowestWithFree : OpenBlock(state);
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
    if (!block->HasFree()) MarkFull(state, block);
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
      Emptied(state, block);
      return;
    }
    const bool hadFree = block->HasFree();
    Slot* slot = static_cast<Slot*>(record);
    slot->next = block->freeHead;
    block->freeHead = slot;
    PoisonFreeSlot(slot);
    if (!hadFree) MarkFree(state, block);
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

  // Blocks currently allocated (the spare included), and records handed out and not yet released.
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

  // The trie's key of a block: the chunk its first record lies in. A block is longer than a chunk, so
  // no two blocks start in the same chunk, and the keys are in the blocks' address order.
  static std::uintptr_t KeyOf(Block* block) { return reinterpret_cast<std::uintptr_t>(block->Slots()) >> kChunkShift; }

  static constexpr int kKeyBits = 64 - kChunkShift;
  static constexpr int kFanBits = 6;
  static constexpr int kLevels = (kKeyBits + kFanBits - 1) / kFanBits;

  // A node of the trie: on the lowest level its children are blocks, above it nodes.
  struct Node {
    std::uint64_t held = 0;  // a bit per child that holds a key
    std::array<void*, std::size_t{1} << kFanBits> child{};
  };
  static std::size_t ChildIndex(std::uintptr_t key, int level) {
    return static_cast<std::size_t>((key >> ((kLevels - 1 - level) * kFanBits)) & ((std::uintptr_t{1} << kFanBits) - 1));
  }

  struct State {
    // The trie of blocks with a free record, the spare aside; every node made is kept in `nodes`.
    Node root;
    std::vector<std::unique_ptr<Node>> nodes;
    // The lowest-addressed block in the trie, null when it is empty.
    Block* lowestWithFree = nullptr;
    // An empty block kept for the next opening, null when there is none.
    Block* spare = nullptr;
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

    void Insert(Block* block) {
      const std::uintptr_t key = KeyOf(block);
      Node* node = &root;
      for (int level = 0;; ++level) {
        const std::size_t index = ChildIndex(key, level);
        node->held |= std::uint64_t{1} << index;
        if (level == kLevels - 1) {
          node->child[index] = block;
          return;
        }
        if (node->child[index] == nullptr) {
          nodes.push_back(std::make_unique<Node>());
          node->child[index] = nodes.back().get();
        }
        node = static_cast<Node*>(node->child[index]);
      }
    }
    void Erase(Block* block) {
      const std::uintptr_t key = KeyOf(block);
      std::array<Node*, kLevels> path{};
      Node* node = &root;
      for (int level = 0; level < kLevels - 1; ++level) {
        path[static_cast<std::size_t>(level)] = node;
        node = static_cast<Node*>(node->child[ChildIndex(key, level)]);
      }
      path[kLevels - 1] = node;
      // Bits are cleared upwards while the node below holds no key any more.
      for (int level = kLevels - 1; level >= 0; --level) {
        Node* at = path[static_cast<std::size_t>(level)];
        at->held &= ~(std::uint64_t{1} << ChildIndex(key, level));
        if (at->held != 0) return;
      }
    }
    Block* Lowest() const {
      if (root.held == 0) return nullptr;
      const Node* node = &root;
      for (int level = 0; level < kLevels - 1; ++level) {
        node = static_cast<const Node*>(node->child[static_cast<std::size_t>(std::countr_zero(node->held))]);
      }
      return static_cast<Block*>(node->child[static_cast<std::size_t>(std::countr_zero(node->held))]);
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

  static void MarkFree(State& state, Block* block) {
    state.Insert(block);
    if (state.lowestWithFree == nullptr || KeyOf(block) < KeyOf(state.lowestWithFree)) state.lowestWithFree = block;
  }
  static void MarkFull(State& state, Block* block) {
    state.Erase(block);
    if (state.lowestWithFree == block) state.lowestWithFree = state.Lowest();
  }

  template <class Visit>
  static void ForEachChunkOf(Block* block, Visit visit) {
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(block->Slots());
    for (std::uintptr_t chunk = first >> kChunkShift; chunk <= (first + kSlotBytes - 1) >> kChunkShift; ++chunk) {
      visit(chunk);
    }
  }

  static int TakeNumber(State& state) {
    if (state.freeNumbers.empty()) return state.nextNumber++;
    const int number = state.freeNumbers.top();
    state.freeNumbers.pop();
    return number;
  }

  // A block with every record free, in the trie: the spare, or a new one from the heap.
  static Block* OpenBlock(State& state) {
    Block* block = state.spare;
    if (block != nullptr) {
      state.spare = nullptr;
      block->freeHead = nullptr;
      block->untouched = 0;
      // The number a new block would take: the lowest not held by another block.
      if (!state.freeNumbers.empty() && state.freeNumbers.top() < block->number) {
        state.freeNumbers.push(std::exchange(block->number, TakeNumber(state)));
      }
      MarkFree(state, block);
      return block;
    }
    unsigned char* storage = static_cast<unsigned char*>(::operator new(kBlockBytes));
    VELQUIN_POOL_POISON(storage, kSlotBytes);
    block = new (storage + kHeaderOffset) Block;
    block->number = TakeNumber(state);
    block->nextBlock = state.firstBlock;
    if (state.firstBlock != nullptr) state.firstBlock->previousBlock = block;
    state.firstBlock = block;
    ++state.blockCount;
    ForEachChunkOf(block, [&state, block](std::uintptr_t chunk) {
      std::array<Block*, 2>& held = state.chunks.try_emplace(chunk, std::array<Block*, 2>{nullptr, nullptr}).first->second;
      (held[0] == nullptr ? held[0] : held[1]) = block;
    });
    MarkFree(state, block);
    return block;
  }

  // The block's last record was released: it becomes the spare, or goes back to the heap.
  static void Emptied(State& state, Block* block) {
    MarkFull(state, block);
    if (state.spare == nullptr && state.blockCount > 1) {
      state.spare = block;
      VELQUIN_POOL_POISON(block->Slots(), kSlotBytes);
      return;
    }
    CloseBlock(state, block);
    if (state.spare != nullptr && state.blockCount == 1) {
      CloseBlock(state, std::exchange(state.spare, nullptr));
    }
    if (state.blockCount == 0) {
      // Nothing held: the tables go back to the heap, and numbers start again from the lowest.
      state = State{};
    }
  }

  static void CloseBlock(State& state, Block* block) {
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
