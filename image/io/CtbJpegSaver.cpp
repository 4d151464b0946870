#include "image/io/CtbJpegSaver.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

#include "core/CtbThreadPool.h"
#include "image/io/CtbImageFileSupport.h"

namespace {

void ThrowOnJpegError(j_common_ptr) { throw jpg_exception(); }
void IgnoreJpegMessage(j_common_ptr, int) {}
void IgnoreJpegOutput(j_common_ptr) {}

// Library errors thrown as jpg_exception, its messages dropped.
void UseThrowingErrors(jpeg_compress_struct& info, jpeg_error_mgr& errors) {
  info.err = jpeg_std_error(&errors);
  errors.error_exit = ThrowOnJpegError;
  errors.emit_message = IgnoreJpegMessage;
  errors.output_message = IgnoreJpegOutput;
}

// A large baseline image is coded in bands of rows, each band on its own and all at once over the
// cores, and the bands' coded data joined into one scan with a restart marker between every two: a
// restart starts the DC prediction afresh just as a band coded on its own starts it, and every band
// but the last spans whole rows of MCUs, so that no block of one band sees a row of another (the
// colour halving works within an MCU). The decoded pixels are those of the file coded in one piece.
// Each band holds at least this many pixels (whole MCU rows), so that its setup stays small beside
// its coding; the band count never depends on the thread count, so the file is the same on one core
// and on all.
constexpr int64_t kBandPixels = int64_t(1) << 19;
// The restart interval is a 16-bit count of MCUs.
constexpr int64_t kMaxRestartInterval = 65535;

// The settings every band and the one-piece coding share.
struct JpegSettings {
  int quality = 85;
  bool progressive = false;
  bool optimizeCoding = false;
  int smoothing = 0;
};

void Configure(jpeg_compress_struct& info, int width, int height, bool colour, const JpegSettings& settings) {
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  // Colour rows go to the library as the image holds them, blue first, with no reordering copy.
  info.input_components = colour ? 3 : 1;
  info.in_color_space = colour ? JCS_EXT_BGR : JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, settings.quality, TRUE);
  info.optimize_coding = settings.optimizeCoding ? TRUE : FALSE;
  if (settings.smoothing > 0) info.smoothing_factor = std::min(settings.smoothing, 100);
  if (settings.progressive) jpeg_simple_progression(&info);
}

// Rows [first, first + count) of `source` coded as a JPEG of their own, into `out`; false on a
// library error.
bool CodeRows(const CtbImage& source, bool colour, const JpegSettings& settings, int first, int count,
              std::vector<unsigned char>& out) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  UseThrowingErrors(info, errors);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  bool created = false;
  bool coded = false;
  try {
    jpeg_create_compress(&info);
    created = true;
    jpeg_mem_dest(&info, &buffer, &size);
    Configure(info, source.GetWidth(), count, colour, settings);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPROW> rows(static_cast<size_t>(count));
    for (int y = 0; y < count; ++y)
      rows[static_cast<size_t>(y)] = const_cast<JSAMPROW>(imageio::ConstRow(source, first + y));
    while (info.next_scanline < info.image_height)
      jpeg_write_scanlines(&info, rows.data() + info.next_scanline, info.image_height - info.next_scanline);
    jpeg_finish_compress(&info);
    out.assign(buffer, buffer + size);
    coded = true;
  } catch (const jpg_exception&) {
  } catch (const std::bad_alloc&) {
  }
  if (created) jpeg_destroy_compress(&info);
  std::free(buffer);
  return coded;
}

// The parts of a coded band: where its scan's header starts and where its coded data starts and
// ends (before the end-of-image marker); false when the stream is not laid out as libjpeg writes a
// one-scan baseline file.
struct BandParts {
  size_t scanHeader = 0, dataBegin = 0, dataEnd = 0, frameHeight = 0;
};

bool FindBandParts(const std::vector<unsigned char>& band, BandParts& parts) {
  const size_t n = band.size();
  if (n < 4 || band[0] != 0xFF || band[1] != 0xD8 || band[n - 2] != 0xFF || band[n - 1] != 0xD9) return false;
  size_t at = 2;
  while (at + 4 <= n) {
    if (band[at] != 0xFF) return false;
    const unsigned char marker = band[at + 1];
    const size_t length = size_t(band[at + 2]) << 8 | band[at + 3];
    if (length < 2 || at + 2 + length > n) return false;
    if (marker == 0xC0) {
      // Baseline frame: precision, then the height.
      if (length < 7) return false;
      parts.frameHeight = at + 5;
    } else if (marker == 0xDA) {
      parts.scanHeader = at;
      parts.dataBegin = at + 2 + length;
      parts.dataEnd = n - 2;
      return parts.frameHeight != 0;
    } else if (marker == 0xDD || (marker >= 0xC1 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                                  marker != 0xCC)) {
      // A restart interval of its own, or a frame other than baseline: not ours to join.
      return false;
    }
    at += 2 + length;
  }
  return false;
}

