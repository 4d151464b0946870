#pragma once
// A region of 2D drawing: a value over shared, reference-counted region data. Copies share the
// data; Offset makes this holder's data its own first. A region with the unbounded flag counts as
// empty, and as a clip an empty region means no clipping.
#include <cstddef>
#include <vector>

#include "core/CtbPoint.h"
#include "core/CtbRect.h"
#include "core/CtbSharedObject.h"
#include "platform/GdiRegion.h"

class CtbRegionData : public CtbSharedObject {
 public:
  CtbRegionData() = default;
  CtbRegionData(plat::GdiRegion region, bool unbounded) : m_region(std::move(region)), m_unbounded(unbounded) {}
  ~CtbRegionData() override = default;

  plat::GdiRegion m_region;
  bool m_unbounded = false;
};

class CtbRegion {
 public:
  enum : int { kRectangle = 0, kEllipse = 1 };

  // An empty region; the unbounded flag as asked.
  explicit CtbRegion(bool unbounded = false);
  // The rectangle (pixels left <= x < right, top <= y < bottom) or the ellipse inscribed in it.
  CtbRegion(const CtbRect& rect, int kind);
  CtbRegion(const CtbPoint* points, int count, bool winding);
  // The rectangle from (x, y) to (x + width - 1, y + height - 1), as the rectangle form takes it.
  CtbRegion(int x, int y, int width, int height, int kind);
  CtbRegion(const CtbRegion& other);
  CtbRegion& operator=(const CtbRegion& other);
  virtual ~CtbRegion();

  CtbRegion Union(const CtbRegion& other) const;
  CtbRegion Intersect(const CtbRegion& other) const;
  CtbRegion Subtract(const CtbRegion& other) const;
  CtbRegion Xor(const CtbRegion& other) const;
  CtbRect GetBoundingRect() const;
  bool Contains(const CtbPoint& point) const;
  // The unbounded flag, or no pixel.
  bool IsEmpty() const;
  // The same data, or the same pixels.
  bool operator==(const CtbRegion& other) const;
  bool operator!=(const CtbRegion& other) const { return !(*this == other); }
  CtbRegion Clone() const;
  void MakeUnique();
  void Offset(int dx, int dy);
  bool IsUnbounded() const { return m_data->m_unbounded; }

  const plat::GdiRegion& GetPixels() const { return m_data->m_region; }
  const CtbRegionData* GetData() const { return m_data; }
  // Wraps pixels from the drawing layer (flag clear).
  static CtbRegion FromPixels(plat::GdiRegion pixels);

 private:
  explicit CtbRegion(CtbRegionData* data);
  CtbRegion Combined(const CtbRegion& other, plat::GdiRegion::Op op) const;

  CtbRegionData* m_data;
};
