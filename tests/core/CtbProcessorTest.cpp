/*
 * Checks how processor features map to a SIMD level and how the level in use is capped by the
 * detected one. The mapping is tested with made-up flags, detection only against facts that hold
 * on any machine. The detected level outlives a test, so the test that overrides it puts it back.
 */
#include "core/CtbProcessor.h"

#include <gtest/gtest.h>

namespace {

TEST(Processor, ProbesGiveNoneMmxOrSse2) {
  struct Case {
    bool mmx, sse, sse2;
    int level;
  };
  // Level 3 needs all three flags: SSE2 without SSE stays at 1, and without MMX the level is 0
  // even with both others set.
  const Case cases[] = {
      {false, true, true, 0}, {true, false, false, 1}, {true, true, false, 1},
      {true, false, true, 1}, {true, true, true, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(SimdLevelFromFeatures(c.mmx, c.sse, c.sse2), c.level);
}

TEST(Processor, DetectionOnThisMachine) {
  const int level = DetectSimdLevel();
  EXPECT_TRUE(level == 0 || level == 1 || level == 3);
#if defined(__x86_64__)
  EXPECT_EQ(level, 3);  // every 64-bit x86 processor has SSE2
#endif
  EXPECT_EQ(GetDetectedSimdLevel(), level);
  EXPECT_GE(GetProcessorCount(), 1);
}

TEST(Processor, LevelInUseNeverExceedsTheDetectedOne) {
  const int detected = GetDetectedSimdLevel();
  OverrideDetectedSimdLevel(1);
  EXPECT_EQ(SetSimdLevel(3), 1);
  EXPECT_EQ(GetSimdLevel(), 1);
  OverrideDetectedSimdLevel(3);
  EXPECT_EQ(SetSimdLevel(2), 2);
  EXPECT_EQ(SetSimdLevel(0), 0);
  EXPECT_EQ(SetSimdLevel(-1), -1);
  // The override has to be undone first, because SetSimdLevel caps its argument at the detected
  // level.
  OverrideDetectedSimdLevel(detected);
  SetSimdLevel(detected);
}

}  // namespace
