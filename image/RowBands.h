#pragma once
// Work on an image split into bands of rows that run over all cores: each band writes only its own
// rows, so the result is the one-thread result. A small image stays on the calling thread, where
// handing out the bands would cost more than they save; so does a call made from inside a piece of
// pool work (the pool runs it in order on that thread).
#include <algorithm>
#include <cstdint>

#include "core/CtbThreadPool.h"

// Below this many pixels an image is worked on one thread.
inline constexpr int64_t kRowBandMinimumPixels = int64_t(1) << 18;

// Calls work(firstRow, endRow) for bands covering rows [0, height) of a width x height image.
template <class Work>
void ForEachRowBand(int width, int height, Work&& work) {
  if (height <= 0) return;
  CtbThreadPool& pool = CtbThreadPool::Instance();
  const int64_t pixels = int64_t(std::max(width, 0)) * height;
  const int threads = pool.GetThreadCount();
  if (threads < 2 || pixels < kRowBandMinimumPixels || height < 2) {
    work(0, height);
    return;
  }
  // A few bands per thread, so that a slow thread does not hold up the rest.
  const int bands = std::min(height, 4 * threads);
  const int rows = (height + bands - 1) / bands;
  const int count = (height + rows - 1) / rows;
  pool.Run(count, [&](int band) { work(band * rows, std::min(height, (band + 1) * rows)); });
}
