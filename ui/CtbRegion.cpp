#include "ui/CtbRegion.h"

namespace {

plat::GdiBox BoxOf(const CtbRect& r) { return {r.left, r.top, r.right, r.bottom}; }

}  // namespace

CtbRegion::CtbRegion(CtbRegionData* data) : m_data(data) { m_data->AddRef(); }

CtbRegion::CtbRegion(bool unbounded) : CtbRegion(new CtbRegionData(plat::GdiRegion(), unbounded)) {}

CtbRegion::CtbRegion(const CtbRect& rect, int kind)
    : CtbRegion(new CtbRegionData(kind == kEllipse ? plat::GdiRegion::Ellipse(BoxOf(rect))
                                                   : plat::GdiRegion::Rectangle(BoxOf(rect)),
                                  false)) {}

CtbRegion::CtbRegion(const CtbPoint* points, int count, bool winding) : CtbRegion(new CtbRegionData()) {
  std::vector<plat::GdiPoint> p;
  if (points && count > 0) {
    p.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) p.push_back({points[i].x, points[i].y});
  }
  m_data->m_region = plat::GdiRegion::Polygon(p.data(), static_cast<int>(p.size()), winding);
}

CtbRegion::CtbRegion(int x, int y, int width, int height, int kind)
    : CtbRegion(CtbRect(x, y, x + width - 1, y + height - 1), kind) {}

CtbRegion::CtbRegion(const CtbRegion& other) : CtbRegion(other.m_data) {}

CtbRegion& CtbRegion::operator=(const CtbRegion& other) {
  if (m_data != other.m_data) {
    other.m_data->AddRef();
    m_data->Release();
    m_data = other.m_data;
  }
  return *this;
}

CtbRegion::~CtbRegion() { m_data->Release(); }

CtbRegion CtbRegion::FromPixels(plat::GdiRegion pixels) {
  return CtbRegion(new CtbRegionData(std::move(pixels), false));
}

CtbRegion CtbRegion::Combined(const CtbRegion& other, plat::GdiRegion::Op op) const {
  plat::GdiRegion result;
  result.Combine(m_data->m_region, other.m_data->m_region, op);
  return FromPixels(std::move(result));
}

CtbRegion CtbRegion::Union(const CtbRegion& other) const { return Combined(other, plat::GdiRegion::Op::kOr); }
CtbRegion CtbRegion::Intersect(const CtbRegion& other) const {
  return Combined(other, plat::GdiRegion::Op::kAnd);
}
CtbRegion CtbRegion::Subtract(const CtbRegion& other) const {
  return Combined(other, plat::GdiRegion::Op::kDiff);
}
CtbRegion CtbRegion::Xor(const CtbRegion& other) const { return Combined(other, plat::GdiRegion::Op::kXor); }

CtbRect CtbRegion::GetBoundingRect() const {
  const plat::GdiBox b = m_data->m_region.GetBox();
  return CtbRect(b.left, b.top, b.right, b.bottom);
}

bool CtbRegion::Contains(const CtbPoint& point) const { return m_data->m_region.Contains(point.x, point.y); }

bool CtbRegion::IsEmpty() const { return m_data->m_unbounded || m_data->m_region.IsEmpty(); }

bool CtbRegion::operator==(const CtbRegion& other) const {
  return m_data == other.m_data || m_data->m_region == other.m_data->m_region;
}

CtbRegion CtbRegion::Clone() const { return CtbRegion(false).Union(*this); }

void CtbRegion::MakeUnique() {
  if (m_data->GetRefCount() >= 2) *this = Clone();
}

void CtbRegion::Offset(int dx, int dy) {
  MakeUnique();
  m_data->m_region.Offset(dx, dy);
}
