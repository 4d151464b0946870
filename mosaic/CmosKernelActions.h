#pragma once
// The undoable edits of the mosaic kernel. Each records the state its edit may change (camera
// records, groups, links, a copy of the marker database, equalisation tables), performs the edit
// through one kernel operation and later writes the recorded state back or re-applies it, without
// recomputing. An action reaches the kernel by a run-time cast of its owner; with no mosaic kernel
// as owner it does nothing. It never owns a database element: it keeps the stitch by reference and
// shots by id.
#include <map>
#include <memory>
#include <set>

#include "database/CtbMarkerDatabase.h"
#include "geometry/CtbCameraParameters.h"
#include "geometry/CtbMatrix33.h"
#include "kernel/CtbAction.h"

class CmosKernel;
class CtbIndexTableMap;
class CtbShot;
class CtbStitch;

class CmosKernelAction : public CtbAction {
 protected:
  CmosKernel* GetKernel() const;
};

// Membership and markers of one shot.
class CmosAddRemoveShotAction : public CmosKernelAction {
 public:
  CmosAddRemoveShotAction(CtbStitch* stitch, int shotId) : m_stitch(stitch), m_shotId(shotId) {}
  void Prepare(bool redo) override;
  void Redo() override { Do(); }

 protected:
  CtbStitch* m_stitch;
  CtbShot* m_shot = nullptr;
  int m_shotId;
  bool m_result = false;
};

class CmosAddShotToStitchAction : public CmosAddRemoveShotAction {
 public:
  CmosAddShotToStitchAction(CtbStitch* stitch, int shotId);
  void Do() override;
  void Undo() override;
};

class CmosRemoveShotFromStitchAction : public CmosAddRemoveShotAction {
 public:
  CmosRemoveShotFromStitchAction(CtbStitch* stitch, int shotId);
  void Do() override;
  void Undo() override;
};

// Erases a shot's markers before it is deleted; undo gives them back as they were.
class CmosDeleteShotMarkersAction : public CmosAddRemoveShotAction {
 public:
  explicit CmosDeleteShotMarkersAction(int shotId);
  void Prepare(bool redo) override;
  void Do() override;
  void Undo() override;

 private:
  CtbMarkerDatabase m_markers;
};

// Stitching one shot into place; transient when the stitch fails.
class CmosStitchShotAction : public CmosKernelAction {
 public:
  CmosStitchShotAction(CtbStitch* stitch, int shotId, int frame, bool force);
  CtbString GetDisplayName() const override;
  void Prepare(bool redo) override;
  void Do() override;
  CtbActionKind GetKind(bool redo) override;
  void Undo() override;
  void Redo() override;

 protected:
  struct State {
    CtbCameraParameters camera;
    bool hasCamera = false;
    int group = 0;
    CtbMarkerDatabase markers;
    std::map<int, std::map<int, bool>> links;
  };
  // Runs the kernel operation.
  virtual bool Run(CmosKernel& kernel);
  virtual void SaveAfterState();
  void Record(State& state);
  void Restore(const State& state);

  CtbStitch* m_stitch;
  int m_shotId;
  int m_frame;
  bool m_result = false;
  bool m_force;
  State m_before;
  State m_after;
};

class CmosUnstitchShotAction : public CmosStitchShotAction {
 public:
  CmosUnstitchShotAction(CtbStitch* stitch, int shotId, int frame, bool force);
  CtbString GetDisplayName() const override;

 protected:
  bool Run(CmosKernel& kernel) override;
};

// A change of the stitch's focal and/or distortion; named by what it changes.
class CmosChangeFocalDistoAction : public CmosKernelAction {
 public:
  using ValueMap = std::map<int, double>;
  CmosChangeFocalDistoAction(CtbStitch* stitch, const ValueMap& focals, const ValueMap& distortions);
  CtbString GetDisplayName() const override;
  void Prepare(bool redo) override;
  void Do() override;
  CtbActionKind GetKind(bool redo) override;
  void Undo() override;
  void Redo() override;

 private:
  void Apply(const std::map<int, CtbCameraParameters>& cameras, double focal, double distortion);

  CtbStitch* m_stitch;
  double m_beforeFocal = 0;
  double m_afterFocal = 0;
  double m_beforeDistortion = 0;
  double m_afterDistortion = 0;
  std::map<int, CtbCameraParameters> m_beforeCameras;
  std::map<int, CtbCameraParameters> m_afterCameras;
  ValueMap m_focals;
  ValueMap m_distortions;
  bool m_result = false;
};

