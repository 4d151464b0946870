// Rendering the selected stitch and saving it: the two preparations (the wizard's and the
// commands'), the render of one image or of six cube faces in 512 x 512 tiles, and the outputs by
// format (images through the savers, cube faces, a closed cylinder, a VRML world, a camera file, and
// movies and 3D cubes through the movie services).
//
// Departures from the plain algorithm, each for the user's files:
// - outputs are staged beside their final names and moved over them only when the whole render
//   succeeded (CmosRenderOutputs.cpp), so an existing output is never deleted before the render;
// - a failed cubic movie, a camera file that cannot be written and a failed move of the staged
//   outputs fail the render like any other write; when one staged output cannot be moved in, those
//   already moved are put back, so the user's files are all old or all new;
// - a movie's staged name always ends in ".mov", so with the extension switched off the movie is
//   still written to the file that is then moved to the name the user chose;
// - each cube face is rendered into a cleared image, so a face never shows pixels of the one before;
// - the cylindrical movie's panorama is rendered a quarter turn counter-clockwise, the turn the movie
//   writer takes, so the movie shows it upright and unmirrored.
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include "core/CtbMessageFormat.h"
#include "core/CtbCacheManager.h"
#include "core/CtbMessageServer.h"
#include "core/CtbPath.h"
#include "database/CtbDatabase.h"
#include "database/CtbShot.h"
#include "database/CtbStitch.h"
#include "geometry/CtbDisto1Camera.h"
#include "geometry/Rotations.h"
#include "image/CtbImage.h"
#include "image/CtbImageLimits.h"
#include "image/CtbPixelConversion.h"
#include "image/io/CtbIffSaver.h"
#include "image/io/CtbImageLoaderRegistry.h"
#include "image/io/CtbJpegSaver.h"
#include "image/io/CtbPicSaver.h"
#include "image/io/CtbPngSaver.h"
#include "image/io/CtbPnmSaver.h"
#include "image/io/CtbSgiSaver.h"
#include "image/io/CtbTgaSaver.h"
#include "image/io/CtbTiffSaver.h"
#include "image/io/CtbTiffTagCopier.h"
#include "kernel/CtbKernelNotifiers.h"
#include "kernel/CtbPreferences.h"
#include "kernel/CtbPreferencesKernel.h"
#include "kernel/CtbProgressKernel.h"
#include "platform/PlatBitmap.h"
#include "platform/PlatReplacingFile.h"
#include "mosaic/CmosKernel.h"
#include "mosaic/CmosKernelNotifiers.h"
#include "mosaic/CmosMovieServices_Itf.h"
#include "mosaic/CmosRenderNotifiers.h"

void CopyRenderSettings(CtbQuiltorRenderParams& to, const CtbQuiltorRenderParams& from);

