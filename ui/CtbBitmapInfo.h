#pragma once
// The description of a bitmap that the look-and-feel materialises on demand and caches: a
// resource (with an optional mask resource blended over a colour) or an image file, the whole
// bitmap or one cell of it, opaque or with a colour key. The colour is the key itself or, when a
// colour index is set, a colour of the current look-and-feel.
#include <utility>

#include "core/CtbString.h"
#include "image/CtbPixelTypes.h"

class CtbBitmap;

class CtbBitmapInfo {
 public:
  // Opaque resource: cells is the cell width in pixels.
  CtbBitmapInfo(int resourceId, int cells, int cell, int maskId);
  // Transparent resource.
  CtbBitmapInfo(int resourceId, const CtbColor& colorKey, int cells, int cell);
  // Transparent file: cells is the number of cells.
  CtbBitmapInfo(int resourceId, const CtbString& file, const CtbColor& colorKey, int cells, int cell);
  // Opaque file.
  CtbBitmapInfo(int resourceId, const CtbString& file, int cells, int cell);
  CtbBitmapInfo(const CtbBitmapInfo&) = default;
  CtbBitmapInfo& operator=(const CtbBitmapInfo&) = default;
  virtual ~CtbBitmapInfo() = default;

  void Copy(const CtbBitmapInfo& other) { *this = other; }
  bool operator==(const CtbBitmapInfo& o) const;
  void SetColorIndex(int index) { m_colorIndex = index; }
  // The colour key, or the look-and-feel's colour of the colour index.
  CtbColor GetColor() const;
  // blue << 16 | green << 8 | red of the key, or colour index + 0x1000000.
  int GetColorCode() const;
  std::pair<int, int> GetCacheKey() const { return {m_resourceId, GetColorCode()}; }
  // A new bitmap (a CtbBitmapList when a cell is chosen) owned by the caller; null when memory
  // runs out. A file description's cells becomes the cell width once read.
  CtbBitmap* CreateBitmap();

  int GetCell() const { return m_cell; }
  int GetResourceId() const { return m_resourceId; }
  int GetCells() const { return m_cells; }
  bool IsTransparent() const { return m_transparent; }
  const CtbString& GetFileName() const { return m_fileName; }
  int GetMaskId() const { return m_maskId; }
  const CtbColor& GetColorKey() const { return m_colorKey; }
  int GetColorIndex() const { return m_colorIndex; }

 private:
  int m_cell = -1;  // -1 the whole bitmap
  int m_resourceId = 0;
  int m_cells = 0;
  bool m_transparent = false;
  CtbString m_fileName;
  int m_maskId = -1;
  CtbColor m_colorKey{0, 0, 0};
  int m_colorIndex = -1;
};
