#include "image/io/CtbIffLoader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "image/io/CtbImageFileSupport.h"
#include "image/io/IffFormat.h"

namespace {

using namespace iffformat;

// The most a run-length plane expands: a two-byte packet stands for 128 bytes.
constexpr int64_t kMaxRunLengthExpansion = 64;

uint16_t Be16(const unsigned char* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t Be32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
}

struct Chunk {
  uint32_t tag = 0;
  int64_t position = 0;  // of the tag
  uint32_t size = 0;
  uint32_t formType = 0;  // 0 for a chunk that is not a form
  bool IsForm(uint32_t type) const { return tag == kForm && formType == type; }
};

// Walks the chunks of a file, keeping the open ones on a stack.
class ChunkReader {
public:
  enum class Head { kRead, kEnd, kBad };

  ChunkReader(FILE* file, int64_t fileSize) : m_file(file), m_fileSize(fileSize) {}

  // Reads the head of the chunk at the current position and opens it. kEnd when no further chunk
  // fits in the innermost open chunk (or the file); kBad when the head is cut short or the chunk
  // claims more than the chunk holding it, or the file, holds.
  Head Enter(Chunk& chunk) {
    const int64_t position = ftello(m_file);
    const int64_t limit = Limit();
    if (position < 0) return Head::kBad;
    if (position + kChunkHeadBytes > limit) return Head::kEnd;
    unsigned char head[kChunkHeadBytes];
    if (!imageio::ReadExact(m_file, head, sizeof head)) return Head::kBad;
    chunk = Chunk{Be32(head), position, Be32(head + 4), 0};
    if (position + kChunkHeadBytes + chunk.size > limit) return Head::kBad;
    if (chunk.tag == kForm) {
      unsigned char type[kFormTypeBytes];
      if (chunk.size < kFormTypeBytes || !imageio::ReadExact(m_file, type, sizeof type)) return Head::kBad;
      chunk.formType = Be32(type);
    }
    m_open.push_back(chunk);
    return Head::kRead;
  }

  // Closes the innermost chunk and moves to the chunk after it.
  bool Leave() {
    if (m_open.empty()) return false;
    const Chunk chunk = m_open.back();
    m_open.pop_back();
    return fseeko(m_file, ChunkEnd(chunk.position, chunk.size), SEEK_SET) == 0;
  }

  // Opens chunks inside the innermost open one, passing over the others, until one satisfies `wanted`.
  // False when the enclosing chunk ends first or the file is damaged.
  template <class Wanted>
  bool Find(Chunk& chunk, Wanted wanted) {
    for (;;) {
      if (Enter(chunk) != Head::kRead) return false;
      if (wanted(chunk)) return true;
      if (!Leave()) return false;
    }
  }

private:
  // Where the contents of the innermost open chunk end (the file's end at the top level).
  int64_t Limit() const {
    if (m_open.empty()) return m_fileSize;
    const Chunk& chunk = m_open.back();
    return std::min(m_fileSize, chunk.position + kChunkHeadBytes + chunk.size);
  }

