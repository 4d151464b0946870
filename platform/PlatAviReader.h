#pragma once
// Reader of the first video stream of an AVI (RIFF) file: the service the image sequences need of a
// film. It walks the RIFF tree itself (the main "AVI " list and any "AVIX" extension lists that follow,
// with their "rec " groups), notes where every frame chunk of the video stream lies, and hands frame n
// out as a packed device-independent bitmap: a 40-byte information header, the palette for 8 bits,
// then the rows bottom-up, each padded to a multiple of 4 bytes.
//
// Frames stored as uncompressed 8, 24 or 32-bit bitmaps (top-down or bottom-up) are delivered at their
// own depth; Motion-JPEG frames are decoded through libjpeg into 24-bit bitmaps (8-bit grey ones for a
// grey JPEG). Any other codec fails to open. Sizes read from the file are checked against what the file
// can hold before anything is allocated, and a frame whose data is missing or short gives no bitmap.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace plat {

// The stream values a caller sees: its size, its first position and its number of frames.
struct AviStreamInfo {
  int32_t width = 0;
  int32_t height = 0;
  int32_t start = 0;   // position of the first frame (the stream header's start)
  int32_t length = 0;  // frames in the stream (the stream header's length)
  int32_t bitsPerPixel = 0;  // of the delivered bitmaps: 8, 24 or 32
};

class AviReader {
 public:
  AviReader() = default;
  ~AviReader();
  AviReader(const AviReader&) = delete;
  AviReader& operator=(const AviReader&) = delete;

  // Opens the file and finds its first video stream; false (and nothing held) when the file is not
  // an AVI file, has no video stream, or stores it in a form this reader does not decode.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }

  const AviStreamInfo& Info() const { return info_; }

  // The frame at stream position `position` (start <= position < start + length) as a packed bitmap;
  // false when the position is outside the stream or its data cannot be read or decoded. An empty
  // chunk (a dropped frame) repeats the frame before it.
  bool GetFrame(int64_t position, std::vector<uint8_t>& packedBitmap);

 private:
  struct Chunk {
    uint64_t offset;  // file offset of the chunk's data
    uint32_t size;
  };
  enum class Coding { kNone, kUncompressed, kMotionJpeg };

  bool ReadHeaders(uint64_t begin, uint64_t end, int depth);
  bool ReadStreamList(uint64_t begin, uint64_t end);
  void CollectFrames(uint64_t begin, uint64_t end, int depth);
  bool ReadUncompressed(const Chunk& chunk, std::vector<uint8_t>& out);
  bool DecodeMotionJpeg(const Chunk& chunk, std::vector<uint8_t>& out);

  FILE* file_ = nullptr;
  uint64_t fileSize_ = 0;
  AviStreamInfo info_;
  // The video stream: its index among the file's streams, its coding and its stored form.
  int videoStream_ = -1;
  int streamsSeen_ = 0;
  Coding coding_ = Coding::kNone;
  int32_t storedBits_ = 0;
  bool storedTopDown_ = false;
  std::vector<uint8_t> palette_;  // 4 bytes an entry (blue, green, red, 0), 8-bit streams only
  std::vector<Chunk> frames_;
};

// Size in bytes of a packed bitmap row of `width` pixels at `bits` per pixel (padded to 4 bytes).
inline uint64_t PackedRowBytes(int64_t width, int bits) {
  return ((static_cast<uint64_t>(width) * static_cast<uint64_t>(bits) + 31) / 32) * 4;
}

}  // namespace plat