namespace {
constexpr int kTileSide = 512;
constexpr const char* kMovieExtension = ".mov";
constexpr double kPi = 3.141592653589793;
// Message texts.
constexpr int32_t kPreparingText = 5000060;
constexpr int32_t kRenderingImageText = 5000025;
constexpr int32_t kRenderingCubeText = 5000026;
constexpr int32_t kWritingMovieText = 5000027;
constexpr int32_t kWritingCubeText = 5000028;
constexpr int32_t kCleaningUpText = 5000064;
constexpr int32_t kSaveErrorText = 5000061;
constexpr int32_t kMemoryErrorText = 5000062;
// Side names of faces 2 to 7.
constexpr int32_t kSideNames[] = {5000019, 5000022, 5000020, 5000021, 5000023, 5000024};
// The warper's orientation that turns the output a quarter counter-clockwise, and the one that
// flips it top to bottom.
constexpr int kQuarterTurnOrientation = 1;
constexpr int kFlippedOrientation = 7;
// Movie services' results.
constexpr int kMovieCancelled = -128;
constexpr int kMovieOutOfMemory = -108;
constexpr int kMovieNoMemory = -4960;


// A movie result as the render's outcome: nothing, or the error it stands for.
void ThrowForMovieResult(int result) {
  if (result == 0) return;
  if (result == kMovieOutOfMemory || result == kMovieNoMemory) throw CmosKernel::kRenderOutOfMemory;
  if (result == kMovieCancelled) throw CmosKernel::kRenderStopped;
  throw CmosKernel::kRenderWriteFailed;
}

void ClearImage(CtbImage* image) {
  if (image == nullptr || image->GetBits() == nullptr) return;
  std::memset(image->GetBits(), 0, size_t(image->GetRowBytes()) * size_t(image->GetHeight()));
}

bool IsColour(const CtbImage* image) {
  return image != nullptr && (image->GetPixelType() == kPixelColor || image->GetPixelType() == kPixelColor16);
}

// A cleared image of the same pixel type as `like`, of width x height.
CtbImage* NewCanvas(const CtbImage& like, int width, int height) {
  std::unique_ptr<CtbImage> whole(like.Resample(width, height));
  if (whole != nullptr) ClearImage(whole.get());
  return whole.release();
}

// Where an output image whose first pixel is pixel (x0, y0) of the record's whole output lies in
// the panorama (CmosPanoramaPlace). The warpers take pixel x of a cylinder or a sphere at x / width
// of the turn, and of a plane through the output camera.
CmosPanoramaPlace PlaceInPanorama(const CtbQuiltorRenderParams& record, int x0, int y0) {
  CmosPanoramaPlace place;
  const double w = record.width, h = record.height;
  if (record.orientation != 0 || !(w > 0) || !(h > 0)) return place;
  if (record.projection == CqlRenderingData::kCylinder || record.projection == CqlRenderingData::kSphere) {
    place.stepAcross = 1 / w;
    place.stepDown = record.projection == CqlRenderingData::kCylinder ? 1 / w : 1 / h;
    place.left = (x0 - w / 2) * place.stepAcross;
    place.top = (y0 - h / 2) * place.stepDown;
  } else if (record.projection == CqlRenderingData::kPlane) {
    const Matrix23 k = record.camera.GetCamera().GetIntrinsicRows();
    if (!(k[0] > 0) || !(k[4] > 0)) return place;
    place.stepAcross = 1 / k[0];
    place.stepDown = 1 / k[4];
    place.left = (x0 - k[2]) * place.stepAcross;
    place.top = (y0 - k[5]) * place.stepDown;
  } else {
    return place;
  }
  place.known = true;
  return place;
}

void CopyInto(const CtbImage& part, CtbImage& whole, int x0, int y0) {
  const int pixelBytes = part.GetChannelCount() * part.GetBitsPerChannel() / 8;
  const auto* from = static_cast<const unsigned char*>(part.GetBits());
  auto* to = static_cast<unsigned char*>(whole.GetBits());
  for (int y = 0; y < part.GetHeight(); ++y) {
    const int ty = y0 + y;
    if (ty < 0 || ty >= whole.GetHeight()) continue;
    const int first = std::max(0, -x0);
    const int last = std::min(part.GetWidth(), whole.GetWidth() - x0);
    if (first >= last) continue;
    std::memcpy(to + int64_t(ty) * whole.GetRowBytes() + int64_t(x0 + first) * pixelBytes,
                from + int64_t(y) * part.GetRowBytes() + int64_t(first) * pixelBytes,
                size_t(last - first) * size_t(pixelBytes));
  }
}
}  // namespace

// Commands.

void CmosKernel::RunRenderCommand(CtbDataId id, CtbStitch& stitch) {
  switch (id) {
    case kPrepareSaveRenderCommand:
      PrepareCommandRender(false);
      break;
    case kPrepareDisplayRenderCommand:
      PrepareCommandRender(true);
      break;
    case kRenderDisplayCommand:
      RenderAndSave(true, false);
      break;
    case kRenderSaveCommand:
      RenderAndSave(false, false);
      break;
    case kPrepareClosedCylinderCommand:
      PrepareClosedCylinder();
      break;
    case kPrepareCylinderCapsCommand:
      PrepareCylinderCaps();
      break;
    case kUseRenderAreaCommand:
      if (stitch.extraValue != 0) {
        GetDatabase()->SetModified(true);
        stitch.panoramaCamera = stitch.secondCamera;
        PublishStitchChange();
      }
      break;
    case kClearRenderAreaCommand:
      stitch.extraValue = 0;
      GetDatabase()->SetModified(true);
      break;
    case kLookAtSelectedShotCommand:
      LookAtSelectedShot(&stitch);
      break;
    default:
      break;
  }
}

// Notices.

void CmosKernel::PublishStatus(int32_t text, int32_t text2, bool cleaningUp) {
  if (!m_statusTexts) return;
  CtbStatusNotifier status;
  status.SetText(Message(text));
  if (text2 != 0)
    status.SetText2(Message(text2));
  else
    status.ClearText2();
  status.SetNoCancel(cleaningUp);
  Publish(&status);
}

void CmosKernel::PublishRenderMessage(int32_t text, const CtbString& argument) {
  CtbString message = Message(text);
  if (!argument.IsEmpty()) {
    const int at = message.Find(CtbString("%s"));
    if (at >= 0) message = message.Left(at) + argument + message.Mid(at + 2);
  }
  CtbMessagePromptNotifier prompt(message, plat::kPromptIconInformation, plat::kPromptButtonsOk);
  Publish(&prompt);
}

// Preparation.

void CmosKernel::CopyProjectRecord() { CopyRenderSettings(m_render, GetDatabase()->GetRenderParams()); }

