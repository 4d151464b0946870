// The project's hot spots carried into a movie: images of the hot spots' numbers laid out like the
// movie's panorama (cylinder) or like each cube face.
#include <cmath>
#include <memory>

#include "database/CtbDatabase.h"
#include "database/CtbHotSpot.h"
#include "database/CtbPolygon2D.h"
#include "image/CtbImage.h"
#include "mosaic/CmosKernel.h"

namespace {
using GreyImage = CtbImageT<CtbGrayT<unsigned char>>;
// The turn that puts the pan direction down the movie's panorama (as the panorama is rendered).
constexpr int kPanDownTurn = 2;
// An edge whose end directions lie further apart than this is subdivided for the cube faces.
constexpr double kLongEdge = 0.7;
}  // namespace

// Numbers start at 1 and follow contour order, counting hot spots only. The caller owns the
// returned image, which is null when the size is not positive.
CtbImage* CmosKernel::BuildHotSpotImage() {
  const CtbQuiltorRenderParams& record = m_render;
  const int width = record.cropFlag ? record.cropWidth : record.width;
  const int height = record.cropFlag ? record.cropHeight : record.height;
  if (width <= 0 || height <= 0) return nullptr;
  GreyImage image(width, height, true);
  int number = 0;
  for (auto it = GetDatabase()->GetContourIterator(); !it.IsDone(); it.Next()) {
    auto* spot = dynamic_cast<CtbHotSpot*>(it.Current());
    if (spot == nullptr) continue;
    spot->SetFillValue(++number);
    // The outline is projected at the full panorama size even when cropping; the crop offsets then
    // place it in the smaller image.
    spot->RasterizeInto(&image, CtbPolygon3D::kCylinder, record.width, record.height,
                        record.cropFlag ? record.cropY : -1, record.cropFlag ? record.cropX : 0, &record.camera);
  }
  return image.Transform(kPanDownTurn);
}

// Rebuilds the list from scratch, numbering as BuildHotSpotImage does. Must run before
// ProjectCubeHotSpots, whose face outlines BuildFaceHotSpotImage then draws.
void CmosKernel::BuildCubeHotSpots() {
  ClearHotSpotList();
  int number = 0;
  for (auto it = GetDatabase()->GetContourIterator(); !it.IsDone(); it.Next()) {
    auto* source = dynamic_cast<CtbHotSpot*>(it.Current());
    if (source == nullptr) continue;
    auto spot = std::make_unique<CtbHotSpot>();
    const int count = source->GetNodeCount();
    for (int i = 0; i < count; ++i) {
      const CtbVect3<double> a = source->GetNode(i);
      // The modulo joins the last node back to the first, closing the outline.
      const CtbVect3<double> b = source->GetNode((i + 1) % count);
      const CtbVect3<double> d = b - a;
      const bool split = std::sqrt(d.Dot(d)) > kLongEdge;
      // Unit directions 90 degrees apart have a chord of about 1.41, over 0.7, so points go in at
      // 0, 0.35 and 0.7. The end node is left to the next edge, which starts there.
      for (double t : {0.0, 0.35, 0.7}) {
        if (t > 0.0 && !split) break;
        CtbVect3<double> p = a + d * t;
        const double length = std::sqrt(p.Dot(p));
        // Points along a chord fall inside the unit sphere and are pushed back out to it; a zero
        // vector stays as it is, avoiding a division by zero.
        if (length > 0.0) p = p * (1.0 / length);
        spot->AppendNode(p);
      }
    }
    ++number;
    // Source and copy share the number, so pixels drawn from the copy can be traced to the
    // project's hot spot.
    source->SetFillValue(number);
    spot->SetFillValue(number);
    m_cubeHotSpots.push_back(std::move(spot));
  }
}

void CmosKernel::ProjectCubeHotSpots() {
  CtbCameraParameters camera = m_render.camera;
  const int w = m_render.width;
  // Only the local camera is recentred, leaving the render's own unchanged: a face 512 wide gets
  // 256 on both axes.
  camera.principalX = w / 2.0;
  camera.principalY = w / 2.0;
  for (const auto& spot : m_cubeHotSpots) spot->ComputeCubeFaces(w, w, camera, spot->GetFillValue());
}

CtbImage* CmosKernel::BuildFaceHotSpotImage(int face) {
  const int w = m_render.width;
  const int h = m_render.height;
  if (w <= 0 || h <= 0) return nullptr;
  auto image = std::make_unique<GreyImage>(w, h, true);
  for (const auto& spot : m_cubeHotSpots) {
    const CtbPolygon2D* outline = spot->GetFacePolygon(face);
    // A hot spot with no outline on this face leaves no mark here, but keeps its number on the
    // others.
    if (outline == nullptr || outline->GetNodeCount() == 0) continue;
    CtbPolygon2D copy(*outline);
    copy.Rasterize(image.get(), false, nullptr);
  }
  image->FlipVertical();
  return image.release();
}

void CmosKernel::ClearHotSpotList() { m_cubeHotSpots.clear(); }
