#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/PlatBitmap.h"
#include "platform/PlatQuickTime.h"

// Blocks from 1 MiB up (a 1280 x 960 grey image, a 1280 x 960 colour one with its tail past half a
// huge page) are mapped on their own.
TEST(PlatPixelMemory, IsZeroFilledAndLargeBlocksStartOnAHugePage) {
  for (size_t bytes : {size_t(1), size_t(4096), (size_t(1) << 20) - 1, size_t(1) << 20, size_t(1280 * 960),
                       (size_t(2) << 20) - 1, size_t(2) << 20, size_t(1280 * 960 * 3), size_t(37) << 20}) {
    auto* p = static_cast<unsigned char*>(plat::AllocatePixelMemory(bytes));
    ASSERT_NE(p, nullptr);
    if (bytes >= (size_t(1) << 20)) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % (size_t(2) << 20), 0u);
    }
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[bytes - 1], 0);
    p[0] = p[bytes - 1] = 7;  // the whole block is ours
    plat::FreePixelMemory(p, bytes);
  }
  plat::FreePixelMemory(nullptr, 100);
}

// A block written whole whose tail is short of half a huge page holds no memory past its last page:
// a huge page over that tail would make up to 2 MiB more resident than the block asked for.
TEST(PlatPixelMemory, AWrittenBlockHoldsNothingPastItsLastPage) {
  const size_t hugePage = size_t(2) << 20, page = size_t(sysconf(_SC_PAGESIZE));
  for (size_t bytes : {size_t(9) * hugePage + 4096 * 3, size_t(3) * hugePage + 1}) {
    auto* p = static_cast<unsigned char*>(plat::AllocatePixelMemory(bytes));
    ASSERT_NE(p, nullptr);
    std::memset(p, 1, bytes);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + bytes + page - 1) / page * page;
    const uintptr_t tailEnd = (end + hugePage - 1) / hugePage * hugePage;
    std::vector<unsigned char> resident((tailEnd - end) / page);
    ASSERT_EQ(mincore(reinterpret_cast<void*>(end), tailEnd - end, resident.data()), 0);
    size_t held = 0;
    for (unsigned char r : resident) held += r & 1;
    EXPECT_EQ(held, 0u) << bytes;
    plat::FreePixelMemory(p, bytes);
  }
}

// The freed blocks kept for reuse are unmapped on request; a block had afterwards is fresh and clear.
TEST(PlatPixelMemory, KeptBlocksAreLetGoOnRequest) {
  const size_t bytes = size_t(3) << 20;
  for (int k = 0; k < 2; ++k) {
    auto* p = static_cast<unsigned char*>(plat::AllocatePixelMemory(bytes + size_t(k) * 4096));
    ASSERT_NE(p, nullptr);
    std::memset(p, 0x5A, bytes);
    plat::FreePixelMemory(p, bytes + size_t(k) * 4096);
  }
  EXPECT_EQ(plat::KeptPixelMemoryBytes(), 2 * bytes + 4096);
  plat::ReleaseKeptPixelMemory();
  EXPECT_EQ(plat::KeptPixelMemoryBytes(), 0u);
  auto* p = static_cast<unsigned char*>(plat::AllocatePixelMemory(bytes));
  ASSERT_NE(p, nullptr);
  for (size_t i = 0; i < bytes; i += 4093) ASSERT_EQ(p[i], 0) << i;
  plat::FreePixelMemory(p, bytes);
  EXPECT_EQ(plat::KeptPixelMemoryBytes(), bytes);
  plat::ReleaseKeptPixelMemory();
}

