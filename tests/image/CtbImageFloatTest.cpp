/*
 * Tests a float image's two compressed block formats, the fixed-point encoding behind one of them,
 * and its grey conversion, PNM saving and constructors. Most tests build a picture whose pixels
 * differ by position, write it to a memory stream or a C file, then read it back and compare bit
 * by bit. The lossless block is also rebuilt by hand and inflated by Python, so a mistake shared
 * by the writer and the reader still shows. Later tests cut, patch or spoil valid blocks and
 * expect a refusal; several of them also check that the target image is unchanged. Each test makes
 * its own images and streams, so their order doesn't matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "image/CtbImageFloat.h"
#include "tests/support/TempFolder.h"

namespace {

using testsupport::TempFolder;

// A value per pixel that differs everywhere, negatives and fractions included.
float PatternValue(int x, int y) { return (x * 13 - y * 7) * 0.37f + y; }

CtbImageFloat PatternImage(int w, int h) {
  CtbImageFloat image(w, h);  // not cleared: the padding holds whatever the allocator left
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.Row(y)[x] = PatternValue(x, y);
  return image;
}

::testing::AssertionResult SamePixels(const CtbImageFloat& a, const CtbImageFloat& b) {
  // The sizes are compared first because the row loop below reads row y of both images. Rows are
  // then compared as raw bytes: a NaN equals the same NaN, while 0.0 and -0.0 differ. The 4 *
  // width bytes leave the padding out, which may hold anything.
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
    return ::testing::AssertionFailure() << a.GetWidth() << "x" << a.GetHeight() << " vs " << b.GetWidth() << "x"
                                         << b.GetHeight();
  for (int y = 0; y < a.GetHeight(); ++y)
    if (std::memcmp(a.Row(y), b.Row(y), 4 * size_t(a.GetWidth())) != 0)
      return ::testing::AssertionFailure() << "row " << y << " differs";
  return ::testing::AssertionSuccess();
}

// The lossless block's raw buffer built from the pixel values: bottom row first, little-endian
// floats, each row padded with zeros to a multiple of 16 bytes.
std::string ExpectedRawBuffer(const CtbImageFloat& image) {
  const int w = image.GetWidth(), h = image.GetHeight();
  // Adding 15 and clearing the low four bits rounds up to a multiple of 16: 5 floats are 20 bytes,
  // 20 + 15 = 35, which becomes 32. A row of 4 floats stays at 16.
  const size_t rowBytes = (4 * size_t(w) + 15) & ~size_t(15);
  // The zeros set here are what remains in the padding, since the loops write pixel bytes alone.
  std::string raw(rowBytes * h, '\0');
  for (int k = 0; k < h; ++k)
    for (int x = 0; x < w; ++x) {
      uint32_t bits;
      // Buffer row k comes from image row h - 1 - k, so the first row in the buffer is the bottom
      // one.
      const float v = image.Row(h - 1 - k)[x];
      std::memcpy(&bits, &v, 4);
      // Shifting the bits out lowest byte first gives little-endian bytes whatever the byte order
      // of the machine running the test.
      for (int b = 0; b < 4; ++b)
        raw[k * rowBytes + 4 * x + b] = char((bits >> (8 * b)) & 0xFF);
    }
  return raw;
}

int32_t Int32At(const std::vector<unsigned char>& bytes, size_t offset) {
  // Each byte is widened to uint32_t before its shift; as a plain int, a top byte of 0x80 or more
  // shifted by 24 would not fit. The caller must make sure that offset + 3 lies inside the vector.
  return int32_t(uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 | uint32_t(bytes[offset + 2]) << 16 |
                 uint32_t(bytes[offset + 3]) << 24);
}

// Inflates a block with Python's own zlib, independently of ours: prints the header fields and
// writes the inflated bytes next to the block.
const char kInflateScript[] = R"(import struct, sys, zlib
kind, path = sys.argv[1], sys.argv[2]
data = open(path, 'rb').read()
if kind == 'lossless':
    w, h, raw, size = struct.unpack_from('<4i', data, 0)
    out = zlib.decompress(data[16:16 + size])
    assert len(out) == raw and len(data) == 16 + size
    open(path + '.raw', 'wb').write(out)
    print(w, h, raw, size)
else:
    w, h, n, first, second = struct.unpack_from('<5i', data, 0)
    integers = zlib.decompress(data[20:20 + first])
    hundredths = zlib.decompress(data[20 + first:20 + first + second])
    assert len(integers) == n and len(hundredths) == n and len(data) == 20 + first + second
    open(path + '.int', 'wb').write(integers)
    open(path + '.hund', 'wb').write(hundredths)
    print(w, h, n)
)";

// Returns what the script printed. A failed assert or a zlib error in the script ends Python with
// a nonzero status, which is reported here along with the output. The status starts at -1, so a
// run that never sets it counts as failed too.
std::string InflateWithPython(const TempFolder& folder, const std::string& kind, const std::string& blockPath) {
  const std::string script = folder.Write("inflate.py", kInflateScript);
  int status = -1;
  const std::string output = testsupport::RunCommand("python3 " + script + " " + kind + " " + blockPath, &status);
  EXPECT_EQ(status, 0) << output;
  return output;
}

// A stream that takes only its first `limit` bytes and then fails, as a full disk would.
class LimitedStream : public CtbMemoryByteStream {
public:
  explicit LimitedStream(int64_t limit) : m_limit(limit) {}
  // A write that would pass the limit is refused whole, not cut to fit: with a limit of 19, 16
  // bytes go in, a further 4 are refused and the stream stays at 16.
  bool Write(const void* data, int64_t count) override {
    if (int64_t(Bytes().size()) + count > m_limit)
      return false;
    return CtbMemoryByteStream::Write(data, count);
  }

private:
  int64_t m_limit;
};

}  // namespace

// The second byte holds the hundredths, with 128 added for a negative value: -2.75 gives 2 and 75
// + 128 = 203. The sign can't sit in the integer byte, which needs all 256 values. Digits past the
// hundredths are cut off, not rounded, so 2.259 gives 25.
TEST(FloatImagePacking, EncodesMagnitudeAndTruncatedHundredthsWithTheSignInTheTopBit) {
  struct Case {
    float value;
    int integer;
    int hundredths;
    float decoded;
  } cases[] = {
      {2.25f, 2, 25, 2.25f},   {-0.5f, 0, 178, -0.5f},   {-2.75f, 2, 203, -2.75f},
      {2.259f, 2, 25, 2.25f},  {0.0f, 0, 0, 0.0f},       {255.99f, 255, 99, 255.99f},
      {-255.5f, 255, 178, -255.5f},
      // Beyond the range the magnitude saturates instead of wrapping around to a small value.
      {256.0f, 255, 99, 255.99f}, {1e6f, 255, 99, 255.99f}, {-3000.25f, 255, 227, -255.99f},
      {std::numeric_limits<float>::infinity(), 255, 99, 255.99f},
      {std::numeric_limits<float>::quiet_NaN(), 0, 0, 0.0f},
      // Just below the next integer the hundredths stop at 99.
      {0.99999994f, 0, 99, 99 * 0.01f},
  };
  for (const Case& c : cases) {
    const CtbFixedPointBytes bytes = EncodeFixedPoint(c.value);
    EXPECT_EQ(bytes.integer, c.integer) << c.value;
    EXPECT_EQ(bytes.hundredths, c.hundredths) << c.value;
    EXPECT_EQ(DecodeFixedPoint(bytes.integer, bytes.hundredths), c.decoded) << c.value;
  }
}

TEST(FloatImagePacking, DecodedValuesEncodeToTheSameBytes) {
  // Loading and saving again must not wear values down: every byte pair that the encoding makes
  // survives a decode and a new encode.
  for (int integer = 0; integer < 256; ++integer)
    for (int hundredths = 0; hundredths < 228; ++hundredths) {
      // Hundredths run from 0 to 99, or from 128 to 227 with the sign bit, so the bytes 100 to 127
      // are never made by the encoding and need not survive.
      if (hundredths > 99 && hundredths < 128)
        continue;
      const CtbFixedPointBytes again = EncodeFixedPoint(DecodeFixedPoint(integer, hundredths));
      ASSERT_EQ(again.integer, integer) << integer << " " << hundredths;
      // The pair 0 and 128 is a negative value cut down to zero. Its sign is not kept on the
      // second encode, so this one pair comes back as 0 and 0.
      ASSERT_EQ(again.hundredths, integer == 0 && hundredths == 128 ? 0 : hundredths) << integer << " " << hundredths;
    }
}

// Checks the headers field by field. Both start with width and height as 32-bit integers. The
// lossless one goes on with the raw and compressed sizes, 16 bytes in all; the packed one with the
// pixel count and the compressed sizes of its two planes, 20 bytes in all.
TEST(FloatImageBlocks, SizesOfAThreeByTwoImage) {
  const CtbImageFloat image = PatternImage(3, 2);
  CtbMemoryByteStream lossless, packed;
  ASSERT_TRUE(image.WriteCompressed(lossless, 6));
  ASSERT_TRUE(image.WritePacked(packed, 6));
  EXPECT_EQ(Int32At(lossless.Bytes(), 0), 3);
  EXPECT_EQ(Int32At(lossless.Bytes(), 4), 2);
  EXPECT_EQ(Int32At(lossless.Bytes(), 8), 32) << "two rows of 16 bytes, 12 of them pixels";
  EXPECT_EQ(size_t(Int32At(lossless.Bytes(), 12)) + 16, lossless.Bytes().size());
  // A plane holds one byte per pixel with no row padding: 3 * 2 = 6.
  EXPECT_EQ(Int32At(packed.Bytes(), 8), 6);
  EXPECT_EQ(size_t(Int32At(packed.Bytes(), 12) + Int32At(packed.Bytes(), 16)) + 20, packed.Bytes().size());
}

TEST(FloatImageBlocks, LosslessBlockInflatesWithAnIndependentZlibToTheRawBuffer) {
  TempFolder folder;
  // An owned image (bottom-up, allocator garbage in the padding) and one over a caller's buffer
  // whose rows lie top first with a row size of its own: both give the same block layout.
  const CtbImageFloat owned = PatternImage(5, 4);
  // Rows are 7 floats apart but the image is 6 wide, so the seventh keeps the filler 99. It would
  // turn up in the raw buffer if the writer copied the caller's rows with their spare bytes: a row
  // must come out as 24 bytes of pixels and 8 zeros.
  std::vector<float> external(7 * 3, 99.0f);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x)
      external[y * 7 + x] = PatternValue(x, y);
  const CtbImageFloat wrapped(6, 3, 7 * 4, external.data());

  int index = 0;
  // Level 0 stores without compressing, 9 compresses hardest and -1 is zlib's default. The
  // inflated bytes must not depend on the level.
  for (const auto& [image, level] : {std::pair{&owned, 0}, std::pair{&owned, 9}, std::pair{&wrapped, -1}}) {
    const std::string path = folder.File("block" + std::to_string(index++));
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(image->WriteCompressed(file, level));
    // Closing flushes the buffered bytes, so it has to come before Python opens the file.
    ASSERT_EQ(std::fclose(file), 0);

    const std::string expected = ExpectedRawBuffer(*image);
    const std::string header = std::to_string(image->GetWidth()) + " " + std::to_string(image->GetHeight()) + " " +
                               std::to_string(expected.size()) + " ";
    // The compressed size, printed last, depends on zlib, so the comparison covers just the start
    // of the line. Calling rfind with position 0 matches nowhere but at the beginning.
    EXPECT_EQ(InflateWithPython(folder, "lossless", path).rfind(header, 0), 0u) << header;
    EXPECT_EQ(testsupport::ReadFileBytes(path + ".raw"), expected) << image->GetWidth() << " level " << level;
  }
}

TEST(FloatImageBlocks, PackedBlockInflatesWithAnIndependentZlibToThePlanes) {
  TempFolder folder;
  CtbImageFloat image(3, 2);
  // The values cover a plain fraction, a negative below one, a larger negative, zero and one
  // beyond the range: 300 saturates to 255 and 99.
  const float values[6] = {2.25f, -0.5f, -2.75f, 0.0f, 17.5f, 300.0f};
  for (int i = 0; i < 6; ++i)
    image.Row(i / 3)[i % 3] = values[i];
  const std::string path = folder.File("packed");
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(image.WritePacked(file, -1));
  ASSERT_EQ(std::fclose(file), 0);

  EXPECT_EQ(InflateWithPython(folder, "packed", path), "3 2 6\n");
  // The length is given because the plane contains zero bytes, at which a plain literal would end.
  // Unlike the lossless buffer, the planes start with the top row: 2, 0, 2 and then 0, 17, 255.
  EXPECT_EQ(testsupport::ReadFileBytes(path + ".int"), std::string("\x02\x00\x02\x00\x11\xff", 6));
  EXPECT_EQ(testsupport::ReadFileBytes(path + ".hund"), std::string("\x19\xb2\xcb\x00\x32\x63", 6));
}

TEST(FloatImageBlocks, LosslessBlocksRoundTripEveryBit) {
  CtbImageFloat source = PatternImage(17, 9);
  // Infinity, the smallest negative denormal and a NaN are lost or altered by arithmetic on the
  // pixels, so they show that the bits are carried as they are. Row 8, column 16 is also the very
  // last pixel.
  source.Row(0)[0] = std::numeric_limits<float>::infinity();
  source.Row(8)[16] = -std::numeric_limits<float>::denorm_min();
  source.Row(4)[3] = std::numeric_limits<float>::quiet_NaN();

  CtbMemoryByteStream stream;
  ASSERT_TRUE(source.WriteCompressed(stream, 1));
  // Two blocks lie back to back in one stream, so the first read must stop exactly at its block's
  // end for the second to find its header. Serialize writes when passed true and reads when passed
  // false.
  ASSERT_TRUE(source.Serialize(stream, true));
  CtbImageFloat first(2, 2, true), second;
  ASSERT_TRUE(first.ReadCompressed(stream));
  ASSERT_TRUE(second.Serialize(stream, false));
  EXPECT_TRUE(SamePixels(first, source));
  EXPECT_TRUE(SamePixels(second, source));
  EXPECT_EQ(stream.Remaining(), 0);

  // Through a C stream, and an empty image too.
  TempFolder folder;
  const std::string path = folder.File("blocks");
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(source.WriteCompressed(file, -1));
  ASSERT_TRUE(CtbImageFloat().WriteCompressed(file, -1));
  ASSERT_EQ(std::fclose(file), 0);
  file = std::fopen(path.c_str(), "rb");
  // The target starts as 3 x 3 so that reading the empty block has to shrink it; a default image
  // would be empty already.
  CtbImageFloat fromFile, empty(3, 3, true);
  EXPECT_TRUE(fromFile.ReadCompressed(file));
  EXPECT_TRUE(empty.ReadCompressed(file));
  std::fclose(file);
  EXPECT_TRUE(SamePixels(fromFile, source));
  EXPECT_EQ(empty.GetWidth(), 0);
  EXPECT_EQ(empty.GetHeight(), 0);
}

TEST(FloatImageBlocks, PackedBlocksRoundTripToTheDecodedValues) {
  CtbImageFloat source = PatternImage(21, 13);
  CtbMemoryByteStream stream;
  ASSERT_TRUE(source.WritePacked(stream, 9));
  CtbImageFloat loaded(4, 4, true);
  ASSERT_TRUE(loaded.ReadPacked(stream));
  ASSERT_EQ(loaded.GetWidth(), 21);
  ASSERT_EQ(loaded.GetHeight(), 13);
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 21; ++x) {
      const float v = source.Row(y)[x];
      const CtbFixedPointBytes bytes = EncodeFixedPoint(v);
      EXPECT_EQ(loaded.Row(y)[x], DecodeFixedPoint(bytes.integer, bytes.hundredths));
      // Truncation loses less than 0.01, and the rest of the margin covers float rounding. This
      // holds because the pattern stays within about -19 to 96 here, well inside the range where
      // nothing saturates.
      EXPECT_NEAR(loaded.Row(y)[x], v, 0.0101) << x << "," << y;
    }

  // A second trip changes nothing.
  CtbMemoryByteStream again;
  ASSERT_TRUE(loaded.WritePacked(again, 9));
  CtbImageFloat reloaded;
  ASSERT_TRUE(reloaded.ReadPacked(again));
  EXPECT_TRUE(SamePixels(reloaded, loaded));

  TempFolder folder;
  const std::string path = folder.File("packed");
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(source.WritePacked(file, -1));
  ASSERT_EQ(std::fclose(file), 0);
  file = std::fopen(path.c_str(), "rb");
  CtbImageFloat fromFile;
  EXPECT_TRUE(fromFile.ReadPacked(file));
  std::fclose(file);
  EXPECT_TRUE(SamePixels(fromFile, loaded));
}

TEST(FloatImageBlocks, TruncatedBlocksAreRefused) {
  const CtbImageFloat source = PatternImage(6, 5);
  CtbMemoryByteStream lossless, packed;
  ASSERT_TRUE(source.WriteCompressed(lossless, -1));
  ASSERT_TRUE(source.WritePacked(packed, -1));
  for (const bool isPacked : {false, true}) {
    const std::vector<unsigned char>& whole = (isPacked ? packed : lossless).Bytes();
    // Covers each shorter length, from an empty stream through a partial header to a block lacking
    // just its last byte.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
      CtbMemoryByteStream stream(std::vector<unsigned char>(whole.begin(), whole.begin() + cut));
      CtbImageFloat image;
      EXPECT_FALSE(isPacked ? image.ReadPacked(stream) : image.ReadCompressed(stream))
          << (isPacked ? "packed" : "lossless") << " cut at " << cut;
    }
  }
}

TEST(FloatImageBlocks, InconsistentSizesAreRefusedBeforeAnythingChanges) {
  const CtbImageFloat source = PatternImage(3, 2);
  CtbMemoryByteStream lossless, packed;
  ASSERT_TRUE(source.WriteCompressed(lossless, -1));
  ASSERT_TRUE(source.WritePacked(packed, -1));

  // Offsets 0, 8, 12 and 16 pick the header field to overwrite. The first case, 24, is 3 * 4 * 2,
  // the size without row padding, where 32 is right.
  struct Case {
    const char* name;
    bool packed;
    size_t offset;
    int32_t value;
  } cases[] = {
      {"raw size not row size times height", false, 8, 24},
      {"raw size larger than the image", false, 8, 1 << 30},
      {"negative width", false, 0, -3},
      {"width beyond the buffer cap", false, 0, 1 << 30},
      {"compressed size beyond the stream", false, 12, 1000},
      {"negative compressed size", false, 12, -1},
      {"pixel count not width times height", true, 8, 5},
      {"pixel count of a huge image", true, 0, 1 << 20},
      {"first size beyond the stream", true, 12, 5000},
      {"negative second size", true, 16, -8},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so exactly one field is wrong at a time.
    std::vector<unsigned char> bytes = (c.packed ? packed : lossless).Bytes();
    for (int b = 0; b < 4; ++b)
      bytes[c.offset + b] = static_cast<unsigned char>(uint32_t(c.value) >> (8 * b));
    CtbMemoryByteStream stream(bytes);
    // The target is 2 x 3 while the block holds 3 x 2, so a size taken over too early would show.
    CtbImageFloat image = PatternImage(2, 3);
    EXPECT_FALSE(c.packed ? image.ReadPacked(stream) : image.ReadCompressed(stream)) << c.name;
    EXPECT_TRUE(SamePixels(image, PatternImage(2, 3))) << c.name;
  }
}

// A block whose stream is too short to inflate into the size it claims (deflate expands at most
// 1032 times) is refused before any pixel is allocated: the image keeps its size and pixels.
TEST(FloatImageBlocks, SizesTheStreamCannotHoldAreRefusedBeforeAllocating) {
  // Builds a block from little-endian header fields followed by the given number of filler bytes.
  auto block = [](std::initializer_list<int32_t> fields, size_t streamBytes) {
    std::vector<unsigned char> bytes;
    for (int32_t field : fields)
      for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<unsigned char>(uint32_t(field) >> (8 * b)));
    bytes.resize(bytes.size() + streamBytes, 0x78);
    return bytes;
  };
  // Rows of 23168 floats are 92672 bytes, a multiple of 16.
  const int32_t hugeRaw = 92672 * 23168;
  // Ten bytes can inflate to at most 10,320, far from 4,000,000. In the last case the first
  // plane's 100 bytes could give 103,200, enough for 90,000 pixels, but the second's 8 could give
  // just 8,256, so each plane needs its own check.
  struct Case {
    const char* name;
    bool packed;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {"lossless, 2 GB from no stream", false, block({23168, 23168, hugeRaw, 0}, 0)},
      {"lossless, 4 MB from 10 bytes", false, block({1000, 1000, 4000000, 10}, 10)},
      {"packed, two 128 MB planes from no stream", true, block({11585, 11585, 11585 * 11585, 0, 0}, 0)},
      {"packed, second plane too short", true, block({300, 300, 90000, 100, 8}, 108)},
  };
  for (const Case& c : cases) {
    CtbMemoryByteStream stream(c.bytes);
    CtbImageFloat image = PatternImage(2, 3);
    EXPECT_FALSE(c.packed ? image.ReadPacked(stream) : image.ReadCompressed(stream)) << c.name;
    EXPECT_TRUE(SamePixels(image, PatternImage(2, 3))) << c.name;
  }
}

TEST(FloatImageBlocks, StreamsThatDoNotInflateAreRefused) {
  const CtbImageFloat source = PatternImage(8, 8);

  // Packed: the second plane spoiled; the image stays as it was.
  CtbMemoryByteStream packed;
  ASSERT_TRUE(source.WritePacked(packed, -1));
  std::vector<unsigned char> bytes = packed.Bytes();
  // The second plane follows the 20-byte header and the first plane, whose size is at offset 12.
  const size_t second = 20 + size_t(Int32At(bytes, 12));
  // XOR with a nonzero mask is sure to change the byte. Offsets 3 and 4 lie past zlib's two-byte
  // header, so the damage is in the data. The first plane still inflates, which means the image
  // may not be touched until both have.
  bytes[second + 3] ^= 0x5A;
  bytes[second + 4] ^= 0xA5;
  CtbMemoryByteStream spoiled(bytes);
  CtbImageFloat image = PatternImage(2, 3);
  EXPECT_FALSE(image.ReadPacked(spoiled));
  EXPECT_TRUE(SamePixels(image, PatternImage(2, 3)));

  // Lossless: a stream of a smaller image under the sizes of a larger one inflates short.
  const std::unique_ptr<CtbCompressedPixels> small = PatternImage(4, 8).CompressPixels(-1);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->rawSize, 16 * 8);
  CtbImageFloat target;
  // The stream holds 4 * 4 * 8 = 128 bytes but 256 are claimed. The next call passes the same
  // bytes with their true sizes and succeeds, so the mismatch alone causes this failure.
  EXPECT_FALSE(target.DecompressPixels(small->bytes.get(), small->compressedSize, 32 * 8, 8, 8));
  EXPECT_TRUE(target.DecompressPixels(small->bytes.get(), small->compressedSize, 16 * 8, 4, 8));
  EXPECT_TRUE(SamePixels(target, PatternImage(4, 8)));
}

TEST(FloatImageBlocks, FailedCompressionOrWritesReportFalse) {
  const CtbImageFloat source = PatternImage(6, 5);
  CtbMemoryByteStream stream;
  EXPECT_EQ(source.CompressPixels(42), nullptr) << "zlib has no level 42";
  EXPECT_FALSE(source.WriteCompressed(stream, 42));
  EXPECT_FALSE(source.WritePacked(stream, 42));
  // Serialize also reads, so it can't be called on the const source; a copy is written instead.
  CtbImageFloat writable(source);
  ASSERT_TRUE(writable.Serialize(stream, true));
  // The field at offset 12 is the compressed size only if the block starts at offset 0. Bytes left
  // by the failed writes above would upset this sum.
  EXPECT_EQ(stream.Bytes().size(), size_t(Int32At(stream.Bytes(), 12)) + 16)
      << "only the serialized block is there: failed writes left nothing behind";

  // Limits 0, 3 and 12 fall inside both headers, 19 is past the lossless header but inside the
  // packed one, and 40 is past both, within the compressed data.
  for (int64_t limit : {0, 3, 12, 19, 40}) {
    LimitedStream full(limit);
    EXPECT_FALSE(source.WriteCompressed(full, -1)) << limit;
    LimitedStream fullPacked(limit);
    EXPECT_FALSE(source.WritePacked(fullPacked, -1)) << limit;
  }
}

TEST(FloatImage, ScaledGreyPicture) {
  CtbImageFloat flat(4, 3);
  flat.Fill(5.0f);
  auto grey = flat.MakeScaledGrey();
  ASSERT_NE(grey, nullptr);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(grey->Row(y)[x].value, 255);

  // A flat picture of zeros comes out black, while the flat 5.0 above comes out white.
  CtbImageFloat zero(2, 2, true);
  grey = zero.MakeScaledGrey();
  ASSERT_NE(grey, nullptr);
  EXPECT_EQ(grey->Row(1)[1].value, 0);

  // The lowest value, -1, maps to 0 and the highest, 3, to 255, so the span is 4. Results are
  // truncated, not rounded.
  CtbImageFloat ramp(3, 1);
  ramp.Row(0)[0] = -1.0f;
  ramp.Row(0)[1] = 0.5f;
  ramp.Row(0)[2] = 3.0f;
  grey = ramp.MakeScaledGrey();
  EXPECT_EQ(grey->Row(0)[0].value, 0);
  EXPECT_EQ(grey->Row(0)[1].value, 95);  // 1.5 / 4 * 255 = 95.6
  EXPECT_EQ(grey->Row(0)[2].value, 255);

  // With no pixels there is nothing to scale, and the result is null, not an empty picture.
  EXPECT_EQ(CtbImageFloat(0, 4).MakeScaledGrey(), nullptr);
}

TEST(FloatImage, SavesAScaledGreyPnmPicture) {
  TempFolder folder;
  CtbImageFloat flat(4, 3);
  flat.Fill(5.0f);
  const std::string path = folder.File("flat.pgm");
  ASSERT_TRUE(flat.SaveAsPNM(CtbString(path)));
  const std::string bytes = testsupport::ReadFileBytes(path);
  const std::string header = "P5\n4 3\n255\n";
  // This must stop the test on failure, since substr below throws if the file is shorter than the
  // header.
  ASSERT_EQ(bytes.rfind(header, 0), 0u) << bytes.substr(0, 16);
  // The pixel data is 4 * 3 = 12 bytes, one per pixel with no row padding.
  EXPECT_EQ(bytes.substr(header.size()), std::string(12, '\xff'));

  const std::string nothing = folder.File("empty.pgm");
  EXPECT_FALSE(CtbImageFloat(0, 4).SaveAsPNM(CtbString(nothing)));
  // A refused save must not leave a file behind, not even an empty one.
  EXPECT_EQ(std::fopen(nothing.c_str(), "rb"), nullptr);

  // A second opinion from ImageMagick, skipped where it isn't installed. The ramp runs from -3 to
  // 12, and its ends must come out as black and white, 0 and 1 on that tool's scale.
  if (testsupport::HaveProgram("identify")) {
    CtbImageFloat ramp(16, 2);
    for (int x = 0; x < 16; ++x)
      ramp.Row(0)[x] = ramp.Row(1)[x] = float(x) - 3;
    const std::string rampPath = folder.File("ramp.pgm");
    ASSERT_TRUE(ramp.SaveAsPNM(CtbString(rampPath)));
    EXPECT_EQ(testsupport::RunCommand("identify -format '%w %h %[fx:minima] %[fx:maxima]' " + rampPath), "16 2 0 1");
  }
}

TEST(FloatImage, ConstructorsForwardToTheFloatImage) {
  const CtbImageFloat source = PatternImage(5, 4);
  const CtbImageFloat copy(source);
  EXPECT_TRUE(SamePixels(copy, source));
  // The arguments are x, y, width and height. Pixel (2, 1) of the part is therefore pixel (1 + 2,
  // 2 + 1) = (3, 3) of the source.
  const CtbImageFloat part(source, 1, 2, 3, 2);
  ASSERT_EQ(part.GetWidth(), 3);
  EXPECT_EQ(part.Row(1)[2], PatternValue(3, 3));
  // Columns 3 to 5 are asked of a source 5 wide, whose last column is 4. The result is an empty
  // image, not one clipped to the two columns that exist.
  const CtbImageFloat outside(source, 3, 0, 3, 1);
  EXPECT_EQ(outside.GetWidth(), 0);
  CtbImageFloat assigned;
  assigned = source;
  EXPECT_TRUE(SamePixels(assigned, source));
  // One zero side makes the whole image empty, so the height asked for is not kept.
  EXPECT_EQ(CtbImageFloat(0, 5).GetHeight(), 0);
  EXPECT_EQ(source.GetPixelType(), kPixelFloat);
}
