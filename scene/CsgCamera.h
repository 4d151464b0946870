#pragma once
// A viewing camera of the project's 3D scene: a field of view and an OpenGL frustum, a point of
// interest along the viewing axis, and optionally an image plane that shows a shot's photograph at a
// fixed distance in front of the camera, warped by the shot's lens distortion.
//
// The camera looks along its local -z axis; its transform places it in the scene. Only the name, the
// field of view, the translation and the rotation are kept in project files; the rest is rebuilt at
// run time. Because SetFieldOfView resets the view (transform included), a reader sets the field of
// view before the translation and rotation.
#include "core/CtbString.h"
#include "core/CtbVect2.h"
#include "geometry/CtbDisto1Camera.h"
#include "scene/CsgTransformed.h"

class CsgCamera : public CsgTransformed {
 public:
  static constexpr double kDefaultFieldOfView = 46.9732;
  static constexpr double kDefaultNear = 0.01;
  static constexpr double kDefaultFar = 5000.0;
  static constexpr double kDefaultTargetDistance = 10.0;
  static constexpr double kDefaultImagePlaneDistance = 2500.0;
  static constexpr int kGridSize = 50;

  CsgCamera();
  ~CsgCamera() override = default;
  // The node part, then every camera field but the distortion grid, which is marked for recomputing.
  CsgCamera& operator=(const CsgCamera& other);

  // Image plane off, default frustum for the field of view, translation (0, 0, 10), no rotation.
  void ResetView();
  CsgCamera& ResetViewAndGet() {
    ResetView();
    return *this;
  }
  // Stores the field of view (degrees), then ResetView.
  void SetFieldOfView(double degrees);
  double GetFieldOfView() const { return fieldOfView_; }

  void SetFrustum(double left, double right, double bottom, double top, double nearPlane, double farPlane);
  void GetFrustum(double& left, double& right, double& bottom, double& top, double& nearPlane,
                  double& farPlane) const;
  double GetNear() const { return nearPlane_; }
  double GetFar() const { return farPlane_; }

  double GetViewAspect() const { return viewAspect_; }
  void SetViewAspect(double aspect) { viewAspect_ = aspect; }
  double GetTargetDistance() const { return targetDistance_; }
  // Places the point of interest a times the world length of the viewing axis ahead of the eye and
  // answers that point in the camera's own space.
  CtbVect3<double> SetTargetDistance(double a);
  // Stores the distance as it is, in local units (the editors keep it in step with the eye).
  void SetTargetDistanceValue(double d) { targetDistance_ = d; }
  CtbVect3<double> GetTargetPoint();
  double GetWorldTargetDistance();

  // The shot's camera with its distortion, and the same without; nothing happens when the key equals
  // the one the models were last built for.
  void SetCameraModel(double key, const CtbDisto1Camera& camera);
  const CtbDisto1Camera& GetDistortedModel() const { return distortedModel_; }
  const CtbDisto1Camera& GetIdealModel() const { return idealModel_; }
  CtbVect2<double> MapDistortedToIdeal(const CtbVect2<double>& p) const;
  CtbVect2<double> MapIdealToDistorted(const CtbVect2<double>& p) const;

  bool IsPositioned() const { return positioned_; }
  void SetPositioned(bool positioned) { positioned_ = positioned; }
  CtbString GetShotName() const { return shotName_; }
  void SetShotName(const CtbString& name) { shotName_ = name; }
  int GetTextureId() const { return textureId_; }
  // The turning axis of the free camera editor, shared by every camera (0 x, 1 y, 2 z).
  static int GetEditorAxis() { return editorAxis_; }
  static void SetEditorAxis(int axis) { editorAxis_ = axis; }

  // Image plane.
  bool HasImagePlane() const { return hasImagePlane_; }
  void SetHasImagePlane(bool value) { hasImagePlane_ = value; }
  void GetImagePlaneRect(double& x0, double& x1, double& y0, double& y1) const;
  void SetImagePlaneRect(double x0, double x1, double y0, double y1);
  double GetImagePlaneDistance() const { return imagePlaneDistance_; }
  void SetImagePlaneDistance(double d) { imagePlaneDistance_ = d; }
  // The pixel size of the shot's image (the image plane's own setter sets it with the plane).
  void SetImageSize(int width, int height) {
    imageWidth_ = width;
    imageHeight_ = height;
  }
  int GetImageWidth() const { return imageWidth_; }
  int GetImageHeight() const { return imageHeight_; }
  const CtbString& GetImageFileName() const { return imageFileName_; }
  // Multiply the four values by distance / near, respectively near / distance.
  void ScaleNearToImagePlane(double& a, double& b, double& c, double& d) const;
  void ScaleImagePlaneToNear(double& a, double& b, double& c, double& d) const;
  // A camera-space point taken along its ray onto the near or the image plane (the point must lie in
  // front of the camera).
  CtbVect3<double> ProjectToNearPlane(const CtbVect3<double>& q) const;
  CtbVect3<double> ProjectToImagePlane(const CtbVect3<double>& q) const;
  // Image pixels to world points on the image plane and back, through the lens distortion.
  CtbVect3<double> ImagePixelToWorld(const CtbVect2<double>& pixel);
  CtbVect2<double> WorldToImagePixel(const CtbVect3<double>& world);
  // As WorldToImagePixel over a region three image sizes wide and high centred on the image.
  CtbVect2<double> WorldToExtendedImagePixel(const CtbVect3<double>& world);
  // Freezes the image-plane corners in world coordinates, or drops them.
  void CacheImagePlaneCorners();
  void ClearImagePlaneCorners() { cornersCached_ = false; }
  bool HasCachedCorners() const { return cornersCached_; }
  const CtbVect3<double>& GetWorldCorner(int i) const { return worldCorners_[i & 3]; }

