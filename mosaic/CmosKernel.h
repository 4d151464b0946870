#pragma once
// The mosaic kernel: the stitching engine put at the disposal of the rest of the system. It answers
// the data ids 5000000 to 5000091 for the selected stitch (the first of the stitch selection): its
// reference view, its common focal and distortion with their modes, and the link and view of the
// selected hot spot; it turns the stitching commands into undoable actions (CmosKernelActions.h)
// and keeps the shots' feature and tie points as markers of the project.
//
// The kernel is the engine: it derives from the manual and the automatic computations, which share
// one basic computation, and leaves the engine's progress and image interfaces to the class that
// finally derives from it (the application kernel), which hands the engine a shot's grey image and
// reports progress. Every engine call works on a mosaic built afresh from the stitch, copied back on
// success.
//
// The kernel is also the contour editor of the panorama's hot spots; it announces every change of
// one with a CmosHotSpotNotifier.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "database/CtbHotSpot.h"
#include "database/CtbQuiltorRenderParams.h"
#include "geometry/CtbMatrix33.h"
#include "mosaic/CtbContourEditor.h"
#include "stitch/CqlStitchingComputationAuto.h"
#include "stitch/CqlStitchingComputationBasic.h"
#include "stitch/StitchPointMaps.h"

class CmosMovieServices_Itf;
class CtbShot;
class CtbStitch;
class CtbImageSaver;
class CxmlElement;

