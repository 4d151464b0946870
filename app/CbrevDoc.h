#pragma once
// The wizard's one document. It owns the application kernel with every kernel component and the
// project, keeps the wizard's own settings (project type, render sizes, orientation switches,
// output choices), reads them from the settings store when it is made and writes them back when
// it is deleted, and answers the wizard's data ids 20000001 to 20000014: the save page's quality,
// resolution and scale choices and the forecasts of file size, download time and output size.
// Rendering and the movie export are in CbrevDocRender.cpp.
#include <cstdint>
#include <memory>

#include "app/kernel/CqlkKernel.h"
#include "core/CtbString.h"
#include "geometry/CtbMatrix33.h"
#include "image/CtbImage.h"
#include "kernel/CtbDataServerPart.h"

class CbrevToolController;
class CtbPreferencesKernel;
class CtbQuiltorRenderParams;

// The part of a stitched panorama that automatic cropping keeps, in the panorama's own coordinates
// (CmosPanoramaPlace): the points its first and last pixels show, across and down. It is chosen
// once, on the preview (or on the first final render when no preview chose it), and every later
// render of the stitch crops to it at its own size, so that the web picture and the print show the
// same part of the scene. Chosen again on each render, the greedy growth ended on other rectangles
// on masks of other sizes, and a print could come out narrower than the web picture.
struct CbrevFraming {
  bool chosen = false;
  double left = 0, top = 0, right = 0, bottom = 0;
  // The orientation switches of the panorama it was chosen on: a flipped panorama is the same one
  // turned half round its middle; a rotated one is another.
  bool rotate = false, flip = false;
};

class CbrevDoc : public CtbDataServerPart {
 public:
  // Data ids.
  enum : CtbDataId {
    kQualityId = 20000001,
    kQualityTenthsId = 20000002,
    kQualityPresetListId = 20000003,
    kQualityPresetId = 20000004,
    kResolutionId = 20000005,
    kFileSizeTextId = 20000006,
    kDownloadTimeTextId = 20000007,
    kBandwidthListId = 20000008,
    kBandwidthId = 20000009,
    kMovieOutputId = 20000010,
    kOutputSizeTextId = 20000011,
    kScaleListId = 20000012,
    kScaleIndexId = 20000013,
    kRefreshButtonId = 20000014,
  };
  // Project types.
  enum : int { kPanorama = 0, kMosaic = 1, kDocument = 2, kSphere = 3 };
  // Render resolutions.
  enum : int { kWebResolution = 0, kPrintResolution = 1 };
  // The speeds a bandwidth may take, in kbit/s.
  static constexpr int kBandwidths[5] = {28, 56, 128, 512, 1024};

  // The values the wizard's settings may take, one check each for every place that takes one in
  // (the preferences dialog, the settings read at start, the windowless flow's options).
  //
  // Render heights: the save page renders twice the render height for each of up to three grid
  // rows, and a rendered image must be a colour image within the image buffer cap; the largest
  // height is the one whose final render still fits when it is as wide as it is tall.
  static constexpr int kMinimumRenderHeight = 16;
  static constexpr int kMaximumRenderHeight = 4459;
  static constexpr int kMaximumFinalRenderSide = 2 * 3 * kMaximumRenderHeight;
  static bool IsValidRenderHeight(int height);
  // A focal length in millimetres: a finite number above 0.
  static bool IsValidFocal(double millimetres);
  // A JPEG quality as the document keeps it (the save page's slider reaches 0).
  static bool IsValidJpegQuality(int quality);

  // Built with the process's preferences kernel unless one is given.
  CbrevDoc();
  explicit CbrevDoc(CtbPreferencesKernel& preferences);
  ~CbrevDoc() override;
  CbrevDoc(const CbrevDoc&) = delete;
  CbrevDoc& operator=(const CbrevDoc&) = delete;

  CqlkKernel& GetKernel() { return *m_kernel; }
  // The tool controller of the wizard's views, named as the document controller while the
  // document lives.
  CbrevToolController& GetToolController() { return *m_toolController; }

  void RegisterIds() override;
  void SetValue(CtbDataControl& control) override;
  void GetValue(CtbDataControl& control) override;

