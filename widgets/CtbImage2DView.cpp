#include "widgets/CtbImage2DView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "image/CtbImage.h"
#include "ui/CtbMemDC.h"

CtbImage2DView::~CtbImage2DView() = default;

void CtbImage2DView::SetImage(const CtbImage* image) {
  m_image = image;
  m_shrunk.reset();
  UpdateViewSize();
  OnImageChanged();
  Invalidate();
}

bool CtbImage2DView::ApplyZoom(bool roundDown) {
  const double half = roundDown ? 0.0 : 0.5;
  const double r = m_requestedZoom;
  const double before = m_effectiveZoom;
  if (r >= 1.0) m_effectiveZoom = std::trunc(r + half);
  else m_effectiveZoom = std::trunc(r * 20.0 + half) * 0.05;
  return m_effectiveZoom != before;
}

void CtbImage2DView::ClampZoom() {
  if (std::isnan(m_effectiveZoom) || m_effectiveZoom < m_minimumZoom) {
    m_requestedZoom = m_effectiveZoom = m_minimumZoom;
  } else if (m_effectiveZoom > m_maximumZoom) {
    m_requestedZoom = m_effectiveZoom = m_maximumZoom;
  }
  if (!m_image) return;
  const int largest = std::max(m_image->GetWidth(), m_image->GetHeight());
  // Measured before the cast to int, which a side beyond the largest integer would not survive.
  if (largest > 0 && std::trunc(largest * m_effectiveZoom) > m_sizeLimit) {
    m_requestedZoom = m_sizeLimit / largest;
    ApplyZoom(true);
    // An image larger than the limit itself gets a quotient of 0: it is shown at the minimum zoom
    // rather than at no size at all.
    if (m_effectiveZoom < m_minimumZoom) m_requestedZoom = m_effectiveZoom = m_minimumZoom;
  }
}

CtbSize CtbImage2DView::GetZoomedSize() const {
  if (!m_image) return CtbSize(0, 0);
  const auto side = [this](int pixels) {
    return static_cast<int>(std::min(std::trunc(pixels * m_effectiveZoom), double(std::numeric_limits<int>::max())));
  };
  return CtbSize(side(m_image->GetWidth()), side(m_image->GetHeight()));
}

void CtbImage2DView::ImageToView(double& x, double& y) const {
  x *= m_effectiveZoom;
  y *= m_effectiveZoom;
}

void CtbImage2DView::ViewToImage(double& x, double& y) const {
  x /= m_effectiveZoom;
  y /= m_effectiveZoom;
}

CtbPoint CtbImage2DView::ScalePoint(const CtbPoint& point) const {
  return CtbPoint(static_cast<int>(point.x * m_effectiveZoom), static_cast<int>(point.y * m_effectiveZoom));
}

CtbSize CtbImage2DView::ContentSize() {
  CtbRect content;
  GetClientRect(content);
  return CtbSize(content.Width(), content.Height());
}

CtbPoint CtbImage2DView::CentringOffset() {
  if (!m_centreWhenSmaller) return CtbPoint(0, 0);
  const CtbSize content = ContentSize();
  const CtbSize zoomed = GetZoomedSize();
  CtbPoint offset(0, 0);
  if (zoomed.cx != 0 && zoomed.cx < content.cx) offset.x = (content.cx - zoomed.cx) / 2;
  if (zoomed.cy != 0 && zoomed.cy < content.cy) offset.y = (content.cy - zoomed.cy) / 2;
  return offset;
}

CtbPoint CtbImage2DView::ClientToContent(const CtbPoint& point) {
  return CtbPane::ClientToContent(point) - CentringOffset();
}

CtbPoint CtbImage2DView::ContentToClient(const CtbPoint& point) {
  return CtbPane::ContentToClient(point + CentringOffset());
}

void CtbImage2DView::UpdateViewSize() {
  const CtbSize zoomed = GetZoomedSize();
  SetViewSize(zoomed.cx, zoomed.cy);
}

