#include "image/CtbImageFloat.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "image/io/CtbPnmSaver.h"

namespace {

// The packed form keeps magnitudes up to 255.99.
const int kLargestIntegerByte = 255;
const int kLargestHundredths = 99;
// The hundredths byte carries the sign in its top bit.
const int kNegativeFlag = 128;
const float kHundredth = 0.01f;
// Hundredths are truncated, but a decoded value such as 2 + 29 x 0.01f lies a little below 2.29 in
// single precision; without this allowance encoding it again would give 28, and every load and save
// of a mask would wear it down by a hundredth.
const float kHundredthsAllowance = 0.01f;

// Bytes of one row in the block's layout.
int64_t BlockRowBytes(int64_t width) { return PixelRowBytes<CtbGrayT<float>>(width); }

// Bytes of the lossless block's raw buffer for a width x height image.
int64_t BlockRawBytes(int64_t width, int64_t height) {
  return width > 0 && height > 0 ? BlockRowBytes(width) * height : 0;
}

// The capacity a writer gives zlib for `raw` bytes; no stream of ours is longer, so readers refuse
// stored sizes above it before they allocate.
int64_t StreamCapacity(int64_t raw) { return static_cast<int64_t>((raw + 12) * 1.1); }

// zlib wants a valid pointer even for zero bytes.
unsigned char g_emptyBuffer[1];
template <class T>
T* NonNull(T* p) {
  return p ? p : reinterpret_cast<T*>(g_emptyBuffer);
}

// Compresses `raw` bytes into `out`, which holds `capacity` bytes; the stream's length, or -1.
int64_t Deflate(const unsigned char* raw, int64_t rawBytes, unsigned char* out, int64_t capacity, int level) {
  uLongf length = static_cast<uLongf>(capacity);
  if (compress2(NonNull(out), &length, NonNull(raw), static_cast<uLong>(rawBytes), level) != Z_OK)
    return -1;
  return static_cast<int64_t>(length);
}

// Inflates a stream that must give exactly `rawBytes` bytes.
bool InflateExactly(const unsigned char* stream, int64_t streamBytes, unsigned char* out, int64_t rawBytes) {
  uLongf length = static_cast<uLongf>(rawBytes);
  return uncompress(NonNull(out), &length, NonNull(stream), static_cast<uLong>(streamBytes)) == Z_OK &&
         static_cast<int64_t>(length) == rawBytes;
}

// Floats in the block are little-endian; on a big-endian host each is turned around.
void SwapFloatBytesOnBigEndianHosts(unsigned char* bytes, int64_t count) {
  if constexpr (std::endian::native == std::endian::big) {
    for (int64_t i = 0; i < count; ++i)
      std::reverse(bytes + 4 * i, bytes + 4 * i + 4);
  } else {
    (void)bytes;
    (void)count;
  }
}

bool SizesFitTheCap(int32_t width, int32_t height) {
  return width >= 0 && height >= 0 && ImageBufferFits(kPixelFloat, width, height);
}

// Deflate turns at most 1032 bytes into one (a 258-byte match in two bits): a stream shorter than
// that share of the bytes it claims to hold is damaged, and is refused before the pixels are made.
constexpr int64_t kMaxDeflateExpansion = 1032;

bool StreamCanHold(int64_t streamBytes, int64_t rawBytes) {
  return streamBytes >= 0 && rawBytes <= streamBytes * kMaxDeflateExpansion;
}

// True when `count` bytes may still be read: never more than the stream says it holds.
bool StreamHolds(const CtbByteStream& stream, int64_t count) {
  const int64_t remaining = stream.Remaining();
  return remaining < 0 || count <= remaining;
}

}  // namespace

CtbFixedPointBytes EncodeFixedPoint(float value) {
  if (std::isnan(value))
    return {0, 0};
  if (value >= 0) {
    if (value >= kLargestIntegerByte + 1)
      return {kLargestIntegerByte, kLargestHundredths};
    const int integer = static_cast<int>(value);
    const int hundredths = static_cast<int>((value - static_cast<float>(integer)) * 100.0f + kHundredthsAllowance);
    return {static_cast<unsigned char>(integer), static_cast<unsigned char>(std::min(hundredths, kLargestHundredths))};
  }
  if (value <= -(kLargestIntegerByte + 1))
    return {kLargestIntegerByte, kNegativeFlag + kLargestHundredths};
  const int integer = static_cast<int>(-value);
  const int hundredths =
      static_cast<int>(128.0f - (static_cast<float>(integer) + value) * 100.0f + kHundredthsAllowance);
  return {static_cast<unsigned char>(integer),
          static_cast<unsigned char>(std::min(hundredths, kNegativeFlag + kLargestHundredths))};
}

float DecodeFixedPoint(unsigned char integer, unsigned char hundredths) {
  if (hundredths >= kNegativeFlag)
    return -static_cast<float>(integer) - static_cast<float>(hundredths - kNegativeFlag) * kHundredth;
  return static_cast<float>(integer) + static_cast<float>(hundredths) * kHundredth;
}

