#include "mosaic/CtbContourEditor.h"

#include <algorithm>

#include "database/CtbDatabase.h"
#include "database/CtbHotSpot.h"
#include "database/CtbPolygon2D.h"
#include "mosaic/CtbContourActions.h"

namespace {

// A contour's nodes can be appended and flagged through an iterator but not moved in place, so
// node writes rebuild the list: points and flags are read out, changed, and written back.
template <class Contour>
struct NodeList {
  using Vector = CtbContourPointOf<Contour>;
  std::vector<Vector> points;
  std::vector<bool> flags;

  explicit NodeList(const Contour& contour) {
    const int n = contour.GetNodeCount();
    points.reserve(static_cast<size_t>(n));
    flags.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      points.push_back(contour.GetNode(i));
      flags.push_back(contour.IsNodeSelected(i));
    }
  }

  void WriteTo(Contour& contour) const {
    contour.ClearNodes();
    for (const Vector& point : points) contour.AppendNode(point);
    typename Contour::Iterator it;
    contour.GetNodesIterator(it);
    for (size_t i = 0; !it.IsDone(); it.Next(), ++i) *it.GetSelectedFlag() = flags[i];
  }
};

template <class Vector>
void Shift(Vector& point, double dx, double dy, double dz) {
  point.x += dx;
  point.y += dy;
  if constexpr (requires { point.z; }) point.z += dz;
  else (void)dz;
}

}  // namespace

template <class Contour, class Vector, class Iterator>
Contour* CtbContourEditor<Contour, Vector, Iterator>::FindContour(int id) const {
  CtbDatabase* database = GetDatabase();
  return database != nullptr ? dynamic_cast<Contour*>(database->GetContour(id)) : nullptr;
}

template <class Contour, class Vector, class Iterator>
int CtbContourEditor<Contour, Vector, Iterator>::InsertContour(Contour* contour, int id) {
  CtbDatabase* database = GetDatabase();
  if (contour == nullptr || database == nullptr) return -1;
  if (id == -1) {
    id = database->AddContour(contour, true);
    if (id == -1) return -1;
  } else if (!database->InsertContour(contour, id, true)) {
    return -1;
  }
  contour->id = id;
  database->Select(id);
  return id;
}

template <class Contour, class Vector, class Iterator>
Contour* CtbContourEditor<Contour, Vector, Iterator>::RemoveContour(int id) {
  // Checked before the removal, so a contour of another class is never taken out and lost.
  if (FindContour(id) == nullptr) return nullptr;
  return static_cast<Contour*>(GetDatabase()->RemoveContour(id, true));
}

template <class Contour, class Vector, class Iterator>
void CtbContourEditor<Contour, Vector, Iterator>::ReplaceContours(const ContourMap& contours) {
  for (const auto& [id, copy] : contours) {
    Contour* contour = FindContour(id);
    if (contour == nullptr) continue;
    NodeList<Contour>(copy).WriteTo(*contour);
  }
}

template <class Contour, class Vector, class Iterator>
void CtbContourEditor<Contour, Vector, Iterator>::SetContourNodes(int id, const PointMap& points) {
  Contour* contour = FindContour(id);
  if (contour == nullptr) return;
  NodeList<Contour> nodes(*contour);
  for (const auto& [index, point] : points) {
    if (index >= 0 && index < static_cast<int>(nodes.points.size()))
      nodes.points[static_cast<size_t>(index)] = point;
  }
  nodes.WriteTo(*contour);
}

template <class Contour, class Vector, class Iterator>
int CtbContourEditor<Contour, Vector, Iterator>::InsertContourNode(int id, const Iterator& before,
                                                                   const Vector& point) {
  Contour* contour = FindContour(id);
  if (contour == nullptr) return 0;
  contour->InsertNode(before, point);
  return contour->GetNodeCount();
}

template <class Contour, class Vector, class Iterator>
Contour* CtbContourEditor<Contour, Vector, Iterator>::DeleteContourNodes(int id,
                                                                        const IteratorList& nodes) {
  Contour* contour = FindContour(id);
  if (contour == nullptr) return nullptr;
  auto* result = new Contour(*contour);
  result->ClearNodes();
  Iterator it;
  contour->GetNodesIterator(it);
  for (; !it.IsDone(); it.Next()) {
    if (std::find(nodes.begin(), nodes.end(), it) == nodes.end()) result->AppendNode(it.GetPoint());
  }
  return result;
}

template <class Contour, class Vector, class Iterator>
int CtbContourEditor<Contour, Vector, Iterator>::PostCreateContour(Contour* contour) {
  return SubmitAction(new CtbCreateContourAction<Contour>(contour), false);
}

template <class Contour, class Vector, class Iterator>
int CtbContourEditor<Contour, Vector, Iterator>::PostRemoveContours(const ContourSet& ids) {
  return SubmitAction(new CtbRemoveContoursAction<Contour>(ids), false);
}

