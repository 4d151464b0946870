#pragma once
// A bitmap cut into equal cells side by side (a strip of icons).
#include "ui/CtbBitmap.h"

class CtbBitmapList : public CtbBitmap {
 public:
  CtbBitmapList() = default;
  CtbBitmapList(int resourceId, int cellWidth, bool mapped)
      : CtbBitmap(resourceId, mapped), m_cellWidth(cellWidth) {}
  CtbBitmapList(int resourceId, const CtbColor& colorKey, int cellWidth, bool mapped)
      : CtbBitmap(resourceId, colorKey, mapped), m_cellWidth(cellWidth) {}
  CtbBitmapList(const char* path, int cellWidth) : CtbBitmap(path), m_cellWidth(cellWidth) {}
  CtbBitmapList(const char* path, const CtbColor& colorKey, int cellWidth)
      : CtbBitmap(path, colorKey), m_cellWidth(cellWidth) {}
  // Shares the bitmap's data; its width becomes the cell width.
  explicit CtbBitmapList(const CtbBitmap& bitmap) : CtbBitmap(bitmap), m_cellWidth(bitmap.GetWidth()) {}
  ~CtbBitmapList() override = default;

  int GetWidth() const override { return m_cellWidth; }
  void SetCellWidth(int width) { m_cellWidth = width; }
  // Full width / cell width; 0 without cells.
  int GetCellCount() const { return m_cellWidth > 0 ? GetFullWidth() / m_cellWidth : 0; }
  int GetCellOffset(int cell) const { return cell * m_cellWidth; }

 private:
  int m_cellWidth = 0;
};
