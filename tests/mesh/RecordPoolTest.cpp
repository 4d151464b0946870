#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <new>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "mesh/CtbEdge.h"
#include "mesh/CtbFace.h"
#include "mesh/CtbHalfEdge.h"
#include "mesh/CtbRecordPool.h"
#include "mesh/CtbUV.h"
#include "mesh/CtbVertex.h"

namespace {

// Raw records straight from the record type's allocation operators; nothing is constructed.
template <class Record>
class RecordPool : public testing::Test {
 protected:
  using Pool = CtbRecordPool<Record>;
  static constexpr int kBlock = Pool::kRecordsPerBlock;

  void SetUp() override { ASSERT_EQ(Pool::BlockCount(), 0) << "another test left records in the pool"; }
  void TearDown() override {
    for (void* record : taken_) Record::operator delete(record);
    EXPECT_EQ(Pool::BlockCount(), 0);
  }

  void* Take() {
    void* record = Record::operator new(sizeof(Record));
    taken_.push_back(record);
    return record;
  }
  void Give(void* record) {
    std::erase(taken_, record);
    Record::operator delete(record);
  }
  std::uintptr_t Address(void* record) { return reinterpret_cast<std::uintptr_t>(record); }

  std::vector<void*> taken_;
};

using RecordKinds = testing::Types<CtbVertex, CtbFace, CtbEdge, CtbHalfEdge, CtbUV>;
TYPED_TEST_SUITE(RecordPool, RecordKinds);

TYPED_TEST(RecordPool, FreshBlockHandsOutItsRecordsInAscendingOrder) {
  std::vector<void*> records;
  for (int k = 0; k < TestFixture::kBlock; ++k) records.push_back(this->Take());
  EXPECT_EQ(TestFixture::Pool::BlockCount(), 1);
  const std::uintptr_t step = this->Address(records[1]) - this->Address(records[0]);
  EXPECT_GE(step, sizeof(TypeParam));
  for (int k = 1; k < TestFixture::kBlock; ++k) {
    ASSERT_EQ(this->Address(records[k]), this->Address(records[0]) + k * step) << "record " << k;
  }
  // Record 1001 opens a second block.
  this->Take();
  EXPECT_EQ(TestFixture::Pool::BlockCount(), 2);
  EXPECT_EQ(TestFixture::Pool::RecordsInUse(), TestFixture::kBlock + 1);
}

TYPED_TEST(RecordPool, LastReleasedRecordIsReusedFirst) {
  std::vector<void*> records;
  for (int k = 0; k < 10; ++k) records.push_back(this->Take());
  this->Give(records[5]);
  this->Give(records[7]);
  EXPECT_EQ(this->Take(), records[7]);
  EXPECT_EQ(this->Take(), records[5]);
  // Then the block goes on where it was.
  const std::uintptr_t step = this->Address(records[1]) - this->Address(records[0]);
  EXPECT_EQ(this->Address(this->Take()), this->Address(records[9]) + step);
}

TYPED_TEST(RecordPool, LowestBlockWithAFreeRecordServesFirst) {
  std::vector<void*> records;
  for (int k = 0; k < 2 * TestFixture::kBlock; ++k) records.push_back(this->Take());
  void* low = records[0] < records[TestFixture::kBlock] ? records[3] : records[TestFixture::kBlock + 3];
  void* high = low == records[3] ? records[TestFixture::kBlock + 3] : records[3];
  this->Give(high);
  this->Give(low);
  EXPECT_EQ(this->Take(), low);
  EXPECT_EQ(this->Take(), high);
}

TYPED_TEST(RecordPool, BlockGoesBackToTheHeapWithItsLastRecord) {
  std::vector<void*> records;
  for (int k = 0; k < TestFixture::kBlock; ++k) records.push_back(this->Take());
  for (int k = 0; k < TestFixture::kBlock - 1; ++k) this->Give(records[k]);
  EXPECT_EQ(TestFixture::Pool::BlockCount(), 1);
  // Keeping one record keeps the block, and the last record released is the next one handed out.
  void* again = this->Take();
  EXPECT_EQ(again, records[TestFixture::kBlock - 2]);
  this->Give(again);
  this->Give(records[TestFixture::kBlock - 1]);
  EXPECT_EQ(TestFixture::Pool::BlockCount(), 0);
  EXPECT_EQ(TestFixture::Pool::RecordsInUse(), 0);
}

TYPED_TEST(RecordPool, ReleasingNullOrAForeignRecordLeavesTheBlocksAlone) {
  this->Take();
  TypeParam::operator delete(nullptr);
  // A record of the general heap goes back there; the address sanitizer checks the pairing.
  void* foreign = ::operator new(sizeof(TypeParam));
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
  TypeParam::operator delete(foreign);
#pragma GCC diagnostic pop
  EXPECT_EQ(TestFixture::Pool::BlockCount(), 1);
  EXPECT_EQ(TestFixture::Pool::RecordsInUse(), 1);
}

// A count of records that goes back and forth across a block's end keeps the emptied block as the
// spare: the same record comes back each time, with the same number, and the block count stays.
TYPED_TEST(RecordPool, CountGoingBackAndForthAcrossABlocksEndKeepsTheEmptiedBlock) {
  for (int k = 0; k < 2 * TestFixture::kBlock; ++k) this->Take();
  void* first = this->Take();
  EXPECT_EQ(TestFixture::Pool::BlockCount(), 3);
  for (int round = 0; round < 50; ++round) {
    this->Give(first);
    ASSERT_EQ(TestFixture::Pool::BlockCount(), 3) << "round " << round;
    ASSERT_EQ(TestFixture::Pool::RecordsInUse(), 2 * TestFixture::kBlock);
    ASSERT_EQ(this->Take(), first) << "round " << round;
    ASSERT_EQ(TestFixture::Pool::RecordNumber(first), 2 * TestFixture::kBlock) << "round " << round;
  }
}

// At most one emptied block stays with the pool, and none once the pool holds no record.
TYPED_TEST(RecordPool, AtMostOneEmptyBlockStaysAndNoneOnceEveryRecordIsReleased) {
  std::vector<void*> records;
  for (int k = 0; k < 4 * TestFixture::kBlock; ++k) records.push_back(this->Take());
  std::shuffle(records.begin(), records.end(), std::mt19937(7));
  // Released from the back, checked every so often against the blocks the rest lie in.
  while (!records.empty()) {
    this->Give(records.back());
    records.pop_back();
    if (records.size() % 97 != 0 && records.size() > 5) continue;
    std::set<int> holding;
    for (void* record : records) holding.insert(TestFixture::Pool::RecordNumber(record) / TestFixture::kBlock);
    const int blocks = TestFixture::Pool::BlockCount();
    const int expected = static_cast<int>(holding.size());
    ASSERT_TRUE(blocks == expected || (!records.empty() && blocks == expected + 1))
        << records.size() << " records left: " << blocks << " blocks for " << expected << " holding records";
    ASSERT_EQ(TestFixture::Pool::RecordsInUse(), static_cast<int>(records.size()));
  }
  EXPECT_EQ(TestFixture::Pool::BlockCount(), 0);
}

// Today's order of reuse, written out plainly: the most recently released record of the
// lowest-addressed block with a free record, else the block's next record never handed out, else a
// new block (numbered with the lowest number no block holds) whose first record the pool chooses; a
// block with no record left goes away.
class PoolReuseModel {
 public:
  PoolReuseModel(std::size_t step, int perBlock) : step_(step), perBlock_(perBlock) {}

