/*
 * Turns view actions into a new transform, frustum and image-plane rectangle for a camera that the
 * editors borrow by pointer. Two scales meet here: the film window is measured on the near plane
 * and the image window on the image plane, and they differ by the factor distance / near, so code
 * that compares them converts first. On the shot side, ComputeShotFieldOfView writes the image
 * window and SetFilmWindow later reads it as the limit for each crop. On the free side, Dolly and
 * Orbit compute from the scratch camera, so SaveState has to come before them. Each editor also
 * borrows the other: a shot's field of view is applied through the free editor, and an unlocked
 * copy gets its angle from the shot editor.
 */
#include "scene/CsgCameraEditors.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/CtbString.h"
#include "database/CtbCamera.h"
#include "database/CtbDatabase.h"
#include "database/CtbShot.h"
#include "geometry/CtbMatrix33.h"
#include "geometry/CtbQuaternion.h"
#include "geometry/Rotations.h"
#include "image/CtbImage.h"
#include "image/io/CtbImageLoaderRegistry.h"
#include "scene/CsgCamera.h"
#include "scene/CtbBoundingBox.h"

namespace {

constexpr double kRadiansToDegrees = 57.29577951308232;
constexpr double kDegreesToRadians = 1.0 / kRadiansToDegrees;
// A dolly never brings the point of interest nearer than this.
constexpr double kMinimumTargetDistance = 0.5;
// The smallest half size of a film window framed round a box.
constexpr double kMinimumFrameHalfSize = 0.0001;

double Length(const CtbVect3<double>& v) { return std::sqrt(v.Dot(v)); }

// A zero vector comes back unchanged, which avoids a division by zero; callers therefore cannot
// count on unit length for coinciding points.
CtbVect3<double> Normalized(const CtbVect3<double>& v) {
  const double length = Length(v);
  return length > 0 ? v / length : v;
}

// The Euler angles (in the node transform's order) of the turn by `angle` about a world axis.
CtbVect3<double> AnglesOfTurn(const CtbVect3<double>& axis, double angle) {
  return MatrixToEulerZYX(QuaternionToMatrix(QuaternionFromAxisAngle(axis, angle)));
}

// The local -z axis in world space, normalised again so that step lengths along it are world
// lengths even if the transform changes lengths.
CtbVect3<double> ViewingDirection(CsgCamera& camera) {
  return Normalized(camera.LocalToWorldDirection(CtbVect3<double>(0, 0, -1)));
}

// The four sides lie on the near plane, so a side divided by nearPlane is the tangent of its angle
// from the viewing axis.
struct Frustum {
  double left, right, bottom, top, nearPlane, farPlane;
};

Frustum FrustumOf(const CsgCamera& camera) {
  Frustum f{};
  camera.GetFrustum(f.left, f.right, f.bottom, f.top, f.nearPlane, f.farPlane);
  return f;
}

}  // namespace

// Worked case: an identity shot rotation gives flipped = diag(1, -1, -1), a half turn about x. The
// scene camera's -z axis then points along world +z and its up axis along world -y, just as the
// shot's forward and down axes require.
CtbVect3<double> SceneAnglesOfShotRotation(const CtbMatrix33& rotation) {
  // The shot's rotation takes world directions into its camera frame (x right, y down, z forward);
  // the scene camera's axes are x right, y up, z back, so the scene camera's turn is the transposed
  // rotation followed by the half turn about x. Its transpose, flip(R), is decomposed the transposed
  // way, whose negated angles then give the turn itself.
  const CtbMatrix33 flipped(rotation(0, 0), rotation(0, 1), rotation(0, 2),     //
                            -rotation(1, 0), -rotation(1, 1), -rotation(1, 2),  //
                            -rotation(2, 0), -rotation(2, 1), -rotation(2, 2));
  return -MatrixTransposeToEulerXYZ(flipped.Transpose());
}

// ---------------------------------------------------------------------------------------------------
// Shot camera editor

int CsgShotCamEditor::GetShownShotId() const { return camera_->GetTextureId(); }

bool CsgShotCamEditor::IsImagePlaneShown() const { return camera_->HasImagePlane(); }

