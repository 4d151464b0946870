#include "scene/CtbTexturableColor.h"

CtbTexturableColor::CtbTexturableColor(uint32_t rgb) { StoreColor(rgb); }

void CtbTexturableColor::GetRGB(uint8_t out[3]) const {
  out[0] = bgr_[0];
  out[1] = bgr_[1];
  out[2] = bgr_[2];
}

void CtbTexturableColor::SetColor(uint32_t rgb) {
  StoreColor(rgb);
  textured_ = false;
}

void CtbTexturableColor::StoreColor(uint32_t rgb) {
  bgr_[0] = static_cast<uint8_t>(rgb & 0xFF);
  bgr_[1] = static_cast<uint8_t>((rgb >> 8) & 0xFF);
  bgr_[2] = static_cast<uint8_t>((rgb >> 16) & 0xFF);
}
