#include "image/io/CtbJpegLoader.h"

#include <cstring>
#include <memory>
#include <vector>

#include "image/io/CtbImageFileSupport.h"
#include "platform/PlatJpegDecoder.h"

namespace {

// Reads the header and chooses the output: grey stays grey, the colour spaces the library can turn
// into colour are decoded straight into blue-green-red. Null type for anything else, and for a size
// the file cannot hold or the loaders' pixel budget does not allow.
PixelTypeId ReadHeader(plat::JpegDecoder& decoder, FILE* file) {
  decoder.ReadFile(file);
  decoder.ReadHeader();
  jpeg_decompress_struct& info = decoder.Info();
  if (!decoder.SizeIsPlausible(imageio::FileSize(file)) ||
      !imageio::WithinPixelBudget(info.image_width, info.image_height))
    return PixelTypeId(0);
  switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE:
      info.out_color_space = JCS_GRAYSCALE;
      return kPixelGray8;
    case JCS_RGB:
    case JCS_YCbCr:
    case JCS_CMYK:
    case JCS_YCCK:
      // CMYK and YCCK then fail in jpeg_start_decompress: there is no conversion to colour.
      info.out_color_space = JCS_EXT_BGR;
      return kPixelColor;
    default:
      return PixelTypeId(0);
  }
}

}  // namespace

bool JPGLoader::Probe(FILE*, const unsigned char* header, const char*) {
  return header[0] == 0xFF && header[1] == 0xD8;
}

CtbImage* JPGLoader::Load(FILE* file) { return ReadImage(file).image; }

CtbLoadedImage JPGLoader::ReadImage(FILE* file) {
  if (fseeko(file, 0, SEEK_SET) != 0) return {};
  std::unique_ptr<CtbImage> image;
  bool pixelsMissing = false;
  try {
    plat::JpegDecoder decoder;
    PixelTypeId type = ReadHeader(decoder, file);
    if (!type) return {};
    jpeg_decompress_struct& info = decoder.Info();
    image.reset(imageio::MakeImage(type, info.image_width, info.image_height));
    if (!image) return {};
    decoder.Start();
    if (info.output_width != info.image_width || info.output_height != info.image_height) return {};
    // Rows are decoded straight into the image: the output order is already the image's.
    unsigned char** rows = image->GetRows();
    while (decoder.RowsDelivered() < info.output_height) decoder.NextRow(rows[decoder.RowsDelivered()]);
    // The end of the image is read as well: data that stops in the last bytes of the scan misses
    // pixels too.
    decoder.Finish();
    pixelsMissing = decoder.DataDamaged();
  } catch (const jpg_exception&) {
    return {};
  }
  return {image.release(), pixelsMissing};
}

CtbImage* JPGLoader::LoadRegion(FILE* file, int x, int y, int w, int h) {
  if (fseeko(file, 0, SEEK_SET) != 0) return nullptr;
  std::unique_ptr<CtbImage> region;
  try {
    plat::JpegDecoder decoder;
    PixelTypeId type = ReadHeader(decoder, file);
    if (!type) return nullptr;
    jpeg_decompress_struct& info = decoder.Info();
    decoder.Start();
    const int64_t width = info.output_width, height = info.output_height;
    if (x < 0 || y < 0 || w < 0 || h < 0 || int64_t(x) + w > width || int64_t(y) + h > height)
      return nullptr;
    region.reset(imageio::MakeImage(type, w, h));
    if (!region || region->IsEmpty()) return region.release();
    const size_t pixelBytes = static_cast<size_t>(info.output_components);
    std::vector<unsigned char> line(static_cast<size_t>(width) * pixelBytes);
    unsigned char** rows = region->GetRows();
    while (decoder.RowsDelivered() < static_cast<JDIMENSION>(y + h)) {
      decoder.NextRow(line.data());
      int64_t r = int64_t(decoder.RowsDelivered()) - y - 1;
      if (r >= 0)
        std::memcpy(rows[r], line.data() + static_cast<size_t>(x) * pixelBytes,
                    static_cast<size_t>(w) * pixelBytes);
    }
    // The rows below the rectangle are never decoded: the decoder is destroyed without finishing.
  } catch (const jpg_exception&) {
    return nullptr;
  }
  return region.release();
}