  // Checks the record the pool handed out against the model and enters it; "" when it agrees.
  std::string Acquired(std::uintptr_t address, int number) {
    auto block = std::find_if(blocks_.begin(), blocks_.end(), [this](const auto& entry) {
      return !entry.second.freed.empty() || entry.second.untouched < perBlock_;
    });
    if (block == blocks_.end()) {
      if (Containing(address) != blocks_.end()) return "a new block was due, got a record of a known block";
      int lowest = 0;
      while (numbers_.count(lowest) != 0) ++lowest;
      numbers_.insert(lowest);
      block = blocks_.emplace(address, Block{{}, 0, 0, lowest}).first;
    }
    Block& b = block->second;
    int slot = b.untouched;
    if (!b.freed.empty()) {
      slot = b.freed.back();
      b.freed.pop_back();
    } else {
      ++b.untouched;
    }
    ++b.inUse;
    const std::uintptr_t expected = block->first + static_cast<std::uintptr_t>(slot) * step_;
    if (address != expected) return "record at an unexpected address";
    if (number != b.number * perBlock_ + slot) return "record with an unexpected number";
    return "";
  }
  void Released(std::uintptr_t address) {
    auto block = Containing(address);
    Block& b = block->second;
    b.freed.push_back(static_cast<int>((address - block->first) / step_));
    if (--b.inUse == 0) {
      numbers_.erase(b.number);
      blocks_.erase(block);
    }
  }
  int Blocks() const { return static_cast<int>(blocks_.size()); }