// The field of view goes through the free editor, which changes only the frustum. The camera's own
// SetFieldOfView would reset the view and lose the translation and rotation set just before.
void CsgShotCamEditor::SetFromShot(CtbShot& shot) {
  const CtbCamera& shotCamera = shot.GetCamera();
  const CtbVect3<double> centre = shotCamera.GetFirstCentre();
  camera_->GetTransform().SetTranslation(centre);
  camera_->GetTransform().SetRotation(SceneAnglesOfShotRotation(shotCamera.GetFirstRotation()));
  CsgFreeCamEditor(camera_).SetFieldOfView(ComputeShotFieldOfView(shot));
  // A centre of exactly (0, 0, 0) counts as not positioned.
  camera_->SetPositioned(!(centre == CtbVect3<double>(0, 0, 0)));
  CtbDisto1Camera model;
  shotCamera.GetDisto1Camera(model, CtbCamera::kFirstFrame);
  camera_->SetCameraModel(shotCamera.GetFirstDistortion(), model);
  camera_->SetShotName(shot.GetName());
}

void CsgShotCamEditor::ShowShot(CsgDrawContext& context, CtbShot& shot) {
  SetFromShot(shot);
  // The image window that SetFromShot computed, at the image-plane distance and with the image's
  // proportions (the frustum's sides lie on the near plane and keep the view's aspect).
  double x0, x1, y0, y1;
  camera_->GetImagePlaneRect(x0, x1, y0, y1);
  // The shot's id serves as the texture id, and that is the link GetShownShotId, FindCameraOfShot
  // and GetShotOfCamera follow back to the shot.
  camera_->SetImagePlane(shot.GetImageFile(), x0, x1, y0, y1, shot.GetWidth(), shot.GetHeight(), shot.id, context);
}

double CsgShotCamEditor::ComputeShotFieldOfView(CtbShot& shot) {
  const CtbCamera& shotCamera = shot.GetCamera();
  const double a = shotCamera.GetFirstAspect();
  const double f = shotCamera.GetFirstFocal();
  double w = shot.GetWidth();
  double h = shot.GetHeight();
  // The size of a loaded image takes precedence over the size recorded in the shot.
  if (const CtbImage* image = shot.GetImage(CtbShot::kFirstFrame); image != nullptr && !image->IsEmpty()) {
    w = image->GetWidth();
    h = image->GetHeight();
  }
  // Written as a negated conjunction so that a NaN also takes the fallback.
  if (!(a > 0 && f > 0 && w > 0 && h > 0)) {
    const Frustum current = FrustumOf(*camera_);
    return 2 * std::atan((current.top - current.bottom) / 2 / current.nearPlane) * kRadiansToDegrees;
  }
  // Half the image height, divided by the pixel aspect and the focal length, is the tangent of the
  // half angle. With w = 3000, h = 2000, a = 1, f = 2000 and a distance of 2500, the tangent is
  // 0.5, e is 1250, halfWidth is 1875 and the result is about 53.13 degrees.
  const double theta = std::atan(h / a * 0.5 / f);
  const double e = camera_->GetImagePlaneDistance() * std::tan(theta);
  const double halfWidth = e * (w / h) * a;
  camera_->SetImagePlaneRect(-halfWidth, halfWidth, -e, e);
  return 2 * theta * kRadiansToDegrees;
}

// Left and right only supply the horizontal centre; the width always follows from the final height
// and the view aspect. The image window must already have a height, because it bounds the result.
void CsgShotCamEditor::SetFilmWindow(double left, double right, double bottom, double top) {
  double x0, x1, y0, y1;
  camera_->GetImagePlaneRect(x0, x1, y0, y1);
  camera_->ScaleImagePlaneToNear(x0, x1, y0, y1);

  // Vertical: the overflow at either end moves the window back; a window taller than the image is
  // cut to it.
  const double overflow = std::max({y0 - bottom, top - y1, 0.0});
  // With an image from -1 to 1 and a request from -1.5 to 0.5, overflow is 0.5, so b = max(-1, -2)
  // = -1 and t = min(1, 1) = 1: the window moved up and kept its height of 2.
  const double b = std::max(y0, bottom - overflow);
  const double t = std::min(y1, top + overflow);

  const double halfWidth = camera_->GetViewAspect() * (t - b) / 2;
  const double cx = (left + right) / 2;
  double l = cx - halfWidth;
  double r = cx + halfWidth;
  double start = x0, end = x1;
  // A window wider than the image cannot fit inside it, so the limits become the window's own
  // width about the axis. The two clamps below then centre it at x = 0, with margins beside the
  // image.
  if (2 * halfWidth > x1 - x0) {
    start = -halfWidth;
    end = halfWidth;
  }
  if (l < start) {
    l = start;
    r = start + 2 * halfWidth;
  }
  if (r > end) {
    r = end;
    l = end - 2 * halfWidth;
  }
  const Frustum current = FrustumOf(*camera_);
  camera_->SetFrustum(l, r, b, t, current.nearPlane, current.farPlane);
}

