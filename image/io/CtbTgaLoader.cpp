#include "image/io/CtbTgaLoader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "image/io/CtbImageFileSupport.h"

namespace {

// How the values of a file become pixels.
enum class PixelKind { kGrey8, kMapped8, kColor16, kColor24, kRgba32 };

int ValueBytes(PixelKind kind) {
  switch (kind) {
    case PixelKind::kGrey8:
    case PixelKind::kMapped8: return 1;
    case PixelKind::kColor16: return 2;
    case PixelKind::kColor24: return 3;
    case PixelKind::kRgba32: return 4;
  }
  return 1;
}

PixelTypeId ImageType(PixelKind kind) {
  switch (kind) {
    case PixelKind::kGrey8: return kPixelGray8;
    case PixelKind::kRgba32: return kPixelRGBA;
    default: return kPixelColor;
  }
}

// The decoder for a pixel depth and (raw) image type; false for the combinations that are not read:
// depths other than 8, 16, 24 and 32, and depths that do not fit the type (8-bit true colour, 16-bit
// indexes or grey), whose pixels nothing here could decode.
bool ChooseKind(int depth, int rawType, PixelKind& kind) {
  if (depth == 8 && rawType == tga::kTypeColorMapped) kind = PixelKind::kMapped8;
  else if (depth == 8 && rawType == tga::kTypeGrey) kind = PixelKind::kGrey8;
  else if (depth == 16 && rawType == tga::kTypeTrueColor) kind = PixelKind::kColor16;
  else if (depth == 24 && rawType == tga::kTypeTrueColor) kind = PixelKind::kColor24;
  else if (depth == 32 && rawType == tga::kTypeTrueColor) kind = PixelKind::kRgba32;
  else return false;
  return true;
}

// A 16-bit value's 5-bit channels widened to 8 bits by repeating their top bits, blue first.
void Widen16(const unsigned char* value, unsigned char* bgr) {
  const unsigned v = unsigned(value[0]) | unsigned(value[1]) << 8;
  auto widen = [](unsigned c) { return static_cast<unsigned char>(c << 3 | c >> 2); };
  bgr[0] = widen(v & 31);
  bgr[1] = widen((v >> 5) & 31);
  bgr[2] = widen((v >> 10) & 31);
}

// The colour map as blue-green-red triples, and the index its first entry stands for.
struct ColorMap {
  std::vector<unsigned char> bgr;
  int first = 0;
  int length = 0;
};

// Reads the map at the current position; false for an empty map, an unknown entry size or a
// short read.
bool ReadColorMap(FILE* file, const tga::Header& header, ColorMap& map) {
  const int bits = header.colorMapEntryBits;
  if (header.colorMapLength == 0) return false;
  if (bits != 15 && bits != 16 && bits != 24 && bits != 32) return false;
  const size_t entryBytes = static_cast<size_t>((bits + 7) / 8);
  std::vector<unsigned char> raw(entryBytes * header.colorMapLength);
  if (!imageio::ReadExact(file, raw.data(), raw.size())) return false;
  map.first = header.colorMapFirstEntry;
  map.length = header.colorMapLength;
  map.bgr.assign(3 * size_t(map.length), 0);
  for (size_t i = 0; i < size_t(map.length); ++i) {
    const unsigned char* entry = &raw[i * entryBytes];
    if (entryBytes == 2) Widen16(entry, &map.bgr[3 * i]);
    else std::memcpy(&map.bgr[3 * i], entry, 3);  // 32-bit entries lose their alpha
  }
  return true;
}

// Turns `count` values of the file into pixels of the image row.
void ConvertValues(PixelKind kind, const ColorMap& map, const unsigned char* values, int64_t count,
                   unsigned char* dst) {
  static const unsigned char kBlack[3] = {0, 0, 0};
  switch (kind) {
    case PixelKind::kGrey8:
    case PixelKind::kColor24:
    case PixelKind::kRgba32:
      std::memcpy(dst, values, static_cast<size_t>(count * ValueBytes(kind)));
      break;
    case PixelKind::kColor16:
      for (int64_t i = 0; i < count; ++i) Widen16(values + 2 * i, dst + 3 * i);
      break;
    case PixelKind::kMapped8:
      for (int64_t i = 0; i < count; ++i) {
        const int entry = int(values[i]) - map.first;
        const unsigned char* colour =
            entry >= 0 && entry < map.length ? &map.bgr[3 * size_t(entry)] : kBlack;
        std::memcpy(dst + 3 * i, colour, 3);
      }
      break;
  }
}

// The values of a run-length encoded image in file order. Packets run on from one row into the
// next; every byte is read through the stream's buffer and checked.
class RunLengthReader {
public:
  RunLengthReader(FILE* file, int valueBytes) : m_file(file), m_valueBytes(size_t(valueBytes)) {}

