#include "publish/QtvrExporter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "database/CtbContour.h"
#include "database/CtbHotSpot.h"
#include "database/CtbMapIterator.h"
#include "image/CtbImage.h"
#include "publish/CqtPrefsKernel.h"
#include "publish/QtvrMovieWriter.h"
#include "publish/QtvrTiles.h"

using namespace plat;

namespace {

// A QuickTime result on its way out of an export step; caught in the same operation.
struct QtFailure {
  QtError code;
};

void Check(QtError error) {
  if (error != kQtNoError) throw QtFailure{error};
}

constexpr QtOSType kCreator = QtFourCC("TVOD");

bool EndsWithMovNoCase(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  for (char& c : tail) c = char(std::tolower(uint8_t(c)));
  return tail == ".mov";
}

int32_t AtLeastOne(int32_t value) { return value < 1 ? 1 : value; }

std::string Narrow(const CtbString& text) { return text.ToStdString(); }

// A UTF-8 text cut to at most `limit` bytes, never inside a sequence.
std::string CutUtf8(std::string text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t length = limit;
  while (length > 0 && (uint8_t(text[length]) & 0xC0) == 0x80) --length;
  text.resize(length);
  return text;
}

bool StartsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

QtvrExporter::QtvrExporter() {
  codecs_[kTiles].type = int32_t(QtFourCC("cvid"));
  codecs_[kTiles].quality = 3;
}

QtvrExporter::~QtvrExporter() {
  for (auto& temp : temps_) {
    if (temp.fileRef != 0) QtCloseMovieFile(temp.fileRef);
  }
  if (servicesEntered_) QtExitMovies();
}

QtvrExporter::CompanionNames QtvrExporter::MakeCompanionNames(const std::string& path) {
  CompanionNames names;
  std::string stem = path;
  if (EndsWithMovNoCase(path)) {
    names.movie = path;
    stem = path.substr(0, path.size() - 4);
  } else {
    names.movie = path + ".mov";
  }
  names.tiles = stem + ".til";
  names.preview = stem + ".pre";
  names.hotSpots = stem + ".hsp";
  return names;
}

void QtvrExporter::MakeCompanionFileName(const CtbString& path) {
  CompanionNames names = MakeCompanionNames(Narrow(path));
  const std::string* sources[4] = {&names.tiles, &names.preview, &names.movie, &names.hotSpots};
  QtFileSpec* targets[4] = {&tempFiles_[kTiles], &tempFiles_[kPreview], &movieFile_, &tempFiles_[kHotSpots]};
  for (int i = 0; i < 4; ++i) {
    QtError error = QtMakeFileSpec(*sources[i], targets[i]);
    if (error != kQtNoError && error != kQtFileNotFound) throw QtFailure{error};
  }
}

void QtvrExporter::CreateTempMovie(TempKind kind, int32_t frameWidth, int32_t frameHeight) {
  TempMovie& temp = temps_[kind];
  QtFileSpec used;
  QtError error = CreateFreshMovieFile(tempFiles_[kind], &used, &temp.fileRef, &temp.movie);
  if (error != kQtNoError) throw QtFailure{error};
  tempFiles_[kind] = used;
  temp.created = true;
  if (temp.movie->NewTrack(frameWidth << 16, frameHeight << 16, 0, &temp.track) != kQtNoError || !temp.track)
    throw QtFailure{kQtParamErr};
  if (temp.track->NewMedia(kQtVideoMediaType, 600, &temp.media) != kQtNoError || !temp.media)
    throw QtFailure{kQtParamErr};
  Check(temp.media->BeginEdits());
}

void QtvrExporter::FinishTempMovie(TempKind kind) {
  TempMovie& temp = temps_[kind];
  if (!temp.movie) return;
  Check(temp.media->EndEdits());
  if (temp.media->GetDuration() > 0) Check(temp.track->InsertMedia(0, 0, temp.media->GetDuration(), 1.0));
  Check(QtAddMovieToStorage(temp.movie.get(), temp.fileRef, -1));
  QtCloseMovieFile(temp.fileRef);
  temp.fileRef = 0;
}

QtError QtvrExporter::Cleanup(QtError result) {
  pendingError_ = result;
  for (int kind = 0; kind < kTempCount; ++kind) {
    TempMovie& temp = temps_[kind];
    if (temp.fileRef != 0) QtCloseMovieFile(temp.fileRef);
    temp.fileRef = 0;
    temp.movie.reset();
    temp.track = nullptr;
    temp.media = nullptr;
    if (temp.created) QtDeleteMovieFile(tempFiles_[kind]);
    temp.created = false;
  }
  // The movie writer puts a movie at the output's name only when it is complete, so a failure
  // leaves nothing there to remove: whatever is at that name is not this export's.
  return result;
}

QtError QtvrExporter::AddImageTiles(QtMedia* media, const QtvrCodecRecord& codec, const CtbImage* image,
                                    int32_t columns, int32_t rows, TileMode mode) {
  if (!image || !media || (image->GetPixelType() != kPixelGray8 && image->GetPixelType() != kPixelRGBA))
    return kQtParamErr;
  columns = AtLeastOne(columns);
  rows = AtLeastOne(rows);
  std::unique_ptr<CtbImage> resampled;
  const CtbImage* source = image;
  if (image->GetWidth() % columns != 0 || image->GetHeight() % rows != 0) {
    resampled.reset(image->Resample(image->GetWidth() / columns * columns, image->GetHeight() / rows * rows));
    if (!resampled || resampled->IsEmpty()) return kQtParamErr;
    source = resampled.get();
  }
  const int32_t tileWidth = source->GetWidth() / columns;
  const int32_t tileHeight = source->GetHeight() / rows;
  if (tileWidth < 1 || tileHeight < 1 || tileWidth > 32767 || tileHeight > 32767) return kQtParamErr;
  const int16_t depth = mode == kTileGrey ? kQtDepthGrey8 : mode == kTileValues ? 8 : 0;

  // The pixels through the row table (entry 0 the top row).
  CtbImage* rowsOwner = const_cast<CtbImage*>(source);
  unsigned char** table = rowsOwner->GetRows();
  std::vector<const uint8_t*> rowPointers(table, table + source->GetHeight());
  const std::vector<QtPixMap> pixels{QtPixMap{rowPointers.data(), source->GetWidth(), source->GetHeight(),
                                              source->GetPixelType() == kPixelGray8 ? kQtPixelFormat8
                                                                                     : kQtPixelFormatBGRA}};
  std::vector<QtvrTile> tiles;
  tiles.reserve(size_t(rows) * size_t(columns));
  for (int32_t row = 0; row < rows; ++row)
    for (int32_t column = 0; column < columns; ++column)
      tiles.push_back(QtvrTile{0, QtLongRect{row * tileHeight, column * tileWidth, (row + 1) * tileHeight,
                                             (column + 1) * tileWidth}});
  const int32_t duration = rows * (kQtvrNodeDuration / columns);
  return AddCompressedTiles(media, pixels, tiles, QtOSType(codec.type), codec.quality, depth, std::max(duration, 1));
}

CtbImage* QtvrExporter::BlurPreview(const CtbImage& image) {
  if (image.GetPixelType() != kPixelRGBA) return nullptr;
  CtbImage* blurred = image.Clone();
  if (!blurred) return nullptr;
  const int width = image.GetWidth();
  const int height = image.GetHeight();
  auto* src = const_cast<CtbImage&>(image).GetRows();
  auto* dst = blurred->GetRows();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 4; ++c) {
        int64_t sum = 0;
        int64_t weight = 0;
        for (int dy = -2; dy <= 2; ++dy) {
          const int yy = y + dy;
          if (yy < 0 || yy >= height) continue;
          for (int dx = -2; dx <= 2; ++dx) {
            const int xx = x + dx;
            if (xx < 0 || xx >= width) continue;
            const int w = (dx == 0 && dy == 0) ? 25 : 1;
            sum += int64_t(w) * src[yy][4 * xx + c];
            weight += w;
          }
        }
        dst[y][4 * x + c] = uint8_t(sum / weight);
      }
    }
  }
  return blurred;
}

