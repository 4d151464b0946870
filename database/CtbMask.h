#pragma once
// A shot's mask: which pixels of each frame take part in stitching and rendering. The contour mask,
// the only kind there is, describes each frame by 2D polygons drawn on the image; pixels inside a
// polygon take the polygon's fill value, set to the full grey value when the mask image is made.
#include <map>

class CtbImage;
class CtbContour;

class CtbMask {
 public:
  virtual ~CtbMask() = default;
  // A new grey image owned by the caller, or null.
  virtual CtbImage* GetMaskImage(int frame) = 0;
  virtual bool IsEmptyAt(int frame) = 0;
  virtual int GetKind() const = 0;
};

class CtbMaskContour : public CtbMask {
 public:
  // Contour key (the contour's element id) -> contour, not owned: contours belong to the database.
  using ContourMap = std::map<int, CtbContour*>;
  using FrameMap = std::map<int, ContourMap>;
  static constexpr int kKindContour = 0;

  CtbMaskContour(int width, int height, int depth) : width_(width), height_(height), depth_(depth) {}
  ~CtbMaskContour() override = default;

  // Depth 8 or 16 gives a cleared grey image of the shot's size with the frame's contours drawn at
  // the full grey value (which they keep as their fill value); any other depth gives none.
  CtbImage* GetMaskImage(int frame) override;
  // True when the frame has no contour; asking files an empty entry for the frame.
  bool IsEmptyAt(int frame) override;
  int GetKind() const override { return kKindContour; }

  // The frame's contours, created empty when the frame has none.
  ContourMap& GetContours(int frame) { return frames_[frame]; }
  // The frame's contours, or an empty map; nothing is created.
  const ContourMap& GetContours(int frame) const;
  FrameMap& GetFrameMap() { return frames_; }
  const FrameMap& GetFrameMap() const { return frames_; }

  // Files the contour under key in the frame, replacing (not deleting) one filed there before.
  void AddContour(CtbContour* contour, int key, int frame) { frames_[frame][key] = contour; }
  // Unfiles the contour; it is not deleted.
  void RemoveContour(int key, int frame) { frames_[frame].erase(key); }

  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  int GetDepth() const { return depth_; }

 private:
  FrameMap frames_;
  int width_;
  int height_;
  int depth_;
};
