/*
 * Writes a CtbImage as a TIFF through libtiff, one scanline at a time, into a ReplacingFile. The
 * tags are set before the first scanline because they fix its size and encoding. Each row goes
 * through a scratch buffer, so the image itself is never modified. A single flag carries the first
 * failure past the remaining steps to Commit.
 */
#include "image/io/CtbTiffSaver.h"

#include <unistd.h>

#include <cstring>
#include <vector>

#include <tiffio.h>

#include "image/io/CtbImageFileSupport.h"

namespace {

// Copies `count` pixels of `channels` samples, swapping the first and third (blue-first to red-first).
template <class T>
void ToRedFirst(const T* src, T* dst, int count, int channels) {
  // The buffers must not overlap: dst[0] is written before src[0] is read.
  for (int i = 0; i < count; ++i, src += channels, dst += channels) {
    dst[0] = src[2];
    dst[1] = src[1];
    dst[2] = src[0];
    if (channels == 4) dst[3] = src[3];
  }
}

}  // namespace

bool CtbTIFFSaver::Save(const CtbImage* image, const std::string& path) {
  if (!image || image->GetPixelType() == kPixelFloat || image->IsEmpty()) return false;
  TIFFSetWarningHandler(nullptr);
  TIFFSetErrorHandler(nullptr);
  const int width = image->GetWidth(), height = image->GetHeight();
  const int channels = image->GetChannelCount();
  const int bits = image->GetBitsPerChannel();

  ReplacingFile file(path);
  if (!file.IsOpen()) return false;
  // The library writes through its own descriptor onto the new file; the stream stays unused.
  int fd = dup(file.Descriptor());
  if (fd < 0) return false;
  TIFF* tiff = TIFFFdOpen(fd, file.TemporaryPath().c_str(), "w");
  if (!tiff) {
    // A failed open leaves the duplicate with the caller; after a successful one, TIFFClose closes
    // it.
    close(fd);
    return false;
  }
  uint16_t codec = compression == 1 ? COMPRESSION_LZW
                   : compression == 2 ? COMPRESSION_PACKBITS
                                      : COMPRESSION_NONE;
  bool ok = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(width)) &&
            TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(height)) &&
            TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
            TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(channels)) &&
            TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(bits)) &&
            TIFFSetField(tiff, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB) &&
            TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
            TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
                         channels == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB) &&
            TIFFSetField(tiff, TIFFTAG_COMPRESSION, codec);
  if (ok && channels > 3) {
    uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    ok = TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  // The default strip size is derived from the scanline size, so width, samples and bits must
  // already be set.
  ok = ok && TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, uint32_t(-1)));

  // For example, 100 pixels of 4 channels at 16 bits take 100 * 4 * 2 = 800 bytes.
  const size_t rowBytes = size_t(width) * channels * (bits / 8);
  std::vector<unsigned char> line(rowBytes);
  for (int y = 0; ok && y < height; ++y) {
    const unsigned char* row = imageio::ConstRow(*image, y);
    if (channels == 1) {
      std::memcpy(line.data(), row, rowBytes);  // the library may encode in place
    } else if (bits == 8) {
      ToRedFirst(row, line.data(), width, channels);
    } else {
      ToRedFirst(reinterpret_cast<const uint16_t*>(row), reinterpret_cast<uint16_t*>(line.data()),
                 width, channels);
    }
    ok = TIFFWriteScanline(tiff, line.data(), uint32_t(y), 0) == 1;
  }
  // TIFFClose returns nothing, so flushing first is what lets a late write error reach the flag.
  ok = ok && TIFFFlush(tiff) == 1;
  // Closing also runs after a failure, and comes before Commit so that libtiff has finished with
  // the file.
  TIFFClose(tiff);
  return file.Commit(ok);
}