// The aspect is stored first because SetFilmWindow reads it to derive the new width.
void CsgShotCamEditor::SetAspectAndRefit(double aspect) {
  camera_->SetViewAspect(aspect);
  const Frustum current = FrustumOf(*camera_);
  SetFilmWindow(current.left, current.right, current.bottom, current.top);
}

void CsgShotCamEditor::CentreFilmWindowOn(double x, double y) {
  Frustum w = FrustumOf(*camera_);
  // The half sizes are taken at image-plane scale to match x and y, then the moved window is
  // scaled back. With near 0.01 and distance 2500 the factor is 250000, so a half width of 0.005
  // becomes 1250.
  camera_->ScaleNearToImagePlane(w.left, w.right, w.bottom, w.top);
  const double halfWidth = (w.right - w.left) / 2;
  const double halfHeight = (w.top - w.bottom) / 2;
  double l = x - halfWidth, r = x + halfWidth, b = y - halfHeight, t = y + halfHeight;
  camera_->ScaleImagePlaneToNear(l, r, b, t);
  SetFilmWindow(l, r, b, t);
}

// Asks for the whole image: the height becomes the image's, while the width still follows the view
// aspect and may be smaller or larger than the image.
void CsgShotCamEditor::ResetFilmWindow() {
  double x0, x1, y0, y1;
  camera_->GetImagePlaneRect(x0, x1, y0, y1);
  camera_->ScaleImagePlaneToNear(x0, x1, y0, y1);
  SetFilmWindow(x0, x1, y0, y1);
}

// Only the film window changes; the camera stays where the shot was taken. The box's centre and
// ends must lie in front of the camera for the projection to hold.
void CsgShotCamEditor::FrameBox(const CtbBoundingBox& box) {
  // On the near plane, where the film window lies.
  const auto onNearPlane = [this](const CtbVect3<double>& world) {
    return camera_->ProjectToNearPlane(camera_->WorldToLocalPoint(world));
  };
  const CtbVect3<double> corner = onNearPlane(box.centre);
  const CtbVect3<double> ends[3] = {onNearPlane(box.centre + CtbVect3<double>(box.size.x, 0, 0)),
                                    onNearPlane(box.centre + CtbVect3<double>(0, box.size.y, 0)),
                                    onNearPlane(box.centre + CtbVect3<double>(0, 0, box.size.z))};
  // Starting from a small minimum keeps the window's height above zero when all ends project onto
  // the centre.
  double v = kMinimumFrameHalfSize;
  for (const CtbVect3<double>& p : ends) v = std::max(v, std::hypot(p.x - corner.x, p.y - corner.y));
  SetFilmWindow(corner.x - v, corner.x + v, corner.y - v, corner.y + v);
}

CsgCamera* FindCameraOfShot(int shotId, CtbDatabase& database) {
  for (auto it = database.GetEntityIterator(); !it.IsDone(); it.Next()) {
    // Entities of other kinds give a null cast and are skipped.
    auto* camera = dynamic_cast<CsgCamera*>(it.Current());
    if (camera != nullptr && camera->GetTextureId() == shotId) return camera;
  }
  return nullptr;
}

CtbShot* GetShotOfCamera(const CsgCamera& camera, CtbDatabase& database) {
  if (camera.GetTextureId() == -1) return nullptr;
  return database.GetShot(camera.GetTextureId());
}

// ---------------------------------------------------------------------------------------------------
// Free camera editor

CsgFreeCamEditor::CsgFreeCamEditor(CsgCamera* camera) : camera_(camera), scratch_(std::make_unique<CsgCamera>()) {}

// Defined here, where CsgCamera is a complete type, because the header only declares it and
// unique_ptr needs the full type to delete it.
CsgFreeCamEditor::~CsgFreeCamEditor() = default;

// Until this is called the scratch camera is a newly built one, not a copy of the edited camera,
// so Dolly and Orbit would start from the wrong place.
void CsgFreeCamEditor::SaveState() { *scratch_ = *camera_; }

void CsgFreeCamEditor::RestoreState() { *camera_ = *scratch_; }

void CsgFreeCamEditor::Dolly(double factor) {
  const double d = scratch_->GetTargetDistance();
  double step = d * factor;
  if (d + step < kMinimumTargetDistance) step = kMinimumTargetDistance - d;
  const CtbVect3<double> v = ViewingDirection(*camera_);
  camera_->GetTransform().SetTranslation(scratch_->GetTransform().GetTranslation() - v * step);
  camera_->SetTargetDistanceValue(d + step);
}

