// Regions of faces around a seed face: by similar normal (smoothed by erosion and dilation), by
// distance within a disc of a share of the mesh's area, and by facing direction; and two tests on a
// region (a cone of normals, faces mostly surrounded by the region).
//
// The floods go depth first in the order of each face's neighbours, as a recursive walk would, but
// keep their own stack so that a large mesh cannot exhaust the call stack.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <queue>
#include <tuple>
#include <utility>
#include <vector>

#include "mesh/CtbEdge.h"
#include "mesh/CtbFace.h"
#include "mesh/CtbTopoMesh.h"
#include "mesh/CtbVertex.h"
#include "mesh/MeshElementList.h"
#include "mesh/MeshQueries.h"

namespace {

// A pass of the erosion or the dilation stops a region from changing for ever.
constexpr int kMaxPasses = 100;
constexpr double kPi = 3.14159265358979323846;

CtbVect3<double> UnitNormal(const CtbFace* face) {
  CtbVect3<double> n;
  face->ComputeNormal(n);
  const double length = std::sqrt(n.Dot(n));
  return length > 0 ? n / length : n;
}

// Visits the faces reachable from the seed that do not carry the stamp yet: each is marked, and the
// flood passes on into its neighbours when accept says so.
template <class Accept>
void Flood(CtbFace* seed, int32_t stamp, Accept accept) {
  struct Frame {
    CtbCollection<CtbFace*> neighbours;
    int next = 0;
  };
  std::vector<Frame> stack;
  auto visit = [&](CtbFace* f) {
    if (f->mark == stamp) return;
    f->mark = stamp;
    if (!accept(f)) return;
    stack.emplace_back();
    f->CollectNeighbourFaces(stack.back().neighbours);
  };
  visit(seed);
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next >= top.neighbours.Count()) {
      stack.pop_back();
      continue;
    }
    // visit may grow the stack, so the frame is not used after the call.
    CtbFace* next = top.neighbours.GetAt(top.next++);
    visit(next);
  }
}

// How many of the face's neighbours (as listed, an edge at a time) carry the stamp, and how many it has.
int NeighboursMarked(const CtbFace* f, int32_t stamp, int& total) {
  CtbCollection<CtbFace*> neighbours;
  f->CollectNeighbourFaces(neighbours);
  total = neighbours.Count();
  int marked = 0;
  for (const CtbFace* n : neighbours) marked += n->mark == stamp ? 1 : 0;
  return marked;
}

// Passes over a list of faces in which each face is tested against the current marks and may change
// its own, a change made earlier in a pass seen by the faces after it: what a plain sweep of the whole
// list does. Only a face whose neighbourhood changed since its last test can come out otherwise, so a
// pass tests just those, in list order: a face that changes wakes its neighbours for this pass when
// they come later in the list, for the next pass when they came earlier.
class PassQueue {
 public:
  explicit PassQueue(std::size_t expected) : queuedFor_(expected) {}

  // Queues the face, at its place in the list, for the current pass when it comes after the place
  // of the change (-1 before the pass starts) and for the next pass otherwise.
  void Wake(CtbFace* face, int place, int changedAt) {
    const int pass = place > changedAt ? pass_ : pass_ + 1;
    if (queuedFor_.Get(face, -1) == pass) return;
    queuedFor_.Put(face, pass);
    if (pass == pass_) {
      current_.push({place, face});
    } else {
      next_.push_back({place, face});
    }
  }
  // The next face of the current pass with its place; null at the pass's end.
  std::pair<int, CtbFace*> Next() {
    if (current_.empty()) return {-1, nullptr};
    const std::pair<int, CtbFace*> entry = current_.top();
    current_.pop();
    return entry;
  }
  // Starts the next pass with the faces woken for it; false when there are none.
  bool Advance() {
    ++pass_;
    for (const auto& entry : next_) current_.push(entry);
    next_.clear();
    return !current_.empty();
  }

 private:
  using Entry = std::pair<int, CtbFace*>;
  struct Later {
    bool operator()(const Entry& a, const Entry& b) const { return a.first > b.first; }
  };
  int pass_ = 0;
  RecordTable<CtbFace, int> queuedFor_;
  std::priority_queue<Entry, std::vector<Entry>, Later> current_;
  std::vector<Entry> next_;
};

}  // namespace

