#include "image/io/CtbIffSaver.h"

#include <cstring>
#include <vector>

#include "image/io/CtbImageFileSupport.h"
#include "image/io/IffFormat.h"

namespace {

using namespace iffformat;

constexpr int64_t kLargestSide = 65536;

bool WriteBe16(FILE* file, uint16_t v) {
  const unsigned char bytes[2] = {static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
  return WriteAll(file, bytes, sizeof bytes);
}
bool WriteBe32(FILE* file, uint32_t v) {
  return WriteBe16(file, static_cast<uint16_t>(v >> 16)) && WriteBe16(file, static_cast<uint16_t>(v));
}

// Writes chunks whose sizes are filled in when they are closed, keeping the open ones on a stack.
class ChunkWriter {
public:
  explicit ChunkWriter(FILE* file) : m_file(file) {}

  // Writes the tag, a size of 0 to be filled in, and for a form its type.
  bool Open(uint32_t tag, uint32_t formType = 0) {
    const int64_t position = ftello(m_file);
    if (position < 0 || !WriteBe32(m_file, tag) || !WriteBe32(m_file, 0)) return false;
    if (tag == kForm && !WriteBe32(m_file, formType)) return false;
    m_open.push_back(position);
    return true;
  }

  // Pads the innermost chunk to a multiple of 4 bytes and writes its size (the padding not counted).
  bool Close() {
    if (m_open.empty()) return false;
    const int64_t position = m_open.back();
    m_open.pop_back();
    const int64_t end = ftello(m_file);
    if (end < 0) return false;
    const int64_t size = end - position - kChunkHeadBytes;
    if (size < 0 || size > int64_t{UINT32_MAX}) return false;
    static const unsigned char kZeros[3] = {};
    const int64_t padded = ChunkEnd(position, uint32_t(size));
    return WriteAll(m_file, kZeros, size_t(padded - end)) &&
           fseeko(m_file, position + 4, SEEK_SET) == 0 && WriteBe32(m_file, uint32_t(size)) &&
           fseeko(m_file, padded, SEEK_SET) == 0;
  }

private:
  FILE* m_file;
  std::vector<int64_t> m_open;  // file positions of the open chunks' tags
};

// Puts row `row` (width pixels of a blue-first image) into `out` in the file's order: grey; blue,
// green, red; alpha, blue, green, red; 16-bit samples big-endian.
void EncodeRow(const unsigned char* row, int width, int channels, bool wide, unsigned char* out) {
  const int* places = ChannelPlaces(channels);
  for (int x = 0; x < width; ++x)
    for (int c = 0; c < channels; ++c) {
      const int sample = x * channels + places[c];
      if (!wide) {
        *out++ = row[sample];
      } else {
        uint16_t value;
        std::memcpy(&value, row + 2 * sample, 2);
        *out++ = static_cast<unsigned char>(value >> 8);
        *out++ = static_cast<unsigned char>(value);
      }
    }
}

}  // namespace

bool CtbTDISaver::Save(const CtbImage* image, const std::string& path) {
  if (!image || image->GetPixelType() == kPixelFloat || image->IsEmpty()) return false;
  const int width = image->GetWidth(), height = image->GetHeight();
  if (width > kLargestSide || height > kLargestSide) return false;
  const int channels = image->GetChannelCount();
  const bool wide = image->GetBitsPerChannel() == 16;
  if (!wide && image->GetBitsPerChannel() != 8) return false;
  const uint32_t flags = channels == 1 ? 0 : channels == 3 ? kFlagRGB : kFlagRGB | kFlagAlpha;

  ReplacingFile file(path);
  if (!file.IsOpen()) return false;
  FILE* out = file.Stream();
  ChunkWriter chunks(out);
  bool ok = chunks.Open(kForm, kImageForm) && chunks.Open(kVersion) && WriteBe16(out, 1) &&
            WriteBe16(out, 1) && chunks.Close();
  ok = ok && chunks.Open(kHeader) && WriteBe32(out, uint32_t(width)) && WriteBe32(out, uint32_t(height)) &&
       WriteBe16(out, 1) && WriteBe16(out, 1) && WriteBe32(out, flags) &&
       WriteBe16(out, wide ? kBytes16 : kBytes8) && WriteBe16(out, 1) && WriteBe32(out, kCompressionNone) &&
       WriteBe32(out, 0) && WriteBe32(out, 0) && chunks.Close();
  ok = ok && chunks.Open(kForm, kBitmapForm) && chunks.Open(kTile) && WriteBe16(out, 0) &&
       WriteBe16(out, 0) && WriteBe16(out, uint16_t(width - 1)) && WriteBe16(out, uint16_t(height - 1));

  // Rows from the bottom of the picture up.
  std::vector<unsigned char> line(size_t(width) * channels * (wide ? 2 : 1));
  for (int y = height - 1; ok && y >= 0; --y) {
    EncodeRow(imageio::ConstRow(*image, y), width, channels, wide, line.data());
    ok = WriteAll(out, line.data(), line.size());
  }
  ok = ok && chunks.Close() && chunks.Close() && chunks.Close();
  return file.Commit(ok);
}
