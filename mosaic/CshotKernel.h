#pragma once
// The shot kernel: the project's shots and camera devices, each shot's camera, 2D transformation,
// overlay and mask contours, offered under the data ids 4000000 to 4000086 (settings groups 4000001
// to 4000006, values 4000009 to 4000072, commands 4000075 to 4000085).
//
// The kernel changes the project only through undoable actions (CshotKernelActions.h); their Do,
// Undo and Redo call the Apply operations below, which change the database, announce the change
// (CshotKernelNotifiers.h) and report the data ids whose values changed. A few shot fields (the "tf"
// flag, the "z" value, the camera device) are set at once.
//
// A settings group copies part of the selected shot into the kernel's scratch members; values edit
// the scratch, and applying the group writes it to every selected shot, one action per shot.
//
// Mask contours are CtbPolygon2D elements of kind 7, filed in the database and listed per frame in
// the shot's contour mask; the kernel edits them through the contour editor it derives from.
#include <cstdint>
#include <map>
#include <set>

#include "core/CtbString.h"
#include "database/CtbPolygon2D.h"
#include "geometry/CtbCameraParameters.h"
#include "mosaic/CtbContourEditor.h"

class CtbCameraDevice;
class CtbElementNamed;
class CtbImageSequence;
class CtbMaskContour;
class CtbShot;

class CshotKernel : public CtbContourEditor<CtbPolygon2D> {
 public:
  using Editor = CtbContourEditor<CtbPolygon2D>;

  // Settings groups.
  enum : CtbDataId {
    kRotationGroup = 4000002,
    kCentreGroup = 4000003,
    kPrincipalPointGroup = 4000004,
    kOverlayGroup = 4000006,
  };
  // Values.
  enum : CtbDataId {
    kImageWidthId = 4000009,
    kImageHeightId = 4000010,
    kImageAspectId = 4000011,
    kTransformationId = 4000012,
    kTransformationListId = 4000013,
    kFilmbackStateId = 4000015,
    kFilmbackStateListId = 4000016,
    kFilmbackWidthId = 4000017,
    kFilmbackHeightId = 4000018,
    kFilmbackAspectId = 4000019,
    kFovStateListId = 4000020,
    kFovStateId = 4000021,
    kFovId = 4000022,
    kDeviceFocalLengthId = 4000023,
    kDistortionStateListId = 4000024,
    kDistortionStateId = 4000025,
    kDistortionId = 4000026,
    kPrincipalPointStateListId = 4000027,
    kPrincipalPointStateId = 4000028,
    kPrincipalPointId = 4000029,
    kScanWidthId = 4000030,
    kScanHeightId = 4000031,
    kCentreId = 4000034,
    kCameraPrincipalPointId = 4000035,
    kRotationId = 4000036,
    kFocalId = 4000037,
    kFocal35Id = 4000038,
    kFieldOfViewId = 4000039,
    kAspectId = 4000040,
    kCameraDistortionId = 4000041,
    kOverlayModeId = 4000044,
    kOverlayFileId = 4000045,
    kImageFileId = 4000048,
    kTfFlagId = 4000049,
    kCameraDeviceId = 4000050,
    kCameraDeviceListId = 4000051,
    kZId = 4000052,
    kMarkerErrorId = 4000053,
    kFirstCentreXId = 4000054,
    kFirstCentreYId = 4000055,
    kFirstCentreZId = 4000056,
    kFirstDistortionId = 4000057,
    kFocalLengthId = 4000058,
    kFocalUnitId = 4000059,
    kFocalUnitListId = 4000060,
    kFirstAspectId = 4000061,
    kFirstPrincipalXId = 4000062,
    kFirstPrincipalYId = 4000063,
    kFirstAngle1Id = 4000064,
    kFirstAngle2Id = 4000065,
    kFirstAngle3Id = 4000066,
    kMarkerPointId = 4000067,
    kMarkerValueId = 4000068,
    kMarkerListId = 4000069,
    kCurrentMarkerId = 4000070,
    kShotElementId = 4000071,
  };
  // Commands.
  enum : CtbDataId {
    kDeleteShotsCommand = 4000075,
    kReloadShotsCommand = 4000076,
    kFirstTransformationCommand = 4000078,  // code 0; 4000083 is code 5
    kLastTransformationCommand = 4000083,
    kDeleteMaskContoursCommand = 4000085,
  };
  // Message texts.
  enum : int32_t {
    kInconsistentOverlayMessage = 4000000,
    kDeleteShotMessage = 4000001,
    kUndefinedMessage = 4000002,
    kKnownMessage = 4000003,
    kConstantMessage = 4000004,
    kVariableMessage = 4000005,
    kTransformationChangeMessage = 4000015,
    kFirstTransformationMessage = 4000016,
    kFocalMessage = 4000024,
  };