void CmosKernel::StopPreparation() {
  m_renderValid = false;
  m_busy = false;
  m_closedCylinder = false;
}

void CmosKernel::FinishPreparation(CtbStitch* stitch) {
  CtbQuiltorRenderParams& record = m_render;
  const auto placeCamera = [&record]() {
    record.camera.principalX = record.width / 2.0;
    record.camera.principalY = record.height / 2.0;
    if (record.referenceWidth != 0) record.camera.focal = record.width * record.referenceFocal / record.referenceWidth;
  };
  placeCamera();
  m_renderScaleDown = 1.0;
  if (m_coveredOnly && stitch != nullptr && !record.cropFlag && record.orientation == 0 &&
      (record.projection == CqlRenderingData::kCylinder || record.projection == CqlRenderingData::kSphere)) {
    CtbMosaic mosaic;
    BuildMosaic(*stitch, mosaic);
    CqlWarper& warper = static_cast<CqlRendererCylinder&>(*this);
    const int fullWidth = record.width;
    // A few rounds at most: the covered part shrinks with the output, a pixel or a block more or less.
    for (int round = 0; round < 4; ++round) {
      CqlWarper::Region covered;
      if (!warper.ComputeCoveredRegion(mosaic, record, covered)) break;
      const int64_t w = covered.x1 - covered.x0, h = covered.y1 - covered.y0;
      const double fit = FitScale(w, h, m_largestSide);
      if (fit >= 1.0) {
        if (w < record.width || h < record.height) {
          record.cropFlag = true;
          record.cropX = covered.x0;
          record.cropY = covered.y0;
          record.cropWidth = int(w);
          record.cropHeight = int(h);
        }
        break;
      }
      // A little below the limit, so that the next round fits in spite of the blocks' rounding.
      SetRenderWidth(record, int(record.width * fit * 0.995), false);
      placeCamera();
      m_renderScaleDown = double(record.width) / fullWidth;
    }
  }
  m_coveredRender = m_coveredOnly;
  m_coveredOnly = false;
  m_largestSide = 0;
  PrepareStitchProjection(stitch, record);
  // The freed blocks kept for reuse are of the renders before (a preview's whole turn and its mask
  // can take as much as the print itself): they would stay resident beside the print's output.
  if (m_coveredRender) plat::ReleaseKeptPixelMemory();
  record.CreateOutputImage(m_maskFlag);
  if (record.outputImage != nullptr) {
    // The cache accounts for the output image and owns it from here; the lock keeps it there for the
    // whole render.
    CtbCacheManager& cache = CtbCacheManager::Global();
    m_outputImageId = cache.Add(record.outputImage);
    cache.Lock(m_outputImageId);
    record.ownsOutputImage = false;
  }
}

void CmosKernel::PrepareRender(int outputFormat, int width, bool fast) {
  PublishStatus(kPreparingText, 0);
  CopyProjectRecord();
  CtbQuiltorRenderParams& record = m_render;
  m_renderValid = true;
  m_busy = true;
  record.outputFormat = outputFormat;
  if (outputFormat == kFormatClosedCylinder) {
    record.outputFormat = kFormatCylindrical;
    m_closedCylinder = true;
  } else if (outputFormat == kFormatCubical) {
    record.cubeFace = 2;
  }
  if (fast) {
    record.deformationOff = 1;
    record.sharpenLevel = 0;
  }
  record.bitsPerChannel = 8;
  record.channels = 3;
  record.orientation = 0;
  for (auto it = GetDatabase()->GetShotIterator(); !it.IsDone(); it.Next())
    if (it.Current()->GetOverlayMode() != 2 && it.Current()->GetOverlayMode() != 3) it.Current()->SetOverlayMode(0);
  SetPanoramaTypeFromFormat(record, false);
  SetRenderWidth(record, width, false);
  FinishPreparation(GetSelectedStitch());
}

double CmosKernel::FitScale(int64_t width, int64_t height, int largestSide) {
  if (width <= 0 || height <= 0) return 1.0;
  double fit = 1.0;
  const int64_t bytes = ImageBufferBytes(kPixelColor, width, height);
  if (bytes < 0 || bytes > kMaxImageBufferBytes)
    fit = std::sqrt(double(kMaxImageBufferBytes) / (3.0 * double(width) * double(height)));
  const int64_t side = std::max(width, height);
  if (largestSide > 0 && side > largestSide) fit = std::min(fit, double(largestSide) / double(side));
  return fit;
}

void CmosKernel::PrepareCoveredRender(int outputFormat, int width, int largestSide) {
  m_coveredOnly = true;
  m_largestSide = largestSide;
  PrepareRender(outputFormat, width, false);
  m_coveredOnly = false;
  // The widest output the settings take may have scaled it down too (beyond the rounding of its width
  // to the format's step).
  if (width > 0 && m_render.width > 0 && m_render.width < width - 4)
    m_renderScaleDown = std::min(m_renderScaleDown, double(m_render.width) / width);
}