const unsigned char* CtbImageFloat::RawBlockBuffer(std::unique_ptr<unsigned char[]>& copy) const {
  const int64_t rowBytes = BlockRowBytes(m_width);
  const int64_t pixelBytes = 4 * int64_t(m_width);
  const bool blockLayout = m_height > 0 && m_rowBytes == rowBytes && m_rows && m_rows[m_height - 1] == m_bits &&
                           std::endian::native == std::endian::little;
  if (blockLayout) {
    // The padding is no pixel of the image; clearing it keeps stale memory out of the block.
    for (int y = 0; y < m_height; ++y)
      std::memset(m_rows[y] + pixelBytes, 0, size_t(rowBytes - pixelBytes));
    return m_bits;
  }
  // An image over a caller's buffer (rows top first, any row size), or a big-endian host.
  copy = std::make_unique<unsigned char[]>(size_t(BlockRawBytes(m_width, m_height)) + 1);
  std::memset(copy.get(), 0, size_t(BlockRawBytes(m_width, m_height)));
  for (int k = 0; k < m_height; ++k) {
    unsigned char* row = copy.get() + k * rowBytes;
    std::memcpy(row, Row(m_height - 1 - k), size_t(pixelBytes));
    SwapFloatBytesOnBigEndianHosts(row, m_width);
  }
  return copy.get();
}

std::unique_ptr<CtbCompressedPixels> CtbImageFloat::CompressPixels(int level) const {
  const int64_t raw = BlockRawBytes(m_width, m_height);
  const int64_t capacity = StreamCapacity(raw);
  std::unique_ptr<unsigned char[]> copy;
  const unsigned char* pixels = RawBlockBuffer(copy);

  auto result = std::make_unique<CtbCompressedPixels>();
  result->bytes = std::make_unique<unsigned char[]>(size_t(capacity));
  const int64_t length = Deflate(pixels, raw, result->bytes.get(), capacity, level);
  if (length < 0)
    return nullptr;
  result->rawSize = static_cast<int32_t>(raw);
  result->compressedSize = static_cast<int32_t>(length);
  return result;
}

bool CtbImageFloat::DecompressPixels(const unsigned char* compressed, int32_t compressedSize, int32_t rawSize,
                                     int width, int height) {
  if (!SizesFitTheCap(width, height) || rawSize != BlockRawBytes(width, height) || compressedSize < 0 ||
      !StreamCanHold(compressedSize, rawSize))
    return false;
  ReleasePixels();
  if (!AllocatePixels(width, height, true, nullptr))
    return false;
  if (!InflateExactly(compressed, compressedSize, m_bits, rawSize))
    return false;
  SwapFloatBytesOnBigEndianHosts(m_bits, rawSize / 4);
  return true;
}

bool CtbImageFloat::WriteCompressed(CtbByteStream& stream, int level) const {
  const std::unique_ptr<CtbCompressedPixels> block = CompressPixels(level);
  if (!block)
    return false;
  return stream.WriteInt32(m_width) && stream.WriteInt32(m_height) && stream.WriteInt32(block->rawSize) &&
         stream.WriteInt32(block->compressedSize) && stream.Write(block->bytes.get(), block->compressedSize);
}

bool CtbImageFloat::ReadCompressed(CtbByteStream& stream) {
  int32_t width = 0, height = 0, rawSize = 0, compressedSize = 0;
  if (!stream.ReadInt32(width) || !stream.ReadInt32(height) || !stream.ReadInt32(rawSize) ||
      !stream.ReadInt32(compressedSize))
    return false;
  if (!SizesFitTheCap(width, height) || rawSize != BlockRawBytes(width, height) || compressedSize < 0 ||
      compressedSize > StreamCapacity(rawSize) || !StreamCanHold(compressedSize, rawSize) ||
      !StreamHolds(stream, compressedSize))
    return false;
  std::vector<unsigned char> bytes(static_cast<size_t>(compressedSize));
  if (!stream.Read(bytes.data(), compressedSize))
    return false;
  return DecompressPixels(bytes.data(), compressedSize, rawSize, width, height);
}

bool CtbImageFloat::WriteCompressed(FILE* file, int level) const {
  CtbFileByteStream stream(file);
  return WriteCompressed(stream, level);
}

bool CtbImageFloat::ReadCompressed(FILE* file) {
  CtbFileByteStream stream(file);
  return ReadCompressed(stream);
}

bool CtbImageFloat::Serialize(CtbByteStream& stream, bool storing) {
  return storing ? WriteCompressed(stream, Z_DEFAULT_COMPRESSION) : ReadCompressed(stream);
}

void CtbImageFloat::SplitFixedPoint(unsigned char* integerPlane, unsigned char* hundredthsPlane) const {
  for (int y = 0; y < m_height; ++y) {
    const CtbGrayT<float>* row = Row(y);
    for (int x = 0; x < m_width; ++x) {
      const CtbFixedPointBytes bytes = EncodeFixedPoint(row[x]);
      const int64_t i = int64_t(y) * m_width + x;
      integerPlane[i] = bytes.integer;
      hundredthsPlane[i] = bytes.hundredths;
    }
  }
}

