#include "image/io/CtbTiffLoader.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <tiffio.h>

#include "image/io/CtbImageFileSupport.h"

namespace {

// How much larger than its stored strips a file's pixels can be: no compression stores every byte,
// PackBits expands two bytes into at most 128, and LZW or deflate codes expand at most a few thousand
// times. A file claiming more is damaged or hostile and is refused before allocating.
int64_t MaxExpansion(uint16_t compression) {
  switch (compression) {
    case COMPRESSION_NONE: return 1;
    case COMPRESSION_PACKBITS: return 64;
    default: return 4096;
  }
}

struct TiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

// The file's layout as far as the loader uses it.
struct Layout {
  uint32_t width = 0, height = 0;
  uint16_t bits = 0, samples = 0, planar = 0, photometric = 0, compression = 0;
  PixelTypeId type = PixelTypeId(0);
  // Palette images: the map, and whether its entries are 8-bit values.
  uint16_t* red = nullptr;
  uint16_t* green = nullptr;
  uint16_t* blue = nullptr;
  bool map8 = false;
};

bool ReadLayout(TIFF* tiff, Layout& l) {
  if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &l.width) ||
      !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &l.height))
    return false;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &l.planar);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &l.bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &l.compression);
  if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &l.photometric)) {
    // Files without the tag: one sample is grey with black at zero, more are RGB.
    l.photometric = l.samples == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB;
  }
  if (l.planar != PLANARCONFIG_CONTIG && l.planar != PLANARCONFIG_SEPARATE) return false;
  if (l.bits != 8 && l.bits != 16) return false;
  switch (l.photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
      if (l.samples != 1) return false;
      l.type = l.bits == 8 ? kPixelGray8 : kPixelGray16;
      return true;
    case PHOTOMETRIC_RGB:
      if (l.samples == 3) l.type = l.bits == 8 ? kPixelColor : kPixelColor16;
      else if (l.samples == 4) l.type = l.bits == 8 ? kPixelRGBA : kPixelRGBA16;
      else return false;
      return true;
    case PHOTOMETRIC_PALETTE: {
      if (l.samples != 1 || !TIFFGetField(tiff, TIFFTAG_COLORMAP, &l.red, &l.green, &l.blue))
        return false;
      const size_t entries = size_t{1} << l.bits;
      l.map8 = true;
      for (size_t i = 0; i < entries && l.map8; ++i)
        l.map8 = l.red[i] < 256 && l.green[i] < 256 && l.blue[i] < 256;
      l.type = l.map8 ? kPixelColor : kPixelColor16;
      return true;
    }
    default:
      return false;
  }
}

// True when the strips (or tiles), which must lie inside the file, can hold the pixels the size
// claims.
bool StripsCanHoldPixels(TIFF* tiff, const Layout& l, int64_t fileSize) {
  const bool tiled = TIFFIsTiled(tiff) != 0;
  uint64_t* counts = nullptr;
  uint64_t* offsets = nullptr;
  if (!TIFFGetField(tiff, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &counts) ||
      !TIFFGetField(tiff, tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS, &offsets) || !counts ||
      !offsets)
    return false;
  const uint32_t pieces = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
  int64_t stored = 0;
  for (uint32_t s = 0; s < pieces; ++s) {
    if (offsets[s] > uint64_t(fileSize) || counts[s] > uint64_t(fileSize) - offsets[s]) return false;
    // Each count lies within the file, but their sum may not fit: it only has to reach `needed`.
    stored = counts[s] > uint64_t(INT64_MAX - stored) ? INT64_MAX : stored + int64_t(counts[s]);
  }
  const int64_t needed = imageio::SaturatedProduct({l.width, l.height, l.samples, l.bits / 8});
  return needed / MaxExpansion(l.compression) <= stored;
}

