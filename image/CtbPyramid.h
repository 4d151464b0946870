#pragma once
// A grey pyramid: one image as a stack of 8-bit grey levels, each half the width and height of the
// one before, for coarse-to-fine registration and stitching. Level 0 is the full-size grey image;
// level i + 1 averages each 2 x 2 block of level i (an odd last column or row is dropped), rounding
// as (sum + 1) / 4, so that only a remainder of 3 rounds up. The whole stack is built by the
// constructor and never changes.
//
// Each level can also be had as float grey values, for correlation work: made the first time it is
// asked for and kept with the pyramid, so that repeated registrations on one pyramid convert a
// level once, until its holder lets the float copies go (four times the bytes of the levels).
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "image/CtbImage.h"

class CtbPyramid {
public:
  using Level = CtbImageT<CtbGrayT<unsigned char>>;
  using FloatLevel = CtbImageT<CtbGrayT<float>>;

  // Builds `levelCount` levels from `image`. An 8-bit grey image serves as level 0 itself, and the
  // pyramid deletes it at the end when `takeImage`. Any other image is converted to a grey copy
  // that the pyramid owns; with `takeImage` the caller's image is deleted at once. A null image or
  // a count below 1 gives a pyramid without levels (the image is still deleted when `takeImage`).
  CtbPyramid(CtbImage* image, int levelCount, bool takeImage);
  virtual ~CtbPyramid();
  CtbPyramid(const CtbPyramid&) = delete;
  CtbPyramid& operator=(const CtbPyramid&) = delete;

  // Level `index`, 0 the full size; the index is not checked.
  Level* GetLevel(int index) { return m_levels[index]; }
  const Level* GetLevel(int index) const { return m_levels[index]; }
  int GetLevelCount() const { return int(m_levels.size()); }
  // Level `index` (not checked) as float values, each pixel the level's byte; several threads may ask
  // at once. An empty image when the memory could not be had.
  const FloatLevel& GetFloatLevel(int index) const;
  // Deletes the float copies made so far; they are made again when asked for. Only while no one
  // uses one of them.
  void DropFloatLevels();
  // Bytes of the grey levels (the float copies not counted).
  int64_t GetLevelBytes() const;

  // The next level of `source`: (w / 2) x (h / 2) pixels, each the rounded mean of a 2 x 2 block.
  static Level* Halve(const Level& source);

private:
  std::vector<Level*> m_levels;
  // Level 0 is deleted with the pyramid (its own grey copy, or the caller's image given away).
  bool m_ownsBaseLevel = false;
  // The float levels made so far, each made under its level's lock.
  mutable std::vector<std::unique_ptr<FloatLevel>> m_floatLevels;
  mutable std::unique_ptr<std::mutex[]> m_floatLocks;
};