std::string QtvrExporter::BuildHotSpotLink(const CtbHotSpot& hotSpot) {
  std::string url = Narrow(hotSpot.GetUrl());
  switch (hotSpot.addressType) {
    case CtbHotSpot::kAddressHttp:
      if (!StartsWith(url, "http://")) url = "http://" + url;
      break;
    case CtbHotSpot::kAddressFtp:
      if (!StartsWith(url, "ftp://")) url = "ftp://" + url;
      break;
    case CtbHotSpot::kAddressMail:
      if (!StartsWith(url, "mailto:")) url = "mailto:" + url;
      break;
    default:
      break;
  }
  std::string embed;
  std::string target;
  if (hotSpot.IsViewLink()) {
    if (hotSpot.GetViewFlag()) embed = "CONTROLLER=TRUE";
    auto append = [&embed](const char* keyword, int value) {
      if (value != 0) embed += std::string(" ") + keyword + "=\"" + std::to_string(value) + "\"";
    };
    append("PAN", 180 - hotSpot.GetViewPan());
    append("TILT", hotSpot.GetViewTilt());
    append("FOV", hotSpot.GetViewFov());
    if (hotSpot.GetTargetKind() == CtbHotSpot::kTargetPlug) target = "T<myself>";
    if (hotSpot.GetTargetKind() == CtbHotSpot::kTargetPlay) target = "T<quicktimeplayer>";
  }
  if (hotSpot.GetTargetKind() == CtbHotSpot::kTargetNew) target = "T<_blank>";
  if (hotSpot.GetTargetKind() == CtbHotSpot::kTargetName) target = "T<" + Narrow(hotSpot.GetTarget()) + ">";
  if (target.empty() && embed.empty()) return url;
  std::string link = "<" + url + "> ";
  if (!target.empty()) link += target + " ";
  if (!embed.empty()) link += "E<" + embed + ">";
  return link;
}