void CtbTopoMesh::SelectSmoothRegion(CtbFace* seed, double tolerance, CtbCollection<CtbFace*>& out) {
  if (seed == nullptr || seed->firstHalfEdge == nullptr) return;
  const CtbVect3<double> n = UnitNormal(seed);
  CtbCollection<CtbFace*> region;
  Flood(seed, ++visitStamp, [&](CtbFace* f) {
    if (!(UnitNormal(f).Dot(n) > 1 - tolerance)) return false;
    region.Append(f);
    return true;
  });

  const int32_t in = ++visitStamp;
  for (CtbFace* f : region) f->mark = in;
  CtbCollection<CtbFace*> neighbours;

  // Erosion: a face with fewer than a third of its neighbours in the region leaves it; passes go over
  // the region list in flood order. A face that left is tested again in every later pass and found
  // wanting again, so once any face leaves, all passes run; that changes no mark, and only the faces
  // of the region beside one that left can newly fail.
  {
    const int count = region.Count();
    RecordTable<CtbFace, int> place(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) place.Put(region.GetAt(k), k);
    PassQueue queue(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) queue.Wake(region.GetAt(k), k, -1);
    for (int pass = 0; pass < kMaxPasses && (pass == 0 || queue.Advance()); ++pass) {
      for (auto [k, f] = queue.Next(); f != nullptr; std::tie(k, f) = queue.Next()) {
        if (f->mark != in) continue;
        int total = 0;
        if (NeighboursMarked(f, in, total) * 3 >= total) continue;
        f->mark = in - 1;
        neighbours.Clear();
        f->CollectNeighbourFaces(neighbours);
        for (CtbFace* n : neighbours) {
          const int at = place.Get(n, -1);
          if (at >= 0 && n->mark == in) queue.Wake(n, at, k);
        }
      }
    }
  }

  // Dilation: a face with more than half of its neighbours in the region joins it; passes go over the
  // mesh's faces in order and list the region's faces, old and new, as they meet them. Only a face
  // beside the region can join, and after the first pass only one beside a face that joined since its
  // last test.
  Faces();
  std::vector<std::pair<int, CtbFace*>> members;
  for (CtbFace* f : region) {
    if (f->mark != in) continue;
    const int index = IndexOfFace(f);
    if (index >= 0) members.emplace_back(index, f);
  }
  std::sort(members.begin(), members.end());
  PassQueue queue(members.size() * 2);
  const auto wakeOutside = [&](CtbFace* f, int changedAt) {
    neighbours.Clear();
    f->CollectNeighbourFaces(neighbours);
    for (CtbFace* n : neighbours) {
      if (n->mark == in) continue;
      const int index = IndexOfFace(n);
      if (index >= 0) queue.Wake(n, index, changedAt);
    }
  };
  for (const auto& [index, f] : members) wakeOutside(f, -1);
  std::vector<std::pair<int, CtbFace*>> joined, merged;
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    if (pass > 0) queue.Advance();
    joined.clear();
    for (auto [index, f] = queue.Next(); f != nullptr; std::tie(index, f) = queue.Next()) {
      if (f->mark == in) continue;
      int total = 0;
      if (NeighboursMarked(f, in, total) * 2 <= total) continue;
      f->mark = in;
      joined.emplace_back(index, f);
      wakeOutside(f, index);
    }
    merged.clear();
    std::merge(members.begin(), members.end(), joined.begin(), joined.end(), std::back_inserter(merged));
    members.swap(merged);
    for (const auto& [index, f] : members) out.Append(f);
    if (joined.empty()) break;
  }
}

void CtbTopoMesh::SelectDiscRegion(CtbFace* seed, int percent, double angleDegrees, CtbCollection<CtbFace*>& out) {
  if (seed == nullptr || seed->firstHalfEdge == nullptr) return;
  const double area = GetTotalArea();
  out.Clear();
  out.Append(seed);
  // The radius of a disc holding that share of the area; a negative share holds nothing.
  const double share = percent > 0 ? percent * 0.01 * area : 0;
  const double radius = std::sqrt(share / kPi);

  CtbCollection<CtbFace*> within(out);
  CtbVect3<double> centre;
  seed->GetCentroid(centre);
  Flood(seed, ++visitStamp, [&](CtbFace* f) {
    CtbCollection<CtbVertex*> corners;
    f->CollectVertices(corners);
    for (const CtbVertex* v : corners) {
      const CtbVect3<double> d = v->Position() - centre;
      if (!(std::sqrt(d.Dot(d)) <= radius)) return false;
    }
    within.Append(f);
    return true;
  });
  if (angleDegrees == 0 || AllFacesWithinAngle(seed, within, angleDegrees)) out = within;
  out.Rewind();
}

void CtbTopoMesh::CollectFacesFacingLike(CtbFace* face, double tolerance, CtbCollection<CtbFace*>& out) {
  if (face == nullptr) return;
  const CtbVect3<double> n = UnitNormal(face);
  for (CtbFace* f : Faces()) {
    if (UnitNormal(f).Dot(n) > 1 - tolerance) out.Append(f);
  }
}

bool AllFacesWithinAngle(const CtbFace* face, CtbCollection<CtbFace*> faces, double angleDegrees) {
  if (face == nullptr) return false;
  const CtbVect3<double> n = UnitNormal(face);
  const double limit = std::cos(angleDegrees * kPi / 360);
  for (const CtbFace* f : faces) {
    if (f != nullptr && UnitNormal(f).Dot(n) < limit) return false;
  }
  return true;
}

bool FilterRegionByNeighbours(CtbFace* seed, CtbCollection<CtbFace*>& region) {
  const CtbCollection<CtbFace*> working(region);
  // An open side has no face across it, which is never a member.
  RecordTable<CtbFace, bool> members(static_cast<std::size_t>(working.Count()));
  for (const CtbFace* f : working) {
    if (f != nullptr) members.Put(f, true);
  }
  region.Clear();
  if (seed != nullptr) region.Append(seed);
  for (CtbFace* f : working) {
    if (f == nullptr) continue;
    CtbCollection<CtbEdge*> edges;
    f->CollectEdges(edges);
    int inside = 0;
    for (const CtbEdge* e : edges) inside += members.Contains(e->GetOtherFace(f)) ? 1 : 0;
    const int d = edges.Count();
    const bool keep = (d >= 5 && inside >= d - 2) || (d == 4 && inside >= 3) || (d == 3 && inside >= 2);
    if (keep) region.Append(f);
  }
  return region.Count() < working.Count();
}
