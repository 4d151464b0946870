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
#include <cstdint>
#include <map>
#include <mutex>
#include <set>

#include "database/CtbHotSpot.h"
#include "geometry/CtbMatrix33.h"
#include "mosaic/CtbContourEditor.h"
#include "stitch/CqlStitchingComputationAuto.h"
#include "stitch/CqlStitchingComputationBasic.h"
#include "stitch/StitchPointMaps.h"

class CtbShot;
class CtbStitch;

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
  };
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

  bool m_specialMode = false;
  bool m_adjustmentDone = false;
  double m_savedFocal = 40.0;
  std::mutex m_markerMutex;
};