void QtvrExporter::FillMovieParameters(QtvrMovieParameters& block, CtbMapIterator<CtbContour*>* hotSpots) const {
  block = QtvrMovieParameters{};
  block.imageTileColumns = qtvr_.tileColumns;
  block.imageTileRows = qtvr_.tileRows;
  block.imageCodecType = 0;
  block.imageCodecQuality = 0;
  block.motionImagingQuality = CqtQualityFromIndex(qtvr_.renderQualityMotion);
  block.staticImagingQuality = CqtQualityFromIndex(qtvr_.renderQualityStatic);
  block.nodeDuration = duration_;
  block.fullTurn = 1;
  block.imageMinimumPan = 0;
  block.imageMaximumPan = 360;
  block.imageMinimumTilt = -90;
  block.imageMaximumTilt = 90;
  block.minimumFieldOfView =
      qtvr_.optimalMinFov ? 0.0f : float(qtvr_.fovMinimum == 0 ? 0.1 : qtvr_.fovMinimum);
  block.maximumFieldOfView = float(qtvr_.fovMaximum);
  block.minimumPanConstraint = float(180 - qtvr_.panMaximum);
  block.maximumPanConstraint = float(180 - qtvr_.panMinimum);
  block.minimumTiltConstraint = float(qtvr_.tiltMinimum);
  block.maximumTiltConstraint = float(qtvr_.tiltMaximum);
  block.minimumPixelZooming = float(qtvr_.fovMinZoom);
  block.defaultPixelZooming = float(qtvr_.fovDefZoom);
  block.defaultPan = float(180 - qtvr_.panDefault);
  block.defaultTilt = float(qtvr_.tiltDefault);
  block.defaultFieldOfView =
      qtvr_.optimalDefFov ? 0.0f : float(qtvr_.fovDefault == 0 ? 0.1 : qtvr_.fovDefault);
  block.windowWidth = qtvr_.windowWidth;
  block.windowHeight = qtvr_.windowHeight;
  if (hotSpots) {
    std::vector<QtvrHotSpotRecord> records;
    for (hotSpots->First(); !hotSpots->IsDone(); hotSpots->Next()) {
      const auto* hotSpot = dynamic_cast<const CtbHotSpot*>(hotSpots->Current());
      if (!hotSpot) continue;
      QtvrHotSpotRecord record;
      record.id = hotSpot->GetFillValue();
      record.name = Narrow(hotSpot->GetDescription());
      record.link = BuildHotSpotLink(*hotSpot);
      records.push_back(std::move(record));
    }
    block.hotSpots = std::move(records);
  }
  const CtbString* texts[kQtvrAnnotationCount] = {
      &annotations_.artist,      &annotations_.author,   &annotations_.copyright, &annotations_.creationDate,
      &annotations_.description, &annotations_.fullName, &annotations_.software,  &annotations_.urlLink};
  for (int i = 0; i < kQtvrAnnotationCount; ++i)
    block.SetAnnotation(QtvrAnnotation(i), CutUtf8(Narrow(*texts[i]), QtvrMovieParameters::kAnnotationBytes - 1));
  block.flattenedPreviewFlags = 0;
  block.flattenedPreviewResolution = 0;
}

// ---------------------------------------------------------------------------------------------
// Cube

