/*
 * Writes a short text header and then the rows from the top, as single-byte samples. The source is
 * first brought to 8-bit grey or 8-bit colour, and that type selects the header's magic and the
 * row path. Grey rows go out directly, while colour rows pass through a line buffer that puts red
 * first.
 */
#include "image/io/CtbPnmSaver.h"

#include <string>
#include <vector>

#include "image/io/CtbImageFileSupport.h"

bool CtbPNMSaver::Save(const CtbImage* image, const std::string& path) {
  if (!image || image->GetPixelType() == kPixelFloat) return false;
  const PixelTypeId type = image->GetPixelType();
  const SaverSource saved(*image, type == kPixelGray8 || type == kPixelGray16 ? kPixelGray8 : kPixelColor);
  if (!saved.IsReady()) return false;
  const CtbImage& source = saved.Image();
  const bool grey = source.GetPixelType() == kPixelGray8;
  const int width = source.GetWidth(), height = source.GetHeight();

  ReplacingFile file(path);
  if (!file.IsOpen()) return false;
  // A grey picture of 4 by 2 pixels starts with "P5", "4 2" and "255" on separate lines.
  std::string header = std::string(grey ? "P5\n" : "P6\n") + std::to_string(width) + " " +
                       std::to_string(height) + "\n255\n";
  bool ok = WriteAll(file.Stream(), header.data(), header.size());
  std::vector<unsigned char> line(static_cast<size_t>(width) * 3);
  for (int y = 0; ok && y < height; ++y) {
    const unsigned char* row = imageio::ConstRow(source, y);
    if (grey) {
      // Exactly width bytes are written, since the format has no row padding.
      ok = WriteAll(file.Stream(), row, static_cast<size_t>(width));
      continue;
    }
    for (int x = 0; x < width; ++x) {  // the file holds red first
      line[3 * size_t(x)] = row[3 * x + 2];
      line[3 * size_t(x) + 1] = row[3 * x + 1];
      line[3 * size_t(x) + 2] = row[3 * x];
    }
    ok = WriteAll(file.Stream(), line.data(), line.size());
  }
  return file.Commit(ok);
}
