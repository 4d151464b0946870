#pragma once
// The wizard's own kernel component (id block 6000000): the film back of the loaded photographs'
// camera device, the settings of a capture with a panoramic head, three project texts with two
// flags, crop borders, and the default focal length of new stitches. It answers which stitch and
// which camera device are selected, replaces the selected stitch by a fresh one whose focal comes
// from the first photograph, resets the project for the application kernel, deletes the selected
// shots on command, and loads image files as shots (CqlkQuiltorKernelLoading.cpp).
//
// Shots are loaded through the shot kernel, so every loaded photograph is an undoable action. The
// loading rules hold one project to one pixel size and one bit depth; with the mosaic kernel's
// reduce-working-size flag set, every shot is recorded at about 640 x 480 pixels of area, and its
// photo is kept in memory at that size once decoded (one photo at its full size at a time).
#include <cstdint>
#include <list>
#include <set>
#include <vector>

#include "core/CtbComputationProgress_Itf.h"
#include "core/CtbString.h"
#include "database/CtbDatabaseHandlers.h"
#include "kernel/CtbSubKernel.h"

class CmosKernel;
class CshotKernel;
class CtbCameraDevice;
class CtbDatabase;
class CtbPolygon2D;
class CtbShot;
class CtbStitch;

// The project reader's shot-loaded handler is one interface, shared (a virtual base) with the main
// kernel: the application kernel overrides it once for both.
class CqlkQuiltorKernel : public CtbSubKernel,
                          public virtual CtbComputationProgress_Itf,
                          public virtual CtbShotLoadedHandler {
 public:
  // Settings groups.
  enum : CtbDataId { kCaptureGroup = 6000001, kTextsGroup = 6000002, kCropGroup = 6000003 };
  // Values.
  enum : CtbDataId {
    kFilmBackWidthId = 6000007,
    kFilmBackHeightId = 6000008,
    kFirstShotWidthId = 6000009,
    kFirstShotHeightId = 6000010,
    kFirstShotAspectId = 6000011,
    kCaptureFocalId = 6000014,
    kCaptureDistortionId = 6000015,
    kCaptureWidthId = 6000016,
    kCaptureHeightId = 6000017,
    kRowCountId = 6000018,
    kRowCountListId = 6000019,
    kDirectionId = 6000020,
    kDirectionListId = 6000021,
    kOrientationId = 6000022,
    kOrientationListId = 6000023,
    kFirstRowImagesId = 6000024,  // to 6000030
    kFirstRowTiltId = 6000031,    // to 6000037
    kTotalImagesId = 6000038,
    kFirstTextId = 6000041,  // to 6000043
    kFirstFlagId = 6000044,  // and 6000045
    kCropChangedId = 6000047,
    kCropTopId = 6000048,
    kCropLeftId = 6000049,
    kCropRightId = 6000050,
    kCropBottomId = 6000051,
    kCropSameId = 6000052,
    kCropEveryShotId = 6000053,
  };
  // Commands.
  enum : CtbDataId { kDeleteShotsCommand = 6000057 };
  // Messages.
  enum : int32_t {
    kDeleteShotMessage = 6000000,
    kDeleteShotsMessage = 6000001,
    kAddingImageMessage = 6000002,
    kLoadingImageMessage = 6000003,
    kPreparingImageMessage = 6000004,
    kSizeWarningMessage = 6000005,
    kDepthWarningMessage = 6000006,
    kLoadShotMessage = 6000007,
    kLoadShotsMessage = 6000008,
    kFilmBackWidthLabel = 6000009,
    kFilmBackHeightLabel = 6000010,
    kLoadErrorMessage = 6000011,
    kTemplateErrorMessage = 6000019,
    kTemplateImagesMessage = 6000020,
  };
  static constexpr int kRows = 7;
  // The area every shot is brought to while working at the reduced size: 640 x 480 pixels.
  static constexpr double kWorkingArea = 307200.0;
  // The smallest focal length the film back may imply, in millimetres.
  static constexpr double kMinimumFocalMm = 10.0;

  struct CaptureSettings {
    double focal = 40.0;
    double distortion = 0.0;
    double imageWidth = 640.0;
    double imageHeight = 480.0;
    int32_t rowCount = 1;
    int32_t direction = 0;
    int32_t orientation = 0;
    int32_t imagesPerRow[kRows] = {1, 1, 1, 1, 1, 1, 1};
    double tiltPerRow[kRows] = {0, 0, 0, 0, 0, 0, 0};
  };
  struct ProjectTexts {
    CtbString texts[3];
    uint8_t flags[2] = {0, 0};
  };
  struct CropBorders {
    int32_t top = 0, left = 0, right = 0, bottom = 0;
    uint8_t sameBorder = 0;
    uint8_t everyShot = 0;
  };

  CqlkQuiltorKernel() = default;
  ~CqlkQuiltorKernel() override = default;

  void RegisterIds() override;
  void SetValue(CtbDataControl& control) override;
  void GetValue(CtbDataControl& control) override;
  void Execute(CtbDataControl& control) override;
  void UpdateCommand(CtbDataControl& control) override;
  void ApplyGroup(CtbDataId groupId) override;
  void LoadGroup(CtbDataId groupId) override;

  // Reached through the application kernel, which makes each the final one of its name.
  bool OnShotLoaded(CtbShot* shot, const CtbString& path1, const CtbString& path2, const CtbString& path3) override;
  virtual void InitShotFieldModes(CtbShot* shot);
  virtual bool Uses16BitImages() { return m_16BitImages != 0; }

  void SetKernels(CshotKernel* shotKernel, CmosKernel* mosaicKernel);
  CshotKernel* GetShotKernel() const { return m_shotKernel; }
  CmosKernel* GetMosaicKernel() const { return m_mosaicKernel; }

  // The one selected stitch, or null when not exactly one is selected.
  CtbStitch* GetSelectedStitch() const;
  // The one selected camera device's id (-1 when not exactly one is selected) and the device.
  int GetSelectedCameraDeviceId() const;
  CtbCameraDevice* GetSelectedCameraDevice() const;
  // Replaces the selected stitch by an empty one whose focal, in pixels, is the default focal
  // length seen on the first shot's film back (0.0 without shots).
  void NewStitch();
  bool IsSpecialMode() const;
  bool IsNotSpecialMode() const { return !IsSpecialMode(); }
  // Empties the project and files one camera device (36 x 24 mm) and one empty stitch, both
  // selected.
  void ResetProject();
  // Reads a project file in place of the project. Shots must share one pyramid-level count (or all
  // have 1, when the first shot's size decides it for all); a project whose shots disagree is not
  // loaded: the project is emptied and the user told. False when the file could not be read.
  bool LoadProject(const CtbString& path);
  // The pyramid-level count the shots share: a count other than 1 decides it, 1 when every shot
  // has 1; false when two shots have different counts other than 1.
  static bool CommonPyramidLevelCount(const CtbDatabase& database, int& common);

  // Loads every file as a shot, in list order, in one undoable group; a cancelled load takes its
  // shots out again and publishes a CqlkLoadAbortedNotifier. Photos share one size: that of the
  // photos already loaded, else the one most of the files share (the first one's on a tie); the
  // others are left out, named in one warning at the end.
  void LoadImages(const std::list<CtbString>& files, int pixelType, bool overlay);
  // Loads one file: the new shot's id, 0 when the file was skipped, -1 when cancelled before the
  // shot was added, -id when cancelled after (the shot is then gone again).
  int LoadShot(const CtbString& path, int pixelType, bool overlay);

  double GetDefaultFocal() const { return m_defaultFocal; }
  void SetDefaultFocal(double millimetres) { m_defaultFocal = millimetres; }
  void LockFilmBack();
  void UnlockFilmBack();
  void SetFallbackOutputSize(int width, int height);
  const CaptureSettings& GetCaptureSettings() const { return m_capture; }
  const CaptureSettings& GetAppliedCaptureSettings() const { return m_appliedCapture; }
  const CropBorders& GetCropBorders() const { return m_crop; }
  void SetProjectText1(const CtbString& text) { SetProjectText(0, text); }
  void SetProjectText2(const CtbString& text) { SetProjectText(1, text); }
  void SetProjectText3(const CtbString& text) { SetProjectText(2, text); }
  bool HasProjectTexts() const;
  // Writes the applied crop borders into the mask of the selected shot (of every shot while the
  // every-shot flag is set), as one undo step: the shot's earlier crop contours go and each border
  // that is not 0 becomes a four-node contour named as LoadGroup reads it back.
  void WriteCropBorders();
  // Writes the applied capture settings as a project file: one camera device, the shots of every
  // row named "image_001" on, turned in equal steps round the circle, and one stitch of them all
  // whose view is 1.1 times as wide as the camera's. False when the file could not be written.
  bool WriteCapturePattern(const CtbString& path) const;
  // Reads a project template (such as a capture pattern), binds numbered photographs to its shots
  // in shot order and writes the result as a project file. `firstImage` names the first
  // photograph; the number in its file name (its last run of digits) counts up for the shots that
  // follow, and a number whose file does not open is passed over, at most five times for one shot.
  // A failure is told: message 6000019 when the template cannot be read or the result written,
  // 6000020 when photographs are missing; nothing is written then.
  bool ExportProject(const CtbString& templatePath, const CtbString& firstImage, const CtbString& outputPath);
  // The same, written to the current project's file.
  bool ExportCurrentProject(const CtbString& templatePath, const CtbString& firstImage);
  void RefreshStitchValues();
  void ApplyEqualizationPreference();

  // The size a W x H image is recorded at while working at the reduced size: about 307200 pixels
  // of area, the aspect kept.
  static void WorkingSize(int width, int height, int& outWidth, int& outHeight);
  // The film back of a project's camera device for its first photograph, w x h as recorded.
  static void FilmBackForImage(int width, int height, double& filmWidth, double& filmHeight);

  // The shot's photo kept in memory at the size the shot is recorded at, where that is smaller than
  // the photo (the working size): the photo's own pixels are read from its file again when wanted.
  // Otherwise at the photo's own size.
  static void KeepImageAtRecordedSize(CtbShot& shot);

  // While set (high definition off), shots are recorded, kept and handed to the computations at the
  // working size; while clear, they keep their full size.
  void SetReduceWorkingSize(bool on) { m_reduceWorkingSize = on; }
  bool IsReducingWorkingSize() const { return m_reduceWorkingSize; }

 protected:
  // Gives the emptied database the handlers through which a project reader makes and reports the
  // shots it reads; the application kernel installs itself.
  virtual void InstallDatabaseHandlers() {}
  // The shot kernel's contour edits; the application kernel forgets the masks they make stale.
  virtual int CreateShotContour(int shotId, int frame, CtbPolygon2D* polygon);
  virtual int RemoveShotContours(int shotId, int frame, const std::set<int>& contourIds);

 public:

 private:
  void SetCaptureValue(CtbDataControl& control);
  void GetCaptureValue(CtbDataControl& control);
  void SetFilmBackValue(CtbDataControl& control);
  void GetFilmBackValue(CtbDataControl& control);
  void SetProjectText(int index, const CtbString& text);
  void Refuse(const CtbDataControl& control, const CtbString& text);
  void Announce(CtbDataId id) { NotifyValueChanged(id, kCtbRefreshAll); }
  // The first shot of the database and the camera device its camera refers to.
  bool FirstShotAndDevice(CtbShot*& shot, CtbCameraDevice*& device) const;
  void DeleteSelectedShots();
  bool CanDeleteSelectedShots() const;
  // Steps of LoadShot.
  int FailLoad(CtbShot* unfiled, int value);
  bool MatchesLoadedShots(CtbShot& shot, int width, int height);
  // The own size of the first photograph loaded (overlays are none); false when none is.
  bool LoadedPhotographSize(int& width, int& height);
  // Which of the files given together are of another size than the one their load keeps.
  std::vector<bool> FilesOfAnotherSize(const std::list<CtbString>& files);
  // The size warning, naming the files left out for their size, when any were.
  void WarnOfOtherSizes();
  // Publishes an information prompt with an OK button.
  static void Inform(const CtbString& text);
  static void PublishStatus(const CtbString& text1, const CtbString& text2, bool third);

  CshotKernel* m_shotKernel = nullptr;
  CmosKernel* m_mosaicKernel = nullptr;
  CaptureSettings m_capture;
  ProjectTexts m_texts;
  CropBorders m_crop;
  uint8_t m_16BitImages = 0;
  // The names of the files a load left out for their size, for its warning.
  std::vector<CtbString> m_otherSizeFiles;
  uint8_t m_warnDepth = 0;
  uint8_t m_filmBackLocked = 0;
  int32_t m_fallbackWidth = 0;
  int32_t m_fallbackHeight = 0;
  double m_defaultFocal = 40.0;
  bool m_reduceWorkingSize = false;
  CaptureSettings m_appliedCapture;
  ProjectTexts m_appliedTexts;
  CropBorders m_appliedCrop;
};