QtError QtvrExporter::BeginCube(const CtbString& path, int32_t faceSize, int32_t previewFaceSize, bool withHotSpots) {
  try {
    Check(QtEnterMovies());
    servicesEntered_ = true;
    pendingError_ = kQtNoError;
    MakeCompanionFileName(path);
    if (qtvr_.autoTiling) {
      const int32_t tiles = int32_t(double(faceSize) / AtLeastOne(qtvr_.autoTileSize) + 0.5);
      qtvr_.tileColumns = qtvr_.tileRows = tiles;
    }
    qtvr_.tileColumns = AtLeastOne(qtvr_.tileColumns);
    qtvr_.tileRows = AtLeastOne(qtvr_.tileRows);
    if (faceSize < qtvr_.tileColumns || faceSize < qtvr_.tileRows) throw QtFailure{kQtParamErr};
    CreateTempMovie(kTiles, faceSize / qtvr_.tileColumns, faceSize / qtvr_.tileRows);
    wantPreview_ = preview_.makePreview;
    if (wantPreview_) {
      previewFaceSize_ = preview_.source == 0 ? preview_.size : previewFaceSize;
      if (previewFaceSize_ < qtvr_.tileColumns || previewFaceSize_ < qtvr_.tileRows) wantPreview_ = false;
    }
    if (wantPreview_)
      CreateTempMovie(kPreview, previewFaceSize_ / qtvr_.tileColumns, previewFaceSize_ / qtvr_.tileRows);
    wantHotSpots_ = withHotSpots;
    if (withHotSpots) CreateTempMovie(kHotSpots, faceSize / qtvr_.tileColumns, faceSize / qtvr_.tileRows);
    return kQtNoError;
  } catch (const QtFailure& failure) {
    return Cleanup(failure.code);
  }
}

QtError QtvrExporter::AddCubeFace(const CtbImage* face, const CtbImage* previewFace, const CtbImage* hotSpotFace) {
  try {
    if (!temps_[kTiles].movie) throw QtFailure{pendingError_ != kQtNoError ? pendingError_ : kQtParamErr};
    Check(AddImageTiles(temps_[kTiles].media, codecs_[kTiles], face, qtvr_.tileColumns, qtvr_.tileRows, kTileColour));
    if (wantPreview_ && temps_[kPreview].movie) {
      if (preview_.source == 0) {
        std::unique_ptr<CtbImage> small(face->Resample(previewFaceSize_, previewFaceSize_));
        if (!small || small->IsEmpty()) throw QtFailure{kQtParamErr};
        if (preview_.blur && small->GetPixelType() == kPixelRGBA) small.reset(BlurPreview(*small));
        Check(AddImageTiles(temps_[kPreview].media, codecs_[kPreview], small.get(), qtvr_.tileColumns,
                            qtvr_.tileRows, preview_.grey ? kTileGrey : kTileColour));
      } else if (previewFace) {
        const int32_t frameWidth = temps_[kPreview].track->GetWidthFixed() >> 16;
        const int32_t frameHeight = temps_[kPreview].track->GetHeightFixed() >> 16;
        const int32_t width = frameWidth * qtvr_.tileColumns;
        const int32_t height = frameHeight * qtvr_.tileRows;
        std::unique_ptr<CtbImage> sized;
        const CtbImage* used = previewFace;
        if (previewFace->GetWidth() != width || previewFace->GetHeight() != height) {
          sized.reset(previewFace->Resample(width, height));
          used = sized.get();
        }
        Check(AddImageTiles(temps_[kPreview].media, codecs_[kPreview], used, qtvr_.tileColumns, qtvr_.tileRows,
                            kTileColour));
      }
    }
    if (hotSpotFace && temps_[kHotSpots].movie)
      Check(AddImageTiles(temps_[kHotSpots].media, codecs_[kHotSpots], hotSpotFace, qtvr_.tileColumns,
                          qtvr_.tileRows, kTileValues));
    return kQtNoError;
  } catch (const QtFailure& failure) {
    pendingError_ = failure.code;
    return failure.code;
  }
}

QtError QtvrExporter::WriteMovie(bool cancelled, CtbMapIterator<CtbContour*>* hotSpots) {
  QtError result = kQtNoError;
  try {
    if (pendingError_ != kQtNoError) throw QtFailure{pendingError_};
    if (cancelled) throw QtFailure{kQtUserCanceled};
    if (!temps_[kTiles].movie) throw QtFailure{kQtParamErr};
    for (int kind = 0; kind < kTempCount; ++kind) FinishTempMovie(TempKind(kind));
    QtvrMovieParameters block;
    FillMovieParameters(block, hotSpots);
    const bool previewMade = temps_[kPreview].created && temps_[kPreview].media &&
                             temps_[kPreview].media->GetSampleCount() > 0;
    const bool hotSpotsMade = temps_[kHotSpots].created && temps_[kHotSpots].media &&
                              temps_[kHotSpots].media->GetSampleCount() > 0;
    result = WriteQtvrPanoramaMovie(block, tempFiles_[kTiles], hotSpotsMade ? &tempFiles_[kHotSpots] : nullptr,
                                    previewMade ? &tempFiles_[kPreview] : nullptr, movieFile_);
  } catch (const QtFailure& failure) {
    result = failure.code;
  }
  return Cleanup(result);
}

