#include "database/CtbElement.h"

#include <algorithm>

int32_t LowestFreeSerial(std::vector<int32_t> used, int32_t maxSerial) {
  std::sort(used.begin(), used.end());
  int32_t serial = 1;
  for (int32_t value : used) {
    if (value > serial) break;
    if (value == serial) ++serial;
  }
  return serial <= maxSerial ? serial : -1;
}
