#include "publish/QtvrPanoramaExport.h"

#include <algorithm>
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

void PanoramaMovieSize(int width, int height, int& movieWidth, int& movieHeight) {
  const int remainder = width % 24;
  movieWidth = std::max(24, remainder > 12 ? width - remainder + 24 : width - remainder);
  movieHeight = std::max(2, height - height % 2);
}

bool ExportPanoramaMovie(CqtPrefsKernel& kernel, const CtbImage& panorama, const CtbString& path, double minimumPan,
                         double maximumPan, int jpegQuality) {
  CtbPreferences* preferences = kernel.GetPreferences();
  if (!preferences || panorama.IsEmpty()) return false;
  int width = 0, height = 0;
  PanoramaMovieSize(panorama.GetWidth(), panorama.GetHeight(), width, height);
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
