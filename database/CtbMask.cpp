#include "database/CtbMask.h"

#include "database/CtbContour.h"
#include "image/CtbImage.h"
#include "image/CtbPixelTypes.h"

CtbImage* CtbMaskContour::GetMaskImage(int frame) {
  CtbImage* image = nullptr;
  int fill = 0;
  if (depth_ == 8) {
    image = new CtbImageT<CtbGrayT<unsigned char>>(width_, height_, true);
    fill = 255;
  } else if (depth_ == 16) {
    image = new CtbImageT<CtbGrayT<unsigned short>>(width_, height_, true);
    fill = 65535;
  } else {
    return nullptr;
  }
  const auto found = frames_.find(frame);
  if (found == frames_.end()) return image;
  for (const auto& [key, contour] : found->second) {
    if (contour == nullptr) continue;
    contour->SetFillValue(fill);
    contour->Rasterize(image, false, nullptr);
  }
  return image;
}

bool CtbMaskContour::IsEmptyAt(int frame) { return frames_[frame].empty(); }

const CtbMaskContour::ContourMap& CtbMaskContour::GetContours(int frame) const {
  static const ContourMap kEmpty;
  const auto found = frames_.find(frame);
  return found == frames_.end() ? kEmpty : found->second;
}
