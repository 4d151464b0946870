/*
 * Checks how an image lays out and owns its memory: row padding, bottom-up row order, bitmap
 * header and palette, heap use, alignment and the limit on buffer size. The ImageLayout tests run
 * once per pixel type and take their per-type facts from Expected, while the later tests look at
 * one rule or one pixel type. PoolHeap lends images a bounded block of memory, and its Holds tells
 * whether a pointer lies in it. An image that cannot be made, because of a bad size, a failing
 * heap or a buffer above the cap, is expected to come out empty.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/CtbMemHeap.h"
#include "image/CtbImage.h"
#include "tests/image/ImageTestSupport.h"

using namespace imagetest;

namespace {

// Layout facts every pixel type must show, with the row bytes for a width of 5.
struct Layout {
  PixelTypeId id;
  int channels;
  int bitsPerChannel;
  // Rows are rounded up to a multiple of 4 bytes, or of 16 for float. Five colour pixels take 15
  // bytes and so 16, five 16-bit greys take 10 and so 12, and five floats take 20 and so 32.
  int rowBytesFor5;
  bool hasBitmap;
};

// Declared without a body, so a pixel type added to the list below without its own specialisation
// stops the build instead of being checked against a default.
template <class P> Layout Expected();
template <> Layout Expected<CtbGrayT<unsigned char>>() { return {kPixelGray8, 1, 8, 8, true}; }
template <> Layout Expected<CtbColor>() { return {kPixelColor, 3, 8, 16, true}; }
template <> Layout Expected<CtbRGBA>() { return {kPixelRGBA, 4, 8, 20, true}; }
template <> Layout Expected<CtbGrayT<unsigned short>>() { return {kPixelGray16, 1, 16, 12, false}; }
template <> Layout Expected<CtbColor16>() { return {kPixelColor16, 3, 16, 32, false}; }
template <> Layout Expected<CtbRGBA16>() { return {kPixelRGBA16, 4, 16, 40, false}; }
template <> Layout Expected<CtbGrayT<float>>() { return {kPixelFloat, 1, 32, 32, false}; }

// A heap over memory of our own, as a computation would hand one to its images.
class PoolHeap {
public:
  explicit PoolHeap(size_t bytes) : m_memory(bytes) { m_heap.AttachPool(m_memory.data(), bytes); }
  CtbMemHeap* get() { return &m_heap; }
  // The range is half open: the address one past the last byte does not count as held.
  bool Holds(const void* p) const {
    auto* c = static_cast<const unsigned char*>(p);
    return c >= m_memory.data() && c < m_memory.data() + m_memory.size();
  }

private:
  // Must stay declared before the heap. Members are destroyed in reverse order, so the heap goes
  // first, while its pool still exists.
  std::vector<unsigned char> m_memory;
  CtbMemHeap m_heap;
};

}  // namespace

template <class P>
class ImageLayout : public ::testing::Test {};
using AllPixelTypes = ::testing::Types<CtbGrayT<unsigned char>, CtbColor, CtbRGBA, CtbGrayT<unsigned short>,
                                       CtbColor16, CtbRGBA16, CtbGrayT<float>>;
TYPED_TEST_SUITE(ImageLayout, AllPixelTypes);

// At width 5 the row bytes differ from width times pixel size in five of the seven types, so a
// missing round-up would show.
TYPED_TEST(ImageLayout, DescribesItsPixelType) {
  const Layout want = Expected<TypeParam>();
  CtbImageT<TypeParam> image(5, 3);
  EXPECT_EQ(image.GetPixelType(), want.id);
  EXPECT_EQ(image.GetChannelCount(), want.channels);
  EXPECT_EQ(image.GetBitsPerChannel(), want.bitsPerChannel);
  EXPECT_EQ(image.GetRowBytes(), want.rowBytesFor5);
  EXPECT_EQ(image.GetWidth(), 5);
  EXPECT_EQ(image.GetHeight(), 3);
  EXPECT_EQ(image.GetHeader() != nullptr, want.hasBitmap);
  EXPECT_EQ(image.GetBitmapHandle() != nullptr, want.hasBitmap);
}

// Row 0 lies last in memory: with three rows, row y starts at (2 - y) * rowBytes. Row() must lead
// to the same address as the table.
TYPED_TEST(ImageLayout, StoresRowsBottomUpBehindTheRowTable) {
  CtbImageT<TypeParam> image(5, 3);
  auto* bits = static_cast<unsigned char*>(image.GetBits());
  unsigned char** rows = image.GetRows();
  const int rowBytes = image.GetRowBytes();
  EXPECT_EQ(rows[0], bits + 2 * rowBytes);
  EXPECT_EQ(rows[1], bits + rowBytes);
  EXPECT_EQ(rows[2], bits);
  EXPECT_EQ(reinterpret_cast<unsigned char*>(image.Row(0)), rows[0]);
}

TYPED_TEST(ImageLayout, CountsBufferObjectAndDescriptionInMemorySize) {
  CtbImageT<TypeParam> image(10, 10);
  // The description is a 40-byte header plus 4 bytes per palette entry: 40 + 4 * 256 = 1064 for
  // 8-bit grey, 40 for the two 8-bit colour types, and nothing without a header.
  const int64_t description = image.GetHeader() ? 40 + 4 * image.GetHeader()->bmiHeader.biClrUsed : 0;
  EXPECT_EQ(image.GetMemorySize(),
            int64_t(image.GetRowBytes()) * 10 + int64_t(sizeof(image)) + description);
}

TYPED_TEST(ImageLayout, NonPositiveSizesGiveAnEmptyImage) {
  // One bad side is enough to zero both, so the 5 of a 0 x 5 request must not survive in
  // GetHeight.
  for (auto [w, h] : {std::pair{0, 5}, std::pair{5, -1}, std::pair{-3, -3}}) {
    CtbImageT<TypeParam> image(w, h);
    EXPECT_EQ(image.GetWidth(), 0);
    EXPECT_EQ(image.GetHeight(), 0);
    EXPECT_TRUE(image.IsEmpty());
    EXPECT_EQ(image.GetRows(), nullptr);
    EXPECT_EQ(image.GetBits(), nullptr);
  }
}

TYPED_TEST(ImageLayout, ClearedImageIsZeroIncludingPadding) {
  CtbImageT<TypeParam> image(5, 4, true);
  auto* bits = static_cast<unsigned char*>(image.GetBits());
  // Counts row bytes, not pixels: 8-bit grey is checked over 8 * 4 = 32 bytes, although only 20 of
  // them hold pixels.
  for (int i = 0; i < image.GetRowBytes() * 4; ++i) ASSERT_EQ(bits[i], 0) << i;
}

// For an image with its own buffer the table address is stable: a heap passed to GetRows is not
// adopted, and the same table comes back after ReleaseRows.
TYPED_TEST(ImageLayout, GetRowsReturnsTheBuiltTableWhateverHeapIsPassed) {
  PoolHeap heap(1 << 16);
  CtbImageT<TypeParam> image(4, 4);
  unsigned char** own = image.GetRows();
  EXPECT_EQ(image.GetRows(heap.get()), own);
  image.ReleaseRows();
  EXPECT_EQ(image.GetRows(), own);
  EXPECT_EQ(image.GetHeap(), nullptr);
}

TYPED_TEST(ImageLayout, CloneOfAHeapImageUsesProcessMemory) {
  PoolHeap heap(1 << 20);
  CtbImageT<TypeParam> image(7, 5, false, heap.get());
  FillPattern(image);
  // Types with a bitmap handle are not required to have their pixels in the pool; for them only
  // the row table is checked there.
  if (!image.GetBitmapHandle()) {
    EXPECT_TRUE(heap.Holds(image.GetBits()));
  }
  EXPECT_TRUE(heap.Holds(image.GetRows()));
  // The caller must delete what Clone returns. Neither its buffer nor its row table lies in the
  // source's pool.
  std::unique_ptr<CtbImageT<TypeParam>> copy(image.Clone());
  EXPECT_EQ(copy->GetHeap(), nullptr);
  EXPECT_FALSE(heap.Holds(copy->GetBits()));
  EXPECT_FALSE(heap.Holds(copy->GetRows()));
  EXPECT_EQ(copy->GetRowBytes(), image.GetRowBytes());
  EXPECT_TRUE(SamePixels(*copy, image));
}

TYPED_TEST(ImageLayout, CopyWithAHeapTakesItsMemoryFromThere) {
  PoolHeap heap(1 << 20);
  CtbImageT<TypeParam> image(6, 3);
  FillPattern(image);
  // Unlike Clone, this constructor places the copy in the heap it is given, even though the source
  // uses none.
  CtbImageT<TypeParam> copy(image, heap.get());
  EXPECT_EQ(copy.GetHeap(), heap.get());
  EXPECT_TRUE(heap.Holds(copy.GetRows()));
  EXPECT_TRUE(SamePixels(copy, image));
}

TYPED_TEST(ImageLayout, HeapThatCannotSupplyGivesAnEmptyImageNotAShortOne) {
  CtbMemHeap heapWithoutPool;  // every allocation fails
  // Clearing is requested as well, so the failed allocation has to be noticed before zeros are
  // written.
  CtbImageT<TypeParam> image(8, 8, true, &heapWithoutPool);
  EXPECT_TRUE(image.IsEmpty());
  EXPECT_EQ(image.GetBits(), nullptr);
  EXPECT_EQ(image.GetRows(), nullptr);
}

TEST(ImageBitmap, DescriptionFollowsTheBitmapRules) {
  struct Case {
    std::unique_ptr<CtbImage> image;
    int bitCount;
    uint32_t sizeImage;
    uint32_t colours;
  };
  // The image size counts padded rows, giving 24, 48 and 60 bytes for the three types. Only 8-bit
  // grey carries a palette.
  Case cases[] = {
      {std::make_unique<CtbImageT<CtbGrayT<unsigned char>>>(5, 3), 8, 8 * 3, 256},
      {std::make_unique<CtbImageT<CtbColor>>(5, 3), 24, 16 * 3, 0},
      {std::make_unique<CtbImageT<CtbRGBA>>(5, 3), 32, 20 * 3, 0},
  };
  for (const Case& c : cases) {
    const plat::BitmapInfoHeader& h = c.image->GetHeader()->bmiHeader;
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 5);
    EXPECT_EQ(h.biHeight, 3);  // positive: bottom-up
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, c.bitCount);
    EXPECT_EQ(h.biCompression, plat::kBitmapRgb);
    EXPECT_EQ(h.biSizeImage, c.sizeImage);
    EXPECT_EQ(h.biClrUsed, c.colours);
    EXPECT_EQ(c.image->GetHeaderBytes(), 40 + 4 * int64_t(c.colours));
    // The section the drawing layer blits is the image's own buffer, same layout.
    plat::DibSectionView view = plat::ViewDibSection(c.image->GetBitmapHandle());
    EXPECT_EQ(view.bits, c.image->GetBits());
    EXPECT_EQ(view.stride, c.image->GetRowBytes());
    EXPECT_EQ(view.height, 3);
  }
}

// An 8-bit pixel is an index into the palette, so a stored 200 shows as grey 200 only if entry 200
// holds 200 in all three colours.
TEST(ImageBitmap, GreyPaletteMapsEachIndexToItsGrey) {
  CtbImageT<CtbGrayT<unsigned char>> image(2, 2);
  for (int i = 0; i < 256; ++i) {
    const plat::RgbQuad& q = image.GetHeader()->bmiColors[i];
    ASSERT_EQ(q.rgbBlue, i);
    ASSERT_EQ(q.rgbGreen, i);
    ASSERT_EQ(q.rgbRed, i);
    ASSERT_EQ(q.rgbReserved, 0);
  }
}

TEST(ImageMemory, MatchesTheWorkedSizes) {
  CtbImageT<CtbGrayT<unsigned char>> grey8(10, 10);
  EXPECT_EQ(grey8.GetMemorySize(), 12 * 10 + int64_t(sizeof(grey8)) + 40 + 1024);
  CtbImageT<CtbGrayT<unsigned short>> grey16(10, 10);
  EXPECT_EQ(grey16.GetMemorySize(), 20 * 10 + int64_t(sizeof(grey16)));
}

TEST(ImageFloat, BufferIsSixteenByteAlignedWhateverTheAllocatorReturns) {
  PoolHeap heap(1 << 20);
  // The heap hands out 8-byte aligned blocks; some of these land off a 16-byte boundary.
  std::vector<std::unique_ptr<CtbImageT<CtbGrayT<float>>>> images;
  // The images stay alive in the vector, so each needs further room in the pool and the start
  // addresses differ. The vector is declared after the heap and is therefore destroyed before it.
  for (int i = 0; i < 6; ++i) {
    images.push_back(std::make_unique<CtbImageT<CtbGrayT<float>>>(3 + i, 2, false, heap.get()));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(images.back()->GetBits()) % 16, 0u);
    EXPECT_EQ(images.back()->GetRowBytes() % 16, 0);
  }
  for (int i = 0; i < 4; ++i) {
    CtbImageT<CtbGrayT<float>> image(i + 1, 1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(image.GetBits()) % 16, 0u);
  }
}

TEST(ImageFloat, ExternalBufferHasNoTableUntilAskedAndListsRowsInMemoryOrder) {
  std::vector<float> buffer(4 * 3);
  for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = float(i);
  // The stride of 16 bytes is four floats for a width of 3, so the fourth float of each row is
  // padding. Row 1, column 2 is buffer[4 + 2] = 6, and row 2 starts at buffer[8].
  CtbImageT<CtbGrayT<float>> image(3, 3, 16, buffer.data());
  EXPECT_FALSE(image.OwnsBits());
  // The buffer is counted although it belongs to the caller.
  EXPECT_EQ(image.GetMemorySize(), 16 * 3 + int64_t(sizeof(image)));
  unsigned char** rows = image.GetRows();
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows[0], reinterpret_cast<unsigned char*>(buffer.data()));
  EXPECT_EQ(rows[2], reinterpret_cast<unsigned char*>(buffer.data() + 8));
  EXPECT_EQ(image.Row(1)[2], 6.0f);
  image.ReleaseRows();
  EXPECT_EQ(image.Row(2)[0], 8.0f);  // still reachable, in memory order
}

TEST(ImageFloat, DefaultImageIsEmpty) {
  CtbImageT<CtbGrayT<float>> image;
  EXPECT_TRUE(image.IsEmpty());
  EXPECT_EQ(image.GetBits(), nullptr);
  EXPECT_EQ(image.GetRowBytes(), 0);
}

TEST(ImageFloat, FillAndAssignment) {
  CtbImageT<CtbGrayT<float>> a(5, 4);
  a.Fill(2.5f);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) ASSERT_EQ(a.Row(y)[x], 2.5f);
  PoolHeap heap(1 << 16);
  CtbImageT<CtbGrayT<float>> b(2, 2, true, heap.get());
  // Assignment takes size and pixels from the source but not its heap: b goes from 2 x 2 to 5 x 4
  // and still uses its own pool.
  b = a;
  EXPECT_EQ(b.GetWidth(), 5);
  EXPECT_EQ(b.GetHeight(), 4);
  EXPECT_EQ(b.GetHeap(), heap.get());
  EXPECT_TRUE(heap.Holds(b.GetRows()));
  EXPECT_TRUE(SamePixels(a, b));
  b = b;  // self-assignment keeps the pixels
  EXPECT_TRUE(SamePixels(a, b));
}

TEST(ImageGrey, FillSetsEveryByteIncludingPadding) {
  CtbImageT<CtbGrayT<unsigned char>> image(5, 3);
  image.Fill(0xAB);
  auto* bits = static_cast<unsigned char*>(image.GetBits());
  for (int i = 0; i < image.GetRowBytes() * 3; ++i) ASSERT_EQ(bits[i], 0xAB);
}

// The size cap: a buffer is sized in 64-bit arithmetic and refused above kMaxImageBufferBytes.
TEST(ImageSizeCap, BufferBytesAreExactAndRefusedAboveTheCap) {
  struct Case {
    int type;
    int64_t width, height, bytes;
    bool fits;
  };
  // The count is padded row bytes times height, plus 15 for float, which leaves room to move the
  // start to a 16-byte boundary. Four floats by 134217727 rows give 16 * 134217727 + 15 =
  // INT32_MAX; one more row is refused.
  const Case cases[] = {
      {kPixelGray8, 5, 3, 24, true},
      {kPixelFloat, 5, 3, 96 + 15, true},
      {kPixelGray8, 65536, 32767, 65536LL * 32767, true},
      {kPixelGray8, 65536, 32768, 1LL << 31, false},
      {kPixelFloat, 4, 134217727, INT32_MAX, true},  // exactly the cap, slack included
      {kPixelFloat, 4, 134217728, INT32_MAX + 16LL, false},
      // Products that wrap in 32 bits must not slip through.
      {kPixelColor, 65536, 16384, 3LL << 30, false},
      {kPixelRGBA16, 1 << 20, 1 << 12, 1LL << 35, false},
      {kPixelRGBA16, INT32_MAX, INT32_MAX, -1, false},  // past 64 bits: not even counted
      {kPixelColor, 0, 100, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.type << ": " << c.width << " x " << c.height);
    const int64_t bytes = ImageBufferBytes(c.type, c.width, c.height);
    // A refused size still reports its exact byte count where that can be computed, so a
    // non-negative count alone does not mean that the buffer fits.
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_EQ(ImageBufferFits(c.type, c.width, c.height), c.fits);
  }
  EXPECT_EQ(ImageBufferBytes(3, 10, 10), -1);  // not a pixel type
  // A side of 2^40 gives -1 although the product would fit in 64 bits, so the sides have a limit
  // of their own.
  EXPECT_EQ(ImageBufferBytes(kPixelGray8, int64_t(1) << 40, 1), -1);
}

// If the size wrapped, a small buffer would sit behind a large width and height, and row access
// would run past its end. The float case is a single row too tall.
TEST(ImageSizeCap, ImageOverTheCapIsNotCreated) {
  CtbImageT<CtbColor> colour(65536, 16384);  // 3 GiB: a 32-bit count would wrap to 1 GiB
  EXPECT_TRUE(colour.IsEmpty());
  EXPECT_EQ(colour.GetBits(), nullptr);
  EXPECT_EQ(colour.GetBitmapHandle(), nullptr);
  EXPECT_EQ(colour.GetRows(), nullptr);
  CtbImageT<CtbRGBA16> wide(INT32_MAX, 2);
  EXPECT_TRUE(wide.IsEmpty());
  CtbImageT<CtbGrayT<float>> tall(4, 134217728);
  EXPECT_TRUE(tall.IsEmpty());
}