// Turns `count` pixels of a red-first scanline (already in `row`) into the image's order.
template <class T>
void FinishContiguous(T* row, int64_t count, const Layout& l) {
  if (l.photometric == PHOTOMETRIC_MINISWHITE) {
    for (int64_t i = 0; i < count; ++i) row[i] = static_cast<T>(~row[i]);
  } else if (l.samples >= 3) {
    for (int64_t i = 0; i < count; ++i) std::swap(row[l.samples * i], row[l.samples * i + 2]);
  }
}

// Looks the `count` indexes starting at index `first` of a palette scanline up into `row`.
template <class Index>
void LookUpPalette(const Index* indexes, int64_t first, int64_t count, unsigned char* row,
                   const Layout& l) {
  for (int64_t i = 0; i < count; ++i) {
    const Index k = indexes[first + i];
    if (l.map8) {
      row[3 * i] = static_cast<unsigned char>(l.blue[k]);
      row[3 * i + 1] = static_cast<unsigned char>(l.green[k]);
      row[3 * i + 2] = static_cast<unsigned char>(l.red[k]);
    } else {
      uint16_t* words = reinterpret_cast<uint16_t*>(row);
      words[3 * i] = l.blue[k];
      words[3 * i + 1] = l.green[k];
      words[3 * i + 2] = l.red[k];
    }
  }
}

// Delivers file rows one plane at a time, from strips (one scanline each) or from tiles (a band of
// tiles decoded at a time and kept while its rows are asked for). False when the data cannot be read.
class LineReader {
public:
  LineReader(TIFF* tiff, const Layout& l) : m_tiff(tiff), m_layout(l) {
    const uint64_t sampleBytes = l.bits / 8;
    m_pixelBytes = sampleBytes * (l.planar == PLANARCONFIG_CONTIG ? l.samples : 1);
    m_lineBytes = uint64_t(l.width) * m_pixelBytes;
    m_tiled = TIFFIsTiled(tiff) != 0;
    if (!m_tiled) {
      m_ready = uint64_t(TIFFScanlineSize64(tiff)) >= m_lineBytes;
      return;
    }
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &m_tileWidth);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &m_tileHeight);
    const uint64_t tileBytes = uint64_t(m_tileWidth) * m_tileHeight * m_pixelBytes;
    if (m_tileWidth == 0 || m_tileHeight == 0 || tileBytes > uint64_t(kMaxImageBufferBytes) ||
        uint64_t(m_tileWidth) * m_tileHeight > uint64_t(imageio::PixelBudget()) ||
        uint64_t(TIFFTileSize64(tiff)) < tileBytes ||
        uint64_t(m_tileHeight) * m_lineBytes > uint64_t(kMaxImageBufferBytes))
      return;
    m_tile.resize(static_cast<size_t>(TIFFTileSize64(tiff)));
    m_band.resize(static_cast<size_t>(uint64_t(m_tileHeight) * m_lineBytes));
    m_ready = true;
  }

  bool Ready() const { return m_ready; }
  uint64_t LineBytes() const { return m_lineBytes; }

  bool Read(unsigned char* line, uint32_t row, uint16_t plane) {
    if (!m_tiled) return TIFFReadScanline(m_tiff, line, row, plane) >= 0;
    const uint32_t bandTop = row / m_tileHeight * m_tileHeight;
    if (!m_bandValid || bandTop != m_bandTop || plane != m_bandPlane) {
      m_bandValid = false;
      if (!ReadBand(bandTop, plane)) return false;
      m_bandValid = true;
      m_bandTop = bandTop;
      m_bandPlane = plane;
    }
    std::memcpy(line, m_band.data() + uint64_t(row - bandTop) * m_lineBytes, m_lineBytes);
    return true;
  }

