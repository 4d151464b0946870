#include "image/io/CtbSgiLoader.h"

#include <cstring>
#include <memory>
#include <vector>

#include "image/io/CtbImageFileSupport.h"

namespace {

bool ReadBe16(FILE* file, uint16_t& value) {
  unsigned char b[2];
  if (!imageio::ReadExact(file, b, 2)) return false;
  value = static_cast<uint16_t>(b[0] << 8 | b[1]);
  return true;
}

bool ReadBe32(FILE* file, uint32_t& value) {
  unsigned char b[4];
  if (!imageio::ReadExact(file, b, 4)) return false;
  value = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
  return true;
}

bool ReadHeader(FILE* file, sgi::Header& h) {
  if (fseeko(file, 0, SEEK_SET) != 0) return false;
  unsigned char tail[sgi::kHeaderTailBytes];
  return ReadBe16(file, h.magic) && imageio::ReadExact(file, &h.storage, 1) &&
         imageio::ReadExact(file, &h.bytesPerChannel, 1) && ReadBe16(file, h.dimension) &&
         ReadBe16(file, h.xsize) && ReadBe16(file, h.ysize) && ReadBe16(file, h.zsize) &&
         ReadBe32(file, h.pixmin) && ReadBe32(file, h.pixmax) &&
         imageio::ReadExact(file, tail, sizeof tail);
}

bool Accepted(const sgi::Header& h) {
  if (h.magic != sgi::kMagic) return false;
  if (h.bytesPerChannel != 1 && h.bytesPerChannel != 2) return false;
  if (h.dimension != 2 && h.dimension != 3) return false;
  if (h.storage != sgi::kStorageVerbatim && !(h.storage == sgi::kStorageRunLength && h.bytesPerChannel == 1))
    return false;
  return h.zsize == 1 || h.zsize == 3 || h.zsize == 4;
}

PixelTypeId ImageType(const sgi::Header& h) {
  const bool wide = h.bytesPerChannel == 2;
  switch (h.zsize) {
    case 1: return wide ? kPixelGray16 : kPixelGray8;
    case 3: return wide ? kPixelColor16 : kPixelColor;
    default: return wide ? kPixelRGBA16 : kPixelRGBA;
  }
}

// Where file channel z (red, green, blue, alpha) sits in a pixel of the image, blue first.
int MemoryChannel(int zsize, int z) {
  static const int kOrder[4] = {2, 1, 0, 3};
  return zsize == 1 ? 0 : kOrder[z];
}

// Writes `count` samples of one channel, as the file holds them (big-endian words for 16 bits),
// into that channel of consecutive pixels of an image row.
void PutSamples(const unsigned char* samples, int64_t count, const sgi::Header& h, int z, unsigned char* row) {
  const int channels = h.zsize;
  const int at = MemoryChannel(channels, z);
  if (h.bytesPerChannel == 1) {
    if (channels == 1) {
      std::memcpy(row, samples, static_cast<size_t>(count));
      return;
    }
    for (int64_t i = 0; i < count; ++i) row[i * channels + at] = samples[i];
    return;
  }
  for (int64_t i = 0; i < count; ++i) {
    const uint16_t word = static_cast<uint16_t>(samples[2 * i] << 8 | samples[2 * i + 1]);
    std::memcpy(row + 2 * (i * channels + at), &word, 2);
  }
}

// Decodes one run-length row into exactly `width` bytes; false when the packets run past the
// encoded bytes, would give more than `width` bytes, or end before the row is complete.
bool DecodeRow(const unsigned char* in, size_t length, unsigned char* out, size_t width) {
  size_t pos = 0, done = 0;
  while (pos < length) {
    const int packet = in[pos++];
    const size_t count = size_t(packet & sgi::kPacketCountMask);
    if (count == 0) break;
    if (count > width - done) return false;
    if (packet & sgi::kPacketLiteralBit) {
      if (count > length - pos) return false;
      std::memcpy(out + done, in + pos, count);
      pos += count;
    } else {
      if (pos >= length) return false;
      std::memset(out + done, in[pos++], count);
    }
    done += count;
  }
  return done == width;
}

}  // namespace

bool SGILoader::Probe(FILE*, const unsigned char* header, const char*) {
  return header[0] == 0x01 && header[1] == 0xDA;
}

CtbImage* SGILoader::Load(FILE* file) {
  sgi::Header h;
  if (!ReadHeader(file, h) || !Accepted(h)) return nullptr;
  return h.storage == sgi::kStorageRunLength ? ReadRunLength(file, h, 0, 0, h.xsize, h.ysize)
                                             : ReadVerbatim(file, h, 0, 0, h.xsize, h.ysize);
}

CtbImage* SGILoader::LoadRegion(FILE* file, int x, int y, int w, int h) {
  sgi::Header header;
  if (!ReadHeader(file, header) || !Accepted(header)) return nullptr;
  if (x < 0 || y < 0 || w < 0 || h < 0 || int64_t(x) + w > header.xsize || int64_t(y) + h > header.ysize)
    return nullptr;
  return header.storage == sgi::kStorageRunLength ? ReadRunLength(file, header, x, y, w, h)
                                                  : ReadVerbatim(file, header, x, y, w, h);
}

