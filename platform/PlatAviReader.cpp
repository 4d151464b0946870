#include "platform/PlatAviReader.h"

#include <algorithm>
#include <cstring>

#include "platform/PlatJpegDecoder.h"

namespace plat {

namespace {

// Largest frame a film may claim: one frame's packed pixels. Films are video, far below this.
constexpr uint64_t kMaxFrameBytes = uint64_t{1} << 30;
constexpr int32_t kMaxFrameSide = 1 << 16;
// RIFF lists nest a few levels in real files; deeper nesting is a damaged or hostile file.
constexpr int kMaxListDepth = 8;
constexpr uint32_t kBitmapInfoSize = 40;

uint32_t FourCc(const char* s) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[3])) << 24;
}

uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void PutLe32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
void PutLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

bool ReadAt(FILE* file, uint64_t offset, void* buffer, size_t size) {
  if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
  return fread(buffer, 1, size, file) == size;
}

// Reads a whole small chunk (headers, formats); false when it is larger than `limit`.
bool ReadSmallChunk(FILE* file, uint64_t offset, uint32_t size, uint32_t limit,
                    std::vector<uint8_t>& out) {
  if (size > limit) return false;
  out.resize(size);
  return size == 0 || ReadAt(file, offset, out.data(), size);
}

// Sizes a packed bitmap and writes its information header; palette and pixels start zeroed.
void PutBitmapHeader(std::vector<uint8_t>& out, int32_t width, int32_t height, int bits,
                     uint32_t paletteEntries) {
  uint64_t rowBytes = PackedRowBytes(width, bits);
  out.assign(kBitmapInfoSize + 4 * paletteEntries + rowBytes * static_cast<uint64_t>(height), 0);
  uint8_t* h = out.data();
  PutLe32(h + 0, kBitmapInfoSize);
  PutLe32(h + 4, static_cast<uint32_t>(width));
  PutLe32(h + 8, static_cast<uint32_t>(height));
  PutLe16(h + 12, 1);
  PutLe16(h + 14, static_cast<uint16_t>(bits));
  PutLe32(h + 16, 0);
  PutLe32(h + 20, static_cast<uint32_t>(rowBytes * static_cast<uint64_t>(height)));
  PutLe32(h + 32, paletteEntries);
}

}  // namespace

AviReader::~AviReader() { Close(); }

void AviReader::Close() {
  if (file_) fclose(file_);
  file_ = nullptr;
  fileSize_ = 0;
  info_ = AviStreamInfo();
  videoStream_ = -1;
  streamsSeen_ = 0;
  coding_ = Coding::kNone;
  storedBits_ = 0;
  storedTopDown_ = false;
  palette_.clear();
  frames_.clear();
}

bool AviReader::Open(const std::string& path) {
  Close();
  file_ = fopen(path.c_str(), "rb");
  if (!file_) return false;
  if (fseeko(file_, 0, SEEK_END) != 0) {
    Close();
    return false;
  }
  off_t end = ftello(file_);
  fileSize_ = end > 0 ? static_cast<uint64_t>(end) : 0;

  // The file is a run of top-level RIFF chunks: "AVI " first, then "AVIX" extensions of big films.
  bool sawMain = false;
  uint64_t at = 0;
  while (at + 12 <= fileSize_) {
    uint8_t head[12];
    if (!ReadAt(file_, at, head, sizeof head)) break;
    if (Le32(head) != FourCc("RIFF")) break;
    uint64_t size = Le32(head + 4);
    uint64_t bodyEnd = std::min<uint64_t>(at + 8 + size, fileSize_);
    uint32_t form = Le32(head + 8);
    if (!sawMain) {
      if (form != FourCc("AVI ")) break;
      sawMain = true;
      if (!ReadHeaders(at + 12, bodyEnd, 0)) break;
    } else if (form != FourCc("AVIX")) {
      break;
    }
    CollectFrames(at + 12, bodyEnd, 0);
    at = at + 8 + size + (size & 1);
  }
  if (!sawMain || coding_ == Coding::kNone || frames_.empty()) {
    Close();
    return false;
  }
  // Positions are 32-bit numbers: the film's last one, start + length - 1, must be one too.
  int64_t length = info_.length;
  if (length <= 0 || static_cast<uint64_t>(length) > frames_.size())
    length = static_cast<int64_t>(std::min<uint64_t>(frames_.size(), INT32_MAX));
  info_.length = static_cast<int32_t>(std::min<int64_t>(length, int64_t{INT32_MAX} - info_.start + 1));
  return true;
}

