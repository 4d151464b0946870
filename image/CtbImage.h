#pragma once
// The raster image of the system. `CtbImage` is the abstract image every loader returns, every
// saver takes and the cache holds; `CtbImageT<P>` implements it once for each of the seven pixel
// types of CtbPixelTypes.h.
//
// Rows are stored bottom-up, as a device-independent bitmap of positive height keeps them: the top
// row is the last in memory. Pixel loops never compute addresses from that rule; they go through
// the row table, whose entry 0 is the top row. Each row holds `width` pixels padded to the row
// alignment of the pixel type (4 bytes; 16 bytes and a 16-byte aligned buffer for float).
//
// 8, 24 and 32-bit images carry a bitmap description and keep their pixels in a bitmap section of
// the platform layer, so that views can blit them through GetBitmapHandle; the other types take
// their buffer from the platform's pixel memory. An image may instead take its buffer and row table
// from a CtbMemHeap given at construction; the heap must outlive the image. Exhausted process
// memory throws std::bad_alloc.
//
// Sizes are checked: an image whose buffer would exceed kMaxImageBufferBytes (CtbImageLimits.h),
// or whose heap cannot supply it, is made empty (0 x 0, no pixels), and the operations that return
// new images return null for it. Nothing is ever allocated short.
#include <cstdint>
#include <type_traits>

#include "core/CtbCacheManager.h"
#include "image/CtbClonable.h"
#include "image/CtbImageLimits.h"
#include "image/CtbPixelTypes.h"
#include "platform/PlatBitmap.h"
#include "platform/PlatQuickTime.h"

class CtbMemHeap;

class CtbImage : public CtbCachedObject, public CtbClonable {
public:
  CtbImage(const CtbImage& other);
  CtbImage& operator=(const CtbImage&) = delete;
  ~CtbImage() override;

  // Bytes the image occupies: its pixel buffer, the object and the bitmap description.
  int64_t GetMemorySize() const override;
  virtual int GetChannelCount() const = 0;
  virtual int GetBitsPerChannel() const = 0;
  virtual int GetRowBytes() const = 0;
  virtual PixelTypeId GetPixelType() const = 0;
  // The row table (entry 0 the top row). An image without one (over an external buffer) builds
  // one listing the rows in memory order, from `heap` when given; ReleaseRows (or the destructor)
  // frees it again.
  virtual unsigned char** GetRows(CtbMemHeap* heap = nullptr) = 0;
  virtual void ReleaseRows() = 0;

  // New images owned by the caller (see CtbImageT for the rules).
  virtual CtbImage* Crop(int x, int y, int w, int h, CtbMemHeap* heap = nullptr) const = 0;
  virtual CtbImage* Resample(int w, int h, CtbMemHeap* heap = nullptr) const = 0;
  virtual CtbImage* Rotate90() const = 0;
  virtual CtbImage* Rotate270() const = 0;
  virtual CtbImage* Transform(int code) const = 0;
  virtual void FlipVertical() = 0;

  virtual void* GetBits() const = 0;
  virtual plat::BitmapHandle GetBitmapHandle() const = 0;
  // An offscreen graphics world over the pixel buffer; null while QuickTime is not available.
  virtual plat::QtGWorldPtr CreateQuickTimeWorld() = 0;

  CtbImage* Clone() const override = 0;

  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  bool IsEmpty() const { return m_width == 0 || m_height == 0; }
  // The bitmap description of an 8, 24 or 32-bit image, else null.
  const plat::BitmapInfo* GetHeader() const { return m_header; }
  // Bytes the description takes: 40, plus 4 per palette entry.
  int64_t GetHeaderBytes() const;

protected:
  // Builds the bitmap description for 8, 24 and 32 bits per pixel (none for other counts).
  CtbImage(int width, int height, int bitsPerPixel);
  // Makes the description say width x height (after the buffer was sized or refused).
  void DescribeSize(int width, int height);

  plat::BitmapInfo* m_header = nullptr;
  int m_width = 0;
  int m_height = 0;
};

template <class P>
class CtbImageT : public CtbImage {
public:
  using Pixel = P;
  using Traits = PixelTraits<P>;
  static constexpr bool kIsFloat = std::is_same_v<P, CtbGrayT<float>>;

  // A width x height image, every byte zero when `clear`. Memory from `heap` when not null.
  CtbImageT(int width, int height, bool clear = false, CtbMemHeap* heap = nullptr);
  // A copy of `src` (same size and pixels), memory from `heap`.
  CtbImageT(const CtbImageT& src, CtbMemHeap* heap);
  CtbImageT(const CtbImageT& src) : CtbImageT(src, nullptr) {}
  // `src` converted to this pixel type (see CtbPixelConversion.h for the rules).
  explicit CtbImageT(const CtbImage& src, CtbMemHeap* heap = nullptr);
  // Float only: an empty image.
  CtbImageT()
    requires(std::is_same_v<P, CtbGrayT<float>>);
  // Float only: an image over a buffer owned elsewhere, rows in memory order from the top, no row
  // table until GetRows.
  CtbImageT(int width, int height, int rowBytes, void* bits)
    requires(std::is_same_v<P, CtbGrayT<float>>);
  // Float only: the w x h rectangle at (x, y) of `src` (the float Crop).
  CtbImageT(const CtbImageT& src, int x, int y, int w, int h, CtbMemHeap* heap)
    requires(std::is_same_v<P, CtbGrayT<float>>);
  // Float only: becomes a copy of `src`, reallocated from this image's heap.
  CtbImageT& operator=(const CtbImageT& src)
    requires(std::is_same_v<P, CtbGrayT<float>>);
  ~CtbImageT() override;

