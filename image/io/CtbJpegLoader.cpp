#include "image/io/CtbJpegLoader.h"

#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>

#include "image/io/CtbImageFileSupport.h"

namespace {

void ThrowOnJpegError(j_common_ptr) { throw jpg_exception(); }
void IgnoreJpegMessage(j_common_ptr, int) {}
void IgnoreJpegOutput(j_common_ptr) {}

// A decompressor set up on the open file with the throwing error manager; destroyed with the object.
class JpegReader {
public:
  explicit JpegReader(FILE* file) {
    m_info.err = jpeg_std_error(&m_errors);
    m_errors.error_exit = ThrowOnJpegError;
    m_errors.emit_message = IgnoreJpegMessage;
    m_errors.output_message = IgnoreJpegOutput;
    jpeg_create_decompress(&m_info);
    m_created = true;
    jpeg_stdio_src(&m_info, file);
  }
  ~JpegReader() {
    if (m_created) jpeg_destroy_decompress(&m_info);
  }
  JpegReader(const JpegReader&) = delete;
  JpegReader& operator=(const JpegReader&) = delete;

  // Reads the header and chooses the output: grey stays grey, the colour spaces the library can turn
  // into colour are decoded straight into blue-green-red. Null type for anything else.
  PixelTypeId ReadHeader() {
    jpeg_read_header(&m_info, TRUE);
    switch (m_info.jpeg_color_space) {
      case JCS_GRAYSCALE:
        m_info.out_color_space = JCS_GRAYSCALE;
        return kPixelGray8;
      case JCS_RGB:
      case JCS_YCbCr:
      case JCS_CMYK:
      case JCS_YCCK:
        // CMYK and YCCK then fail in jpeg_start_decompress: there is no conversion to colour.
        m_info.out_color_space = JCS_EXT_BGR;
        return kPixelColor;
      default:
        return PixelTypeId(0);
    }
  }

  jpeg_decompress_struct& Info() { return m_info; }

  void ReadRow(unsigned char* row) {
    JSAMPROW rows[1] = {row};
    if (jpeg_read_scanlines(&m_info, rows, 1) != 1) throw jpg_exception();
  }

private:
  jpeg_decompress_struct m_info;
  jpeg_error_mgr m_errors;
  bool m_created = false;
};

}  // namespace

bool JPGLoader::Probe(FILE*, const unsigned char* header, const char*) {
  return header[0] == 0xFF && header[1] == 0xD8;
}

CtbImage* JPGLoader::Load(FILE* file) {
  if (fseeko(file, 0, SEEK_SET) != 0) return nullptr;
  std::unique_ptr<CtbImage> image;
  try {
    JpegReader reader(file);
    PixelTypeId type = reader.ReadHeader();
    if (!type) return nullptr;
    jpeg_decompress_struct& info = reader.Info();
    image.reset(imageio::MakeImage(type, info.image_width, info.image_height));
    if (!image) return nullptr;
    jpeg_start_decompress(&info);
    if (info.output_width != info.image_width || info.output_height != info.image_height)
      return nullptr;
    // Rows are decoded straight into the image: the output order is already the image's.
    unsigned char** rows = image->GetRows();
    while (info.output_scanline < info.output_height) reader.ReadRow(rows[info.output_scanline]);
    jpeg_finish_decompress(&info);
  } catch (const jpg_exception&) {
    return nullptr;
  }
  return image.release();
}

CtbImage* JPGLoader::LoadRegion(FILE* file, int x, int y, int w, int h) {
  if (fseeko(file, 0, SEEK_SET) != 0) return nullptr;
  std::unique_ptr<CtbImage> region;
  try {
    JpegReader reader(file);
    PixelTypeId type = reader.ReadHeader();
    if (!type) return nullptr;
    jpeg_decompress_struct& info = reader.Info();
    jpeg_start_decompress(&info);
    const int64_t width = info.output_width, height = info.output_height;
    if (x < 0 || y < 0 || w < 0 || h < 0 || int64_t(x) + w > width || int64_t(y) + h > height)
      return nullptr;
    region.reset(imageio::MakeImage(type, w, h));
    if (!region || region->IsEmpty()) return region.release();
    const size_t pixelBytes = static_cast<size_t>(info.output_components);
    std::vector<unsigned char> line(static_cast<size_t>(width) * pixelBytes);
    unsigned char** rows = region->GetRows();
    while (info.output_scanline < static_cast<JDIMENSION>(y + h)) {
      reader.ReadRow(line.data());
      int64_t r = int64_t(info.output_scanline) - y - 1;
      if (r >= 0)
        std::memcpy(rows[r], line.data() + static_cast<size_t>(x) * pixelBytes,
                    static_cast<size_t>(w) * pixelBytes);
    }
    // The rows below the rectangle are never decoded: the reader is destroyed without finishing.
  } catch (const jpg_exception&) {
    return nullptr;
  }
  return region.release();
}
