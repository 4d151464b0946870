#pragma once
// The undoable edits of the shot kernel. Each keeps only ids, values and the objects that are out of
// the database, and changes the project solely through the kernel's Apply operations, which it
// reaches by a run-time cast of its owner. An action whose owner is no shot kernel does nothing.
//
// Ownership: an element is owned by exactly one of the database and the action. Add actions own
// their new element until the first Do and again after Undo; delete actions own what they took out
// after Do until Undo. An action destroyed while it owns deletes what it owns.
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "core/CtbString.h"
#include "database/CtbMarkerDatabase.h"
#include "geometry/CtbCameraParameters.h"
#include "geometry/CtbMatrix33.h"
#include "kernel/CtbAction.h"

class CshotKernel;
class CtbCameraDevice;
class CtbContour;
class CtbElementNamed;
class CtbPolygon2D;
class CtbShot;

class CshotKernelAction : public CtbAction {
 protected:
  CshotKernel* GetKernel() const;
};

// An action that can hold one database element while it is out of the database.
class CshotAction : public CshotKernelAction {
 public:
  explicit CshotAction(int elementId) : m_elementId(elementId) {}
  ~CshotAction() override;

  int GetElementId() const { return m_elementId; }

 protected:
  int m_elementId;
  CtbElementNamed* m_element = nullptr;
  bool m_owns = false;
};

class CshotAddShotAction : public CshotAction {
 public:
  explicit CshotAddShotAction(CtbShot* shot);
  void Do() override;
  // Transient when the shot could not be filed.
  CtbActionKind GetKind(bool redo) override;
  void Undo() override;
  void Redo() override;
};

// Takes a shot out with everything that refers to it: its mask contours leave the database, its
// markers and marker ranges leave the marker database, and it leaves every stitch that lists it.
// Undo puts all of it back as it was.
class CshotDeleteShotAction : public CshotAction {
 public:
  explicit CshotDeleteShotAction(int shotId);
  ~CshotDeleteShotAction() override;

  void Prepare(bool redo) override;
  void Do() override;
  CtbActionKind GetKind(bool redo) override;
  void Undo() override;

 private:
  // A stitch's record of the shot: whether it was a member, its own links, and the links of the
  // other members to it.
  struct StitchMembership {
    bool member = false;
    bool hasOwnLinks = false;
    std::map<int, bool> ownLinks;
    std::map<int, bool> linksToShot;
  };

  CtbMarkerDatabase m_markers;
  std::vector<std::pair<int, CtbContour*>> m_contours;
  std::map<int, StitchMembership> m_stitches;
};

class CshotAddCameraDeviceAction : public CshotAction {
 public:
  explicit CshotAddCameraDeviceAction(CtbCameraDevice* device);
  void Do() override;
  CtbActionKind GetKind(bool redo) override;
  void Undo() override;
  void Redo() override;
};

class CshotDeleteCameraDeviceAction : public CshotAction {
 public:
  explicit CshotDeleteCameraDeviceAction(int deviceId);
  void Do() override;
  CtbActionKind GetKind(bool redo) override;
  void Undo() override;
  void Redo() override;
};

// A change of the cameras of some shots in one frame. Built continuous by a camera edit, whose
// updates replace the new parameters and run Do again.
class CshotChangeCameraAction : public CshotKernelAction {
 public:
  using ParameterMap = std::map<int, CtbCameraParameters>;

  CshotChangeCameraAction(int frame, const ParameterMap& parameters);
  void Prepare(bool redo) override;
  void Do() override;
  // Announces the change once more, then undoable, or transient when built not undoable.
  CtbActionKind GetKind(bool redo) override;
  void Undo() override;
  void Redo() override;

  void SetUndoable(bool undoable) { m_undoable = undoable; }
  void SetNewParameters(const ParameterMap& parameters) { m_new = parameters; }

 private:
  int m_frame;
  bool m_undoable = true;
  ParameterMap m_new;
  ParameterMap m_old;
};