  int64_t GetMemorySize() const override;
  int GetChannelCount() const override { return Traits::kChannels; }
  int GetBitsPerChannel() const override { return Traits::kBitsPerChannel; }
  int GetRowBytes() const override { return m_rowBytes; }
  PixelTypeId GetPixelType() const override { return Traits::kId; }
  unsigned char** GetRows(CtbMemHeap* heap = nullptr) override;
  void ReleaseRows() override;

  // The w x h rectangle whose top-left pixel is (x, y); an empty image when it leaves the source.
  CtbImageT* Crop(int x, int y, int w, int h, CtbMemHeap* heap = nullptr) const override;
  // Scaling to w x h; an empty image for a non-positive size. Along a side that shrinks, output
  // pixel i is the source filtered about (i + 0.5) * W / w with a sinc windowed over two output
  // pixels either side, the weights normalised over the part inside the image (detail finer than
  // the output's pixels averages out rather than aliasing). Along a side that keeps
  // its size or grows, it is the bilinear sample at i * W / w from the top-left pixel; where
  // neither side shrinks that is all, and the same size is an exact copy.
  CtbImageT* Resample(int w, int h, CtbMemHeap* heap = nullptr) const override;
  // The W x H rectangle at (x, y) scaled to w x h, as Crop then Resample give it without the copy
  // of the rectangle; an empty image when the rectangle leaves the image or w or h is not positive.
  CtbImageT* ResampleRegion(int x, int y, int W, int H, int w, int h, CtbMemHeap* heap = nullptr) const;
  // A quarter turn counter-clockwise: source (x, y) goes to (y, W - 1 - x).
  CtbImageT* Rotate90() const override;
  // A quarter turn clockwise: source (x, y) goes to (H - 1 - y, x).
  CtbImageT* Rotate270() const override;
  // One of eight orientations (0 to 7, see the .cpp table); null for any other code.
  CtbImageT* Transform(int code) const override;
  // Swaps the rows top for bottom in place.
  void FlipVertical() override;

  void* GetBits() const override { return m_bits; }
  plat::BitmapHandle GetBitmapHandle() const override { return m_bitmap; }
  plat::QtGWorldPtr CreateQuickTimeWorld() override;
  CtbImageT* Clone() const override;

  // The pixel at a real position, interpolated between the four neighbours. Outside
  // [0, W) x [0, H) (or not a number) the zero pixel; on the last column or row the pixel itself.
  P GetPixelBilinear(double x, double y) const
    requires(!std::is_same_v<P, CtbGrayT<float>>);

  // Float: every pixel becomes `value`.
  void Fill(const float& value)
    requires(std::is_same_v<P, CtbGrayT<float>>);
  // Grey 8-bit: every byte of the buffer, padding included, becomes `value`.
  void Fill(const unsigned char& value)
    requires(std::is_same_v<P, CtbGrayT<unsigned char>>);

  // Typed access to row y (0 the top row): through the row table, or, for an image over an
  // external buffer that has none, in memory order.
  P* Row(int y) { return reinterpret_cast<P*>(RowAddress(y)); }
  const P* Row(int y) const { return reinterpret_cast<const P*>(RowAddress(y)); }
  bool OwnsBits() const { return m_ownsBits; }
  CtbMemHeap* GetHeap() const { return m_heap; }

protected:
  unsigned char* RowAddress(int y) const {
    return m_rows ? m_rows[y] : m_bits + int64_t(y) * m_rowBytes;
  }
  // Sizes and allocates the buffer and the row table (see the .cpp). False when the image had to
  // stay empty because its buffer is over the cap or its heap refused; a zero size is not a
  // failure.
  bool AllocatePixels(int width, int height, bool clear, CtbMemHeap* heap);
  // Frees what the image owns (buffer, owned table, bitmap section), keeping the heap pointer.
  void ReleasePixels();
  // Copies the w x h rectangle at (x, y) of `src` into this image, row by row.
  void CopyRectangle(const CtbImageT& src, int x, int y);
  // Makes a w x h image (from `heap`, else process memory), or null when it cannot be had.
  static CtbImageT* NewImage(int w, int h, CtbMemHeap* heap = nullptr);

  unsigned char* m_bits = nullptr;
  // The allocation itself when m_bits was moved up to a 16-byte boundary (float only).
  unsigned char* m_allocatedBits = nullptr;
  unsigned char** m_rows = nullptr;
  int m_rowBytes = 0;
  bool m_ownsBits = false;
  // The row table was built with the buffer (not on demand by GetRows) and dies with the image.
  bool m_ownsRows = false;
  plat::BitmapHandle m_bitmap = nullptr;
  CtbMemHeap* m_heap = nullptr;
};

// The share of white noise's variance a pixel keeps when `Resample` takes a side of `from` pixels to
// `to`: the mean over the output's pixels of the sum of their squared weights (1 where the side
// keeps its size). A picture shrunk on both sides keeps the product of its two sides' shares.
double ResampledNoiseShare(int from, int to);

extern template class CtbImageT<CtbGrayT<unsigned char>>;
extern template class CtbImageT<CtbColor>;
extern template class CtbImageT<CtbRGBA>;
extern template class CtbImageT<CtbGrayT<unsigned short>>;
extern template class CtbImageT<CtbColor16>;
extern template class CtbImageT<CtbRGBA16>;
extern template class CtbImageT<CtbGrayT<float>>;
