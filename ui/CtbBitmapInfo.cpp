#include "ui/CtbBitmapInfo.h"

#include <new>

#include "ui/CtbBitmap.h"
#include "ui/CtbBitmapList.h"
#include "ui/ClfLookAndFeel.h"

CtbBitmapInfo::CtbBitmapInfo(int resourceId, int cells, int cell, int maskId)
    : m_cell(cell), m_resourceId(resourceId), m_cells(cells), m_maskId(maskId) {}

CtbBitmapInfo::CtbBitmapInfo(int resourceId, const CtbColor& colorKey, int cells, int cell)
    : m_cell(cell), m_resourceId(resourceId), m_cells(cells), m_transparent(true), m_colorKey(colorKey) {}

CtbBitmapInfo::CtbBitmapInfo(int resourceId, const CtbString& file, const CtbColor& colorKey, int cells,
                             int cell)
    : m_cell(cell), m_resourceId(resourceId), m_cells(cells), m_transparent(true), m_fileName(file),
      m_colorKey(colorKey) {}

CtbBitmapInfo::CtbBitmapInfo(int resourceId, const CtbString& file, int cells, int cell)
    : m_cell(cell), m_resourceId(resourceId), m_cells(cells), m_fileName(file) {}

bool CtbBitmapInfo::operator==(const CtbBitmapInfo& o) const {
  return m_cell == o.m_cell && m_resourceId == o.m_resourceId && m_cells == o.m_cells &&
         m_transparent == o.m_transparent && m_fileName == o.m_fileName && m_maskId == o.m_maskId &&
         m_colorKey == o.m_colorKey && m_colorIndex == o.m_colorIndex;
}

CtbColor CtbBitmapInfo::GetColor() const {
  if (m_colorIndex == -1) return m_colorKey;
  return ClfLookAndFeel::ColorOfIndex(m_colorIndex);
}

int CtbBitmapInfo::GetColorCode() const {
  if (m_colorIndex == -1) return m_colorKey.blue << 16 | m_colorKey.green << 8 | m_colorKey.red;
  return m_colorIndex + 0x1000000;
}

CtbBitmap* CtbBitmapInfo::CreateBitmap() {
  try {
    if (!m_fileName.IsEmpty()) {
      const std::string path = m_fileName.ToStdString();
      if (m_cell == -1) {
        return m_transparent ? new CtbBitmap(path.c_str(), m_colorKey) : new CtbBitmap(path.c_str());
      }
      auto* list = m_transparent ? new CtbBitmapList(path.c_str(), m_colorKey, 0)
                                 : new CtbBitmapList(path.c_str(), 0);
      const int cellWidth = m_cells > 0 && list->GetFullWidth() > 0 ? list->GetFullWidth() / m_cells : 0;
      list->SetCellWidth(cellWidth);
      m_cells = cellWidth;
      return list;
    }
    if (m_maskId != -1) {
      CtbBitmap* bitmap = m_cell == -1 ? new CtbBitmap(m_resourceId, false)
                                       : new CtbBitmapList(m_resourceId, m_cells, false);
      CtbBitmap mask(m_maskId, false);
      bitmap->CreateImage();
      mask.CreateImage();
      bitmap->BlendOver(mask, GetColor());
      return bitmap;
    }
    if (m_cell == -1) {
      return m_transparent ? new CtbBitmap(m_resourceId, m_colorKey, false) : new CtbBitmap(m_resourceId, false);
    }
    return m_transparent ? new CtbBitmapList(m_resourceId, m_colorKey, m_cells, false)
                         : new CtbBitmapList(m_resourceId, m_cells, false);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