  // Stores the flag and makes the kernel reduce shots to the working size while it is off. Photos
  // already loaded are recorded again at the size the new setting gives them (their cameras, the
  // stitches' focal lengths and the prepared images following), so that the next stitch equals one
  // made with the setting chosen before they were loaded.
  void SetHighDefinition(bool on);
  void SetDefaultFocal(double millimetres);
  int GetRenderHeight() const { return highDefinition ? highDefinitionHeight : renderHeight; }
  // Stores the result (not owned) and measures the size of its output file.
  void SetResultImage(CtbImageT<CtbColor>* image);
  CtbImageT<CtbColor>* GetResultImage() const { return m_resultImage; }
  // Writes the result to a trial file the way the chosen output would be written, keeps the size in
  // kilobytes and removes every file it wrote.
  void MeasureFileSize();
  // Saves the project under `path` with the program's name and version recorded in it; the path
  // becomes the project's name, and once saved the file is added to the desktop's list of recent
  // documents (a list that cannot be written does not make the save fail). False, with any previous
  // file at the path left as it was, when the project could not be written. With `why` given, the
  // failure is not shown to the user: `why` receives its reason for the caller to tell.
  bool SaveProjectAsRecent(const CtbString& path, CtbString* why = nullptr);
  // The output size of a final render, before scaling, with the crop applied.
  void ComputeOutputSize();
  double GetBandwidthKBps() const { return bandwidth * 0.125; }
  double GetOutputScale() const { return (4 - outputScaleIndex) * 0.25; }
  // 0 when q <= 30, 1 when q <= 60, 2 when q <= 90, else 3.
  static int QualityPresetIndex(int quality);
  static bool IsListedBandwidth(int kbps);
  // What the desktop's recent list records for a saved project: its type, and the program's name
  // and command.
  static constexpr const char* kProjectMimeType = "application/x-velquin-project";
  static constexpr const char* kRecentListCommand = "velquin %f";

  // The orientation code of the output panorama from the two switches.
  static int PanoramaOrientationCode(bool rotate, bool flip);
  // The renderer code of a project type: 8 cylinder, 5 plane, 7 sphere.
  static int RendererCode(int projectType);
  // Fills the render request for `height` (mode 0 preview, 1 render, 2 final with the warp);
  // false, with nothing changed, when the values cannot make a render (no selected stitch or shot,
  // a height or focal that is not positive).
  bool ComputeRenderParams(int height, int mode, bool reorient, CtbQuiltorRenderParams& out, int& width,
                           int& outHeight);
  // Renders the selected stitch through the mosaic kernel; true when an image was rendered. The
  // image and, except for a preview (mode 0), its coverage mask reach the pages through the mosaic
  // kernel's image-rendered notice (domain 5000003, type 1) while the render runs.
  bool RenderPreview(int height, int mode, bool reorient);
  // The longest side a print may have: it is written as a JPEG, whose sides end there.
  static constexpr int kLargestPrintSide = 65500;
  // How much the last final render (mode 2) was scaled down from the photographs' own resolution
  // to fit the largest image, or the largest side of a print: 1 when it was not.
  double printScaleDown = 1.0;
  // Writes the image as a panorama movie at `path` (".mov" added); true on success.
  bool ExportMovie(const CtbImageT<CtbColor>& image, const CtbString& path, int panStart, int panEnd);
  // Writes the movie of a panorama that lost `movieMargin` of its columns to the crop: the picture
  // in the middle of a black band as wide as the whole render, the pan range narrowed to the part
  // the picture covers (MoviePanLimit), so that the movie's circle keeps its true scale.
  bool ExportMovieOnBand(const CtbImageT<CtbColor>& image, const CtbString& path);
  // The pan limit of a movie whose panorama lost `margin` of its columns to the crop:
  // trunc(-(width / 2) / ((width + margin) / 2) x 180), both halves integer divisions.
  static int MoviePanLimit(int width, int margin);

  // The wizard's settings; the pages read and write them directly.
  int bandwidth = 56;
  int renderResolution = kWebResolution;
  bool closed = false;
  int projectType = kPanorama;
  double defaultFocal = 40.0;
  int gridColumns = 0;
  int gridRows = 1;
  int firstCentreShot = 0;
  int secondCentreShot = 0;
  bool flip = false;
  bool rotate = false;
  int renderHeight = 250;
  int highDefinitionHeight = 600;
  bool highDefinition = false;
  int jpegQuality = 50;
  CtbString outputDirectory;
  bool movieOutput = false;
  int movieMargin = 0;
  double cropFractionX = 1.0;
  double cropFractionY = 1.0;
  // The part of the panorama that automatic cropping keeps: set by the render receivers, cleared
  // when a stitch starts.
  CbrevFraming framing;
  int outputWidth = -1;
  int outputHeight = -1;
  int outputScaleIndex = 0;
  bool autoCrop = true;
  int measuredSize = 0;
  CtbMatrix33 referenceRotation;

 private:
  void Construct();
  void ReadSettings();
  // Every loaded shot recorded at the size the kernel's working-size setting gives it.
  void RecordShotsAgain();
  void WriteSettings();
  void Report(CtbDataId id) { NotifyValueChanged(id, 31); }
  bool IsPrint() const { return renderResolution == kPrintResolution; }
  // The texts of the size and time forecasts.
  CtbString FileSizeText() const;
  CtbString DownloadTimeText() const;
  CtbString OutputSizeText() const;

  CtbPreferencesKernel& m_preferences;
  std::unique_ptr<CqlkKernel> m_kernel;
  std::unique_ptr<CbrevToolController> m_toolController;
  CtbImageT<CtbColor>* m_resultImage = nullptr;
};