void CmosKernel::PrepareClosedCylinder() {
  CopyProjectRecord();
  m_render.outputFormat = kFormatCylindrical;
  m_render.projection = CqlRenderingData::kCylinder;
  m_closedCylinder = true;
  PrepareCommandRender(false);
}

void CmosKernel::PrepareCylinderCaps() {
  CopyProjectRecord();
  m_render.outputFormat = kFormatCubical;
  m_render.projection = CqlRenderingData::kCube;
  m_closedCylinder = true;
  PrepareCommandRender(false);
}

void CmosKernel::PrepareCommandRender(bool renderOnly) {
  CtbStitch* stitch = GetSelectedStitch();
  if (stitch == nullptr) return;
  m_renderValid = true;
  m_busy = true;
  PublishStatus(kPreparingText, 0);
  if (!m_closedCylinder) CopyProjectRecord();
  CtbQuiltorRenderParams& record = m_render;
  record.channels = 3;
  record.bitsPerChannel = !renderOnly && UseSixteenBitOutput() ? 16 : 8;
  const int format = record.outputFormat;
  if (!renderOnly) {
    // Without a name, or without a folder to put it in, there is nothing to save to.
    if (record.outputBaseName.IsEmpty() || BuildOutputFileName(record, kImageFile, 2).IsEmpty()) {
      StopPreparation();
      return;
    }
    if (!ConfirmOutputFolder(record.outputFolder)) {
      StopPreparation();
      return;
    }
    bool asked = false;
    bool writable = true;
    if (format >= kFormatCylindricalQtvr && format <= kFormatVrml)
      writable = CheckOutputWritable(BuildOutputFileName(record, kMainFile, 2), &asked);
    if (writable && (format == kFormatPlanar || format == kFormatSpherical || format == kFormatCylindrical))
      writable = CheckOutputWritable(BuildOutputFileName(record, kImageFile, 2), &asked);
    if (format == kFormatVrml || format == kFormatCubical)
      for (int face = 2; face <= 7 && writable; ++face)
        writable = CheckOutputWritable(BuildOutputFileName(record, kImageFile, face), &asked);
    if (!writable) {
      StopPreparation();
      return;
    }
  }
  for (auto it = GetDatabase()->GetShotIterator(); !it.IsDone(); it.Next())
    if (it.Current()->GetOverlayMode() != 2 && it.Current()->GetOverlayMode() != 3) it.Current()->SetOverlayMode(0);
  if (renderOnly) {
    if (format == kFormatCylindricalQtvr) {
      record.outputFormat = kFormatCylindrical;
    } else if (format == kFormatCubicQtvr) {
      record.outputFormat = kFormatCubical;
    } else if (m_closedCylinder) {
      record.outputFormat = kFormatCubical;
      m_closedCylinder = false;
    }
  } else if (format == kFormatCylindricalQtvr || format == kFormatCubicQtvr) {
    record.channels = 4;
  }
  record.orientation = record.outputFormat == kFormatCylindricalQtvr ? kQuarterTurnOrientation
                       : record.outputFormat == kFormatCubicQtvr    ? kFlippedOrientation
                                                                     : 0;
  SetPanoramaTypeFromFormat(record, m_useRenderArea);
  if (record.outputFormat == kFormatCubicQtvr) record.camera.rotation = EulerToMatrixZYX(0.0, kPi, 0.0) * record.camera.rotation;
  if (m_useRenderArea && RenderAreaMatches(stitch, record) && stitch->renderAreaWidth > 0 &&
      stitch->renderAreaHeight > 0) {
    const double x0 = stitch->renderAreaRect[0] / stitch->renderAreaWidth;
    const double y0 = stitch->renderAreaRect[1] / stitch->renderAreaHeight;
    const double x1 = stitch->renderAreaRect[2] / stitch->renderAreaWidth;
    const double y1 = stitch->renderAreaRect[3] / stitch->renderAreaHeight;
    const int newWidth = static_cast<int>(record.width / (x1 - x0));
    const int newHeight = static_cast<int>(record.height / (y1 - y0));
    record.cropFlag = true;
    record.cropX = static_cast<int>(newWidth * x0);
    record.cropY = static_cast<int>(newHeight * y0);
    record.cropWidth = record.width;
    record.cropHeight = record.height;
    record.width = newWidth;
    record.height = newHeight;
  }
  FinishPreparation(stitch);
}

