#pragma once
// The undoable edits of contours: moving whole contours, moving, adding and deleting nodes of one
// contour, and creating and removing hot spots. Each records whole states (contour copies or node
// points), never deltas, so undo and redo write a recorded state back instead of recomputing it.
//
// An action reaches its editor by a run-time cast of its owner to the contour editor of its contour
// class, made anew in every operation, and changes the project only through the editor's virtual
// operations, so the deriving kernel's overrides run (and announce the change) on every Do, Undo and
// Redo. An action whose owner is no such editor does nothing.
#include <map>
#include <set>
#include <vector>

#include "kernel/CtbAction.h"
#include "mosaic/CtbContourEditor.h"

template <class T>
class CtbContourActions : public CtbAction {
 public:
  using Editor = CtbContourEditor<T>;
  using Vector = CtbContourPointOf<T>;
  using Iterator = CtbContourNodesIterator<Vector>;
  using ContourMap = typename Editor::ContourMap;
  using PointMap = typename Editor::PointMap;

  ~CtbContourActions() override = default;

 protected:
  Editor* GetEditor() const { return dynamic_cast<Editor*>(GetOwner()); }
  // Adds a copy of the database contour of this class under its id; nothing when there is none.
  void RecordContour(int id, ContourMap& map) const;
};

// A drag of whole contours; continuous.
template <class T>
class CtbMoveContoursAction : public CtbContourActions<T> {
 public:
  using typename CtbContourActions<T>::ContourMap;

  explicit CtbMoveContoursAction(const std::set<int>& ids) : m_ids(ids) {}

  void Prepare(bool redo) override;
  void Do() override;
  void Undo() override;

  // The recorded state that Do writes; the continue steps shift it.
  ContourMap& GetAfter() { return m_after; }
  const ContourMap& GetBefore() const { return m_before; }

 private:
  std::set<int> m_ids;
  ContourMap m_before;
  ContourMap m_after;
};

// A drag of some nodes of one contour; continuous.
template <class T>
class CtbMoveContourNodesAction : public CtbContourActions<T> {
 public:
  using typename CtbContourActions<T>::PointMap;

  CtbMoveContourNodesAction(int id, const std::set<int>& nodeIndices)
      : m_id(id), m_nodeIndices(nodeIndices) {}

  void Prepare(bool redo) override;
  void Do() override;
  void Undo() override;

  PointMap& GetAfter() { return m_after; }
  const PointMap& GetBefore() const { return m_before; }

 private:
  int m_id;
  std::set<int> m_nodeIndices;
  PointMap m_before;
  PointMap m_after;
};

template <class T>
class CtbAddContourNodeAction : public CtbContourActions<T> {
 public:
  using typename CtbContourActions<T>::ContourMap;
  using typename CtbContourActions<T>::Iterator;
  using typename CtbContourActions<T>::Vector;

  CtbAddContourNodeAction(int id, const Iterator& before, const Vector& point)
      : m_iterator(before), m_point(point), m_id(id) {}

  void Prepare(bool redo) override;
  // Inserts the node once; later redos write the recorded copy.
  void Do() override;
  void Undo() override;
  void Redo() override;

 private:
  Iterator m_iterator;
  Vector m_point;
  int m_id;
  ContourMap m_before;
  ContourMap m_after;
};

template <class T>
class CtbDeleteContourNodesAction : public CtbContourActions<T> {
 public:
  using typename CtbContourActions<T>::ContourMap;
  using typename CtbContourActions<T>::Iterator;

  CtbDeleteContourNodesAction(int id, const std::vector<Iterator>& nodes) : m_nodes(nodes), m_id(id) {}

  void Prepare(bool redo) override;
  void Do() override;
  void Undo() override;
  void Redo() override;

 private:
  std::vector<Iterator> m_nodes;
  int m_id;
  ContourMap m_before;
  ContourMap m_after;
};

// Files a new contour; the action owns it before its first Do and after an Undo.
template <class T>
class CtbCreateContourAction : public CtbContourActions<T> {
 public:
  explicit CtbCreateContourAction(T* contour) : m_contour(contour) {}
  ~CtbCreateContourAction() override;

  void Do() override;
  // Transient when the contour could not be filed, so no empty step is left in the history.
  CtbActionKind GetKind(bool redo) override;
  void Undo() override;
  void Redo() override;

  int GetContourId() const { return m_id; }

 private:
  int m_id = -1;
  T* m_contour;
  bool m_owned = true;
};

// Takes contours out; the action owns them while the removal is in force. Undo files them back
// under their ids in ascending order, so the highest ends up the selected contour.
template <class T>
class CtbRemoveContoursAction : public CtbContourActions<T> {
 public:
  explicit CtbRemoveContoursAction(const std::set<int>& ids) : m_ids(ids) {}
  ~CtbRemoveContoursAction() override;

  void Do() override;
  void Undo() override;

 private:
  std::set<int> m_ids;
  // Id -> the contour taken out; an entry is owned by the action while it is not null, and
  // cleared once the database has it back.
  std::map<int, T*> m_removed;
};