template <class Contour, class Vector, class Iterator>
int CtbContourEditor<Contour, Vector, Iterator>::PostMoveContours(const ContourSet& ids) {
  auto* action = new CtbMoveContoursAction<Contour>(ids);
  action->SetContinuous();
  return SubmitAction(action, false);
}

template <class Contour, class Vector, class Iterator>
CtbAction* CtbContourEditor<Contour, Vector, Iterator>::ContinueMoveContours(double dx, double dy) {
  auto* action = dynamic_cast<CtbMoveContoursAction<Contour>*>(GetPendingAction());
  if (action == nullptr) return nullptr;
  for (auto& [id, copy] : action->GetAfter()) {
    NodeList<Contour> nodes(copy);
    for (Vector& point : nodes.points) Shift(point, dx, dy, 0.0);
    nodes.WriteTo(copy);
  }
  SubmitAction(action, false);
  return action;
}

template <class Contour, class Vector, class Iterator>
int CtbContourEditor<Contour, Vector, Iterator>::EndMoveContours() {
  if (dynamic_cast<CtbMoveContoursAction<Contour>*>(GetPendingAction()) == nullptr) return 0;
  return CommitPendingAction();
}

template <class Contour, class Vector, class Iterator>
int CtbContourEditor<Contour, Vector, Iterator>::PostMoveContourNodes(int id,
                                                                     const std::set<int>& nodeIndices) {
  auto* action = new CtbMoveContourNodesAction<Contour>(id, nodeIndices);
  action->SetContinuous();
  return SubmitAction(action, false);
}

template <class Contour, class Vector, class Iterator>
CtbAction* CtbContourEditor<Contour, Vector, Iterator>::ContinueMoveContourNodes(double dx, double dy,
                                                                              double dz) {
  auto* action = dynamic_cast<CtbMoveContourNodesAction<Contour>*>(GetPendingAction());
  if (action == nullptr) return nullptr;
  for (auto& [index, point] : action->GetAfter()) Shift(point, dx, dy, dz);
  SubmitAction(action, false);
  return action;
}

template <class Contour, class Vector, class Iterator>
int CtbContourEditor<Contour, Vector, Iterator>::EndMoveContourNodes() {
  if (dynamic_cast<CtbMoveContourNodesAction<Contour>*>(GetPendingAction()) == nullptr) return 0;
  return CommitPendingAction();
}

template <class Contour, class Vector, class Iterator>
int CtbContourEditor<Contour, Vector, Iterator>::PostAddContourNode(int id, const Iterator& before,
                                                                   const Vector& point) {
  return SubmitAction(new CtbAddContourNodeAction<Contour>(id, before, point), false);
}

template <class Contour, class Vector, class Iterator>
int CtbContourEditor<Contour, Vector, Iterator>::PostDeleteContourNodes(int id,
                                                                       const IteratorList& nodes) {
  return SubmitAction(new CtbDeleteContourNodesAction<Contour>(id, nodes), false);
}

// The actions.

template <class T>
void CtbContourActions<T>::RecordContour(int id, ContourMap& map) const {
  Editor* editor = GetEditor();
  const T* contour = editor != nullptr ? editor->FindContour(id) : nullptr;
  if (contour == nullptr) return;
  map.erase(id);
  map.emplace(id, *contour);
}

template <class T>
void CtbMoveContoursAction<T>::Prepare(bool redo) {
  if (redo) return;
  m_before.clear();
  m_after.clear();
  for (int id : m_ids) {
    this->RecordContour(id, m_before);
    this->RecordContour(id, m_after);
  }
}

template <class T>
void CtbMoveContoursAction<T>::Do() {
  if (auto* editor = this->GetEditor()) editor->ReplaceContours(m_after);
}

template <class T>
void CtbMoveContoursAction<T>::Undo() {
  if (auto* editor = this->GetEditor()) editor->ReplaceContours(m_before);
}

template <class T>
void CtbMoveContourNodesAction<T>::Prepare(bool redo) {
  if (redo) return;
  m_before.clear();
  m_after.clear();
  auto* editor = this->GetEditor();
  const T* contour = editor != nullptr ? editor->FindContour(m_id) : nullptr;
  if (contour == nullptr) return;
  for (int index : m_nodeIndices) {
    if (index < 0 || index >= contour->GetNodeCount()) continue;
    m_before.emplace(index, contour->GetNode(index));
    m_after.emplace(index, contour->GetNode(index));
  }
}

template <class T>
void CtbMoveContourNodesAction<T>::Do() {
  if (auto* editor = this->GetEditor(); editor != nullptr && !m_after.empty())
    editor->SetContourNodes(m_id, m_after);
}

template <class T>
void CtbMoveContourNodesAction<T>::Undo() {
  if (auto* editor = this->GetEditor(); editor != nullptr && !m_before.empty())
    editor->SetContourNodes(m_id, m_before);
}

