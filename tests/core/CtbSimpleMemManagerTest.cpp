/*
 * Exercises an allocator that cuts pieces one after another from blocks whose size is given to the
 * constructor. When the rest of a block is too small for a request, another block is taken. Pieces
 * are given back only all together, by FreeAll; FreeToMemManager leaves the block count as it is.
 * The tests judge this by the addresses returned and by the number of blocks.
 */
#include "core/CtbSimpleMemManager.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(SimpleMemManager, PiecesFollowEachOtherUntilTheBlockIsFull) {
  CtbSimpleMemManager manager(100);
  char* first = static_cast<char*>(manager.Allocate(40));
  char* second = static_cast<char*>(manager.Allocate(40));
  char* third = static_cast<char*>(manager.Allocate(40));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(second, first + 40);
  EXPECT_NE(third, first + 80);  // 120 bytes do not fit a 100-byte block
  EXPECT_EQ(manager.GetBlockCount(), 2u);
  // Every piece is writable over its whole length (ASan checks the block bounds).
  std::memset(first, 1, 40);
  std::memset(second, 2, 40);
  std::memset(third, 3, 40);
  EXPECT_EQ(first[39], 1);
}

TEST(SimpleMemManager, ExactFitUsesTheRestOfTheBlock) {
  CtbSimpleMemManager manager(100);
  char* first = static_cast<char*>(manager.Allocate(60));
  // 60 + 40 fills the block to its last byte, so the check for room has to accept an exact fit.
  EXPECT_EQ(manager.Allocate(40), first + 60);
  EXPECT_EQ(manager.GetBlockCount(), 1u);
}

TEST(SimpleMemManager, FreeAllStartsAFreshBlock) {
  CtbSimpleMemManager manager(100);
  manager.Allocate(10);
  // 10 + 95 exceeds 100, so FreeAll has two blocks to release.
  manager.Allocate(95);
  manager.FreeAll();
  EXPECT_EQ(manager.GetBlockCount(), 0u);
  char* fresh = static_cast<char*>(AllocFromMemManager(30, &manager));
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(manager.GetBlockCount(), 1u);
  // 30 + 70 = 100 fits only if the fill position went back to zero along with the old blocks.
  EXPECT_EQ(manager.Allocate(70), fresh + 30);
  FreeToMemManager(fresh, &manager);  // pieces are not freed one by one
  EXPECT_EQ(manager.GetBlockCount(), 1u);
}

TEST(SimpleMemManager, OversizedRequestGetsABlockOfItsOwn) {
  CtbSimpleMemManager manager(64);
  // The block must grow to the 200 bytes asked for instead of staying at 64, and the small piece
  // that follows finds no room in it and opens a second one.
  char* big = static_cast<char*>(manager.Allocate(200));
  ASSERT_NE(big, nullptr);
  std::memset(big, 7, 200);
  char* next = static_cast<char*>(manager.Allocate(8));
  std::memset(next, 7, 8);
  EXPECT_EQ(manager.GetBlockCount(), 2u);
}

}  // namespace
