#pragma once
// Two small editors that change a scene camera the way an interactive 3D view needs. Neither owns the
// camera it is given; both are made around one user action and dropped after it.
//
// CsgShotCamEditor ties a camera to a photograph: it places the camera where the shot was taken with
// the shot's field of view, shows the shot's image on the camera's image plane, and moves or resizes
// the camera's film window (its frustum on the near plane) within that image (the image window, the
// image-plane rectangle).
//
// CsgFreeCamEditor moves a free camera: dolly, roll and orbit (each from the state saved when the drag
// began), aiming at a point, framing a box, and setting the field of view from an angle, a focal length
// or an image's proportions.
#include <memory>

#include "geometry/CtbVect3.h"

class CsgCamera;
class CsgDrawContext;
class CtbBoundingBox;
class CtbCamera;
class CtbDatabase;
class CtbMatrix33;
class CtbShot;
class CtbString;

class CsgShotCamEditor {
 public:
  explicit CsgShotCamEditor(CsgCamera* camera) : camera_(camera) {}
  virtual ~CsgShotCamEditor() = default;

  // The element id of the shot whose image the camera shows.
  int GetShownShotId() const;
  bool IsImagePlaneShown() const;

  // Places the camera at the shot's first frame, looking where the shot looked, with the shot's
  // vertical field of view, lens model and name.
  void SetFromShot(CtbShot& shot);
  // SetFromShot, then the shot's image on the image plane under the shot's id as texture.
  void ShowShot(CsgDrawContext& context, CtbShot& shot);
  // The shot's vertical field of view in degrees; sets the image window to the shot's image, centred
  // on the axis at the image-plane distance. A shot without a size or a focal length leaves the image
  // window as it was and answers the camera's current vertical field of view.
  double ComputeShotFieldOfView(CtbShot& shot);

  // Near-plane values. The window keeps the view aspect, its height is cut to the image's, and it is
  // moved back inside the image window where it sticks out.
  void SetFilmWindow(double left, double right, double bottom, double top);
  void SetFilmWindowLTRB(double left, double top, double right, double bottom) {
    SetFilmWindow(left, right, bottom, top);
  }
  void SetAspectAndRefit(double aspect);
  // The film window moved (size kept) so that its centre is the image-plane point (x, y).
  void CentreFilmWindowOn(double x, double y);
  void ResetFilmWindow();
  // The film window round the box's centre, large enough for the ends of its three sizes.
  void FrameBox(const CtbBoundingBox& box);

 private:
  CsgCamera* camera_;
};

// The first entity of the database, in id order, that is a camera showing the shot; null when none.
CsgCamera* FindCameraOfShot(int shotId, CtbDatabase& database);
// The shot a camera shows, or null (a texture id of -1 shows none).
CtbShot* GetShotOfCamera(const CsgCamera& camera, CtbDatabase& database);

class CsgFreeCamEditor {
 public:
  explicit CsgFreeCamEditor(CsgCamera* camera);
  virtual ~CsgFreeCamEditor();

  // The state a drag starts from, kept in a scratch camera, and back.
  void SaveState();
  void RestoreState();

  // Moves the camera along its view by the factor times the saved target distance; the target
  // distance never drops below 0.5.
  void Dolly(double factor);
  // Turns the camera about its own viewing axis (radians).
  void Roll(double angle);
  // Turns the saved camera about the point it looked at: pitch about its own x axis, yaw about the
  // world axis of the class-wide editor setting (radians).
  void Orbit(double yaw, double pitch);

  // Vertical field of view in degrees; the film window keeps the view aspect.
  void SetFieldOfView(double degrees);
  void SetFocalLength(double focalLength, double filmHeight);
  void SetAspect(double aspect);
  // The world length that `value` near-plane units stand for at the far distance.
  double WorldPerUnit(double value) const;
  // Shows the image file on the image plane at the width the film window's height gives it. Nothing
  // changes when the file cannot be read or has no pixels.
  void FitImagePlaneToFile(CsgDrawContext& context, const CtbString& fileName, int textureId);
  // The camera becomes a copy of the source named "<name> (Unlocked)", without image plane; with a
  // shot, its field of view is the shot's.
  void MakeUnlockedCopy(const CsgCamera& source, CtbShot* shot);
  void SetFromShotCamera(const CtbCamera& shotCamera);
  // Turns the camera to look at the point, with `up` (or its own up when zero) kept upright; the
  // target distance becomes the distance to the point. A camera standing on the point first steps
  // back by (5, 5, 5).
  void LookAt(const CtbVect3<double>& target, const CtbVect3<double>& up);
  // Looks at the box's centre from the distance at which twice its largest size fills the view.
  void FrameBox(const CtbBoundingBox& box);
  // Moves along the view to the distance at which a width and a height fill the film window.
  void FitSize(double width, double height);

  const CsgCamera& GetScratchCamera() const { return *scratch_; }

 private:
  CsgCamera* camera_;
  std::unique_ptr<CsgCamera> scratch_;
};

// The rotation angles of a scene camera that looks where a shot camera with the world-to-camera
// rotation looks (the shot's y and z axes point down and forward, the scene camera's up and back).
CtbVect3<double> SceneAnglesOfShotRotation(const CtbMatrix33& rotation);
