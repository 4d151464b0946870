#include "mesh/NearestUntaken.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace mesh_editor {

namespace {

// Cell numbers stay well inside a long long: a position further out leaves every search to the scan.
constexpr double kFarthestCell = 1e15;
// Places in the loop are held in 32 bits: a longer loop is searched by the scan.
constexpr std::size_t kMostVertices = 0x7fffffff;

double Distance(const CtbVect3<double>& a, const CtbVect3<double>& b) {
  const CtbVect3<double> d = a - b;
  return std::sqrt(d.Dot(d));
}

}  // namespace

NearestUntaken::NearestUntaken(const std::vector<CtbVertex*>& loop) : loop_(loop) {
  const std::size_t n = loop.size();
  double length = 0;
  for (std::size_t i = 0; i < n; ++i) length += Distance(loop[i]->Position(), loop[(i + 1) % n]->Position());
  cell_ = n > 0 ? 2 * length / static_cast<double>(n) : 0;
  if (!(cell_ > 0) || !std::isfinite(cell_) || n > kMostVertices) return;
  origin_ = loop[0]->Position();
  std::vector<Cell> cells(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (!Fits(loop[i]->Position())) return;
    cells[i] = CellOf(loop[i]->Position());
  }
  std::size_t size = 2;
  while (size < 2 * n) size *= 2;
  slots_.assign(size, Slot{{}, 0, 0});
  // Each vertex counted into its cell's slot, ...
  std::vector<std::uint32_t> slotOfVertex(n);
  low_ = high_ = cells[0];
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t s = SlotOf(cells[i]);
    slots_[s].cell = cells[i];
    ++slots_[s].count;
    slotOfVertex[i] = static_cast<std::uint32_t>(s);
    for (int axis = 0; axis < 3; ++axis) {
      low_[axis] = std::min(low_[axis], cells[i][axis]);
      high_[axis] = std::max(high_[axis], cells[i][axis]);
    }
  }
  // ... the cells given their runs of order_, and the vertices placed in them.
  std::uint32_t next = 0;
  for (Slot& slot : slots_) {
    slot.begin = next;
    next += slot.count;
  }
  std::vector<std::uint32_t> filled(size, 0);
  order_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t s = slotOfVertex[i];
    order_[slots_[s].begin + filled[s]++] = static_cast<std::uint32_t>(i);
  }
}

CtbVertex* NearestUntaken::Find(const CtbVect3<double>& target, double reach, const PointerTable<bool>& taken) const {
  Best best{reach, loop_.size()};
  if (order_.empty() || !Fits(target)) return Scan(target, taken, best);
  const Cell centre = CellOf(target);
  // The rings that meet the cells' box: from the box's nearest cell (none nearer when the target's
  // cell is outside the box) to its farthest.
  long long firstRing = 0;
  long long lastRing = 0;
  for (int axis = 0; axis < 3; ++axis) {
    firstRing = std::max({firstRing, low_[axis] - centre[axis], centre[axis] - high_[axis]});
    lastRing = std::max({lastRing, centre[axis] - low_[axis], high_[axis] - centre[axis]});
  }
  std::size_t cellsRead = 0;
  for (long long ring = firstRing; ring <= lastRing; ++ring) {
    // A vertex in this ring lies at least ring - 1 cells from the target; two cells more are left for
    // rounding at cell borders.
    if (ring >= 3 && static_cast<double>(ring - 3) * cell_ > best.distance) break;
    Cell from, to;
    for (int axis = 0; axis < 3; ++axis) {
      from[axis] = std::max(centre[axis] - ring, low_[axis]);
      to[axis] = std::min(centre[axis] + ring, high_[axis]);
    }
    // The ring's cells: whole rows of z where x or y is on the ring, else the two ends of the row.
    for (long long x = from[0]; x <= to[0]; ++x) {
      for (long long y = from[1]; y <= to[1]; ++y) {
        const bool wholeRow = std::llabs(x - centre[0]) == ring || std::llabs(y - centre[1]) == ring;
        const long long zFrom = wholeRow ? from[2] : centre[2] - ring;
        const long long zTo = wholeRow ? to[2] : centre[2] + ring;
        const long long step = wholeRow || ring == 0 ? 1 : 2 * ring;
        for (long long z = zFrom; z <= zTo; z += step) {
          if (z < from[2] || z > to[2]) continue;
          if (++cellsRead > loop_.size()) return Scan(target, taken, Best{reach, loop_.size()});
          Visit({x, y, z}, target, taken, best);
        }
        if (++cellsRead > loop_.size()) return Scan(target, taken, Best{reach, loop_.size()});
      }
    }
  }
  return best.index < loop_.size() ? loop_[best.index] : nullptr;
}

bool NearestUntaken::Fits(const CtbVect3<double>& p) const {
  const CtbVect3<double> d = (p - origin_) / cell_;
  return std::fabs(d.x) < kFarthestCell && std::fabs(d.y) < kFarthestCell && std::fabs(d.z) < kFarthestCell;
}

NearestUntaken::Cell NearestUntaken::CellOf(const CtbVect3<double>& p) const {
  const CtbVect3<double> d = p - origin_;
  return {static_cast<long long>(std::floor(d.x / cell_)), static_cast<long long>(std::floor(d.y / cell_)),
          static_cast<long long>(std::floor(d.z / cell_))};
}

std::size_t NearestUntaken::SlotOf(const Cell& cell) const {
  // The cell's numbers mixed into one; unsigned, so that wrapping is defined.
  std::uint64_t h = static_cast<std::uint64_t>(cell[0]) * 0x9E3779B97F4A7C15ull;
  h ^= static_cast<std::uint64_t>(cell[1]) * 0xC2B2AE3D27D4EB4Full;
  h ^= static_cast<std::uint64_t>(cell[2]) * 0x165667B19E3779F9ull;
  h ^= h >> 29;
  const std::size_t mask = slots_.size() - 1;
  std::size_t s = static_cast<std::size_t>(h) & mask;
  while (slots_[s].count != 0 && slots_[s].cell != cell) s = (s + 1) & mask;
  return s;
}

void NearestUntaken::Visit(const Cell& cell, const CtbVect3<double>& target, const PointerTable<bool>& taken,
                           Best& best) const {
  const Slot& slot = slots_[SlotOf(cell)];
  for (std::uint32_t k = slot.begin; k < slot.begin + slot.count; ++k) Consider(order_[k], target, taken, best);
}

void NearestUntaken::Consider(std::size_t i, const CtbVect3<double>& target, const PointerTable<bool>& taken,
                              Best& best) const {
  CtbVertex* v = loop_[i];
  if (taken.Contains(v)) return;
  const double d = Distance(v->Position(), target);
  if (d < best.distance || (d == best.distance && i < best.index && best.index < loop_.size())) {
    best.distance = d;
    best.index = i;
  }
}

CtbVertex* NearestUntaken::Scan(const CtbVect3<double>& target, const PointerTable<bool>& taken, Best best) const {
  for (std::size_t i = 0; i < loop_.size(); ++i) Consider(i, target, taken, best);
  return best.index < loop_.size() ? loop_[best.index] : nullptr;
}

}  // namespace mesh_editor
