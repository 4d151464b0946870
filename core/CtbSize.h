/*
 * Holds two signed 32-bit integers that start at 0, are stored unchecked and must both match for
 * equality.
 */
#pragma once
// A size in window coordinates.
#include <cstdint>

class CtbSize {
public:
  CtbSize() = default;
  CtbSize(int32_t cx_, int32_t cy_) : cx(cx_), cy(cy_) {}
  virtual ~CtbSize() = default;
  CtbSize(const CtbSize&) = default;
  CtbSize& operator=(const CtbSize&) = default;
  bool operator==(const CtbSize& other) const { return cx == other.cx && cy == other.cy; }

  int32_t cx = 0;
  int32_t cy = 0;
};