// Walks "hdrl" and its "strl" lists for the first video stream's header and format.
bool AviReader::ReadHeaders(uint64_t begin, uint64_t end, int depth) {
  if (depth > kMaxListDepth) return false;
  uint64_t at = begin;
  while (at + 8 <= end) {
    uint8_t head[12];
    if (!ReadAt(file_, at, head, 8)) return false;
    uint32_t id = Le32(head);
    uint64_t size = Le32(head + 4);
    uint64_t bodyEnd = std::min<uint64_t>(at + 8 + size, end);
    if (id == FourCc("LIST") && at + 12 <= end) {
      if (!ReadAt(file_, at + 8, head + 8, 4)) return false;
      uint32_t list = Le32(head + 8);
      if (list == FourCc("hdrl")) {
        if (!ReadHeaders(at + 12, bodyEnd, depth + 1)) return false;
      } else if (list == FourCc("strl")) {
        if (videoStream_ < 0 && !ReadStreamList(at + 12, bodyEnd)) return false;
        ++streamsSeen_;
      }
    }
    at = at + 8 + size + (size & 1);
  }
  return true;
}

// One stream's "strh" and "strf": keeps them when this is the first video stream.
bool AviReader::ReadStreamList(uint64_t begin, uint64_t end) {
  std::vector<uint8_t> header, format;
  uint64_t at = begin;
  while (at + 8 <= end) {
    uint8_t head[8];
    if (!ReadAt(file_, at, head, sizeof head)) return false;
    uint32_t id = Le32(head);
    uint32_t size = Le32(head + 4);
    if (at + 8 + size > end) return false;
    if (id == FourCc("strh") && !ReadSmallChunk(file_, at + 8, size, 4096, header)) return false;
    if (id == FourCc("strf") && !ReadSmallChunk(file_, at + 8, size, 65536, format)) return false;
    at = at + 8 + size + (size & 1);
  }
  if (header.size() < 36 || Le32(header.data()) != FourCc("vids")) return true;  // not video
  if (format.size() < kBitmapInfoSize) return false;

  const uint8_t* f = format.data();
  uint32_t infoSize = Le32(f);
  int32_t width = static_cast<int32_t>(Le32(f + 4));
  int32_t height = static_cast<int32_t>(Le32(f + 8));
  uint16_t bits = Le16(f + 14);
  uint32_t compression = Le32(f + 16);
  uint32_t colorsUsed = Le32(f + 32);
  if (infoSize < kBitmapInfoSize || infoSize > format.size()) return false;
  if (width <= 0 || height == 0 || height == INT32_MIN) return false;
  storedTopDown_ = height < 0;
  if (height < 0) height = -height;
  if (width > kMaxFrameSide || height > kMaxFrameSide) return false;
  if (PackedRowBytes(width, 32) * static_cast<uint64_t>(height) > kMaxFrameBytes) return false;

  if (compression == 0 && (bits == 8 || bits == 24 || bits == 32)) {
    coding_ = Coding::kUncompressed;
    storedBits_ = bits;
    if (bits == 8) {
      // The palette follows the header; a missing or short one is completed with the grey ramp.
      uint32_t entries = colorsUsed == 0 || colorsUsed > 256 ? 256 : colorsUsed;
      uint64_t available = (format.size() - infoSize) / 4;
      palette_.resize(4 * 256);
      for (uint32_t i = 0; i < 256; ++i) {
        uint8_t* e = &palette_[4 * i];
        if (i < entries && i < available) {
          std::memcpy(e, f + infoSize + 4 * i, 3);
        } else {
          e[0] = e[1] = e[2] = static_cast<uint8_t>(i);
        }
        e[3] = 0;
      }
    }
  } else if (compression == FourCc("MJPG") || compression == FourCc("mjpg")) {
    coding_ = Coding::kMotionJpeg;
    storedBits_ = 24;
  } else {
    return true;  // a codec we do not decode: the stream is taken but cannot be opened
  }
  videoStream_ = streamsSeen_;
  info_.width = width;
  info_.height = height;
  info_.start = static_cast<int32_t>(Le32(header.data() + 28));
  info_.length = static_cast<int32_t>(Le32(header.data() + 32));
  info_.bitsPerPixel = storedBits_;
  if (info_.start < 0) info_.start = 0;
  return true;
}

// Notes the data of every chunk of the video stream ("##db" or "##dc") inside the "movi" lists.
void AviReader::CollectFrames(uint64_t begin, uint64_t end, int depth) {
  if (depth > kMaxListDepth || videoStream_ < 0 || videoStream_ > 99) return;
  char digits[5] = {static_cast<char>('0' + videoStream_ / 10),
                    static_cast<char>('0' + videoStream_ % 10), 'd', 'b', 0};
  uint32_t bitmapChunk = FourCc(digits);
  digits[3] = 'c';
  uint32_t compressedChunk = FourCc(digits);

  uint64_t at = begin;
  while (at + 8 <= end) {
    uint8_t head[12];
    if (!ReadAt(file_, at, head, 8)) return;
    uint32_t id = Le32(head);
    uint32_t size = Le32(head + 4);
    if (id == FourCc("LIST")) {
      if (at + 12 > end || !ReadAt(file_, at + 8, head + 8, 4)) return;
      uint32_t list = Le32(head + 8);
      if (list == FourCc("movi") || list == FourCc("rec "))
        CollectFrames(at + 12, std::min<uint64_t>(at + 8 + size, end), depth + 1);
    } else if ((id == bitmapChunk || id == compressedChunk) && depth > 0) {
      // A chunk that runs past its list or the file is kept with the bytes it can have; its frame
      // then fails to read instead of reading beyond the data.
      uint64_t available = end - (at + 8);
      frames_.push_back({at + 8, static_cast<uint32_t>(std::min<uint64_t>(size, available))});
    }
    at = at + 8 + static_cast<uint64_t>(size) + (size & 1);
  }
}

