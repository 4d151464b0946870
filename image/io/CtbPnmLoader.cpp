/*
 * Parses the text header, checks that the file is long enough for the samples it promises, then
 * converts rows of samples to the image's channel and byte order. Load and LoadRegion share
 * ReadHeader and ReadPixels: the first reads rows one after another from where the header ends,
 * the second seeks to each row from the stored data offset. ReadPixels works at the current file
 * position, so its callers must place the stream first.
 */
#include "image/io/CtbPnmLoader.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "image/io/CtbImageFileSupport.h"

namespace {

constexpr int64_t kMaxSampleValue = 65535;

bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Reads one decimal number: white space and '#' comments (to the end of their line) may come first;
// the character that ends the number is consumed. False at the end of the file or on anything else.
bool ReadNumber(FILE* file, int64_t& value) {
  int c = fgetc(file);
  for (;;) {
    // A comment stops at its line end, which then counts as white space, so several comments in a
    // row are skipped by the same loop.
    if (c == '#') {
      while (c != EOF && c != '\n' && c != '\r') c = fgetc(file);
      if (c == EOF) return false;
    }
    if (!IsSpace(c)) break;
    c = fgetc(file);
  }
  if (c < '0' || c > '9') return false;
  value = 0;
  while (c >= '0' && c <= '9') {
    value = value * 10 + (c - '0');
    // Checked after each digit, so the 64-bit product cannot overflow however long the number is.
    if (value > INT32_MAX) return false;
    c = fgetc(file);
  }
  // The character that ended the number is consumed: after the maximum value it is the single
  // separator before the samples.
  return true;
}

// A maximum of 255 still means one byte per sample; 256 already means two.
int64_t SampleBytes(int64_t maxValue) { return maxValue > 255 ? 2 : 1; }

}  // namespace

bool PNMLoader::Probe(FILE*, const unsigned char* header, const char*) {
  return header[0] == 'P' && (header[1] == '5' || header[1] == '6');
}

bool PNMLoader::ReadHeader(FILE* file, Header& header) {
  if (fseeko(file, 0, SEEK_SET) != 0) return false;
  int p = fgetc(file);
  int type = fgetc(file);
  if (p == EOF || type == EOF) return false;
  if (type != '5' && type != '6') return false;
  header.colour = type == '6';
  if (!ReadNumber(file, header.width) || !ReadNumber(file, header.height) ||
      !ReadNumber(file, header.maxValue))
    return false;
  // The maximum is the divisor when samples are scaled, so zero must not pass.
  if (header.maxValue < 1 || header.maxValue > kMaxSampleValue) return false;
  // ReadNumber has consumed the single separator after the maximum, so this is the first sample
  // byte.
  off_t offset = ftello(file);
  if (offset < 0) return false;
  header.dataOffset = offset;
  return true;
}

// The row must have room for count pixels of one or three samples, each of the width that
// SampleBytes gives.
bool PNMLoader::ReadPixels(FILE* file, const Header& header, unsigned char* row, int64_t count) {
  const int64_t channels = header.colour ? 3 : 1;
  const int64_t samples = count * channels;
  if (SampleBytes(header.maxValue) == 1) {
    if (!imageio::ReadExact(file, row, static_cast<size_t>(samples))) return false;
    // Scales with rounding: with a maximum of 15, sample 7 gives (7 * 255 + 7) / 15 = 119. Samples
    // above the maximum are held to it first, so the result fits a byte.
    if (header.maxValue != 255)
      for (int64_t i = 0; i < samples; ++i)
        row[i] = static_cast<unsigned char>(
            (std::min<int64_t>(row[i], header.maxValue) * 255 + header.maxValue / 2) / header.maxValue);
    if (header.colour)
      for (int64_t i = 0; i < count; ++i) std::swap(row[3 * i], row[3 * i + 2]);
    return true;
  }
  std::vector<unsigned char> bytes(static_cast<size_t>(2 * samples));
  if (!imageio::ReadExact(file, bytes.data(), bytes.size())) return false;
  uint16_t* words = reinterpret_cast<uint16_t*>(row);
  for (int64_t i = 0; i < samples; ++i) {
    // High byte first: 12 34 gives 0x1234. With a maximum of 1023, sample 512 then becomes (512 *
    // 65535 + 511) / 1023 = 32800.
    int64_t v = int64_t(bytes[2 * i]) << 8 | bytes[2 * i + 1];
    if (header.maxValue != kMaxSampleValue)
      v = (std::min(v, header.maxValue) * kMaxSampleValue + header.maxValue / 2) / header.maxValue;
    words[i] = static_cast<uint16_t>(v);
  }
  if (header.colour)
    for (int64_t i = 0; i < count; ++i) std::swap(words[3 * i], words[3 * i + 2]);
  return true;
}