// The global adjustment of every camera of the stitch.
class CmosAutoAdjustAction : public CmosKernelAction {
 public:
  explicit CmosAutoAdjustAction(CtbStitch* stitch);
  CtbString GetDisplayName() const override;
  void Prepare(bool redo) override;
  void Do() override;
  CtbActionKind GetKind(bool redo) override;
  void Undo() override;
  void Redo() override;

 private:
  void Apply(const std::map<int, CtbCameraParameters>& cameras, double focal, double distortion);

  CtbStitch* m_stitch;
  double m_beforeFocal = 0;
  double m_beforeDistortion = 0;
  std::map<int, CtbCameraParameters> m_beforeCameras;
  double m_afterFocal = 0;
  double m_afterDistortion = 0;
  std::map<int, CtbCameraParameters> m_afterCameras;
  bool m_result = false;
};

// Computes (or, with the remove flag, takes off) the exposure equalisation of the members.
class CmosEqualizeStitchAction : public CmosKernelAction {
 public:
  using TableMap = std::map<int, std::shared_ptr<const CtbIndexTableMap>>;
  CmosEqualizeStitchAction(CtbStitch* stitch, bool remove);
  void Prepare(bool redo) override;
  void Do() override;
  CtbActionKind GetKind(bool redo) override;
  void Undo() override;
  void Redo() override;

 private:
  void Record(TableMap& tables) const;
  void Apply(const TableMap& tables);

  CtbStitch* m_stitch;
  TableMap m_before;
  TableMap m_after;
  bool m_remove;
  bool m_failed = false;
};

// The start of the Close Panorama mode: records what undoing the whole mode gives back (member
// cameras, focal and distortion, and the links of the closing shot).
class CmosClosePanoramaAction : public CmosKernelAction {
 public:
  CmosClosePanoramaAction(CtbStitch* stitch, int closingShotId);
  void Prepare(bool redo) override;
  void Undo() override;
  void Redo() override;

 private:
  CtbStitch* m_stitch;
  int m_closingShotId;
  std::map<int, CtbCameraParameters> m_beforeCameras;
  std::map<int, CtbCameraParameters> m_undoCameras;
  std::set<int> m_linked;
  double m_constructionFocal;
  double m_constructionDistortion;
  double m_undoFocal = 0;
  double m_undoDistortion = 0;
};

// Calibrates, resets or sets the stitch's distortion calibration, with everything that changes.
class CmosCalibDistoAction : public CmosKernelAction {
 public:
  CmosCalibDistoAction(CtbStitch* stitch, bool reset);
  CmosCalibDistoAction(CtbStitch* stitch, double value);
  CtbString GetDisplayName() const override;
  void Prepare(bool redo) override;
  void Do() override;
  void Undo() override;
  void Redo() override;
  virtual bool Succeeded() const { return m_result; }

 private:
  struct State {
    double focal = 0;
    double distortion = 0;
    double calibration = -1.0;
    std::map<int, std::map<int, bool>> links;
    CtbMarkerDatabase markers;
    std::map<int, CtbCameraParameters> cameras;
    std::map<int, int> groups;
  };
  void Record(State& state);
  void Restore(const State& state);

  CtbStitch* m_stitch;
  double m_request;
  bool m_reset;
  bool m_result = false;
  State m_before;
  State m_after;
};

// Sets the reference rotation, the horizon matrix and the horizon flag of the selected stitch.
class CmosSetHorizonAction : public CmosKernelAction {
 public:
  CmosSetHorizonAction(const CtbMatrix33& newRotation, const CtbMatrix33& newMatrix, const CtbMatrix33& oldRotation,
                       const CtbMatrix33& oldMatrix, int oldFlag)
      : m_newRotation(newRotation), m_newMatrix(newMatrix), m_oldMatrix(oldMatrix), m_oldRotation(oldRotation),
        m_oldFlag(oldFlag) {}
  void Do() override;
  void Undo() override;

 private:
  CtbMatrix33 m_newRotation;
  CtbMatrix33 m_newMatrix;
  CtbMatrix33 m_oldMatrix;
  CtbMatrix33 m_oldRotation;
  int m_oldFlag;
};
