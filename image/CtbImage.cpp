/*
 * Sizes, allocates, copies and frees the pixel memory behind each image type. The constructors
 * that need pixels go through AllocatePixels, which checks the size with ImageBufferBytes, obtains
 * a buffer and builds the row table; copying and converting run only when it succeeds.
 * ReleasePixels undoes this, choosing how to free from m_heap, m_ownsBits and m_bitmap, so those
 * fields must keep describing how the memory was obtained. The bitmap description is handled by
 * the base class and follows the size through DescribeSize.
 */
#include "image/CtbImage.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/CtbMemHeap.h"
#include "image/CtbPixelConversion.h"

// ---------------------------------------------------------------------------------------------
// Sizes

int64_t ImageBufferBytes(int pixelType, int64_t width, int64_t height) {
  // Zero marks an empty image and is a valid answer, while -1 marks an unknown type or a size that
  // cannot be represented; callers must tell them apart.
  if (width <= 0 || height <= 0) return 0;
  if (width > INT32_MAX || height > INT32_MAX) return -1;
  int64_t rowBytes = 0;
  int64_t slack = 0;
  switch (pixelType) {
    case kPixelGray8: rowBytes = PixelRowBytes<CtbGrayT<unsigned char>>(width); break;
    case kPixelColor: rowBytes = PixelRowBytes<CtbColor>(width); break;
    case kPixelRGBA: rowBytes = PixelRowBytes<CtbRGBA>(width); break;
    case kPixelGray16: rowBytes = PixelRowBytes<CtbGrayT<unsigned short>>(width); break;
    case kPixelColor16: rowBytes = PixelRowBytes<CtbColor16>(width); break;
    case kPixelRGBA16: rowBytes = PixelRowBytes<CtbRGBA16>(width); break;
    case kPixelFloat:
      rowBytes = PixelRowBytes<CtbGrayT<float>>(width);
      // For a 5 x 10 float image a row of 20 bytes pads to 32, so the result is 32 * 10 + 15 =
      // 335.
      slack = 15;  // room to move the start up to a 16-byte boundary
      break;
    default: return -1;
  }
  // width and height are below 2^31 and a row at most 16 bytes a pixel: the product fits in 67
  // bits at worst, so compare by division.
  if (height > (INT64_MAX - slack) / rowBytes) return -1;
  return rowBytes * height + slack;
}

bool ImageBufferFits(int pixelType, int64_t width, int64_t height) {
  const int64_t bytes = ImageBufferBytes(pixelType, width, height);
  return bytes >= 0 && bytes <= kMaxImageBufferBytes;
}

// ---------------------------------------------------------------------------------------------
// CtbImage

namespace {
uint32_t DescribedImageBytes(int width, int height, int bitCount) {
  // Rounds each row up to 4 bytes: 5 pixels of 24 bits take 15 bytes, (15 + 3) & ~3 = 16, so 10
  // rows give 160. A total above INT32_MAX is reported as 0.
  const int64_t bytes = ((int64_t(width) * bitCount / 8 + 3) & ~int64_t(3)) * int64_t(height);
  return bytes >= 0 && bytes <= INT32_MAX ? uint32_t(bytes) : 0;
}
}  // namespace

