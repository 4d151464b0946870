// Makes a set of overlapping photographs from one large photograph, as a camera turning about its
// vertical axis would see them: the photograph is taken as the view of a wide lens, and each
// new view looks at it through a narrower lens turned by a yaw angle (and, for several rows, tilted
// up or down by a pitch angle first), resampled with bilinear interpolation. Used by scripts/run to
// give the wizard's flow real pictures to stitch.
//
//   wizard_flow_tool_views SOURCE OUTFOLDER [COUNT [ROWS]]
//
// Writes OUTFOLDER/view-1.jpg ... (COUNT views a row, 5 by default, 2 to 9; ROWS rows, 1 by
// default, at most 3, the top row first, each row left to right) and prints their paths, one a
// line. Exit status 1 when the source cannot be read or a view cannot be written, 2 for bad
// arguments.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "image/CtbImage.h"
#include "image/io/CtbImageLoaderRegistry.h"
#include "image/io/CtbJpegSaver.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// The source is taken as a view 100 degrees wide; each new view is 40 degrees wide.
constexpr double kSourceHalfAngle = 50.0 * kPi / 180;
constexpr double kViewHalfAngle = 20.0 * kPi / 180;
// The turn stays within the source: the outermost view's edge reaches 48 degrees.
constexpr double kLargestYaw = 28.0 * kPi / 180;
// The top and bottom rows look this far up and down.
constexpr double kLargestPitch = 10.0 * kPi / 180;
constexpr int kViewWidth = 480;
constexpr int kViewHeight = 360;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    std::fprintf(stderr, "usage: wizard_flow_tool_views SOURCE OUTFOLDER [COUNT [ROWS]]\n");
    return 2;
  }
  const int count = argc >= 4 ? std::atoi(argv[3]) : 5;
  const int rows = argc == 5 ? std::atoi(argv[4]) : 1;
  if (count < 2 || count > 9 || rows < 1 || rows > 3) {
    std::fprintf(stderr, "wizard_flow_tool_views: COUNT must be 2 to 9 and ROWS 1 to 3\n");
    return 2;
  }
  CtbImageLoaderRegistry registry;
  std::unique_ptr<CtbImage> loaded(registry.Load(argv[1]));
  if (!loaded || loaded->IsEmpty()) {
    std::fprintf(stderr, "wizard_flow_tool_views: cannot read %s\n", argv[1]);
    return 1;
  }
  const CtbImageT<CtbColor> source(*loaded);
  const double sourceFocal = source.GetWidth() / 2.0 / std::tan(kSourceHalfAngle);
  const double cxs = source.GetWidth() / 2.0, cys = source.GetHeight() / 2.0;
  const double focal = kViewWidth / 2.0 / std::tan(kViewHalfAngle);
  const double cx = kViewWidth / 2.0, cy = kViewHeight / 2.0;

  for (int k = 0; k < count * rows; ++k) {
    const int i = k % count, band = k / count;
    const double yaw = -kLargestYaw + 2 * kLargestYaw * i / (count - 1);
    const double pitch = rows == 1 ? 0.0 : kLargestPitch - 2 * kLargestPitch * band / (rows - 1);
    const double c = std::cos(yaw), s = std::sin(yaw);
    const double cp = std::cos(pitch), sp = std::sin(pitch);
    CtbImageT<CtbColor> view(kViewWidth, kViewHeight, true);
    for (int v = 0; v < kViewHeight; ++v) {
      CtbColor* row = view.Row(v);
      for (int u = 0; u < kViewWidth; ++u) {
        // The ray through the view's pixel, tilted by the pitch (up is towards negative y), then
        // turned by the yaw into the source camera's axes.
        const double x = (u + 0.5 - cx) / focal, y0 = (v + 0.5 - cy) / focal;
        const double y = cp * y0 - sp, z = sp * y0 + cp;
        const double dx = c * x + s * z, dz = -s * x + c * z;
        if (dz <= 0) continue;
        row[u] = source.GetPixelBilinear(cxs + sourceFocal * dx / dz - 0.5, cys + sourceFocal * y / dz - 0.5);
      }
    }
    const std::string path = std::string(argv[2]) + "/view-" + std::to_string(k + 1) + ".jpg";
    CtbJPGSaver saver(92);
    if (!saver.Save(&view, path)) {
      std::fprintf(stderr, "wizard_flow_tool_views: cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s\n", path.c_str());
  }
  return 0;
}