CtbImage* PNMLoader::Load(FILE* file) {
  Header header;
  if (!ReadHeader(file, header)) return nullptr;
  const bool wide = SampleBytes(header.maxValue) == 2;
  PixelTypeId type = header.colour ? (wide ? kPixelColor16 : kPixelColor)
                                   : (wide ? kPixelGray16 : kPixelGray8);
  // A header that claims more samples than the file holds is refused before allocating.
  const int64_t pixelBytes = (header.colour ? 3 : 1) * SampleBytes(header.maxValue);
  int64_t left = imageio::BytesLeft(file);
  // Two sides near 2^31 times 6 bytes per pixel would overflow 64 bits, so a plain product could
  // wrap to a small number and pass.
  if (left < 0 || imageio::SaturatedProduct({header.width, header.height, pixelBytes}) > left)
    return nullptr;
  std::unique_ptr<CtbImage> image(imageio::MakeImage(type, header.width, header.height));
  // An image without pixels is a valid result and needs no reading.
  if (!image || image->IsEmpty()) return image.release();
  unsigned char** rows = image->GetRows();
  for (int64_t r = 0; r < header.height; ++r)
    if (!ReadPixels(file, header, rows[r], header.width)) return nullptr;
  return image.release();
}

CtbImage* PNMLoader::LoadRegion(FILE* file, int x, int y, int w, int h) {
  Header header;
  if (!ReadHeader(file, header)) return nullptr;
  // The sums are made in 64 bits, so a large x plus w cannot wrap and slip inside the picture.
  if (x < 0 || y < 0 || w < 0 || h < 0 || int64_t(x) + w > header.width ||
      int64_t(y) + h > header.height)
    return nullptr;
  const bool wide = SampleBytes(header.maxValue) == 2;
  PixelTypeId type = header.colour ? (wide ? kPixelColor16 : kPixelColor)
                                   : (wide ? kPixelGray16 : kPixelGray8);
  const int64_t pixelBytes = (header.colour ? 3 : 1) * SampleBytes(header.maxValue);
  // The rows are found by their offsets: the file must hold every row the header claims, which also
  // keeps each offset within 64 bits.
  int64_t left = imageio::BytesLeft(file);
  if (left < 0 || imageio::SaturatedProduct({header.width, header.height, pixelBytes}) > left)
    return nullptr;
  std::unique_ptr<CtbImage> region(imageio::MakeImage(type, w, h));
  if (!region || region->IsEmpty()) return region.release();
  unsigned char** rows = region->GetRows();
  for (int i = 0; i < h; ++i) {
    // For a colour file 100 pixels wide with 8-bit samples, x = 10 and y = 2 put the first row
    // (200 + 10) * 3 = 630 bytes after the data offset.
    int64_t offset = header.dataOffset + ((int64_t(y) + i) * header.width + x) * pixelBytes;
    if (fseeko(file, offset, SEEK_SET) != 0) return nullptr;
    if (!ReadPixels(file, header, rows[i], w)) return nullptr;
  }
  return region.release();
}