class CshotChangeOverlayAction : public CshotKernelAction {
 public:
  CshotChangeOverlayAction(int shotId, int mode, const CtbString& file);
  void Prepare(bool redo) override;
  void Do() override;
  void Undo() override;
  void Redo() override;

 private:
  int m_shotId;
  int m_newMode;
  CtbString m_newFile;
  int m_oldMode = 0;
  CtbString m_oldFile;
};

class CshotChangeFilmBackInfoAction : public CshotKernelAction {
 public:
  CshotChangeFilmBackInfoAction(int deviceId, int state, double width, double height);
  void Prepare(bool redo) override;
  void Do() override;
  void Undo() override;

 private:
  int m_deviceId;
  int m_oldState = 0;
  int m_newState;
  double m_oldWidth = 0;
  double m_oldHeight = 0;
  double m_newWidth;
  double m_newHeight;
};

class CshotChangeFocalInfoAction : public CshotKernelAction {
 public:
  CshotChangeFocalInfoAction(int deviceId, int state, double fov);
  void Prepare(bool redo) override;
  void Do() override;
  void Undo() override;

 private:
  int m_deviceId;
  int m_oldState = 0;
  int m_newState;
  double m_oldFov = 0;
  double m_newFov;
};

class CshotChangeDistoInfoAction : public CshotKernelAction {
 public:
  CshotChangeDistoInfoAction(int deviceId, int state, double value);
  void Prepare(bool redo) override;
  void Do() override;
  void Undo() override;

 private:
  int m_deviceId;
  int m_oldState = 0;
  int m_newState;
  double m_oldValue = 0;
  double m_newValue;
};

class CshotChangePPointInfoAction : public CshotKernelAction {
 public:
  CshotChangePPointInfoAction(int deviceId, int state, double x, double y);
  void Prepare(bool redo) override;
  void Do() override;
  void Undo() override;

 private:
  int m_deviceId;
  int m_oldState = 0;
  int m_newState;
  double m_oldX = 0;
  double m_oldY = 0;
  double m_newX;
  double m_newY;
};

class CshotChangeScanInfoAction : public CshotKernelAction {
 public:
  CshotChangeScanInfoAction(int deviceId, int width, int height);
  void Prepare(bool redo) override;
  void Do() override;
  void Undo() override;

 private:
  int m_deviceId;
  int m_oldWidth = 0;
  int m_newWidth;
  int m_oldHeight = 0;
  int m_newHeight;
};

class CshotChangeTransformationAction : public CshotKernelAction {
 public:
  CshotChangeTransformationAction(int shotId, int code);
  CtbString GetDisplayName() const override;
  void Prepare(bool redo) override;
  void Do() override;
  void Undo() override;
  void Redo() override;

 private:
  int m_shotId;
  int m_newCode;
  int m_oldCode = 0;
};

// Files a new mask polygon in a frame of a shot's contour mask.
class CshotCreateContourAction : public CshotKernelAction {
 public:
  CshotCreateContourAction(int shotId, int frame, CtbPolygon2D* polygon);
  ~CshotCreateContourAction() override;

  void Do() override;
  CtbActionKind GetKind(bool redo) override;
  void Undo() override;
  void Redo() override;

  int GetContourId() const { return m_contourId; }

 private:
  int m_shotId;
  int m_frame;
  int m_contourId = -1;
  CtbPolygon2D* m_polygon;
  bool m_owns = true;
};

// Takes mask polygons out of a frame of a shot's contour mask.
class CshotRemoveContourAction : public CshotKernelAction {
 public:
  CshotRemoveContourAction(int shotId, int frame, const std::set<int>& contourIds);
  ~CshotRemoveContourAction() override;

  void Do() override;
  void Undo() override;

 private:
  int m_shotId;
  int m_frame;
  std::set<int> m_contourIds;
  // Id -> the polygon taken out, owned by the action while not null.
  std::map<int, CtbPolygon2D*> m_removed;
};
