#include "database/CtbPolygon2D.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "image/CtbImage.h"
#include "image/CtbPixelTypes.h"

namespace {

// Coordinates are clamped to this before truncation, so that far-away nodes stay well-defined
// integers and the scan loop's arithmetic cannot overflow.
constexpr double kCoordinateLimit = 1e12;

int64_t Truncate(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<int64_t>(std::clamp(value, -kCoordinateLimit, kCoordinateLimit));
}

struct EdgeRecord {
  int64_t ymin;
  int64_t ymax;
  double x;
  double slope;
};

// The pixel writer of one grey image type.
template <class Channel>
void FillSpans(CtbImage& image, const std::vector<CtbContourNode<CtbVect2<double>>>& nodes, Channel value,
               bool wrap) {
  const int width = image.GetWidth();
  const int height = image.GetHeight();
  if (nodes.size() < 2 || width <= 0 || height <= 0) return;
  unsigned char** rows = image.GetRows();
  if (rows == nullptr) return;

  // The edge table, in order of ymin and, among equal ymin, of x.
  std::vector<EdgeRecord> table;
  for (size_t i = 0; i < nodes.size(); ++i) {
    CtbVect2<double> a = nodes[i].point;
    CtbVect2<double> b = nodes[(i + 1) % nodes.size()].point;
    if (a.y == b.y) continue;
    if (b.y < a.y) std::swap(a, b);
    const double slope = (b.x - a.x) / (b.y - a.y);
    if (!std::isfinite(slope)) continue;
    table.push_back({Truncate(a.y), Truncate(b.y), a.x, slope});
  }
  if (table.empty()) return;
  std::stable_sort(table.begin(), table.end(), [](const EdgeRecord& l, const EdgeRecord& r) {
    return l.ymin != r.ymin ? l.ymin < r.ymin : l.x < r.x;
  });

  std::vector<EdgeRecord> active;
  size_t nextRecord = 0;
  int64_t y = table.front().ymin;
  const auto admit = [&]() {
    while (nextRecord < table.size() && table[nextRecord].ymin == y) active.push_back(table[nextRecord++]);
  };
  admit();

  const int64_t columnLimit = wrap ? 2 * static_cast<int64_t>(width) : width;
  while (!active.empty() && y < height) {
    if (y >= 0) {
      Channel* row = reinterpret_cast<Channel*>(rows[y]);
      for (size_t i = 0; i + 1 < active.size(); i += 2) {
        const int64_t from = std::max<int64_t>(Truncate(active[i].x), 0);
        const int64_t to = std::min(Truncate(active[i + 1].x), columnLimit);
        for (int64_t c = from; c < to; ++c) row[c < width ? c : c - width] = value;
      }
    }
    // Above the image, step straight to the next row where something happens.
    int64_t step = 1;
    if (y < -1) {
      step = -y;
      if (nextRecord < table.size()) step = std::min(step, table[nextRecord].ymin - y);
      for (const EdgeRecord& e : active) step = std::min(step, e.ymax - y);
      step = std::max<int64_t>(step, 1);
    }
    y += step;
    active.erase(std::remove_if(active.begin(), active.end(), [y](const EdgeRecord& e) { return e.ymax <= y; }),
                 active.end());
    for (EdgeRecord& e : active) e.x += e.slope * static_cast<double>(step);
    admit();
    std::stable_sort(active.begin(), active.end(),
                     [](const EdgeRecord& l, const EdgeRecord& r) { return l.x < r.x; });
  }
}

}  // namespace

void CtbPolygon2D::Rasterize(CtbImage* image, bool wrap, const CtbDisto1Camera*) {
  if (image == nullptr) return;
  switch (image->GetPixelType()) {
    case kPixelGray8:
      FillSpans<unsigned char>(*image, Nodes(), static_cast<unsigned char>(GetFillValue()), wrap);
      break;
    case kPixelGray16:
      FillSpans<unsigned short>(*image, Nodes(), static_cast<unsigned short>(GetFillValue()), wrap);
      break;
    default:
      break;
  }
}

CtbRect* CtbPolygon2D::GetBoundingRect() const {
  if (Nodes().empty()) return nullptr;
  const auto toInt = [](double v) {
    return static_cast<int32_t>(std::clamp<int64_t>(Truncate(v), std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
  };
  int32_t left = toInt(Nodes().front().point.x);
  int32_t top = toInt(Nodes().front().point.y);
  int32_t right = left;
  int32_t bottom = top;
  for (const Node& node : Nodes()) {
    left = std::min(left, toInt(node.point.x));
    right = std::max(right, toInt(node.point.x));
    top = std::min(top, toInt(node.point.y));
    bottom = std::max(bottom, toInt(node.point.y));
  }
  return new CtbRect(left, top, right, bottom);
}

bool CtbPolygon2D::Contains(double x, double y) const {
  const std::unique_ptr<CtbRect> r(GetBoundingRect());
  if (!r) return false;
  const int64_t px = Truncate(x);
  const int64_t py = Truncate(y);
  if (px < r->left || px > r->right || py < r->top || py > r->bottom) return false;

  // A degenerate rectangle (all nodes on one row or column) encloses no pixel.
  const int64_t width = static_cast<int64_t>(r->right) - r->left;
  const int64_t height = static_cast<int64_t>(r->bottom) - r->top;
  if (width <= 0 || height <= 0 || width > std::numeric_limits<int>::max() ||
      height > std::numeric_limits<int>::max()) {
    return false;
  }
  CtbImageT<CtbGrayT<unsigned char>> mask(static_cast<int>(width), static_cast<int>(height), true);
  CtbPolygon2D shifted;
  for (const Node& node : Nodes()) shifted.AppendNode({node.point.x - r->left, node.point.y - r->top});
  shifted.Rasterize(&mask, false);

  const auto index = [](int64_t value, int64_t size) {
    value = value >= 2 ? value - 1 : 0;
    return std::min(value, size - 1);
  };
  const int64_t row = index(Truncate(y - r->top), height);
  const int64_t column = index(Truncate(x - r->left), width);
  return mask.GetRows()[row][column] != 0;
}
