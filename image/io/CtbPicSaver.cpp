/*
 * Turns an image into a header, one or two channel packets and rows of raw samples, written in
 * that order to one output file. Save first settles on a colour or RGBA source, and that choice
 * alone decides the packets, the row size and whether alpha is gathered. The flag ok carries a
 * failed write past the remaining rows to Commit.
 */
#include "image/io/CtbPicSaver.h"

#include <cstring>
#include <vector>

#include "image/io/CtbImageFileSupport.h"
#include "image/io/PicFormat.h"

namespace {

using namespace picformat;

// The comment our pictures carry.
constexpr char kComment[] = "TAMBLoR";
constexpr char kId[] = "PICT";
constexpr uint32_t kOneAsFloat = 0x3F800000;  // 1.0f: the version and the pixel aspect ratio
constexpr int64_t kLargestSide = 65535;

// Most significant byte first: 640 (0x0280) becomes 02 80.
void PutBe16(unsigned char* p, uint16_t v) {
  p[0] = static_cast<unsigned char>(v >> 8);
  p[1] = static_cast<unsigned char>(v);
}
void PutBe32(unsigned char* p, uint32_t v) {
  PutBe16(p, static_cast<uint16_t>(v >> 16));
  PutBe16(p + 2, static_cast<uint16_t>(v));
}

}  // namespace

bool CtbPICTSaver::Save(const CtbImage* image, const std::string& path) {
  if (!image || image->GetPixelType() == kPixelFloat) return false;
  // Sides are narrowed to 16 bits in the header, where 65536 would turn into 0.
  if (image->GetWidth() > kLargestSide || image->GetHeight() > kLargestSide) return false;
  const PixelTypeId type = image->GetPixelType();
  const SaverSource saved(*image, type == kPixelRGBA || type == kPixelRGBA16 ? kPixelRGBA : kPixelColor);
  if (!saved.IsReady()) return false;
  const CtbImage& source = saved.Image();
  // Taken from the converted source, not from the caller's image, so that pixelBytes matches the
  // rows read below.
  const bool alpha = source.GetPixelType() == kPixelRGBA;
  const int width = source.GetWidth(), height = source.GetHeight();

  unsigned char header[kHeaderBytes] = {};
  std::memcpy(header, kMagic, sizeof kMagic);
  PutBe32(header + kVersionOffset, kOneAsFloat);
  // The terminating null is left out; header bytes that nothing sets are already zero.
  std::memcpy(header + kCommentOffset, kComment, sizeof kComment - 1);
  std::memcpy(header + kIdOffset, kId, 4);
  PutBe16(header + kWidthOffset, static_cast<uint16_t>(width));
  PutBe16(header + kHeightOffset, static_cast<uint16_t>(height));
  PutBe32(header + kRatioOffset, kOneAsFloat);
  PutBe16(header + kFieldsOffset, kFieldsFullFrame);
  PutBe16(header + kPaddingOffset, 0);

  // Packets: chained, bits, encoding, channels.
  const unsigned char colourPacket[kPacketBytes] = {0, 8, kUncompressed, kRGB};
  const unsigned char packets[2 * kPacketBytes] = {1, 8, kUncompressed, kRGB, 0, 8, kUncompressed, kAlpha};

  ReplacingFile file(path);
  if (!file.IsOpen()) return false;
  bool ok = WriteAll(file.Stream(), header, sizeof header) &&
            (alpha ? WriteAll(file.Stream(), packets, sizeof packets)
                   : WriteAll(file.Stream(), colourPacket, sizeof colourPacket));

  // Each row: red, green, blue of every pixel, then for RGBA images the alpha of every pixel.
  const int pixelBytes = alpha ? 4 : 3;
  std::vector<unsigned char> line(size_t(width) * pixelBytes);
  for (int y = 0; ok && y < height; ++y) {
    const unsigned char* row = imageio::ConstRow(source, y);
    unsigned char* rgb = line.data();
    // Two RGBA pixels are laid out as R G B R G B A A, so alphas starts at byte 6 of 8. For colour
    // images it points at the end of the line and is not written through.
    unsigned char* alphas = line.data() + 3 * size_t(width);
    for (int x = 0; x < width; ++x) {
      const unsigned char* pixel = row + size_t(x) * pixelBytes;
      rgb[3 * size_t(x)] = pixel[2];
      rgb[3 * size_t(x) + 1] = pixel[1];
      rgb[3 * size_t(x) + 2] = pixel[0];
      if (alpha) alphas[x] = pixel[3];
    }
    ok = WriteAll(file.Stream(), line.data(), line.size());
  }
  return file.Commit(ok);
}
