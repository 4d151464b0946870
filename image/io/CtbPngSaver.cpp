/*
 * Writes an 8 or 16-bit image through libpng into a file that is committed only after the library
 * has finished the whole stream. Library errors come back as exceptions from the error callback;
 * the catch block then frees the library's structures and leaves Save without committing. Rows are
 * handed over as they lie in memory, and the library reorders channels and bytes while writing.
 */
#include "image/io/CtbPngSaver.h"

#include <algorithm>
#include <vector>

#include <png.h>

#include "image/io/CtbImageFileSupport.h"

namespace {

// libpng does not allow its error handler to return; throwing unwinds to the catch block in Save.
void ThrowOnPngError(png_structp, png_const_charp) { throw png_exception(); }
void IgnorePngWarning(png_structp, png_const_charp) {}

int ColourTypeOf(int channels) {
  return channels == 1 ? PNG_COLOR_TYPE_GRAY
         : channels == 3 ? PNG_COLOR_TYPE_RGB
                         : PNG_COLOR_TYPE_RGB_ALPHA;
}

}  // namespace

bool CtbPNGSaver::Save(const CtbImage* image, const std::string& path) {
  compressionLevel = std::clamp(compressionLevel, 0, 9);
  // PNG has no pictures of zero width or height, so empty images are refused before the file is
  // opened.
  if (!image || image->GetPixelType() == kPixelFloat || image->IsEmpty()) return false;
  const int channels = image->GetChannelCount();
  const int bits = image->GetBitsPerChannel();

  ReplacingFile file(path);
  if (!file.IsOpen()) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, ThrowOnPngError,
                                            IgnorePngWarning);
  if (!png) return false;
  png_infop info = nullptr;
  try {
    info = png_create_info_struct(png);
    if (!info) throw png_exception();
    png_init_io(png, file.Stream());
    png_set_IHDR(png, info, png_uint_32(image->GetWidth()), png_uint_32(image->GetHeight()), bits,
                 ColourTypeOf(channels), interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, compressionLevel);
    png_write_info(png, info);
    if (channels > 1) png_set_bgr(png);  // the image holds blue first
    if (bits == 16) png_set_swap(png);   // and little-endian words
    // The library takes a table of non-const row pointers, hence the cast, but transforms a copy
    // of each row. png_write_image makes the Adam7 passes itself.
    std::vector<png_bytep> rows(static_cast<size_t>(image->GetHeight()));
    for (int y = 0; y < image->GetHeight(); ++y)
      rows[static_cast<size_t>(y)] = const_cast<png_bytep>(imageio::ConstRow(*image, y));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
  } catch (const png_exception&) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_destroy_write_struct(&png, &info);
  return file.Commit();
}