 private:
  struct Block {
    std::vector<int> freed;
    int untouched;
    int inUse;
    int number;
  };
  std::map<std::uintptr_t, Block>::iterator Containing(std::uintptr_t address) {
    auto after = blocks_.upper_bound(address);
    if (after == blocks_.begin()) return blocks_.end();
    auto block = std::prev(after);
    return address < block->first + step_ * static_cast<std::uintptr_t>(perBlock_) ? block : blocks_.end();
  }

  std::size_t step_;
  int perBlock_;
  std::map<std::uintptr_t, Block> blocks_;
  std::set<int> numbers_;
};

// Records of a size of their own for each case, so each has a pool of its own: a small one, and one
// whose blocks are large enough to come from a separate mapping of the heap.
template <std::size_t Bytes>
struct PoolOrderRecord {
  alignas(8) unsigned char bytes[Bytes];
};

template <class Record>
void CheckRandomSequenceAgainstReuseModel(unsigned seed) {
  using Pool = CtbRecordPool<Record>;
  static_assert(sizeof(Record) % sizeof(void*) == 0);
  ASSERT_EQ(Pool::BlockCount(), 0);
  const int perBlock = Pool::kRecordsPerBlock;
  PoolReuseModel model(sizeof(Record), perBlock);
  std::mt19937 random(seed);
  std::vector<void*> held;
  // Each phase walks the count towards a target near a block's end (or empty), releasing a random
  // held record or the one last taken, then wanders round the target for a while.
  const int targets[] = {perBlock, 3 * perBlock, 3 * perBlock - 1, 2 * perBlock + 1, 0, 5 * perBlock,
                         perBlock + 1, 4 * perBlock, 2 * perBlock, 0, 6 * perBlock - 1, 3 * perBlock};
  long step = 0;
  for (const int target : targets) {
    for (int move = 0; move < 4 * perBlock + 3000; ++move, ++step) {
      const int count = static_cast<int>(held.size());
      const bool towards = count != target && move < 4 * perBlock;
      const bool take = towards ? count < target : (count == 0 || random() % 2 == 0);
      if (take) {
        void* record = Pool::Allocate();
        const std::string fault =
            model.Acquired(reinterpret_cast<std::uintptr_t>(record), Pool::RecordNumber(record));
        ASSERT_EQ(fault, "") << "step " << step;
        held.push_back(record);
      } else {
        std::size_t pick = random() % 4 == 0 ? held.size() - 1 : random() % held.size();
        std::swap(held[pick], held.back());
        model.Released(reinterpret_cast<std::uintptr_t>(held.back()));
        Pool::Release(held.back());
        held.pop_back();
      }
      const int blocks = Pool::BlockCount();
      ASSERT_TRUE(blocks == model.Blocks() || (!held.empty() && blocks == model.Blocks() + 1))
          << "step " << step << ": " << blocks << " blocks, " << model.Blocks() << " holding records";
    }
    ASSERT_EQ(Pool::RecordsInUse(), static_cast<int>(held.size()));
  }
  for (void* record : held) {
    model.Released(reinterpret_cast<std::uintptr_t>(record));
    Pool::Release(record);
  }
  EXPECT_EQ(Pool::BlockCount(), 0);
  EXPECT_EQ(Pool::RecordsInUse(), 0);
}

TEST(RecordPoolOrder, LongRandomSequenceHandsOutRecordsInTheReuseOrder) {
  CheckRandomSequenceAgainstReuseModel<PoolOrderRecord<24>>(11);
  CheckRandomSequenceAgainstReuseModel<PoolOrderRecord<24>>(12);
  CheckRandomSequenceAgainstReuseModel<PoolOrderRecord<200>>(13);
}

}  // namespace