  CshotKernel() = default;
  ~CshotKernel() override = default;

  // Data-server part.
  void RegisterIds() override;
  void SetValue(CtbDataControl& control) override;
  void GetValue(CtbDataControl& control) override;
  void Execute(CtbDataControl& control) override;
  void UpdateCommand(CtbDataControl& control) override;
  void ApplyGroup(CtbDataId groupId) override;
  void LoadGroup(CtbDataId groupId) override;

  // Undoable edits. AddShot and AddCameraDevice take the new element and answer its id, or -1 when
  // it could not be filed (the element is then deleted with its action).
  int AddShot(CtbShot* shot);
  void DeleteShot(int shotId);
  int AddCameraDevice(CtbCameraDevice* device);
  void DeleteCameraDevice(int deviceId);
  void ChangeCamera(int shotId, int frame, const CtbCameraParameters& parameters);
  void ChangeOverlay(int shotId, int mode, const CtbString& file);
  void ChangeTransformation(int shotId, int code);
  // One named undo step over every selected shot.
  void ChangeTransformations(int code);
  void ChangeFilmBack(int deviceId, int state, double width, double height);
  void ChangeFocal(int deviceId, int state, double fovDegrees);
  void ChangeDistortion(int deviceId, int state, double value);
  void ChangePrincipalPoint(int deviceId, int state, double x, double y);
  void ChangeScan(int deviceId, int width, int height);
  // Swaps overlay modes 2 and 3 of the selected shots, in one step.
  void SwitchOverlayTypes();

  // A camera edit that runs while the user drags: begun with the current parameters of the current
  // frame of the shots, updated with new parameters any number of times, and ended by filing it
  // (commit; dropped without a trace when it was begun not undoable) or by undoing it.
  void BeginCameraEdit(const std::set<int>& shotIds, bool undoable);
  void UpdateCameraEdit(const std::map<int, CtbCameraParameters>& parameters);
  void EndCameraEdit(bool commit);

  // What the actions call. ApplyAddShot files the shot under a new id (-1) or the given one and
  // answers the id, or -1 (the shot stays the caller's). ApplyDeleteShot hands the shot back.
  virtual int ApplyAddShot(CtbShot* shot, int id);
  virtual CtbShot* ApplyDeleteShot(int shotId);
  virtual int ApplyAddCameraDevice(CtbCameraDevice* device, int id);
  virtual CtbCameraDevice* ApplyDeleteCameraDevice(int deviceId);
  virtual void ApplyChangeCamera(int shotId, int frame, const CtbCameraParameters& parameters);
  virtual void ApplyChangeOverlay(int shotId, int mode, const CtbString& file);
  virtual void ApplyChangeTransformation(int shotId, int code);
  virtual void ApplyChangeFilmBack(int deviceId, int state, double width, double height);
  virtual void ApplyChangeFocal(int deviceId, int state, double fovDegrees);
  virtual void ApplyChangeDistortion(int deviceId, int state, double value);
  virtual void ApplyChangePrincipalPoint(int deviceId, int state, double x, double y);
  virtual void ApplyChangeScan(int deviceId, int width, int height);

  // Missing image files. CheckShotFile asks for a replacement when the shot's image cannot be
  // read and reopens the shot on it; CheckAllShotFiles removes (and deletes) the shots whose image
  // cannot be had, without undo.
  bool CheckShotFile(CtbShot* shot);
  bool CheckImageSequence(CtbImageSequence* sequence, CtbString& path);
  void CheckAllShotFiles();