CtbImage::CtbImage(int width, int height, int bitsPerPixel) : m_width(width), m_height(height) {
  // Leaving m_header null for other depths makes DescribeSize do nothing and AllocatePixels skip
  // the bitmap section.
  if (bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32) return;
  m_header = new plat::BitmapInfo;
  plat::BitmapInfoHeader& h = m_header->bmiHeader;
  h.biSize = 40;
  h.biPlanes = 1;
  h.biBitCount = uint16_t(bitsPerPixel);
  h.biCompression = plat::kBitmapRgb;
  h.biClrUsed = bitsPerPixel == 8 ? 256 : 0;
  if (bitsPerPixel == 8) {
    // An identity grey ramp, so that a stored value of i displays as grey level i.
    for (int i = 0; i < 256; ++i) {
      m_header->bmiColors[i] = plat::RgbQuad{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    }
  }
  DescribeSize(width, height);
}

CtbImage::CtbImage(const CtbImage& other)
    : CtbCachedObject(), CtbClonable(), m_width(other.m_width), m_height(other.m_height) {
  if (other.m_header) m_header = new plat::BitmapInfo(*other.m_header);
}

CtbImage::~CtbImage() { delete m_header; }

void CtbImage::DescribeSize(int width, int height) {
  if (!m_header) return;
  plat::BitmapInfoHeader& h = m_header->bmiHeader;
  h.biWidth = width;
  h.biHeight = height;
  h.biSizeImage = DescribedImageBytes(width, height, h.biBitCount);
}

int64_t CtbImage::GetHeaderBytes() const {
  // An 8-bit image gives 40 + 4 * 256 = 1064; 24 and 32-bit images have no palette entries and
  // give 40.
  return m_header ? 40 + 4 * int64_t(m_header->bmiHeader.biClrUsed) : 0;
}

int64_t CtbImage::GetMemorySize() const { return int64_t(sizeof(CtbImage)) + GetHeaderBytes(); }

// ---------------------------------------------------------------------------------------------
// CtbImageT: construction, memory and row tables

template <class P>
CtbImageT<P>::CtbImageT(int width, int height, bool clear, CtbMemHeap* heap)
    : CtbImage(width, height, Traits::kBitmapBits) {
  AllocatePixels(width, height, clear, heap);
}

template <class P>
CtbImageT<P>::CtbImageT(const CtbImageT& src, CtbMemHeap* heap) : CtbImage(src) {
  if (AllocatePixels(src.m_width, src.m_height, false, heap)) CopyRectangle(src, 0, 0);
}

template <class P>
CtbImageT<P>::CtbImageT(const CtbImage& src, CtbMemHeap* heap)
    : CtbImage(src.GetWidth(), src.GetHeight(), Traits::kBitmapBits) {
  if (AllocatePixels(src.GetWidth(), src.GetHeight(), false, heap)) ConvertPixels(src, *this);
}

template <class P>
CtbImageT<P>::CtbImageT()
  requires(std::is_same_v<P, CtbGrayT<float>>)
    : CtbImage(0, 0, 0) {}

template <class P>
CtbImageT<P>::CtbImageT(int width, int height, int rowBytes, void* bits)
  requires(std::is_same_v<P, CtbGrayT<float>>)
    : CtbImage(width, height, 0) {
  if (width <= 0 || height <= 0 || !bits) {
    // The base constructor has already stored the requested size, so it is reset to keep an image
    // without pixels at 0 x 0.
    m_width = m_height = 0;
    return;
  }
  m_rowBytes = rowBytes;
  // m_ownsBits stays false, so the destructor leaves this buffer to its owner.
  m_bits = static_cast<unsigned char*>(bits);
}

template <class P>
CtbImageT<P>::CtbImageT(const CtbImageT& src, int x, int y, int w, int h, CtbMemHeap* heap)
  requires(std::is_same_v<P, CtbGrayT<float>>)
    : CtbImage(w, h, 0) {
  // The sums are formed in 64 bits because x + w can exceed the int range and wrap past the
  // comparison.
  const bool inside = w > 0 && h > 0 && x >= 0 && y >= 0 && int64_t(x) + w <= src.m_width &&
                      int64_t(y) + h <= src.m_height;
  if (!inside) {
    AllocatePixels(0, 0, false, heap);
    return;
  }
  if (AllocatePixels(w, h, false, heap)) CopyRectangle(src, x, y);
}

template <class P>
CtbImageT<P>& CtbImageT<P>::operator=(const CtbImageT& src)
  requires(std::is_same_v<P, CtbGrayT<float>>)
{
  // Without this test, self-assignment would free the header and pixels it is about to copy from.
  if (&src == this) return *this;
  delete m_header;
  m_header = src.m_header ? new plat::BitmapInfo(*src.m_header) : nullptr;
  CtbMemHeap* heap = m_heap;
  // Must run before AllocatePixels, which overwrites the pointers without freeing them.
  ReleasePixels();
  if (AllocatePixels(src.m_width, src.m_height, false, heap)) CopyRectangle(src, 0, 0);
  return *this;
}

template <class P>
CtbImageT<P>::~CtbImageT() {
  ReleasePixels();
  m_heap = nullptr;
}

template <class P>
void CtbImageT<P>::ReleasePixels() {
  // The buffer has to be freed at the address it was allocated at, not at the aligned start.
  if (m_allocatedBits) m_bits = m_allocatedBits;
  // A table that GetRows built is freed here too, so that a caller who forgot ReleaseRows does
  // not leak it.
  if (m_rows) {
    if (m_heap) {
      FreeToHeap(m_rows, m_heap);
    } else {
      delete[] m_rows;
    }
  }
  if (m_ownsBits && m_bits) {
    if (m_heap) {
      m_heap->Free(m_bits);
    } else {
      // The byte count is recomputed from the current size, so m_width and m_height must not
      // change between allocation and this call.
      plat::FreePixelMemory(m_bits, size_t(ImageBufferBytes(Traits::kId, m_width, m_height)));
    }
  }
  plat::DeleteBitmap(m_bitmap);
  m_bits = m_allocatedBits = nullptr;
  m_rows = nullptr;
  m_bitmap = nullptr;
  m_ownsBits = m_ownsRows = false;
}

template <class P>
bool CtbImageT<P>::AllocatePixels(int width, int height, bool clear, CtbMemHeap* heap) {
  m_heap = heap;
  m_bits = m_allocatedBits = nullptr;
  m_rows = nullptr;
  m_bitmap = nullptr;
  m_ownsBits = m_ownsRows = false;
  // The size stays zero until both buffer and row table exist, so every failure below leaves an
  // empty image.
  m_width = m_height = m_rowBytes = 0;
  if (width <= 0 || height <= 0) {
    DescribeSize(0, 0);
    return true;
  }
  const int64_t bufferBytes = ImageBufferBytes(Traits::kId, width, height);
  if (bufferBytes < 0 || bufferBytes > kMaxImageBufferBytes) {
    DescribeSize(0, 0);
    return false;
  }
  const int rowBytes = int(PixelRowBytes<P>(width));

  void* bits = nullptr;
  // The section is tried before the heap. For an image with a header, a given heap supplies the
  // row table, and the pixels only if the section yields no bits.
  if (m_header) {
    DescribeSize(width, height);
    m_bitmap = plat::CreateDibSection(*m_header, &bits);
  }
  const bool fromSection = bits != nullptr;
  if (!fromSection) {
    bits = heap ? heap->Allocate(size_t(bufferBytes)) : plat::AllocatePixelMemory(size_t(bufferBytes));
    if (!bits) {
      DescribeSize(0, 0);
      if (!heap) throw std::bad_alloc();
      return false;
    }
  }

  // The nothrow form lets the pixel buffer be released before the throw below; a throwing
  // constructor would not run the destructor that normally frees it.
  void* table = heap ? AllocFromHeap(size_t(height) * sizeof(unsigned char*), heap)
                     : new (std::nothrow) unsigned char*[size_t(height)];
  if (!table) {
    if (fromSection) {
      plat::DeleteBitmap(m_bitmap);
      m_bitmap = nullptr;
    } else if (heap) {
      heap->Free(bits);
    } else {
      plat::FreePixelMemory(bits, size_t(bufferBytes));
    }
    DescribeSize(0, 0);
    if (!heap) throw std::bad_alloc();
    return false;
  }

  m_width = width;
  m_height = height;
  m_rowBytes = rowBytes;
  // Section memory belongs to m_bitmap and goes away with DeleteBitmap, so it must not be freed
  // separately.
  m_ownsBits = !fromSection;
  m_bits = static_cast<unsigned char*>(bits);
  if constexpr (kIsFloat) {
    m_allocatedBits = m_bits;
    // Rounds up to a multiple of 16: an address ending in hex 04 moves to 10, using 12 of the 15
    // spare bytes.
    m_bits = reinterpret_cast<unsigned char*>((reinterpret_cast<uintptr_t>(m_bits) + 15) &
                                              ~uintptr_t(15));
  }
  m_rows = static_cast<unsigned char**>(table);
  m_ownsRows = true;
  // Memory row 0 is the bottom row: with height 3, m_rows[2] points at m_bits and m_rows[0] at
  // m_bits + 2 * rowBytes.
  for (int k = 0; k < height; ++k) m_rows[height - 1 - k] = m_bits + int64_t(k) * rowBytes;
  // A fresh section is zero-filled already.
  if (clear && !fromSection) std::memset(m_bits, 0, size_t(int64_t(rowBytes) * height));
  return true;
}

template <class P>
int64_t CtbImageT<P>::GetMemorySize() const {
  // Counts an external buffer as well, but neither the row table nor the float alignment slack.
  return int64_t(m_rowBytes) * m_height + int64_t(sizeof(*this)) + GetHeaderBytes();
}

template <class P>
unsigned char** CtbImageT<P>::GetRows(CtbMemHeap* heap) {
  if (m_rows) return m_rows;
  if (m_height <= 0) return nullptr;
  // The heap is remembered because ReleaseRows and ReleasePixels free the table through m_heap.
  if (heap) m_heap = heap;
  const size_t bytes = size_t(m_height) * sizeof(unsigned char*);
  auto** table = static_cast<unsigned char**>(m_heap ? AllocFromHeap(bytes, m_heap)
                                                     : new unsigned char*[size_t(m_height)]);
  if (!table) return nullptr;
  // Unlike the table from AllocatePixels, entry 0 is the first row in memory, matching what
  // RowAddress computes without a table.
  for (int i = 0; i < m_height; ++i) table[i] = m_bits + int64_t(i) * m_rowBytes;
  m_rows = table;
  m_ownsRows = false;
  return m_rows;
}

template <class P>
void CtbImageT<P>::ReleaseRows() {
  // A table built with the buffer stays until ReleasePixels, so this call is harmless on ordinary
  // images.
  if (!m_rows || m_ownsRows) return;
  if (m_heap) {
    FreeToHeap(m_rows, m_heap);
  } else {
    delete[] m_rows;
  }
  m_rows = nullptr;
}

template <class P>
void CtbImageT<P>::CopyRectangle(const CtbImageT& src, int x, int y) {
  const size_t bytes = size_t(m_width) * sizeof(P);
  // Going through Row on both sides lets a top-down external source be copied into a bottom-up
  // image. The caller must ensure the rectangle lies inside src; row padding is not copied.
  for (int i = 0; i < m_height; ++i) std::memcpy(Row(i), src.Row(y + i) + x, bytes);
}

template <class P>
CtbImageT<P>* CtbImageT<P>::NewImage(int w, int h, CtbMemHeap* heap) {
  auto* image = new CtbImageT(w, h, false, heap);
  // An empty result for a positive size means the allocation was refused; an empty result for a
  // zero size is returned as it is.
  if (image->IsEmpty() && w > 0 && h > 0) {
    delete image;
    return nullptr;
  }
  return image;
}

template <class P>
CtbImageT<P>* CtbImageT<P>::Clone() const {
  // The null heap puts the copy in process memory, so it does not depend on the lifetime of this
  // image's heap.
  return new CtbImageT(*this, nullptr);
}

template <class P>
void CtbImageT<P>::Fill(const float& value)
  requires(std::is_same_v<P, CtbGrayT<float>>)
{
  // Explicit instantiation of the class makes some compilers instantiate this body for every pixel
  // type, whatever the constraint: it is spelled so that it compiles, and does nothing, for them.
  if constexpr (kIsFloat) {
    for (int y = 0; y < m_height; ++y) {
      P* row = Row(y);
      for (int x = 0; x < m_width; ++x) row[x] = value;
    }
  }
}

template <class P>
void CtbImageT<P>::Fill(const unsigned char& value)
  requires(std::is_same_v<P, CtbGrayT<unsigned char>>)
{
  if (m_bits) std::memset(m_bits, value, size_t(int64_t(m_rowBytes) * m_height));
}

// The member templates are defined in a .cpp, so a new pixel type needs an instantiation here, its
// extern declaration in the header and a case in ImageBufferBytes.
template class CtbImageT<CtbGrayT<unsigned char>>;
template class CtbImageT<CtbColor>;
template class CtbImageT<CtbRGBA>;
template class CtbImageT<CtbGrayT<unsigned short>>;
template class CtbImageT<CtbColor16>;
template class CtbImageT<CtbRGBA16>;
template class CtbImageT<CtbGrayT<float>>;