bool AviReader::GetFrame(int64_t position, std::vector<uint8_t>& packedBitmap) {
  packedBitmap.clear();
  if (!file_) return false;
  int64_t index = position - info_.start;
  if (index < 0 || index >= info_.length || index >= static_cast<int64_t>(frames_.size()))
    return false;
  // A dropped frame is stored as an empty chunk: it shows the last frame that has data.
  while (index > 0 && frames_[static_cast<size_t>(index)].size == 0) --index;
  const Chunk& chunk = frames_[static_cast<size_t>(index)];
  if (chunk.size == 0) return false;
  bool ok = coding_ == Coding::kUncompressed ? ReadUncompressed(chunk, packedBitmap)
                                             : DecodeMotionJpeg(chunk, packedBitmap);
  if (!ok) packedBitmap.clear();
  return ok;
}

bool AviReader::ReadUncompressed(const Chunk& chunk, std::vector<uint8_t>& out) {
  const int32_t w = info_.width, h = info_.height;
  uint64_t rowBytes = PackedRowBytes(w, storedBits_);
  if (static_cast<uint64_t>(chunk.size) < rowBytes * static_cast<uint64_t>(h)) return false;
  uint32_t paletteEntries = storedBits_ == 8 ? 256 : 0;
  PutBitmapHeader(out, w, h, storedBits_, paletteEntries);
  if (paletteEntries) std::memcpy(out.data() + kBitmapInfoSize, palette_.data(), palette_.size());
  uint8_t* pixels = out.data() + kBitmapInfoSize + 4 * paletteEntries;
  if (!ReadAt(file_, chunk.offset, pixels, rowBytes * static_cast<uint64_t>(h))) return false;
  if (storedTopDown_) {
    std::vector<uint8_t> swap(rowBytes);
    for (int32_t r = 0; r < h / 2; ++r) {
      uint8_t* a = pixels + rowBytes * static_cast<uint64_t>(r);
      uint8_t* b = pixels + rowBytes * static_cast<uint64_t>(h - 1 - r);
      std::memcpy(swap.data(), a, rowBytes);
      std::memcpy(a, b, rowBytes);
      std::memcpy(b, swap.data(), rowBytes);
    }
  }
  return true;
}

bool AviReader::DecodeMotionJpeg(const Chunk& chunk, std::vector<uint8_t>& out) {
  std::vector<uint8_t> data(chunk.size);
  if (!ReadAt(file_, chunk.offset, data.data(), data.size())) return false;
  try {
    JpegDecoder decoder;
    // Motion-JPEG frames may leave out the Huffman tables; libjpeg-turbo then uses the standard ones.
    decoder.ReadMemory(data.data(), data.size());
    decoder.ReadHeader();
    jpeg_decompress_struct& cinfo = decoder.Info();
    if (cinfo.jpeg_color_space != JCS_GRAYSCALE && cinfo.jpeg_color_space != JCS_YCbCr &&
        cinfo.jpeg_color_space != JCS_RGB)
      return false;
    // A frame claiming more than its chunk can hold is damaged: nothing is allocated for it.
    if (!decoder.SizeIsPlausible(static_cast<int64_t>(data.size()))) return false;
    cinfo.out_color_space = JCS_RGB;  // grey frames too, so that every frame of a film has one depth
    // Every frame must have the stream's size: callers size their images once for the film.
    if (cinfo.image_width != static_cast<JDIMENSION>(info_.width) ||
        cinfo.image_height != static_cast<JDIMENSION>(info_.height))
      return false;
    decoder.Start();
    if (cinfo.output_width != static_cast<JDIMENSION>(info_.width) ||
        cinfo.output_height != static_cast<JDIMENSION>(info_.height) || cinfo.output_components != 3)
      return false;
    const uint32_t w = cinfo.output_width, h = cinfo.output_height;
    PutBitmapHeader(out, static_cast<int32_t>(w), static_cast<int32_t>(h), 24, 0);
    uint8_t* pixels = out.data() + kBitmapInfoSize;
    uint64_t rowBytes = PackedRowBytes(w, 24);
    std::vector<uint8_t> line(static_cast<size_t>(w) * 3);
    while (decoder.RowsDelivered() < h) {
      decoder.NextRow(line.data());
      uint8_t* dst = pixels + rowBytes * (h - decoder.RowsDelivered());  // bottom-up
      for (uint32_t x = 0; x < w; ++x) {
        dst[3 * x] = line[3 * x + 2];
        dst[3 * x + 1] = line[3 * x + 1];
        dst[3 * x + 2] = line[3 * x];
      }
    }
    decoder.Finish();
    return true;
  } catch (const jpg_exception&) {
    return false;
  }
}

}  // namespace plat
