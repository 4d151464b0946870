#pragma once
// One panorama of the project: the shots stitched together (filed by shot id, owned by the database),
// which of them are recorded as stitched to which, the groups of linked shots, the focal length and
// radial distortion common to every member with a state for each, and the panorama's own camera.
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>

#include "database/CtbElement.h"
#include "database/CtbMapIterator.h"
#include "geometry/CtbCameraParameters.h"

class CtbShot;
class CtbDatabase;

class CtbStitch : public CtbElementNamed {
 public:
  using MemberMap = std::map<int, CtbShot*>;
  using LinkMap = std::map<int, std::map<int, bool>>;
  enum FocalState { kFocalFree = 0, kFocalFixed = 1, kFocalFlat = 2 };
  enum DistortionState { kDistortionFree = 0, kDistortionFixed = 1 };
  static constexpr int kBinaryVersion = 1;

  CtbStitch() = default;
  ~CtbStitch() override = default;

  CtbMapIterator<CtbShot*> GetShotIterator() const { return CtbMapIterator<CtbShot*>(&members); }
  bool ContainsShot(const CtbShot* shot) const;
  int GetShotCount() const { return static_cast<int>(members.size()); }
  // Members whose group number is not 0.
  int CountGroupedShots() const;

  // Puts the members into groups of shots that the links connect. A shot linked only to itself
  // (stitched alone) forms a group of its own and loses its self link; the others are grouped from
  // the smallest unassigned id by following links forwards. Group numbers run from 1 in the order the
  // groups are formed; a number is used up even when no shot receives it.
  void ComputeGroups();

  double* GetFocal() { return &focal; }
  double* GetDistortion() { return &distortion; }
  // links[a][b]; false when either entry is missing.
  bool IsLinked(int a, int b) const;

  bool WriteBinary(FILE* file) const;
  // Members are looked up in the database by the element ids stored with them.
  bool ReadBinary(FILE* file, CtbDatabase& database);

  MemberMap members;
  LinkMap links;
  std::set<int> groups;
  CtbCameraParameters panoramaCamera;
  double horizonRotation[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  uint8_t horizonFlag = 0;
  double focal = 0.0;
  double distortion = 0.0;
  int focalState = kFocalFree;
  int distortionState = kDistortionFree;
  // Saved and restored by the distortion calibration together with the focal and distortion.
  double calibrationValue = -1.0;
  int extraValue = 0;
  CtbCameraParameters secondCamera;
  // Further cameras of the panorama, by running number in file order.
  std::map<int, CtbCameraParameters> furtherCameras;
  int lastValue = 0;
  // The render area: extraValue is its projection kind (0 none, 1 plane, 2 cylinder, 3 sphere) and
  // secondCamera the camera it was drawn with; these give the size of the panorama it refers to and
  // its rectangle in that panorama's pixels, in the order left, top, right, bottom.
  int renderAreaWidth = 0;
  int renderAreaHeight = 0;
  float renderAreaRect[4] = {0, 0, 0, 0};
  // The cap ratio's value; lastValue is its kind (0 none, 1 "gcl", 2 "gcu").
  float capRatio = 1.0f;
};
