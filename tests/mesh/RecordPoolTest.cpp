#include <gtest/gtest.h>

#include <cstdint>
#include <new>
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

}  // namespace
