/*
 * Turns an image into an uncompressed bitmap file. Save takes an 8-bit-per-channel source,
 * computes the file size, and builds the headers and any grey table in one buffer. It then writes
 * that buffer, followed by the rows. The outcome of the writes goes to Commit, whose result Save
 * returns.
 */
#include "image/io/CtbBmpSaver.h"

#include <vector>

#include "image/io/CtbImageFileSupport.h"

namespace {

void PutLe32(std::vector<unsigned char>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void PutLe16(std::vector<unsigned char>& out, uint16_t v) {
  out.push_back(static_cast<unsigned char>(v));
  out.push_back(static_cast<unsigned char>(v >> 8));
}

}  // namespace

bool CtbBMPSaver::Save(const CtbImage* image, const std::string& path) {
  if (!image || image->GetPixelType() == kPixelFloat) return false;
  const SaverSource saved(*image, EightBitType(image->GetPixelType()));
  if (!saved.IsReady()) return false;
  const CtbImage& source = saved.Image();

  const int64_t width = source.GetWidth(), height = source.GetHeight();
  const int bits = source.GetChannelCount() * source.GetBitsPerChannel();
  const bool grey = bits == 8;
  // File rows are padded to 4 bytes, as the image's own rows of these types are.
  const int64_t rowBytes = (width * bits + 31) / 32 * 4;
  const int64_t imageBytes = rowBytes * height;
  // Pixels start after 14 + 40 header bytes, plus 256 four-byte table entries for grey: at 54 or
  // 1078.
  const uint32_t dataOffset = 54 + (grey ? 1024 : 0);
  // The header's size field has 32 bits, so a larger file is refused here, before the output is
  // opened.
  if (imageBytes + dataOffset > UINT32_MAX) return false;

  std::vector<unsigned char> header;
  header.reserve(dataOffset);
  header.push_back('B');
  header.push_back('M');
  PutLe32(header, static_cast<uint32_t>(imageBytes + dataOffset));
  PutLe16(header, 0);
  PutLe16(header, 0);
  PutLe32(header, dataOffset);
  PutLe32(header, 40);
  PutLe32(header, static_cast<uint32_t>(width));
  PutLe32(header, static_cast<uint32_t>(height));  // positive: rows bottom-up
  PutLe16(header, 1);
  PutLe16(header, static_cast<uint16_t>(bits));
  PutLe32(header, 0);
  PutLe32(header, static_cast<uint32_t>(imageBytes));
  PutLe32(header, 0);
  PutLe32(header, 0);
  PutLe32(header, grey ? 256 : 0);
  PutLe32(header, 0);
  if (grey)
    for (int i = 0; i < 256; ++i) {
      const unsigned char v = static_cast<unsigned char>(i);
      header.insert(header.end(), {v, v, v, 0});
    }

  ReplacingFile file(path);
  if (!file.IsOpen()) return false;
  bool ok = WriteAll(file.Stream(), header.data(), header.size());
  std::vector<unsigned char> padding(4, 0);
  // Row bytes without padding; zeros fill the rest up to rowBytes. Five 24-bit pixels take 15
  // bytes and rowBytes is (120 + 31) / 32 * 4 = 16, so one zero follows.
  const size_t pixelBytes = static_cast<size_t>(width * bits / 8);
  for (int64_t y = height - 1; ok && y >= 0; --y) {
    ok = WriteAll(file.Stream(), imageio::ConstRow(source, static_cast<int>(y)), pixelBytes) &&
         WriteAll(file.Stream(), padding.data(), static_cast<size_t>(rowBytes) - pixelBytes);
  }
  return file.Commit(ok);
}