void CtbImage2DView::StoreViewCentre() {
  const CtbSize content = ContentSize();
  const CtbPoint middle = ClientToContent(CtbPoint(content.cx / 2, content.cy / 2));
  double x = middle.x, y = middle.y;
  ViewToImage(x, y);
  m_centreX = x;
  m_centreY = y;
}

void CtbImage2DView::CentreOn(double x, double y) {
  ImageToView(x, y);
  const CtbSize content = ContentSize();
  SetScrollPosition(CtbPoint(static_cast<int>(x) - content.cx / 2, static_cast<int>(y) - content.cy / 2));
}

// The steps start from the zoom shown, not from the one asked: a fit rounds its ratio down, and a
// step from an unrounded ratio would round back to the zoom shown (out) or skip one (in).
void CtbImage2DView::ZoomIn() {
  StoreViewCentre();
  m_requestedZoom = m_effectiveZoom + (m_effectiveZoom >= 1.0 ? 1.0 : 0.05);
  ApplyZoom(false);
  ShowZoomAboutCentre();
}

void CtbImage2DView::ZoomOut() {
  StoreViewCentre();
  m_requestedZoom = m_effectiveZoom - (m_effectiveZoom > 1.0 ? 1.0 : 0.05);
  ApplyZoom(false);
  ShowZoomAboutCentre();
}

void CtbImage2DView::ZoomBy(double factor) {
  StoreViewCentre();
  m_requestedZoom *= factor;
  if (!ApplyZoom(false)) return;
  ShowZoomAboutCentre();
}

void CtbImage2DView::ShowZoomAboutCentre() {
  ClampZoom();
  UpdateViewSize();
  CentreOn(m_centreX, m_centreY);
  OnZoomChanged();
  Invalidate();
}

void CtbImage2DView::ZoomToFit() {
  if (!m_image || m_image->GetWidth() < 1 || m_image->GetHeight() < 1) return;
  const CtbSize content = ContentSize();
  const double across = static_cast<double>(content.cx) / m_image->GetWidth();
  const double down = static_cast<double>(content.cy) / m_image->GetHeight();
  m_requestedZoom = std::min(across, down);
  FitRequestedZoom();
}

void CtbImage2DView::ZoomToFitHeight() {
  if (!m_image || m_image->GetWidth() <= 0 || m_image->GetHeight() <= 0) return;
  m_requestedZoom = static_cast<double>(ContentSize().cy) / m_image->GetHeight();
  FitRequestedZoom();
}

void CtbImage2DView::FitRequestedZoom() {
  if (!ApplyZoom(true)) return;
  ClampZoom();
  UpdateViewSize();
  OnZoomChanged();
  Invalidate();
}

void CtbImage2DView::ResetZoom() {
  StoreViewCentre();
  m_requestedZoom = m_effectiveZoom = 1.0;
  UpdateViewSize();
  CentreOn(m_centreX, m_centreY);
  OnZoomChanged();
  Invalidate();
}

void CtbImage2DView::CenterImage() {
  if (!m_image) return;
  UpdateViewSize();
  CentreOn(m_image->GetWidth() / 2, m_image->GetHeight() / 2);
}

void CtbImage2DView::ZoomToRect(const CtbRect& tracked) {
  CtbRect rect = tracked;
  rect.NormalizeRect();
  if (rect.Width() <= 0 || rect.Height() <= 0) return;
  double x = rect.left + rect.Width() / 2, y = rect.top + rect.Height() / 2;
  ViewToImage(x, y);
  m_centreX = x;
  m_centreY = y;
  const CtbSize content = ContentSize();
  m_requestedZoom *= std::min(static_cast<double>(content.cx) / rect.Width(),
                              static_cast<double>(content.cy) / rect.Height());
  if (!ApplyZoom(false)) return;
  ShowZoomAboutCentre();
}

void CtbImage2DView::OnTrackedRect(const CtbRect& rect, CtbToolEvent&) { ZoomToRect(rect); }

bool CtbImage2DView::OnViewCommand(int id) {
  if (id == kCommandZoomToFit) ZoomToFit();
  else if (id == kCommandResetZoom) ResetZoom();
  else return false;
  return true;
}

