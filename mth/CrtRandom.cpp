#include "mth/CrtRandom.h"

#include <cstdint>

namespace {
thread_local std::uint32_t crtRandomState = 1;
}

int CrtRand() {
  crtRandomState = crtRandomState * 214013u + 2531011u;
  return static_cast<int>((crtRandomState >> 16) & 0x7FFFu);
}

void CrtSrand(unsigned int seed) { crtRandomState = seed; }
