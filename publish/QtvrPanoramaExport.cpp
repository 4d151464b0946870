#include "publish/QtvrPanoramaExport.h"

#include <cmath>
#include <memory>

#include "image/CtbImage.h"
#include "image/CtbPixelConversion.h"
#include "kernel/CtbPreferences.h"
#include "publish/CqtPrefsKernel.h"
#include "publish/QtvrExporter.h"

namespace {
// The image turn that puts the pan direction down the image: a quarter turn counter-clockwise.
constexpr int kPanDownTurn = 2;
}  // namespace

bool ExportPanoramaMovie(CqtPrefsKernel& kernel, const CtbImage& panorama, const CtbString& path, double minimumPan,
                         double maximumPan, int jpegQuality) {
  CtbPreferences* preferences = kernel.GetPreferences();
  if (!preferences || panorama.IsEmpty()) return false;
  const int width = std::max(24, panorama.GetWidth() / 24 * 24);
  const int height = std::max(2, panorama.GetHeight() / 2 * 2);
  std::unique_ptr<CtbImage> sized;
  const CtbImage* source = &panorama;
  if (width != panorama.GetWidth() || height != panorama.GetHeight()) {
    sized.reset(panorama.Resample(width, height));
    if (!sized || sized->IsEmpty()) return false;
    source = sized.get();
  }
  CtbImage* turned = source->Transform(kPanDownTurn);
  if (!turned) return false;
  if (!ConvertPixelType(&turned, kPixelRGBA)) {
    delete turned;
    return false;
  }
  std::unique_ptr<CtbImage> movieImage(turned);

  kernel.SelectPreferredCodec();
  preferences->SetMakePreview(false);
  preferences->SetCodecQuality(int32_t(std::lround(jpegQuality * 0.05)));
  preferences->SetPanMinimum(minimumPan);
  preferences->SetPanMaximum(maximumPan);
  preferences->SetWindowsWidth(int32_t(1.3 * height));
  preferences->SetWindowsHeight(height);

  QtvrExporter exporter;
  kernel.FillExportParameters(exporter);
  return exporter.ExportCylinder(movieImage.get(), nullptr, nullptr, path, -180, 180, -90, 90, nullptr);
}
