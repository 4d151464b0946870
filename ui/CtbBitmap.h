#pragma once
// A bitmap of 2D drawing: a value over shared, reference-counted bitmap data, which holds a colour
// key (the transparent colour of transparent drawing), a bitmap of the drawing layer (from the
// program's resources) and/or a 24-bit image (read from a file, or made from the bitmap). Drawing
// uses the image when there is one, else the bitmap; a bitmap with neither draws nothing and its
// sizes read -1.
#include <memory>

#include "core/CtbSharedObject.h"
#include "image/CtbImage.h"
#include "image/CtbPixelTypes.h"
#include "platform/GdiBitmap.h"

class CtbBitmapData : public CtbSharedObject {
 public:
  CtbBitmapData() = default;
  ~CtbBitmapData() override;

  CtbColor m_colorKey{0, 0, 0};
  std::unique_ptr<plat::GdiBitmap> m_handle;
  CtbImageT<CtbColor>* m_image = nullptr;  // owned
};

class CtbBitmap {
 public:
  // Nothing loaded.
  CtbBitmap();
  // The bitmap resource of an id; `mapped` replaces its standard greys by the system colours.
  CtbBitmap(int resourceId, bool mapped);
  CtbBitmap(int resourceId, const CtbColor& colorKey, bool mapped);
  // An image file, read through the image loaders.
  explicit CtbBitmap(const char* path);
  CtbBitmap(const char* path, const CtbColor& colorKey);
  CtbBitmap(const CtbBitmap& other);
  CtbBitmap& operator=(const CtbBitmap& other);
  virtual ~CtbBitmap();

  // The bitmap's width (a list answers its cell width); -1 with nothing loaded.
  virtual int GetWidth() const;
  int GetHeight() const;
  // The full width, whatever the cells.
  int GetFullWidth() const;
  // Gives a bitmap that has only a drawing-layer bitmap a 24-bit image of the same pixels.
  void CreateImage();
  // For every pixel and channel: (pixel * m + (256 - m) * c) >> 8, m the mask's byte and c the
  // colour's; only when both carry images.
  void BlendOver(const CtbBitmap& mask, const CtbColor& color);

  const CtbColor& GetColorKey() const { return m_data->m_colorKey; }
  void SetColorKey(const CtbColor& key) { m_data->m_colorKey = key; }
  plat::GdiBitmap* GetHandle() const { return m_data->m_handle.get(); }
  CtbImageT<CtbColor>* GetImage() const { return m_data->m_image; }
  const CtbBitmapData* GetData() const { return m_data; }
  // Takes an image (owned from now on) as the bitmap's picture.
  static CtbBitmap FromImage(CtbImageT<CtbColor>* image);

 private:
  void LoadResource(int resourceId, bool mapped);
  void LoadFile(const char* path);

  CtbBitmapData* m_data;
};
