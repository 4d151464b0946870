/*
 * Writes an image as a TGA 2.0 file in the order header, pixel rows, extension area, footer. Save
 * brings the image to an 8-bit type, derives the header from it and writes the rows from the
 * bottom up, either as they lie in memory or through EncodeRow. It counts the bytes written on the
 * way, because the footer must hold the file offset at which the extension area starts. The small
 * Put functions append little-endian fields to byte vectors, so the order of the calls is the
 * layout of each record.
 */
#include "image/io/CtbTgaSaver.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

#include "image/io/CtbImageFileSupport.h"
#include "image/io/CtbTgaFormat.h"

namespace {

constexpr int64_t kMaxSide = 65535;
constexpr char kSoftwareId[] = "TAMBLoR";
constexpr uint16_t kSoftwareVersion = 100;
constexpr uint8_t kAttributesAlpha = 3;  // the alpha channel holds useful data

// Low byte first, independent of the host: 300 is 0x012C and becomes 2C 01.
void PutLe16(std::vector<unsigned char>& out, uint16_t v) {
  out.push_back(static_cast<unsigned char>(v));
  out.push_back(static_cast<unsigned char>(v >> 8));
}
void PutLe32(std::vector<unsigned char>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
// A text field of `size` bytes: the text, then zeros.
void PutText(std::vector<unsigned char>& out, const char* text, size_t size) {
  // Text longer than the field is cut, and text that fills it exactly gets no closing zero; either
  // way exactly `size` bytes are added, so later fields keep their offsets.
  const size_t length = std::min(std::strlen(text), size);
  out.insert(out.end(), text, text + length);
  out.insert(out.end(), size - length, 0);
}

// The fields must stay in this order, the one TGALoader::ReadHeader picks apart by offset;
// together they make 18 bytes.
std::vector<unsigned char> HeaderBytes(const tga::Header& h) {
  std::vector<unsigned char> out;
  out.push_back(h.idLength);
  out.push_back(h.colorMapType);
  out.push_back(h.imageType);
  PutLe16(out, h.colorMapFirstEntry);
  PutLe16(out, h.colorMapLength);
  out.push_back(h.colorMapEntryBits);
  PutLe16(out, h.xOrigin);
  PutLe16(out, h.yOrigin);
  PutLe16(out, h.width);
  PutLe16(out, h.height);
  out.push_back(h.pixelDepth);
  out.push_back(h.descriptor);
  return out;
}

// The extension area of a save made now: the local date and time, or zeros when it cannot be had.
std::vector<unsigned char> ExtensionBytes(bool alpha) {
  uint16_t stamp[6] = {0, 0, 0, 0, 0, 0};
  std::time_t now = std::time(nullptr);
  std::tm local;
  // The stamp is filled only when both calls succeed, since `local` holds nothing usable
  // otherwise.
  if (now != std::time_t(-1) && localtime_r(&now, &local)) {
    // tm_mon counts from 0 and tm_year from 1900, so a month of 1 and a year of 124 are stored as
    // 2 and 2024.
    stamp[0] = static_cast<uint16_t>(local.tm_mon + 1);
    stamp[1] = static_cast<uint16_t>(local.tm_mday);
    stamp[2] = static_cast<uint16_t>(local.tm_year + 1900);
    stamp[3] = static_cast<uint16_t>(local.tm_hour);
    stamp[4] = static_cast<uint16_t>(local.tm_min);
    stamp[5] = static_cast<uint16_t>(local.tm_sec);
  }
  std::vector<unsigned char> out;
  // The area begins with its own size. The fields below must add up to those 495 bytes, because
  // the footer is written straight after them.
  PutLe16(out, uint16_t(tga::kExtensionBytes));
  PutText(out, "", 41);   // author name
  PutText(out, "", 324);  // author comments
  for (uint16_t field : stamp) PutLe16(out, field);
  PutText(out, "", 41);  // job name
  for (int i = 0; i < 3; ++i) PutLe16(out, 0);  // job time
  PutText(out, kSoftwareId, 41);
  PutLe16(out, kSoftwareVersion);
  out.push_back(' ');
  PutLe32(out, 0);  // key colour
  PutLe16(out, 1);  // pixel aspect ratio 1 / 1
  PutLe16(out, 1);
  PutLe16(out, 1000);  // gamma 1000 / 1000
  PutLe16(out, 1000);
  PutLe32(out, 0);  // colour correction table
  PutLe32(out, 0);  // postage stamp
  PutLe32(out, 0);  // scan line table
  out.push_back(alpha ? kAttributesAlpha : 0);
  return out;
}

std::vector<unsigned char> FooterBytes(uint32_t extensionOffset) {
  std::vector<unsigned char> out;
  PutLe32(out, extensionOffset);
  // Zero as the developer offset: this saver writes no such area.
  PutLe32(out, 0);
  out.insert(out.end(), tga::kSignature, tga::kSignature + tga::kSignatureBytes);  // with its zero
  return out;
}

// Run-length encodes one row of `count` pixels of `pixelBytes` bytes each; packets never leave it.
void EncodeRow(const unsigned char* row, int64_t count, size_t pixelBytes, std::vector<unsigned char>& out) {
  out.clear();
  // An index rather than a pointer, because appending to `out` may move its storage.
  size_t rawHeader = 0;  // position of the open raw packet's header byte
  bool rawOpen = false;
  auto same = [&](int64_t a, int64_t b) {
    return std::memcmp(row + a * int64_t(pixelBytes), row + b * int64_t(pixelBytes), pixelBytes) == 0;
  };
  auto appendPixel = [&](int64_t i) {
    const unsigned char* p = row + i * int64_t(pixelBytes);
    out.insert(out.end(), p, p + pixelBytes);
  };
  // One pixel that is not part of a run: it joins the open raw packet or opens one.
  auto addSingle = [&](int64_t i) {
    if (rawOpen) {
      // The header byte holds the pixel count less one, so it opens at 0 and grows by one with
      // each pixel that joins.
      ++out[rawHeader];
      appendPixel(i);
      // At 127 the packet holds 128 pixels and is closed. One more increment would give 128, which
      // sets bit 7 and turns the packet into a run.
      if (out[rawHeader] == tga::kMaxPacketPixels - 1) rawOpen = false;
      return;
    }
    rawHeader = out.size();
    out.push_back(0);
    appendPixel(i);
    rawOpen = true;
  };
  // Each pass takes the longest stretch of equal pixels starting at i and then skips all of it.
  for (int64_t i = 0; i < count;) {
    int64_t run = 1;
    while (i + run < count && same(i, i + run)) ++run;
    if (run == 1) {
      addSingle(i);
    } else {
      // The run packet is appended after the open raw packet, so a later single pixel must start a
      // new packet instead of being counted in the old one.
      rawOpen = false;
      int64_t remaining = run;
      // Strictly greater, so 1 to 128 pixels are left afterwards and never 0. A run of 300 gives
      // two full packets with header 255 and one of 44 pixels with header 171.
      while (remaining > tga::kMaxPacketPixels) {
        out.push_back(static_cast<unsigned char>(tga::kRunPacketBit | (tga::kMaxPacketPixels - 1)));
        appendPixel(i);
        remaining -= tga::kMaxPacketPixels;
      }
      // A run of 129 leaves one pixel over; as a raw pixel it can share its packet with the single
      // pixels that follow.
      if (remaining == 1) {
        addSingle(i);
      } else {
        // The same as the run bit plus the count less one: 128 + (remaining - 1), from 129 for two
        // pixels to 255 for 128.
        out.push_back(static_cast<unsigned char>(127 + remaining));
        appendPixel(i);
      }
    }
    i += run;
  }
}

}  // namespace

bool CtbTGASaver::Save(const CtbImage* image, const std::string& path) {
  if (!image || image->GetPixelType() == kPixelFloat) return false;
  if (image->GetWidth() > kMaxSide || image->GetHeight() > kMaxSide) return false;
  const SaverSource saved(*image, EightBitType(image->GetPixelType()));
  if (!saved.IsReady()) return false;
  // `source` is a reference obtained from `saved`, which therefore has to stay in scope until the
  // last row is written.
  const CtbImage& source = saved.Image();

  const PixelTypeId type = source.GetPixelType();
  const bool alpha = type == kPixelRGBA;
  const size_t pixelBytes = type == kPixelGray8 ? 1 : alpha ? 4 : 3;
  tga::Header header;
  // Grey is 3 and colour 2; adding 8 gives the run-length types 11 and 10.
  header.imageType = static_cast<uint8_t>((type == kPixelGray8 ? tga::kTypeGrey : tga::kTypeTrueColor) +
                                          (runLength ? tga::kTypeRunLengthOffset : 0));
  header.width = static_cast<uint16_t>(source.GetWidth());
  header.height = static_cast<uint16_t>(source.GetHeight());
  header.pixelDepth = static_cast<uint8_t>(8 * pixelBytes);
  header.descriptor = alpha ? 8 : 0;  // eight alpha bits; rows bottom first, columns left to right

  ReplacingFile file(path);
  if (!file.IsOpen()) return false;
  FILE* out = file.Stream();
  const std::vector<unsigned char> headerBytes = HeaderBytes(header);
  bool ok = WriteAll(out, headerBytes.data(), headerBytes.size());
  // The header's ID length and colour map length stay 0, so the pixels start right after the
  // header.
  int64_t position = tga::kHeaderBytes;
  const int64_t rowBytes = source.GetWidth() * int64_t(pixelBytes);
  std::vector<unsigned char> encoded;
  // No pixel costs more than one header byte besides its own bytes, so twice the row is enough
  // even for 1-byte pixels, and the buffer is reused for each row.
  encoded.reserve(static_cast<size_t>(2 * rowBytes));
  for (int y = source.GetHeight() - 1; ok && y >= 0; --y) {
    const unsigned char* row = imageio::ConstRow(source, y);
    if (runLength) {
      // Encoding row by row keeps packets from crossing into the next row, and the encoded length
      // varies, so `position` has to add up the real sizes.
      EncodeRow(row, source.GetWidth(), pixelBytes, encoded);
      ok = WriteAll(out, encoded.data(), encoded.size());
      position += int64_t(encoded.size());
    } else {
      ok = WriteAll(out, row, static_cast<size_t>(rowBytes));
      position += rowBytes;
    }
  }
  // The footer points at the extension area with a 32-bit offset.
  if (position > int64_t(UINT32_MAX)) ok = false;
  const std::vector<unsigned char> extension = ExtensionBytes(alpha);
  // The cast can only cut an offset already refused above; in that case `ok` is false and the
  // footer is not written.
  const std::vector<unsigned char> footer = FooterBytes(static_cast<uint32_t>(position));
  ok = ok && WriteAll(out, extension.data(), extension.size()) && WriteAll(out, footer.data(), footer.size());
  return file.Commit(ok);
}
