#pragma once
// One picture of the thumbnail strip: where it stands in the strip (unzoomed strip pixels) and
// the small picture itself, always 32-bit RGBA.
//
// Orientation codes are those of a shot's transformation: 0 as taken, 1 a quarter turn clockwise,
// 2 a quarter turn counter-clockwise, 3 a half turn, 4 flipped left to right, 5 flipped top to
// bottom.
#include <memory>

#include "core/CtbPoint.h"
#include "core/CtbRect.h"

class CtbImage;

class CtbThumbnail {
 public:
  CtbThumbnail();
  CtbThumbnail(const CtbThumbnail&) = delete;
  CtbThumbnail& operator=(const CtbThumbnail&) = delete;
  virtual ~CtbThumbnail();

  void SetRect(int left, int top, int right, int bottom);
  void SetRect(const CtbRect& rect);
  const CtbRect& GetRect() const { return m_rect; }
  const CtbPoint& GetCentre() const { return m_centre; }
  CtbImage* GetImage() const { return m_image.get(); }
  bool HasImage() const { return m_image != nullptr; }
  void FreeImage();
  // Multiplies every coordinate by the factor, truncating.
  void Scale(double factor);
  // Makes the picture from the source (or, without one, shrinks the picture it has) so that its
  // larger side is `size`; a new source's picture then takes the orientation. A float source
  // gives no picture and changes nothing.
  void MakeImage(const CtbImage* source, int size, int orientation);
  // Turns the picture by an orientation code; other codes leave it as it is.
  void ApplyOrientation(int orientation);

 private:
  CtbRect m_rect;
  CtbPoint m_centre;
  std::unique_ptr<CtbImage> m_image;
};