// This turns the camera's current rotation and does not read the scratch camera, so successive
// calls accumulate. The pivot goes back to the eye first, since Orbit leaves it at the point of
// interest.
void CsgFreeCamEditor::Roll(double angle) {
  camera_->GetTransform().SetRotatePivot(CtbVect3<double>(0, 0, 0));
  camera_->GetTransform().RotateBy(AnglesOfTurn(ViewingDirection(*camera_), angle));
}

// The angles are totals since SaveState: the saved rotation is put back before the turns, so yaw
// 0.1 followed by yaw 0.2 ends at 0.2. Pitch is applied before yaw because its axis was taken from
// the saved orientation, which a yaw would already have turned away. An editor axis other than 0
// or 2 means y.
void CsgFreeCamEditor::Orbit(double yaw, double pitch) {
  const CtbVect3<double> focus = scratch_->WorldToLocalPoint(scratch_->GetTargetPoint());
  camera_->GetTransform().SetRotatePivot(focus);
  const CtbVect3<double> pitchAngles = AnglesOfTurn(scratch_->LocalToWorldDirection(CtbVect3<double>(1, 0, 0)), pitch);
  CtbVect3<double> axis(0, 1, 0);
  if (CsgCamera::GetEditorAxis() == 0) axis = CtbVect3<double>(1, 0, 0);
  if (CsgCamera::GetEditorAxis() == 2) axis = CtbVect3<double>(0, 0, 1);
  const CtbVect3<double> yawAngles = AnglesOfTurn(axis, yaw);
  camera_->GetTransform().SetRotation(scratch_->GetTransform().GetRotation());
  camera_->GetTransform().RotateBy(pitchAngles);
  camera_->GetTransform().RotateBy(yawAngles);
}

void CsgFreeCamEditor::SetFieldOfView(double degrees) {
  const Frustum current = FrustumOf(*camera_);
  const double t = std::tan(degrees * kDegreesToRadians / 2) * current.nearPlane;
  const double aspect = camera_->GetViewAspect();
  camera_->SetFrustum(-aspect * t, aspect * t, -t, t, current.nearPlane, current.farPlane);
}

void CsgFreeCamEditor::SetFocalLength(double focalLength, double filmHeight) {
  const Frustum current = FrustumOf(*camera_);
  // Focal length and film height must share a unit, which cancels out: 50 and 24 give a half-angle
  // tangent of 0.24. The focal length must not be zero.
  const double t = current.nearPlane * filmHeight / (2 * focalLength);
  const double aspect = camera_->GetViewAspect();
  camera_->SetFrustum(-aspect * t, aspect * t, -t, t, current.nearPlane, current.farPlane);
}

void CsgFreeCamEditor::SetAspect(double aspect) {
  camera_->SetViewAspect(aspect);
  const Frustum current = FrustumOf(*camera_);
  // The height is kept and the sides are the bottom and top scaled by the aspect, so the width is
  // the aspect times the height.
  camera_->SetFrustum(aspect * current.bottom, aspect * current.top, current.bottom, current.top, current.nearPlane,
                      current.farPlane);
}

double CsgFreeCamEditor::WorldPerUnit(double value) const {
  const Frustum current = FrustumOf(*camera_);
  return current.farPlane * value / std::fabs(current.top - current.bottom);
}

void CsgFreeCamEditor::FitImagePlaneToFile(CsgDrawContext& context, const CtbString& fileName, int textureId) {
  CtbImageLoaderRegistry registry;
  const std::unique_ptr<CtbImage> image(registry.Load(fileName.ToMultiByte()));
  if (!image) return;
  const int w = image->GetWidth();
  const int h = image->GetHeight();
  if (w <= 0 || h <= 0) return;
  const Frustum current = FrustumOf(*camera_);
  // The film window's top edge carried out to the image plane gives the image's half height. Top
  // 0.005, near 0.01 and distance 2500 give 1250, and a 3000 by 2000 image then gets a half width
  // of 1875.
  const double e = current.top * camera_->GetImagePlaneDistance() / current.nearPlane;
  const double halfWidth = e * w / h;
  camera_->SetImagePlane(fileName, -halfWidth, halfWidth, -e, e, w, h, textureId, context);
}

