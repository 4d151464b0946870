#pragma once
// A panorama wrapped on the inside of a cylinder around the eye. The image's width goes once
// around the circle; its height spans the widest field of view, height / width x 360 degrees
// (held below 180, where the projection would have no finite cylinder). The user looks around by
// pan (degrees about the vertical axis) and tilt, and zooms by the vertical field of view, kept
// between 17 degrees and the widest. A pan range other than the full circle (-180 to 180) stops
// the pan at its ends, the view's own width taken into account.
//
// A spin turns the pan by step / 30 degrees on every tick of a 33 ms view timer while the view is
// shown; on a partial range it bounces at the ends, and runs only while the view is narrower than
// the range (a wider view holds the pan at 0).
//
// The scene (64 segments of the cylinder in a display list, their textures loaded once with it) is
// built again at every SetImage, never on a resize; a resize keeps the degrees per pixel.
#include "app/views/CbrevGLViewWarped.h"

class CbrevCylindricalView : public CbrevGLViewWarped {
 public:
  static constexpr float kNarrowestFieldOfView = 17.0f;
  // Below 180 degrees, where the cylinder's half height tan(fov / 2) has no finite value.
  static constexpr float kWidestFieldOfView = 170.0f;
  static constexpr int kSpinTimer = 1;
  static constexpr int kSpinInterval = 1000 / 30;
  static constexpr int kSegments = 64;

  // The full pan range and a spin step of 5 degrees.
  CbrevCylindricalView();
  ~CbrevCylindricalView() override;

  // Stores the image (not owned; null for none), builds the scene and sets the field of view
  // again, which clamps it, the tilt and the pan and redraws.
  void SetImage(CtbImageT<CtbColor>* image);
  bool BuildScene() override;
  // The textures the last scene loaded (64 when no segment had to be cut).
  int GetTextureCount() const { return m_textureCount; }

  float GetFieldOfView() const { return m_fieldOfView; }
  float GetMaximumFieldOfView() const { return m_maximumFieldOfView; }
  float GetTilt() const { return m_tilt; }
  float GetPan() const { return m_pan; }
  double GetHorizontalFieldOfView() const;
  int GetViewportWidth() const { return m_viewportWidth; }
  int GetViewportHeight() const { return m_viewportHeight; }

  void SetFieldOfView(float v);
  void SetTilt(float v);
  // False when the pan stopped at an end of a partial range.
  bool SetPan(float v);
  void SetPanRange(float minimum, float maximum);
  void SetFullPanRange() { SetPanRange(-180.0f, 180.0f); }
  bool IsFullCircle() const { return m_panMinimum == -180.0f && m_panMaximum == 180.0f; }
  float GetPanMinimum() const { return m_panMinimum; }
  float GetPanMaximum() const { return m_panMaximum; }

  // On: the spin timer runs with the step (degrees per 30 ticks); off: it stops (the step stays).
  void SetSpin(bool on, double step);
  bool IsSpinning() const { return m_spinning; }
  double GetSpinStep() const { return m_spinStep; }

  void OnTimer(int id) override;

 protected:
  void SetViewport(int width, int height) override;
  void DrawScene() override;

 private:
  int m_viewportWidth = 0;
  int m_viewportHeight = 0;
  float m_maximumFieldOfView = 0.0f;
  float m_fieldOfView = 0.0f;
  float m_tilt = 0.0f;
  float m_pan = 0.0f;
  float m_panMinimum = -180.0f;
  float m_panMaximum = 180.0f;
  double m_spinStep = 5.0;
  bool m_spinning = false;
  int m_textureCount = 0;
};