bool CmosKernel::PrepareStitchProjection(CtbStitch* stitch, CtbQuiltorRenderParams& record) {
  if (stitch == nullptr) return false;
  CtbMosaic mosaic;
  BuildMosaic(*stitch, mosaic);
  // The render places each shot by its camera; marker deformation is not prepared from the
  // project's markers.
  const bool result = PrepareDeformationByProjection(mosaic, record, CqlMarkerLists());
  PublishStitchChange();
  return result;
}

bool CmosKernel::RenderStitchWithRecord(CtbStitch* stitch, CtbQuiltorRenderParams& record, int* extra) {
  if (stitch == nullptr) return false;
  CtbMosaic mosaic;
  BuildMosaic(*stitch, mosaic);
  return RenderAndFilter(mosaic, record, extra);
}

bool CmosKernel::ComputeStitchWarp(CtbStitch* stitch, CtbQuiltorRenderParams& record, int& width, int& height) {
  if (stitch == nullptr) return false;
  CtbMosaic mosaic;
  BuildMosaic(*stitch, mosaic);
  return GetNativeOutputSize(mosaic, record, width, height);
}

void CmosKernel::CallRenderParamsSlot0() { m_render.Reset(); }

int CmosKernel::GetPreviewProjection(bool displayFlag) const {
  const int projection = m_render.projection;
  const CtbPreferences* live = GetPreferences();
  const CtbPreferences defaults;
  const CtbPreferences& preferences = live != nullptr ? *live : defaults;
  const bool area = m_render.cropFlag;
  if (projection == CqlRenderingData::kPlane || displayFlag) return 1;
  if (projection == CqlRenderingData::kCylinder) {
    const int mode = preferences.GetPreviewModeCylinder();
    if (mode == 0 || (mode == 1 && area)) return 1;
  }
  if (projection == CqlRenderingData::kSphere) {
    const int mode = preferences.GetPreviewModeSphere();
    if (mode == 0 || (mode == 1 && area)) return 1;
  }
  return projection;
}

// Rendering.

void CmosKernel::RenderTiles(CtbStitch& stitch) {
  CtbMosaic mosaic;
  BuildMosaic(stitch, mosaic);
  if (!RenderInTiles(mosaic, m_render, kTileSide, kTileSide, nullptr, false)) throw kRenderStopped;
}

void CmosKernel::RenderOneImage(CtbStitch& stitch, bool renderOnly, bool displayFlag) {
  CtbQuiltorRenderParams& record = m_render;
  PublishStatus(kRenderingImageText, 0);
  BeginPhase(1);
  RenderTiles(stitch);
  if (m_coveredRender) {
    // The accumulation planes are not needed again for this render: the receivers of a print copy
    // its crop next, the planes gone.
    ReleaseRenderBuffers();
    plat::ReleaseKeptPixelMemory();
  }
  if (renderOnly) {
    const int type = GetPreviewProjection(displayFlag);
    if (type != 1 && record.cropFlag && IsColour(record.outputImage)) {
      // A partial area is shown on a canvas of the whole panorama.
      std::unique_ptr<CtbImage> canvas(NewCanvas(*record.outputImage, record.width, record.height));
      std::unique_ptr<CtbImage> maskCanvas(record.maskImage != nullptr
                                               ? NewCanvas(*record.maskImage, record.width, record.height)
                                               : nullptr);
      if (canvas == nullptr) throw std::bad_alloc();
      CopyInto(*record.outputImage, *canvas, record.cropX, record.cropY);
      if (maskCanvas != nullptr) CopyInto(*record.maskImage, *maskCanvas, record.cropX, record.cropY);
      CmosImageRenderedNotifier rendered(type, canvas.get(), maskCanvas.get());
      rendered.place = PlaceInPanorama(record, 0, 0);
      Publish(&rendered);
    } else {
      CmosImageRenderedNotifier rendered(type, record.outputImage, record.maskImage);
      rendered.place = record.cropFlag ? PlaceInPanorama(record, record.cropX, record.cropY)
                                       : PlaceInPanorama(record, 0, 0);
      Publish(&rendered);
    }
  } else {
    CtbImage* whole = record.outputImage;
    std::unique_ptr<CtbImage> top;
    if (m_closedCylinder && HasCapRatio(&stitch, 1) && whole != nullptr) {
      top.reset(whole->Crop(0, 0, whole->GetWidth(), static_cast<int>(whole->GetHeight() * stitch.capRatio)));
      record.outputImage = top.get();
    }
    const bool saved = SaveRenderedImage();
    record.outputImage = whole;
    if (!saved) throw kRenderWriteFailed;
  }
  UpdatePercent();
}

