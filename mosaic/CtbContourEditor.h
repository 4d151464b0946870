#pragma once
// The kernel component that edits contours of the project: closed polygons of nodes, each node a
// point with a selected flag, filed in the database as elements of kind 7. One instance edits the
// shots' mask polygons (CtbPolygon2D), another the panorama's hot spots (CtbHotSpot).
//
// Six virtual operations change contours directly; the undoable contour actions call them, so a
// kernel that derives from the editor and overrides them (to announce the change, or to put a
// rebuilt contour into effect) sees every Do, Undo and Redo. The post operations build those actions
// and submit them. A drag is one pending continuous action: the post operation starts it, each
// continue step shifts the action's recorded "after" state and runs its Do again, and the end
// operation files it as one undo entry.
#include <map>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

#include "database/CtbContour.h"
#include "kernel/CtbSubKernel.h"

class CtbAction;

// The point type of a contour class's nodes.
template <class Contour>
using CtbContourPointOf = std::remove_cvref_t<decltype(std::declval<typename Contour::Node>().point)>;

template <class Contour, class Vector = CtbContourPointOf<Contour>,
          class Iterator = CtbContourNodesIterator<Vector>>
class CtbContourEditor : public CtbSubKernel {
 public:
  using ContourSet = std::set<int>;
  // Contour id -> a value copy of the contour.
  using ContourMap = std::map<int, Contour>;
  // Node index -> point.
  using PointMap = std::map<int, Vector>;
  using IteratorList = std::vector<Iterator>;
  using NodeIterator = Iterator;
  using Point = Vector;

  CtbContourEditor() = default;
  ~CtbContourEditor() override = default;

  // Files the contour under a new kind-7 id (id -1) or under the given id, marks the project
  // modified and makes it the only selected contour. The database owns it from then on. -1 when the
  // contour could not be filed (ids used up, or the given id is taken): the caller keeps it.
  virtual int InsertContour(Contour* contour, int id);
  // Takes the contour out of the database and hands it to the caller; null, and nothing taken,
  // when the id names no contour of this class.
  virtual Contour* RemoveContour(int id);
  // Writes each copy's nodes and flags over the contour of the same id; the contour's name, fill
  // value and link data stay. Ids that name no contour of this class are skipped.
  virtual void ReplaceContours(const ContourMap& contours);
  // Moves the listed nodes of one contour to the given points; their flags stay.
  virtual void SetContourNodes(int id, const PointMap& points);
  // Inserts an unselected node before the iterator's node (at the end when the iterator is done or
  // walks another contour). The new node count; 0 when the id names no contour.
  virtual int InsertContourNode(int id, const Iterator& before, const Vector& point);
  // A new contour, owned by the caller: a copy of the contour without the listed nodes, every
  // remaining node unselected. The database is not changed; null when the id names no contour of
  // this class. An override puts the result into effect and returns it either filed in the
  // database in place of the old contour or still owned by the caller (who then frees it).
  virtual Contour* DeleteContourNodes(int id, const IteratorList& nodes);

  // Creation and removal as undoable actions (the hot-spot instance; the shot kernel has its own).
  int PostCreateContour(Contour* contour);
  int PostRemoveContours(const ContourSet& ids);

  // A drag of whole contours. Continue adds (dx, dy) to every node of the dragged contours; it
  // answers the pending drag, or null (and does nothing) when no drag of this class is pending.
  int PostMoveContours(const ContourSet& ids);
  CtbAction* ContinueMoveContours(double dx, double dy);
  // Files the pending drag as one undo entry; 0 when none of this class is pending.
  int EndMoveContours();

  // A drag of some nodes of one contour, by node index. Continue adds (dx, dy, dz) to each listed
  // node (dz counts only for 3D points).
  int PostMoveContourNodes(int id, const std::set<int>& nodeIndices);
  CtbAction* ContinueMoveContourNodes(double dx, double dy, double dz = 0.0);
  int EndMoveContourNodes();

  int PostAddContourNode(int id, const Iterator& before, const Vector& point);
  int PostDeleteContourNodes(int id, const IteratorList& nodes);

  // The contour of this class filed under the id, or null.
  Contour* FindContour(int id) const;
};
