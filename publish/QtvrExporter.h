#pragma once
// Turns rendered panorama images into a QuickTime VR movie: it cuts the images into tiles,
// compresses every tile into temporary movies beside the output (".til" for the panorama, ".pre"
// for the preview, ".hsp" for the hot-spot image), fills the node's parameter record from its
// settings, has the movie writer build the movie, and removes the temporary movies.
//
// One exporter serves one export. Cylinder: ExportCylinder. Cube: BeginCube, six AddCubeFace,
// WriteMovie. The settings kernel fills the compressor and parameter records first
// (CqtPrefsKernel::FillExportParameters).
//
// Where ours departs from the plain recipe, for the user's files' sake: only a trailing ".mov"
// (any case) marks the movie name; the temporary movies are created exclusively, so an existing
// file of a companion's name is never overwritten (a free name beside the output is used instead);
// cleaning up deletes only files this exporter created, and a failed export leaves neither a
// partial movie nor a temporary file: whatever was at the output's name stays as it was. Tile
// columns and rows are at least 1 wherever they are used.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/CtbString.h"
#include "platform/QtMovie.h"
#include "platform/QtMovieCodecs.h"
#include "publish/CqtParameters.h"
#include "publish/QtvrMovieParameters.h"

class CtbContour;
class CtbHotSpot;
class CtbImage;
template <class P>
class CtbMapIterator;

// A compressor as the exporter uses it: only the type and the quality reach the compression.
struct QtvrCodecRecord {
  int32_t type = 0;
  int32_t quality = 0;
  plat::QtComponent component = 0;
  plat::QtComponentInstance instance = 0;
};

// The node's full turn in time units.
constexpr int32_t kQtvrNodeDuration = 3600;

class QtvrExporter {
 public:
  enum TempKind { kTiles = 0, kPreview = 1, kHotSpots = 2, kTempCount = 3 };
  // Tiling modes of AddImageTiles: the compressor's colour depth, 8-bit grey, or 8-bit values.
  enum TileMode { kTileColour = 0, kTileGrey = 1, kTileValues = 2 };

  QtvrExporter();
  ~QtvrExporter();
  QtvrExporter(const QtvrExporter&) = delete;
  QtvrExporter& operator=(const QtvrExporter&) = delete;

  QtvrCodecRecord& GetCodecRecord(TempKind kind) { return codecs_[kind]; }
  CqtParametersQTVR& GetQtvrParameters() { return qtvr_; }
  CqtParametersPreview& GetPreviewParameters() { return preview_; }
  CqtParametersAnnotations& GetAnnotations() { return annotations_; }

  // Cube export. Each returns a QuickTime result, 0 for success; WriteMovie always removes the
  // temporary movies, and a failed one leaves the output's name as it was.
  plat::QtError BeginCube(const CtbString& path, int32_t faceSize, int32_t previewFaceSize, bool withHotSpots);
  plat::QtError AddCubeFace(const CtbImage* face, const CtbImage* previewFace, const CtbImage* hotSpotFace);
  plat::QtError WriteMovie(bool cancelled, CtbMapIterator<CtbContour*>* hotSpots);

  // Cylinder export: the image runs along the pan direction from top to bottom (a vertical
  // cylinder). True on success.
  bool ExportCylinder(const CtbImage* panorama, const CtbImage* preview, const CtbImage* hotSpotImage,
                      const CtbString& path, float minimumPan, float maximumPan, float minimumTilt, float maximumTilt,
                      CtbMapIterator<CtbContour*>* hotSpots);
  plat::QtError WriteCylinderMovie(const CtbImage* panorama, const CtbImage* preview, const CtbImage* hotSpotImage,
                                   const CtbString& path, float minimumPan, float maximumPan, float minimumTilt,
                                   float maximumTilt, CtbMapIterator<CtbContour*>* hotSpots);

  // The movie and companion names of an output path: [tiles, preview, movie, hot spots].
  struct CompanionNames {
    std::string tiles, preview, movie, hotSpots;
  };
  static CompanionNames MakeCompanionNames(const std::string& path);
  // The tile rows and columns the last export used (after its own rules).
  int32_t GetTileColumns() const { return qtvr_.tileColumns; }
  int32_t GetTileRows() const { return qtvr_.tileRows; }
  // The files of the last export (empty before one); tests use them to check the clean-up.
  const plat::QtFileSpec& GetTempFile(TempKind kind) const { return tempFiles_[kind]; }
  const plat::QtFileSpec& GetMovieFile() const { return movieFile_; }
  // The result recorded by the last clean-up.
  plat::QtError GetPendingError() const { return pendingError_; }

  // Fills the node record from the settings (the record is cleared first).
  void FillMovieParameters(QtvrMovieParameters& block, CtbMapIterator<CtbContour*>* hotSpots) const;
  // The link text of a hot spot (its address with the target and embedding parameters).
  static std::string BuildHotSpotLink(const CtbHotSpot& hotSpot);
  // A copy of an RGBA image where each channel is the weighted 5 x 5 mean (centre weight 25).
  static CtbImage* BlurPreview(const CtbImage& image);
  // Compresses the image's tiles, rows from the top and each row from the left, into the media.
  static plat::QtError AddImageTiles(plat::QtMedia* media, const QtvrCodecRecord& codec, const CtbImage* image,
                                     int32_t columns, int32_t rows, TileMode mode);

 private:
  struct TempMovie {
    std::unique_ptr<plat::QtMovie> movie;
    plat::QtTrack* track = nullptr;
    plat::QtMedia* media = nullptr;
    int16_t fileRef = 0;
    bool created = false;  // this exporter made the file
  };

  // Fills the four file specifications; a bad name is thrown.
  void MakeCompanionFileName(const CtbString& path);
  // Creates one temporary movie with one video track of the given frame size, media editing begun.
  void CreateTempMovie(TempKind kind, int32_t frameWidth, int32_t frameHeight);
  // Ends editing, places the media, stores the movie and closes its file.
  void FinishTempMovie(TempKind kind);
  bool Wanted(TempKind kind) const { return temps_[kind].movie != nullptr || temps_[kind].created; }
  plat::QtError Cleanup(plat::QtError result);

  std::array<QtvrCodecRecord, kTempCount> codecs_{};
  CqtParametersQTVR qtvr_;
  CqtParametersPreview preview_;
  CqtParametersAnnotations annotations_;
  int32_t duration_ = kQtvrNodeDuration;
  std::array<plat::QtFileSpec, kTempCount> tempFiles_;
  plat::QtFileSpec movieFile_;
  std::array<TempMovie, kTempCount> temps_;
  plat::QtError pendingError_ = 0;
  bool servicesEntered_ = false;

  // Cube state between BeginCube and WriteMovie.
  bool wantPreview_ = false;
  bool wantHotSpots_ = false;
  int32_t previewFaceSize_ = 0;
};