void CmosKernel::RenderSixFaces(CtbStitch& stitch, bool renderOnly) {
  CtbQuiltorRenderParams& record = m_render;
  const int format = record.outputFormat;
  const int first = m_closedCylinder ? 6 : 2;
  const CtbPreferences* live = GetPreferences();
  const CtbPreferences defaults;
  const CtbPreferences& preferences = live != nullptr ? *live : defaults;
  const bool hotSpots = HasHotSpots();
  if (!m_closedCylinder && !renderOnly) {
    if (format == kFormatCubicQtvr) {
      if (preferences.GetMakePreview() && preferences.GetPreviewSource() == 1 &&
          !LoadCubeFaceImages(preferences.GetPreviewFile(), m_previewFaces, nullptr, true))
        throw kRenderWriteFailed;
      if (m_movieServices == nullptr) throw kRenderWriteFailed;
      // The movie writer names a movie only by a trailing ".mov", so the staged name ends in one
      // whatever the final name is (with the extension switched off it has none).
      const CtbString staged = StagedName(BuildOutputFileName(record, kMainFile, 2), kMovieExtension);
      if (staged.IsEmpty()) throw kRenderWriteFailed;
      const int previewSize = m_previewFaces[0] != nullptr ? m_previewFaces[0]->GetWidth() : 0;
      m_cubeMovieOpen = true;
      ThrowForMovieResult(m_movieServices->BeginCubeMovie(staged, record.width, previewSize, hotSpots));
      if (hotSpots) {
        BuildCubeHotSpots();
        ProjectCubeHotSpots();
      }
    } else if (format == kFormatShockwave) {
      if (m_movieServices == nullptr) throw kRenderWriteFailed;
      const CtbString staged = StagedName(BuildOutputFileName(record, kMainFile, 2));
      if (staged.IsEmpty()) throw kRenderWriteFailed;
      m_shockwaveOpen = true;
      if (m_movieServices->BeginShockwaveCube(staged, preferences.GetSW3DQuality()) != 0) throw kRenderWriteFailed;
    }
  }
  for (int face = first; face <= 7; ++face) {
    BeginPhase(face - first + 1);
    record.cubeFace = face;
    int side = face;
    if (format == kFormatCubicQtvr && face >= 2 && face <= 5) side = face <= 3 ? face + 2 : face - 2;
    PublishStatus(kRenderingCubeText, kSideNames[side - 2]);
    const CtbMatrix33 rotation = record.camera.rotation;
    const double focal = record.camera.focal;
    const bool bottomView = !renderOnly && face == 7 &&
                            (m_closedCylinder ? HasCapRatio(&stitch, 1) : HasCapRatio(&stitch, 2));
    if (bottomView) {
      // A plane view straight down, wider than the face when the ratio is below 1.
      record.projection = CqlRenderingData::kPlane;
      CtbMatrix33 down;
      for (int j = 0; j < 3; ++j) {
        down.m[j] = rotation.m[j];
        down.m[3 + j] = -rotation.m[6 + j];
        down.m[6 + j] = rotation.m[3 + j];
      }
      record.camera.rotation = down;
      record.camera.focal = (stitch.capRatio - 0.5) * record.width;
    }
    ClearImage(record.outputImage);
    ClearImage(record.maskImage);
    try {
      RenderTiles(stitch);
    } catch (...) {
      record.camera.rotation = rotation;
      record.camera.focal = focal;
      throw;
    }
    if (bottomView) {
      record.camera.rotation = rotation;
      record.camera.focal = focal;
      record.projection = CqlRenderingData::kCube;
      record.cubeFace = 7;
    }
    if (renderOnly) {
      CmosCubeSideRenderedNotifier rendered(false, face, record.outputImage, record.maskImage);
      Publish(&rendered);
    } else if (format == kFormatCubicQtvr) {
      if (record.outputImage == nullptr) throw kRenderWriteFailed;
      std::unique_ptr<CtbImage> hotSpotFace(hotSpots ? BuildFaceHotSpotImage(face) : nullptr);
      ThrowForMovieResult(
          m_movieServices->AddCubeMovieFace(*record.outputImage, m_previewFaces[face - first].get(), hotSpotFace.get()));
    } else if (format == kFormatShockwave) {
      if (record.outputImage == nullptr || m_movieServices->AddShockwaveFace(*record.outputImage) != 0)
        throw kRenderWriteFailed;
    } else {
      CtbImage* whole = record.outputImage;
      std::unique_ptr<CtbImage> top;
      if (m_closedCylinder) {
        MaskCapToDisc();
      } else if (face <= 5 && HasCapRatio(&stitch, 2) && whole != nullptr) {
        top.reset(whole->Crop(0, 0, whole->GetWidth(), static_cast<int>(whole->GetHeight() * stitch.capRatio)));
        record.outputImage = top.get();
      }
      const bool saved = SaveRenderedImage();
      record.outputImage = whole;
      if (!saved) throw kRenderWriteFailed;
    }
    UpdatePercent();
  }
  if (!renderOnly) {
    if (format == kFormatVrml) {
      WriteVrmlWorld();
    } else if (format == kFormatCubicQtvr) {
      PublishStatus(kWritingMovieText, 0);
      CtbMapIterator<CtbContour*> contours = GetDatabase()->GetContourIterator();
      m_cubeMovieOpen = false;
      ThrowForMovieResult(m_movieServices->FinishCubeMovie(false, hotSpots ? &contours : nullptr));
    } else if (format == kFormatShockwave) {
      PublishStatus(kWritingCubeText, 0);
      m_shockwaveOpen = false;
      if (m_movieServices->FinishShockwaveCube(false) != 0) throw kRenderWriteFailed;
    }
  }
  record.cubeFace = 0;
}

