/*
 * Asks the processor for its SIMD flags and the system for its count of online processors.
 */
#include "platform/PlatProcessor.h"

#include <unistd.h>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace plat {

ProcessorFeatures QueryProcessorFeatures() {
  ProcessorFeatures features;
#if defined(__i386__) || defined(__x86_64__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // Returns 0 when leaf 1 is not supported, which leaves every flag false.
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
    features.mmx = (edx & bit_MMX) != 0;
    features.sse = (edx & bit_SSE) != 0;
    features.sse2 = (edx & bit_SSE2) != 0;
  }
#endif
  return features;
}

int ProcessorCount() {
  long count = sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf gives -1 on failure, which becomes 1 here.
  return count > 0 ? static_cast<int>(count) : 1;
}

}  // namespace plat
