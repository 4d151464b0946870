#pragma once
// The state of one drawing or picking pass over the scene graph: the camera the view looks through,
// the port it draws into, the viewport size, the pass number, the render mode and the display
// switches that node drawing reads. It lends picking its selection buffer, converts between window
// pixels, normalized device coordinates, world space and the camera's image, and keeps a unit cube
// and a unit circle as display lists of the port's list space.
//
// A few values shared by every context (colours, line widths, point sizes, a texture size limit)
// are class-wide settings.
//
// Window points given as CtbPoint or "window" doubles have y pointing down; "pixel" and "ndc" points
// have y pointing up, as OpenGL counts.
#include <GL/gl.h>

#include <memory>
#include <utility>

#include "core/CtbPoint.h"
#include "geometry/CtbVect3.h"
#include "image/CtbPixelTypes.h"

class CoglPort;
class CsgCamera;

class CsgDrawContext {
 public:
  static constexpr int kSelectBufferSize = 102400;
  static constexpr int kDisplayFlagCount = 10;

  // The camera is not owned.
  explicit CsgDrawContext(CsgCamera* camera);
  CsgDrawContext(const CsgDrawContext&) = delete;
  CsgDrawContext& operator=(const CsgDrawContext&) = delete;
  // Frees the selection buffer; the display lists belong to the list space and stay.
  virtual ~CsgDrawContext();

  void SetViewportSize(int width, int height) {
    viewportWidth_ = width;
    viewportHeight_ = height;
  }
  int GetViewportWidth() const { return viewportWidth_; }
  int GetViewportHeight() const { return viewportHeight_; }
  int GetPickRadius() const { return pickRadius_; }
  void SetPickRadius(int radius) { pickRadius_ = radius; }
  CsgCamera* GetCamera() const { return camera_; }
  void SetCamera(CsgCamera* camera) { camera_ = camera; }
  bool GetKeepArrays() const { return keepArrays_; }
  void SetKeepArrays(bool value) { keepArrays_ = value; }
  bool IsRefreshRequested() const { return refreshRequested_; }
  void SetRefreshRequested(bool value) { refreshRequested_ = value; }
  bool GetRefreshArrays() const { return refreshArrays_; }
  void SetRefreshArrays(bool value) { refreshArrays_ = value; }
  // 0: no depth test and the shade model left alone; 1: flat; 2: smooth, the only mode that blends.
  int GetRenderMode() const { return renderMode_; }
  // Stores the mode; with refresh and auto refresh on, a refresh is requested.
  void SetRenderMode(int mode, bool refresh);
  int GetPassNumber() const { return passNumber_; }
  void SetPassNumber(int pass) {
    if (pass != passNumber_) passNumber_ = pass;
  }
  bool GetDisplayFlagA() const { return displayFlagA_; }
  void SetDisplayFlagA(bool value) { displayFlagA_ = value; }
  // Mesh drawing and picking keep to the faces turned towards the camera.
  bool GetFrontFacesOnly() const { return frontFacesOnly_; }
  void SetFrontFacesOnly(bool value) { frontFacesOnly_ = value; }
  bool GetDisplayFlagB() const { return displayFlagB_; }
  void SetDisplayFlagB(bool value) { displayFlagB_ = value; }
  bool GetTransparency() const { return transparency_; }
  void SetTransparency(bool value) { transparency_ = value; }
  // Alpha (0 to 255) of transparent materials before their own transparency.
  int GetTransparencyAlpha() const { return transparencyAlpha_; }
  void SetTransparencyAlpha(int alpha) { transparencyAlpha_ = alpha; }
  CoglPort* GetPort() const { return port_; }
  void SetPort(CoglPort* port) { port_ = port; }
  // Display flags 1 to 10; other numbers read false and set nothing.
  bool GetDisplayFlag(int number) const;
  void SetDisplayFlag(int number, bool value);
  bool IsAutoRefresh() const { return autoRefresh_; }
  bool IsChanged() const { return changed_; }
  void SetChanged(bool value) { changed_ = value; }

  void RequestRefresh() { refreshRequested_ = true; }
  // Clears auto refresh when bit 0 of the options is set.
  void DisableAutoRefresh(int options);
  // Drawers may reuse the arrays they filled before.
  bool AllowsCachedArrays() const { return keepArrays_ || !refreshArrays_; }
  // Marks the context changed and tells the camera.
  void MarkChanged();

  // Window point to OpenGL pixel point and back: (x, height - y).
  CtbPoint FlipPoint(const CtbPoint& point) const;
  std::pair<double, double> FlipPointD(double x, double y) const;
  // The ray through a pixel: origin on the near plane (x, y, z, w = 1) and unit direction.
  void UnprojectPixel(const CtbPoint& pixel, double origin[4], double direction[3]) const;
  void UnprojectNdc(double x, double y, double origin[4], double direction[3]) const;
  // A world point to pixels (y up), and rounded down.
  std::pair<double, double> ProjectToWindow(const CtbVect3<double>& world) const;
  CtbPoint ProjectToPixel(const CtbVect3<double>& world) const;
  // A window point (y down) onto the camera's near plane, in the camera's own x and y.
  std::pair<double, double> WindowToCameraPlane(const CtbPoint& window) const;
  std::pair<double, double> WindowToCameraPlane(double x, double y) const;
  // A window point (y down) to the pixels of the camera's image, and back (to pixels, y up).
  std::pair<double, double> WindowToImage(const CtbPoint& window) const;
  std::pair<double, double> WindowToImage(double x, double y) const;
  std::pair<double, double> ImageToWindow(double x, double y) const;
  CtbPoint ImageToWindowPoint(double x, double y) const;
  // The world length that n pixels cover at the point, across the view.
  double PixelSizeAt(const CtbVect3<double>& point, int pixels) const;
  // The polygon-offset factor for a mesh at the distance, by the renderer's vendor (read once).
  double GetVendorDepthFactor(double distance);

