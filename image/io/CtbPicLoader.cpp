#include "image/io/CtbPicLoader.h"

#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include "image/io/CtbImageFileSupport.h"
#include "image/io/PicFormat.h"

namespace {

using namespace picformat;

uint16_t Be16(const unsigned char* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

int ChannelCount(uint8_t flags) { return std::popcount(static_cast<unsigned>(flags & kAllChannels)); }

// What the loader needs of the header and the packet chain.
struct Picture {
  int64_t width = 0;
  int64_t height = 0;
  std::vector<ChannelPacket> packets;
  int channels = 0;  // over all packets
  bool alpha = false;
  bool compressed = false;  // some packet is not stored raw
};

// Reads the header and the packet chain from the start of the file. False when either is cut short,
// or when they describe a picture that cannot be placed in a colour or RGBA image.
bool ReadPicture(FILE* file, Picture& picture) {
  if (fseeko(file, 0, SEEK_SET) != 0) return false;
  unsigned char header[kHeaderBytes];
  if (!imageio::ReadExact(file, header, sizeof header)) return false;
  if (std::memcmp(header, kMagic, sizeof kMagic) != 0) return false;
  const uint16_t fields = Be16(header + kFieldsOffset);
  if (fields != kFieldsNone && fields != kFieldsFullFrame) return false;
  picture.width = Be16(header + kWidthOffset);
  picture.height = Be16(header + kHeightOffset);

  // Channels must not repeat, so the chain holds at most four packets before it has to end.
  uint8_t seen = 0;
  for (;;) {
    unsigned char bytes[kPacketBytes];
    if (!imageio::ReadExact(file, bytes, sizeof bytes)) return false;
    ChannelPacket packet{bytes[0], bytes[1], bytes[2], bytes[3]};
    if (packet.bits != 8) return false;
    if (packet.channels == 0 || (packet.channels & ~kAllChannels) != 0 || (packet.channels & seen) != 0)
      return false;
    seen |= packet.channels;
    picture.compressed = picture.compressed || packet.type != kUncompressed;
    picture.packets.push_back(packet);
    if (!packet.chained) break;
  }
  if ((seen & kRGB) != kRGB) return false;
  picture.channels = ChannelCount(seen);
  picture.alpha = (seen & kAlpha) != 0;
  return true;
}

// The fewest bytes one row can take in the file: raw sections take all their bytes, a run-length
// section at least one count byte and one pixel.
int64_t SmallestRowBytes(const Picture& picture) {
  if (picture.width == 0) return 0;
  int64_t bytes = 0;
  for (const ChannelPacket& packet : picture.packets) {
    const int size = ChannelCount(packet.channels);
    bytes += picture.compressed && packet.type == kMixedRunLength ? 1 + size : picture.width * size;
  }
  return bytes;
}

// Decodes one mixed run-length section of `pixels` pixels of `size` bytes into `out`. A count byte
// of 128 is followed by a 16-bit count, one above 128 repeats the next pixel (byte - 127) times, one
// below 128 is followed by (byte + 1) literal pixels. False at the end of the file, or for a run
// that would reach past the end of the section.
bool ReadMixedRunLength(FILE* file, unsigned char* out, int64_t pixels, int size) {
  int64_t done = 0;
  while (done < pixels) {
    const int code = getc(file);
    if (code == EOF) return false;
    if (code >= 128) {
      int64_t count = code - 127;
      if (code == 128) {
        const int high = getc(file);
        const int low = getc(file);
        if (high == EOF || low == EOF) return false;
        count = high << 8 | low;
      }
      unsigned char pixel[4];
      if (!imageio::ReadExact(file, pixel, size_t(size))) return false;
      if (count > pixels - done) return false;
      for (int64_t k = 0; k < count; ++k) std::memcpy(out + (done + k) * size, pixel, size_t(size));
      done += count;
    } else {
      const int64_t count = code + 1;
      if (count > pixels - done) return false;
      if (!imageio::ReadExact(file, out + done * size, size_t(count * size))) return false;
      done += count;
    }
  }
  return true;
}

}  // namespace

bool PICTLoader::Probe(FILE* file, const unsigned char* header, const char*) {
  if (std::memcmp(header, kMagic, sizeof kMagic) != 0) return false;
  Picture picture;
  return ReadPicture(file, picture);
}

CtbImage* PICTLoader::Load(FILE* file) {
  Picture picture;
  if (!ReadPicture(file, picture)) return nullptr;
  // A file too short for the rows its header claims is refused before anything is allocated.
  const int64_t left = imageio::BytesLeft(file);
  if (left < 0 || SmallestRowBytes(picture) * picture.height > left) return nullptr;
  std::unique_ptr<CtbImage> image(
      imageio::MakeImage(picture.alpha ? kPixelRGBA : kPixelColor, picture.width, picture.height));
  if (!image || image->IsEmpty()) return image.release();

  // Where each channel goes in a blue-first pixel.
  constexpr int kRedByte = 2, kGreenByte = 1, kBlueByte = 0, kAlphaByte = 3;
  const int pixelBytes = picture.alpha ? 4 : 3;
  const int64_t width = picture.width;
  std::vector<unsigned char> line(static_cast<size_t>(width * picture.channels));
  unsigned char** rows = image->GetRows();
  for (int64_t y = 0; y < picture.height; ++y) {
    if (!picture.compressed) {
      if (!imageio::ReadExact(file, line.data(), line.size())) return nullptr;
    } else {
      unsigned char* section = line.data();
      for (const ChannelPacket& packet : picture.packets) {
        const int size = ChannelCount(packet.channels);
        if (packet.type == kMixedRunLength) {
          if (!ReadMixedRunLength(file, section, width, size)) return nullptr;
        } else if (!imageio::ReadExact(file, section, size_t(width * size))) {
          return nullptr;
        }
        section += width * size;
      }
    }

    unsigned char* dst = rows[y];
    const unsigned char* section = line.data();
    for (const ChannelPacket& packet : picture.packets) {
      int places[4];
      int size = 0;
      if (packet.channels & kRed) places[size++] = kRedByte;
      if (packet.channels & kGreen) places[size++] = kGreenByte;
      if (packet.channels & kBlue) places[size++] = kBlueByte;
      if (packet.channels & kAlpha) places[size++] = kAlphaByte;
      for (int64_t x = 0; x < width; ++x)
        for (int k = 0; k < size; ++k) dst[x * pixelBytes + places[k]] = section[x * size + k];
      section += width * size;
    }
  }
  return image.release();
}
