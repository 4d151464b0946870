#include "ui/CtbThumbnail.h"

#include <algorithm>

#include "image/CtbImage.h"

CtbThumbnail::CtbThumbnail() = default;
CtbThumbnail::~CtbThumbnail() = default;

void CtbThumbnail::SetRect(int left, int top, int right, int bottom) { SetRect(CtbRect(left, top, right, bottom)); }

void CtbThumbnail::SetRect(const CtbRect& rect) {
  m_rect = rect;
  m_centre = rect.GetCenter();
}

void CtbThumbnail::FreeImage() { m_image.reset(); }

void CtbThumbnail::Scale(double factor) {
  SetRect(static_cast<int>(m_rect.left * factor), static_cast<int>(m_rect.top * factor),
          static_cast<int>(m_rect.right * factor), static_cast<int>(m_rect.bottom * factor));
}

void CtbThumbnail::MakeImage(const CtbImage* source, int size, int orientation) {
  const bool newSource = source != nullptr;
  if (!source) source = m_image.get();
  if (!source || source->IsEmpty()) return;
  switch (source->GetPixelType()) {
    case kPixelGray8:
    case kPixelGray16:
    case kPixelColor:
    case kPixelColor16:
    case kPixelRGBA:
    case kPixelRGBA16:
      break;
    default:
      return;
  }
  const double scale = static_cast<double>(size) / std::max(source->GetWidth(), source->GetHeight());
  std::unique_ptr<CtbImage> resampled(source->Resample(static_cast<int>(source->GetWidth() * scale),
                                                       static_cast<int>(source->GetHeight() * scale)));
  if (!resampled || resampled->IsEmpty()) return;
  std::unique_ptr<CtbImage> picture;
  if (resampled->GetPixelType() == kPixelRGBA) picture = std::move(resampled);
  else picture = std::make_unique<CtbImageT<CtbRGBA>>(*resampled);
  if (picture->IsEmpty()) return;
  m_image = std::move(picture);
  if (newSource) ApplyOrientation(orientation);
}

void CtbThumbnail::ApplyOrientation(int orientation) {
  if (!m_image) return;
  // Shot orientation to image transform: a quarter turn clockwise, counter-clockwise, a half
  // turn, a left-right mirror. A top-bottom flip has no transform of its own: a copy flipped in
  // place.
  int code;
  switch (orientation) {
    case 1: code = 0; break;
    case 2: code = 2; break;
    case 3: code = 4; break;
    case 4: code = 5; break;
    case 5: code = 6; break;
    default: return;
  }
  std::unique_ptr<CtbImage> turned(m_image->Transform(code));
  if (!turned || turned->IsEmpty()) return;
  if (orientation == 5) turned->FlipVertical();
  m_image = std::move(turned);
}