CtbImage* SGILoader::ReadVerbatim(FILE* file, const sgi::Header& header, int x, int y, int w, int h) {
  const int64_t xsize = header.xsize, ysize = header.ysize, bpc = header.bytesPerChannel;
  // Every channel must be in the file before anything is allocated.
  const int64_t fileSize = imageio::FileSize(file);
  if (fileSize < 0 || xsize * ysize * header.zsize * bpc > fileSize - sgi::kHeaderBytes) return nullptr;
  std::unique_ptr<CtbImage> image(imageio::MakeImage(ImageType(header), w, h));
  if (!image) return nullptr;
  if (image->IsEmpty()) return image.release();
  unsigned char** rows = image->GetRows();
  std::vector<unsigned char> samples(static_cast<size_t>(w * bpc));
  int64_t position = -1;  // where the stream stands, so that a whole image is read without a seek
  for (int z = 0; z < header.zsize; ++z)
    // File row r of a channel is image row ysize - 1 - r: the rectangle's bottom row comes first.
    for (int64_t i = h - 1; i >= 0; --i) {
      const int64_t fileRow = ysize - 1 - (y + i);
      const int64_t offset = sgi::kHeaderBytes + ((z * ysize + fileRow) * xsize + x) * bpc;
      if (offset != position && fseeko(file, offset, SEEK_SET) != 0) return nullptr;
      if (!imageio::ReadExact(file, samples.data(), samples.size())) return nullptr;
      position = offset + int64_t(samples.size());
      PutSamples(samples.data(), w, header, z, rows[i]);
    }
  return image.release();
}

CtbImage* SGILoader::ReadRunLength(FILE* file, const sgi::Header& header, int x, int y, int w, int h) {
  const int64_t xsize = header.xsize, ysize = header.ysize, zsize = header.zsize;
  const int64_t entries = ysize * zsize;
  const int64_t tablesEnd = sgi::kHeaderBytes + 8 * entries;
  const int64_t fileSize = imageio::FileSize(file);
  if (fileSize < 0 || tablesEnd > fileSize) return nullptr;
  if (fseeko(file, sgi::kHeaderBytes, SEEK_SET) != 0) return nullptr;
  std::vector<uint32_t> starts(static_cast<size_t>(entries)), lengths(static_cast<size_t>(entries));
  for (uint32_t& start : starts)
    if (!ReadBe32(file, start)) return nullptr;
  for (uint32_t& length : lengths)
    if (!ReadBe32(file, length)) return nullptr;

  // The longest honest row: literal packets of 127 bytes, each with its count byte, and the end
  // byte; the encoded-row buffer holds that. Every row must lie within the file and be long
  // enough to give a whole row (each packet gives at most 127 bytes for 2 bytes of file).
  const int64_t maxLength = 2 * xsize + 10;
  const int64_t minLength = 2 * ((xsize + sgi::kPacketCountMask - 1) / sgi::kPacketCountMask);
  for (int64_t k = 0; k < entries; ++k)
    if (lengths[k] > maxLength || lengths[k] < minLength || int64_t(starts[k]) + lengths[k] > fileSize)
      return nullptr;

  std::unique_ptr<CtbImage> image(imageio::MakeImage(ImageType(header), w, h));
  if (!image) return nullptr;
  if (image->IsEmpty()) return image.release();
  unsigned char** rows = image->GetRows();

  // Rows are read in the order the file stores them: row by row (each row's channels together)
  // when the start offsets never decrease that way, else channel by channel.
  bool rowMajor = true;
  for (int64_t r = 0, last = 0; r < ysize && rowMajor; ++r)
    for (int64_t z = 0; z < zsize; ++z) {
      const int64_t start = starts[z * ysize + r];
      if (start < last) {
        rowMajor = false;
        break;
      }
      last = start;
    }

  std::vector<unsigned char> encoded(static_cast<size_t>(maxLength));
  std::vector<unsigned char> decoded(static_cast<size_t>(xsize));
  // Only the file rows of the rectangle are read.
  const int64_t firstRow = ysize - y - h, endRow = ysize - y;
  int64_t position = tablesEnd;
  const int64_t outer = rowMajor ? ysize : zsize, inner = rowMajor ? zsize : ysize;
  for (int64_t a = 0; a < outer; ++a)
    for (int64_t b = 0; b < inner; ++b) {
      const int64_t r = rowMajor ? a : b, z = rowMajor ? b : a;
      if (r < firstRow || r >= endRow) continue;
      const int64_t k = z * ysize + r;
      if (starts[k] != position && fseeko(file, starts[k], SEEK_SET) != 0) return nullptr;
      if (!imageio::ReadExact(file, encoded.data(), lengths[k])) return nullptr;
      position = int64_t(starts[k]) + lengths[k];
      if (!DecodeRow(encoded.data(), lengths[k], decoded.data(), decoded.size())) return nullptr;
      PutSamples(decoded.data() + x, w, header, int(z), rows[(ysize - 1 - r) - y]);
    }
  return image.release();
}
