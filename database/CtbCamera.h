#pragma once
// The camera of one shot: one parameter record per frame of the shot's image plane, keyed by frame
// number, and the id of the camera device that describes the lens and film back.
//
// Every accessor takes the frame last, and frame -1 means the lowest frame present. Lookups go through
// the frame map's cache, so the usual run of accesses to one frame searches the map once. Setters change
// existing frames only; frames come into being through SetFrame.
#include "core/CtbVect2.h"
#include "database/CtbCachedMap.h"
#include "database/CtbElement.h"
#include "geometry/CtbCameraParameters.h"
#include "geometry/CtbDisto1Camera.h"
#include "geometry/CtbMatrix33.h"
#include "geometry/CtbVect3.h"

class CtbCamera : public CtbElementNamed, public CtbCachedMap<CtbCameraParameters> {
 public:
  static constexpr int kFirstFrame = -1;

  CtbCamera() = default;
  CtbCamera(const CtbCamera&) = default;
  CtbCamera& operator=(const CtbCamera&) = default;
  ~CtbCamera() override = default;

  CtbElementId GetCameraDeviceId() const { return cameraDeviceId_; }
  // Not checked against the devices of the project.
  void SetCameraDeviceId(CtbElementId id) { cameraDeviceId_ = id; }

  bool HasFrame(int frame) const { return Seek(frame); }
  // Files a copy of the parameters under the frame, replacing every field of a frame already there.
  // Frame -1 is not a frame number: it names the lowest frame, which must then exist (false otherwise).
  bool SetFrame(int frame, const CtbCameraParameters& parameters);

  // Per-frame getters: false, and the output untouched, when the frame is absent.
  bool GetParameters(CtbCameraParameters& parameters, int frame) const;
  bool GetDisto1Camera(CtbDisto1Camera& camera, int frame) const;
  bool GetFocal(double& focal, int frame) const;
  bool GetDistortion(double& distortion, int frame) const;
  bool GetAspect(double& aspect, int frame) const;
  bool GetFlag(bool& flag, int frame) const;
  bool GetPrincipalPoint(double& x, double& y, int frame) const;
  bool GetCentre(CtbVect3<double>& centre, int frame) const;
  bool GetRotation(CtbMatrix33& rotation, int frame) const;

  // The lowest frame's values, or the defaults below when the camera has no frame.
  double GetFirstFocal() const;                        // 0
  bool GetFirstFlag() const;                           // false
  double GetFirstDistortion() const;                   // 0
  double GetFirstAspect() const;                       // 0
  CtbVect2<double> GetFirstPrincipalPoint() const;     // (0, 0)
  CtbVect3<double> GetFirstCentre() const;             // (0, 0, 0)
  CtbMatrix33 GetFirstRotation() const;                // identity

  // Per-frame setters: false, nothing created, when the frame is absent.
  bool SetParameters(const CtbCameraParameters& parameters, int frame);
  bool SetFocal(double focal, int frame);
  bool SetFlag(bool flag, int frame);
  bool SetDistortion(double distortion, int frame);
  bool SetAspect(double aspect, int frame);
  bool SetPrincipalPoint(double x, double y, int frame);
  bool SetCentre(CtbVect3<double> centre, int frame);
  bool SetRotation(CtbMatrix33 rotation, int frame);

 private:
  const CtbCameraParameters* Frame(int frame) const { return Lookup(frame); }
  CtbCameraParameters* Frame(int frame) { return Lookup(frame); }

  CtbElementId cameraDeviceId_ = 0;
};