  // Drawing and picking (inside a pass of the draw context). The camera draws as a small wire body
  // when the context's switches allow it (ShouldDraw) and never through its own view.
  void Draw(CsgDrawContext& context, CsgMaterial* material) override;
  bool PickInRect(const CtbRect* rect, CsgDrawContext& context, const unsigned* mode, void* extra) override;
  bool PickAtPoint(const CtbPoint* point, CsgDrawContext& context, CtbVect3<double>* hit, const unsigned* mode,
                   void* extra) override;
  bool ShouldDraw(const CsgDrawContext& context) const;
  void DrawShape(CsgDrawContext& context);
  // The shot's photograph on the image plane, warped by the distortion grid; the texture is acquired
  // from the image file at the first call (and again when the texture size limit changed).
  void DrawImagePlane(CsgDrawContext& context);
  // Quad strips over the grid between the corner (b, a) at grid (0, 0) and (d, c) at (1, 1), at depth z.
  void DrawImagePlaneMesh(double a, double b, double c, double d, double z);
  // The shot's (or camera's) name in the top left corner of the view, with the port's current font.
  void DrawLabel(CsgDrawContext& context);
  // Sets the image plane's file, rectangle, image size and texture id, releasing the old texture.
  void SetImagePlane(const CtbString& fileName, double x0, double x1, double y0, double y1, int width, int height,
                     int textureId, CsgDrawContext& context);
  // Drops every reference the context's port holds for the image texture.
  void ReleaseImageTexture(CsgDrawContext& context);
  // GL_PROJECTION := a pick region (window pixels, y up) times the camera's projection.
  void SetPickMatrixAtPoint(const CtbPoint& point, int size);
  void SetPickMatrixAtPointInViewport(const CtbPoint& point, const int viewport[4], int size);
  void SetPickMatrixForRect(const CtbRect& rect);
  int GetTextureLimit() const { return textureLimit_; }

  // The glFrustum matrix of the camera's frustum.
  CtbMatrix44 GetProjectionMatrix() const;
  // GL_PROJECTION := projection matrix, GL_MODELVIEW := inverse world matrix (a context must be
  // current).
  void LoadMatrices();
  // A world point to normalised device coordinates (w = 1); a w of 0 leaves x, y, z undivided.
  CtbVect4 ProjectToNormalized(const CtbVect4& v);
  // Normalised device coordinates back to a world point.
  CtbVect4 UnprojectToWorld(const CtbVect4& v);

  // The distortion grid: for grid node (i, j), where the image point (width i/49, height j/49) lands
  // once the distortion is removed, divided by width and height. Recomputed when the model changed.
  bool IsGridDirty() const { return gridDirty_; }
  void ComputeDistortionGrid();
  const CtbVect2<double>& GetGridPoint(int i, int j) const { return distortionGrid_[j][i]; }

 private:
  void LoadPickMatrix(const CtbRect& rect, const int viewport[4]);

  double viewAspect_ = 1.0;
  double targetDistance_ = kDefaultTargetDistance;
  CtbDisto1Camera distortedModel_;
  CtbDisto1Camera idealModel_;
  bool hasImagePlane_ = false;
  // Set together with the image plane; nothing reads it.
  bool imagePlaneSet_ = false;
  CtbString imageFileName_;
  int imageWidth_ = 0;
  int imageHeight_ = 0;
  double imagePlaneDistance_ = kDefaultImagePlaneDistance;
  double imagePlaneRect_[4] = {0, 0, 0, 0};  // x0, x1, y0, y1
  double modelKey_ = 0;
  bool gridDirty_ = true;
  CtbVect2<double> distortionGrid_[kGridSize][kGridSize];
  CtbString shotName_;
  int textureId_ = 0;
  bool positioned_ = false;
  bool cornersCached_ = false;
  CtbVect3<double> worldCorners_[4];
  int textureLimit_ = 0;
  double nearPlane_ = kDefaultNear;
  double farPlane_ = kDefaultFar;
  double frustumLeft_ = 0;
  double frustumRight_ = 0;
  double frustumBottom_ = 0;
  double frustumTop_ = 0;
  double fieldOfView_ = kDefaultFieldOfView;

  static int editorAxis_;
};