// Render workers take and give back blocks while a print lets the kept ones go: every block a thread
// is handed is its own and clear, and nothing is kept once all have been given back and let go.
TEST(PlatPixelMemory, BlocksAreHadFreedAndLetGoFromSeveralThreadsAtOnce) {
  const size_t sizes[] = {size_t(3) << 20, (size_t(3) << 20) + 4096, size_t(5) << 20};
  std::vector<std::thread> workers;
  std::vector<int> faults(4, 0);
  for (int t = 0; t < 4; ++t)
    workers.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        const size_t bytes = sizes[size_t(round + t) % 3];
        auto* p = static_cast<unsigned char*>(plat::AllocatePixelMemory(bytes));
        if (!p || p[0] != 0 || p[bytes / 2] != 0 || p[bytes - 1] != 0) ++faults[size_t(t)];
        if (p) {
          std::memset(p, 0x40 + t, bytes);
          plat::FreePixelMemory(p, bytes);
        }
        if (t == 0 && round % 4 == 0) plat::ReleaseKeptPixelMemory();
      }
    });
  for (std::thread& w : workers) w.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(faults[size_t(t)], 0) << "thread " << t;
  plat::ReleaseKeptPixelMemory();
  EXPECT_EQ(plat::KeptPixelMemoryBytes(), 0u);
}

TEST(PlatPixelMemory, ReusedBlockIsClearedAgain) {
  const size_t bytes = size_t(5) << 20;
  for (int round = 0; round < 3; ++round) {
    auto* p = static_cast<unsigned char*>(plat::AllocatePixelMemory(bytes));
    ASSERT_NE(p, nullptr);
    for (size_t i = 0; i < bytes; i += 4093) ASSERT_EQ(p[i], 0) << "round " << round << " at " << i;
    std::memset(p, 0xEE, bytes);
    plat::FreePixelMemory(p, bytes);
  }
}

// Blocks of every kind (from the heap, mapped with a huge page over their tail or not), held together
// and freed, then had again: each one comes back zero-filled, fresh or reused, whatever its last user
// wrote in it.
TEST(PlatPixelMemory, BlocksOfEveryKindAreZeroFilledFreshOrReused) {
  const size_t sizes[] = {size_t(64) << 10, size_t(1228800), (size_t(2) << 20) - 1, size_t(3) << 20,
                          (size_t(4) << 20) + 12345};
  for (int round = 0; round < 3; ++round) {
    std::vector<unsigned char*> held;
    for (size_t bytes : sizes) {
      auto* p = static_cast<unsigned char*>(plat::AllocatePixelMemory(bytes));
      ASSERT_NE(p, nullptr);
      for (size_t i = 0; i < bytes; i += 997) ASSERT_EQ(p[i], 0) << "round " << round << " at " << i;
      ASSERT_EQ(p[bytes - 1], 0);
      std::memset(p, 0xA5, bytes);
      held.push_back(p);
    }
    for (size_t k = 0; k < held.size(); ++k) plat::FreePixelMemory(held[k], sizes[k]);
  }
}

TEST(PlatDibSection, HoldsTheDescribedLayoutAndRefusesWhatItCannotHold) {
  plat::BitmapInfo info;
  info.bmiHeader.biWidth = 5;
  info.bmiHeader.biHeight = 3;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  plat::BitmapHandle section = plat::CreateDibSection(info, &bits);
  ASSERT_NE(section, nullptr);
  plat::DibSectionView view = plat::ViewDibSection(section);
  EXPECT_EQ(view.bits, bits);
  EXPECT_EQ(view.stride, 16);
  EXPECT_EQ(view.bitCount, 24);
  EXPECT_EQ(view.palette, nullptr);
  plat::DeleteBitmap(section);

  plat::BitmapInfo wrong = info;
  wrong.bmiHeader.biCompression = 1;
  EXPECT_EQ(plat::CreateDibSection(wrong, &bits), nullptr);
  EXPECT_EQ(bits, nullptr);
  plat::BitmapInfo huge = info;
  huge.bmiHeader.biWidth = 1 << 20;
  huge.bmiHeader.biHeight = 1 << 12;  // 12 GiB
  EXPECT_EQ(plat::CreateDibSection(huge, &bits), nullptr);
  plat::DeleteBitmap(nullptr);
}

TEST(PlatQuickTime, IsNotAvailable) {
  EXPECT_FALSE(plat::QuickTimeAvailable());
  plat::QtGraphicsWorld* world = reinterpret_cast<plat::QtGraphicsWorld*>(1);
  EXPECT_EQ(plat::QtNewGWorldFromPtr(&world, plat::kQtPixelFormat24, plat::QtRect{}, nullptr, nullptr, 0,
                                     nullptr, 0),
            plat::kQtNotAvailable);
  EXPECT_EQ(world, nullptr);
}