template <class T>
void CtbAddContourNodeAction<T>::Prepare(bool redo) {
  if (redo) return;
  m_before.clear();
  this->RecordContour(m_id, m_before);
}

template <class T>
void CtbAddContourNodeAction<T>::Do() {
  auto* editor = this->GetEditor();
  if (editor == nullptr) return;
  editor->InsertContourNode(m_id, m_iterator, m_point);
  m_after.clear();
  this->RecordContour(m_id, m_after);
}

template <class T>
void CtbAddContourNodeAction<T>::Undo() {
  if (auto* editor = this->GetEditor()) editor->ReplaceContours(m_before);
}

template <class T>
void CtbAddContourNodeAction<T>::Redo() {
  if (auto* editor = this->GetEditor()) editor->ReplaceContours(m_after);
}

template <class T>
void CtbDeleteContourNodesAction<T>::Prepare(bool redo) {
  if (redo) return;
  m_before.clear();
  this->RecordContour(m_id, m_before);
}

template <class T>
void CtbDeleteContourNodesAction<T>::Do() {
  auto* editor = this->GetEditor();
  if (editor == nullptr) return;
  // The editor's own operation only builds the result; the deriving kernel's override puts it into
  // effect, either by filing it in place of the old contour or by copying from it. A result that is
  // not the filed contour is still the caller's, and is freed here.
  T* result = editor->DeleteContourNodes(m_id, m_nodes);
  if (result != nullptr && editor->FindContour(m_id) != result) delete result;
  m_after.clear();
  this->RecordContour(m_id, m_after);
}

template <class T>
void CtbDeleteContourNodesAction<T>::Undo() {
  if (auto* editor = this->GetEditor()) editor->ReplaceContours(m_before);
}

template <class T>
void CtbDeleteContourNodesAction<T>::Redo() {
  if (auto* editor = this->GetEditor()) editor->ReplaceContours(m_after);
}

template <class T>
CtbCreateContourAction<T>::~CtbCreateContourAction() {
  if (m_owned) delete m_contour;
}

template <class T>
void CtbCreateContourAction<T>::Do() {
  auto* editor = this->GetEditor();
  if (editor == nullptr) return;
  const int id = editor->InsertContour(m_contour, -1);
  if (id == -1) return;
  m_id = id;
  m_owned = false;
}

template <class T>
CtbActionKind CtbCreateContourAction<T>::GetKind(bool) {
  return m_owned ? kCtbActionKindTransient : kCtbActionKindUndoable;
}

template <class T>
void CtbCreateContourAction<T>::Undo() {
  auto* editor = this->GetEditor();
  if (editor == nullptr || m_owned) return;
  if (T* contour = editor->RemoveContour(m_id)) {
    m_contour = contour;
    m_owned = true;
  }
}

template <class T>
void CtbCreateContourAction<T>::Redo() {
  auto* editor = this->GetEditor();
  if (editor == nullptr || !m_owned) return;
  if (editor->InsertContour(m_contour, m_id) != -1) m_owned = false;
}

template <class T>
CtbRemoveContoursAction<T>::~CtbRemoveContoursAction() {
  for (auto& [id, contour] : m_removed) delete contour;
}

template <class T>
void CtbRemoveContoursAction<T>::Do() {
  auto* editor = this->GetEditor();
  if (editor == nullptr) return;
  for (int id : m_ids) {
    T*& slot = m_removed[id];
    if (slot == nullptr) slot = editor->RemoveContour(id);
  }
}

template <class T>
void CtbRemoveContoursAction<T>::Undo() {
  auto* editor = this->GetEditor();
  if (editor == nullptr) return;
  for (auto& [id, contour] : m_removed) {
    if (contour != nullptr && editor->InsertContour(contour, id) != -1) contour = nullptr;
  }
}

// The two instances the kernels use.
template class CtbContourEditor<CtbPolygon2D>;
template class CtbContourEditor<CtbHotSpot>;
template class CtbContourActions<CtbPolygon2D>;
template class CtbContourActions<CtbHotSpot>;
template class CtbMoveContoursAction<CtbPolygon2D>;
template class CtbMoveContoursAction<CtbHotSpot>;
template class CtbMoveContourNodesAction<CtbPolygon2D>;
template class CtbMoveContourNodesAction<CtbHotSpot>;
template class CtbAddContourNodeAction<CtbPolygon2D>;
template class CtbAddContourNodeAction<CtbHotSpot>;
template class CtbDeleteContourNodesAction<CtbPolygon2D>;
template class CtbDeleteContourNodesAction<CtbHotSpot>;
template class CtbCreateContourAction<CtbPolygon2D>;
template class CtbCreateContourAction<CtbHotSpot>;
template class CtbRemoveContoursAction<CtbPolygon2D>;
template class CtbRemoveContoursAction<CtbHotSpot>;