  int GetSelectBufferSize() const { return kSelectBufferSize; }
  // Allocated (zeroed) on the first call and kept.
  GLuint* GetSelectBuffer();
  // The first and last names of the hit with the smallest minimum depth (the earlier one on a tie).
  // Count 0 leaves the names and answers true; a negative count (overflow) answers false.
  bool NearestHit(int count, GLuint names[2]);
  // The first and last names of every hit, (0, 0) for a hit without names.
  bool ReadHits(int count, GLuint names[][2]);

  // The unit cube (corners at -1 and 1) and the unit circle in z = 0, compiled into display lists at
  // the first call; the cube keeps the form of its first call.
  void DrawUnitCube(bool filled);
  void DrawUnitCircle();
  GLuint GetCubeList() const { return cubeList_; }
  GLuint GetCircleList() const { return circleList_; }

  // Class-wide values.
  static CtbColor GetColor1() { return shared_.color1; }
  static void SetColor1(CtbColor c) { shared_.color1 = c; }
  static CtbColor GetColor2() { return shared_.color2; }
  static void SetColor2(CtbColor c) { shared_.color2 = c; }
  static CtbColor GetColor3() { return shared_.color3; }
  static void SetColor3(CtbColor c) { shared_.color3 = c; }
  static CtbColor GetSelectionColor() { return shared_.selectionColor; }
  static void SetSelectionColor(CtbColor c) { shared_.selectionColor = c; }
  static CtbColor GetColor5() { return shared_.color5; }
  static void SetColor5(CtbColor c) { shared_.color5 = c; }
  static float GetDefaultLineWidth() { return shared_.defaultLineWidth; }
  static void SetDefaultLineWidth(float w) { shared_.defaultLineWidth = w; }
  static float GetWideLineWidth() { return shared_.wideLineWidth; }
  static void SetWideLineWidth(float w) { shared_.wideLineWidth = w; }
  static float GetNormalPointSize() { return shared_.normalPointSize; }
  static void SetNormalPointSize(float s) { shared_.normalPointSize = s; }
  static float GetLargePointSize() { return shared_.largePointSize; }
  static void SetLargePointSize(float s) { shared_.largePointSize = s; }
  static int GetTextureSizeLimit() { return shared_.textureSizeLimit; }
  static void SetTextureSizeLimit(int limit) { shared_.textureSizeLimit = limit; }
  static int GetSpareNumber() { return shared_.spareNumber; }
  static void SetSpareNumber(int n) { shared_.spareNumber = n; }
  static int GetLabelNumber() { return shared_.labelNumber; }
  static void SetLabelNumber(int n) { shared_.labelNumber = n; }
  static bool GetSpareSwitch() { return shared_.spareSwitch; }
  static void SetSpareSwitch(bool b) { shared_.spareSwitch = b; }
  static double GetLocatorScale() { return shared_.locatorScale; }
  static void SetLocatorScale(double s) { shared_.locatorScale = s; }

  // The class-wide values as they start.
  struct SharedValues {
    CtbColor color1{200, 200, 200};
    CtbColor color2{150, 255, 150};
    CtbColor color3{0, 255, 128};
    CtbColor selectionColor{255, 128, 64};
    CtbColor color5{200, 200, 200};
    float defaultLineWidth = 1.2f;
    float wideLineWidth = 2.4f;
    float normalPointSize = 4.0f;
    float largePointSize = 8.0f;
    int textureSizeLimit = 4096;
    int spareNumber = 2;
    int labelNumber = 2;
    bool spareSwitch = false;
    double locatorScale = 1.0;
  };
  static void ResetSharedValues() { shared_ = SharedValues(); }

 protected:
  // The renderer's vendor text; the port's context is current. Null when OpenGL has none.
  virtual const char* ReadVendorString();

 private:
  static SharedValues shared_;

  int viewportWidth_ = 0;
  int viewportHeight_ = 0;
  GLuint circleList_ = 0;
  GLuint cubeList_ = 0;
  int pickRadius_ = 0;
  CsgCamera* camera_;
  std::unique_ptr<GLuint[]> selectBuffer_;
  bool keepArrays_ = false;
  bool refreshRequested_ = true;
  bool refreshArrays_ = true;
  int renderMode_ = 2;
  int passNumber_ = 0;
  bool displayFlagA_ = true;
  bool frontFacesOnly_ = true;
  bool displayFlagB_ = false;
  bool transparency_ = false;
  int transparencyAlpha_ = 200;
  CoglPort* port_ = nullptr;
  bool displayFlags_[kDisplayFlagCount] = {true, true, true, true, true, true, true, false, false, false};
  bool autoRefresh_ = true;
  bool changed_ = false;
  bool vendorTested_ = false;
  bool vendorIsNvidia_ = false;
  bool vendorIsAti_ = false;
};
