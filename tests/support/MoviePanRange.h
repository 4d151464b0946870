#pragma once
// The pan range a panorama movie's viewer allows, in degrees, as the movie's panorama atom states
// its pan constraints; read by the independent atom reader under tests/tools. -1 when the movie
// holds no such constraints.
#include <cstdint>
#include <cstring>
#include <string>

#include "tests/support/TempFolder.h"

namespace testsupport {

inline double MoviePanRange(const std::string& movie) {
  const std::string report = RunCommand(std::string("python3 '") + VELQUIN_SOURCE_DIR +
                                        "/tests/tools/qt_atom_reader.py' '" + movie + "'");
  const std::string key = "qt pano pcon id=1 data=";
  const size_t at = report.find(key);
  if (at == std::string::npos || report.size() < at + key.size() + 16) return -1;
  auto number = [&](size_t from) {
    const uint32_t bits = uint32_t(std::stoul(report.substr(from, 8), nullptr, 16));
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return double(value);
  };
  return number(at + key.size() + 8) - number(at + key.size());
}

}  // namespace testsupport
