#include "image/io/CtbJpegSaver.h"

#include <algorithm>
#include <vector>

#include <jpeglib.h>

#include "image/io/CtbImageFileSupport.h"

namespace {

void ThrowOnJpegError(j_common_ptr) { throw jpg_exception(); }
void IgnoreJpegMessage(j_common_ptr, int) {}
void IgnoreJpegOutput(j_common_ptr) {}

}  // namespace

bool CtbJPGSaver::Save(const CtbImage* image, const std::string& path) {
  if (!image || image->GetPixelType() == kPixelFloat) return false;
  const PixelTypeId type = image->GetPixelType();
  const SaverSource saved(*image, type == kPixelGray8 || type == kPixelGray16 ? kPixelGray8 : kPixelColor);
  if (!saved.IsReady()) return false;
  const CtbImage& source = saved.Image();
  const bool colour = source.GetPixelType() == kPixelColor;

  ReplacingFile file(path);
  if (!file.IsOpen()) return false;

  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  errors.error_exit = ThrowOnJpegError;
  errors.emit_message = IgnoreJpegMessage;
  errors.output_message = IgnoreJpegOutput;
  bool created = false;
  try {
    jpeg_create_compress(&info);
    created = true;
    jpeg_stdio_dest(&info, file.Stream());
    info.image_width = static_cast<JDIMENSION>(source.GetWidth());
    info.image_height = static_cast<JDIMENSION>(source.GetHeight());
    // Colour rows go to the library as the image holds them, blue first, with no reordering copy.
    info.input_components = colour ? 3 : 1;
    info.in_color_space = colour ? JCS_EXT_BGR : JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.optimize_coding = optimizeCoding ? TRUE : FALSE;
    if (smoothing > 0) info.smoothing_factor = std::min(smoothing, 100);
    if (progressive) jpeg_simple_progression(&info);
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