private:
  bool ReadBand(uint32_t top, uint16_t plane) {
    const uint32_t rows = std::min(m_tileHeight, m_layout.height - top);
    const uint64_t tileRowBytes = uint64_t(m_tileWidth) * m_pixelBytes;
    for (uint32_t left = 0; left < m_layout.width; left += m_tileWidth) {
      if (TIFFReadTile(m_tiff, m_tile.data(), left, top, 0, plane) < 0) return false;
      const uint64_t columns = std::min<uint64_t>(m_tileWidth, m_layout.width - left);
      for (uint32_t r = 0; r < rows; ++r)
        std::memcpy(m_band.data() + r * m_lineBytes + left * m_pixelBytes,
                    m_tile.data() + r * tileRowBytes, columns * m_pixelBytes);
    }
    return true;
  }

  TIFF* m_tiff;
  const Layout& m_layout;
  bool m_tiled = false;
  bool m_ready = false;
  uint64_t m_pixelBytes = 0;
  uint64_t m_lineBytes = 0;
  uint32_t m_tileWidth = 0, m_tileHeight = 0;
  std::vector<unsigned char> m_tile;
  std::vector<unsigned char> m_band;  // the decoded rows of one band of tiles of one plane
  bool m_bandValid = false;
  uint32_t m_bandTop = 0;
  uint16_t m_bandPlane = 0;
};

// Reads file rows y .. y + h - 1, columns x .. x + w - 1, into `image`. False when any scanline
// cannot be read.
bool ReadRows(TIFF* tiff, const Layout& l, CtbImage& image, int64_t x, int64_t y, int64_t w,
              int64_t h) {
  unsigned char** rows = image.GetRows();
  const int64_t sampleBytes = l.bits / 8;
  LineReader reader(tiff, l);
  if (!reader.Ready()) return false;
  std::vector<unsigned char> line(static_cast<size_t>(
      std::max<uint64_t>(reader.LineBytes(), uint64_t(TIFFIsTiled(tiff) ? 0 : TIFFScanlineSize64(tiff)))));

  if (l.photometric == PHOTOMETRIC_PALETTE) {
    for (int64_t r = 0; r < h; ++r) {
      if (!reader.Read(line.data(), static_cast<uint32_t>(y + r), 0)) return false;
      if (l.bits == 8)
        LookUpPalette(line.data(), x, w, rows[r], l);
      else
        LookUpPalette(reinterpret_cast<const uint16_t*>(line.data()), x, w, rows[r], l);
    }
    return true;
  }

  if (l.planar == PLANARCONFIG_CONTIG || l.samples == 1) {
    const int64_t pixelBytes = sampleBytes * l.samples;
    for (int64_t r = 0; r < h; ++r) {
      if (!reader.Read(line.data(), static_cast<uint32_t>(y + r), 0)) return false;
      std::memcpy(rows[r], line.data() + x * pixelBytes, static_cast<size_t>(w * pixelBytes));
      if (l.bits == 8)
        FinishContiguous(rows[r], w, l);
      else
        FinishContiguous(reinterpret_cast<uint16_t*>(rows[r]), w, l);
    }
    return true;
  }

  // One plane per sample: plane 0 is red, 1 green, 2 blue, 3 alpha; the image holds blue first.
  static constexpr int kChannelOfPlane[4] = {2, 1, 0, 3};
  for (uint16_t s = 0; s < l.samples; ++s) {
    const int channel = kChannelOfPlane[s];
    for (int64_t r = 0; r < h; ++r) {
      if (!reader.Read(line.data(), static_cast<uint32_t>(y + r), s)) return false;
      if (l.bits == 8) {
        for (int64_t i = 0; i < w; ++i) rows[r][l.samples * i + channel] = line[size_t(x + i)];
      } else {
        const uint16_t* src = reinterpret_cast<const uint16_t*>(line.data());
        uint16_t* dst = reinterpret_cast<uint16_t*>(rows[r]);
        for (int64_t i = 0; i < w; ++i) dst[l.samples * i + channel] = src[x + i];
      }
    }
  }
  return true;
}

}  // namespace

