#pragma once
// A named 3D reference point read from the project file; reference systems name locators by id. The
// loader and the writer read and write the fields directly.
#include <cstdint>

#include "database/CtbElement.h"

class CtbLocator : public CtbElementNamed {
 public:
  // The locator's usage, as the project file spells it: "n", "k", "p", "a".
  enum Type { kTypeN = 0, kTypeK = 1, kTypeP = 2, kTypeA = 3 };

  CtbLocator() = default;
  ~CtbLocator() override = default;

  int type = kTypeN;
  bool hasPosition = false;
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  bool hasColour = false;
  // Stored blue, green, red.
  uint8_t blue = 0;
  uint8_t green = 0;
  uint8_t red = 0;
};
