#pragma once
// What the processor offers: its SIMD instruction sets (asked of the processor itself with cpuid)
// and the number of processors the system runs on.

namespace plat {

struct ProcessorFeatures {
  bool mmx = false;
  bool sse = false;
  bool sse2 = false;
};
// The instruction sets of the processor this runs on; all false on processors without cpuid.
ProcessorFeatures QueryProcessorFeatures();

// Processors online, at least 1.
int ProcessorCount();

}  // namespace plat