bool TIFFLoader::Probe(FILE*, const unsigned char* header, const char* path) {
  if (!((header[0] == 'I' && header[1] == 'I') || (header[0] == 'M' && header[1] == 'M')))
    return false;
  m_path = path ? path : "";
  return true;
}

CtbImage* TIFFLoader::Load(FILE* file) { return Read(file, false, 0, 0, 0, 0); }

CtbImage* TIFFLoader::LoadRegion(FILE* file, int x, int y, int w, int h) {
  return Read(file, true, x, y, w, h);
}

bool TIFFLoader::ReadSize(FILE* file, int& width, int& height) {
  TIFFSetWarningHandler(nullptr);
  TIFFSetErrorHandler(nullptr);
  const int fd = dup(fileno(file));
  if (fd < 0) return false;
  if (lseek(fd, 0, SEEK_SET) != 0) {
    close(fd);
    return false;
  }
  TiffPtr tiff(TIFFFdOpen(fd, m_path.c_str(), "r"));
  if (!tiff) {
    close(fd);
    return false;
  }
  Layout l;
  if (!ReadLayout(tiff.get(), l) || l.width > INT32_MAX || l.height > INT32_MAX) return false;
  width = static_cast<int>(l.width);
  height = static_cast<int>(l.height);
  return true;
}

CtbImage* TIFFLoader::Read(FILE* file, bool region, int x, int y, int w, int h) {
  TIFFSetWarningHandler(nullptr);
  TIFFSetErrorHandler(nullptr);
  int64_t fileSize = imageio::FileSize(file);
  if (fileSize < 0) return nullptr;
  // The library reads the stream the registry opened (its own descriptor), not the file by name
  // again, so that it reads exactly the file that was recognised.
  // The library reads its header from the descriptor's current offset.
  int fd = dup(fileno(file));
  if (fd < 0) return nullptr;
  if (lseek(fd, 0, SEEK_SET) != 0) {
    close(fd);
    return nullptr;
  }
  TiffPtr tiff(TIFFFdOpen(fd, m_path.c_str(), "r"));
  if (!tiff) {
    close(fd);
    return nullptr;
  }
  Layout l;
  if (!ReadLayout(tiff.get(), l) || !StripsCanHoldPixels(tiff.get(), l, fileSize)) return nullptr;

  if (!region) {
    x = y = 0;
    if (l.width > INT32_MAX || l.height > INT32_MAX) return nullptr;
    w = static_cast<int>(l.width);
    h = static_cast<int>(l.height);
  } else {
    if (x < 0 || y < 0 || w < 0 || h < 0 || int64_t(x) + w > l.width || int64_t(y) + h > l.height)
      return nullptr;
    if (l.compression != COMPRESSION_NONE) {
      // Compressed strips are decoded from their start: load the whole image and crop it.
      tiff.reset();
      return CptbLoader::LoadRegion(file, x, y, w, h);
    }
  }
  std::unique_ptr<CtbImage> image(imageio::MakeImage(l.type, w, h));
  if (!image) return nullptr;
  if (!image->IsEmpty() && !ReadRows(tiff.get(), l, *image, x, y, w, h)) return nullptr;
  return image.release();
}

void TIFFLoader::MoveFirstChannelLast(CtbImage* image) {
  if (!image) return;
  unsigned char** rows = image->GetRows();
  const int width = image->GetWidth();
  for (int r = 0; r < image->GetHeight(); ++r) {
    if (image->GetPixelType() == kPixelRGBA) {
      unsigned char* p = rows[r];
      for (int i = 0; i < width; ++i, p += 4) std::rotate(p, p + 1, p + 4);
    } else if (image->GetPixelType() == kPixelRGBA16) {
      uint16_t* p = reinterpret_cast<uint16_t*>(rows[r]);
      for (int i = 0; i < width; ++i, p += 4) std::rotate(p, p + 1, p + 4);
    }
  }
}
