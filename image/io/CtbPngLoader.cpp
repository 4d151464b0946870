#include "image/io/CtbPngLoader.h"

#include <cstring>
#include <memory>

#include <png.h>

#include "image/io/CtbImageFileSupport.h"

namespace {

constexpr int64_t kMaxDeflateExpansion = 1032;
// Limits handed to libpng: the longest side it accepts (its own default), how many ancillary
// chunks it keeps and the largest chunk it allocates.
constexpr png_uint_32 kMaxSide = 1000000;
constexpr png_uint_32 kMaxAncillaryChunks = 1000;
constexpr png_alloc_size_t kMaxChunkBytes = 8 * 1024 * 1024;

void ThrowOnPngError(png_structp, png_const_charp) { throw png_exception(); }
void IgnorePngWarning(png_structp, png_const_charp) {}

// The pixel type the file gives after the transformations set up in Load; 0 for none.
PixelTypeId PixelTypeFor(int colorType, int bitDepth, bool paletteAlpha) {
  const bool wide = bitDepth == 16;
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_GRAY_ALPHA: return wide ? kPixelGray16 : kPixelGray8;
    case PNG_COLOR_TYPE_RGB: return wide ? kPixelColor16 : kPixelColor;
    case PNG_COLOR_TYPE_RGB_ALPHA: return wide ? kPixelRGBA16 : kPixelRGBA;
    case PNG_COLOR_TYPE_PALETTE: return paletteAlpha ? kPixelRGBA : kPixelColor;
    default: return PixelTypeId(0);
  }
}

}  // namespace

bool PNGLoader::Probe(FILE*, const unsigned char* header, const char*) {
  return png_sig_cmp(header, 0, 4) == 0;
}

bool PNGLoader::ReadSize(FILE* file, int& width, int& height) {
  // Signature (8 bytes), then the header chunk: its length, "IHDR", width and height (big-endian).
  unsigned char start[24];
  if (fseeko(file, 0, SEEK_SET) != 0 || fread(start, 1, sizeof start, file) != sizeof start) return false;
  if (png_sig_cmp(start, 0, 8) != 0 || std::memcmp(start + 12, "IHDR", 4) != 0) return false;
  const png_uint_32 w = png_get_uint_32(start + 16), h = png_get_uint_32(start + 20);
  if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) return false;
  width = int(w);
  height = int(h);
  return true;
}

CtbImage* PNGLoader::Load(FILE* file) {
  if (fseeko(file, 0, SEEK_SET) != 0) return nullptr;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ThrowOnPngError,
                                           IgnorePngWarning);
  if (!png) return nullptr;
  png_infop info = nullptr;
  std::unique_ptr<CtbImage> image;
  try {
    info = png_create_info_struct(png);
    if (!info) throw png_exception();
    png_init_io(png, file);
    // The loader uses no text, and the library would allocate what a text chunk's length claims
    // before anything could be checked: text chunks are skipped unread. Every other chunk the
    // library keeps is bounded too.
    static const png_byte kTextChunks[] = {'t', 'E', 'X', 't', 0, 'z', 'T', 'X', 't', 0,
                                           'i', 'T', 'X', 't', 0};
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kTextChunks, 3);
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_set_chunk_cache_max(png, kMaxAncillaryChunks);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    // Deflate expands at most 1032 times: a file whose stream cannot hold the pixels its header
    // claims is refused before the image is allocated.
    const int64_t fileSize = imageio::FileSize(file);
    const int64_t pixelBytes = int64_t(png_get_rowbytes(png, info)) * int64_t(height);
    if (fileSize < 0 || pixelBytes / kMaxDeflateExpansion > fileSize) throw png_exception();

    const bool paletteAlpha =
        colorType == PNG_COLOR_TYPE_PALETTE && png_get_valid(png, info, PNG_INFO_tRNS);
    switch (colorType) {
      case PNG_COLOR_TYPE_GRAY:
        if (bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
        break;
      case PNG_COLOR_TYPE_GRAY_ALPHA:
        png_set_strip_alpha(png);
        break;
      case PNG_COLOR_TYPE_PALETTE:
        png_set_palette_to_rgb(png);
        if (paletteAlpha) png_set_tRNS_to_alpha(png);
        png_set_bgr(png);
        break;
      case PNG_COLOR_TYPE_RGB:
      case PNG_COLOR_TYPE_RGB_ALPHA:
        png_set_bgr(png);
        break;
    }
    if (bitDepth == 16) png_set_swap(png);  // the image holds little-endian words
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    PixelTypeId type = PixelTypeFor(colorType, bitDepth, paletteAlpha);
    if (!type) throw png_exception();
    image.reset(imageio::MakeImage(type, width, height));
    if (!image) throw png_exception();
    // The rows the library delivers must be exactly the image's pixels (no padding it would skip).
    const png_size_t rowBytes = png_get_rowbytes(png, info);
    if (height > 0 && rowBytes != static_cast<png_size_t>(width) * image->GetChannelCount() *
                                      image->GetBitsPerChannel() / 8)
      throw png_exception();
    if (height > 0) png_read_image(png, image->GetRows());
    png_read_end(png, nullptr);
  } catch (const png_exception&) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return nullptr;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return image.release();
}
