// Sweeping faces along a polyline: at every path point the caps are first turned onto the bisector of
// the incoming and the outgoing direction (a mitre), then extruded along the next segment.
#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/CtbMatrix33.h"
#include "geometry/CtbQuaternion.h"
#include "mesh/CtbTopoMeshEditor.h"
#include "mesh/TopoMeshEditorInternal.h"

using namespace mesh_editor;

// Extrudes a set of cap faces segment by segment, using only the differences between path points,
// so the path need not start at the faces. Flag A carries the caps from one pass to the next: it
// is set on the given faces, and after each extrusion the flagged faces become the new working
// set. The summed cap normals stand in for the incoming direction at the first point. No turn
// follows the last segment, so the end caps keep the tilt of the last mitre.
int CtbTopoMeshEditor::ExtrudeFacesAlongPath(CtbCollection<CtbFace*>& faces, CtbCollection<CtbVect3<double>>& path) {
  if (mesh_ == nullptr) return kMeshEditNoMesh;
  if (path.Count() < 2 || faces.Count() == 0) return kMeshEditBadArgument;
  std::vector<CtbFace*> given;
  bool usable = true;
  WalkCollection(faces, [&](CtbFace* f) {
    usable = usable && f != nullptr && f->firstHalfEdge != nullptr && mesh_->HasFace(f);
    given.push_back(f);
  });
  if (!usable) return kMeshEditBadArrangement;
  std::vector<CtbVect3<double>> points;
  WalkCollection(path, [&points](const CtbVect3<double>& p) { points.push_back(p); });

  CtbVect3<double> previous = points[0];
  // Must be read before the flags are cleared; the final caps all receive this one value.
  const uint8_t firstFlag = given[0]->flagA;
  mesh_->ClearFlagsA();
  CtbCollection<CtbFace*> work;
  CtbVect3<double> direction;
  for (CtbFace* f : given) {
    if (mesh_->HasFace(f)) mesh_->SetFaceFlagAOf(f, 1);
    work.Append(f);
    direction = direction + NormalOf(f);
  }
  direction = Unit(direction);

  for (std::size_t k = 1; k < points.size(); ++k) {
    const CtbVect3<double> segment = points[k] - previous;
    CtbVect3<double> mean;
    std::vector<CtbVertex*> corners;
    for (CtbFace* f : work) {
      mean = mean + NormalOf(f);
      for (CtbHalfEdge* h : LoopOf(f)) {
        // Marks let a corner shared by several caps count once in the centre and turn once.
        if (IsMarked(h->vertex)) continue;
        Mark(h->vertex);
        corners.push_back(h->vertex);
      }
    }
    CtbVect3<double> centre;
    for (CtbVertex* v : corners) {
      Unmark(v);
      centre = centre + v->Position();
    }
    if (!corners.empty()) centre = centre * (1.0 / static_cast<double>(corners.size()));

    // Turn the caps about their centre so that their mean normal lies on the bisector.
    mean = Unit(mean);
    // With direction (0,0,1) and segment (1,0,0) the bisector is (0.71,0,0.71), so caps facing +z
    // turn by 45 degrees.
    const CtbVect3<double> bisector = Unit(Unit(segment) + Unit(direction));
    const CtbVect3<double> axis = bisector.Cross(mean);
    if (!(axis == CtbVect3<double>())) {
      // Rounding can push the dot product just past 1, where acos would return NaN.
      const double cosine = std::clamp(bisector.Dot(mean), -1.0, 1.0);
      const CtbMatrix33 turn = QuaternionToMatrix(QuaternionFromAxisAngle(axis, -std::acos(cosine)));
      for (CtbVertex* v : corners) {
        const CtbVect3<double> p = centre + turn.MultVect(v->Position() - centre);
        v->x = p.x;
        v->y = p.y;
        v->z = p.z;
      }
    }

    if (given.size() == 1) {
      ExtrudeFace(work.GetAt(0), segment);
    } else if (ExtrudeFaces(&work, &segment, 1.0) == kMeshEditNotConnected) {
      std::vector<CtbFace*> each(work.begin(), work.end());
      for (CtbFace* f : each) ExtrudeFace(f, segment);
    }

    previous = points[k];
    work.Clear();
    mesh_->CollectFlaggedFaces(work);
    direction = segment;
  }

  for (CtbFace* f : work) {
    if (mesh_->HasFace(f)) mesh_->SetFaceFlagAOf(f, firstFlag);
  }
  return kMeshEditDone;
}