  FILE* m_file;
  int64_t m_fileSize;
  std::vector<Chunk> m_open;
};

// What the loader uses of the TBHD chunk.
struct BitmapHeader {
  int64_t width = 0;
  int64_t height = 0;
  int channels = 0;
  bool wide = false;  // 16-bit channels
  int tiles = 0;
  int PixelBytes() const { return channels * (wide ? 2 : 1); }
};

bool ReadBitmapHeader(FILE* file, const Chunk& chunk, BitmapHeader& header) {
  unsigned char bytes[kHeaderReadBytes];
  if (chunk.size < sizeof bytes || !imageio::ReadExact(file, bytes, sizeof bytes)) return false;
  header.width = Be32(bytes);
  header.height = Be32(bytes + 4);
  const uint32_t flags = Be32(bytes + 12);
  const uint16_t sampleBytes = Be16(bytes + 16);
  header.tiles = Be16(bytes + 18);
  const uint32_t compression = Be32(bytes + 20);
  header.channels = (flags & kFlagRGB ? 3 : 0) + (flags & kFlagAlpha ? 1 : 0);
  if (header.channels == 0) header.channels = 1;
  if (sampleBytes != kBytes8 && sampleBytes != kBytes16) return false;
  header.wide = sampleBytes == kBytes16;
  return compression == kCompressionNone || compression == kCompressionRunLength;
}

PixelTypeId ImageType(const BitmapHeader& header) {
  switch (header.channels) {
    case 1: return header.wide ? kPixelGray16 : kPixelGray8;
    case 3: return header.wide ? kPixelColor16 : kPixelColor;
    default: return header.wide ? kPixelRGBA16 : kPixelRGBA;
  }
}

// Decodes the run-length planes of a tile: each plane is a run of packets, a byte b giving the count
// (b & 0x7F) + 1, then one byte repeated (bit 7 set) or that many literal bytes. A plane ends when it
// is full, or before a packet that would pass its end; that packet then starts the next plane.
// False when the data ends before the last plane is full.
bool DecodePlanes(const std::vector<unsigned char>& data, unsigned char* planes, size_t planeBytes,
                  int planeCount) {
  size_t in = 0;
  for (int plane = 0; plane < planeCount; ++plane) {
    unsigned char* out = planes + size_t(plane) * planeBytes;
    size_t filled = 0;
    while (filled < planeBytes) {
      if (in >= data.size()) return false;
      const unsigned char code = data[in];
      const size_t count = size_t(code & 0x7F) + 1;
      if (count > planeBytes - filled) break;
      if (code & 0x80) {
        if (in + 2 > data.size()) return false;
        std::memset(out + filled, data[in + 1], count);
        in += 2;
      } else {
        if (in + 1 + count > data.size()) return false;
        std::memcpy(out + filled, &data[in + 1], count);
        in += 1 + count;
      }
      filled += count;
    }
  }
  return true;
}

// Reads one RGBA tile (the chunk's contents, the file at its start) into the image.
bool ReadTile(FILE* file, const Chunk& chunk, const BitmapHeader& header, CtbImage& image) {
  unsigned char corners[kTileCornerBytes];
  if (chunk.size < kTileCornerBytes || !imageio::ReadExact(file, corners, sizeof corners)) return false;
  const int64_t x1 = Be16(corners), y1 = Be16(corners + 2);
  const int64_t x2 = Be16(corners + 4), y2 = Be16(corners + 6);
  if (x1 > x2 || y1 > y2 || x2 >= header.width || y2 >= header.height) return false;
  const int64_t tileWidth = x2 - x1 + 1, tileHeight = y2 - y1 + 1;
  const int p = header.PixelBytes();
  const size_t area = size_t(tileWidth * tileHeight);
  const size_t rawBytes = area * size_t(p);
  const size_t dataBytes = chunk.size - kTileCornerBytes;

  // Raw tiles hold each pixel's samples together; run-length tiles hold planes, one per byte of a
  // sample (the high bytes of every channel, then the low bytes). Both are read into planes.
  std::vector<unsigned char> data(std::min(dataBytes, rawBytes));
  if (!imageio::ReadExact(file, data.data(), data.size())) return false;
  const bool raw = dataBytes >= rawBytes;
  std::vector<unsigned char> planes;
  if (!raw) {
    planes.assign(rawBytes, 0);
    if (!DecodePlanes(data, planes.data(), area, p)) return false;
  }

  const int n = header.channels;
  const int* places = ChannelPlaces(n);
  unsigned char** rows = image.GetRows();
  for (int64_t i = 0; i < tileHeight; ++i) {
    unsigned char* row = rows[header.height - 1 - (y1 + i)];
    for (int64_t j = 0; j < tileWidth; ++j) {
      const size_t pixel = size_t(i * tileWidth + j);
      const int64_t x = x1 + j;
      for (int c = 0; c < n; ++c) {
        if (!header.wide) {
          row[x * n + places[c]] = raw ? data[pixel * p + c] : planes[c * area + pixel];
        } else {
          const uint16_t value =
              raw ? uint16_t(data[pixel * p + 2 * c] << 8 | data[pixel * p + 2 * c + 1])
                  : uint16_t(planes[c * area + pixel] << 8 | planes[(n + c) * area + pixel]);
          std::memcpy(row + 2 * (x * n + places[c]), &value, 2);
        }
      }
    }
  }
  return true;
}

}  // namespace

bool TDILoader::Probe(FILE*, const unsigned char* header, const char*) {
  return std::memcmp(header, "FOR4", 4) == 0;
}

CtbImage* TDILoader::Load(FILE* file) {
  const int64_t fileSize = imageio::FileSize(file);
  if (fileSize < 0 || fseeko(file, 0, SEEK_SET) != 0) return nullptr;
  ChunkReader chunks(file, fileSize);
  Chunk chunk;
  if (chunks.Enter(chunk) != ChunkReader::Head::kRead || !chunk.IsForm(kImageForm)) return nullptr;
  if (!chunks.Find(chunk, [](const Chunk& c) { return c.tag == kHeader; })) return nullptr;
  BitmapHeader header;
  if (!ReadBitmapHeader(file, chunk, header) || !chunks.Leave()) return nullptr;

  // A picture larger than the file could hold even at the densest run-length coding is refused
  // before anything is allocated.
  const int64_t mostPixels = fileSize * kMaxRunLengthExpansion / header.PixelBytes();
  if (header.width != 0 && header.height > mostPixels / header.width) return nullptr;
  std::unique_ptr<CtbImage> image(imageio::MakeImage(ImageType(header), header.width, header.height));
  if (!image || image->IsEmpty()) return image.release();
  if (header.tiles == 0) return nullptr;
  unsigned char** rows = image->GetRows();
  for (int y = 0; y < image->GetHeight(); ++y) std::memset(rows[y], 0, size_t(image->GetRowBytes()));

  if (!chunks.Find(chunk, [](const Chunk& c) { return c.IsForm(kBitmapForm); })) return nullptr;
  for (int tile = 0; tile < header.tiles; ++tile) {
    if (!chunks.Find(chunk, [](const Chunk& c) { return c.tag == kTile; })) return nullptr;
    if (!ReadTile(file, chunk, header, *image) || !chunks.Leave()) return nullptr;
  }
  if (!chunks.Leave() || !chunks.Leave()) return nullptr;  // the TBMP form, then the CIMG form
  return image.release();
}