// The image coded in bands and joined into `out`; false when it is not worth it (too few bands) or
// a band could not be coded or joined, and the caller codes it in one piece.
bool CodeInBands(const CtbImage& source, bool colour, const JpegSettings& settings, std::vector<unsigned char>& out) {
  if (settings.progressive || settings.optimizeCoding || settings.smoothing > 0) return false;
  // The MCU of the default sampling: 16 x 16 pixels for colour (the colour halved both ways), 8 x 8
  // for grey.
  const int mcuSize = colour ? 16 : 8;
  const int64_t width = source.GetWidth(), height = source.GetHeight();
  const int64_t mcusPerRow = (width + mcuSize - 1) / mcuSize;
  const int64_t mcuRows = (height + mcuSize - 1) / mcuSize;
  if (mcusPerRow > kMaxRestartInterval) return false;
  const int64_t rowPixels = width * mcuSize;
  const int64_t bandMcuRows =
      std::min(std::max<int64_t>(1, (kBandPixels + rowPixels - 1) / rowPixels), kMaxRestartInterval / mcusPerRow);
  const int64_t bands = (mcuRows + bandMcuRows - 1) / bandMcuRows;
  if (bands < 2) return false;

  std::vector<std::vector<unsigned char>> coded(static_cast<size_t>(bands));
  std::atomic<bool> failed{false};
  CtbThreadPool::Instance().Run(int(bands), [&](int b) {
    const int64_t first = b * bandMcuRows * mcuSize;
    const int64_t count = std::min(height - first, bandMcuRows * mcuSize);
    if (!CodeRows(source, colour, settings, int(first), int(count), coded[size_t(b)])) failed = true;
  });
  if (failed) return false;

  std::vector<BandParts> parts(coded.size());
  size_t total = 0;
  for (size_t b = 0; b < coded.size(); ++b) {
    if (!FindBandParts(coded[b], parts[b])) return false;
    total += parts[b].dataEnd - parts[b].dataBegin + 2;
  }
  const std::vector<unsigned char>& head = coded[0];
  out.clear();
  out.reserve(parts[0].scanHeader + 6 + (parts[0].dataBegin - parts[0].scanHeader) + total + 2);
  // The first band's headers, with the whole image's height in the frame header.
  out.insert(out.end(), head.begin(), head.begin() + std::ptrdiff_t(parts[0].scanHeader));
  out[parts[0].frameHeight] = static_cast<unsigned char>(height >> 8);
  out[parts[0].frameHeight + 1] = static_cast<unsigned char>(height & 0xFF);
  const int64_t interval = bandMcuRows * mcusPerRow;
  const unsigned char restart[] = {0xFF, 0xDD, 0x00, 0x04, static_cast<unsigned char>(interval >> 8),
                                   static_cast<unsigned char>(interval & 0xFF)};
  out.insert(out.end(), std::begin(restart), std::end(restart));
  out.insert(out.end(), head.begin() + std::ptrdiff_t(parts[0].scanHeader),
             head.begin() + std::ptrdiff_t(parts[0].dataBegin));
  for (size_t b = 0; b < coded.size(); ++b) {
    if (b > 0) {
      out.push_back(0xFF);
      out.push_back(static_cast<unsigned char>(0xD0 + (b - 1) % 8));
    }
    out.insert(out.end(), coded[b].begin() + std::ptrdiff_t(parts[b].dataBegin),
               coded[b].begin() + std::ptrdiff_t(parts[b].dataEnd));
  }
  out.push_back(0xFF);
  out.push_back(0xD9);
  return true;
}

}  // namespace

bool CtbJPGSaver::Save(const CtbImage* image, const std::string& path) {
  if (!image || image->GetPixelType() == kPixelFloat) return false;
  const PixelTypeId type = image->GetPixelType();
  const SaverSource saved(*image, type == kPixelGray8 || type == kPixelGray16 ? kPixelGray8 : kPixelColor);
  if (!saved.IsReady()) return false;
  const CtbImage& source = saved.Image();
  const bool colour = source.GetPixelType() == kPixelColor;

  const JpegSettings settings{quality, progressive, optimizeCoding, smoothing};
  std::vector<unsigned char> banded;
  if (CodeInBands(source, colour, settings, banded)) {
    ReplacingFile file(path);
    if (!file.IsOpen()) return false;
    return file.Commit(WriteAll(file.Stream(), banded.data(), banded.size()));
  }

  ReplacingFile file(path);
  if (!file.IsOpen()) return false;

  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  UseThrowingErrors(info, errors);
  bool created = false;
  try {
    jpeg_create_compress(&info);
    created = true;
    jpeg_stdio_dest(&info, file.Stream());
    Configure(info, source.GetWidth(), source.GetHeight(), colour, settings);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPROW> rows(static_cast<size_t>(source.GetHeight()));
    for (int y = 0; y < source.GetHeight(); ++y)
      rows[static_cast<size_t>(y)] = const_cast<JSAMPROW>(imageio::ConstRow(source, y));
    while (info.next_scanline < info.image_height)
      jpeg_write_scanlines(&info, rows.data() + info.next_scanline,
                           info.image_height - info.next_scanline);
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
  } catch (const jpg_exception&) {
    if (created) jpeg_destroy_compress(&info);
    return false;
  }
  return file.Commit();
}