void CsgFreeCamEditor::MakeUnlockedCopy(const CsgCamera& source, CtbShot* shot) {
  *camera_ = source;
  const CtbString name = source.GetName();
  if (shot != nullptr) {
    // This also rewrites the copy's image window and recentres its film window, so a crop made in
    // the source is not carried over.
    SetFieldOfView(CsgShotCamEditor(camera_).ComputeShotFieldOfView(*shot));
    camera_->SetHasImagePlane(false);
  }
  camera_->SetName(name + CtbString(" (Unlocked)"));
}

// Takes over place and direction only; frustum, lens model and name stay as they are.
void CsgFreeCamEditor::SetFromShotCamera(const CtbCamera& shotCamera) {
  camera_->GetTransform().SetTranslation(shotCamera.GetFirstCentre());
  camera_->GetTransform().SetRotation(SceneAnglesOfShotRotation(shotCamera.GetFirstRotation()));
}

void CsgFreeCamEditor::LookAt(const CtbVect3<double>& target, const CtbVect3<double>& up) {
  // A target exactly at the eye gives no direction to look in, so the camera moves off it before
  // the eye is read.
  if (camera_->WorldToLocalPoint(target) == CtbVect3<double>(0, 0, 0)) {
    camera_->GetTransform().Translate(CtbVect3<double>(5, 5, 5));
  }
  const CtbVect3<double> eye = camera_->LocalToWorldPoint(CtbVect3<double>(0, 0, 0));
  const CtbVect3<double> toTarget = target - eye;
  const double distance = Length(toTarget);
  // This is the camera's +z axis, which points from the target back to the eye because the camera
  // looks along -z. With the eye at (0, 0, 10), the target at the origin and y up, side, trueUp
  // and forward are the x, y and z axes and all angles are 0.
  const CtbVect3<double> forward = -Normalized(toTarget);
  const CtbVect3<double> upward =
      up == CtbVect3<double>(0, 0, 0) ? camera_->LocalToWorldDirection(CtbVect3<double>(0, 1, 0)) : up;
  // The up vector must not be parallel to the line of sight, or this cross product vanishes and no
  // side direction remains.
  const CtbVect3<double> side = Normalized(upward.Cross(forward));
  const CtbVect3<double> trueUp = Normalized(forward.Cross(side));
  // The rows side, up and forward are the transposed turn; its angles in the transform's order. With
  // the side along z (a target level with the eye in z) the first and last turns share their axis:
  // the last is 0 and the first carries the whole turn.
  const CtbMatrix33 m = CtbMatrix33::FromRows(side, trueUp, forward);
  // The cosine of the middle angle. Near 0, the elements the general case uses for the first and
  // last angles are all near 0 too, so their arc tangents would be meaningless.
  const double level = std::sqrt(m(0, 0) * m(0, 0) + m(0, 1) * m(0, 1));
  const CtbVect3<double> angles =
      level <= kGimbalThreshold
          ? CtbVect3<double>(std::atan2(-m(2, 1), m(1, 1)), std::atan2(-m(0, 2), level), 0)
          : CtbVect3<double>(std::atan2(m(1, 2), m(2, 2)), std::atan2(-m(0, 2), level), std::atan2(m(0, 1), m(0, 0)));
  // With the pivot at the eye, the new rotation leaves the eye where the distance was measured.
  camera_->GetTransform().SetRotatePivot(CtbVect3<double>(0, 0, 0));
  camera_->GetTransform().SetRotation(angles);
  camera_->SetTargetDistanceValue(distance);
}

// LookAt has to run first: FitSize moves along the new viewing direction and starts from the
// target distance LookAt stored.
void CsgFreeCamEditor::FrameBox(const CtbBoundingBox& box) {
  LookAt(box.centre, CtbVect3<double>(0, 0, 0));
  const double largest = std::max({box.size.x, box.size.y, box.size.z});
  FitSize(2 * largest, 2 * largest);
}

void CsgFreeCamEditor::FitSize(double width, double height) {
  const Frustum f = FrustumOf(*camera_);
  // Each term is the distance at which half the size meets the window's half-angle tangent, and
  // the larger one lets both fit. For 6 by 6 with tangents 0.5 vertically and 0.75 horizontally
  // these are 6 and 4, so s = 6; from a target distance of 10 the camera moves 4 forward.
  const double s = std::max(std::fabs(height / 2 / ((f.top - f.bottom) / 2 / f.nearPlane)),
                            std::fabs(width / 2 / ((f.right - f.left) / 2 / f.nearPlane)));
  const double d = camera_->GetTargetDistance();
  camera_->GetTransform().Translate(ViewingDirection(*camera_) * (d - s));
  camera_->SetTargetDistanceValue(s);
}