CtbPoint CtbImage2DView::CentringOrigin() {
  const CtbPoint offset = CentringOffset();
  const CtbPoint scroll = GetScrollPosition();
  return CtbPoint(offset.x != 0 ? -offset.x - scroll.x : 0, offset.y != 0 ? -offset.y - scroll.y : 0);
}

void CtbImage2DView::AttachDC(plat::GdiDC* dc) {
  Ctw2DWidget::AttachDC(dc);
  if (!dc || dc == static_cast<plat::GdiDC*>(GetBuffer()) || !m_centreWhenSmaller) return;
  const CtbPoint offset = CentringOffset();
  const plat::GdiPoint origin = dc->GetWindowOrg();
  dc->SetWindowOrg(offset.x != 0 ? -offset.x : origin.x, offset.y != 0 ? -offset.y : origin.y);
}

int CtbImage2DView::DrawFrame(Ctb2DDraw& draw) {
  // The paint's origin centres a smaller image (AttachDC); the frame is drawn from the window's
  // corner all the same, so that it does not slide down or right with the image.
  const CtbPoint shift = CentringOrigin();
  draw.OffsetOrigin(shift.x, shift.y);
  const int width = Ctw2DWidget::DrawFrame(draw);
  draw.OffsetOrigin(-shift.x, -shift.y);
  return width;
}

void CtbImage2DView::EraseBackground(const CtbRect& rect) {
  const CtbSize zoomed = GetZoomedSize();
  if (zoomed.cx >= rect.Width() && zoomed.cy >= rect.Height()) return;
  const CtbColor back = m_draw.GetBackgroundColor();
  // The parts of the rectangle around the image (0, 0, zoomed width, zoomed height).
  const CtbRect strips[] = {
      CtbRect(rect.left, rect.top, rect.right, std::min(rect.bottom, 0)),
      CtbRect(rect.left, std::max(rect.top, zoomed.cy), rect.right, rect.bottom),
      CtbRect(rect.left, std::max(rect.top, 0), std::min(rect.right, 0), std::min(rect.bottom, zoomed.cy)),
      CtbRect(std::max(rect.left, zoomed.cx), std::max(rect.top, 0), rect.right, std::min(rect.bottom, zoomed.cy)),
  };
  for (const CtbRect& strip : strips) {
    if (strip.Width() > 0 && strip.Height() > 0) m_draw.FillRectColor(strip, back);
  }
}

// A stretch blit zoomed out takes one pixel in several, which paints fine texture as speckles and
// edges as jags: below 1 the view paints, pixel for pixel, a copy shrunk through the image
// library's low-pass. The copy is kept while the zoomed size holds, as panning and the repaints
// of a held zoom button would otherwise make it again and again.
const CtbImage* CtbImage2DView::ShrunkForZoom() {
  const CtbSize zoomed = GetZoomedSize();
  if (!m_image || m_effectiveZoom >= 1.0 || zoomed.cx < 1 || zoomed.cy < 1) {
    m_shrunk.reset();
    return nullptr;
  }
  if (m_shrunk && m_shrunk->GetWidth() == zoomed.cx && m_shrunk->GetHeight() == zoomed.cy) return m_shrunk.get();
  // The old copy goes first, so that two are never held at once.
  m_shrunk.reset();
  std::unique_ptr<CtbImage> copy(m_image->Resample(zoomed.cx, zoomed.cy));
  if (copy && copy->GetWidth() == zoomed.cx && copy->GetHeight() == zoomed.cy) m_shrunk = std::move(copy);
  return m_shrunk.get();
}

void CtbImage2DView::Draw(Ctb2DDraw& draw) {
  if (!m_image) return;
  CtbRect content;
  GetClientRect(content);
  const CtbRect area = ClientToContentRect(this, content);
  // The copy has the zoomed size, so it is blitted at 1 where the image would be stretched.
  if (const CtbImage* shrunk = ShrunkForZoom()) draw.BlitImageScaled(1.0, area, shrunk);
  else draw.BlitImageScaled(m_effectiveZoom, area, m_image);
}
