#pragma once
// Drawn outlines, filed in the database as elements of kind 7: polygons in image pixels (the contour
// masks of shots are made of them), polygons of directions around the panorama's centre, and hot spots.
//
// A contour is a list of nodes, each a point and a selected flag that the contour editor sets; every
// inserted or appended node starts unselected. Rasterising writes the contour's fill value.
#include <cstddef>
#include <vector>

#include "database/CtbElement.h"

class CtbImage;
class CtbDisto1Camera;

class CtbContour : public CtbElementNamed {
 public:
  enum Type { kType2D = 0, kType3D = 1 };

  explicit CtbContour(int contourType) : contourType_(contourType) {}
  CtbContour(const CtbContour&) = default;
  CtbContour& operator=(const CtbContour&) = default;
  ~CtbContour() override = default;

  // Draws the contour into a grey 8 or 16-bit image with its fill value; columns beyond the right
  // border come round to the left with `wrap`. 3D polygons need the camera that sees them.
  virtual void Rasterize(CtbImage* image, bool wrap, const CtbDisto1Camera* camera) = 0;
  // Whether the point (in the contour's own coordinates) is inside.
  virtual bool Contains(double x, double y) const = 0;
  int GetContourType() const { return contourType_; }

  virtual int GetFillValue() const = 0;
  virtual void SetFillValue(int value) = 0;

 private:
  int contourType_;
};

template <class V>
struct CtbContourNode {
  V point{};
  bool selected = false;
};

// Walks the nodes of one contour; done past the last node.
template <class V>
class CtbContourNodesIterator {
 public:
  using Nodes = std::vector<CtbContourNode<V>>;

  CtbContourNodesIterator() = default;
  explicit CtbContourNodesIterator(Nodes* nodes) : nodes_(nodes) {}
  CtbContourNodesIterator(const CtbContourNodesIterator&) = default;
  CtbContourNodesIterator& operator=(const CtbContourNodesIterator&) = default;
  virtual ~CtbContourNodesIterator() = default;

  void First() { index_ = 0; }
  void Next() {
    if (!IsDone()) ++index_;
  }
  bool IsDone() const { return nodes_ == nullptr || index_ >= nodes_->size(); }
  int GetIndex() const { return static_cast<int>(index_); }
  // Asked only while not done.
  const V& GetPoint() const { return (*nodes_)[index_].point; }
  bool* GetSelectedFlag() { return &(*nodes_)[index_].selected; }

  bool operator==(const CtbContourNodesIterator& other) const {
    return nodes_ == other.nodes_ && index_ == other.index_;
  }

 private:
  template <class>
  friend class CtbContourT;
  Nodes* nodes_ = nullptr;
  size_t index_ = 0;
};

template <class V>
class CtbContourT : public CtbContour {
 public:
  using Node = CtbContourNode<V>;
  using Iterator = CtbContourNodesIterator<V>;

  explicit CtbContourT(int contourType) : CtbContour(contourType) {}
  CtbContourT(const CtbContourT&) = default;
  CtbContourT& operator=(const CtbContourT&) = default;
  ~CtbContourT() override = default;

  void GetNodesIterator(Iterator& iterator) { iterator = Iterator(&nodes_); }
  void ClearNodes() { nodes_.clear(); }
  int GetNodeCount() const { return static_cast<int>(nodes_.size()); }
  // The index must be valid.
  const V& GetNode(int index) const { return nodes_[static_cast<size_t>(index)].point; }
  bool IsNodeSelected(int index) const { return nodes_[static_cast<size_t>(index)].selected; }
  // The contour must have a node.
  const V& GetLastNode() const { return nodes_.back().point; }

  // Before the iterator's node, or at the end when the iterator is done or walks another contour.
  void InsertNode(const Iterator& before, const V& point) {
    const size_t at = before.nodes_ == &nodes_ && before.index_ < nodes_.size() ? before.index_ : nodes_.size();
    nodes_.insert(nodes_.begin() + static_cast<std::ptrdiff_t>(at), Node{point, false});
  }
  void AppendNode(const V& point) { nodes_.push_back(Node{point, false}); }

  int GetFillValue() const override { return fillValue_; }
  void SetFillValue(int value) override { fillValue_ = value; }

 protected:
  const std::vector<Node>& Nodes() const { return nodes_; }

 private:
  std::vector<Node> nodes_;
  int fillValue_ = 1;
};
