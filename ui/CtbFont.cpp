#include "ui/CtbFont.h"

#include <cstdlib>

#include "platform/GdiFont.h"

namespace {

// -MulDiv(height, 72, dpi): the character height in points, rounded half away from zero.
int HeightToPoints(int height) {
  const int64_t product = int64_t(height) * 72;
  const int64_t half = plat::kScreenDpi / 2;
  const int64_t rounded = product >= 0 ? (product + half) / plat::kScreenDpi : -((-product + half) / plat::kScreenDpi);
  return static_cast<int>(-rounded);
}

void FromStock(plat::GdiStockFont which, CtbString& face, int& size) {
  const plat::GdiLogFont stock = plat::GetStockFont(which);
  face = CtbString(stock.face);
  size = HeightToPoints(stock.height);
}

}  // namespace

CtbFont::CtbFont(int standardKind) {
  switch (standardKind) {
    case 0:
    case 4:
      FromStock(plat::GdiStockFont::kDefaultGui, m_face, m_size);
      break;
    case 1:
      FromStock(plat::GdiStockFont::kDefaultGui, m_face, m_size);
      m_flags = kBold;
      break;
    case 2:
      m_face = "Small Fonts";
      m_size = 7;
      break;
    case 3:
      m_face = "Small Fonts";
      m_size = 7;
      m_flags = kBold;
      break;
    default:
      FromStock(plat::GdiStockFont::kSystem, m_face, m_size);
      break;
  }
}
