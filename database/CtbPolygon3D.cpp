#include "database/CtbPolygon3D.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "database/CtbPolygon2D.h"
#include "geometry/CtbCameraParameters.h"
#include "geometry/CtbDisto1Camera.h"

namespace {

// Below this distance from the vertical axis a direction has no longitude.
constexpr double kPoleTolerance = 1e-12;
// Each edge is drawn as this many points along it.
constexpr double kEdgeStep = 0.01;

}  // namespace

void CtbPolygon3D::Rasterize(CtbImage* image, bool wrap, const CtbDisto1Camera* camera) {
  if (camera == nullptr) return;
  CtbPolygon2D projected;
  for (const Node& node : Nodes()) projected.AppendNode(camera->Project(node.point));
  projected.Rasterize(image, wrap);
}

CtbVect2<double> CtbPolygon3D::SphericalToImage(double x, double y, double z, int panoramaWidth,
                                                int panoramaHeight) {
  const double pi = std::numbers::pi;
  const double s = std::asin(std::clamp(x, -1.0, 1.0));
  const double theta = z >= 0 ? s : pi - s;
  const double w = panoramaWidth;
  const double h = panoramaHeight;
  return {w * (theta / (2 * pi) + 0.5), h * (w * y / (h * 2 * pi) + 0.5)};
}

void CtbPolygon3D::RasterizeInto(CtbImage* image, int projection, int panoramaWidth, int panoramaHeight,
                                 int yOffset, int xOffset, const CtbCameraParameters* parameters) {
  if (parameters == nullptr || projection != kCylinder || Nodes().empty()) return;

  // On the unit cylinder: scaled so that x^2 + z^2 = 1; false for a direction along the axis.
  const auto onCylinder = [](CtbVect3<double>& v) {
    const double radius = std::sqrt(v.x * v.x + v.z * v.z);
    if (!(radius > kPoleTolerance)) return false;
    v = v * (1.0 / radius);
    return true;
  };

  CtbPolygon2D outline;
  const size_t count = Nodes().size();
  for (size_t i = 0; i < count; ++i) {
    CtbVect3<double> a = parameters->rotation.MultVect(Nodes()[i].point);
    CtbVect3<double> b = parameters->rotation.MultVect(Nodes()[(i + 1) % count].point);
    if (!onCylinder(a) || !onCylinder(b)) continue;
    for (double t = 0; t < 1; t += kEdgeStep) {
      CtbVect3<double> p = a + (b - a) * t;
      if (!onCylinder(p)) continue;
      CtbVect2<double> uv = SphericalToImage(p.x, p.y, p.z, panoramaWidth, panoramaHeight);
      if (yOffset != -1) {
        uv.y -= yOffset;
        uv.x -= xOffset;
      }
      outline.AppendNode({std::trunc(uv.x + 0.5), std::trunc(uv.y + 0.5)});
    }
  }
  outline.SetFillValue(GetFillValue());
  outline.Rasterize(image, true);
}