  bool Read(unsigned char* values, int64_t count) {
    for (int64_t i = 0; i < count; ++i, values += m_valueBytes) {
      if (m_left == 0 && !StartPacket()) return false;
      if (m_run) std::memcpy(values, m_value, m_valueBytes);
      else if (!imageio::ReadExact(m_file, values, m_valueBytes)) return false;
      --m_left;
    }
    return true;
  }

private:
  bool StartPacket() {
    const int header = getc(m_file);
    if (header == EOF) return false;
    m_run = (header & tga::kRunPacketBit) != 0;
    m_left = (header & 0x7F) + 1;
    return !m_run || imageio::ReadExact(m_file, m_value, m_valueBytes);
  }

  FILE* m_file;
  size_t m_valueBytes;
  int m_left = 0;  // values still to come from the current packet
  bool m_run = false;
  unsigned char m_value[4] = {};
};

// The orientation step: rows stored top first are turned upside down, rows stored right to left
// are reversed.
void Orient(CtbImage& image, bool flip, bool mirror) {
  if (flip) image.FlipVertical();
  if (!mirror) return;
  const int pixelBytes = image.GetChannelCount() * image.GetBitsPerChannel() / 8;
  unsigned char** rows = image.GetRows();
  std::vector<unsigned char> pixel(static_cast<size_t>(pixelBytes));
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int a = 0, b = image.GetWidth() - 1; a < b; ++a, --b) {
      unsigned char* pa = rows[y] + int64_t(a) * pixelBytes;
      unsigned char* pb = rows[y] + int64_t(b) * pixelBytes;
      std::swap_ranges(pa, pa + pixelBytes, pb);
    }
}

}  // namespace

void TGALoader::ClearRecords() {
  m_header = tga::Header();
  m_footer = tga::Footer();
  m_extension = tga::ExtensionArea();
  m_mirror = m_flip = false;
}

bool TGALoader::ReadFooter(FILE* file) {
  m_footer = tga::Footer();
  const int64_t size = imageio::FileSize(file);
  if (size < tga::kFooterBytes || fseeko(file, size - tga::kFooterBytes, SEEK_SET) != 0) return false;
  tga::Footer footer;
  if (!imageio::ReadLe32(file, footer.extensionOffset) || !imageio::ReadLe32(file, footer.developerOffset) ||
      !imageio::ReadExact(file, footer.signature, sizeof footer.signature))
    return false;
  m_footer = footer;
  return std::memcmp(m_footer.signature, tga::kSignature, tga::kSignatureTestBytes) == 0;
}

bool TGALoader::Probe(FILE* file, const unsigned char* header, const char*) {
  // A footer that cannot be read leaves the decision to the image type.
  if (ReadFooter(file)) return true;
  switch (header[2]) {
    case 1: case 2: case 3: case 9: case 10: case 11: return true;
    default: return false;
  }
}

bool TGALoader::ReadHeader(FILE* file) {
  if (fseeko(file, 0, SEEK_SET) != 0) return false;
  unsigned char b[tga::kHeaderBytes];
  if (!imageio::ReadExact(file, b, sizeof b)) return false;
  auto le16 = [&b](int at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); };
  m_header.idLength = b[0];
  m_header.colorMapType = b[1];
  m_header.imageType = b[2];
  m_header.colorMapFirstEntry = le16(3);
  m_header.colorMapLength = le16(5);
  m_header.colorMapEntryBits = b[7];
  m_header.xOrigin = le16(8);
  m_header.yOrigin = le16(10);
  m_header.width = le16(12);
  m_header.height = le16(14);
  m_header.pixelDepth = b[16];
  m_header.descriptor = b[17] & tga::kDescriptorAlphaBits;
  m_mirror = (b[17] & tga::kDescriptorRightToLeft) != 0;
  m_flip = (b[17] & tga::kDescriptorTopFirst) != 0;
  return true;
}

bool TGALoader::ReadExtensionArea(FILE* file) {
  m_extension = tga::ExtensionArea();
  if (!ReadFooter(file) || m_footer.extensionOffset == 0) return false;
  if (fseeko(file, m_footer.extensionOffset, SEEK_SET) != 0) return false;
  tga::ExtensionArea e;
  bool ok = imageio::ReadLe16(file, e.size) && imageio::ReadExact(file, e.authorName, sizeof e.authorName) &&
            imageio::ReadExact(file, e.authorComments, sizeof e.authorComments);
  for (uint16_t& field : e.dateTime) ok = ok && imageio::ReadLe16(file, field);
  ok = ok && imageio::ReadExact(file, e.jobName, sizeof e.jobName);
  for (uint16_t& field : e.jobTime) ok = ok && imageio::ReadLe16(file, field);
  ok = ok && imageio::ReadExact(file, e.softwareId, sizeof e.softwareId) &&
       imageio::ReadLe16(file, e.softwareVersion) && imageio::ReadExact(file, &e.softwareLetter, 1) &&
       imageio::ReadExact(file, e.keyColor, sizeof e.keyColor) && imageio::ReadLe16(file, e.aspectNumerator) &&
       imageio::ReadLe16(file, e.aspectDenominator) && imageio::ReadLe16(file, e.gammaNumerator) &&
       imageio::ReadLe16(file, e.gammaDenominator) && imageio::ReadLe32(file, e.colorCorrectionOffset) &&
       imageio::ReadLe32(file, e.postageStampOffset) && imageio::ReadLe32(file, e.scanLineOffset) &&
       imageio::ReadExact(file, &e.attributesType, 1);
  if (!ok) return false;
  m_extension = e;
  return true;
}

