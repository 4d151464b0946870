/*
 * Builds a stack of grey levels by repeated halving and makes float copies of single levels on
 * demand. The constructor settles who owns level 0, then derives each further level from the one
 * before it. The grey levels are read without a lock, while each float copy is made and dropped
 * under the mutex of its level.
 */
#include "image/CtbPyramid.h"

#include <cstdint>

#include "image/RowBands.h"

CtbPyramid::CtbPyramid(CtbImage* image, int levelCount, bool takeImage) : m_ownsBaseLevel(takeImage) {
  if (!image || levelCount < 1) {
    if (takeImage) delete image;
    m_ownsBaseLevel = false;
    return;
  }
  m_levels.assign(size_t(levelCount), nullptr);
  m_floatLevels.resize(size_t(levelCount));
  m_floatLocks = std::make_unique<std::mutex[]>(size_t(levelCount));
  if (auto* grey = dynamic_cast<Level*>(image)) {
    m_levels[0] = grey;
  } else {
    m_levels[0] = new Level(*image);
    // The converted copy belongs to the pyramid whatever takeImage says; the flag then decides
    // only whether the caller's image is deleted, once the conversion has read it.
    m_ownsBaseLevel = true;
    if (takeImage) delete image;
  }
  for (int i = 1; i < levelCount; ++i) m_levels[i] = Halve(*m_levels[i - 1]);
}

CtbPyramid::~CtbPyramid() {
  if (!m_levels.empty() && m_ownsBaseLevel) delete m_levels[0];
  for (size_t i = 1; i < m_levels.size(); ++i) delete m_levels[i];
}

const CtbPyramid::FloatLevel& CtbPyramid::GetFloatLevel(int index) const {
  // Held through the conversion, so that a second caller for this level waits and then finds the
  // finished copy.
  std::lock_guard<std::mutex> guard(m_floatLocks[size_t(index)]);
  if (!m_floatLevels[size_t(index)]) {
    const Level& level = *m_levels[size_t(index)];
    const int w = level.GetWidth(), h = level.GetHeight();
    auto out = std::make_unique<FloatLevel>(w, h);
    if (!out->IsEmpty()) {
      ForEachRowBand(w, h, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
          const CtbGrayT<unsigned char>* in = level.Row(y);
          CtbGrayT<float>* row = out->Row(y);
          for (int x = 0; x < w; ++x) row[x] = float(in[x].value);
        }
      });
    }
    // An empty image is stored too, so a failed allocation is not tried again until
    // DropFloatLevels.
    m_floatLevels[size_t(index)] = std::move(out);
  }
  return *m_floatLevels[size_t(index)];
}

void CtbPyramid::DropFloatLevels() {
  for (size_t i = 0; i < m_floatLevels.size(); ++i) {
    std::lock_guard<std::mutex> guard(m_floatLocks[i]);
    m_floatLevels[i].reset();
  }
}

int64_t CtbPyramid::GetLevelBytes() const {
  int64_t bytes = 0;
  for (const Level* level : m_levels) bytes += level->GetMemorySize();
  return bytes;
}

CtbPyramid::Level* CtbPyramid::Halve(const Level& source) {
  const int w = source.GetWidth() / 2;
  const int h = source.GetHeight() / 2;
  auto* level = new Level(w, h, true);
  const int width = level->GetWidth();
  ForEachRowBand(source.GetWidth(), level->GetHeight(), [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      const unsigned char* top = reinterpret_cast<const unsigned char*>(source.Row(2 * y));
      const unsigned char* bottom = reinterpret_cast<const unsigned char*>(source.Row(2 * y + 1));
      unsigned char* out = reinterpret_cast<unsigned char*>(level->Row(y));
      // trunc(sum * 0.25 + 0.49) over sums 0 to 1020 is exactly (sum + 1) / 4.
      for (int x = 0; x < width; ++x) {
        // Four bytes can add up to 1020, hence the wider type. A sum of 42 gives 43 >> 2 = 10, a
        // sum of 43 gives 11.
        const unsigned sum = unsigned(top[2 * x]) + top[2 * x + 1] + bottom[2 * x] + bottom[2 * x + 1];
        out[x] = static_cast<unsigned char>((sum + 1) >> 2);
      }
    }
  });
  return level;
}
