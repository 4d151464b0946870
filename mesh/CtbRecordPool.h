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
// The blocks sit in a table ordered by address, with a bit per place for "the block there has a free
// record": the lowest such block is found from the lowest set bit, so every step of allocation and
// release is constant time in the number of blocks. Opening a block inserts it into the table (at the
// end when the heap hands out ascending addresses; elsewhere once in a while a pass over the table);
// closing one leaves an empty place, and the places are closed up once they are half of the table.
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
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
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
    for (const Place& place : GetState().places) {
      if (place.block != nullptr) total += place.block->inUse;
    }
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
    // The block's place in the table of blocks by address.
    std::size_t place = 0;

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

  // A place of the table of blocks by address. A closed block's place keeps its address (so the table
  // stays ordered) and no block, until the table is closed up or a block opening there takes it.
  struct Place {
    std::uintptr_t address;
    Block* block;
  };

  static constexpr std::size_t kBits = 64;

  struct State {
    std::vector<Place> places;
    // A bit per place, set while the block there has a free record and is not the spare; and a bit per
    // word of those, set while the word is not zero.
    std::vector<std::uint64_t> freeBits;
    std::vector<std::uint64_t> freeWords;
    // The block of the lowest set bit, null when no bit is set.
    Block* lowestWithFree = nullptr;
    // An empty block kept for the next opening, null when there is none.
    Block* spare = nullptr;
    std::size_t closedPlaces = 0;
    std::unordered_map<std::uintptr_t, std::array<Block*, 2>> chunks;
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

    void SetBit(std::size_t place) {
      const std::size_t word = place / kBits;
      freeBits[word] |= std::uint64_t{1} << (place % kBits);
      freeWords[word / kBits] |= std::uint64_t{1} << (word % kBits);
    }
    void ClearBit(std::size_t place) {
      const std::size_t word = place / kBits;
      freeBits[word] &= ~(std::uint64_t{1} << (place % kBits));
      if (freeBits[word] == 0) freeWords[word / kBits] &= ~(std::uint64_t{1} << (word % kBits));
    }
    bool Bit(std::size_t place) const { return (freeBits[place / kBits] >> (place % kBits) & 1) != 0; }
    Block* LowestSetBit() const {
      for (std::size_t w = 0; w < freeWords.size(); ++w) {
        if (freeWords[w] == 0) continue;
        const std::size_t word = w * kBits + static_cast<std::size_t>(std::countr_zero(freeWords[w]));
        return places[word * kBits + static_cast<std::size_t>(std::countr_zero(freeBits[word]))].block;
      }
      return nullptr;
    }
    // Sizes the bit tables for the places, every bit clear.
    void ResizeBits() {
      const std::size_t words = (places.size() + kBits - 1) / kBits;
      freeBits.assign(words, 0);
      freeWords.assign((words + kBits - 1) / kBits, 0);
    }
    // Makes room for one more place at the end.
    void AddPlace(Place place) {
      places.push_back(place);
      const std::size_t words = (places.size() + kBits - 1) / kBits;
      if (freeBits.size() < words) freeBits.push_back(0);
      if (freeWords.size() < (words + kBits - 1) / kBits) freeWords.push_back(0);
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
    state.SetBit(block->place);
    if (state.lowestWithFree == nullptr || block->place < state.lowestWithFree->place) state.lowestWithFree = block;
  }
  static void MarkFull(State& state, Block* block) {
    state.ClearBit(block->place);
    if (state.lowestWithFree == block) state.lowestWithFree = state.LowestSetBit();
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

  // A block with every record free, marked as having one: the spare, or a new one from the heap.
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
    ++state.blockCount;
    ForEachChunkOf(block, [&state, block](std::uintptr_t chunk) {
      std::array<Block*, 2>& held = state.chunks.try_emplace(chunk, std::array<Block*, 2>{nullptr, nullptr}).first->second;
      (held[0] == nullptr ? held[0] : held[1]) = block;
    });
    InsertPlace(state, block);
    MarkFree(state, block);
    return block;
  }

  // Enters the block into the table by address: into a closed block's place where that keeps the
  // order, at the end when it belongs there, else by building the table again.
  static void InsertPlace(State& state, Block* block) {
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(block->Slots());
    std::vector<Place>& places = state.places;
    const std::size_t at = static_cast<std::size_t>(
        std::lower_bound(places.begin(), places.end(), address,
                         [](const Place& place, std::uintptr_t key) { return place.address < key; }) -
        places.begin());
    for (const std::size_t candidate : {at, at - 1}) {
      if (candidate < places.size() && places[candidate].block == nullptr) {
        places[candidate] = Place{address, block};
        block->place = candidate;
        --state.closedPlaces;
        return;
      }
    }
    if (at == places.size()) {
      block->place = places.size();
      state.AddPlace(Place{address, block});
      return;
    }
    Rebuild(state, block);
  }

  // Builds the table of places again without the closed ones, with the given block (if any) in its
  // place; the free bits go with their blocks.
  static void Rebuild(State& state, Block* adding) {
    std::vector<Place> places;
    places.reserve(state.places.size() - state.closedPlaces + 1);
    std::vector<Block*> withFree;
    const std::uintptr_t address = adding != nullptr ? reinterpret_cast<std::uintptr_t>(adding->Slots()) : 0;
    for (std::size_t k = 0; k < state.places.size(); ++k) {
      const Place& place = state.places[k];
      if (adding != nullptr && place.address > address) {
        places.push_back(Place{address, adding});
        adding = nullptr;
      }
      if (place.block == nullptr) continue;
      if (state.Bit(k)) withFree.push_back(place.block);
      places.push_back(place);
    }
    if (adding != nullptr) places.push_back(Place{address, adding});
    state.places = std::move(places);
    state.closedPlaces = 0;
    for (std::size_t k = 0; k < state.places.size(); ++k) state.places[k].block->place = k;
    state.ResizeBits();
    for (Block* block : withFree) state.SetBit(block->place);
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
    state.places[block->place].block = nullptr;
    ++state.closedPlaces;
    if (state.closedPlaces * 2 > state.places.size()) Rebuild(state, nullptr);
    --state.blockCount;
    state.freeNumbers.push(block->number);
    unsigned char* storage = reinterpret_cast<unsigned char*>(block->Slots());
    block->~Block();
    VELQUIN_POOL_UNPOISON(storage, kSlotBytes);
    ::operator delete(storage);
  }
};