class CmosKernel : public CtbContourEditor<CtbHotSpot>,
                   public CqlStitchingComputationManual,
                   public CqlStitchingComputationAuto {
 public:
  using Editor = CtbContourEditor<CtbHotSpot>;
  // Shot id -> value; the key 0 stands for the whole stitch.
  using ValueMap = std::map<int, double>;

  // Values.
  enum : CtbDataId {
    kViewAngleAId = 5000030,
    kViewAngleBId = 5000031,
    kViewAngleCId = 5000032,
    kViewingAngleId = 5000033,
    kHorizonFlagId = 5000034,
    kFocalPixelsId = 5000037,
    kFocalLengthId = 5000038,
    kFieldOfViewId = 5000039,
    kMosaicModeId = 5000040,
    kMosaicModeListId = 5000041,
    kDistortionId = 5000042,
    kDistortionModeId = 5000043,
    kDistortionModeListId = 5000044,
    kHotSpotUrlId = 5000047,
    kHotSpotDescriptionId = 5000048,
    kHotSpotControllerId = 5000049,
    kHotSpotPanId = 5000050,
    kHotSpotTiltId = 5000051,
    kHotSpotFovId = 5000052,
    kHotSpotTargetKindId = 5000053,
    kHotSpotTargetListId = 5000054,
    kHotSpotTargetNameId = 5000055,
    kHotSpotViewLinkId = 5000056,
    kHotSpotUrlKindId = 5000057,
    kHotSpotUrlKindListId = 5000058,
  };
  // Commands.
  enum : CtbDataId {
    kAddShotsCommand = 5000063,
    kRemoveShotsCommand = 5000064,
    kStitchShotsCommand = 5000065,
    kForceStitchShotsCommand = 5000066,
    kUnstitchShotsCommand = 5000067,
    kPrepareDeleteShotsCommand = 5000068,
    kAddAndStitchShotCommand = 5000069,
    kAutoAdjustCommand = 5000071,
    kClosePanoramaCommand = 5000072,
    kEqualizeCommand = 5000073,
    kRemoveEqualizationCommand = 5000074,
    kUnusedEnabledCommand = 5000075,
    kCalibrateDistortionCommand = 5000076,
    kResetCalibrationCommand = 5000077,
    kRemoveHotSpotsCommand = 5000087,
    kPrepareSaveRenderCommand = 5000079,
    kPrepareDisplayRenderCommand = 5000080,
    kRenderDisplayCommand = 5000081,
    kRenderSaveCommand = 5000082,
    kUnusedRenderCommand = 5000083,
    kPrepareClosedCylinderCommand = 5000084,
    kPrepareCylinderCapsCommand = 5000085,
    kUseRenderAreaCommand = 5000088,
    kClearRenderAreaCommand = 5000089,
    kLookAtSelectedShotCommand = 5000090,
  };
  // The render and export settings: one settings group and the values 5000005 to 5000027.
  enum : CtbDataId {
    kRenderSettingsGroup = 5000001,
    kOutputWidthId = 5000005,
    kQualityId = 5000006,
    kOutputHeightId = 5000007,
    kOutputFormatListId = 5000008,
    kOutputFormatId = 5000009,
    kImageFormatListId = 5000010,
    kImageFormatId = 5000011,
    kCameraFileId = 5000012,
    kFileNameId = 5000013,
    kOutputFolderId = 5000014,
    kAddExtensionId = 5000015,
    kFaceNamingId = 5000016,
    kSampleNameId = 5000017,
    kFormatOptionsId = 5000018,
    kOptionsSummaryId = 5000019,
    kUseRenderAreaId = 5000020,
    kSharpeningId = 5000021,
    kSharpeningListId = 5000022,
    kRenderMethodListId = 5000023,
    kRenderMethodId = 5000024,
    kPublishingFormatsId = 5000025,
    kFreeStringAId = 5000026,
    kFreeStringBId = 5000027,
  };
  // Output formats of the render record.
  enum : int {
    kFormatCylindricalQtvr = 1,
    kFormatCubicQtvr = 2,
    kFormatShockwave = 3,
    kFormatVrml = 4,
    kFormatPlanar = 5,
    kFormatCubical = 6,
    kFormatSpherical = 7,
    kFormatCylindrical = 8,
    kFormatClosedCylinder = 9,
  };
  // Output file kinds of BuildOutputFileName.
  enum : int { kMainFile = 0, kImageFile = 1, kCameraFile = 2 };
  // How a render ended badly.
  enum EtbRenderError { kRenderStopped = 0, kRenderWriteFailed = 1, kRenderOutOfMemory = 2 };
  // Six cube-face images, faces 2 to 7 in slots 0 to 5.
  using CubeFaceSlots = std::array<std::unique_ptr<CtbImage>, 6>;
  // The stitch focal while a stitch is flat (mosaic mode 2).
  static constexpr double kFlatFocal = 999999.0;
  // Mosaic modes.
  enum : int { kModeInitialized = 0, kModeFixed = 1, kModeFlat = 2 };

  CmosKernel();
  ~CmosKernel() override = default;

  // Data-server part.
  void RegisterIds() override;
  void SetValue(CtbDataControl& control) override;
  void GetValue(CtbDataControl& control) override;
  void Execute(CtbDataControl& control) override;
  void UpdateCommand(CtbDataControl& control) override;
  void ApplyGroup(CtbDataId groupId) override;
  void LoadGroup(CtbDataId groupId) override;

  // The hot-spot editor's operations, each announced with a CmosHotSpotNotifier. Deleting nodes
  // writes the rebuilt node list into the filed hot spot, frees the rebuilt object and answers the
  // filed hot spot.
  int InsertContour(CtbHotSpot* contour, int id) override;
  CtbHotSpot* RemoveContour(int id) override;
  void ReplaceContours(const ContourMap& contours) override;
  void SetContourNodes(int id, const PointMap& points) override;
  int InsertContourNode(int id, const NodeIterator& before, const CtbVect3<double>& point) override;
  CtbHotSpot* DeleteContourNodes(int id, const IteratorList& nodes) override;
  // Turns every node of the pending hot-spot move's after state by M (row-major) and runs it again;
  // null when no hot-spot move is pending.
  CtbAction* RotateMovingHotSpots(const CtbMatrix33& m);

  // The stitch first in the selection, or null.
  CtbStitch* GetSelectedStitch() const;

  // Small operations on a stitch.
  void SetMosaicMode(CtbStitch* stitch, int mode);
  void SetDistortionMode(CtbStitch* stitch, int mode);
  void SetHorizonFlag(CtbStitch* stitch, bool flag);
  // Stores the focal and distortion in the stitch (not in the shots) and scales the reference
  // focal with the focal.
  void SetStitchFocalDisto(CtbStitch* stitch, double focal, double distortion);
  bool IsSpecialMode() const { return m_specialMode; }
  void SetSpecialMode(bool on) { m_specialMode = on; }
  void ResetState();
  double GetSavedFocal() const { return m_savedFocal; }
  bool IsAdjustmentDone() const { return m_adjustmentDone; }

  // Copies between a stitch and an engine mosaic.
  void BuildMosaic(const CtbStitch& stitch, CtbMosaic& mosaic) const;
  void StoreMosaic(CtbStitch& stitch, const CtbMosaic& mosaic);

  // Stitch editing; each is the work of one action's Do or Undo.
  bool AddShotToStitch(CtbStitch* stitch, CtbShot* shot, int shotId);
  bool RemoveShotFromStitch(CtbStitch* stitch, int shotId);
  bool StitchShot(CtbStitch* stitch, int shotId, bool force, bool mayAsk);
  bool UnstitchShot(CtbStitch* stitch, int shotId, bool force);
  bool ChangeFocalDisto(CtbStitch* stitch, ValueMap focals, ValueMap distortions);
  bool AutoAdjustCameras(CtbStitch* stitch);
  bool EqualizeStitch(CtbStitch* stitch);
  bool RemoveStitchEqualization(CtbStitch* stitch);
  // The shot takes the table (or none) and frees the one it had.
  void SetShotEqualization(CtbShot* shot, CtbIndexTableMap* data);

  // Posting the undoable edits.
  int PostAddShotToStitch(CtbStitch* stitch, int shotId);
  int PostRemoveShotFromStitch(CtbStitch* stitch, int shotId);
  int PostDeleteShotMarkers(int shotId);
  int PostStitchShot(CtbStitch* stitch, int shotId, bool force);
  int PostUnstitchShot(CtbStitch* stitch, int shotId, bool force);
  int PostChangeFocalDisto(CtbStitch* stitch, const ValueMap& focals, const ValueMap& distortions);
  int PostAutoAdjust(CtbStitch* stitch);
  int PostEqualizeStitch(CtbStitch* stitch);
  int PostEqualizeStitchAll(CtbStitch* stitch);

  // The Close Panorama mode: an action group that stays open while the user stitches the closing
  // shots; finishing stitches them and adjusts every camera, or cancels the whole group.
  int PostClosePanorama(CtbStitch* stitch);
  void FinishClosePanorama(CtbStitch* stitch, bool force);

  // Distortion calibration from one stitched reference and one selected new shot.
  bool PostCalibrateDistortion(CtbStitch* stitch);
  int PostResetDistortionCalibration(CtbStitch* stitch);
  int PostSetDistortionCalibration(CtbStitch* stitch, double value);
  bool CalibrateDistortion(CtbStitch* stitch);
  void ResetDistortionCalibration(CtbStitch* stitch);
  void SetDistortionCalibration(CtbStitch* stitch, double value);
  // Drops every cached image and every marker, and announces that every shot's images changed.
  void InvalidateShotData(CtbStitch* stitch);
  // Deletes every cached image that nobody holds.
  virtual void FlushImageCache();
  // Whether saving renders write 16 bits a channel; the application kernel decides.
  virtual bool UseSixteenBitOutput() { return false; }
  // The movie and 3D-cube writers (not owned; null: those formats fail to write).
  virtual void SetMovieServices(CmosMovieServices_Itf* services) { m_movieServices = services; }
  CmosMovieServices_Itf* GetMovieServices() const { return m_movieServices; }

  // --- Render and export settings ---

  bool SetRenderSetting(CtbDataControl& control);
  bool GetRenderSetting(CtbDataControl& control);
  // 100 log8(1 + 7 (w - 100) / 9900) and back: quality 0 is width 100, quality 100 width 10000.
  static double WidthToQuality(int width);
  static int QualityToWidth(double quality);
  double GetPanoramaAspect(const CtbQuiltorRenderParams& record, bool useArea) const;
  // Stores the width clamped and rounded to the format's step and the even height it gives.
  void SetRenderWidth(CtbQuiltorRenderParams& record, int width, bool useArea) const;
  void SetRenderHeight(CtbQuiltorRenderParams& record, int height, bool useArea) const;
  // The projection and image format an output format implies, then the width rules.
  void SetPanoramaTypeFromFormat(CtbQuiltorRenderParams& record, bool useArea) const;
  bool RenderAreaMatches(const CtbStitch* stitch, const CtbQuiltorRenderParams& record) const;
  static bool HasCapRatio(const CtbStitch* stitch, int kind);
  // The expected work of the next render, one entry per image.
  void ApplyRenderArea(std::vector<int>& work);
  void ResetOutputFormats();
  void SetStitchCapRatio(int kind, float value);
  float GetStitchCapRatio(int kind) const;
  void SetStitchRenderArea(const float area[4], int kind, const CtbCameraParameters& camera, int panoramaWidth,
                           int panoramaHeight);
  bool GetStitchRenderArea(int kind, const CtbCameraParameters& camera, float area[4]) const;
  bool HasOutputNames() const;
  CtbQuiltorRenderParams& SetStitchCamera(int referenceWidth, int referenceHeight, const CtbCameraParameters& camera);
  CtbQuiltorRenderParams& SetStitchRenderOption(int level);
  void SetPreviewFlag(bool withMask) { m_maskFlag = withMask; }
  bool IsRendering() const { return m_renderValid; }
  bool IsBusy() const { return m_busy; }
  bool IsOutputFormat9() const;
  bool ToggleCubeFace();
  void SetStatusTexts(bool on) { m_statusTexts = on; }
  bool IsClosedCylinderPass() const { return m_closedCylinder; }
  // The working record the settings edit, and the record of the render under way.
  CtbQuiltorRenderParams& GetRenderSettings() { return m_settings; }
  CtbQuiltorRenderParams& GetRenderRecord() { return m_render; }

  // --- Render and save ---

  void PrepareRender(int outputFormat, int width, bool fast);
  // The same for a render made to be kept whole: of a cylinder or a sphere only the part the shots
  // cover is rendered (the same pixels as there in the whole output), and when that part would make
  // an image larger than an image may be, or with a side longer than `largestSide` (0: no such
  // limit), the whole output is scaled down until it does not.
  void PrepareCoveredRender(int outputFormat, int width, int largestSide);
  // The scale (at most 1) that brings a colour render of width x height within the image size limit
  // and, when `largestSide` is positive, within that side.
  static double FitScale(int64_t width, int64_t height, int largestSide);
  // How much the last preparation scaled the output down to fit (1 when it did not).
  double GetRenderScaleDown() const { return m_renderScaleDown; }
  void PrepareCommandRender(bool renderOnly);
  void PrepareClosedCylinder();
  void PrepareCylinderCaps();
  void RenderAndSave(bool renderOnly, bool displayFlag);
  void CallRenderParamsSlot0();
  bool ComputeStitchWarp(CtbStitch* stitch, CtbQuiltorRenderParams& record, int& width, int& height);
  int GetPreviewProjection(bool displayFlag) const;
  bool SaveRenderedImage();
  // The saver of an image format 1 to 8 (null for another), set up from the preferences.
  virtual std::unique_ptr<CtbImageSaver> CreateImageSaver(int imageFormat) const;
  // Moves a finished output from its staged name over its final name (tests make it fail).
  virtual bool MoveStagedOutput(const std::string& staged, const std::string& target);
  // The VRML world of the six faces; throws std::runtime_error when it cannot be written.
  void WriteVrmlWorld();
  bool PrepareStitchProjection(CtbStitch* stitch, CtbQuiltorRenderParams& record);
  bool RenderStitchWithRecord(CtbStitch* stitch, CtbQuiltorRenderParams& record, int* extra);
  int GetRenderProjection() const { return m_render.projection; }

  // --- Render outputs ---

  // Folder, name, face suffix and extension; empty when there is no name, or no folder and no
  // project folder to put it in.
  CtbString BuildOutputFileName(const CtbQuiltorRenderParams& record, int kind, int face) const;
  bool CheckOutputWritable(const CtbString& path, bool* askedBefore);
  // A project file names its output folder: one outside the project's own folder, the user's home
  // and the temporary folder is written to only when the user says Yes to a question naming it.
  bool ConfirmOutputFolder(const CtbString& folder);
  // False when the file was asked for and could not be written.
  bool WriteCameraFile();
  void FillCameraFileView(CxmlElement* project, int id, int width, int height, int projection);
  bool LoadCubeFaceImages(const CtbString& path, CubeFaceSlots& slots, int* naming, bool forQuickTime);
  static int DetectCubeFaceFiles(const CtbString& path);
  static CtbString MakeCubeFaceFileName(const CtbString& path, int naming, int face);
  bool HasHotSpots() const;
  // The hot spots' numbers laid out like the cylindrical movie's panorama (owned by the caller).
  CtbImage* BuildHotSpotImage();
  // The hot spots of the project as outlines fine enough for the cube faces, numbered from 1, and
  // their outlines on the faces of the render.
  void BuildCubeHotSpots();
  void ProjectCubeHotSpots();
  // The numbers of the hot spots on one face (owned by the caller).
  CtbImage* BuildFaceHotSpotImage(int face);
  void ClearHotSpotList();
  void MaskCapToDisc();
  static void FlipImageRows(CtbImage& image);

  // --- Automatic stitch ---

  int AutoStitch(CtbStitch* stitch, int flag, const CqlShotPairList* record);
  int AdjustStitch(CtbStitch* stitch);
  int AdjustFromMarkers(CtbStitch* stitch);
  void OnShotPrepared(int32_t shot) override { OnAutoShotPrepared(shot); }
  void OnShotPlaced(int32_t shot, const CtbCameraParameters& camera) override { OnAutoShotPlaced(shot, camera); }
  void OnCamerasAdjusted(const CqlCameraMap& cameras, bool final) override;
  bool AskForceClose() override { return OnAutoPromptForceClose(); }
  void OnShotsStitched(int count) override { OnAutoLinksClosed(count); }
  void OnAutoShotPrepared(int shotId);
  void OnAutoShotPlaced(int shotId, const CtbCameraParameters& camera);
  void OnAutoAdjustStitch(const std::vector<std::pair<int, CtbCameraParameters>>& cameras, int closing);
  bool OnAutoPromptForceClose();
  void OnAutoLinksClosed(int count);
  void AnimateLookAt(CtbStitch* stitch, const CtbMatrix33& target);
  double GetWorkingScale() const { return m_reducedForStitch ? m_workingScale : 1.0; }
  double GetStoredWorkingScale() const { return m_workingScale; }
  void SetFullResolution(bool on) { m_fullResolution = on; }
  bool IsFullResolution() const { return m_fullResolution; }
  // The time between animation frames; tests set 0 to skip the waits.
  void SetAnimationFrameMilliseconds(int ms) { m_frameMilliseconds = ms; }

  // --- Reference view and stitch checks ---

  static CtbMatrix33 GetOrientationMatrix(int code);
  void LookAtShot(CtbStitch* stitch, int shotId);
  void LookAtSelectedShot(CtbStitch* stitch);
  void AnimateToShot(CtbStitch* stitch, int shotId);
  void AnimateToSelectedShot(CtbStitch* stitch);
  bool ReprojectMosaic(CtbStitch* stitch, CtbMatrix33& rotation);
  bool CheckStitch(CtbStitch* stitch);
  void ComputeMosaicLayout(CtbStitch* stitch, CtbMatrix33& rotation, int orientation);
  double ComputeShotOverlap(const CtbShot& a, const CtbShot& b) const;

  // The reference rotation, the horizon matrix and the horizon flag of the selected stitch.
  int PostSetHorizon(const CtbMatrix33& newRotation, const CtbMatrix33& newMatrix, const CtbMatrix33& oldRotation,
                     const CtbMatrix33& oldMatrix, int oldFlag);
  void SetHorizon(const CtbMatrix33& rotation, const CtbMatrix33& matrix, int flag);

  // Whether the shot would stitch, storing nothing.
  bool TestStitchShot(CtbStitch* stitch, int shotId);
  // A progress total: the shots of the project, the unlinked overlapping pairs and, when asked,
  // the members.
  int CountStitchWork(CtbStitch* stitch, bool withMembers);
  // Detects the markers of every shot that has none; false when stopped.
  bool ExtractAllShotMarkers();

  // Markers: a shot's feature points (kind 0 at the coarsest pyramid level, kind 4 in image pixels)
  // and the tie points it holds for other shots, numbered from the project's running counter.
  void AddMarkers(int shotId, const ShotPointMap& points0, const ShotPointMap& points4);
  void ExtractShotMarkers(int shotId);
  void DeleteShotMarkers(int shotId);
  int GetShotMarkers(int shotId, int kind, ShotPointMap& out);
  void CollectShotMarkers(int shotId, int kind, ShotPointMap& out);
  void CollectStitchMarkers(int kind, MatchMap& out);
  void CollectLinkMarkers(int kind, MatchMap& out);
  void CollectAllStitchMarkers(int kind, MatchMap& out);
  bool UnlinkShots(int a, int b);
  // Writes the tie points that shots p and q share (kind 4, same number) as point tracks, one text
  // file per shot; false, and nothing written, when either file cannot be made.
  bool ExportTiePoints(int p, int q, const CtbString& fileOfP, const CtbString& fileOfQ);
  // Focal, distortion and distortion calibration of the stitch as one undo step: members through
  // the focal and distortion action, the other shots of the project directly.
  void PostFocalDistoCalibration(CtbStitch* stitch, double focal, double distortion, double calibration);

 private:
  bool GetStitchViewValue(CtbDataControl& control, CtbStitch& stitch);
  bool SetStitchViewValue(CtbDataControl& control, CtbStitch& stitch);
  bool GetStitchCameraValue(CtbDataControl& control, CtbStitch& stitch);
  bool SetStitchCameraValue(CtbDataControl& control, CtbStitch& stitch);
  bool GetHotSpotValue(CtbDataControl& control);
  bool SetHotSpotValue(CtbDataControl& control);
  CtbHotSpot* SelectedHotSpot() const;
  // Pixels per millimetre and the larger side of the first shot of the project; false without one.
  bool GetPixelsPerMillimetre(double& pixelsPerMm, double& largerSide) const;
  // A focal length in millimetres through the 5000038 path.
  void SetFocalLength(const CtbDataControl& control, CtbStitch& stitch, double millimetres);
  void Refuse(const CtbDataControl& control, const CtbString& text);
  void RunShotCommand(CtbDataId id, CtbStitch& stitch);
  bool IsCommandEnabled(CtbDataId id, CtbStitch& stitch);
  int SelectedCount(int kind) const;
  void Refresh(CtbDataId id) { NotifyValueChanged(id, kCtbRefreshAll); }
  void PublishStitchChange();
  // Scales the reference focal by newFocal / oldFocal; a reference or old focal of 0 (a new stitch)
  // takes the new focal itself.
  static void ScaleReferenceFocal(CtbStitch& stitch, double oldFocal, double newFocal);
  // Records new tie points of a stitch step in the marker database.
  void RecordTiePoints(int shotId, bool forced, const ShotPointMap& newPoints, const MatchMap& matches);
  void ReleaseMarkerCapacity();
  // A shot-sequence notice for every shot of the project.
  void AnnounceShotImagesChanged();

  // Render helpers (CmosKernelRender.cpp).
  void RunRenderCommand(CtbDataId id, CtbStitch& stitch);
  void CopyProjectRecord();
  void FinishPreparation(CtbStitch* stitch);
  void StopPreparation();
  void RenderSixFaces(CtbStitch& stitch, bool renderOnly);
  void RenderOneImage(CtbStitch& stitch, bool renderOnly, bool displayFlag);
  void RenderTiles(CtbStitch& stitch);
  bool SaveImageTo(const CtbImage& image, const CtbString& path);
  void CopyTiffTags(const CtbString& written);
  void PublishStatus(int32_t text, int32_t text2, bool cleaningUp = false);
  void PublishRenderMessage(int32_t text, const CtbString& argument = CtbString());
  // Outputs of one saving render are written to staged names beside their final names and moved
  // over them only when the whole render succeeded. A staged name ends in `extension` when given
  // (a movie's must end in ".mov" to be written under it), otherwise in the final name's extension.
  CtbString StagedName(const CtbString& finalName, const char* extension = nullptr);
  bool CommitStagedOutputs();
  void DiscardStagedOutputs();
  std::vector<std::pair<std::string, std::string>> m_staged;  // (staged, final)
  void ReleaseRenderTemporaries();
  CtbString ProjectFolder() const;
  void RefreshRenderValues(CtbDataId id);
  void LoadGroupDefaults();

  CtbQuiltorRenderParams m_settings;  // the working record of the settings values and group
  CtbQuiltorRenderParams m_render;    // the record of the render under way
  CmosMovieServices_Itf* m_movieServices = nullptr;
  CtbString m_freeStringA, m_freeStringB;  // values 5000026 and 5000027
  bool m_useRenderArea = true;
  bool m_renderValid = false;
  bool m_busy = false;
  bool m_maskFlag = false;
  bool m_closedCylinder = false;
  bool m_statusTexts = true;
  int m_cylinderWidth = 0, m_cylinderHeight = 0;
  int m_outputImageId = -1;
  // Set by PrepareCoveredRender for the preparation it makes: the longest side the covered part may
  // have (0 for no limit other than the image size limit), and what the preparation did.
  bool m_coveredOnly = false;
  int m_largestSide = 0;
  double m_renderScaleDown = 1.0;
  // The render prepared is such a covered one: it starts and ends with no freed pixel memory kept.
  bool m_coveredRender = false;
  bool m_cubeMovieOpen = false;
  bool m_shockwaveOpen = false;
  CubeFaceSlots m_previewFaces;
  std::vector<std::unique_ptr<CtbHotSpot>> m_cubeHotSpots;

  // Automatic stitch state.
  bool m_reducedForStitch = false;
  double m_workingScale = 1.0;
  bool m_fullResolution = false;
  int m_frameMilliseconds = 20;

  bool m_specialMode = false;
  bool m_adjustmentDone = false;
  double m_savedFocal = 40.0;
  std::mutex m_markerMutex;
};
