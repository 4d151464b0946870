#pragma once
// A reference system defined by six locators: the origin, the locators of the x, y and z axes, and a
// second x-axis entry given by two locators. It stores their element ids only.
#include <array>
#include <cstdio>

#include "database/CtbElement.h"

class CtbMonoCalibrationManip : public CtbElementNamed {
 public:
  static constexpr int kLocatorCount = 6;
  static constexpr int32_t kBinaryVersion = 1;
  using LocatorIds = std::array<CtbElementId, kLocatorCount>;

  // Without data every id is 0, which names no locator.
  CtbMonoCalibrationManip() = default;
  explicit CtbMonoCalibrationManip(const CtbElementId ids[kLocatorCount]) { SetData(ids); }
  ~CtbMonoCalibrationManip() override = default;

  void SetData(const CtbElementId ids[kLocatorCount]);
  void GetData(CtbElementId ids[kLocatorCount]) const;
  const LocatorIds& GetLocatorIds() const { return ids_; }

  // int32 version 1, then the six ids as int32, little-endian.
  bool WriteBinary(FILE* file) const;
  // False on a short read or another version; the ids change only when all six were read.
  bool ReadBinary(FILE* file);

 private:
  LocatorIds ids_{};
};