namespace {

// Moves past the image ID and, for files that are not colour-mapped, the colour map; reads the map
// of a colour-mapped file. False on a failed seek or read.
bool ReachPixels(FILE* file, const tga::Header& header, PixelKind kind, ColorMap& map) {
  if (header.idLength != 0 && fseeko(file, header.idLength, SEEK_CUR) != 0) return false;
  if (kind == PixelKind::kMapped8) return ReadColorMap(file, header, map);
  if (header.colorMapLength == 0) return true;
  const int64_t mapBytes = int64_t(header.colorMapLength) * ((header.colorMapEntryBits + 7) / 8);
  return fseeko(file, mapBytes, SEEK_CUR) == 0;
}

}  // namespace

CtbImage* TGALoader::Load(FILE* file) {
  ClearRecords();
  if (!ReadHeader(file)) return nullptr;
  const bool runLength = m_header.imageType > tga::kTypeRunLengthOffset;
  const int rawType = runLength ? m_header.imageType - tga::kTypeRunLengthOffset : m_header.imageType;
  PixelKind kind;
  if (!ChooseKind(m_header.pixelDepth, rawType, kind)) return nullptr;
  ColorMap map;
  if (!ReachPixels(file, m_header, kind, map)) return nullptr;

  // The file must be able to hold the pixels it claims before anything is allocated: raw data takes
  // its full size, and a run-length packet of at most 128 pixels at least a header byte and a value.
  const int64_t width = m_header.width, height = m_header.height;
  const int64_t valueBytes = ValueBytes(kind);
  const int64_t left = imageio::BytesLeft(file);
  if (left < 0) return nullptr;
  const int64_t pixels = width * height;
  if (runLength ? pixels > tga::kMaxPacketPixels * (left / (1 + valueBytes)) : pixels * valueBytes > left)
    return nullptr;

  std::unique_ptr<CtbImage> image(imageio::MakeImage(ImageType(kind), width, height));
  if (!image) return nullptr;
  if (image->IsEmpty()) return image.release();
  unsigned char** rows = image->GetRows();
  std::vector<unsigned char> values(static_cast<size_t>(width * valueBytes));
  RunLengthReader packets(file, int(valueBytes));
  // The first row of the file is the bottom row of the stored picture.
  for (int64_t fileRow = 0; fileRow < height; ++fileRow) {
    const bool read = runLength ? packets.Read(values.data(), width)
                                : imageio::ReadExact(file, values.data(), values.size());
    if (!read) return nullptr;
    ConvertValues(kind, map, values.data(), width, rows[height - 1 - fileRow]);
  }
  Orient(*image, m_flip, m_mirror);
  return image.release();
}

CtbImage* TGALoader::LoadRegion(FILE* file, int x, int y, int w, int h) {
  ClearRecords();
  if (!ReadHeader(file)) return nullptr;
  // Run-length rows have no fixed place in the file: read the whole image and crop it.
  if (m_header.imageType > tga::kTypeGrey) return CptbLoader::LoadRegion(file, x, y, w, h);
  const int64_t width = m_header.width, height = m_header.height;
  if (x < 0 || y < 0 || w < 0 || h < 0 || int64_t(x) + w > width || int64_t(y) + h > height)
    return nullptr;
  // The rectangle as it lies in the stored picture.
  const int64_t storedX = m_mirror ? width - x - w : x;
  const int64_t storedY = m_flip ? height - y - h : y;
  PixelKind kind;
  if (!ChooseKind(m_header.pixelDepth, m_header.imageType, kind)) return nullptr;
  ColorMap map;
  if (!ReachPixels(file, m_header, kind, map)) return nullptr;
  const int64_t dataOffset = ftello(file);
  const int64_t fileSize = imageio::FileSize(file);
  const int64_t valueBytes = ValueBytes(kind);
  if (dataOffset < 0 || fileSize < 0 || width * height * valueBytes > fileSize - dataOffset) return nullptr;

  std::unique_ptr<CtbImage> region(imageio::MakeImage(ImageType(kind), w, h));
  if (!region) return nullptr;
  if (region->IsEmpty()) return region.release();
  unsigned char** rows = region->GetRows();
  std::vector<unsigned char> values(static_cast<size_t>(w * valueBytes));
  // File row k holds stored row height - 1 - k; the rectangle's bottom row comes first.
  for (int64_t i = 0; i < h; ++i) {
    const int64_t fileRow = height - storedY - h + i;
    if (fseeko(file, dataOffset + (fileRow * width + storedX) * valueBytes, SEEK_SET) != 0 ||
        !imageio::ReadExact(file, values.data(), values.size()))
      return nullptr;
    ConvertValues(kind, map, values.data(), w, rows[h - 1 - i]);
  }
  Orient(*region, m_flip, m_mirror);
  return region.release();
}
