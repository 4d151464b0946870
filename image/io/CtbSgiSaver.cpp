/*
 * Writes an image as a verbatim SGI file: a fixed-size header, then one whole plane of samples per
 * channel. Save refuses what the header cannot describe, fills an sgi::Header that HeaderBytes
 * turns into file bytes, then gathers each plane row by row into one reused buffer. One flag
 * carries the result of the writes: it ends both loops at the first failure and is handed to
 * Commit.
 */
#include "image/io/CtbSgiSaver.h"

#include <cstring>
#include <vector>

#include "image/io/CtbImageFileSupport.h"
#include "image/io/CtbSgiFormat.h"

namespace {

constexpr int64_t kMaxSide = 65535;

// Shifting puts the high byte first whatever the byte order of the host: 0x01DA becomes 01 DA.
void PutBe16(std::vector<unsigned char>& out, uint16_t v) {
  out.push_back(static_cast<unsigned char>(v >> 8));
  out.push_back(static_cast<unsigned char>(v));
}
void PutBe32(std::vector<unsigned char>& out, uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

std::vector<unsigned char> HeaderBytes(const sgi::Header& h) {
  std::vector<unsigned char> out;
  PutBe16(out, h.magic);
  out.push_back(h.storage);
  out.push_back(h.bytesPerChannel);
  PutBe16(out, h.dimension);
  PutBe16(out, h.xsize);
  PutBe16(out, h.ysize);
  PutBe16(out, h.zsize);
  PutBe32(out, h.pixmin);
  PutBe32(out, h.pixmax);
  // The fields fill only the front of the header; padding to the full size puts the first row
  // where readers expect it.
  out.resize(static_cast<size_t>(sgi::kHeaderBytes), 0);  // no name, no colour map
  return out;
}

}  // namespace

bool CtbSGISaver::Save(const CtbImage* image, const std::string& path) {
  if (!image || image->GetPixelType() == kPixelFloat) return false;
  // The sizes are cast to 16 bits below, where 65536 would turn into 0.
  if (image->GetWidth() > kMaxSide || image->GetHeight() > kMaxSide) return false;
  const int channels = image->GetChannelCount();
  const int bpc = image->GetBitsPerChannel() / 8;
  sgi::Header header;
  header.magic = sgi::kMagic;
  header.storage = sgi::kStorageVerbatim;
  header.bytesPerChannel = static_cast<uint8_t>(bpc);
  header.dimension = channels == 1 ? 2 : 3;
  header.xsize = static_cast<uint16_t>(image->GetWidth());
  header.ysize = static_cast<uint16_t>(image->GetHeight());
  header.zsize = static_cast<uint16_t>(channels);
  header.pixmin = 0;
  header.pixmax = bpc == 1 ? 255 : 65535;

  ReplacingFile file(path);
  if (!file.IsOpen()) return false;
  FILE* out = file.Stream();
  const std::vector<unsigned char> headerBytes = HeaderBytes(header);
  bool ok = WriteAll(out, headerBytes.data(), headerBytes.size());
  const int width = image->GetWidth();
  std::vector<unsigned char> samples(static_cast<size_t>(width) * size_t(bpc));
  static const int kMemoryChannel[4] = {2, 1, 0, 3};  // red, green, blue, alpha in a blue-first pixel
  for (int z = 0; ok && z < channels; ++z) {
    // Position of this plane's sample within a pixel: red of pixel 5 in an 8-bit RGB row is byte 5
    // * 3 + 2 = 17.
    const int at = channels == 1 ? 0 : kMemoryChannel[z];
    for (int y = image->GetHeight() - 1; ok && y >= 0; --y) {
      const unsigned char* row = imageio::ConstRow(*image, y);
      // An 8-bit grey row already has the layout of the file, so it is written without gathering.
      if (channels == 1 && bpc == 1) {
        ok = WriteAll(out, row, samples.size());
        continue;
      }
      for (int x = 0; x < width; ++x) {
        if (bpc == 1) {
          samples[size_t(x)] = row[x * channels + at];
        } else {
          // The sample is copied out as a host-order word, then split high byte first.
          uint16_t word;
          std::memcpy(&word, row + 2 * (x * channels + at), 2);
          samples[2 * size_t(x)] = static_cast<unsigned char>(word >> 8);
          samples[2 * size_t(x) + 1] = static_cast<unsigned char>(word);
        }
      }
      ok = WriteAll(out, samples.data(), samples.size());
    }
  }
  return file.Commit(ok);
}
