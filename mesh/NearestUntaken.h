#pragma once
// Nearest-vertex searches among a loop's vertices that pass over those taken, as loop bridges and
// welds pair the vertices of two loops of unequal length. The vertices are sorted into cubic cells
// about twice the loop's mean edge long, and a search reads the cells ring by ring outwards from the
// target's, until no nearer vertex can lie further out; a search that would read more cells than the
// loop has vertices reads the loop in order instead. Either way it answers what a scan of the loop in
// order answers: the first of the nearest vertices not taken, nearer than the reach.
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "geometry/CtbVect3.h"
#include "mesh/CtbVertex.h"
#include "mesh/MeshElementList.h"

namespace mesh_editor {

class NearestUntaken {
 public:
  // The loop must outlive the search and keep its positions meanwhile.
  explicit NearestUntaken(const std::vector<CtbVertex*>& loop);

  // The first vertex of the loop in order among those nearest to the target that are not taken and
  // lie strictly nearer than the reach; null when there is none.
  CtbVertex* Find(const CtbVect3<double>& target, double reach, const PointerTable<bool>& taken) const;

 private:
  using Cell = std::array<long long, 3>;
  struct Best {
    double distance;
    // Past the loop while there is none.
    std::size_t index;
  };

  // A cell's vertices: order_[begin, begin + count). A slot with no vertices is free.
  struct Slot {
    Cell cell;
    std::uint32_t begin;
    std::uint32_t count;
  };

  bool Fits(const CtbVect3<double>& p) const;
  std::size_t SlotOf(const Cell& cell) const;
  Cell CellOf(const CtbVect3<double>& p) const;
  void Visit(const Cell& cell, const CtbVect3<double>& target, const PointerTable<bool>& taken, Best& best) const;
  void Consider(std::size_t i, const CtbVect3<double>& target, const PointerTable<bool>& taken, Best& best) const;
  CtbVertex* Scan(const CtbVect3<double>& target, const PointerTable<bool>& taken, Best best) const;

  const std::vector<CtbVertex*>& loop_;
  double cell_ = 0;
  CtbVect3<double> origin_;
  // The occupied cells in an open-addressed table (a power of two long, at most half full), and the
  // vertices' places in the loop grouped by cell.
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> order_;
  Cell low_{}, high_{};
};

}  // namespace mesh_editor