void CmosKernel::RenderAndSave(bool renderOnly, bool displayFlag) {
  CtbStitch* stitch = GetSelectedStitch();
  bool failed = stitch == nullptr;
  if (stitch != nullptr) {
    CtbQuiltorRenderParams& record = m_render;
    int error = -1;
    bool otherFailure = false;
    try {
      if (!renderOnly && (record.cameraFile || m_closedCylinder ||
                          (record.outputFormat == kFormatCubical && HasCapRatio(stitch, 2))))
        if (!WriteCameraFile()) throw kRenderWriteFailed;
      if (record.outputImage == nullptr) throw std::bad_alloc();
      if (record.projection != CqlRenderingData::kCube || record.cubeFace != 0)
        RenderOneImage(*stitch, renderOnly, displayFlag);
      else
        RenderSixFaces(*stitch, renderOnly);
      if (!renderOnly && !CommitStagedOutputs()) throw kRenderWriteFailed;
    } catch (EtbRenderError caught) {
      error = caught;
    } catch (...) {
      otherFailure = true;
    }
    if (error >= 0 || otherFailure) {
      failed = true;
      if (m_cubeMovieOpen && m_movieServices != nullptr) m_movieServices->FinishCubeMovie(true, nullptr);
      if (m_shockwaveOpen && m_movieServices != nullptr) m_movieServices->FinishShockwaveCube(true);
      m_cubeMovieOpen = m_shockwaveOpen = false;
      // What this render wrote goes; the user's earlier files stay as they were.
      DiscardStagedOutputs();
      if (error >= 0 && renderOnly) {
        CmosCubeSideRenderedNotifier rendered(true, 0, nullptr, nullptr);
        Publish(&rendered);
      } else if (error == kRenderWriteFailed) {
        PublishRenderMessage(kSaveErrorText);
      } else if (error == kRenderOutOfMemory) {
        PublishRenderMessage(kMemoryErrorText);
      }
    }
  }
  if (failed) m_renderValid = false;
  PublishStatus(kCleaningUpText, 0, true);
  ReleaseRenderTemporaries();
}

void CmosKernel::ReleaseRenderTemporaries() {
  for (auto& face : m_previewFaces) face.reset();
  // The accumulation buffers the render's tiles shared: the kernel lives as long as the document.
  ReleaseRenderBuffers();
  CtbQuiltorRenderParams& record = m_render;
  if (m_outputImageId >= 0) {
    CtbCacheManager& cache = CtbCacheManager::Global();
    if (record.outputImage != nullptr) cache.Unlock(record.outputImage);
    cache.Remove(m_outputImageId);
    m_outputImageId = -1;
    record.outputImage = nullptr;
    record.ownsOutputImage = false;
  }
  record.Reset();
  // Nor does the print's output stay resident once it is done with.
  if (m_coveredRender) plat::ReleaseKeptPixelMemory();
  m_coveredRender = false;
  m_busy = false;
  m_closedCylinder = false;
  m_cubeMovieOpen = m_shockwaveOpen = false;
  DiscardStagedOutputs();
  ClearHotSpotList();
}

// Saving one image.

std::unique_ptr<CtbImageSaver> CmosKernel::CreateImageSaver(int imageFormat) const {
  std::unique_ptr<CtbImageSaver> saver;
  switch (imageFormat) {
    case 1: saver = std::make_unique<CtbTDISaver>(); break;
    case 2: saver = std::make_unique<CtbJPGSaver>(85, false, false, 0); break;
    case 3: saver = std::make_unique<CtbPICTSaver>(); break;
    case 4: saver = std::make_unique<CtbPNGSaver>(6, false); break;
    case 5: saver = std::make_unique<CtbPNMSaver>(); break;
    case 6: saver = std::make_unique<CtbSGISaver>(); break;
    case 7: saver = std::make_unique<CtbTGASaver>(false); break;
    case 8: saver = std::make_unique<CtbTIFFSaver>(0); break;
    default: return nullptr;
  }
  if (const CtbPreferencesKernel* preferences = GetPreferencesKernel()) preferences->ApplyImageSaverSettings(saver.get());
  return saver;
}

