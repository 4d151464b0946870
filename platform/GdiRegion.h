#pragma once
// Regions of the drawing layer: sets of whole pixels kept as bands of rectangles (pixman's
// region code). They are the shapes of clipping and the coverage of every drawn figure, in the
// window system's rules: a rectangle (l, t, r, b) holds the pixels l <= x < r, t <= y < b; an
// ellipse region is the ellipse inscribed in such a rectangle; a polygon region takes the pixels
// whose centres lie inside by the alternate (even-odd) or winding rule.
//
// A GdiRegion is a value: copies are independent.
#include <cstdint>
#include <vector>

#include <pixman.h>

namespace plat {

struct GdiPoint {
  int32_t x = 0;
  int32_t y = 0;
};

struct GdiBox {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  bool IsEmpty() const { return right <= left || bottom <= top; }
};

// One run of pixels on a row: x0 <= x < x1.
struct GdiSpan {
  int32_t y;
  int32_t x0;
  int32_t x1;
};

class GdiRegion {
 public:
  enum class Op { kAnd, kOr, kXor, kDiff };

  GdiRegion();
  explicit GdiRegion(const GdiBox& box);
  GdiRegion(const GdiRegion& other);
  GdiRegion& operator=(const GdiRegion& other);
  GdiRegion(GdiRegion&& other) noexcept;
  GdiRegion& operator=(GdiRegion&& other) noexcept;
  ~GdiRegion();

  // The rectangle; an inverted or empty one gives the empty region.
  static GdiRegion Rectangle(const GdiBox& box);
  // The ellipse inscribed in the box.
  static GdiRegion Ellipse(const GdiBox& box);
  // The box with its corners rounded by ellipses of the given size.
  static GdiRegion RoundRect(const GdiBox& box, int cornerWidth, int cornerHeight);
  // The inside of a closed polygon; `winding` picks the winding rule, else alternate.
  static GdiRegion Polygon(const GdiPoint* points, int count, bool winding);
  // The union of runs of pixels (runs may overlap and come in any order).
  static GdiRegion FromSpans(const std::vector<GdiSpan>& spans);

  // this = a (op) b; a or b may be this.
  void Combine(const GdiRegion& a, const GdiRegion& b, Op op);
  void Offset(int dx, int dy);
  void Clear();
  // Empty rectangle at (0, 0) for an empty region.
  GdiBox GetBox() const;
  bool IsEmpty() const;
  bool Contains(int x, int y) const;
  bool operator==(const GdiRegion& other) const;
  // The bands of rectangles, top to bottom, left to right.
  std::vector<GdiBox> GetBoxes() const;
  int GetBoxCount() const;
  const pixman_region32_t* Raw() const { return &m_region; }
  pixman_region32_t* Raw() { return &m_region; }

 private:
  pixman_region32_t m_region;
};

// The runs of pixels of a box with rounded corners (ellipses of cornerWidth x cornerHeight; a box
// whose corners are as large as itself is an ellipse). A pixel belongs when its centre does.
std::vector<GdiSpan> RoundedBoxSpans(const GdiBox& box, int cornerWidth, int cornerHeight);
// The runs of pixels whose centres lie inside the polygon.
std::vector<GdiSpan> PolygonSpans(const GdiPoint* points, int count, bool winding);

}  // namespace plat
