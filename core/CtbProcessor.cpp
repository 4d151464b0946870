/*
 * Reports the processor count and keeps a process-wide SIMD level that gates the vector code. The
 * level is detected once from processor features. Later calls can lower it or restore it up to the
 * detected level, and the vector checks consult it on each call.
 */
#include "core/CtbProcessor.h"

#include "platform/PlatProcessor.h"

namespace {
struct SimdLevels {
  int detected;
  int inUse;
};

// A function-local static, so a caller running during another file's static initialization still
// finds the levels filled in.
SimdLevels& Levels() {
  static SimdLevels levels{DetectSimdLevel(), DetectSimdLevel()};
  return levels;
}

// Settle the levels while the process starts, as the rest of the program expects.
[[maybe_unused]] const SimdLevels& g_startupLevels = Levels();
}  // namespace

int GetProcessorCount() { return plat::ProcessorCount(); }

// The result is 0, 1 or 3, never 2: MMX with SSE but no SSE2 gives 1.
int SimdLevelFromFeatures(bool mmx, bool sse, bool sse2) {
  if (!mmx) return 0;
  if (!(sse && sse2)) return 1;
  return 3;
}

int DetectSimdLevel() {
  const plat::ProcessorFeatures features = plat::QueryProcessorFeatures();
  return SimdLevelFromFeatures(features.mmx, features.sse, features.sse2);
}

int SetSimdLevel(int requested) {
  SimdLevels& levels = Levels();
  levels.inUse = requested < levels.detected ? requested : levels.detected;
  return levels.inUse;
}

int GetSimdLevel() { return Levels().inUse; }

int GetDetectedSimdLevel() { return Levels().detected; }

// Lowering pulls the level in use down too; raising leaves it. From 3/3, overriding to 1 and back
// to 3 leaves 1 in use until SetSimdLevel.
void OverrideDetectedSimdLevel(int level) {
  SimdLevels& levels = Levels();
  levels.detected = level;
  if (levels.inUse > level) levels.inUse = level;
}

bool VectorCodeWithSsse3() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool have = __builtin_cpu_supports("ssse3");
  return have && GetSimdLevel() > 0;
#else
  return false;
#endif
}

// The processor's answer is cached, but the level is read afresh, so SetSimdLevel(0) turns this
// off at once.
bool VectorCodeWithAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool have = __builtin_cpu_supports("avx2");
  return have && GetSimdLevel() > 0;
#else
  return false;
#endif
}