void CtbImageFloat::JoinFixedPoint(const unsigned char* integerPlane, const unsigned char* hundredthsPlane) {
  for (int y = 0; y < m_height; ++y) {
    CtbGrayT<float>* row = Row(y);
    for (int x = 0; x < m_width; ++x) {
      const int64_t i = int64_t(y) * m_width + x;
      row[x] = DecodeFixedPoint(integerPlane[i], hundredthsPlane[i]);
    }
  }
}

bool CtbImageFloat::WritePacked(CtbByteStream& stream, int level) const {
  const int64_t count = int64_t(m_width) * m_height;
  std::vector<unsigned char> integers(static_cast<size_t>(count)), hundredths(static_cast<size_t>(count));
  SplitFixedPoint(integers.data(), hundredths.data());

  const int64_t capacity = StreamCapacity(count);
  std::vector<unsigned char> buffer(size_t(2 * capacity));
  const int64_t first = Deflate(integers.data(), count, buffer.data(), capacity, level);
  if (first < 0)
    return false;
  const int64_t second = Deflate(hundredths.data(), count, buffer.data() + first, capacity, level);
  if (second < 0)
    return false;
  return stream.WriteInt32(m_width) && stream.WriteInt32(m_height) && stream.WriteInt32(int32_t(count)) &&
         stream.WriteInt32(int32_t(first)) && stream.WriteInt32(int32_t(second)) &&
         stream.Write(buffer.data(), first + second);
}

bool CtbImageFloat::ReadPacked(CtbByteStream& stream) {
  int32_t width = 0, height = 0, count = 0, firstSize = 0, secondSize = 0;
  if (!stream.ReadInt32(width) || !stream.ReadInt32(height) || !stream.ReadInt32(count) ||
      !stream.ReadInt32(firstSize) || !stream.ReadInt32(secondSize))
    return false;
  if (!SizesFitTheCap(width, height) || count != int64_t(width) * height)
    return false;
  const int64_t capacity = StreamCapacity(count);
  if (firstSize < 0 || secondSize < 0 || firstSize > capacity || secondSize > capacity ||
      !StreamCanHold(firstSize, count) || !StreamCanHold(secondSize, count) ||
      !StreamHolds(stream, int64_t(firstSize) + secondSize))
    return false;

  std::vector<unsigned char> streams(size_t(firstSize) + size_t(secondSize));
  if (!stream.Read(streams.data(), int64_t(firstSize) + secondSize))
    return false;
  std::vector<unsigned char> integers(static_cast<size_t>(count)), hundredths(static_cast<size_t>(count));
  if (!InflateExactly(streams.data(), firstSize, integers.data(), count) ||
      !InflateExactly(streams.data() + firstSize, secondSize, hundredths.data(), count))
    return false;

  ReleasePixels();
  if (!AllocatePixels(width, height, false, nullptr))
    return false;
  JoinFixedPoint(integers.data(), hundredths.data());
  return true;
}

bool CtbImageFloat::WritePacked(FILE* file, int level) const {
  CtbFileByteStream stream(file);
  return WritePacked(stream, level);
}

bool CtbImageFloat::ReadPacked(FILE* file) {
  CtbFileByteStream stream(file);
  return ReadPacked(stream);
}

std::unique_ptr<CtbImageT<CtbGrayT<unsigned char>>> CtbImageFloat::MakeScaledGrey() const {
  if (m_width == 0 || m_height == 0)
    return nullptr;
  float smallest = Row(0)[0], largest = Row(0)[0];
  for (int y = 0; y < m_height; ++y)
    for (int x = 0; x < m_width; ++x) {
      smallest = std::min<float>(smallest, Row(y)[x]);
      largest = std::max<float>(largest, Row(y)[x]);
    }
  if (smallest == largest)
    smallest = 0;
  const double range = double(largest) - double(smallest);

  auto grey = std::make_unique<CtbImageT<CtbGrayT<unsigned char>>>(m_width, m_height);
  for (int y = 0; y < m_height; ++y) {
    CtbGrayT<unsigned char>* out = grey->Row(y);
    for (int x = 0; x < m_width; ++x) {
      // An all-zero image divides 0 by 0, and infinite or missing values give no number either:
      // such pixels are drawn black.
      const double scaled = (double(Row(y)[x]) - smallest) / range * 255;
      out[x] = std::isfinite(scaled) ? static_cast<unsigned char>(std::clamp(scaled, 0.0, 255.0)) : 0;
    }
  }
  return grey;
}

bool CtbImageFloat::SaveAsPNM(const CtbString& path) const {
  const std::unique_ptr<CtbImageT<CtbGrayT<unsigned char>>> grey = MakeScaledGrey();
  if (!grey)
    return false;
  CtbPNMSaver saver;
  return saver.Save(grey.get(), path.ToStdString());
}