  // Mask contours. AddMaskContour files the polygon under a new id (-1) or the given one and lists
  // it in the frame of the shot's contour mask; -1, and nothing filed, when the shot or its mask is
  // missing or the polygon cannot be filed. RemoveMaskContour takes the polygon out of both and
  // hands it back; null, and nothing changed, when the shot, its mask or the polygon is missing.
  int AddMaskContour(int shotId, int frame, CtbPolygon2D* polygon, int contourId);
  CtbPolygon2D* RemoveMaskContour(int shotId, int frame, int contourId);
  int PostCreateContour(int shotId, int frame, CtbPolygon2D* polygon);
  int PostRemoveContours(int shotId, int frame, const std::set<int>& contourIds);

  // The contour editor's operations, announced with a CshotPolygon2DNotifier. Deleting nodes puts
  // the rebuilt polygon in place of the old one, under the same id, in the frame of the one
  // selected shot's mask that lists it; with no shot or several selected, or a contour that mask
  // does not list, it changes nothing and answers null.
  void ReplaceContours(const ContourMap& contours) override;
  void SetContourNodes(int id, const PointMap& points) override;
  int InsertContourNode(int id, const NodeIterator& before, const CtbVect2<double>& point) override;
  CtbPolygon2D* DeleteContourNodes(int id, const IteratorList& nodes) override;

  CtbDatabase* GetProjectDatabase() const { return GetDatabase(); }

  // The focal length of the shot's first frame in film-back units; false when the shot has no
  // camera device or no image.
  bool ComputeFocalLength(CtbShot* shot, double& focalLength) const;

  int GetCurrentMarker() const { return m_currentMarker; }
  bool IsFocalUnitMillimetres() const { return m_focalUnitMillimetres; }

 private:
  // The one selected element of a kind, or null.
  CtbShot* SelectedShot() const;
  CtbCameraDevice* SelectedCameraDevice() const;
  int SelectedId(int kind) const;
  std::set<int> SelectedShotIds() const;
  CtbMaskContour* ContourMaskOf(int shotId) const;
  void Refresh(CtbDataId id) { NotifyValueChanged(id, kCtbRefreshAll); }

  bool GetDeviceValue(CtbDataControl& control, CtbCameraDevice& device);
  bool SetDeviceValue(CtbDataControl& control, CtbCameraDevice& device);
  bool GetCameraValue(CtbDataControl& control, CtbShot& shot);
  bool SetCameraValue(CtbDataControl& control, CtbShot& shot);
  bool GetShotValue(CtbDataControl& control, CtbShot& shot);
  bool SetShotValue(CtbDataControl& control, CtbShot& shot);
  // A camera change of one field of the current frame, in an unnamed group.
  void ChangeCameraField(CtbShot& shot, CtbDataId id, double value);
  void RefuseFocal(const CtbDataControl& control);
  void AssignCameraDevice(CtbShot& shot, int deviceId);
  void ListCameraDevices(CtbDataControl& control, const CtbShot& shot);
  void ListMarkers(CtbDataControl& control, const CtbShot& shot);
  void ApplyCameraGroup(CtbDataId groupId);
  void ApplyOverlayGroup();
  void UpdateTransformationCommand(CtbDataControl& control, int code);
  void DeleteSelectedShots();
  void ReloadSelectedShots();
  void DeleteSelectedMaskContours();
  bool HasSelectedMaskContour(std::set<int>* ids) const;

  // The settings-group buffer.
  double m_rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double m_centre[3] = {0, 0, 0};
  double m_principalPoint[2] = {0, 0};
  int m_overlayMode = 0;
  CtbString m_overlayFile;
  // 1: value 4000058 in millimetres, 0: in inches.
  bool m_focalUnitMillimetres = true;
  // Marker number of the marker shown by values 4000067 and 4000068; -1 none.
  int m_currentMarker = -1;
  // The id the latest add filed its element under; read back by AddShot and AddCameraDevice, whose
  // action is gone when the element could not be filed.
  int m_lastAddedId = -1;
};

// The three angles of a camera rotation, in radians, as the shot's read-outs show them.
void RotationToCameraAngles(const CtbMatrix33& rotation, double& a, double& b, double& c);
