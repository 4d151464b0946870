#pragma once
// A zoomable, scrollable view of one image. The requested zoom is kept as asked; the zoom drawn
// (the effective zoom) is quantised from it: whole steps at 1 and above, steps of 0.05 below, and
// held between the minimum (0.05) and maximum (64) zoom and under the size limit, the largest
// zoomed side the drawing layer takes. An image smaller than the view is shown in its middle.
//
// The view never owns its image: the caller keeps it alive while the view shows it, and sets
// another (or none) before deleting it.
#include <memory>

#include "widgets/Ctw2DWidget.h"

class CtbImage;

class CtbImage2DView : public Ctw2DWidget {
 public:
  // The largest zoomed side: the drawing layer's coordinates are 32-bit, so only the largest
  // integer bounds it (the zoom limits come first for any image of a sensible size).
  static constexpr int kDefaultSizeLimit = 2147483647;
  // Commands the view answers.
  enum : int { kCommandZoomToFit = 0, kCommandResetZoom = 1 };

  CtbImage2DView() = default;
  ~CtbImage2DView() override;

  // Stores the image (null for none) and updates the view size; the zoom does not change. A zoom
  // below 1 paints a copy of the image's pixels: another picture is set again, not painted over.
  void SetImage(const CtbImage* image);
  virtual const CtbImage* GetImage() const { return m_image; }
  // Turns the requested zoom into the effective zoom (rounded, or rounded down); true when the
  // effective zoom changed.
  virtual bool ApplyZoom(bool roundDown);
  // Hooks for views that follow the zoom.
  virtual void OnZoomChanged() {}
  virtual void OnImageChanged() {}

  void ZoomIn();
  void ZoomOut();
  void ZoomBy(double factor);
  void ZoomToFit();
  void ZoomToFitHeight();
  void ResetZoom();
  void CenterImage();
  // Zooms so that the rectangle (content coordinates) fills the view, centred on its middle.
  void ZoomToRect(const CtbRect& rect);

  CtbSize GetZoomedSize() const;
  void ImageToView(double& x, double& y) const;
  void ViewToImage(double& x, double& y) const;
  // A point multiplied by the zoom.
  CtbPoint ScalePoint(const CtbPoint& point) const;

  double GetRequestedZoom() const { return m_requestedZoom; }
  double GetZoom() const { return m_effectiveZoom; }
  double GetMinimumZoom() const { return m_minimumZoom; }
  double GetMaximumZoom() const { return m_maximumZoom; }
  void SetZoomLimits(double minimum, double maximum) {
    m_minimumZoom = minimum;
    m_maximumZoom = maximum;
  }
  void SetCentreWhenSmaller(bool on) { m_centreWhenSmaller = on; }
  bool IsCentredWhenSmaller() const { return m_centreWhenSmaller; }
  int GetSizeLimit() const { return m_sizeLimit; }
  void SetSizeLimit(int limit) { m_sizeLimit = limit; }
  void GetViewCentre(double& x, double& y) const {
    x = m_centreX;
    y = m_centreY;
  }

  // Commands 0 (fit) and 1 (actual size), always enabled; others are refused.
  bool OnViewCommand(int id);
  bool IsViewCommandEnabled(int id) const { return id == kCommandZoomToFit || id == kCommandResetZoom; }

  // Client to content coordinates, less the offset of an image centred in the view.
  CtbPoint ClientToContent(const CtbPoint& point) override;
  CtbPoint ContentToClient(const CtbPoint& point) override;
  // A rubber band drawn in the view zooms into it.
  void OnTrackedRect(const CtbRect& rect, CtbToolEvent& event) override;

  // Drawing: the origin moves to centre a smaller image; the background is erased only around the
  // image; the image is drawn where the update needs it.
  void AttachDC(plat::GdiDC* dc) override;
  // The frame hugs the window's edges whatever origin centres the image.
  int DrawFrame(Ctb2DDraw& draw) override;
  void EraseBackground(const CtbRect& rect) override;
  void Draw(Ctb2DDraw& draw) override;
  // What a zoom below 1 paints: the image shrunk to the zoomed size, made at the paint after the
  // image or the zoomed size changed; null at 1 and above, and before such a paint.
  const CtbImage* GetShrunkImage() const { return m_shrunk.get(); }
  void OnAfterAttach() override {}
  void OnResize(int, int) override {}

 protected:
  // For views that replace ApplyZoom: the zoom drawn.
  void SetEffectiveZoom(double zoom) { m_effectiveZoom = zoom; }

 private:
  // Holds the zoom between the limits; with an image, keeps the zoomed size under the size limit.
  void ClampZoom();
  // Applies a zoom a fit asked for and shows the image at it, when it changed.
  void FitRequestedZoom();
  void UpdateViewSize();
  void StoreViewCentre();
  // Clamps the applied zoom, sizes the view to it and shows it about the stored centre.
  void ShowZoomAboutCentre();
  void CentreOn(double x, double y);
  // The offset of an image smaller than the content rectangle, per axis (0 when not centred).
  CtbPoint CentringOffset();
  // What the window origin of a paint adds to the scroll position, per axis: the centring offset
  // takes the scroll position's place where the image is centred.
  CtbPoint CentringOrigin();
  CtbSize ContentSize();
  // The shrunk copy for the zoom shown (made when missing or of another size); null when the
  // zoom does not shrink or the copy cannot be made.
  const CtbImage* ShrunkForZoom();

  const CtbImage* m_image = nullptr;
  // The one copy held, never larger than the zoomed size.
  std::unique_ptr<CtbImage> m_shrunk;
  double m_requestedZoom = 1.0;
  double m_effectiveZoom = 1.0;
  double m_minimumZoom = 0.05;
  double m_maximumZoom = 64.0;
  bool m_centreWhenSmaller = true;
  // The image point at the middle of the view, kept across zoom changes.
  double m_centreX = 0.0;
  double m_centreY = 0.0;
  int m_sizeLimit = kDefaultSizeLimit;
};