// ---------------------------------------------------------------------------------------------
// Cylinder

bool QtvrExporter::ExportCylinder(const CtbImage* panorama, const CtbImage* preview, const CtbImage* hotSpotImage,
                                  const CtbString& path, float minimumPan, float maximumPan, float minimumTilt,
                                  float maximumTilt, CtbMapIterator<CtbContour*>* hotSpots) {
  if (!panorama || panorama->IsEmpty()) return false;
  std::unique_ptr<CtbImage> madePreview;
  const CtbImage* previewImage = nullptr;
  if (preview_.makePreview) {
    if (preview_.source == 0) {
      const int32_t size = AtLeastOne(preview_.size);
      const int32_t height = AtLeastOne(int32_t(int64_t(size) * panorama->GetHeight() / panorama->GetWidth()));
      madePreview.reset(panorama->Resample(size, height));
      if (madePreview && preview_.blur && madePreview->GetPixelType() == kPixelRGBA)
        madePreview.reset(BlurPreview(*madePreview));
      previewImage = madePreview.get();
    } else {
      previewImage = preview;
    }
  }
  if (qtvr_.autoTiling)
    qtvr_.tileRows = int32_t(double(panorama->GetHeight()) / AtLeastOne(qtvr_.autoTileSize) + 0.5);
  if (qtvr_.tileRows < 24) qtvr_.tileRows = 24;
  qtvr_.tileColumns = 1;
  return WriteCylinderMovie(panorama, previewImage, hotSpotImage, path, minimumPan, maximumPan, minimumTilt,
                            maximumTilt, hotSpots) == kQtNoError;
}

QtError QtvrExporter::WriteCylinderMovie(const CtbImage* panorama, const CtbImage* preview,
                                         const CtbImage* hotSpotImage, const CtbString& path, float minimumPan,
                                         float maximumPan, float minimumTilt, float maximumTilt,
                                         CtbMapIterator<CtbContour*>* hotSpots) {
  QtError result = kQtNoError;
  try {
    Check(QtEnterMovies());
    servicesEntered_ = true;
    pendingError_ = kQtNoError;
    MakeCompanionFileName(path);
    if (!panorama || (panorama->GetPixelType() != kPixelGray8 && panorama->GetPixelType() != kPixelRGBA))
      throw QtFailure{kQtParamErr};
    const int32_t columns = AtLeastOne(qtvr_.tileColumns);
    const int32_t rows = AtLeastOne(qtvr_.tileRows);
    if (panorama->GetWidth() < columns || panorama->GetHeight() < rows) throw QtFailure{kQtParamErr};
    struct Part {
      TempKind kind;
      const CtbImage* image;
      TileMode mode;
    };
    const Part parts[3] = {{kTiles, panorama, kTileColour},
                           {kPreview, preview, preview_.grey ? kTileGrey : kTileColour},
                           {kHotSpots, hotSpotImage, kTileValues}};
    for (const Part& part : parts) {
      if (!part.image) continue;
      if (part.image->GetWidth() < columns || part.image->GetHeight() < rows) throw QtFailure{kQtParamErr};
      CreateTempMovie(part.kind, part.image->GetWidth() / columns, part.image->GetHeight() / rows);
      Check(AddImageTiles(temps_[part.kind].media, codecs_[part.kind], part.image, columns, rows, part.mode));
      FinishTempMovie(part.kind);
    }
    QtvrMovieParameters block;
    FillMovieParameters(block, hotSpots);
    if (!(minimumPan == -180 && maximumPan == 180 && minimumTilt == -90 && maximumTilt == 90)) {
      block.imageMinimumPan = block.minimumPanConstraint = minimumPan + 180;
      block.imageMaximumPan = block.maximumPanConstraint = maximumPan + 180;
      block.minimumTiltConstraint = minimumTilt;
      block.maximumTiltConstraint = maximumTilt;
      block.defaultPan = (minimumPan + maximumPan) / 2 + 180;
      block.defaultTilt = (minimumTilt + maximumTilt) / 2;
    }
    block.imageMinimumTilt = 0;
    block.imageMaximumTilt = 0;
    result = WriteQtvrCylinderMovie(block, tempFiles_[kTiles], hotSpotImage ? &tempFiles_[kHotSpots] : nullptr,
                                    preview ? &tempFiles_[kPreview] : nullptr, movieFile_);
  } catch (const QtFailure& failure) {
    result = failure.code;
  }
  return Cleanup(result);
}