bool CmosKernel::SaveImageTo(const CtbImage& image, const CtbString& path) {
  std::unique_ptr<CtbImageSaver> saver = CreateImageSaver(m_render.imageFileType);
  return saver != nullptr && saver->Save(&image, path.ToStdString());
}

bool CmosKernel::SaveRenderedImage() {
  CtbQuiltorRenderParams& record = m_render;
  if (record.outputImage == nullptr) return false;
  const CtbString finalName = BuildOutputFileName(record, kImageFile, record.cubeFace);
  if (finalName.IsEmpty()) return false;
  if (record.outputFormat == kFormatCylindricalQtvr) {
    if (m_movieServices == nullptr) return false;
    const CtbPreferences* live = GetPreferences();
    const CtbPreferences defaults;
    const CtbPreferences& preferences = live != nullptr ? *live : defaults;
    std::unique_ptr<CtbImage> preview;
    if (preferences.GetMakePreview() && preferences.GetPreviewSource() == 1 && !preferences.GetPreviewFile().IsEmpty()) {
      CtbImage* loaded = CtbImageLoaderRegistry::Shared().Load(preferences.GetPreviewFile().ToStdString().c_str());
      if (loaded != nullptr && ConvertPixelType(&loaded, kPixelRGBA)) FlipImageRows(*loaded);
      preview.reset(loaded);
    }
    double minPan = -180.0, maxPan = 180.0, minTilt = -90.0, maxTilt = 90.0;
    if (record.cropFlag && record.width > 0 && record.height > 0) {
      const double w = record.width, h = record.height;
      minPan = record.cropX / w * 360.0 - 180.0;
      maxPan = (record.cropX + record.cropWidth) / w * 360.0 - 180.0;
      minTilt = (1.0 - (record.cropY + record.cropHeight) / h) * 180.0 - 90.0;
      maxTilt = (1.0 - record.cropY / h) * 180.0 - 90.0;
    }
    const CtbString staged = StagedName(finalName, kMovieExtension);
    if (staged.IsEmpty()) return false;
    CtbMapIterator<CtbContour*> contours = GetDatabase()->GetContourIterator();
    const bool hotSpots = HasHotSpots();
    std::unique_ptr<CtbImage> hotSpotImage(hotSpots ? BuildHotSpotImage() : nullptr);
    return m_movieServices->ExportCylinderMovie(*record.outputImage, preview.get(), hotSpotImage.get(), staged, minPan,
                                                maxPan, minTilt, maxTilt, hotSpots ? &contours : nullptr) == 0;
  }
  const CtbString staged = StagedName(finalName);
  if (staged.IsEmpty()) return false;
  const bool saved = SaveImageTo(*record.outputImage, staged);
  if (saved) CopyTiffTags(staged);
  return saved;
}

// A scanned document saved as TIFF takes the tags of its source scan. The tagged file replaces the
// plain one only when it was written completely; otherwise the plain file stays and the user is told.
void CmosKernel::CopyTiffTags(const CtbString& written) {
  CtbStitch* stitch = GetSelectedStitch();
  if (stitch == nullptr || stitch->members.empty() || m_render.imageFileType != 8 || stitch->focalState != kModeFlat)
    return;
  const CtbString source = stitch->members.begin()->second->GetImageFile();
  if (source.IsEmpty()) return;
  CtbTiffTagCopier sourceTags;
  if (!sourceTags.ReadFile(source) || !sourceTags.HasTag(305)) return;
  const std::string target = written.ToStdString();
  const size_t dot = target.find_last_of('.');
  const std::string extension = dot == std::string::npos ? std::string() : target.substr(dot);
  std::string pattern = target.substr(0, target.size() - extension.size()) + "temp-XXXXXX" + extension;
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int fd = ::mkstemps(buffer.data(), static_cast<int>(extension.size()));
  bool copied = false;
  if (fd >= 0) {
    ::close(fd);
    CtbTiffTagCopier tags;
    copied = tags.ReadFile(written) && tags.MergeFile(source) && tags.WriteFile(written, CtbString(buffer.data()));
    if (copied) tags.FinishFile(written, CtbString(buffer.data()));
    copied = copied && plat::MoveFileOver(buffer.data(), target).empty();
    if (!copied) ::unlink(buffer.data());
  }
  if (!copied) {
    const CtbString name = BuildOutputFileName(m_render, kImageFile, m_render.cubeFace);
    CtbMessagePromptNotifier warning(CtbString("The tags of the source scan could not be copied into ") + name +
                                         CtbString("; it was saved without them."),
                                     plat::kPromptIconExclamation, plat::kPromptButtonsOk);
    Publish(&warning);
  }
}
